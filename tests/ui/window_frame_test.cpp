// The frames the program draws around its windows itself: their layout at whole-number scales,
// what each point of them does, what they paint, and how presses on their buttons act.

#include "platforms/headless/box_fonts.h"
#include "tests/ui/scene_fixture.h"
#include "ui/window_frame.h"

#include <string>
#include <vector>

namespace selka::ui::testing_support {
namespace {

using P = FramePart;
using A = FrameAction::Kind;

constexpr std::uint32_t sentinel = 0x123456;
constexpr std::uint32_t black = 0x000000;

FrameLayout inventory(int scale, bool maximized = false) {
    return layout_frame(FrameKind::inventory, 200 * scale, 100 * scale, scale, maximized);
}

FrameLayout message(int scale) {
    return layout_frame(FrameKind::message, 304 * scale, 74 * scale, scale);
}

// A 200 x 100 client area: 4 pixels of border round it, the 18-pixel bar and a 1-pixel seam
// above it; the bar holds the 16-pixel icon, the title and the 16 x 14 buttons 3 apart, the
// close button 2 further off, 2 pixels in from the bar's ends.
TEST(FrameLayout, InventoryAtScaleOne) {
    const FrameLayout l = inventory(1);
    EXPECT_EQ(l.width, 208);
    EXPECT_EQ(l.height, 127);
    EXPECT_EQ(l.border, 4);
    EXPECT_EQ(l.title_bar, (PixelRect{4, 4, 200, 18}));
    EXPECT_EQ(l.client, (PixelRect{4, 23, 200, 100}));
    EXPECT_EQ(l.icon, (PixelRect{6, 5, 16, 16}));
    EXPECT_EQ(l.caption, (PixelRect{25, 4, 118, 18}));
    EXPECT_EQ(l.minimize, (PixelRect{146, 6, 16, 14}));
    EXPECT_EQ(l.maximize, (PixelRect{165, 6, 16, 14}));
    EXPECT_EQ(l.close, (PixelRect{186, 6, 16, 14}));
}

TEST(FrameLayout, MessageHasCloseAloneAndNoIcon) {
    const FrameLayout l = message(1);
    EXPECT_EQ(l.width, 312);
    EXPECT_EQ(l.height, 101);
    EXPECT_EQ(l.client, (PixelRect{4, 23, 304, 74}));
    EXPECT_EQ(l.close, (PixelRect{290, 6, 16, 14}));
    EXPECT_EQ(l.caption, (PixelRect{6, 4, 279, 18}));
    EXPECT_TRUE(l.icon.empty());
    EXPECT_TRUE(l.minimize.empty());
    EXPECT_TRUE(l.maximize.empty());
}

// At scale 2 (and 3) every rectangle is the scale-1 one with each pixel made a square.
TEST(FrameLayout, WholeScalesMultiplyEveryRectangle) {
    for (FrameKind kind : {FrameKind::inventory, FrameKind::message})
        for (int s : {2, 3}) {
            SCOPED_TRACE(s);
            const FrameLayout one = layout_frame(kind, 150, 60, 1);
            const FrameLayout l = layout_frame(kind, 150 * s, 60 * s, s);
            EXPECT_EQ(l.width, one.width * s);
            EXPECT_EQ(l.height, one.height * s);
            EXPECT_EQ(l.border, one.border * s);
            EXPECT_EQ(l.client, scaled(one.client, s));
            EXPECT_EQ(l.title_bar, scaled(one.title_bar, s));
            EXPECT_EQ(l.icon, scaled(one.icon, s));
            EXPECT_EQ(l.caption, scaled(one.caption, s));
            EXPECT_EQ(l.minimize, scaled(one.minimize, s));
            EXPECT_EQ(l.maximize, scaled(one.maximize, s));
            EXPECT_EQ(l.close, scaled(one.close, s));
        }
    EXPECT_EQ(inventory(2).width, 416);
    EXPECT_EQ(inventory(2).close, (PixelRect{372, 12, 32, 28}));
}

TEST(FrameLayout, ClientSizeAndMinimumSizeAgreeWithTheLayout) {
    for (FrameKind kind : {FrameKind::inventory, FrameKind::message})
        for (int s : {1, 2}) {
            const FrameLayout l = layout_frame(kind, 97 * s, 41 * s, s);
            EXPECT_EQ(client_size(kind, l.width, l.height, s), (FrameSize{97 * s, 41 * s}));
            EXPECT_EQ(client_size(kind, 3, 3, s), (FrameSize{0, 0}));
        }
    EXPECT_EQ(min_frame_size(FrameKind::inventory, 1), (FrameSize{104, 28}));
    EXPECT_EQ(min_frame_size(FrameKind::inventory, 2), (FrameSize{208, 56}));
    // The smallest sizable frame still shows some of the title between icon and buttons.
    const FrameLayout smallest = layout_frame(FrameKind::inventory, 96, 1, 1);
    EXPECT_GT(smallest.caption.width, 0);
    EXPECT_GE(smallest.minimize.x, smallest.icon.right());
    // Sizes below nothing are nothing.
    EXPECT_EQ(layout_frame(FrameKind::message, -5, -5, 1).client.width, 0);
}

TEST(FrameLayout, ClientCanvasSharesTheFramedBuffer) {
    const FrameLayout l = inventory(1);
    Pixels framed(l.width, l.height, sentinel);
    const Canvas client = l.client_canvas(framed.canvas());
    EXPECT_EQ(client.width, 200);
    EXPECT_EQ(client.height, 100);
    EXPECT_EQ(client.stride, l.width);
    fill(client, client.bounds(), 0xFF0000);
    EXPECT_EQ(colored(framed, 0xFF0000, {0, 0, l.width, l.height}), l.client);
}

struct HitCase {
    int x, y;
    P inventory;       // sizable, normal size
    P inventory_maxed; // sizable, maximized
    P message;         // fixed size (a 312 x 101 frame: points past 207 or 126 are inside it)
};

// Points of a 208 x 127 inventory frame and of a 312 x 101 message frame, at scale 1.
constexpr HitCase hit_cases[] = {
    {0, 0, P::top_left, P::none, P::none},
    {207, 0, P::top_right, P::none, P::none},
    {0, 126, P::bottom_left, P::none, P::none},
    {207, 126, P::bottom_right, P::none, P::none},
    {3, 15, P::top_left, P::none, P::none}, // the left side, near the top
    {3, 16, P::left, P::none, P::none},     // past the corner's reach
    {15, 3, P::top_left, P::none, P::none}, // the top side, near the left
    {16, 3, P::top, P::none, P::none},
    {191, 0, P::top, P::none, P::none},
    {192, 0, P::top_right, P::none, P::none},
    {100, 126, P::bottom, P::none, P::none},
    {0, 60, P::left, P::none, P::none},
    {207, 60, P::right, P::none, P::client},
    {204, 60, P::right, P::none, P::client},
    {203, 60, P::client, P::client, P::client},
    {100, 23, P::client, P::client, P::client},
    {100, 22, P::none, P::none, P::none}, // the seam under the bar
    {100, 10, P::title, P::title, P::title},
    {8, 8, P::title, P::title, P::title}, // on the icon
    {4, 4, P::title, P::title, P::title}, // the bar's corner
    {150, 10, P::minimize, P::minimize, P::title},
    {163, 10, P::title, P::title, P::title}, // between two buttons
    {170, 10, P::maximize, P::maximize, P::title},
    {186, 6, P::close, P::close, P::title}, // the close button's corners
    {201, 19, P::close, P::close, P::title},
    {186, 5, P::title, P::title, P::title}, // just above it
    {295, 10, P::none, P::none, P::close},
    {-1, 5, P::none, P::none, P::none},
    {5, -1, P::none, P::none, P::none},
    {400, 10, P::none, P::none, P::none},
};

TEST(FrameHitTest, PointsOfEachKindAtScalesOneAndTwo) {
    for (int s : {1, 2}) {
        const FrameLayout normal = inventory(s), maxed = inventory(s, true), box = message(s);
        for (const HitCase& c : hit_cases)
            for (int d : {0, s - 1}) { // both ends of the point's square at this scale
                SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") at " << s);
                const int x = c.x * s + (c.x < 0 ? 0 : d), y = c.y * s + (c.y < 0 ? 0 : d);
                EXPECT_EQ(normal.hit(x, y), c.inventory);
                EXPECT_EQ(maxed.hit(x, y), c.inventory_maxed);
                EXPECT_EQ(box.hit(x, y), c.message);
            }
    }
}

TEST(FrameHitTest, ResizeEdgesAndCursors) {
    EXPECT_EQ(resize_edges(P::top), 1);
    EXPECT_EQ(resize_edges(P::bottom), 2);
    EXPECT_EQ(resize_edges(P::left), 4);
    EXPECT_EQ(resize_edges(P::top_left), 5);
    EXPECT_EQ(resize_edges(P::bottom_left), 6);
    EXPECT_EQ(resize_edges(P::right), 8);
    EXPECT_EQ(resize_edges(P::top_right), 9);
    EXPECT_EQ(resize_edges(P::bottom_right), 10);
    for (P p : {P::none, P::client, P::title, P::close, P::minimize, P::maximize}) {
        EXPECT_EQ(resize_edges(p), 0);
        EXPECT_EQ(cursor_name(p), "left_ptr");
    }
    EXPECT_EQ(cursor_name(P::bottom_right), "bottom_right_corner");
    EXPECT_EQ(cursor_name(P::left), "left_side");
}

// A frame painted into a buffer full of `sentinel`.
struct Painted {
    FrameLayout layout;
    Pixels pixels;

