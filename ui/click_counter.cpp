/*
 * Turns single presses into click counts by comparing each with the one remembered before it.
 */
#include "ui/click_counter.h"

#include <cstdlib>

namespace selka::ui {

int ClickCounter::press(Toplevel window, int button, int x, int y, Millis at) {
    const bool again = m_last && m_last->window == window && m_last->button == button &&
                       at - m_last->at <= double_click_ms && at >= m_last->at &&
                       std::abs(x - m_last->x) <= double_click_distance &&
                       std::abs(y - m_last->y) <= double_click_distance;
    const int clicks = again ? m_last->clicks + 1 : 1;
    // Stored on every press, so time and distance run from the latest press, not the run's first.
    m_last = Press{window, button, x, y, at, clicks};
    return clicks;
}

} // namespace selka::ui
