#pragma once

// Window frames that the program draws itself, for desktops whose window manager draws none: a
// raised grey border, a title bar with the program's icon, the title and its buttons, and the
// client area inside. They look like the in-page windows of the web build.
//
// The frame and its client area share one buffer. Everything here is in pixels of that buffer:
// the frame's metrics are whole pixels of the layout multiplied by the drawing scale, so a
// client area whose size is a multiple of the scale gives a frame whose size is one too. Every
// pixel of the frame is painted opaque (0x00RRGGBB, no shadow, no rounded corners), so the
// buffer needs no alpha channel.

#include "assets/artwork/embedded.h"
#include "assets/canvas.h"
#include "ui/fonts.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace selka::ui {

enum class FrameKind : std::uint8_t {
    inventory, // title bar with icon, minimize, maximize and close; sizable by its border
    message,   // title bar with close alone; fixed size: no resize edges, no icon
};

// What a point of a framed window is.
enum class FramePart : std::uint8_t {
    none, // outside the window, or frame with no action (a fixed border, the seam under the bar)
    client,
    title, // the title bar where it has no button: moves the window
    top,
    bottom,
    left,
    right,
    top_left,
    top_right,
    bottom_left,
    bottom_right,
    minimize,
    maximize, // maximizes, or restores a maximized window
    close,
};

// The edges a resize part moves, as bits: top 1, bottom 2, left 4, right 8 (a corner has two).
// These are also the numbers of xdg-shell's resize edges. 0 for every other part.
std::uint8_t resize_edges(FramePart part);

// The name of the pointer shape for `part` in an X cursor theme ("top_left_corner",
// "right_side", ...); "left_ptr" for every part that does not resize.
std::string_view cursor_name(FramePart part);

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The frame's metrics in pixels of the layout, before scaling.
namespace frame_metrics {
inline constexpr int border = 4; // a 1-pixel bevel, a 1-pixel highlight and 2 of face
inline constexpr int title_height = 18;
inline constexpr int title_gap = 1; // face between the title bar and the client area
inline constexpr int title_padding = 2;
inline constexpr int icon_size = 16;
inline constexpr int button_width = 16;
inline constexpr int button_height = 14;
inline constexpr int button_gap = 3;   // between the items of the bar
inline constexpr int close_margin = 2; // extra room left of the close button
// A corner resizes both ways along this much of each side.
inline constexpr int corner_length = 16;
// The narrowest client area a sizable frame keeps: room for the icon, some title and three
// buttons.
inline constexpr int min_client_width = 96;
inline constexpr int min_client_height = 1;
} // namespace frame_metrics

// Where everything of one frame is. Rectangles are in pixels of the framed buffer, whose
// top-left corner is (0, 0); a part the kind lacks is an empty rectangle.
struct FrameLayout {
    FrameKind kind = FrameKind::inventory;
    int scale = 1;
    bool maximized = false; // shows the restore button and offers no resize edges
    int width = 0;          // the whole window, frame included
    int height = 0;
    int border = 0;
    PixelRect client;
    PixelRect title_bar;
    PixelRect icon;
    PixelRect caption; // where the title is set, clipped
    PixelRect minimize;
    PixelRect maximize;
    PixelRect close;

    // The part at (x, y): buttons first, then the title bar, the resize edges (sizable and not
    // maximized only), the client area, and none for the rest and for points outside.
    FramePart hit(int x, int y) const;
    // The rectangle a button part is drawn in; empty for other parts and absent buttons.
    PixelRect button(FramePart part) const;
    // The frame without the client area, as four rectangles: above it (title bar included),
    // below it, left and right of it. Together they are everything paint_frame draws.
    std::array<PixelRect, 4> frame_rects() const;
    // The client area of the framed buffer `framed` (as large as the layout) as a canvas of its
    // own, sharing the buffer: same stride, its top-left at `client`'s.
    Canvas client_canvas(const Canvas& framed) const;
};

