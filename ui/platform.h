#pragma once

// The windowing layer as the program sees it: an interface of ours, implemented once for each
// platform in platforms/ (SDL2, the web page, and headless for tests). Everything is called on
// the one user-interface thread.

#include "assets/canvas.h"
#include "logic/demo.h"
#include "ui/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace selka::ui {

// One of the program's top-level windows: a form of the demo, or the message window that
// ShowMessage opens. A form converts to it implicitly.
class Toplevel {
public:
    constexpr Toplevel(WindowId form) : m_index(static_cast<std::uint8_t>(form)) {}
    static constexpr Toplevel message() { return Toplevel(window_count); }

    // The form it is, or nothing for the message window.
    constexpr std::optional<WindowId> form() const {
        if (m_index < window_count)
            return static_cast<WindowId>(m_index);
        return std::nullopt;
    }
    constexpr std::size_t index() const { return m_index; }
    constexpr bool operator==(const Toplevel&) const = default;

private:
    explicit constexpr Toplevel(std::size_t index) : m_index(static_cast<std::uint8_t>(index)) {}
    std::uint8_t m_index;
};

inline constexpr std::size_t toplevel_count = window_count + 1;

enum class WindowKind : std::uint8_t {
    scene,     // borderless, maximized, no task bar button
    inventory, // an ordinary sizable window with the program's icon and a task bar button
    message,   // a dialog modal for the whole program: fixed size, a close button only, opened
               // centred on its owner, transient for it, and kept above every other window of ours
};

// How a window is made.
struct WindowOptions {
    Toplevel id = WindowId::Form1;
    std::string_view title;
    WindowKind kind = WindowKind::inventory;
    int client_width = 0; // pixels, at normal size
    int client_height = 0;
    // The scale the program draws the contents at. A platform that draws windows' frames itself
    // draws this window's title bar, frame and icon at the same scale; others ignore it.
    int scale = 1;
    // The window this one is placed by: the message window opens centred on it; the inventory
    // opens where it covers none of `keep_clear`. Nothing when there is none.
    std::optional<WindowId> owner{};
    // Rows of the owner that the window should not cover where the platform chooses its place:
    // the rows the ride crosses.
    Rows keep_clear{};
    // A rectangle of the owner, in its client pixels, that the window should not cover either
    // where some place keeps it and the rows clear: the label the player clicks to bring the
    // window back ("Inventory"). Kept clear before `also_clear`. Empty for none.
    PixelRect show_label{};
    // A rectangle of the owner, in its client pixels, that the window should not cover either
    // where some place keeps it clear too (place_clear_of): the hover label. Empty for none.
    PixelRect also_clear{};
};

// The keys the program reads; all others come as `other`.
enum class Key : std::uint8_t { other, enter, space, escape };

// One piece of input, in the order it happened.
struct Input {
    enum class Kind : std::uint8_t {
        motion,    // the pointer moved over `window` to (x, y)
        press,     // a mouse button went down; `clicks` is 2 for the second press of a double click
        release,   // a mouse button went up
        key,       // a key went down while `window` had the keyboard focus
        focused,   // `window` gained the keyboard focus
        minimized, // the user minimized `window`
        close,     // the user asked to close `window` (close button, window manager command)
        exposed,   // `window` must be repainted whole (shown, uncovered or resized)
        quit,      // the program is asked to end (SIGINT, SIGTERM, SIGHUP)
        // The screen changed (a phone turned, a browser window resized, the scene moved to a
        // Wayland output of another scale): dpi() or usable_area() may give something else now,
        // and the program chooses its scale again. Only platforms whose screen can change under
        // a running program report it (the web page, our Wayland client, Win32 on a window's
        // move to a monitor of another DPI); on X11 the scale is chosen once, at start. `window`
        // means nothing here.
        screen_changed,
    };
    Kind kind{};
    Toplevel window = WindowId::Form1;
    int x = 0; // client pixels
    int y = 0;
    int button = 0; // 1 left, 2 middle, 3 right
    int clicks = 0;
    Key key = Key::other;
    std::int16_t buttons_held = 0; // as `MouseMove`'s Button: 1 left, 2 right, 4 middle
    std::int16_t shift = 0;        // as `MouseMove`'s Shift: 1 shift, 2 ctrl, 4 alt
};

class Platform {
public:
    virtual ~Platform() = default;

    // Builds the window, hidden. At most one window per id exists at a time.
    virtual void create_window(const WindowOptions& options) = 0;
    // Shows it (the scene maximized), brings it to the front and gives it the keyboard focus.
    // Called again for a shown window, it only brings it to the front and focuses it.
    virtual void show_window(Toplevel id) = 0;
    // Destroys it at once; no input is reported for it afterwards.
    virtual void destroy_window(Toplevel id) = 0;
    // After `screen_changed`, when the program's scale changed: the window, shown or hidden,
    // gets the client size its contents have at `scale` (the scene goes on filling the screen,
    // a maximized window its place) and its frame is drawn at `scale` as WindowOptions::scale
    // says; it keeps its place on the screen where it still fits. A changed client area is
    // reported as `exposed`. The program calls it for no other reason, so a platform that never
    // reports `screen_changed` can keep this default, which does nothing.
    virtual void rescale_window(Toplevel /*id*/, int /*client_width*/, int /*client_height*/,
                                int /*scale*/) {}

    // The window's client-area pixels at its current size. The view stays valid until the next
    // call to any other method of the platform.
    virtual Canvas canvas(Toplevel id) = 0;
    // Puts the given rectangles of the canvas on screen.
    virtual void present(Toplevel id, std::span<const PixelRect> rects) = 0;

    // The monotonic clock, in milliseconds.
    virtual Millis now() = 0;
    // Waits until input is ready or the clock reaches `until` (with no instant, for input
    // alone), and returns the oldest input, or nothing when the instant came first.
    virtual std::optional<Input> wait_input(std::optional<Millis> until) = 0;

    // The system's button-face colour, 0x00RRGGBB.
    virtual std::uint32_t button_face() const = 0;
    // The desktop's logical resolution in dots per inch, as the user's scaling sets it (never the
    // monitor's physical size); 96 when the desktop reports none. A platform may learn it only
    // with its first window (SDL's X connection comes with it): the program asks again once the
    // scene has been made.
    virtual float dpi() const = 0;
    // The part of the screen the scene opens on that windows may use, in screen pixels: the
    // monitor's work area without panels, or the page's viewport. The program draws at the
    // scale scale_to_fit gives for it and dpi(), read at start and after each `screen_changed`:
    // canvases and input are in pixels of the screen.
    virtual PixelRect usable_area() const = 0;
};

} // namespace selka::ui