    Painted(const FrameLayout& l, const FrameState& state, std::span<const IconImage> icons = {},
            std::optional<PixelRect> clip = {})
        : layout(l), pixels(l.width, l.height, sentinel) {
        BoxFonts fonts;
        if (clip)
            paint_frame(pixels.canvas(), l, state, fonts, icons, *clip);
        else
            paint_frame(pixels.canvas(), l, state, fonts, icons);
    }
    PixelRect all() const { return {0, 0, layout.width, layout.height}; }
};

TEST(FramePaint, EveryFramePixelOpaqueAndTheClientAreaUntouched) {
    for (int s : {1, 2})
        for (const FrameLayout& l : {inventory(s), inventory(s, true), message(s)}) {
            const Painted p(l, {"Inventory"});
            for (int y = 0; y < l.height; ++y)
                for (int x = 0; x < l.width; ++x) {
                    const bool inside = l.client.contains(x, y);
                    ASSERT_EQ(p.pixels.at(x, y) == sentinel, inside) << x << ", " << y;
                    ASSERT_EQ(p.pixels.at(x, y) >> 24, 0u);
                }
        }
}

TEST(FramePaint, BevelBarAndTitleWhereTheLayoutSays) {
    const FrameLayout l = inventory(1);
    const Painted active(l, {"Inventory"});
    const Painted inactive(l, {"Inventory", false});
    // The raised border: light and black outside, white and grey inside it, face within.
    EXPECT_EQ(active.pixels.at(50, 0), 0xDFDFDFu);
    EXPECT_EQ(active.pixels.at(0, 50), 0xDFDFDFu);
    EXPECT_EQ(active.pixels.at(50, 126), black);
    EXPECT_EQ(active.pixels.at(207, 50), black);
    EXPECT_EQ(active.pixels.at(50, 1), white);
    EXPECT_EQ(active.pixels.at(206, 50), 0x808080u);
    EXPECT_EQ(active.pixels.at(2, 50), face);
    EXPECT_EQ(active.pixels.at(50, 22), face);
    // The bar runs from navy to light blue when active, between greys when not.
    EXPECT_EQ(active.pixels.at(4, 4), 0x000080u);
    EXPECT_EQ(active.pixels.at(203, 21), 0x1084D0u);
    EXPECT_EQ(inactive.pixels.at(4, 4), 0x808080u);
    EXPECT_EQ(inactive.pixels.at(203, 21), 0xB5B5B5u);
    // The title: 9 boxes of 7 pixels, the line of 15 centred on the bar, in white when active
    // and light grey when not.
    const PixelRect text{25, 5, 9 * 7 - 1, 12};
    EXPECT_EQ(colored(active.pixels, white, l.caption), text);
    EXPECT_EQ(colored(inactive.pixels, 0xC0C0C0, l.caption), text);
    EXPECT_EQ(differing(active.pixels, inactive.pixels, active.all()), l.title_bar);
}

TEST(FramePaint, LongTitlesEndInDotsInsideTheCaption) {
    const FrameLayout l = inventory(1);
    const Painted p(l, {"A title much too long for the bar of this window"});
    // 118 pixels hold 16 boxes of 7 (the last one 6 wide): 13 characters and "...", of which the
    // space at the cut is dropped.
    EXPECT_EQ(colored(p.pixels, white, l.title_bar.intersect({0, 0, l.minimize.x, l.height})),
              (PixelRect{25, 5, 15 * 7 - 1, 12}));
    // A bar with no room for the title at all shows none of it.
    FrameState grey{"Message", false};
    grey.face = 0x00FF00;
    const Painted narrow(layout_frame(FrameKind::message, 12, 10, 1), grey);
    EXPECT_TRUE(narrow.layout.caption.empty());
    EXPECT_TRUE(colored(narrow.pixels, 0xC0C0C0, narrow.layout.title_bar).empty());
    const Painted wide(layout_frame(FrameKind::message, 120, 10, 1), grey);
    EXPECT_FALSE(colored(wide.pixels, 0xC0C0C0, wide.layout.caption).empty());
}

TEST(FramePaint, ButtonsRaisedOrPressedWithTheirSymbols) {
    const FrameLayout l = inventory(1);
    const Painted raised(l, {"Inventory"});
    for (const PixelRect& b : {l.minimize, l.maximize, l.close}) {
        EXPECT_EQ(raised.pixels.at(b.x, b.y), white);
        EXPECT_EQ(raised.pixels.at(b.right() - 1, b.bottom() - 1), black);
        EXPECT_EQ(raised.pixels.at(b.x + 1, b.y + 1), 0xDFDFDFu);
        EXPECT_EQ(raised.pixels.at(b.right() - 2, b.bottom() - 2), 0x808080u);
    }
    // The symbols in black inside the buttons' bevels: the close cross 8 x 7 and the maximize
    // box 9 x 9, centred; the minimize bar 6 x 2 at the symbol's bottom.
    auto symbol = [&](const Pixels& p, const PixelRect& b) {
        return colored(p, black, {b.x + 2, b.y + 2, b.width - 4, b.height - 4});
    };
    EXPECT_EQ(symbol(raised.pixels, l.close), (PixelRect{l.close.x + 4, l.close.y + 3, 8, 7}));
    EXPECT_EQ(symbol(raised.pixels, l.maximize),
              (PixelRect{l.maximize.x + 3, l.maximize.y + 2, 9, 9}));
    EXPECT_EQ(symbol(raised.pixels, l.minimize),
              (PixelRect{l.minimize.x + 5, l.minimize.y + 8, 6, 2}));
    // Pressed in: the bevel turns over and the symbol moves one pixel down and right; nothing
    // outside the button changes.
    const Painted pressed(l, {"Inventory", true, P::close});
    EXPECT_EQ(differing(raised.pixels, pressed.pixels, raised.all()), l.close);
    EXPECT_EQ(pressed.pixels.at(l.close.x, l.close.y), black);
    EXPECT_EQ(symbol(pressed.pixels, l.close), (PixelRect{l.close.x + 5, l.close.y + 4, 8, 7}));
    // A maximized window offers to restore: another symbol in the same button.
    const Painted maxed(inventory(1, true), {"Inventory"});
    const PixelRect changed = differing(raised.pixels, maxed.pixels, raised.all());
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(changed.intersect(l.maximize), changed);
}

// At scale 2 the frame is the scale-1 frame with every pixel doubled, apart from the bar's
// gradient and its text (set at twice the resolution, not enlarged).
TEST(FramePaint, ScaleTwoDoublesTheBevelsAndButtons) {
    const Painted one(inventory(1), {"Inventory", true, P::minimize});
    const Painted two(inventory(2), {"Inventory", true, P::minimize});
    const FrameLayout& l = one.layout;
    std::vector<PixelRect> same{l.minimize, l.maximize, l.close};
    for (const PixelRect& r : l.frame_rects())
        same.push_back(r);
    for (const PixelRect& r : same)
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                if (l.title_bar.contains(x, y) && l.button(l.hit(x, y)).empty())
                    continue;
                for (int d = 0; d < 4; ++d)
                    ASSERT_EQ(two.pixels.at(2 * x + d % 2, 2 * y + d / 2), one.pixels.at(x, y))
                        << x << ", " << y;
            }
}

