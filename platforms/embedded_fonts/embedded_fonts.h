#pragma once

// Label text from the two faces built into the program, Selka Sans and Selka Sans Bold
// (platforms/web/fonts/), rasterized here with stb_truetype. The web build draws its text this
// way, so that every browser shows the same pixels, and with no font look-up or canvas read-back
// before the first frame.
//
// The bold face stands for "MS Sans Serif" and "Arial", the labels' fonts, at every weight, and for
// any other family drawn bold; the regular face for any other family. A text is set glyph by glyph
// from the faces' advances, unkerned, each glyph at the whole pixel nearest its pen position.
// Lines are the faces' ascent plus descent apart, rounded up; the baseline is the ascent, rounded
// up, below the line's top.

#include "ui/fonts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace selka::ui {

class EmbeddedFonts final : public Fonts {
public:
    EmbeddedFonts();
    ~EmbeddedFonts() override;
    EmbeddedFonts(const EmbeddedFonts&) = delete;
    EmbeddedFonts& operator=(const EmbeddedFonts&) = delete;

    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    // Italic, underline and strikethrough are not drawn; no label of the demo uses them.
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;

    // Pixels from a line's top to its baseline.
    int ascent(const Font& font, float dpi);

private:
    struct Face;
    // One glyph at one size: 8-bit coverage, `width` x `height`, its top-left `left` right of
    // the pen and `top` below the baseline (negative: above).
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;
    };

    Face& face(const Font& font) const;
    const Glyph& glyph(Face& face, int pixels, char32_t c);

    std::unique_ptr<Face> m_regular;
    std::unique_ptr<Face> m_bold;
    std::map<std::tuple<const Face*, int, char32_t>, Glyph> m_glyphs;
};

} // namespace selka::ui

namespace selka {

// The faces' TrueType files, as built into the program.
std::span<const std::uint8_t> selka_sans_ttf();
std::span<const std::uint8_t> selka_sans_bold_ttf();

} // namespace selka
