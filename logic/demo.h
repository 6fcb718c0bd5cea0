#pragma once

// The demo: two window slots, the handler table and the delivery of events and timers. The
// program around it (the real windows, or a headless runner) implements `Host`, feeds input
// events with `dispatch`, drives the clock with `run_timers`, and reports the user's closing of
// a window with `close_window`.

#include "logic/model.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace selka {

enum class EventKind : std::uint8_t { MouseMove, Click, DblClick, Timer };
std::string_view to_string(EventKind);

// The arguments of `MouseMove`: buttons and shift keys held, the position in twips from the
// target's top-left corner. No handler reads them.
struct MouseArgs {
    std::int16_t Button = 0;
    std::int16_t Shift = 0;
    float X = 0;
    float Y = 0;
};

enum class Property : std::uint8_t { Caption, Visible, Enabled, Left };
std::string_view to_string(Property);
using PropertyValue = std::variant<std::string, bool, Twips>;

// What the demo asks of the program around it. Every call comes from inside `Demo`'s own calls,
// on the caller's thread.
class Host {
public:
    virtual ~Host() = default;

    // A window came into its slot, hidden, with its objects at their initial values.
    virtual void window_created(WindowId) {}
    // The window is to be shown, brought to the front and activated (`Show`, or start-up).
    virtual void window_shown(WindowId) {}
    // A handler is about to run for (window, object, event).
    virtual void handler_called(WindowId, ObjectId, EventKind) {}
    // A property was written, also when the value was already the same.
    virtual void property_written(WindowId, ObjectId, Property, const PropertyValue&) {}
    // An object changed its look: both rectangles (twips, client coordinates) need repainting.
    // Not called when a write left the value as it was.
    virtual void invalidate(WindowId, Rect /*old_rect*/, Rect /*new_rect*/) {}

    // The modal message box: returns once the user has dismissed it.
    virtual void ShowMessage(std::string_view text) = 0;
    // The program ends. Called once; no handler runs after it. The host closes every window.
    virtual void EndProgram() = 0;
};

class Demo {
public:
    explicit Demo(Host& host);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Start-up: creates Form1 through its slot and shows it. Runs no handler.
    void start(Millis now);

    // Delivers an input event at instant `now` (ms) to `object` of `window`, through the handler
    // table. An event without a handler is dropped, and so is one whose window is not shown or
    // whose object is hidden, as such a target can never be under the pointer. Returns whether a
    // handler ran. Timers that fell due by `now` should be run first (`run_timers`).
    bool dispatch(Millis now, WindowId window, ObjectId object, EventKind event,
                  const MouseArgs& args = {});

    // Delivers, one at a time in order of due time, every timer event due at or before `now`.
    // Each handler runs at its own due instant; a timer that missed several intervals delivers
    // one event for each. Timers due at the same instant go in the order Timer1, Timer2, Timer3.
    void run_timers(Millis now);

    // The earliest due time of a running timer, if any.
    std::optional<Millis> next_due() const;

    // The user closed `window` at instant `now`: it is destroyed with its objects and timers.
    // When no shown window is left, the program ends as by EndProgram.
    void close_window(Millis now, WindowId window);

    bool ended() const { return m_ended; }
    // The instant of the event being handled, or of the last one.
    Millis now() const { return m_now; }

    // The window in its slot, or null when it does not exist (never creates it).
    const Form* form(WindowId window) const;

    // The operations the handlers use; each creates its window first, hidden, if it does not
    // exist.
    const std::string& Caption(WindowId, ObjectId label);
    void set_Caption(WindowId, ObjectId label, std::string_view text);
    bool Visible(WindowId, ObjectId image);
    void set_Visible(WindowId, ObjectId image, bool visible);
    bool Enabled(WindowId, ObjectId timer);
    void set_Enabled(WindowId, ObjectId timer, bool enabled);
    float Left(WindowId, ObjectId image);
    void Move(WindowId, ObjectId image, float left);
    void Show(WindowId);
    void ShowMessage(std::string_view text);
    void EndProgram();

private:
    Form& reference(WindowId window);
    SceneObject& object(WindowId window, ObjectId name);
    void call(WindowId window, ObjectId object, EventKind event, const MouseArgs& args);

    Host& m_host;
    std::array<std::unique_ptr<Form>, window_count> m_slots;
    Millis m_now = 0;
    bool m_ended = false;
    bool m_in_handler = false;
};

} // namespace selka
