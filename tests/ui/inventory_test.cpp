// The inventory window and the ways the program ends, through the whole program on the
// headless platform.

#include "tests/ui/scene_fixture.h"

namespace selka::ui::testing_support {
namespace {

using enum ObjectId;

// Checks what the inventory window shows, pixel by pixel. Each helper builds the expected picture
// at the size the window has now, so it still holds after a resize, and passes when differing()
// gives an empty rectangle.
class InventoryWindow : public SceneFixture {
protected:
    // The inventory shows the back colour alone.
    void expect_empty() {
        Pixels shown = screen(Form2);
        EXPECT_EQ(differing(shown, Pixels(shown.width, shown.height, face),
                            {0, 0, shown.width, shown.height}),
                  PixelRect{});
    }
    void expect_board() {
        Pixels shown = screen(Form2);
        Pixels expected(shown.width, shown.height, face);
        // The board keeps its place and size whatever the window's size; the last rectangle just
        // clips the drawing to the window.
        draw_picture_scaled(expected.canvas(), builtin_picture(Asset::surfboard),
                            inventory_board_px, {0, 0, shown.width, shown.height});
        EXPECT_EQ(differing(shown, expected, {0, 0, shown.width, shown.height}), PixelRect{});
    }
};

// The second click on "Inventory" must reuse the window: one creation, but two "show Form2"
// entries in the log. The click on the scene reorders the windows without adding an entry.
TEST_F(InventoryWindow, ShowCreatesOnceAndBringsToTheFront) {
    click(100, inventory_x, inventory_y);
    click(200, 900, 700); // the scene: it comes to the front
    click(300, inventory_x, inventory_y);
    run_until(100);
    EXPECT_EQ(platform.front_order(), (std::vector<Toplevel>{Form2, Form1}));
    expect_empty(); // opened before the pick-up
    run_until(200);
    EXPECT_EQ(platform.front_order(), (std::vector<Toplevel>{Form1, Form2}));
    run_until(300);
    EXPECT_EQ(platform.front_order(), (std::vector<Toplevel>{Form2, Form1}));
    EXPECT_EQ(platform.window(Form2).creations, 1);
    EXPECT_EQ(platform.log(),
              (std::vector<std::string>{"create Form1", "show Form1", "create Form2", "show Form2",
                                        "show Form2"}));
    EXPECT_EQ(platform.window(Form2).request.kind, WindowKind::inventory);
    EXPECT_EQ(platform.window(Form2).request.client_width, 424);
    EXPECT_EQ(platform.window(Form2).request.client_height, 84);
}

// The second press of a double click comes 100 ms after the first, so the board is taken at 300,
// the instant the test runs to.
TEST_F(InventoryWindow, PickUpWhileOpenShowsTheBoardAtOnce) {
    click(100, inventory_x, inventory_y);
    double_click(200, board_x, board_y);
    run_until(300);
    expect_board();
}

// Taking the board sets a property of Form2, which makes the window without showing it. Nothing
// may be presented until the click at 300 shows it, with the board already in it.
TEST_F(InventoryWindow, PickUpBeforeOpeningCreatesItHiddenWithTheBoard) {
    double_click(100, board_x, board_y);
    run_until(250);
    EXPECT_TRUE(platform.window(Form2).exists);
    EXPECT_FALSE(platform.window(Form2).shown);
    EXPECT_EQ(platform.window(Form2).presents, 0);
    click(300, inventory_x, inventory_y);
    run_until(300);
    expect_board();
}

// The board's visibility in the inventory goes with the destroyed window, while the scene keeps
// its own state. So after reopening, the board is in neither window.
TEST_F(InventoryWindow, ClosingDestroysAtOnceAndReopeningAfterThePickUpIsEmpty) {
    double_click(100, board_x, board_y);
    click(300, inventory_x, inventory_y);
    close(400, Form2);
    // Late input for the destroyed window is ignored.
    move(450, item_x, item_y, Form2);
    // Had this click reached the item, it would have started the ride; the check on Timer2 below
    // shows that it did not. The caption of Label3 does the same for the move.
    click(460, item_x, item_y, Form2);
    click(500, inventory_x, inventory_y);
    run_until(400);
    EXPECT_FALSE(platform.window(Form2).exists);
    EXPECT_EQ(form(Form2), nullptr);
    // The scene is still shown, so closing the inventory does not end the program.
    EXPECT_FALSE(app.ended());
    EXPECT_EQ(platform.front_order(), std::vector<Toplevel>{Form1});

    run_until(460);
    EXPECT_EQ(form(Form1)->object(Label3)->caption, "");
    EXPECT_FALSE(form(Form1)->timer(Timer2)->enabled());

    run_until(500);
    EXPECT_EQ(platform.window(Form2).creations, 2);
    expect_empty();
    EXPECT_FALSE(form(Form1)->object(Image4)->visible);
    EXPECT_EQ(differing(screen(), background(), image4_px), PixelRect{});
}

// The press that activates the inactive inventory still counts: one click starts the ride.
TEST_F(InventoryWindow, ClickOnInactiveInventoryStartsTheRide) {
    double_click(100, board_x, board_y);
    click(300, inventory_x, inventory_y);
    // Puts the scene in front, so that the next click finds the inventory inactive. The assertion
    // on the front window confirms this before the ride is tested.
    click(400, 900, 700);
    click(500, item_x, item_y, Form2);
    run_until(400);
    ASSERT_EQ(platform.front_order().front(), Form1);
    run_until(500);
    EXPECT_EQ(platform.front_order().front(), Form2);
    // Timer2 was started by the click at 500 and ticks every 100 ms, so its first tick is due at
    // 600.
    EXPECT_EQ(form(Form1)->timer(Timer2)->due(), 600);
}

TEST_F(InventoryWindow, EnlargedKeepsTheBoardInPlaceOnTheBackColour) {
    double_click(100, board_x, board_y);
    click(300, inventory_x, inventory_y);
    run_until(300);
    // The resize is made directly, not queued with a time, so the clock must run on a little for
    // the program to repaint.
    platform.resize(Form2, 600, 200);
    run_until(310);
    Pixels shown = screen(Form2);
    ASSERT_EQ(shown.width, 600);
    expect_board();
    // The strip below the old height of 84: 84 + 116 = 200, the new height.
    EXPECT_EQ(differing(shown, Pixels(600, 200, face), {0, 84, 600, 116}), PixelRect{});
}

// With the board taken, hovering this spot would name it without the leading space. The caption
// must keep the exact text that the scene gave it, neither replaced nor cleared.
TEST_F(InventoryWindow, HoveringTheEmptyInventoryChangesNothing) {
    move(100, board_x, board_y); // " Surfboard"
    click(200, inventory_x, inventory_y);
    move(300, item_x, item_y, Form2);
    run_until(300);
    EXPECT_EQ(form(Form1)->object(Label3)->caption, " Surfboard");
}

class ProgramEnd : public SceneFixture {};

TEST_F(ProgramEnd, ClosingTheOnlyWindowEndsTheProgram) {
    close(100, Form1);
    run_until(1000);
    EXPECT_TRUE(app.ended());
    EXPECT_FALSE(platform.window(Form1).exists);
    EXPECT_EQ(platform.window(Toplevel::message()).creations, 0);
}

// The program lasts as long as a window is shown, whichever one it is: the inventory alone keeps
// it going from 200 to 300.
TEST_F(ProgramEnd, ClosingTheSceneLeavesTheShownInventoryRunning) {
    click(100, inventory_x, inventory_y);
    close(200, Form1);
    close(300, Form2);
    run_until(200);
    EXPECT_FALSE(app.ended());
    EXPECT_EQ(platform.front_order(), std::vector<Toplevel>{Form2});
    run_until(300);
    EXPECT_TRUE(app.ended());
    EXPECT_TRUE(platform.front_order().empty());
}

// With the inventory made but never shown, closing the scene leaves nothing on screen: the
// program ends.
TEST_F(ProgramEnd, ClosingTheSceneWithTheInventoryHiddenEndsTheProgram) {
    double_click(100, board_x, board_y);
    close(300, Form1);
    run_until(300);
    EXPECT_TRUE(app.ended());
    EXPECT_FALSE(platform.window(Form2).exists);
}

TEST_F(ProgramEnd, QuitClosesEveryWindowWithoutAMessage) {
    click(100, inventory_x, inventory_y);
    platform.push(200, {.kind = Kind::quit});
    run_until(200);
    EXPECT_TRUE(app.ended());
    EXPECT_FALSE(platform.window(Form1).exists);
    EXPECT_FALSE(platform.window(Form2).exists);
    EXPECT_EQ(platform.window(Toplevel::message()).creations, 0);
    // Running an application that has already ended returns at once, with exit code 0.
    EXPECT_EQ(app.run(), 0);
}

} // namespace
} // namespace selka::ui::testing_support
