#pragma once

// The page's side of the web build, implemented in JavaScript (platforms/web/library.js, which
// calls platforms/web/page.js). Windows are numbered as Toplevel::index(); sizes and positions are
// device pixels; pixels are 0x00RRGGBB.

#include <cstdint>

namespace selka::ui {

// What a piece of the page's input is, in the page's numbers (platforms/web/page.js).
enum class PageKind : std::int32_t {
    motion = 0,
    press = 1,
    release = 2,
    key = 3,
    focused = 4,
    minimized = 5,
    close = 6,
    exposed = 7,
    screen_changed = 8,
    // A press on the page that reaches no window's client area (a title bar, the page around
    // the windows): it ends a run of clicks.
    pressed_elsewhere = 9,
};
enum class PageKey : std::int32_t { other = 0, enter = 1, space = 2, escape = 3 };

// One piece of the page's input, as the page writes it: the fields of Input, `kind` and `key` in
// the page's numbers; `clicks` is counted by the program. A press also carries the event's time
// on the page's clock (ms) and its place on the page (CSS pixels), for the double-click rule.
struct PageInput {
    std::int32_t kind;
    std::int32_t window;
    std::int32_t x;
    std::int32_t y;
    std::int32_t button;
    std::int32_t key;
    std::int32_t buttons;
    std::int32_t shift;
    std::int32_t at;
    std::int32_t page_x;
    std::int32_t page_y;
};

extern "C" {

// `double_click_ms`: the double-click time, which the page also waits at its end before it takes
// input again.
void selka_page_init(std::uint32_t button_face, int double_click_ms);
void selka_page_set_icon(const std::uint32_t* argb, int width, int height);

// `kind`: 0 scene, 1 inventory, 2 message; `owner` a window number or -1; `scale` the program's,
// at which the page draws the window's frame and title bar.
void selka_page_create(int window, int kind, const char* title, int client_width, int client_height,
                       int owner, int scale);
// The program's new scale, and the window's client size at normal size at that scale.
void selka_page_rescale(int window, int client_width, int client_height, int scale);
// The window's outer size, frame and title bar included.
void selka_page_frame_size(int window, int* size);
// The viewport's width and height.
void selka_page_viewport(int* size);
// Where the window's frame goes when it is first shown, from the viewport's top-left corner;
// without it the page chooses.
void selka_page_place(int window, int x, int y);
void selka_page_show(int window);
void selka_page_destroy(int window);
// Writes the client area's width and height.
void selka_page_client_size(int window, int* size);
// Copies the rectangles (x, y, width, height each) of a picture of the window's client area to its
// canvas: `width` x `height` pixels of four bytes each, of which the rectangles' are red, green,
// blue, alpha, as the canvas holds them.
void selka_page_present(int window, const std::uint32_t* rgba, int width, int height,
                        const int* rects, int count);

// The page's clock (performance.now()), ms.
double selka_page_now();
double selka_page_pixel_ratio();
// Takes the oldest queued input into `input`; false when there is none.
bool selka_page_next_input(PageInput* input);
// Returns to the browser until input is queued or, unless `ms` is negative, `ms` have passed.
void selka_page_wait(double ms);
void selka_page_end();
}

} // namespace selka::ui
