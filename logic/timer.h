#pragma once

#include <cstdint>
#include <optional>

namespace selka {

// Instants and intervals of the monotonic clock, in milliseconds.
using Millis = std::int64_t;

enum class ObjectId : std::uint8_t;

// A countdown that falls due every `interval` ms while it is enabled.
//
// Starting a stopped timer at T makes it due at T + interval; writing True to a running timer
// keeps its due time; writing False stops it and drops its due time. After each of its events
// it falls due one interval after that event's due time (see `take_due`).
class Timer {
public:
    constexpr Timer(ObjectId name, Millis interval) : m_name(name), m_interval(interval) {}

    ObjectId name() const { return m_name; }
    Millis interval() const { return m_interval; }
    bool enabled() const { return m_due.has_value(); }
    // The instant of the next event, while running.
    std::optional<Millis> due() const { return m_due; }

    // Writes `Enabled` at instant `now`.
    void set_enabled(bool enabled, Millis now) {
        if (!enabled)
            m_due.reset();
        else if (!m_due)
            m_due = now + m_interval;
    }

    // Called just before the event of a due timer is delivered: moves the due time one interval
    // on, counted from the due time and not from the moment of delivery, so that a late event
    // keeps the timer on its grid. The handler may then stop or restart it.
    Millis take_due() {
        Millis instant = *m_due;
        m_due = instant + m_interval;
        return instant;
    }

    bool operator==(const Timer&) const = default;

private:
    ObjectId m_name;
    Millis m_interval;
    std::optional<Millis> m_due;
};

} // namespace selka
