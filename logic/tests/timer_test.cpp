// The timer rules: start, no restart, stop, period, and a stop and start at one instant.

#include "logic/runner.h"
#include "logic/timer.h"

#include <gtest/gtest.h>

namespace selka {
namespace {

// A write of Enabled at an instant, or the delivery of the due event (enabled ignored).
struct Step {
    // For a fire step this is also the due time the timer must show beforehand.
    Millis at;
    enum { write, fire } kind;
    bool enabled = false;
};

struct TimerCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Millis interval;
    std::vector<Step> steps;
    // Empty where the steps must leave the timer stopped.
    std::optional<Millis> due_after;
};

class TimerRules : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerRules, DueTimeFollowsTheWrites) {
    const TimerCase& c = GetParam();
    Timer timer(ObjectId::Timer1, c.interval);
    for (const Step& s : c.steps) {
        if (s.kind == Step::fire) {
            // Fatal, and ahead of take_due, which dereferences the due time without checking it: a
            // stopped timer must not get that far.
            ASSERT_EQ(timer.due(), s.at);
            EXPECT_EQ(timer.take_due(), s.at);
        } else {
            timer.set_enabled(s.enabled, s.at);
        }
    }
    EXPECT_EQ(timer.due(), c.due_after);
    // A timer is enabled exactly while it has a due time, so one expected value settles both
    // checks.
    EXPECT_EQ(timer.enabled(), c.due_after.has_value());
}

// The stop and start case goes 0 + 5000 = 5000, then take_due moves the due time to 10000, False
// drops it, and True at 5000 sets 5000 + 5000 = 10000 again. In the restart case the due time is
// 700 + 2000 = 2700, with nothing left of the first start's 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimerRules,
    testing::Values(
        TimerCase{"start_counts_one_whole_interval", 2000, {{500, Step::write, true}}, 2500},
        TimerCase{"true_on_a_running_timer_keeps_its_due_time",
                  2000,
                  {{0, Step::write, true}, {1500, Step::write, true}},
                  2000},
        TimerCase{"false_stops_and_drops_the_due_time",
                  100,
                  {{0, Step::write, true}, {50, Step::write, false}},
                  std::nullopt},
        TimerCase{"false_on_a_stopped_timer_changes_nothing",
                  100,
                  {{0, Step::write, false}},
                  std::nullopt},
        TimerCase{"restart_after_stop_counts_afresh",
                  2000,
                  {{0, Step::write, true}, {100, Step::write, false}, {700, Step::write, true}},
                  2700},
        TimerCase{"period_counts_from_each_due_time",
                  100,
                  {{0, Step::write, true}, {100, Step::fire}, {200, Step::fire}, {300, Step::fire}},
                  400},
        TimerCase{"stop_and_start_in_one_handler_falls_due_one_interval_later",
                  5000,
                  {{0, Step::write, true},
                   {5000, Step::fire},
                   {5000, Step::write, false},
                   {5000, Step::write, true}},
                  10000},
        TimerCase{"a_handler_that_stops_its_timer_ends_it",
                  2000,
                  {{0, Step::write, true}, {2000, Step::fire}, {2000, Step::write, false}},
                  std::nullopt}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

// The same rules as the demo lives them, on the stepped clock.

std::vector<Millis> instants_of(const Runner& runner, std::string_view event) {
    // Keeps the record's order and any repeats, so callers can test both how often an event came
    // and when.
    std::vector<Millis> out;
    // std::stoll reads the number a record line begins with and stops at the first character that
    // cannot belong to it; a matching line without one would throw.
    for (const std::string& line : runner.record())
        if (line.ends_with(event))
            out.push_back(std::stoll(line));
    return out;
}

TEST(Timers, Timer1DeliversExactlyOnceTwoSecondsAfterTheClick) {
    Runner runner;
    runner.send(700, WindowId::Form1, ObjectId::Image4, EventKind::Click);
    // One millisecond short of 700 + 2000, so an early event would show here.
    runner.advance_to(2699);
    EXPECT_TRUE(instants_of(runner, "Form1.Timer1 Timer").empty());
    // Long enough for a timer left running to add events at 4700, 6700, 8700 and 10700.
    runner.advance_to(10700);
    EXPECT_EQ(instants_of(runner, "Form1.Timer1 Timer"), std::vector<Millis>{2700});
    EXPECT_FALSE(runner.form(WindowId::Form1)->timer(ObjectId::Timer1)->enabled());
}

TEST(Timers, RideTicksTenTimesASecondAndTheEndComes5000msAfterTheFirst) {
    Runner runner;
    runner.send(0, WindowId::Form1, ObjectId::Image4, EventKind::DblClick);
    runner.send(0, WindowId::Form1, ObjectId::Label2, EventKind::Click);
    // The ride counts from this click: the first tick is due at 1000 + 100 = 1100, and a restart
    // by the click at 1050 would move it to 1150.
    runner.send(1000, WindowId::Form2, ObjectId::Image1, EventKind::Click);
    runner.send(1050, WindowId::Form2, ObjectId::Image1, EventKind::Click); // changes nothing
    runner.advance_to(60000);

    std::vector<Millis> ticks = instants_of(runner, "Form1.Timer2 Timer");
    // Both ends count: from 1100 to 6100 in steps of 100 makes 51 ticks, the last at the same
    // instant as Timer3's event.
    ASSERT_EQ(ticks.size(), 51u);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], 1100 + 100 * static_cast<Millis>(i));
    EXPECT_EQ(instants_of(runner, "Form1.Timer3 Timer"), std::vector<Millis>{6100});
    EXPECT_TRUE(runner.ended());
}

TEST(Timers, ALateClockDeliversEveryMissedEventAtItsOwnInstant) {
    // The real loop may wake late; events still come in order, each at its due instant.
    Runner stepped;
    Runner late;
    // Both runners get the same input at instant 0, so only the way their clocks advance can make
    // the records differ.
    for (Runner* r : {&stepped, &late}) {
        r->send(0, WindowId::Form1, ObjectId::Image4, EventKind::Click);
        r->send(0, WindowId::Form1, ObjectId::Image4, EventKind::DblClick);
        r->send(0, WindowId::Form1, ObjectId::Label2, EventKind::Click);
        r->send(0, WindowId::Form2, ObjectId::Image1, EventKind::Click);
    }
    // One runner sees each millisecond, the other a single jump that has to work through several
    // due times in order.
    for (Millis t = 0; t <= 6000; ++t)
        stepped.advance_to(t);
    late.advance_to(6000);
    // Compares the whole text, so a missing, extra, reordered or differently stamped line fails.
    EXPECT_EQ(stepped.record_text(), late.record_text());
}

} // namespace
} // namespace selka
