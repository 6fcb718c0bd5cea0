// The whole demo played with the mouse, in pixels, on a 1024 x 768 headless screen, with what
// reached the screen checked at the moments that matter.

#include "tests/ui/scene_fixture.h"

namespace selka::ui::testing_support {
namespace {

using enum ObjectId;

constexpr int label1_advance = 5; // 6.75 pt box glyphs at 96 dpi
constexpr int label3_advance = 7; // 9.75 pt

// Instants of the play, in ms.
constexpr Millis hover_at = 500;
constexpr Millis remark_at = 1000;
constexpr Millis second_press_at = remark_at + 100;
constexpr Millis remark_cleared_at = remark_at + 2000;
// The same pass clears both labels: the hover label by the input, the remark by Timer1.
constexpr Millis leave_at = remark_cleared_at;
constexpr Millis open_at = 3500;
constexpr Millis item_hover_at = 3600;
constexpr Millis ride_press_at = 4000;
constexpr Millis ride_click_at = 4050; // the release: Click, Timer2 starts
constexpr Millis tick = 100;
constexpr Millis message_at = ride_click_at + 5100;

constexpr PixelRect whole{0, 0, 1024, 768};

class ScenePlayThrough : public SceneFixture {
protected:
    void queue_the_play() {
        move(hover_at, board_x, board_y);
        double_click(remark_at, board_x, board_y);
        move(leave_at, board_x, board_y); // the board is gone: over the window itself
        click(open_at, inventory_x, inventory_y);
        move(item_hover_at, item_x, item_y, Form2);
        platform.push(ride_press_at, {.kind = Kind::press,
                                      .window = Form2,
                                      .x = item_x,
                                      .y = item_y,
                                      .button = 1,
                                      .clicks = 1});
        platform.push(ride_click_at, {.kind = Kind::release,
                                      .window = Form2,
                                      .x = item_x,
                                      .y = item_y,
                                      .button = 1,
                                      .clicks = 1});
    }
};

TEST_F(ScenePlayThrough, FromStartToEnd) {
    queue_the_play();

    // Start: the scene alone, covering the screen, waiting for input alone.
    run_until(hover_at - 1);
    EXPECT_EQ(platform.front_order(), std::vector<Toplevel>{Form1});
    EXPECT_EQ(platform.window(Form1).request.kind, WindowKind::scene);
    EXPECT_EQ(platform.window(Form1).title, "Form1");
    EXPECT_FALSE(platform.window(Form2).exists);
    EXPECT_EQ(platform.last_until(), std::nullopt);
    Pixels start = screen();
    // The back colour right of and below the picture; Label1 and Label3 draw nothing.
    expect_background_except(start, {image1_px, image4_px, label2_px});
    EXPECT_NE(colored(start, 0xFF00FF, label2_px), PixelRect{}) << "Inventory in magenta";

    // Hovering the board names it in the hover label, one space in.
    run_until(hover_at);
    Pixels hovered = screen();
    PixelRect text = differing(start, hovered, whole);
    EXPECT_EQ(text.intersect(label3_px), text);
    EXPECT_EQ(text.x, label3_px.x + label3_advance);
    EXPECT_EQ(text.y, label3_px.y);
    EXPECT_TRUE(changes_are(start, hovered, white));

    // The click gives the remark: white text inside Label1's rectangle and nowhere else.
    run_until(remark_at);
    Pixels remark = screen();
    PixelRect changed = differing(hovered, remark, whole);
    EXPECT_EQ(changed.intersect(label1_px), changed);
    EXPECT_EQ(changed.x, label1_px.x + label1_advance);
    EXPECT_EQ(changed.y, label1_px.y);
    EXPECT_TRUE(changes_are(hovered, remark, white));
    EXPECT_EQ(platform.last_until(), remark_at + 2000); // now waiting for Timer1

    // The double click takes the board: gone from the scene, the inventory made hidden.
    run_until(second_press_at);
    Pixels taken = screen();
    EXPECT_EQ(differing(taken, background(), image4_px), PixelRect{});
    EXPECT_TRUE(platform.window(Form2).exists);
    EXPECT_FALSE(platform.window(Form2).shown);
    EXPECT_EQ(platform.front_order(), std::vector<Toplevel>{Form1});
    EXPECT_EQ(platform.last_until(), remark_at + 2000);

    // The remark stays for 2000 ms; then Timer1 clears it, and in the same pass the pointer
    // over the board's old place, now the window itself, clears the hover label.
    run_until(remark_cleared_at - 1);
    EXPECT_EQ(differing(screen(), taken, whole), PixelRect{});
    run_until(remark_cleared_at);
    EXPECT_EQ(form(Form1)->object(Label3)->caption, " ");
    EXPECT_EQ(form(Form1)->object(Label1)->caption, " ");
    expect_background_except(screen(), {image1_px, label2_px});

    // "Inventory" opens the inventory in front, with the board in it.
    run_until(open_at);
    EXPECT_EQ(platform.front_order(), (std::vector<Toplevel>{Form2, Form1}));
    EXPECT_EQ(platform.window(Form2).title, "Inventory");
    Pixels inventory = screen(Form2);
    ASSERT_EQ(inventory.width, 424);
    ASSERT_EQ(inventory.height, 84);
    Pixels board(424, 84, face);
    draw_picture_scaled(board.canvas(), builtin_picture(Asset::surfboard), inventory_board_px,
                        {0, 0, 424, 84});
    EXPECT_EQ(differing(inventory, board, {0, 0, 424, 84}), PixelRect{});

    // Hovering the item names it in the scene without the leading space.
    Pixels before_item_hover = screen();
    run_until(item_hover_at);
    EXPECT_EQ(differing(before_item_hover, screen(), whole).x, label3_px.x);

    // The click on the item starts the ride at its release.
    run_until(ride_click_at + 19 * tick);
    EXPECT_EQ(form(Form1)->object(Image1)->rect.left, 8880 - 19 * 450);
    run_until(ride_click_at + 20 * tick);
    // The character, 120 twips (8 pixels) past the left edge, and the board under its feet.
    ASSERT_EQ(form(Form1)->object(Image1)->rect.left, -120);
    ASSERT_EQ(form(Form1)->object(Image5)->rect.left, -240);
    // Only the tick's rectangles were repainted: old and new places of both, merged, clipped.
    EXPECT_EQ(platform.window(Form1).last_present, (std::vector<PixelRect>{{0, 264, 65, 83}}));
    Pixels ride = screen();
    Pixels expected = background();
    PixelRect character{-8, image1_px.y, image1_px.width, image1_px.height};
    PixelRect under_feet{-16, image5_px.y, image5_px.width, image5_px.height};
    draw_picture_scaled(expected.canvas(), builtin_picture(Asset::character), character,
                        {0, 0, 1024, 768});
    draw_picture_scaled(expected.canvas(), builtin_picture(Asset::surfboard), under_feet,
                        {0, 0, 1024, 768});
    EXPECT_EQ(differing(ride, expected, {0, 240, 64, 120}), PixelRect{});
    // Nothing of them shows anywhere else: not at their old places, not wrapped to the right.
    expect_background_except(ride, {character, under_feet, label2_px, label3_px});

    // The message window, exactly 5100 ms after the click; Return dismisses it and ends
    // everything.
    run_until(message_at - 1);
    EXPECT_FALSE(platform.window(Toplevel::message()).exists);
    bool seen = false;
    platform.while_message([&] {
        const auto& box = platform.window(Toplevel::message());
        EXPECT_EQ(box.created_at, message_at);
        EXPECT_EQ(box.title, "Selka");
        EXPECT_EQ(platform.front_order().front(), Toplevel::message());
        seen = true;
        platform.push(message_at + 10,
                      {.kind = Kind::key, .window = Toplevel::message(), .key = Key::enter});
    });
    run_until(message_at + 10);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(app.ended());
    for (Toplevel w : {Toplevel(Form1), Toplevel(Form2), Toplevel::message()})
        EXPECT_FALSE(platform.window(w).exists);
    EXPECT_TRUE(platform.front_order().empty());
    EXPECT_FALSE(app.step());
    EXPECT_EQ(platform.window(Toplevel::message()).creations, 1);
}

// Timers due by the clock run before the input of the same pass: Timer1 clears the first
// remark, then the click on the water gives the second and starts Timer1 afresh.
TEST_F(ScenePlayThrough, DueTimersRunBeforeTheInput) {
    constexpr int water_x = 300, water_y = 300; // Image2
    click(remark_at, board_x, board_y);
    // The release, which gives the Click, comes with Timer1's due time.
    platform.push(remark_at + 1990,
                  {.kind = Kind::press, .x = water_x, .y = water_y, .button = 1, .clicks = 1});
    platform.push(remark_at + 2000,
                  {.kind = Kind::release, .x = water_x, .y = water_y, .button = 1, .clicks = 1});
    run_until(remark_at + 2000);
    EXPECT_EQ(form(Form1)->object(Label1)->caption, " I can't get past!");
    EXPECT_EQ(form(Form1)->timer(Timer1)->due(), remark_at + 4000);
}

} // namespace
} // namespace selka::ui::testing_support
