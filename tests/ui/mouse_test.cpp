/*
 * Checks how raw mouse input becomes the events of a form's objects, by feeding hand-made inputs
 * straight to the router, with no platform or application running. The router remembers a press
 * until its release, so the order of the inputs within a test matters. The table compares whole
 * sequences by event name; the tests after it check the arguments of a move and a press whose
 * window differs from that of its release.
 */
#include "ui/mouse_router.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace selka::ui {
namespace {

using enum ObjectId;
using Kind = Input::Kind;

constexpr PixelRect screen{0, 0, 1024, 768};

// Pixel positions in the initial scene.
constexpr int board_x = 570, board_y = 240;         // Image4
constexpr int inventory_x = 560, inventory_y = 465; // Label2

// No window is set in these inputs; the form passed to translate() decides which window an event
// belongs to.
Input move(int x, int y) {
    return {.kind = Kind::motion, .x = x, .y = y};
}
// clicks is the running count of presses in a row, so 2 marks the second press of a double click.
Input press(int x, int y, int clicks = 1, int button = 1) {
    return {.kind = Kind::press, .x = x, .y = y, .button = button, .clicks = clicks};
}
Input release(int x, int y, int clicks = 1, int button = 1) {
    return {.kind = Kind::release, .x = x, .y = y, .button = button, .clicks = clicks};
}

std::string describe(const MouseEvent& e) {
    return std::string(to_string(e.target)) + " " + std::string(to_string(e.event));
}

struct Case {
    const char* name;
    std::vector<Input> inputs;
    std::vector<std::string> events;
};

class MouseRouting : public testing::TestWithParam<Case> {};

TEST_P(MouseRouting, OneInputGivesAtMostOneEvent) {
    // Written in full because the enumerator ObjectId::Form hides the type's name here. Form and
    // router are new for each case, so no press carries over.
    selka::Form form(WindowId::Form1);
    MouseRouter router;
    std::vector<std::string> events;
    for (const Input& input : GetParam().inputs)
        if (auto e = router.translate(form, input, screen))
            events.push_back(describe(*e));
    EXPECT_EQ(events, GetParam().events);
}

// Odd presses give Click at their release, even ones DblClick at the press itself. While a button
// is held, moves still go to whatever is under the pointer, but the release clicks the pressed
// object. A release of button 3 does not use up a press of button 1.
INSTANTIATE_TEST_SUITE_P(
    Scene, MouseRouting,
    testing::Values(
        // Image4's left edge is pixel column 560; the area beyond the picture is the window.
        Case{"moves",
             {move(560, board_y), move(559, board_y), move(900, 700)},
             {"Image4 MouseMove", "Form MouseMove", "Form MouseMove"}},
        Case{"moves_outside_client_dropped", {move(1024, 10), move(-1, 10), move(5, 768)}, {}},
        Case{"click_at_release",
             {press(board_x, board_y), release(board_x, board_y)},
             {"Image4 Click"}},
        // The second press gives DblClick and its release nothing; a third press is fresh.
        Case{"double_then_third_press",
             {press(board_x, board_y), release(board_x, board_y), press(board_x, board_y, 2),
              release(board_x, board_y, 2), press(board_x, board_y, 3),
              release(board_x, board_y, 3), press(board_x, board_y, 4)},
             {"Image4 Click", "Image4 DblClick", "Image4 Click", "Image4 DblClick"}},
        Case{"release_elsewhere_clicks_the_pressed_target",
             {press(board_x, board_y), move(inventory_x, inventory_y),
              release(inventory_x, inventory_y)},
             {"Label2 MouseMove", "Image4 Click"}},
        Case{"other_buttons_do_not_click",
             {press(board_x, board_y, 1, 3), release(board_x, board_y, 1, 3),
              press(board_x, board_y), release(board_x, board_y, 1, 3), release(board_x, board_y)},
             {"Image4 Click"}},
        Case{"release_without_press", {release(board_x, board_y)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MouseRouter, MoveArgumentsAreTwipsFromTheTargetAndHeldState) {
    selka::Form form(WindowId::Form1);
    MouseRouter router;
    Input in = move(561, 233);
    // For a move, Button comes from the buttons held down, not from the button field of a press.
    in.buttons_held = 1;
    in.shift = 2;
    auto e = router.translate(form, in, screen);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->target, Image4);
    EXPECT_EQ(e->args.Button, 1);
    EXPECT_EQ(e->args.Shift, 2);
    // Image4 starts at 8400, 3480 twips: 561 * 15 - 8400 = 15, one pixel in from its left edge,
    // and likewise 15 down.
    EXPECT_EQ(e->args.X, 561 * 15 - 8400);
    EXPECT_EQ(e->args.Y, 233 * 15 - 3480);

    e = router.translate(form, move(900, 700), screen);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->target, Form);
    EXPECT_EQ(e->args.X, 900 * 15);
    // The window itself has no offset to take away, so its twips count from the client corner.
    EXPECT_EQ(e->args.Y, 700 * 15);
}

TEST(MouseRouter, PressOnAWindowThatWentAwayCompletesNothing) {
    selka::Form scene(WindowId::Form1), inventory(WindowId::Form2);
    // The item has to be visible for the press at (20, 30) to land on it.
    inventory.object(Image1)->visible = true;
    MouseRouter router;
    EXPECT_FALSE(router.translate(inventory, press(20, 30), {0, 0, 424, 84}));
    // Drops the pending press, so the same release that clicks Image1 further down gives nothing
    // here.
    router.forget(WindowId::Form2);
    EXPECT_FALSE(router.translate(scene, release(20, 30), screen));

    // A release reported to another window still clicks the target of the press.
    router.translate(inventory, press(20, 30), {0, 0, 424, 84});
    auto e = router.translate(scene, release(20, 30), screen);
    ASSERT_TRUE(e);
    // Window and target come from the press, although the release was translated with the scene's
    // form.
    EXPECT_EQ(e->window, WindowId::Form2);
    EXPECT_EQ(e->target, Image1);
    EXPECT_EQ(e->event, EventKind::Click);
}

} // namespace
} // namespace selka::ui