TEST(FramePaint, ClipLimitsWhatChanges) {
    const FrameLayout l = inventory(1);
    const Painted whole(l, {"Inventory"});
    const Painted part(l, {"Inventory"}, {}, l.close);
    EXPECT_EQ(differing(part.pixels, Pixels(l.width, l.height, sentinel), part.all()), l.close);
    EXPECT_TRUE(differing(part.pixels, whole.pixels, l.close).empty());
    const Painted corner(l, {"Inventory"}, {}, PixelRect{l.width - 10, l.height - 10, 50, 50});
    EXPECT_EQ(differing(corner.pixels, Pixels(l.width, l.height, sentinel), corner.all()),
              (PixelRect{l.width - 10, l.height - 10, 10, 10}));
}

TEST(FramePaint, IconChosenToScaleEvenly) {
    const std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000), green(32 * 32, 0xFF00FF00);
    std::vector<std::uint32_t> masked(32 * 32, 0xFF0000FF);
    masked[0] = 0; // outside the mask: the bar shows through
    const IconImage icons[] = {{32, 32, green}, {32, 32, masked}, {16, 16, red}};
    const Painted one(inventory(1), {"Inventory"}, icons);
    EXPECT_EQ(colored(one.pixels, 0xFF0000, one.all()), one.layout.icon);
    const Painted two(inventory(2), {"Inventory"}, icons);
    const PixelRect icon = two.layout.icon;
    EXPECT_EQ(colored(two.pixels, 0x0000FF, two.all()), icon);
    EXPECT_NE(two.pixels.at(icon.x, icon.y), 0x0000FFu);
    EXPECT_EQ(two.pixels.at(icon.x + 1, icon.y), 0x0000FFu);
    const Painted three(inventory(3), {"Inventory"}, icons);
    EXPECT_EQ(colored(three.pixels, 0xFF0000, three.all()), three.layout.icon);
    const Painted none(message(1), {"Message"}, icons);
    EXPECT_TRUE(colored(none.pixels, 0xFF0000, none.all()).empty());
}