// The frame around a client area of `client_width` x `client_height` pixels at `scale` (1 or
// more). Negative sizes count as 0.
FrameLayout layout_frame(FrameKind kind, int client_width, int client_height, int scale,
                         bool maximized = false);
// The client size that a window of `width` x `height` pixels, frame included, leaves; never
// negative.
FrameSize client_size(FrameKind kind, int width, int height, int scale);
// The smallest window, frame included, of a kind at `scale`: for a sizable frame, the one
// around the smallest client area it keeps.
FrameSize min_frame_size(FrameKind kind, int scale);

// The title bar's font: bold sans-serif of 9 points, 12 pixels at the layout's resolution.
Font frame_title_font();

// What a frame shows besides its layout. A change of the title or of `active` changes the
// title bar alone, so painting `title_bar` again is enough; `pressed` changes one button.
struct FrameState {
    std::string_view title;              // UTF-8; cut with "..." where the bar is too narrow
    bool active = true;                  // the blue bar of the focused window, else grey
    FramePart pressed = FramePart::none; // a button drawn pushed in
    std::uint32_t face = 0xC0C0C0;       // the frame's and the buttons' colour, 0x00RRGGBB
};

// Paints the frame of `layout` into `canvas`, the whole framed buffer, inside `clip` only (by
// default all of it), and never any pixel of the client area. `icons` are the program's icon
// images; the one that scales to the icon's square most evenly is drawn, none when empty. The
// title's text goes through `fonts` at 96 dpi times the scale.
void paint_frame(const Canvas& canvas, const FrameLayout& layout, const FrameState& state,
                 Fonts& fonts, std::span<const IconImage> icons = {},
                 PixelRect clip = {0, 0, 1 << 30, 1 << 30});

// What the window should do after a pointer event on its frame.
struct FrameAction {
    enum class Kind : std::uint8_t {
        none,
        move,   // start a move of the window (on the press, with its serial)
        resize, // start a resize along `edges`
        minimize,
        maximize,    // maximize, or restore when maximized
        close,       // the user asked to close the window
        window_menu, // show the window manager's menu for the window
    };
    Kind kind = Kind::none;
    std::uint8_t edges = 0; // as resize_edges(), for a resize
    // The part of the frame whose look changed (a button pressed in or out): paint it again
    // and put it on screen. Empty when nothing changed.
    PixelRect repaint;
    bool operator==(const FrameAction&) const = default;
};

// The pointer on one window's frame: turns its presses and releases into actions. A frame
// button acts as desktops' buttons do: pressed in on the press, it acts on a release over the
// same button; moved off while held it pops out, and a release elsewhere does nothing. Events
// on the client area are none of its business and give no action.
class FramePointer {
public:
    // A press of `button` (1 left, 2 middle, 3 right) at (x, y); `clicks` is 2 or more for the
    // second press of a double click. A left press on the bar moves the window, a double click
    // there maximizes a sizable one, a right press opens the window menu; a left press on an
    // edge resizes.
    FrameAction press(const FrameLayout& layout, int x, int y, int button, int clicks = 1);
    // A release of `button` at (x, y): the held frame button's action when it is over it.
    FrameAction release(const FrameLayout& layout, int x, int y, int button);
    // The pointer moved to (x, y) (while a button is held, wherever it is).
    FrameAction motion(const FrameLayout& layout, int x, int y);
    // The pointer left the window, or the window lost it: any held frame button is dropped.
    FrameAction cancel(const FrameLayout& layout);

    // A left press went down on a frame button and is not released yet: until it is, the
    // pointer's motion and release belong to the frame, wherever they are.
    bool holding() const { return m_held != FramePart::none; }
    // The frame button to draw pressed in (FrameState::pressed), or none.
    FramePart pressed_look() const { return m_over ? m_held : FramePart::none; }

private:
    FrameAction look_change(const FrameLayout& layout, FramePart before) const;

    FramePart m_held = FramePart::none; // the frame button a left press went down on
    bool m_over = false;                // the pointer is over that button
};

} // namespace selka::ui
