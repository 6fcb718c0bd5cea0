/*
 * Turns raw pointer input into demo events by hit testing the form and remembering one
 * primary-button press until its release. Motion and the second press of a double click give their
 * event at once, while a single click is reported only on release. The stored press is the only
 * state, and it must be dropped through forget when its window goes away.
 */
#include "ui/mouse_router.h"

#include "ui/form_view.h"
#include "ui/geometry.h"

namespace selka::ui {

namespace {

constexpr int primary_button = 1;

MouseArgs args_for(const Form& form, ObjectId target, const Input& input) {
    Twips x = to_twips(input.x), y = to_twips(input.y);
    // A form target keeps client coordinates. For an object whose left is 100 twips, client pixel
    // 10 is 150 twips and gives X = 50.
    if (const SceneObject* o = form.object(target); o && target != ObjectId::Form) {
        x -= o->rect.left;
        y -= o->rect.top;
    }
    return {.Button = input.buttons_held,
            .Shift = input.shift,
            .X = static_cast<float>(x),
            .Y = static_cast<float>(y)};
}

} // namespace

std::optional<MouseEvent> MouseRouter::translate(const Form& form, const Input& input,
                                                 PixelRect client) {
    const WindowId window = form.id();
    switch (input.kind) {
    case Input::Kind::motion: {
        if (!client.contains(input.x, input.y))
            return std::nullopt;
        ObjectId target = hit_test(form, to_twips(input.x), to_twips(input.y));
        return MouseEvent{window, target, EventKind::MouseMove, args_for(form, target, input)};
    }
    case Input::Kind::press: {
        if (input.button != primary_button || !client.contains(input.x, input.y))
            return std::nullopt;
        ObjectId target = hit_test(form, to_twips(input.x), to_twips(input.y));
        // Counts 2 and 4 are double clicks, 1 and 3 fresh presses; the lower bound keeps a count
        // of 0 from passing as even.
        bool second = input.clicks >= 2 && input.clicks % 2 == 0;
        // Stored for a double click too, so that its release finds the press and is swallowed
        // instead of completing an earlier one.
        m_press = Press{window, target, second};
        if (second)
            return MouseEvent{window, target, EventKind::DblClick, {}};
        return std::nullopt;
    }
    case Input::Kind::release: {
        if (input.button != primary_button || !m_press)
            return std::nullopt;
        Press press = *m_press;
        m_press.reset();
        if (press.double_click)
            return std::nullopt;
        // The window comes from the press, not from `form`, as the button may come up over another
        // window.
        return MouseEvent{press.window, press.target, EventKind::Click, {}};
    }
    case Input::Kind::key:
    case Input::Kind::focused:
    case Input::Kind::minimized:
    case Input::Kind::close:
    case Input::Kind::exposed:
    case Input::Kind::quit:
    case Input::Kind::screen_changed:
        break;
    }
    return std::nullopt;
}

void MouseRouter::forget(WindowId window) {
    // A press held on a different window stays and can still complete its Click.
    if (m_press && m_press->window == window)
        m_press.reset();
}

} // namespace selka::ui
