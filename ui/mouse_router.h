#pragma once

// Turning the windows' mouse input into the demo's events: one input gives at most one event
// for one target.

#include "logic/demo.h"
#include "ui/platform.h"

#include <optional>

namespace selka::ui {

struct MouseEvent {
    WindowId window{};
    ObjectId target{};
    EventKind event{};
    MouseArgs args;
};

// Remembers the press that a release completes. The rules:
// - motion inside the client area gives MouseMove to the target under the pointer, also while a
//   button is held (no capture by the pressed target), with Button and Shift as held and X, Y
//   in twips from the target's top-left corner; motion outside the client area gives nothing;
// - only the primary (left) button clicks: a press remembers its target, and the release gives
//   Click to that target, wherever the pointer is by then;
// - the second press of a double click (an even click count) gives DblClick to the target under
//   the pointer, and its release gives nothing; an odd count is a fresh press.
class MouseRouter {
public:
    // `form` is the window the input is for; `client` its client area in pixels.
    std::optional<MouseEvent> translate(const Form& form, const Input& input, PixelRect client);

    // The window went away: a press on it will complete no Click.
    void forget(WindowId window);

private:
    struct Press {
        WindowId window{};
        ObjectId target{};
        bool double_click = false;
    };
    std::optional<Press> m_press;
};

} // namespace selka::ui
