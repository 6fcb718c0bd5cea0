#pragma once

// The plain rules of the Wayland layer, apart from any connection: the keys and modifiers read
// from the compositor's codes, and which of a window's two pixel buffers to draw into next and
// what to bring over into it first. (Runs of clicks are counted by ui/click_counter.h.)

#include "assets/canvas.h"
#include "ui/dirty_rects.h"
#include "ui/platform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace selka::ui::wayland {

// The key for a Linux input event code (linux/input-event-codes.h), as wl_keyboard reports them:
// Return and the keypad's Enter, Space, Escape; every other code is `other`.
Key key_for_code(std::uint32_t code);

// Our button number (1 left, 2 middle, 3 right) for a Linux button code (BTN_LEFT ...), or 0.
int button_for_code(std::uint32_t code);
// The held-buttons bit of one of our buttons, as `MouseMove`'s Button: 1 left, 2 right, 4 middle.
std::int16_t held_bit(int button);

// The shift state (1 shift, 2 ctrl, 4 alt) from wl_keyboard's depressed and latched modifier
// masks. The masks are indices into the keymap's modifiers; every keymap xkbcommon makes (and so
// every compositor's) lists the eight real modifiers first, in X11's order: Shift, Lock,
// Control, Mod1 (Alt), ...
std::int16_t shift_for_mods(std::uint32_t depressed, std::uint32_t latched);

// The bookkeeping of a window's two buffers. The compositor reads a buffer from the commit it is
// attached in until it releases it, so the window draws into a released one; that buffer then
// lacks whatever was presented in the other since it was last shown itself, which is copied over
// before the program draws its own changes.
class BufferPair {
public:
    // Both buffers are free, as after a resize; buffer 0 holds the window's first picture (its
    // blank face), which buffer 1 lacks whole: it is not drawn into, nor its memory touched,
    // before the compositor holds buffer 0 when the program draws.
    void reset(PixelRect bounds);

    // The buffer to draw into next, or nothing while the compositor holds both.
    std::optional<int> next() const;
    // Draws into `next()` from now until it is presented, even if the other is released
    // meanwhile; returns the rectangles to copy into it from the buffer last presented before
    // drawing (the next call, before the present, returns none: it is up to date).
    std::span<const PixelRect> begin_drawing();
    // `next()` was attached with these rectangles changed; the compositor holds it now.
    void presented(std::span<const PixelRect> rects);
    // The compositor released buffer `index`.
    void released(int index) { m_busy.at(static_cast<std::size_t>(index)) = false; }
    // Buffer `index` (free, and not the one drawn into) gave up its pixels: it lacks the whole
    // picture, as buffer 1 does after a reset.
    void forget(int index);
    bool busy(int index) const { return m_busy.at(static_cast<std::size_t>(index)); }
    // The buffer last presented, or nothing before the first present.
    std::optional<int> front() const { return m_front; }

private:
    PixelRect m_bounds;
    std::array<bool, 2> m_busy{};
    std::optional<int> m_front;
    std::optional<int> m_drawing;
    // What each buffer lacks of the picture last presented.
    std::array<DirtyRects, 2> m_behind;
    std::vector<PixelRect> m_taken;
};

} // namespace selka::ui::wayland
