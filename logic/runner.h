#pragma once

// A headless runner for the demo: a clock stepped by hand, input events addressed to (window,
// object, event) delivered at chosen instants, and a record of everything that happened, one
// line per happening.
//
// Record lines, each starting with the instant in ms:
//   0 created Form1                          a window came into its slot, hidden
//   0 shown Form1                            Show (or start-up) showed it
//   1000 Form1.Image4 Click                  a handler ran; its writes follow
//   1000 Form1.Label1.Caption = " It's a surf board"
//   1000 Form1.Timer1.Enabled = True
//   2100 Form1.Image1.Left = -570
//   1500 Form1.Image3 Click dropped          no handler, or the target is not on screen
//   1600 closed Form2                        the user closed the window
//   5100 message " Congratulations! You finished the demo!"
//   5100 end                                 EndProgram: nothing runs after it
// Texts are quoted, with \" and \\ escaped.
//
// Play scripts, one line per step, instants in ms, never decreasing; blank lines and lines
// starting with # are ignored:
//   <instant> <window> <object> <event>      e.g. "1000 Form1 Image4 Click"; events are
//                                            MouseMove, Click and DblClick
//   <instant> close <window>                 the user closes the window
//   <instant> wait                           the clock runs on to the instant
// The demo starts at instant 0. Timers due by an instant run before the step at that instant.

#include "logic/demo.h"

#include <string>
#include <string_view>
#include <vector>

namespace selka {

class Runner final : public Host {
public:
    // Starts the demo at instant 0: Form1 is created and shown.
    Runner();

    // Runs every timer due by `t` at its own instant, then leaves the clock at `t`.
    void advance_to(Millis t);
    // Advances to `t`, then delivers the event; returns whether a handler ran.
    bool send(Millis t, WindowId window, ObjectId object, EventKind event);
    // Advances to `t`, then the user closes the window.
    void close(Millis t, WindowId window);

    Millis now() const { return m_clock; }
    Demo& demo() { return m_demo; }
    const Form* form(WindowId window) const { return m_demo.form(window); }

    const std::vector<std::string>& record() const { return m_record; }
    // The record joined into one text, a line each.
    std::string record_text() const;
    const std::vector<std::string>& messages() const { return m_messages; }
    bool ended() const { return m_demo.ended(); }

    struct Invalidation {
        WindowId window;
        Rect old_rect;
        Rect new_rect;
        bool operator==(const Invalidation&) const = default;
    };
    const std::vector<Invalidation>& invalidations() const { return m_invalidations; }

private:
    void window_created(WindowId) override;
    void window_shown(WindowId) override;
    void handler_called(WindowId, ObjectId, EventKind) override;
    void property_written(WindowId, ObjectId, Property, const PropertyValue&) override;
    void invalidate(WindowId, Rect, Rect) override;
    void ShowMessage(std::string_view text) override;
    void EndProgram() override;

    void add(Millis at, std::string line);

    Demo m_demo;
    Millis m_clock = 0;
    std::vector<std::string> m_record;
    std::vector<std::string> m_messages;
    std::vector<Invalidation> m_invalidations;
};

// A play script step.
struct ScriptStep {
    enum class Kind { event, close, wait };
    Kind kind{};
    Millis at = 0;
    WindowId window{};
    ObjectId object{};
    EventKind event{};
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script. On error, returns the first error and no steps.
struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::optional<ScriptError> error;
};
ParsedScript parse_script(std::string_view text);

// Plays the steps on a fresh runner and returns its record text.
std::string play_script(const std::vector<ScriptStep>& steps);

// Quotes a text for the record: "..." with \" and \\ escaped.
std::string quote(std::string_view text);

} // namespace selka
