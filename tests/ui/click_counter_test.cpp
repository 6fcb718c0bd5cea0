// The one double-click rule, of the Wayland client and the web page: runs of presses by time,
// distance, button and window.

#include "ui/click_counter.h"

#include <gtest/gtest.h>
#include <vector>

namespace selka::ui {
namespace {

struct Press {
    Toplevel window;
    int button;
    int x;
    int y;
    Millis at;
    int clicks; // what the counter makes of it
};

// Each run of presses, from a new counter; `elsewhere` after press `n` stands for a press that no
// window hears of (a frame, the page around the windows).
struct Case {
    const char* what;
    std::vector<Press> presses;
    int elsewhere_after = -1;
};

TEST(ClickCounterTest, RunsOfPresses) {
    using enum WindowId;
    const Toplevel message = Toplevel::message();
    const Case cases[] = {
        {"at the limits of time and place: a double click",
         {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 104, 96, 1500, 2}}},
        {"a third quick press counts on, then a fourth",
         {{Form1, 1, 100, 100, 1000, 1},
          {Form1, 1, 101, 100, 1200, 2},
          {Form1, 1, 102, 101, 1400, 3},
          {Form1, 1, 102, 101, 1600, 4}}},
        {"each press is timed from the one before",
         {{Form1, 1, 10, 10, 0, 1}, {Form1, 1, 10, 10, 450, 2}, {Form1, 1, 10, 10, 900, 3}}},
        {"too late", {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 100, 100, 1501, 1}}},
        {"the clock going back", {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 100, 100, 900, 1}}},
        {"too far across", {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 105, 100, 1100, 1}}},
        {"too far up", {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 100, 95, 1100, 1}}},
        {"another button", {{Form1, 1, 100, 100, 1000, 1}, {Form1, 3, 100, 100, 1100, 1}}},
        {"another button between",
         {{Form1, 1, 100, 100, 1000, 1},
          {Form1, 3, 100, 100, 1100, 1},
          {Form1, 1, 100, 100, 1200, 1}}},
        {"another window", {{Form1, 1, 100, 100, 1000, 1}, {Form2, 1, 100, 100, 1100, 1}}},
        {"the message window", {{Form1, 1, 100, 100, 1000, 1}, {message, 1, 100, 100, 1100, 1}}},
        {"a press far off between",
         {{Form1, 1, 100, 100, 1000, 1},
          {Form1, 1, 300, 100, 1100, 1},
          {Form1, 1, 100, 100, 1200, 1}}},
        {"a press on another window between",
         {{Form2, 1, 10, 10, 1000, 1}, {Form1, 1, 10, 10, 1100, 1}, {Form2, 1, 10, 10, 1200, 1}}},
        {"a press no window hears of between",
         {{Form1, 1, 100, 100, 1000, 1}, {Form1, 1, 100, 100, 1100, 1}},
         0},
        {"a new run after one no window hears of",
         {{Form2, 1, 10, 10, 0, 1}, {Form2, 1, 10, 10, 100, 1}, {Form2, 1, 10, 10, 200, 2}},
         0},
    };
    for (const Case& c : cases) {
        ClickCounter counter;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const Press& p = c.presses[i];
            EXPECT_EQ(counter.press(p.window, p.button, p.x, p.y, p.at), p.clicks)
                << c.what << ", press " << i + 1;
            if (static_cast<int>(i) == c.elsewhere_after)
                counter.forget();
        }
    }
}

} // namespace
} // namespace selka::ui
