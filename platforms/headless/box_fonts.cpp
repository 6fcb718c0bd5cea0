/*
 * Measures and paints text by counting UTF-8 lead bytes, with no font file; both use the same em
 * and advance, so a measured width is exactly how far drawing moves.
 */
#include "platforms/headless/box_fonts.h"

#include <algorithm>
#include <cmath>

namespace selka::ui {

namespace {

bool starts_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80; // not a UTF-8 continuation byte
}

} // namespace

int BoxFonts::em(const Font& font, float dpi) {
    return pixel_size(font.size_points, dpi);
}

int BoxFonts::line_height(const Font& font, float dpi) {
    int e = em(font, dpi);
    // The quarter is rounded down: an em of 18 gives 18 + 4 = 22.
    return e + e / 4;
}

int BoxFonts::text_width(const Font& font, float dpi, std::string_view text) {
    auto characters = std::count_if(text.begin(), text.end(), starts_character);
    return static_cast<int>(characters) * advance(em(font, dpi));
}

void BoxFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                         float dpi, std::uint32_t color, std::string_view text) {
    int e = em(font, dpi), step = advance(e);
    // Rows are filled straight into the canvas, so boxes must be cut to its bounds first.
    clip = clip.intersect(canvas.bounds());
    for (char c : text) {
        // Continuation bytes neither paint nor advance, so a two-byte character gets one box.
        if (!starts_character(c))
            continue;
        if (c != ' ') {
            // An em of 16 steps 9 and fills 8, leaving a one pixel gap.
            PixelRect box = PixelRect{x, y, step - 1, e}.intersect(clip);
            for (int py = box.y; py < box.bottom(); ++py)
                std::fill_n(&canvas.at(box.x, py), box.width, color);
        }
        x += step;
    }
}

} // namespace selka::ui
