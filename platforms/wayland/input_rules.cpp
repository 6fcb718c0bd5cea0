/*
 * Turns the codes and modifier masks of keyboard and pointer events into the program's own keys,
 * button numbers and bits, and tracks which of a window's two buffers can be drawn into. The
 * mappings hold no state. BufferPair works in a cycle: begin_drawing settles on the buffer next()
 * picks and hands over the rectangles it lacks, presented makes that buffer the front and notes
 * the changed rectangles as lacking in the other, and a release frees it for next() again.
 */
#include "platforms/wayland/input_rules.h"

namespace selka::ui::wayland {

Key key_for_code(std::uint32_t code) {
    // KEY_ESC, KEY_ENTER, KEY_SPACE, KEY_KPENTER.
    switch (code) {
    case 1:
        return Key::escape;
    case 28:
    case 96:
        return Key::enter;
    case 57:
        return Key::space;
    default:
        return Key::other;
    }
}

int button_for_code(std::uint32_t code) {
    // BTN_LEFT, BTN_RIGHT, BTN_MIDDLE.
    switch (code) {
    case 0x110:
        return 1;
    case 0x111:
        return 3;
    case 0x112:
        return 2;
    default:
        return 0;
    }
}

std::int16_t held_bit(int button) {
    switch (button) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 0;
    }
}

std::int16_t shift_for_mods(std::uint32_t depressed, std::uint32_t latched) {
    // A latched modifier counts like one held down: depressed 0x1 with latched 0x8 gives 5, shift
    // and alt.
    const std::uint32_t mods = depressed | latched;
    constexpr std::uint32_t shift = 1u << 0, control = 1u << 2, mod1 = 1u << 3;
    std::int16_t state = 0;
    if (mods & shift)
        state |= 1;
    if (mods & control)
        state |= 2;
    if (mods & mod1)
        state |= 4;
    return state;
}

void BufferPair::reset(PixelRect bounds) {
    m_bounds = bounds;
    m_busy = {};
    m_front.reset();
    m_drawing.reset();
    for (DirtyRects& behind : m_behind)
        behind.clear();
    m_behind[1].add(bounds, bounds);
}

void BufferPair::forget(int index) {
    DirtyRects& behind = m_behind.at(static_cast<std::size_t>(index));
    behind.clear();
    behind.add(m_bounds, m_bounds);
}

std::optional<int> BufferPair::next() const {
    if (m_drawing)
        return m_drawing;
    // The one shown last, once the compositor has let go of it: it holds the picture already,
    // and the other is never touched where the compositor lets go of each buffer in time.
    // Else the other one, if free.
    if (m_front && !m_busy[static_cast<std::size_t>(*m_front)])
        return m_front;
    // Before the first present there is no front and buffer 0 is tried; afterwards 1 - front is
    // the other one.
    const int back = m_front ? 1 - *m_front : 0;
    if (!m_busy[static_cast<std::size_t>(back)])
        return back;
    return std::nullopt;
}

std::span<const PixelRect> BufferPair::begin_drawing() {
    m_taken.clear();
    const std::optional<int> index = next();
    if (!index || m_drawing)
        return {};
    m_drawing = index;
    if (!m_front || *index == *m_front)
        return {};
    DirtyRects& behind = m_behind[static_cast<std::size_t>(*index)];
    // Copied out before the clear, because the returned span points into m_taken. The next call
    // empties m_taken, so the caller must have finished with the span by then.
    m_taken.assign(behind.rects().begin(), behind.rects().end());
    behind.clear();
    return m_taken;
}

void BufferPair::presented(std::span<const PixelRect> rects) {
    // Asked before m_drawing is reset: while that is set, next() answers with the buffer being
    // drawn into.
    const std::optional<int> index = next();
    if (!index)
        return;
    const auto i = static_cast<std::size_t>(*index);
    m_busy[i] = true;
    m_front = *index;
    m_drawing.reset();
    for (const PixelRect& r : rects)
        m_behind[1 - i].add(r, m_bounds);
}

} // namespace selka::ui::wayland
