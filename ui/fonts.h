#pragma once

// Text for the labels: measuring and drawing one line in a label's font. Laying a caption out
// into lines is plain code on top of this (ui/label_layout.h).

#include "assets/canvas.h"
#include "logic/model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace selka::ui {

// A size in points at `dpi` as whole pixels: the em height a face is set to, at least 1.
inline int pixel_size(float points, float dpi) {
    return std::max(1, static_cast<int>(std::lround(points * dpi / 72.0f)));
}

// `color` over `dst` (both 0x00RRGGBB) with the coverage `alpha`, 0 (none) to 255 (full).
inline std::uint32_t blend(std::uint32_t dst, std::uint32_t color, std::uint32_t alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t d = dst >> shift & 0xFF, c = color >> shift & 0xFF;
        out |= ((c * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

class Fonts {
public:
    virtual ~Fonts() = default;

    // Distance from one line's top to the next, in pixels, for `font` at `dpi`.
    virtual int line_height(const Font& font, float dpi) = 0;
    // Advance width of `text` in pixels, spaces included.
    virtual int text_width(const Font& font, float dpi, std::string_view text) = 0;
    // Draws one line with its top-left at (x, y) in colour 0x00RRGGBB, only inside `clip` and
    // the canvas.
    virtual void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                           float dpi, std::uint32_t color, std::string_view text) = 0;
};

} // namespace selka::ui
