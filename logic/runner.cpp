/*
 * Turns play scripts into calls on the demo, and the demo's callbacks into a text record.
 * parse_script checks the text and builds steps; play_script feeds them in order to a fresh
 * Runner, whose send, close and advance_to first run the timers due and then act on the demo.
 * While it works, the demo calls back through the Host overrides, which append to m_record, so the
 * order of calls is the order of lines.
 */
#include "logic/runner.h"

#include <array>
#include <charconv>

namespace selka {

namespace {

// Scripts may span a day of play; longer waits would only make the runner busy for long.
constexpr Millis max_script_instant = 24 * 60 * 60 * 1000;

// Joins the parts into one text (and keeps g++ 12's -Wrestrict quiet about operator+).
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

std::string name(WindowId window, ObjectId object) {
    return concat({to_string(window), ".", to_string(object)});
}

// Texts come out quoted, flags as True or False, positions as plain numbers such as -570. The
// final std::get throws std::bad_variant_access for any other type, so a new alternative needs its
// own branch above it.
std::string value_text(const PropertyValue& value) {
    if (auto* text = std::get_if<std::string>(&value))
        return quote(*text);
    if (auto* flag = std::get_if<bool>(&value))
        return *flag ? "True" : "False";
    return std::to_string(std::get<Twips>(value));
}

// Compares against to_string, so a script must spell a name exactly as the record prints it, case
// included.
template <typename Enum, std::size_t N>
std::optional<Enum> lookup(std::string_view word, const std::array<Enum, N>& candidates) {
    for (Enum e : candidates)
        if (to_string(e) == word)
            return e;
    return std::nullopt;
}

// The words are views into the caller's text and live no longer than it does. '\r' counts as a
// blank, so scripts with CRLF line ends parse alike.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Trailing blanks bring i to the end with nothing after start; without this test they
        // would add an empty word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Which objects of a window can be under the pointer.
bool takes_input(WindowId window, ObjectId object) {
    if (object == ObjectId::Form)
        return true;
    if (window == WindowId::Form2)
        return object == ObjectId::Image1;
    // Image5 passes although it starts hidden: whether a target can be hit at a given instant is
    // settled when the event is dispatched, not here.
    return object != ObjectId::Timer1 && object != ObjectId::Timer2 && object != ObjectId::Timer3;
}

} // namespace

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// start calls back into this Runner at once. It runs in the body because m_demo is declared before
// m_record, which is not yet constructed while m_demo is being initialized.
Runner::Runner() : m_demo(*this) {
    m_demo.start(0);
}

void Runner::add(Millis at, std::string line) {
    m_record.push_back(concat({std::to_string(at), " ", line}));
}

// Time never runs backwards: with the clock at 5000, a call for 4000 acts at 5000.
void Runner::advance_to(Millis t) {
    if (t < m_clock)
        t = m_clock;
    m_demo.run_timers(t);
    m_clock = t;
}

// Passes m_clock on instead of t, since advance_to may have raised it. A handler's own lines are
// already in the record when dispatch returns.
bool Runner::send(Millis t, WindowId window, ObjectId object, EventKind event) {
    advance_to(t);
    if (m_demo.dispatch(m_clock, window, object, event))
        return true;
    add(m_clock, concat({name(window, object), " ", to_string(event), " dropped"}));
    return false;
}

void Runner::close(Millis t, WindowId window) {
    advance_to(t);
    // Checked after advancing, because a timer run on the way may have ended the program or
    // changed the windows.
    if (m_demo.ended() || !m_demo.form(window))
        return;
    // Recorded before the call so that what the closing causes, such as "end", follows it.
    add(m_clock, concat({"closed ", to_string(window)}));
    m_demo.close_window(m_clock, window);
}

std::string Runner::record_text() const {
    std::string text;
    for (const std::string& line : m_record)
        text += line + "\n";
    return text;
}

// The callbacks use the demo's clock because m_clock lags while timers run: a tick at 1100 inside
// advance_to(7000) must be stamped 1100, when m_clock may still say 1000.
void Runner::window_created(WindowId window) {
    add(m_demo.now(), concat({"created ", to_string(window)}));
}

void Runner::window_shown(WindowId window) {
    add(m_demo.now(), concat({"shown ", to_string(window)}));
}

void Runner::handler_called(WindowId window, ObjectId object, EventKind event) {
    add(m_demo.now(), concat({name(window, object), " ", to_string(event)}));
}

void Runner::property_written(WindowId window, ObjectId object, Property property,
                              const PropertyValue& value) {
    add(m_demo.now(),
        concat({name(window, object), ".", to_string(property), " = ", value_text(value)}));
}

// Kept out of m_record, so repaint requests do not show in a script's output.
void Runner::invalidate(WindowId window, Rect old_rect, Rect new_rect) {
    m_invalidations.push_back({window, old_rect, new_rect});
}

void Runner::ShowMessage(std::string_view text) {
    m_messages.emplace_back(text);
    add(m_demo.now(), concat({"message ", quote(text)}));
}

void Runner::EndProgram() {
    add(m_demo.now(), "end");
}

// The result holds no views into text, so the caller may drop the text afterwards.
ParsedScript parse_script(std::string_view text) {
    using enum ObjectId;
    static constexpr std::array windows{WindowId::Form1, WindowId::Form2};
    static constexpr std::array objects{Form,   Image1, Image2, Image3, Image4, Image5,
                                        Label1, Label2, Label3, Timer1, Timer2, Timer3};
    static constexpr std::array events{EventKind::MouseMove, EventKind::Click, EventKind::DblClick};

    ParsedScript result;
    Millis last = 0;
    int line_number = 0;
    auto fail = [&](std::string message) {
        result.steps.clear();
        result.error = ScriptError{line_number, std::move(message)};
        return result;
    };

    std::size_t pos = 0;
    // With <=, the empty piece after a final newline is visited too; there end becomes
    // text.size(), and pos = end + 1 stops the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;

        std::vector<std::string_view> words = split_words(line);
        if (words.empty() || words[0].starts_with('#'))
            continue;

        ScriptStep step;
        std::string_view instant = words[0];
        // Comparing ptr with the end turns down tails as in "100ms"; ec catches words with no
        // number and values too large for the type.
        auto [ptr, ec] = std::from_chars(instant.data(), instant.data() + instant.size(), step.at);
        if (ec != std::errc() || ptr != instant.data() + instant.size() || step.at < 0)
            return fail(concat({"'", instant, "' is not an instant in milliseconds"}));
        if (step.at > max_script_instant)
            return fail(concat({"instant ", instant, " is past one day (",
                                std::to_string(max_script_instant), " ms)"}));
        // Equal instants pass, so several steps may share one and run in script order.
        if (step.at < last)
            return fail(concat(
                {"instant ", std::to_string(step.at), " comes before ", std::to_string(last)}));
        last = step.at;

        if (words.size() == 2 && words[1] == "wait") {
            step.kind = ScriptStep::Kind::wait;
        } else if (words.size() == 3 && words[1] == "close") {
            auto window = lookup(words[2], windows);
            if (!window)
                return fail(concat({"unknown window '", words[2], "'"}));
            step.kind = ScriptStep::Kind::close;
            step.window = *window;
        } else if (words.size() == 4) {
            auto window = lookup(words[1], windows);
            if (!window)
                return fail(concat({"unknown window '", words[1], "'"}));
            auto object = lookup(words[2], objects);
            // Timers are in the list but fail takes_input, so "Timer1" gets the same message as an
            // unknown name.
            if (!object || !takes_input(*window, *object))
                return fail(concat({"'", words[2], "' is not an object of ", words[1],
                                    " that takes mouse input"}));
            auto event = lookup(words[3], events);
            if (!event)
                return fail(
                    concat({"unknown event '", words[3], "' (MouseMove, Click or DblClick)"}));
            step.kind = ScriptStep::Kind::event;
            step.window = *window;
            step.object = *object;
            step.event = *event;
        } else {
            return fail("expected '<instant> <window> <object> <event>', '<instant> close "
                        "<window>' or '<instant> wait'");
        }
        result.steps.push_back(step);
    }
    return result;
}

std::string play_script(const std::vector<ScriptStep>& steps) {
    Runner runner;
    for (const ScriptStep& step : steps) {
        switch (step.kind) {
        case ScriptStep::Kind::event:
            runner.send(step.at, step.window, step.object, step.event);
            break;
        case ScriptStep::Kind::close:
            runner.close(step.at, step.window);
            break;
        case ScriptStep::Kind::wait:
            runner.advance_to(step.at);
            break;
        }
    }
    // Timers due after the last step do not run, so a script that should see them needs a closing
    // wait.
    return runner.record_text();
}

} // namespace selka
