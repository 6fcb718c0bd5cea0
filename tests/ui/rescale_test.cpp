// The scale chosen again when the screen changes under the running program, as when a phone is
// turned: every window is drawn again at the scale that fits, and the play goes on where it was.

#include "tests/ui/scene_fixture.h"
#include "ui/message_window.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace selka::ui::testing_support {
namespace {

using enum ObjectId;

// A phone at a device pixel ratio of 2.625: 1081 x 2402 pixels upright, where the scene fits at
// scale 1, and 2402 x 1081 sideways, where it fits at 2.
constexpr float phone_dpi = 2.625f * 96;
struct Screen {
    int width, height;
};
constexpr Screen upright{1081, 2402}, sideways{2402, 1081};

constexpr Millis ride_at = 1500;
constexpr Millis message_at = ride_at + 5100;
const Toplevel message = Toplevel::message();

// The program on a phone, driven by mouse positions in pixels of the layout, multiplied by the
// scale that fits the screen as it is when the input is queued.
struct Phone {
    explicit Phone(Screen screen)
        : platform({.scene_width = screen.width, .scene_height = screen.height, .dpi = phone_dpi}),
          app(platform, fonts, application_info) {}

    int scale() const {
        const PixelRect area = platform.usable_area();
        return scale_to_fit(platform.dpi(), area.width, area.height);
    }
    void run_until(Millis t) {
        platform.hold_at(t);
        app.start();
        while (!platform.held() && app.step()) {
        }
    }
    void turn(Screen screen) { platform.change_screen(screen.width, screen.height, phone_dpi); }
    void mouse(Millis t, Kind kind, int x, int y, WindowId w = Form1, int clicks = 1) {
        const int s = scale();
        // The last screen pixel of the layout's pixel: rounding the wrong way would miss it.
        platform.push(t, {.kind = kind,
                          .window = w,
                          .x = x * s + s - 1,
                          .y = y * s + s - 1,
                          .button = 1,
                          .clicks = clicks});
    }
    void click(Millis t, int x, int y, WindowId w = Form1, int clicks = 1) {
        mouse(t, Kind::press, x, y, w, clicks);
        mouse(t, Kind::release, x, y, w, clicks);
    }
    // The board taken, the inventory opened, and the ride started by a click on its board.
    void play_to_the_ride() {
        mouse(100, Kind::motion, board_x, board_y);
        click(200, board_x, board_y);
        click(300, board_x, board_y, Form1, 2);
        click(1000, inventory_x, inventory_y);
        click(ride_at, item_x, item_y, Form2);
    }
    std::vector<std::string> rescales() const {
        std::vector<std::string> lines;
        std::ranges::copy_if(platform.log(), std::back_inserter(lines),
                             [](const std::string& l) { return l.starts_with("rescale"); });
        return lines;
    }
    const selka::Form& scene() const { return *app.demo().form(Form1); }
    Pixels screen(Toplevel w) { return Pixels(platform.screen(w)); }