TEST(FramePointer, CloseActsOnlyWhenReleasedOnIt) {
    const FrameLayout l = inventory(1);
    const int cx = l.close.x + 8, cy = l.close.y + 7;
    FramePointer pointer;
    EXPECT_EQ(pointer.press(l, cx, cy, 1), (FrameAction{A::none, 0, l.close}));
    EXPECT_EQ(pointer.pressed_look(), P::close);
    EXPECT_TRUE(pointer.holding());
    // Released elsewhere: the button pops out and nothing happens.
    EXPECT_EQ(pointer.release(l, 100, 60, 1), (FrameAction{A::none, 0, l.close}));
    EXPECT_EQ(pointer.pressed_look(), P::none);
    EXPECT_FALSE(pointer.holding());

    // Moved off and back while held, then released on it: it closes.
    pointer.press(l, cx, cy, 1);
    EXPECT_EQ(pointer.motion(l, cx + 1, cy), FrameAction{});
    EXPECT_EQ(pointer.motion(l, 100, 10), (FrameAction{A::none, 0, l.close}));
    EXPECT_EQ(pointer.pressed_look(), P::none);
    EXPECT_TRUE(pointer.holding());
    EXPECT_EQ(pointer.motion(l, cx, cy), (FrameAction{A::none, 0, l.close}));
    EXPECT_EQ(pointer.release(l, cx, cy, 1), (FrameAction{A::close, 0, l.close}));

    // Released over another button, or after the pointer was lost: nothing.
    pointer.press(l, cx, cy, 1);
    EXPECT_EQ(pointer.release(l, l.minimize.x + 2, l.minimize.y + 2, 1).kind, A::none);
    pointer.press(l, cx, cy, 1);
    EXPECT_EQ(pointer.cancel(l), (FrameAction{A::none, 0, l.close}));
    EXPECT_EQ(pointer.release(l, cx, cy, 1), FrameAction{});
    // Other buttons of the mouse do not press frame buttons.
    EXPECT_EQ(pointer.press(l, cx, cy, 3), FrameAction{});
    EXPECT_EQ(pointer.release(l, cx, cy, 3), FrameAction{});
    EXPECT_EQ(pointer.pressed_look(), P::none);
}

