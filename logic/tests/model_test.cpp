// The object model: initial values, window slots, and what each write tells the window.

#include "logic/runner.h"

#include <gtest/gtest.h>

namespace selka {
namespace {

using enum WindowId;
using enum ObjectId;

// A row is matched to objects() by index, so the table's order is the expected stacking order.
struct Expected {
    ObjectId name;
    ObjectKind kind;
    Rect rect;
    bool visible;
    Asset picture;
};

TEST(Model, Form1StartsWithItsObjectsInStackingOrder) {
    const Expected expected[] = {
        {Image5, ObjectKind::Image, {8760, 4680, 765, 525}, false, Asset::surfboard},
        {Image4, ObjectKind::Image, {8400, 3480, 690, 450}, true, Asset::surfboard},
        {Image3, ObjectKind::Image, {0, 240, 1335, 3375}, true, Asset::none},
        {Label3, ObjectKind::Label, {3120, 6360, 2895, 375}, true, Asset::none},
        {Label2, ObjectKind::Label, {8040, 6840, 1575, 375}, true, Asset::none},
        {Image2, ObjectKind::Image, {1200, 2640, 7095, 4095}, true, Asset::none},
        {Label1, ObjectKind::Label, {7800, 2880, 2535, 495}, true, Asset::none},
        {Image1, ObjectKind::Image, {8880, 3960, 465, 975}, true, Asset::character},
    };
    selka::Form form(Form1);
    // Must stop the test on a mismatch, since the loop below indexes objects() by the table's
    // length.
    ASSERT_EQ(form.objects().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SceneObject& o = form.objects()[i];
        SCOPED_TRACE(to_string(o.name));
        EXPECT_EQ(o.name, expected[i].name);
        EXPECT_EQ(o.kind, expected[i].kind);
        EXPECT_EQ(o.rect, expected[i].rect);
        EXPECT_EQ(o.visible, expected[i].visible);
        EXPECT_EQ(o.picture, expected[i].picture);
        // Ties stretch to having a picture: Image2 and Image3, which have none, must have it off
        // just as the labels do.
        EXPECT_EQ(o.stretch, o.picture != Asset::none);
    }

    struct LabelText {
        ObjectId name;
        std::string_view caption;
        Color fore_color;
        std::string_view family;
        float size;
    };
    const LabelText labels[] = {
        {Label1, "", 0x00FFFFFF, "Arial", 6.75f},
        {Label2, "Inventory", 0x00FF00FF, "MS Sans Serif", 12.0f},
        {Label3, "", 0x00FFFFFF, "MS Sans Serif", 9.75f},
    };
    for (const LabelText& l : labels) {
        const SceneObject& o = *form.object(l.name);
        SCOPED_TRACE(to_string(l.name));
        EXPECT_EQ(o.caption, l.caption);
        EXPECT_EQ(o.fore_color, l.fore_color);
        EXPECT_EQ(o.back_style, 0);
        ASSERT_NE(o.font, nullptr);
        EXPECT_EQ(o.font->family, l.family);
        // Exact comparison works here because 6.75, 12 and 9.75 have exact binary values.
        EXPECT_EQ(o.font->size_points, l.size);
        EXPECT_EQ(o.font->weight, 700);
        EXPECT_FALSE(o.font->italic || o.font->underline || o.font->strikethrough);
        EXPECT_EQ(o.font->charset, 0);
    }

    ASSERT_EQ(form.timers().size(), 3u);
    // The playthrough timings rest on these intervals: Timer1 clears a remark after 2000 ms,
    // Timer2 moves the ride every 100 ms, and Timer3 ends it 5000 ms after being switched on.
    EXPECT_EQ(form.timer(Timer1)->interval(), 2000);
    EXPECT_EQ(form.timer(Timer2)->interval(), 100);
    EXPECT_EQ(form.timer(Timer3)->interval(), 5000);
    for (const Timer& t : form.timers())
        EXPECT_FALSE(t.enabled());

    const FormStyle& style = form.style();
    EXPECT_EQ(style.caption, "Form1");
    EXPECT_EQ(style.window_state, 2);
    EXPECT_EQ(style.border_style, 0);
    EXPECT_FALSE(style.show_in_taskbar);
    EXPECT_EQ(style.start_up_position, 3);
    EXPECT_EQ(style.picture, Asset::background);
    EXPECT_EQ(style.client_width, 9480);
    EXPECT_EQ(style.client_height, 7200);
    EXPECT_EQ(style.back_color, button_face);
}

TEST(Model, Form2StartsWithTheBoardHidden) {
    selka::Form form(Form2);
    // Guards the objects()[0] below.
    ASSERT_EQ(form.objects().size(), 1u);
    const SceneObject& board = form.objects()[0];
    EXPECT_EQ(board.name, Image1);
    EXPECT_EQ(board.rect, (Rect{120, 240, 1290, 810}));
    EXPECT_FALSE(board.visible);
    EXPECT_EQ(board.picture, Asset::surfboard);
    EXPECT_TRUE(board.stretch);
    EXPECT_TRUE(form.timers().empty());

    const FormStyle& style = form.style();
    EXPECT_EQ(style.caption, "Inventory");
    EXPECT_EQ(style.window_state, 0);
    EXPECT_EQ(style.border_style, 2);
    EXPECT_TRUE(style.show_in_taskbar);
    EXPECT_EQ(style.picture, Asset::none);
    EXPECT_EQ(style.client_width, 6360);
    EXPECT_EQ(style.client_height, 1260);
}

TEST(Model, RectanglesAreHalfOpen) {
    // The fields are left, top, width and height, so this covers x from 100 to 129 and y from 200
    // to 239.
    const Rect r{100, 200, 30, 40};
    EXPECT_TRUE(r.contains(100, 200));
    EXPECT_TRUE(r.contains(129, 239));
    EXPECT_FALSE(r.contains(130, 220)); // right edge line
    EXPECT_FALSE(r.contains(110, 240)); // bottom edge line
    EXPECT_FALSE(r.contains(99, 220));
}

TEST(Demo, StartCreatesAndShowsForm1Only) {
    Runner runner;
    ASSERT_NE(runner.form(Form1), nullptr);
    EXPECT_TRUE(runner.form(Form1)->shown());
    // A window that has not been created is null, which differs from one that is created but
    // hidden.
    EXPECT_EQ(runner.form(Form2), nullptr);
    EXPECT_EQ(runner.record_text(), "0 created Form1\n0 shown Form1\n");
}

TEST(Demo, WritesInvalidateOnlyWhenTheValueChanges) {
    Runner runner;
    Demo& d = runner.demo();
    const Rect label3{3120, 6360, 2895, 375};

    // The first write changes the caption from empty and is the one that invalidates. Its old and
    // new rectangles are equal because a caption does not move the label.
    d.set_Caption(Form1, Label3, " Surfboard");
    d.set_Caption(Form1, Label3, " Surfboard");
    d.set_Visible(Form1, Image4, true); // already visible
    d.Move(Form1, Image1, 8880);        // already there
    EXPECT_EQ(runner.invalidations(), (std::vector<Runner::Invalidation>{{Form1, label3, label3}}));

    // A real move reports both places, the one left behind and the one now covered.
    d.Move(Form1, Image1, -12345.0f);
    const Rect moved{-12345, 3960, 465, 975};
    EXPECT_EQ(runner.invalidations().back(),
              (Runner::Invalidation{Form1, {8880, 3960, 465, 975}, moved}));
    EXPECT_EQ(runner.form(Form1)->object(Image1)->rect, moved);
    EXPECT_EQ(d.Left(Form1, Image1), -12345.0f);
}

// Each value is applied to the same object in turn, so a move also starts from the extreme
// position the one before it left.
TEST(Demo, MoveKeepsLeftWithinRangeForAnyValue) {
    Runner runner;
    Demo& d = runner.demo();
    const float values[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float v : values) {
        d.Move(Form1, Image5, v);
        const Rect& r = runner.form(Form1)->object(Image5)->rect;
        // Widened to 64 bits before abs, since the lowest 32-bit value has no positive
        // counterpart. A limit of 2^30 leaves ample room for adding the width of 765 in 32 bits.
        EXPECT_LE(std::abs(static_cast<std::int64_t>(r.left)), std::int64_t{1} << 30) << v;
        EXPECT_GT(r.right(), r.left); // no overflow in left + width
    }
}

TEST(Demo, Image1OfEachWindowIsItsOwnObject) {
    Runner runner;
    Demo& d = runner.demo();
    // Form2 does not exist yet; this write creates it.
    d.set_Visible(Form2, Image1, true);
    EXPECT_TRUE(runner.form(Form1)->object(Image1)->visible);
    // Form1's image is now hidden while Form2's is visible, a state that one shared object could
    // not hold. The move then checks the same for positions: 120 is where Form2's image started.
    d.set_Visible(Form1, Image1, false);
    EXPECT_TRUE(runner.form(Form2)->object(Image1)->visible);
    d.Move(Form1, Image1, 0);
    EXPECT_EQ(runner.form(Form2)->object(Image1)->rect.left, 120);
}

TEST(Demo, AReferenceCreatesTheWindowHiddenAtItsInitialValues) {
    Runner runner;
    Demo& d = runner.demo();
    EXPECT_FALSE(d.Visible(Form2, Image1)); // a read creates it too
    ASSERT_NE(runner.form(Form2), nullptr);
    EXPECT_FALSE(runner.form(Form2)->shown());

    d.set_Visible(Form2, Image1, true);
    d.Show(Form2);
    // Closing destroys the window with its state, so the board made visible above is gone too.
    runner.close(10, Form2);
    EXPECT_EQ(runner.form(Form2), nullptr);

    d.Show(Form2);
    // Compares the whole window with a newly built one marked as shown. If the board's visibility
    // had outlived the closing, the two would differ.
    EXPECT_EQ(*runner.form(Form2), [] {
        selka::Form fresh(Form2);
        fresh.set_shown();
        return fresh;
    }());
}

} // namespace
} // namespace selka
