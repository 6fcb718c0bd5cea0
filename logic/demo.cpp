/*
 * Delivers input events and timer ticks to the handlers and carries out the property writes and
 * window operations those handlers ask for. Both dispatch and run_timers go through call, which
 * raises m_in_handler; while it is set, further input, timer runs and window closings are refused.
 * Handlers come back in through operations such as set_Caption and Move, which reach their window
 * through reference and report to the Host. The instant of the current event is kept in m_now, and
 * timers are switched on relative to it.
 */
#include "logic/demo.h"

#include "logic/handlers.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace selka {

namespace {

// `Left` moves without bound during the ride; keep it far inside Twips so that `Left + Width`
// and the conversion to pixels can never overflow, however long the program runs.
constexpr float left_limit = 1 << 30;

// Clamps to plus or minus 2^30 before converting, because lround's result must fit in Twips.
// Halves round away from zero: -450.5 becomes -451.
Twips to_twips(float left) {
    if (!(left >= -left_limit)) // also catches NaN
        return static_cast<Twips>(-left_limit);
    if (left > left_limit)
        return static_cast<Twips>(left_limit);
    return static_cast<Twips>(std::lround(left));
}

// Relies on the WindowId values counting up from 0 and staying below window_count: Form1 is slot
// 0, Form2 slot 1.
std::size_t slot_index(WindowId window) {
    return static_cast<std::size_t>(window);
}

} // namespace

std::string_view to_string(EventKind event) {
    switch (event) {
    case EventKind::MouseMove:
        return "MouseMove";
    case EventKind::Click:
        return "Click";
    case EventKind::DblClick:
        return "DblClick";
    case EventKind::Timer:
        return "Timer";
    }
    return "?";
}

std::string_view to_string(Property property) {
    switch (property) {
    case Property::Caption:
        return "Caption";
    case Property::Visible:
        return "Visible";
    case Property::Enabled:
        return "Enabled";
    case Property::Left:
        return "Left";
    }
    return "?";
}

Demo::Demo(Host& host) : m_host(host) {}
Demo::~Demo() = default;

void Demo::start(Millis now) {
    m_now = now;
    Show(WindowId::Form1);
}

const Form* Demo::form(WindowId window) const {
    return m_slots[slot_index(window)].get();
}

// The slot is filled before the host is told, so a host that calls form(window) from
// window_created already finds the window.
Form& Demo::reference(WindowId window) {
    auto& slot = m_slots[slot_index(window)];
    if (!slot) {
        slot = std::make_unique<Form>(window);
        m_host.window_created(window);
    }
    return *slot;
}

SceneObject& Demo::object(WindowId window, ObjectId name) {
    SceneObject* object = reference(window).object(name);
    assert(object && "the handlers name only objects of their window");
    return *object;
}

void Demo::call(WindowId window, ObjectId object, EventKind event, const MouseArgs& args) {
    const HandlerEntry* entry = find_handler(window, object, event);
    if (!entry)
        return;
    // Raised before handler_called so that the notification is covered as well as the handler,
    // including the time a handler spends waiting in ShowMessage.
    m_in_handler = true;
    m_host.handler_called(window, object, event);
    entry->call(*this, args);
    m_in_handler = false;
}

bool Demo::dispatch(Millis now, WindowId window, ObjectId target, EventKind event,
                    const MouseArgs& args) {
    // A host that delivered input from inside ShowMessage would run a handler inside another.
    if (m_ended || m_in_handler || event == EventKind::Timer)
        return false;
    const Form* f = form(window);
    if (!f || !f->shown())
        return false;
    // The window itself is not in its own object list, so the visibility check applies only to
    // other targets. A name that is no image or label of this window gives null and is dropped.
    if (target != ObjectId::Form) {
        const SceneObject* o = f->object(target);
        if (!o || !o->visible)
            return false;
    }
    if (!find_handler(window, target, event))
        return false;
    // Set only once the event is certain to be delivered. An older timestamp does not turn the
    // clock back: with m_now at 500, an event at 480 is handled at 500.
    m_now = std::max(m_now, now);
    call(window, target, event, args);
    return true;
}

// Looks at Form1 alone, since Form2 is built without timers.
std::optional<Millis> Demo::next_due() const {
    const Form* f = form(WindowId::Form1);
    if (!f || m_ended)
        return std::nullopt;
    std::optional<Millis> earliest;
    for (const Timer& t : f->timers())
        if (t.due() && (!earliest || *t.due() < *earliest))
            earliest = t.due();
    return earliest;
}

