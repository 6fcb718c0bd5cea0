// The display's scale: from the desktop's logical resolution and the usable area to one whole
// number, the scene drawn with every pixel doubled at 192 dpi, the mouse divided back, and where
// the inventory is asked to open.

#include "tests/ui/scene_fixture.h"

#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace selka::ui::testing_support {
namespace {

using enum ObjectId;

TEST(Scale, FromTheLogicalResolution) {
    struct Case {
        float dpi;
        int scale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {
             Case{96, 1},
             Case{120, 1},
             Case{143.9f, 1},
             Case{144, 2}, // 1.5: halves go up
             Case{192, 2},
             Case{240, 3},
             Case{288, 3},
             Case{960, 10},
             Case{48, 1},
             Case{1, 1}, // below 96: never less than 1
             Case{0, 1},
             Case{-192, 1},
             Case{nan, 1},
             Case{inf, 1},
             Case{1e9f, 1},
             Case{1008, 1},
         }) {
        EXPECT_EQ(scale_for_dpi(c.dpi), c.scale) << c.dpi;
    }
}

// The scale is the resolution's, made smaller until the scene's 640 x 480 picture fits.
TEST(Scale, ThatFitsTheUsableArea) {
    struct Case {
        const char* screen;
        float dpi;
        int width, height;
        int scale;
    };
    for (const Case& c : {
             Case{"150% laptop", 144, 1280, 800, 1},
             Case{"150% full HD", 144, 1920, 1080, 2},
             Case{"200% full HD with a panel", 192, 1920, 1050, 2},
             Case{"200% exactly 1280 x 960", 192, 1280, 960, 2},
             Case{"200% one row short", 192, 1280, 959, 1},
             Case{"200% one column short", 192, 1279, 960, 1},
             Case{"300% 4K", 288, 3840, 2160, 3},
             Case{"300% on 2560 x 1440", 288, 2560, 1440, 3},
             Case{"300% on 1920 x 1200", 288, 1920, 1200, 2},
             Case{"phone upright, 2.625", 252, 1081, 2402, 1},
             Case{"phone sideways, 2.625", 252, 2402, 1081, 2},
             Case{"96 dpi on a 4K screen", 96, 3840, 2160, 1},
             Case{"smaller than the picture", 192, 320, 240, 1},
             Case{"one pixel", 192, 1, 1, 1},
             Case{"no width", 192, 0, 1080, 1},
             Case{"negative", 192, -1920, -1080, 1},
             Case{"nonsense resolution", -192, 3840, 2160, 1},
             Case{"huge area", 960, 1 << 30, 1 << 30, 10},
         }) {
        EXPECT_EQ(scale_to_fit(c.dpi, c.width, c.height), c.scale) << c.screen;
    }
}

TEST(Scale, TheResolutionAsTheDesktopWritesIt) {
    struct Case {
        std::string_view text;
        std::optional<float> dpi;
    };
    for (const Case& c : {
             Case{"96", 96.0f},
             Case{"192", 192.0f},
             Case{" 144.5\t", 144.5f},
             Case{"1e2", 100.0f},
             Case{"", std::nullopt},
             Case{"abc", std::nullopt},
             Case{"96dpi", std::nullopt},
             Case{"9 6", std::nullopt},
             Case{"nan", std::nullopt},
             Case{"inf", std::nullopt},
         }) {
        EXPECT_EQ(parse_dpi(c.text), c.dpi) << c.text;
    }
}

TEST(InventoryPlacement, ClearOfTheRowsWhereThereIsRoom) {
    struct Case {
        const char* screen;
        PixelRect area;
        Rows clear;
        Point at;
    };
    constexpr Rows path{264, 347};
    constexpr int w = 426, h = 116;
    for (const Case& c : {
             Case{"640x480: below the path", {0, 0, 640, 480}, path, {107, 347}},
             Case{"1024x768", {0, 0, 1024, 768}, path, {299, 347}},
             Case{"a panel on top", {0, 30, 1024, 738}, {294, 377}, {299, 377}},
             Case{"no room below: above", {0, 0, 640, 400}, path, {107, 148}},
             Case{"no room either side: the least covered", {0, 0, 640, 420}, path, {107, 148}},
             Case{"path below the area", {0, 0, 640, 200}, path, {107, 84}},
             Case{"wider than the area", {0, 0, 300, 480}, path, {0, 347}},
         }) {
        EXPECT_EQ(place_clear_of(c.area, c.clear, PixelRect{}, w, h), c.at) << c.screen;
    }
    // With room on neither side, the side that covers fewer rows: 20 above against 37 below.
    EXPECT_EQ(place_clear_of({0, 0, 640, 400}, {100, 347}, PixelRect{}, w, 100), (Point{107, 0}));
    EXPECT_EQ(place_clear_of({0, 0, 640, 400}, {150, 380}, PixelRect{}, w, 100), (Point{107, 50}));
}

// The "Inventory" label and the hover label too, where a place keeps them clear: the rows
// first, then "Inventory", then the hover label.
TEST(InventoryPlacement, ClearOfTheLabelsWherePossible) {
    enum Clear { both, inventory_only, rows_only };
    struct Case {
        const char* screen;
        PixelRect area;
        int owner_y; // the scene's top on the screen
        int scale;
        int frame_height; // the title bar and the bottom border
        Point at;
        Clear clear = both;
    };
    constexpr Rows path{264, 347};
    constexpr PixelRect inventory_label{536, 456, 105, 25}; // Label2
    constexpr PixelRect hover_label{208, 424, 193, 25};     // Label3
    for (const Case& c : {
             Case{"640x480: above the path", {0, 0, 640, 480}, 0, 1, 34, {107, 146}},
             Case{"800x600: below the hover label", {0, 0, 800, 600}, 0, 1, 34, {110, 449}},
             Case{"1024x768: below the hover label, left of Inventory",
                  {0, 0, 1024, 768},
                  0,
                  1,
                  34,
                  {110, 449}},
             Case{"1024x768, a shorter frame: right above Inventory",
                  {0, 0, 1024, 768},
                  0,
                  1,
                  25,
                  {598, 347}},
             Case{"a panel on top", {0, 30, 1024, 738}, 30, 1, 34, {110, 479}},
             Case{"no room below", {0, 0, 640, 400}, 0, 1, 34, {107, 146}},
             Case{"wider than the area: above", {0, 0, 300, 480}, 0, 1, 34, {0, 146}},
             Case{"the path first: no room above",
                  {0, 200, 640, 280},
                  0,
                  1,
                  34,
                  {107, 347},
                  rows_only},
             Case{"Inventory before the hover label",
                  {0, 200, 640, 360},
                  0,
                  1,
                  34,
                  {107, 347},
                  inventory_only},
             Case{"1920x1080 at 2", {0, 0, 1920, 1080}, 0, 2, 34, {1070, 694}},
             Case{"1280x960 at 2: above the path", {0, 0, 1280, 960}, 0, 2, 34, {215, 326}},
         }) {
        const int s = c.scale;
        const Rows clear{c.owner_y + path.top * s, c.owner_y + path.bottom * s};
        std::array<PixelRect, 2> labels{scaled(inventory_label, s), scaled(hover_label, s)};
        for (PixelRect& r : labels)
            r.y += c.owner_y;
        // The inventory's client area with its frame round it.
        const int width = 424 * s + 2, height = 84 * s + c.frame_height;
        const Point at = place_clear_of(c.area, clear, labels, width, height);
        EXPECT_EQ(at, c.at) << c.screen;
        const PixelRect window{at.x, at.y, width, height};
        EXPECT_TRUE(
            window.intersect({c.area.x, clear.top, c.area.width, clear.bottom - clear.top}).empty())
            << c.screen << ": covers the path";
        EXPECT_TRUE(c.clear == rows_only || window.intersect(labels[0]).empty())
            << c.screen << ": covers Inventory";
        EXPECT_TRUE(c.clear != both || window.intersect(labels[1]).empty())
            << c.screen << ": covers the hover label";
    }
}

// With one rectangle the rule is as before: the hover label alone, as a platform that is not
// told of the other label asks.
TEST(InventoryPlacement, ClearOfOneLabel) {
    constexpr Rows path{264, 347};
    constexpr PixelRect hover_label{208, 424, 193, 25};
    EXPECT_EQ(place_clear_of({0, 0, 1024, 768}, path, hover_label, 426, 116), (Point{401, 347}));
    EXPECT_EQ(place_clear_of({0, 0, 800, 600}, path, hover_label, 426, 116), (Point{187, 449}));
    // An empty rectangle asks for nothing.
    const std::array<PixelRect, 2> none_first{PixelRect{}, hover_label};
    EXPECT_EQ(place_clear_of({0, 0, 1024, 768}, path, none_first, 426, 116), (Point{401, 347}));
}

// The same play on a 96 dpi screen and on one at 192 dpi twice its size.
class ScaledScene : public ::testing::Test {
protected:
    struct Program {
        explicit Program(int scale)
            : platform({.scene_width = 1024 * scale,
                        .scene_height = 768 * scale,
                        .dpi = 96.0f * static_cast<float>(scale)}),
              app(platform, fonts, application_info), scale(scale) {}

