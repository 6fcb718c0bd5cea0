#pragma once

// The windowing layer as the program sees it: an interface of ours, implemented on SDL2
// (ui/sdl/) and headless for tests (ui/headless_platform.h). Everything is called on the one
// user-interface thread.

#include "assets/canvas.h"
#include "logic/demo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace selka::ui {

// How a window is made: the scene is borderless, maximized and has no task bar button; the
// inventory is an ordinary sizable window with the program's icon and a task bar button.
struct WindowOptions {
    WindowId id{};
    std::string_view title;
    bool scene = false;
    int client_width = 0; // pixels, at normal size
    int client_height = 0;
};

// One piece of input, in the order it happened.
struct Input {
    enum class Kind : std::uint8_t {
        motion,  // the pointer moved over `window` to (x, y)
        press,   // a mouse button went down; `clicks` is 2 for the second press of a double click
        release, // a mouse button went up
        close,   // the user asked to close `window` (close button, window manager command)
        exposed, // `window` must be repainted whole (shown, uncovered or resized)
        quit,    // the program is asked to end (SIGINT, SIGTERM)
    };
    Kind kind{};
    WindowId window{};
    int x = 0; // client pixels
    int y = 0;
    int button = 0; // 1 left, 2 middle, 3 right
    int clicks = 0;
    std::int16_t buttons_held = 0; // as `MouseMove`'s Button: 1 left, 2 right, 4 middle
    std::int16_t shift = 0;        // as `MouseMove`'s Shift: 1 shift, 2 ctrl, 4 alt
};

class Platform {
public:
    virtual ~Platform() = default;

    // Builds the window, hidden. At most one window per id exists at a time.
    virtual void create_window(const WindowOptions& options) = 0;
    // Shows it (the scene maximized), brings it to the front and activates it.
    virtual void show_window(WindowId id) = 0;
    // Destroys it at once; no input is reported for it afterwards.
    virtual void destroy_window(WindowId id) = 0;

    // The window's client-area pixels at its current size. The view stays valid until the next
    // call to any other method of the platform.
    virtual Canvas canvas(WindowId id) = 0;
    // Puts the given rectangles of the canvas on screen.
    virtual void present(WindowId id, std::span<const PixelRect> rects) = 0;

    // The monotonic clock, in milliseconds.
    virtual Millis now() = 0;
    // Waits until input is ready or the clock reaches `until` (with no instant, for input
    // alone), and returns the oldest input, or nothing when the instant came first.
    virtual std::optional<Input> wait_input(std::optional<Millis> until) = 0;

    // A modal box with the title, the text and one OK button, no icon; returns once dismissed.
    virtual void message_box(std::string_view title, std::string_view text) = 0;

    // The system's button-face colour, 0x00RRGGBB.
    virtual std::uint32_t button_face() const = 0;
    // The display's logical resolution in dots per inch; 96 when the system reports none.
    virtual float dpi() const = 0;
};

} // namespace selka::ui
