#pragma once

// Twips and pixels. The windows use 15 twips to the pixel at every resolution, so that the
// scene's rectangles always line up with the pixels of its pictures.

#include "assets/canvas.h"
#include "logic/model.h"

namespace selka::ui {

inline constexpr Twips twips_per_pixel = twips_per_pixel_at_96_dpi;

// The twips of a client pixel coordinate (its top-left corner).
constexpr Twips to_twips(int pixels) {
    return static_cast<Twips>(pixels) * twips_per_pixel;
}

// floor(t / twips_per_pixel), also for negative t (integer division truncates towards zero).
constexpr int floor_pixels(Twips t) {
    Twips q = t / twips_per_pixel;
    return static_cast<int>(t % twips_per_pixel < 0 ? q - 1 : q);
}

constexpr int ceil_pixels(Twips t) {
    return -floor_pixels(-t);
}

// The pixels a twips rectangle touches: every pixel that any point of the rectangle lies in.
constexpr PixelRect to_pixels(const Rect& r) {
    int x0 = floor_pixels(r.left), y0 = floor_pixels(r.top);
    int x1 = ceil_pixels(r.right()), y1 = ceil_pixels(r.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

// A colour written &H00BBGGRR& as a canvas pixel, 0x00RRGGBB.
constexpr std::uint32_t to_canvas_color(Color c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

} // namespace selka::ui
