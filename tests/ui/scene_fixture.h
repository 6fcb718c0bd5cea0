#pragma once

// The whole program on the headless platform with box fonts, driven by mouse positions in
// pixels at instants chosen by the test, and helpers to look at what reached the screen.

#include "assets/picture.h"
#include "platforms/headless/box_fonts.h"
#include "platforms/headless/headless_platform.h"
#include "ui/application.h"
#include "ui/geometry.h"

#include <gtest/gtest.h>
#include <vector>

namespace selka::ui::testing_support {

using enum WindowId;
using Kind = Input::Kind;

constexpr std::uint32_t face = 0xC0C0C0;
constexpr std::uint32_t white = 0xFFFFFF;

// Pixel rectangles of the scene's objects at their initial places.
constexpr PixelRect image1_px{592, 264, 31, 65};
constexpr PixelRect image4_px{560, 232, 46, 30};
constexpr PixelRect image5_px{584, 312, 51, 35};
constexpr PixelRect label1_px{520, 192, 169, 33};
constexpr PixelRect label2_px{536, 456, 105, 25};
constexpr PixelRect label3_px{208, 424, 193, 25};
constexpr PixelRect inventory_board_px{8, 16, 86, 54};

// Mouse positions, in pixels.
constexpr int board_x = 580, board_y = 245;         // Image4 in the scene
constexpr int inventory_x = 560, inventory_y = 465; // Label2
constexpr int item_x = 30, item_y = 40;             // Image1 in the inventory

// A whole screen's pixels, for comparing one state of a window with another.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;

    Pixels(int w, int h, std::uint32_t fill) : width(w), height(h), data(w * h, fill) {}
    explicit Pixels(const Canvas& c) : width(c.width), height(c.height) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                data.push_back(c.at(x, y));
    }
    Canvas canvas() { return {data.data(), width, height, width}; }
    std::uint32_t at(int x, int y) const { return data[y * width + x]; }
};

// The bounding box of the pixels of `r` in which `a` and `b` differ; empty when none do.
inline PixelRect differing(const Pixels& a, const Pixels& b, PixelRect r) {
    int l = r.right(), t = r.bottom(), rt = r.x, bt = r.y;
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                l = std::min(l, x), t = std::min(t, y);
                rt = std::max(rt, x + 1), bt = std::max(bt, y + 1);
            }
    return rt > l ? PixelRect{l, t, rt - l, bt - t} : PixelRect{};
}

// The bounding box of the pixels of colour `color` inside `r`; empty when there are none.
inline PixelRect colored(const Pixels& p, std::uint32_t color, PixelRect r) {
    Pixels marks(p.width, p.height, 0);
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x)
            marks.data[y * p.width + x] = p.at(x, y) == color ? 1 : 0;
    return differing(marks, Pixels(p.width, p.height, 0), r);
}

// Some pixels changed from `before` to `after`, and every one that did is now `color`.
inline bool changes_are(const Pixels& before, const Pixels& after, std::uint32_t color) {
    bool any = false;
    for (std::size_t i = 0; i < before.data.size(); ++i)
        if (before.data[i] != after.data[i]) {
            if (after.data[i] != color)
                return false;
            any = true;
        }
    return any;
}

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() : app(platform, fonts, application_info) {}

    // Runs the program until the clock reaches `t` and everything due by then is done.
    void run_until(Millis t) {
        platform.hold_at(t);
        app.start();
        while (!platform.held() && app.step()) {
        }
    }

    void move(Millis t, int x, int y, WindowId w = Form1) {
        platform.push(t, {.kind = Kind::motion, .window = w, .x = x, .y = y});
    }
    void click(Millis t, int x, int y, WindowId w = Form1, int clicks = 1) {
        platform.push(
            t, {.kind = Kind::press, .window = w, .x = x, .y = y, .button = 1, .clicks = clicks});
        platform.push(
            t, {.kind = Kind::release, .window = w, .x = x, .y = y, .button = 1, .clicks = clicks});
    }
    // Two clicks, the second counted as a double click's.
    void double_click(Millis t, int x, int y, WindowId w = Form1) {
        click(t, x, y, w);
        click(t + 100, x, y, w, 2);
    }
    void close(Millis t, WindowId w) { platform.push(t, {.kind = Kind::close, .window = w}); }

    Pixels screen(Toplevel w = Form1) { return Pixels(platform.screen(w)); }

    // The scene as the background alone leaves it: the back colour, the picture at 0, 0.
    Pixels background() {
        Pixels p(1024, 768, face);
        draw_picture(p.canvas(), builtin_picture(Asset::background), 0, 0, {0, 0, 1024, 768});
        return p;
    }

    // Every pixel of the scene outside `covered` is the background's.
    void expect_background_except(const Pixels& shown, std::vector<PixelRect> covered) {
        Pixels expected = background();
        Pixels masked = shown;
        for (const PixelRect& r : covered)
            for (int y = r.y; y < r.bottom(); ++y)
                for (int x = std::max(r.x, 0); x < std::min(r.right(), 1024); ++x)
                    masked.data[y * 1024 + x] = expected.data[y * 1024 + x];
        EXPECT_EQ(differing(masked, expected, {0, 0, 1024, 768}), PixelRect{});
    }

    const Form* form(WindowId w) const { return app.demo().form(w); }

    HeadlessPlatform platform;
    BoxFonts fonts;
    Application app;
};

} // namespace selka::ui::testing_support
