#pragma once

// The double-click rule of the layers whose system counts no clicks for them: our own Wayland
// client and the web page. SDL and Win32 take the system's own double-click time and distance.

#include "ui/platform.h"

#include <optional>

namespace selka::ui {

// Counts presses into runs: a press of the same button on the same window within
// `double_click_ms` of the last press and no farther than `double_click_distance` pixels from it
// on either axis continues its run (2 for a double click, then 3, 4, ...); any other press,
// including one of another button or on another window, starts a new run at 1. A press that no
// window of ours hears of (on a frame, or on the page around the windows) ends the run: forget().
class ClickCounter {
public:
    static constexpr Millis double_click_ms = 500;
    // In the desktop's logical pixels (CSS pixels on the page), whatever the scale.
    static constexpr int double_click_distance = 4;

    // The press's place in its run.
    int press(Toplevel window, int button, int x, int y, Millis at);
    // Forgets the last press: the next one starts a run.
    void forget() { m_last.reset(); }

private:
    struct Press {
        Toplevel window;
        int button;
        int x;
        int y;
        Millis at;
        int clicks;
    };
    std::optional<Press> m_last;
};

} // namespace selka::ui
