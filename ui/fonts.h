#pragma once

// Text for the labels: measuring and drawing one line in a label's font. Laying a caption out
// into lines is plain code on top of this (ui/label_layout.h).

#include "assets/canvas.h"
#include "logic/model.h"

#include <string_view>

namespace selka::ui {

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
