// The closing message window: its contents, the ways to dismiss it, and the program held still
// while it is up.

#include "tests/ui/scene_fixture.h"
#include "ui/message_window.h"

#include <functional>
#include <vector>

namespace selka::ui::testing_support {
namespace {

using enum ObjectId;

constexpr std::string_view congratulations = " Congratulations! You finished the demo!";
constexpr std::uint32_t black = 0x000000;
const Toplevel message = Toplevel::message();

// The layout with box glyphs of 12 pixels (9 pt at 96 dpi), 7 pixels apart: the 40 characters
// take 280 pixels, with margins of 12 round them and the 75 x 23 button below.
TEST(MessageWindowLayout, TextAndButtonWithMargins) {
    BoxFonts fonts;
    MessageWindow box(congratulations, fonts, 1);
    EXPECT_EQ(box.width(), 304);
    EXPECT_EQ(box.height(), 74);
    EXPECT_EQ(box.text_box(), (PixelRect{12, 12, 280, 15}));
    EXPECT_EQ(box.button(), (PixelRect{114, 39, 75, 23}));
    ASSERT_EQ(box.lines().size(), 1u);
    EXPECT_EQ(box.lines()[0].text, congratulations);
}

TEST(MessageWindowLayout, LongTextWrapsAndShortTextKeepsTheButtonWidth) {
    BoxFonts fonts;
    const std::string long_text(40, 'x');
    MessageWindow wrapped(long_text + " " + long_text + " " + long_text, fonts, 1);
    EXPECT_EQ(wrapped.lines().size(), 3u);
    EXPECT_EQ(wrapped.width(), 24 + 40 * 7);
    EXPECT_EQ(wrapped.height(), 12 + 3 * 15 + 12 + 23 + 12);

    MessageWindow narrow("Hi", fonts, 1);
    EXPECT_EQ(narrow.width(), 24 + 75);
    EXPECT_EQ(narrow.button().x, 12);
}

// At scale 2 the margins and the button double, and the text is measured at 192 dpi: glyphs of
// 24 pixels, 13 apart.
TEST(MessageWindowLayout, ScaleMultipliesEveryMeasure) {
    BoxFonts fonts;
    MessageWindow two(congratulations, fonts, 2);
    EXPECT_EQ(two.text_box(), (PixelRect{24, 24, 40 * 13, 30}));
    EXPECT_EQ(two.width(), 48 + 40 * 13);
    EXPECT_EQ(two.button(), (PixelRect{(two.width() - 150) / 2, 24 + 30 + 24, 150, 46}));
    EXPECT_EQ(two.height(), two.button().bottom() + 24);
}

// Box glyphs whose ink reaches two pixels past the text's advance, as a last "!" does under GDI.
class OverhangingFonts final : public Fonts {
public:
    static constexpr int overhang = 2;
    int line_height(const Font& font, float dpi) override { return m_boxes.line_height(font, dpi); }
    int text_width(const Font& font, float dpi, std::string_view text) override {
        return m_boxes.text_width(font, dpi, text);
    }
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override {
        m_boxes.draw_line(canvas, x, y, clip, font, dpi, color, text);
        const int end = x + text_width(font, dpi, text);
        fill(canvas, clip.intersect({end, y, overhang, BoxFonts::em(font, dpi)}), color);
    }

private:
    BoxFonts m_boxes;
};

// The text's ink is not cut at its advance: the blank margin beside it takes the overhang.
TEST(MessageWindowLayout, InkPastTheAdvanceIsDrawn) {
    OverhangingFonts fonts;
    MessageWindow box(congratulations, fonts, 1);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(box.width() * box.height()));
    const Canvas canvas{pixels.data(), box.width(), box.height(), box.width()};
    box.paint(canvas, canvas.bounds(), 0xC0C0C0);
    const PixelRect text = box.text_box();
    for (int dx = 0; dx < OverhangingFonts::overhang; ++dx)
        EXPECT_EQ(canvas.at(text.right() + dx, text.y), black) << dx;
}

class MessageWindowTest : public SceneFixture {
protected:
    static constexpr Millis ride_at = 1000;
    static constexpr Millis message_at = ride_at + 5100;
    static constexpr Millis forever = 1'000'000'000;

    struct Turn {
        Millis at;
        std::function<void()> act;
    };

    MessageWindowTest() {
        double_click(100, board_x, board_y);
        click(800, inventory_x, inventory_y);
        click(ride_at, item_x, item_y, Form2);
    }

    // Plays to the message window, then takes each turn once the clock has reached its instant
    // with everything due by then done; the first turn is at the instant the window opens. After
    // the last one the clock runs on freely.
    void play(std::vector<Turn> turns) {
        std::size_t next = 0;
        platform.while_message([&] {
            if (next < turns.size())
                turns[next++].act();
            platform.hold_at(next < turns.size() ? turns[next].at : forever);
        });
        run_until(message_at);
        ASSERT_EQ(next, turns.size()) << "the message window closed before every turn";
    }

