#pragma once

// Twips, pixels and the display's scale. A window is laid out at 15 twips to the pixel, so that
// the scene's rectangles always line up with the pixels of its pictures, and then drawn at one
// whole-number scale: each of those pixels becomes a scale x scale square of the screen.

#include "assets/canvas.h"
#include "logic/model.h"

#include <optional>
#include <span>
#include <string_view>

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

// The resolution the layout is made for, in dots per inch.
inline constexpr float layout_dpi = 96;
// No screen needs more; a resolution that would give more is taken for nonsense.
inline constexpr int max_scale = 10;

// The scale for a display's logical resolution: dpi / 96 rounded to the nearest whole number,
// halves up, at least 1. A resolution that is not a positive number, or would give a scale above
// max_scale, gives 1.
int scale_for_dpi(float dpi);

// The scene's picture, in pixels of the layout: the part of the scene the screen must show whole.
inline constexpr int scene_picture_width = 640;
inline constexpr int scene_picture_height = 480;

// The scale to draw at on a screen of logical resolution `dpi` whose usable area (the monitor's
// work area without panels, or the page's viewport) is `width` x `height` pixels: the largest
// whole number, at most scale_for_dpi(dpi), at which the scene's picture fits the area; at least
// 1. An area that is not positive both ways gives 1.
int scale_to_fit(float dpi, int width, int height);

// A logical resolution as the desktop writes it (Xft.dpi: "96", "192", "144.5"), or nothing when
// the text is not a number of dots per inch.
std::optional<float> parse_dpi(std::string_view text);

// `r` at `scale`: every coordinate and size multiplied.
constexpr PixelRect scaled(const PixelRect& r, int scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

// floor(value / scale) for a positive scale, also for negative values.
constexpr int unscaled(int value, int scale) {
    return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

// Rows of pixels, from `top` up to but not including `bottom`. Empty when top >= bottom.
struct Rows {
    int top = 0;
    int bottom = 0;
    bool operator==(const Rows&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where a window of `width` x `height` pixels (frame included) goes inside `area` so that it
// covers none of the rows `clear` and, where it can, nothing of the rectangles `also_clear` (all
// in screen pixels): its top-left corner. The rows come first, then the rectangles in their
// order: where no place keeps them all clear, the last one is given up, and so on. Below the
// rows where there is room, else above them; each time right next to them, else past one of the
// rectangles too, nearest first; centred across, else beside one of the rectangles. Where no
// place keeps even the rows alone clear, it goes below them, else above, else wherever it covers
// the fewest, centred across. Empty rectangles ask for nothing.
Point place_clear_of(PixelRect area, Rows clear, std::span<const PixelRect> also_clear, int width,
                     int height);
inline Point place_clear_of(PixelRect area, Rows clear, PixelRect also_clear, int width,
                            int height) {
    return place_clear_of(area, clear, std::span(&also_clear, 1), width, height);
}

// A colour written &H00BBGGRR& as a canvas pixel, 0x00RRGGBB.
constexpr std::uint32_t to_canvas_color(Color c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

} // namespace selka::ui
