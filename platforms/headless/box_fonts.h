#pragma once

// Fonts for tests: every character is a filled box, so the pixels of a text are easy to find
// and count. A font of S points at D dpi has an em of round(S * D / 72) pixels; each character
// advances `advance(em)` pixels and, unless it is a space, fills a box one pixel narrower than
// its advance and one em high at the top of the line. Lines are em + em / 4 pixels apart.

#include "ui/fonts.h"

namespace selka::ui {

class BoxFonts final : public Fonts {
public:
    static int em(const Font& font, float dpi);
    static int advance(int em) { return em / 2 + 1; }

    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;
};

} // namespace selka::ui