    void key(Millis t, Key k, Toplevel w = message) {
        platform.push(t, {.kind = Kind::key, .window = w, .key = k});
    }
    void mouse(Millis t, Kind kind, PixelRect r, int dx, int dy) {
        platform.push(t, {.kind = kind,
                          .window = message,
                          .x = r.x + dx,
                          .y = r.y + dy,
                          .button = 1,
                          .clicks = 1});
    }

    PixelRect button() {
        MessageWindow box(congratulations, fonts, 1);
        return box.button();
    }
    bool is_up() const { return platform.window(message).exists; }
};

TEST_F(MessageWindowTest, OpensOverTheSceneWithTheTextAndAnOkButton) {
    Pixels shown(1, 1, 0);
    play({{message_at, [&] {
               EXPECT_EQ(platform.window(message).created_at, message_at);
               EXPECT_EQ(platform.window(message).title, "Selka");
               EXPECT_EQ(platform.window(message).request.kind, WindowKind::message);
               EXPECT_EQ(platform.window(message).request.owner, Form1);
               EXPECT_EQ(platform.front_order().front(), message);
               shown = screen(message);
               key(message_at, Key::enter);
           }}});
    ASSERT_EQ(shown.width, 304);
    ASSERT_EQ(shown.height, 74);
    // The text, leading space included: its first glyph one advance in from the margin.
    EXPECT_EQ(colored(shown, black, {0, 0, 304, 38}), (PixelRect{19, 12, 272, 12}));
    // Nothing but the text and the button on the face.
    for (int y = 0; y < 74; ++y) {
        for (int x = 0; x < 304; ++x) {
            if (!PixelRect{19, 12, 272, 12}.contains(x, y) && !button().contains(x, y)) {
                ASSERT_EQ(shown.at(x, y), face) << x << ", " << y;
            }
        }
    }
    // The default button: framed in black, raised (white inside the frame at the top left,
    // grey at the bottom right), "OK" in two glyphs in the middle, a dotted focus rectangle.
    const PixelRect b = button();
    EXPECT_EQ(shown.at(b.x, b.y), black);
    EXPECT_EQ(shown.at(b.right() - 1, b.bottom() - 1), black);
    EXPECT_EQ(shown.at(b.x + 1, b.y + 1), white);
    EXPECT_EQ(shown.at(b.right() - 2, b.bottom() - 2), black);
    EXPECT_EQ(shown.at(b.right() - 3, b.bottom() - 3), 0x808080u);
    EXPECT_EQ(shown.at(b.x + 4, b.y + 4), black);
    EXPECT_EQ(shown.at(b.x + 5, b.y + 4), face);
    EXPECT_EQ(colored(shown, black, {b.x + 5, b.y + 5, b.width - 10, b.height - 10}),
              (PixelRect{b.x + 30, b.y + 5, 13, 11}));
    EXPECT_TRUE(app.ended());
}

// Every way to dismiss it ends the program at that instant, with no window left.
TEST(MessageWindowDismissal, EveryWayEndsTheProgram) {
    struct Case {
        const char* how;
        std::vector<Input> inputs;
    };
    BoxFonts box_fonts;
    const PixelRect b = MessageWindow(congratulations, box_fonts, 1).button();
    auto on_ok = [&](Kind kind, int dx = 10) {
        return Input{.kind = kind,
                     .window = message,
                     .x = b.x + dx,
                     .y = b.y + 10,
                     .button = 1,
                     .clicks = 1};
    };
    auto key = [](Key k) {
        return Input{.kind = Kind::key, .window = message, .key = k};
    };
    for (const Case& c : {
             Case{"Return", {key(Key::enter)}},
             Case{"Space", {key(Key::space)}},
             Case{"Escape", {key(Key::escape)}},
             Case{"a key on the scene", {{.kind = Kind::key, .window = Form1, .key = Key::enter}}},
             Case{"the close button", {{.kind = Kind::close, .window = message}}},
             Case{"a click on OK", {on_ok(Kind::press), on_ok(Kind::release)}},
             Case{"a press on OK dragged off and back",
                  {on_ok(Kind::press), on_ok(Kind::motion, 200), on_ok(Kind::motion),
                   on_ok(Kind::release)}},
         }) {
        HeadlessPlatform platform;
        BoxFonts fonts;
        Application app(platform, fonts, application_info);
        auto click = [&](Millis t, int x, int y, WindowId w) {
            platform.push(t, {.kind = Kind::press, .window = w, .x = x, .y = y, .button = 1});
            platform.push(t, {.kind = Kind::release, .window = w, .x = x, .y = y, .button = 1});
        };
        click(100, board_x, board_y, Form1);
        platform.push(200, {.kind = Kind::press,
                            .window = Form1,
                            .x = board_x,
                            .y = board_y,
                            .button = 1,
                            .clicks = 2});
        click(800, inventory_x, inventory_y, Form1);
        click(1000, item_x, item_y, Form2);
        for (const Input& input : c.inputs)
            platform.push(7000, input);
        platform.while_message([&] { platform.hold_at(8000); });
        platform.hold_at(9000);
        while (app.step() && !platform.held()) {
        }
        EXPECT_TRUE(app.ended()) << c.how;
        EXPECT_EQ(platform.now(), 7000) << c.how;
        EXPECT_EQ(platform.log().back(), "destroy Form2") << c.how;
        EXPECT_TRUE(platform.front_order().empty()) << c.how;
    }
}

TEST_F(MessageWindowTest, OtherKeysAndAReleaseAwayFromOkLeaveItUp) {
    const PixelRect b = button();
    play({{message_at,
           [&] {
               key(message_at + 10, Key::other);
               mouse(message_at + 20, Kind::press, b, 10, 10);
           }},
          {message_at + 20,
           [&] {
               EXPECT_TRUE(is_up());
               // Held down on OK, the button is drawn pressed: a grey line inside the black frame.
               EXPECT_EQ(screen(message).at(b.x + 1, b.y + 1), 0x808080u);
               mouse(message_at + 30, Kind::motion, b, 200, 10);
           }},
          {message_at + 30,
           [&] {
               // Off the button, it comes up again.
               EXPECT_EQ(screen(message).at(b.x + 1, b.y + 1), white);
               mouse(message_at + 40, Kind::release, b, 200, 10);
           }},
          {message_at + 50, [&] {
               EXPECT_TRUE(is_up());
               EXPECT_FALSE(app.ended());
               key(message_at + 60, Key::escape);
           }}});
    EXPECT_TRUE(app.ended());
}

// While it is up, time runs on and moves nothing: no timer fires, no second box opens, input
// for the other windows reaches no handler, and closing them is refused.
TEST_F(MessageWindowTest, HoldsTheProgramStill) {
    constexpr int water_x = 300, water_y = 300;
    Pixels scene_before(1, 1, 0), inventory_before(1, 1, 0);
    play({{message_at,
           [&] {
               scene_before = screen(Form1);
               inventory_before = screen(Form2);
               click(message_at + 100, water_x, water_y);
               move(message_at + 200, board_x, board_y);
               close(message_at + 300, Form2);
               close(message_at + 400, Form1);
           }},
          {message_at + 20'000, [&] {
               EXPECT_EQ(form(Form1)->object(Label1)->caption, " ");
               EXPECT_EQ(form(Form1)->object(Image1)->rect.left, 8880 - 51 * 450);
               EXPECT_EQ(platform.window(message).creations, 1);
               EXPECT_TRUE(platform.window(Form1).exists);
               EXPECT_TRUE(platform.window(Form2).exists);
               EXPECT_EQ(differing(scene_before, screen(Form1), {0, 0, 1024, 768}), PixelRect{});
               EXPECT_EQ(differing(inventory_before, screen(Form2), {0, 0, 424, 84}), PixelRect{});
               // The box waits for input alone: no instant to wake for.
               EXPECT_EQ(platform.last_until(), std::nullopt);
               // The press on the scene brought it to the front; the box went back on top.
               EXPECT_EQ(platform.front_order().front(), message);
               key(message_at + 20'000, Key::enter);
           }}});
    EXPECT_TRUE(app.ended());
}

TEST_F(MessageWindowTest, TheOtherWindowsRepaintWhileItIsUp) {
    play({{message_at,
           [&] {
               platform.resize(Form2, 600, 200);
               platform.push(message_at + 10, {.kind = Kind::exposed, .window = Form1});
           }},
          {message_at + 10, [&] {
               Pixels inventory = screen(Form2);
               EXPECT_EQ(inventory.at(599, 199), face);
               EXPECT_EQ(platform.window(Form1).last_present,
                         (std::vector<PixelRect>{{0, 0, 1024, 768}}));
               key(message_at + 10, Key::enter);
           }}});
}

TEST_F(MessageWindowTest, AMinimizedBoxComesBackToTheFront) {
    play({{message_at,
           [&] {
               platform.push(message_at + 5, {.kind = Kind::minimized, .window = message});
               platform.push(message_at + 6, {.kind = Kind::minimized, .window = Form2});
           }},
          {message_at + 6, [&] {
               EXPECT_EQ(std::ranges::count(platform.log(), std::string("show message")), 2);
               key(message_at + 6, Key::enter);
           }}});
    EXPECT_TRUE(app.ended());
}

TEST_F(MessageWindowTest, AQuitEndsTheProgramAtOnce) {
    play({{message_at, [&] {
               platform.push(message_at + 5, {.kind = Kind::quit});
           }}});
    EXPECT_TRUE(app.ended());
    EXPECT_EQ(platform.now(), message_at + 5);
    EXPECT_TRUE(platform.front_order().empty());
}

} // namespace
} // namespace selka::ui::testing_support