void Demo::run_timers(Millis now) {
    if (m_in_handler)
        return;
    while (!m_ended) {
        // Looked up again on each pass, because the handler just run may have ended the program
        // and destroyed the form with its timers.
        Form* f = m_slots[slot_index(WindowId::Form1)].get();
        if (!f)
            return;
        // The first timer with the earliest due time; ties go in the timers' order.
        Timer* next = nullptr;
        // The strict comparison keeps the earlier timer on a tie: if Timer1 and Timer2 are both
        // due at 2000, Timer1 goes first and Timer2 is found on the next pass.
        for (Timer& t : f->timers())
            if (t.due() && *t.due() <= now && (!next || *t.due() < *next->due()))
                next = &t;
        if (!next)
            return;
        // The clock takes the due time, not `now`, so a handler run late still sees the instant it
        // was meant for. The due time is taken before the call, as `next` may be gone afterwards.
        m_now = next->take_due();
        call(WindowId::Form1, next->name(), EventKind::Timer, {});
    }
}

void Demo::close_window(Millis now, WindowId window) {
    if (m_ended || m_in_handler)
        return;
    m_now = std::max(m_now, now);
    m_slots[slot_index(window)].reset();
    // A window that exists but was never shown does not keep the program alive: closing Form1
    // while Form2 is still hidden ends it.
    bool any_shown =
        std::any_of(m_slots.begin(), m_slots.end(), [](const auto& f) { return f && f->shown(); });
    if (!any_shown)
        EndProgram();
}

const std::string& Demo::Caption(WindowId window, ObjectId label) {
    return object(window, label).caption;
}

void Demo::set_Caption(WindowId window, ObjectId label, std::string_view text) {
    SceneObject& o = object(window, label);
    // Reported before the comparison, since the host hears of every write but repaints only after
    // a change.
    m_host.property_written(window, label, Property::Caption, std::string(text));
    if (o.caption == text)
        return;
    o.caption = text;
    m_host.invalidate(window, o.rect, o.rect);
}

bool Demo::Visible(WindowId window, ObjectId image) {
    return object(window, image).visible;
}

void Demo::set_Visible(WindowId window, ObjectId image, bool visible) {
    SceneObject& o = object(window, image);
    m_host.property_written(window, image, Property::Visible, visible);
    if (o.visible == visible)
        return;
    o.visible = visible;
    m_host.invalidate(window, o.rect, o.rect);
}

bool Demo::Enabled(WindowId window, ObjectId timer) {
    return reference(window).timer(timer)->enabled();
}

void Demo::set_Enabled(WindowId window, ObjectId timer, bool enabled) {
    Timer* t = reference(window).timer(timer);
    assert(t && "the handlers name only timers of their window");
    m_host.property_written(window, timer, Property::Enabled, enabled);
    // Passes m_now, which during a timer event is that timer's due instant, so a late run_timers
    // does not shift the schedule of timers started by handlers.
    t->set_enabled(enabled, m_now);
}

float Demo::Left(WindowId window, ObjectId image) {
    return static_cast<float>(object(window, image).rect.left);
}

void Demo::Move(WindowId window, ObjectId image, float left) {
    SceneObject& o = object(window, image);
    Twips new_left = to_twips(left);
    m_host.property_written(window, image, Property::Left, new_left);
    // Compared after rounding, so a move that lands on the same whole twip causes no repaint.
    if (o.rect.left == new_left)
        return;
    // Copied before the write, because the host must repaint the place the object left as well as
    // its new one.
    Rect old_rect = o.rect;
    o.rect.left = new_left;
    m_host.invalidate(window, old_rect, o.rect);
}

void Demo::Show(WindowId window) {
    Form& f = reference(window);
    f.set_shown();
    m_host.window_shown(window);
}

void Demo::ShowMessage(std::string_view text) {
    m_host.ShowMessage(text);
}

// Can run inside a handler and destroys every form, so the caller must not touch a Form,
// SceneObject or Timer afterwards.
void Demo::EndProgram() {
    if (m_ended)
        return;
    // Set first, so that a nested call returns at once and the host is told only a single time.
    m_ended = true;
    for (auto& slot : m_slots)
        slot.reset();
    m_host.EndProgram();
}

} // namespace selka
