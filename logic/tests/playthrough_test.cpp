// The demo played headless: the whole road to the end, the remarks, the inventory, and the ride.

#include "logic/runner.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace selka {
namespace {

using enum WindowId;
using enum ObjectId;
using enum EventKind;

// Dereferences form() unchecked, so Form1 must exist. The reference points into the window's
// object and is good until that window is destroyed.
const std::string& caption(const Runner& r, ObjectId label) {
    return r.form(Form1)->object(label)->caption;
}
Twips left(const Runner& r, ObjectId image) {
    return r.form(Form1)->object(image)->rect.left;
}

// One run with a clock that moves forward, where each part needs the state left by the one before:
// the pick-up at 1300 puts the board in the inventory, the click at 4000 shows it, and the click
// on the board at 5000 starts the ride.
TEST(PlayThrough, FromTheFirstHoverToTheEnd) {
    Runner r;
    EXPECT_EQ(caption(r, Label1), "");
    EXPECT_EQ(caption(r, Label3), "");

    r.send(200, Form1, Image4, MouseMove);
    EXPECT_EQ(caption(r, Label3), " Surfboard");

    const Millis T = 1000;
    r.send(T, Form1, Image4, Click);
    EXPECT_EQ(caption(r, Label1), " It's a surf board");
    // Falls while Timer1 is running and must not restart it: the remark still clears at 3000,
    // counted from the click at 1000.
    r.send(T + 300, Form1, Image4, DblClick);
    EXPECT_FALSE(r.form(Form1)->object(Image4)->visible);
    ASSERT_NE(r.form(Form2), nullptr);
    EXPECT_FALSE(r.form(Form2)->shown());
    EXPECT_TRUE(r.form(Form2)->object(Image1)->visible);

    // Brackets the timer: at 2999 the remark still stands, at 3000 it is a single blank.
    r.advance_to(T + 1999);
    EXPECT_EQ(caption(r, Label1), " It's a surf board");
    r.advance_to(T + 2000);
    EXPECT_EQ(caption(r, Label1), " ");

    r.send(4000, Form1, Label2, Click);
    EXPECT_TRUE(r.form(Form2)->shown());
    r.send(4500, Form2, Image1, MouseMove);
    // No leading blank here, unlike the " Surfboard" written for Image4, so the check also tells
    // which handler wrote it.
    EXPECT_EQ(caption(r, Label3), "Surfboard");

    const Millis C = 5000; // the click that starts the ride
    r.send(C, Form2, Image1, Click);
    struct Position {
        Millis after;
        Twips character;
        Twips board;
    };
    // Each Timer2 tick moves the character 450 to the left, with the board 120 further left. After
    // 2000 ms there have been 20 ticks: 8880 - 20 * 450 = -120. At 5099 it is 50 ticks, giving
    // -13620.
    const Position timeline[] = {
        {99, 8880, 8760},   {100, 8430, 8310},    {2000, -120, -240},
        {2100, -570, -690}, {2200, -1020, -1140}, {5099, -13620, -13740},
    };
    for (const Position& p : timeline) {
        r.advance_to(C + p.after);
        SCOPED_TRACE(p.after);
        EXPECT_EQ(left(r, Image1), p.character);
        EXPECT_EQ(left(r, Image5), p.board);
        // The board on the water stays hidden until the first tick shows it.
        EXPECT_EQ(r.form(Form1)->object(Image5)->visible, p.after >= 100);
    }
    EXPECT_TRUE(r.messages().empty());

    // Timer3 is switched on by the first tick, at 5100, and not by the click, so its 5000 ms run
    // out at 10100.
    r.advance_to(C + 5100);
    EXPECT_EQ(r.messages(), std::vector<std::string>{" Congratulations! You finished the demo!"});
    EXPECT_TRUE(r.ended());
    const std::vector<std::string>& record = r.record();
    // The negative offsets below reach back eight entries from the end.
    ASSERT_GE(record.size(), 8u);
    // Timer2's 51st tick falls on the same instant as Timer3 and comes first, so the ride makes
    // one more move before the message: 8880 - 51 * 450 = -14070.
    EXPECT_EQ(record.end()[-8], "10100 Form1.Timer2 Timer");
    EXPECT_EQ(record.end()[-6], "10100 Form1.Image1.Left = -14070");
    EXPECT_EQ(record.end()[-5], "10100 Form1.Image5.Left = -14190");
    EXPECT_EQ(record.end()[-2], "10100 message \" Congratulations! You finished the demo!\"");
    EXPECT_EQ(record.back(), "10100 end");

    // Nothing runs after the end, whatever comes.
    std::size_t lines = record.size();
    // record is a live reference to the Runner's list, which is why its size was saved beforehand.
    // A ride still going would have added hundreds of ticks by now.
    r.advance_to(C + 60000);
    EXPECT_FALSE(r.send(C + 60000, Form1, Image2, Click));
    EXPECT_EQ(r.record().size(), lines + 1); // the dropped click alone
    EXPECT_EQ(r.messages().size(), 1u);
}

// Both lists must be in rising order of instants, as the test walks them side by side; a click
// later than the last expected instant would not be sent.
struct RemarkCase {
    const char* name;
    std::vector<std::pair<Millis, ObjectId>> clicks;
    std::vector<std::pair<Millis, std::string_view>> expected; // Label1's caption at an instant
};

class Remarks : public testing::TestWithParam<RemarkCase> {};

TEST_P(Remarks, ClearTwoSecondsAfterTheFirstClickOfASeries) {
    Runner r;
    std::size_t next_click = 0;
    for (auto [at, text] : GetParam().expected) {
        // Clicks at the very instant being checked are sent first, so an entry at T expects the
        // text that the click at T has just written.
        while (next_click < GetParam().clicks.size() && GetParam().clicks[next_click].first <= at) {
            auto [click_at, target] = GetParam().clicks[next_click++];
            r.send(click_at, Form1, target, Click);
        }
        // send has advanced the clock no further than the last click; this runs the timers due
        // between that click and the check.
        r.advance_to(at);
        EXPECT_EQ(caption(r, Label1), text) << "at " << at;
    }
}

constexpr Millis T = 1000;
// In the second case the click at 2500 changes the text but not the running timer, so the remark
// clears at 3000, just 500 ms later. In the third the timer has already stopped at 3000, so the
// click at 3500 starts a new count that ends at 5500.
INSTANTIATE_TEST_SUITE_P(Timeline, Remarks,
                         testing::Values(RemarkCase{"one_click",
                                                    {{T, Image4}},
                                                    {{T - 1, ""},
                                                     {T, " It's a surf board"},
                                                     {T + 1999, " It's a surf board"},
                                                     {T + 2000, " "},
                                                     {T + 9000, " "}}},
                                         RemarkCase{"second_click_while_the_timer_runs",
                                                    {{T, Image4}, {T + 1500, Image2}},
                                                    {{T, " It's a surf board"},
                                                     {T + 1500, " I can't get past!"},
                                                     {T + 1999, " I can't get past!"},
                                                     {T + 2000, " "},
                                                     {T + 4000, " "}}},
                                         RemarkCase{"second_click_after_the_clearing",
                                                    {{T, Image2}, {T + 2500, Image4}},
                                                    {{T, " I can't get past!"},
                                                     {T + 2000, " "},
                                                     {T + 2500, " It's a surf board"},
                                                     {T + 4499, " It's a surf board"},
                                                     {T + 4500, " "}}}),
                         [](const testing::TestParamInfo<RemarkCase>& info) {
                             // GoogleTest makes this part of the test's name, so the names must be
                             // unique and use letters, digits and underscores, without spaces.
                             return std::string(info.param.name);
                         });

TEST(HoverLabel, NamesWhatLiesUnderThePointerUntilTheSceneOrTheWater) {
    Runner r;
    struct Move {
        WindowId window;
        ObjectId target;
        std::string_view expected;
    };
    // The order of the rows matters: Image1, Label3 and Image3 expect the caption left by the row
    // before. Image4 comes a second time to put the text back, so that Image2 has something to
    // clear.
    const Move moves[] = {
        {Form1, Image4, " Surfboard"}, {Form1, Image1, " Surfboard"}, // no MouseMove handler
        {Form1, Label3, " Surfboard"}, {Form1, Image3, " Surfboard"}, {Form1, Form, " "},
        {Form1, Image4, " Surfboard"}, {Form1, Image2, " "},
    };
    for (const Move& m : moves) {
        // The result is ignored on purpose, since a dropped move is a valid row here. All moves
        // share instant 100, which the clock allows.
        r.send(100, m.window, m.target, MouseMove);
        EXPECT_EQ(caption(r, Label3), m.expected) << to_string(m.target);
    }
}

TEST(Inventory, OpenedBeforeThePickUpIsEmptyAndTheBoardAppearsInItAtOnce) {
    Runner r;
    r.send(100, Form1, Label2, Click);
    ASSERT_TRUE(r.form(Form2)->shown());
    EXPECT_FALSE(r.form(Form2)->object(Image1)->visible);
    // The window is on screen, so it is the hidden board that makes this click drop.
    EXPECT_FALSE(r.send(200, Form2, Image1, Click)); // nothing there to click

    // The pick-up writes straight into the open window; it need not be opened again for the board
    // to appear.
    r.send(300, Form1, Image4, DblClick);
    EXPECT_TRUE(r.form(Form2)->object(Image1)->visible);
    r.send(400, Form1, Label2, Click); // brings it to the front; no second window
    // Matches the end of the line because each line starts with its instant. A second creation
    // would raise the count to 2.
    EXPECT_EQ(std::ranges::count_if(
                  r.record(), [](const std::string& l) { return l.ends_with("created Form2"); }),
              1);
}

// That the board was picked up is held in Form2's Image1, so destroying Form2 loses it, while
// Form1 goes on with its own Image4 hidden.
TEST(Inventory, ClosedAfterThePickUpLosesTheBoardForGood) {
    Runner r;
    r.send(100, Form1, Image4, DblClick);
    r.send(200, Form1, Label2, Click);
    r.close(300, Form2);
    EXPECT_EQ(r.form(Form2), nullptr);
    EXPECT_FALSE(r.ended()); // the scene goes on

    // Creates the window anew at its initial values, hence with the board hidden.
    r.send(400, Form1, Label2, Click);
    EXPECT_FALSE(r.form(Form2)->object(Image1)->visible);
    EXPECT_FALSE(r.form(Form1)->object(Image4)->visible);
    // With both boards hidden, neither the ride nor another pick-up can be started.
    EXPECT_FALSE(r.send(500, Form2, Image1, Click));
    EXPECT_FALSE(r.send(500, Form1, Image4, DblClick));
    // Runs far past the length of a ride, so one started by mistake would have shown its message
    // by now.
    r.advance_to(60000);
    EXPECT_FALSE(r.form(Form1)->timer(Timer2)->enabled());
    EXPECT_TRUE(r.messages().empty());
}

TEST(Inventory, ThePickUpBeforeTheFirstOpeningCreatesItHidden) {
    Runner r;
    r.send(100, Form1, Image4, DblClick);
    EXPECT_FALSE(r.form(Form2)->shown());
    // The board itself is already visible at this point; the click drops because its window is not
    // shown.
    EXPECT_FALSE(r.send(150, Form2, Image1, Click)); // not on screen yet
    r.send(200, Form1, Label2, Click);
    EXPECT_TRUE(r.form(Form2)->shown());
    EXPECT_TRUE(r.form(Form2)->object(Image1)->visible);
}

TEST(Ending, ClosingTheLastShownWindowEndsTheProgram) {
    {
        Runner r;
        r.close(100, Form1);
        EXPECT_TRUE(r.ended());
    }
    {
        // Only a hidden inventory is left: nothing could be reached, so the program ends.
        Runner r;
        r.send(100, Form1, Image4, DblClick);
        r.close(200, Form1);
        EXPECT_TRUE(r.ended());
        EXPECT_EQ(r.record().back(), "200 end");
    }
    {
        Runner r;
        // The counterpart of the case above: here the inventory is shown and not merely created,
        // so it keeps the program going after Form1 closes.
        r.send(100, Form1, Label2, Click);
        r.close(200, Form1);
        EXPECT_FALSE(r.ended()); // the inventory is still on screen
        r.close(300, Form2);
        EXPECT_TRUE(r.ended());
    }
}

TEST(Ending, Form1ClosedDuringTheRideIsRecreatedHiddenByTheInventory) {
    Runner r;
    r.send(100, Form1, Image4, DblClick);
    r.send(200, Form1, Label2, Click);
    r.send(1000, Form2, Image1, Click);
    r.advance_to(1500);
    r.close(1550, Form1);
    // The first tick at 1100 had switched on Timer3, due at 6100. Closing Form1 at 1550 destroyed
    // its timers, so even at 20000 there is no message.
    r.advance_to(20000);
    EXPECT_TRUE(r.messages().empty()); // the ride went with Form1
    EXPECT_FALSE(r.ended());
    EXPECT_EQ(r.form(Form1), nullptr);

    // The handler in Form2 writes Form1's Label3, and that reference creates Form1 again, hidden.
    r.send(21000, Form2, Image1, MouseMove);
    ASSERT_NE(r.form(Form1), nullptr);
    EXPECT_FALSE(r.form(Form1)->shown());
    // Apart from this caption the new window must equal an untouched one, so nothing of the
    // interrupted ride, neither positions nor running timers, may remain.
    selka::Form fresh(Form1);
    fresh.object(Label3)->caption = "Surfboard";
    EXPECT_EQ(*r.form(Form1), fresh);

    // The ride runs again although Form1 is hidden: the first tick is at 22100, so Timer3 is due
    // at 27100.
    r.send(22000, Form2, Image1, Click);
    r.advance_to(27099);
    EXPECT_TRUE(r.messages().empty());
    r.advance_to(27100);
    EXPECT_EQ(r.messages().size(), 1u);
    EXPECT_TRUE(r.ended());
}

// Puts back the properties that may change, so that what is left must equal a fresh window.
selka::Form with_changeable_properties_reset(const selka::Form& form) {
    // The shown state is not reset here; the caller has to match it in the window it compares
    // with.
    selka::Form copy = form;
    const selka::Form fresh(form.id());
    // Takes a pointer to member, so one lambda serves captions, flags and rectangles alike.
    auto reset = [&](ObjectId name, auto member) {
        copy.object(name)->*member = fresh.object(name)->*member;
    };
    if (form.id() == Form1) {
        reset(Label1, &SceneObject::caption);
        reset(Label3, &SceneObject::caption);
        reset(Image4, &SceneObject::visible);
        reset(Image5, &SceneObject::visible);
        // Resets the whole rectangle although the ride changes just its left edge, which is why
        // the test below checks the other three values itself.
        reset(Image5, &SceneObject::rect);
        reset(Image1, &SceneObject::rect);
        // Timers are matched by name and overwritten whole, so neither a running timer nor its
        // progress counts as a difference.
        for (selka::Timer& t : copy.timers())
            t = *fresh.timer(t.name());
    } else {
        reset(Image1, &SceneObject::visible);
    }
    return copy;
}

TEST(Invariants, OnlyTheChangeablePropertiesEverChange) {
    struct Target {
        WindowId window;
        ObjectId object;
    };
    // Timers are left out because they are not targets for mouse input.
    const Target targets[] = {
        {Form1, Form},   {Form1, Image1}, {Form1, Image2}, {Form1, Image3},
        {Form1, Image4}, {Form1, Image5}, {Form1, Label1}, {Form1, Label2},
        {Form1, Label3}, {Form2, Form},   {Form2, Image1},
    };
    const EventKind events[] = {MouseMove, Click, DblClick};
    // A fixed seed makes a failure repeatable. The generator's sequence is set by the C++
    // standard, and the plain % below keeps the choices free of library distributions, whose
    // results may differ between implementations.
    std::mt19937 rng(20261222);

    for (int run = 0; run < 40; ++run) {
        Runner r;
        Millis now = 0;
        // Stops early once the program has ended, as nothing can change after that.
        for (int step = 0; step < 400 && !r.ended(); ++step) {
            // Steps are 0 to 699 ms apart, so some share an instant and others leave room for
            // several Timer2 ticks.
            now += rng() % 700;
            unsigned pick = rng() % 100;
            // About two steps in a hundred close a window: 0 picks Form1, 1 picks Form2. The
            // window may not exist, in which case close does nothing.
            if (pick < 2)
                r.close(now, pick == 0 ? Form1 : Form2);
            else {
                const Target& t = targets[rng() % std::size(targets)];
                // The target may be hidden or its window missing; such events are dropped and must
                // leave the windows unchanged too.
                r.send(now, t.window, t.object, events[rng() % std::size(events)]);
            }
            for (WindowId w : {Form1, Form2}) {
                const selka::Form* f = r.form(w);
                if (!f)
                    continue;
                selka::Form expected(w);
                if (f->shown())
                    expected.set_shown();
                ASSERT_EQ(with_changeable_properties_reset(*f), expected)
                    << "run " << run << " step " << step;
                const selka::Form fresh(w);
                for (std::size_t i = 0; i < f->objects().size(); ++i) {
                    const Rect& a = f->objects()[i].rect;
                    const Rect& b = fresh.objects()[i].rect;
                    // Catches a change to the top or size of Image1 and Image5, which the reset
                    // above would have hidden. The left edge is not compared, since the ride moves
                    // it.
                    ASSERT_TRUE(a.top == b.top && a.width == b.width && a.height == b.height);
                }
            }
        }
    }
}

TEST(Record, TheSameScriptGivesTheSameRecordByteForByte) {
    ParsedScript script = parse_script("100 Form1 Image4 MouseMove\n"
                                       "200 Form1 Image4 Click\n"
                                       "500 Form1 Image4 DblClick\n"
                                       "900 Form1 Label2 Click\n"
                                       "1000 Form2 Image1 Click\n"
                                       "7000 wait\n");
    // A script with an error has no steps, so both plays would give the same short record and the
    // comparison would prove nothing.
    ASSERT_FALSE(script.error);
    std::string first = play_script(script.steps);
    // Each call plays on its own Runner, so nothing carries over from the first.
    EXPECT_EQ(first, play_script(script.steps));
    EXPECT_TRUE(first.starts_with("0 created Form1\n"
                                  "0 shown Form1\n"
                                  "100 Form1.Image4 MouseMove\n"
                                  "100 Form1.Label3.Caption = \" Surfboard\"\n"
                                  "200 Form1.Image4 Click\n"
                                  "200 Form1.Label1.Caption = \" It's a surf board\"\n"
                                  "200 Form1.Timer1.Enabled = True\n"
                                  "500 Form1.Image4 DblClick\n"
                                  "500 Form1.Image4.Visible = False\n"
                                  "500 created Form2\n"
                                  "500 Form2.Image1.Visible = True\n"
                                  "900 Form1.Label2 Click\n"
                                  "900 shown Form2\n"
                                  "1000 Form2.Image1 Click\n"
                                  "1000 Form1.Timer2.Enabled = True\n"
                                  "1100 Form1.Timer2 Timer\n"
                                  "1100 Form1.Image5.Visible = True\n"
                                  "1100 Form1.Image1.Left = 8430\n"
                                  "1100 Form1.Image5.Left = 8310\n"
                                  "1100 Form1.Timer3.Enabled = True\n"))
        << first;
    // The ride starts with the click at 1000, its first tick at 1100 switches on Timer3, and 5000
    // ms later the message comes at 6100. The wait until 7000 is what lets the clock get there.
    EXPECT_TRUE(first.ends_with("6100 message \" Congratulations! You finished the demo!\"\n"
                                "6100 end\n"));
}

} // namespace
} // namespace selka