        void run_until(Millis t) {
            platform.hold_at(t);
            app.start();
            while (!platform.held() && app.step()) {
            }
        }
        // Mouse input at a point of the 96 dpi layout, on the pixel `offset` into its square.
        void mouse(Millis t, Kind kind, int x, int y, WindowId w = Form1, int clicks = 1,
                   int offset = 0) {
            platform.push(t, {.kind = kind,
                              .window = w,
                              .x = x * scale + offset,
                              .y = y * scale + offset,
                              .button = 1,
                              .clicks = clicks});
        }
        void click(Millis t, int x, int y, WindowId w = Form1, int clicks = 1) {
            mouse(t, Kind::press, x, y, w, clicks, scale - 1);
            mouse(t, Kind::release, x, y, w, clicks, scale - 1);
        }
        const selka::Form& scene() const { return *app.demo().form(Form1); }

        HeadlessPlatform platform;
        BoxFonts fonts;
        Application app;
        int scale;
    };
};

TEST_F(ScaledScene, EveryPixelDoubledButTheText) {
    Program one(1), two(2);
    for (Program* p : {&one, &two}) {
        p->mouse(100, Kind::motion, board_x, board_y); // " Surfboard"
        p->click(200, board_x, board_y);               // " It's a surf board"
        p->run_until(300);
    }
    const Pixels small(one.platform.screen(Form1)), large(two.platform.screen(Form1));
    ASSERT_EQ(large.width, 2048);
    ASSERT_EQ(large.height, 1536);
    std::vector<PixelRect> labels;
    for (const SceneObject& o : one.scene().objects())
        if (o.kind == ObjectKind::Label)
            labels.push_back(scaled(to_pixels(o.rect), 2));
    int text_pixels = 0;
    for (int y = 0; y < large.height; ++y) {
        for (int x = 0; x < large.width; ++x) {
            if (large.at(x, y) == small.at(x / 2, y / 2))
                continue;
            const bool in_label =
                std::ranges::any_of(labels, [&](PixelRect r) { return r.contains(x, y); });
            ASSERT_TRUE(in_label) << "differs outside the labels at " << x << ", " << y;
            ++text_pixels;
        }
    }
    // The text is set at 192 dpi, not enlarged: the glyphs' boxes fall differently.
    EXPECT_GT(text_pixels, 0);
    // The remark in glyphs of 6.75 pt: 9 pixels at 96 dpi, 18 at 192.
    EXPECT_EQ(colored(small, white, label1_px).height, 9);
    EXPECT_EQ(colored(large, white, scaled(label1_px, 2)).height, 18);
}

// Input in screen pixels reaches the same targets as at 96 dpi: the remark, the pick-up, the
// inventory at twice its size, the ride.
TEST_F(ScaledScene, TheMouseIsDividedBack) {
    Program two(2);
    two.mouse(100, Kind::motion, board_x, board_y, Form1, 1, 1);
    two.click(200, board_x, board_y);
    two.click(300, board_x, board_y, Form1, 2);
    two.click(1000, inventory_x, inventory_y);
    two.run_until(1000);
    EXPECT_EQ(two.scene().object(Label3)->caption, " Surfboard");
    EXPECT_FALSE(two.scene().object(Image4)->visible);
    ASSERT_TRUE(two.platform.window(Form2).shown);
    EXPECT_EQ(two.platform.window(Form2).width, 848);
    EXPECT_EQ(two.platform.window(Form2).height, 168);
    EXPECT_EQ(two.platform.window(Form2).request.owner, Form1);
    EXPECT_EQ(two.platform.window(Form2).request.keep_clear, (Rows{2 * 264, 2 * 347}));
    EXPECT_EQ(two.platform.window(Form2).request.show_label, (PixelRect{1072, 912, 210, 50}));
    EXPECT_EQ(two.platform.window(Form2).request.also_clear, (PixelRect{416, 848, 386, 50}));
    // The board in the inventory: its last screen pixel still counts, the next one does not.
    two.mouse(1100, Kind::motion, 8 + 86, 20, Form2, 1, -1);
    two.run_until(1100);
    EXPECT_EQ(two.scene().object(Label3)->caption, "Surfboard");
    two.click(1200, item_x, item_y, Form2);
    two.run_until(1300);
    EXPECT_EQ(two.scene().object(Image1)->rect.left, 8880 - 450);
}

// A platform that, like SDL on X11, learns the desktop's resolution only with its first window.
class ResolutionWithTheFirstWindow final : public Platform {
public:
    explicit ResolutionWithTheFirstWindow(HeadlessPlatform& platform) : m_platform(platform) {}
    void create_window(const WindowOptions& options) override {
        m_platform.create_window(options);
        m_made = true;
    }
    void show_window(Toplevel id) override { m_platform.show_window(id); }
    void destroy_window(Toplevel id) override { m_platform.destroy_window(id); }
    Canvas canvas(Toplevel id) override { return m_platform.canvas(id); }
    void present(Toplevel id, std::span<const PixelRect> rects) override {
        m_platform.present(id, rects);
    }
    Millis now() override { return m_platform.now(); }
    std::optional<Input> wait_input(std::optional<Millis> until) override {
        return m_platform.wait_input(until);
    }
    std::uint32_t button_face() const override { return m_platform.button_face(); }
    float dpi() const override { return m_made ? m_platform.dpi() : layout_dpi; }
    PixelRect usable_area() const override { return m_platform.usable_area(); }

private:
    HeadlessPlatform& m_platform;
    bool m_made = false;
};

// At 144 dpi a 1280 x 800 screen cannot show the scene at 2: it is drawn at 1, the inventory too.
// The scale is the same where the platform learns the resolution only with the scene.
TEST_F(ScaledScene, DrawnAtTheScaleThatFits) {
    for (const auto& [width, height, scale, late] :
         {std::tuple{1280, 800, 1, false}, {1920, 1080, 2, false}, {1920, 1080, 2, true}}) {
        HeadlessPlatform platform({.scene_width = width, .scene_height = height, .dpi = 144});
        ResolutionWithTheFirstWindow learning(platform);
        BoxFonts fonts;
        Application app(late ? static_cast<Platform&>(learning) : platform, fonts,
                        application_info);
        app.start();
        platform.push(0, {.kind = Kind::press,
                          .window = Form1,
                          .x = inventory_x * scale,
                          .y = inventory_y * scale,
                          .button = 1,
                          .clicks = 1});
        platform.push(0, {.kind = Kind::release,
                          .window = Form1,
                          .x = inventory_x * scale,
                          .y = inventory_y * scale,
                          .button = 1,
                          .clicks = 1});
        platform.hold_at(0);
        while (!platform.held() && app.step()) {
        }
        ASSERT_TRUE(platform.window(Form2).shown) << width << (late ? ", late" : "");
        EXPECT_EQ(platform.window(Form2).width, 424 * scale) << width << (late ? ", late" : "");
        EXPECT_EQ(platform.window(Form2).height, 84 * scale) << width << (late ? ", late" : "");
    }
}

TEST_F(ScaledScene, TheInventoryIsAskedToKeepOffTheRide) {
    Program one(1);
    one.click(100, inventory_x, inventory_y);
    one.run_until(100);
    EXPECT_EQ(one.platform.window(Form2).request.keep_clear, (Rows{264, 347}));
    // And the labels where it can: "Inventory" (Label2), then the hover label (Label3).
    EXPECT_EQ(one.platform.window(Form2).request.show_label, (PixelRect{536, 456, 105, 25}));
    EXPECT_EQ(one.platform.window(Form2).request.also_clear, (PixelRect{208, 424, 193, 25}));
}

} // namespace
} // namespace selka::ui::testing_support