    HeadlessPlatform platform;
    BoxFonts fonts;
    Application app;
};

void expect_same(const Pixels& a, const Pixels& b, const char* what) {
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    EXPECT_EQ(differing(a, b, {0, 0, a.width, a.height}), PixelRect{}) << what;
}

// Turned upright during the ride, the phone shows what one held upright all along shows: the
// scene and the inventory at scale 1, the ride where it has got to; and the mouse reaches the
// same targets there.
TEST(Rescale, TurnedDuringTheRideTheWindowsAreDrawnAgainAtTheScaleThatFits) {
    Phone turned(sideways), still(upright);
    ASSERT_EQ(turned.scale(), 2);
    ASSERT_EQ(still.scale(), 1);
    for (Phone* p : {&turned, &still}) {
        p->play_to_the_ride();
        p->run_until(2000);
    }
    ASSERT_EQ(turned.platform.window(Form2).width, 848);
    const Twips left = turned.scene().object(Image1)->rect.left;
    ASSERT_EQ(left, still.scene().object(Image1)->rect.left);

    turned.turn(upright);
    turned.run_until(2000);
    EXPECT_EQ(turned.rescales(),
              (std::vector<std::string>{"rescale Form1 to 1", "rescale Form2 to 1"}));
    EXPECT_EQ(turned.platform.window(Form1).width, upright.width);
    EXPECT_EQ(turned.platform.window(Form2).width, 424);
    EXPECT_EQ(turned.platform.window(Form2).height, 84);
    EXPECT_EQ(turned.platform.window(Form2).request.scale, 1);
    expect_same(turned.screen(Form1), still.screen(Form1), "the scene, just turned");
    expect_same(turned.screen(Form2), still.screen(Form2), "the inventory, just turned");

    // The ride goes on at the same pace, and the mouse is divided by the new scale: 10 pixels
    // in is on the inventory's board at 1 (it starts at 8), but was not at 2.
    for (Phone* p : {&turned, &still}) {
        p->mouse(2600, Kind::motion, 10, 40, Form2);
        p->run_until(2700);
    }
    EXPECT_EQ(turned.scene().object(Image1)->rect.left, still.scene().object(Image1)->rect.left);
    EXPECT_LT(turned.scene().object(Image1)->rect.left, left);
    EXPECT_EQ(turned.scene().object(Label3)->caption, "Surfboard");
    expect_same(turned.screen(Form1), still.screen(Form1), "the scene during the ride");

    // The message comes when it would have, at the new scale.
    for (Phone* p : {&turned, &still}) {
        p->platform.while_message([p] {
            EXPECT_EQ(p->platform.now(), message_at);
            EXPECT_EQ(p->platform.window(message).width, 304);
            p->platform.push(message_at, {.kind = Kind::key, .window = message, .key = Key::enter});
        });
        p->run_until(message_at);
        EXPECT_TRUE(p->app.ended());
    }
}

// Turned sideways while the message window is up: the box is laid out again at scale 2 and its
// OK, where it now is, dismisses it.
TEST(Rescale, TurnedWhileTheMessageIsUpTheBoxIsLaidOutAgain) {
    Phone still(sideways);
    Pixels still_box(1, 1, 0), still_scene(1, 1, 0);
    still.play_to_the_ride();
    still.platform.while_message([&] {
        still_box = still.screen(message);
        still_scene = still.screen(Form1);
        still.platform.push(message_at, {.kind = Kind::key, .window = message, .key = Key::enter});
    });
    still.run_until(message_at);
    ASSERT_TRUE(still.app.ended());

    Phone turned(upright);
    turned.play_to_the_ride();
    int turns = 0;
    turned.platform.while_message([&] {
        ++turns;
        if (turns == 1) {
            EXPECT_EQ(turned.platform.window(message).width, 304);
            // A press on OK before the turn stays held across it.
            const PixelRect ok =
                MessageWindow(" Congratulations! You finished the demo!", turned.fonts, 1).button();
            turned.platform.push(message_at, {.kind = Kind::press,
                                              .window = message,
                                              .x = ok.x + 2,
                                              .y = ok.y + 2,
                                              .button = 1});
            turned.turn(sideways);
            turned.platform.hold_at(message_at + 10);
            return;
        }
        if (turns == 2) {
            expect_same(turned.screen(Form1), still_scene, "the scene behind the box, turned");
            EXPECT_EQ(turned.platform.window(message).width, still_box.width);
            EXPECT_EQ(turned.platform.window(message).request.scale, 2);
            const PixelRect ok =
                MessageWindow(" Congratulations! You finished the demo!", turned.fonts, 2).button();
            // The box shows what one opened at scale 2 shows: the held button is drawn up
            // until the pointer comes over it again.
            turned.platform.push(message_at + 10, {.kind = Kind::release,
                                                   .window = message,
                                                   .x = ok.x + ok.width - 1,
                                                   .y = ok.y + ok.height - 1,
                                                   .button = 1});
            expect_same(turned.screen(message), still_box, "the box, turned");
            turned.platform.hold_at(message_at + 20);
        }
    });
    turned.run_until(message_at);
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(turned.app.ended());
    EXPECT_EQ(turned.platform.now(), message_at + 10);
}

// A press on "Inventory" held while the phone turns still clicks it; the inventory, made hidden
// at scale 2 by the pick-up, opens at scale 1.
TEST(Rescale, APressHeldAcrossTheTurnStillClicks) {
    Phone turned(sideways);
    turned.click(200, board_x, board_y);
    turned.click(300, board_x, board_y, Form1, 2);
    turned.mouse(1000, Kind::press, inventory_x, inventory_y);
    turned.run_until(1000);
    ASSERT_TRUE(turned.platform.window(Form2).exists);
    ASSERT_FALSE(turned.platform.window(Form2).shown);
    turned.turn(upright);
    turned.mouse(1100, Kind::release, inventory_x, inventory_y);
    turned.run_until(1100);
    ASSERT_TRUE(turned.platform.window(Form2).shown);
    EXPECT_EQ(turned.platform.window(Form2).width, 424);
    EXPECT_EQ(turned.platform.window(Form2).height, 84);
    const Pixels inventory = turned.screen(Form2);
    EXPECT_NE(inventory.at(8 + 40, 16 + 27), face) << "the board is drawn in the inventory";
    EXPECT_EQ(inventory.at(8 + 86 + 1, 16 + 27), face) << "the board is drawn at scale 1";
}

// A change that leaves the scale as it is changes nothing but the scene's size: the windows keep
// theirs, and the scene is painted whole at its new size.
TEST(Rescale, AChangeThatKeepsTheScaleOnlyResizesTheScene) {
    Phone phone(sideways);
    phone.click(200, board_x, board_y);
    phone.click(300, board_x, board_y, Form1, 2);
    phone.click(1000, inventory_x, inventory_y);
    phone.run_until(1000);
    phone.turn({2000, 1000});
    phone.run_until(1100);
    EXPECT_TRUE(phone.rescales().empty());
    EXPECT_EQ(phone.platform.window(Form2).width, 848);
    const Pixels scene = phone.screen(Form1);
    ASSERT_EQ(scene.width, 2000);
    EXPECT_EQ(std::ranges::count(scene.data, HeadlessPlatform::unpainted), 0);
}

} // namespace
} // namespace selka::ui::testing_support