TEST(FramePointer, PressesStartMovesResizesAndTheOtherButtons) {
    const FrameLayout l = inventory(1), box = message(1);
    FramePointer pointer;
    EXPECT_EQ(pointer.press(l, 100, 10, 1).kind, A::move);
    EXPECT_EQ(pointer.press(l, 100, 10, 1, 2).kind, A::maximize);
    EXPECT_EQ(pointer.press(box, 100, 10, 1, 2).kind, A::move);
    EXPECT_EQ(pointer.press(l, 100, 10, 3).kind, A::window_menu);
    EXPECT_EQ(pointer.press(l, 100, 10, 2).kind, A::none);
    EXPECT_EQ(pointer.press(l, 100, 60, 1), FrameAction{}); // the client's own
    EXPECT_EQ(pointer.press(l, 0, 0, 1), (FrameAction{A::resize, 5, {}}));
    EXPECT_EQ(pointer.press(l, 207, 126, 1), (FrameAction{A::resize, 10, {}}));
    EXPECT_EQ(pointer.press(l, 100, 126, 1), (FrameAction{A::resize, 2, {}}));
    EXPECT_EQ(pointer.press(box, 0, 0, 1), FrameAction{});
    EXPECT_EQ(pointer.press(inventory(1, true), 0, 0, 1), FrameAction{});

    for (auto [part, kind] : {std::pair{P::minimize, A::minimize}, {P::maximize, A::maximize}}) {
        const PixelRect b = l.button(part);
        pointer.press(l, b.x + 3, b.y + 3, 1);
        EXPECT_EQ(pointer.pressed_look(), part);
        EXPECT_EQ(pointer.release(l, b.x + 3, b.y + 3, 1), (FrameAction{kind, 0, b}));
    }
}

} // namespace
} // namespace selka::ui::testing_support
