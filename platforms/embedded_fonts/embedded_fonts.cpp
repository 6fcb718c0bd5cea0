/*
 * Measures and draws text from two TrueType faces held in memory. Text goes one code point at a
 * time through the chosen face, whose advances add up in font units and become pixels only at the
 * end or at each glyph's position, so measuring and drawing follow the same pen. Drawing then
 * takes each glyph's coverage from a cache, rasterizing it on first use, and blends it into the
 * canvas inside the clip.
 */
#include "platforms/embedded_fonts/embedded_fonts.h"

#include <array>
#include <cmath>
#include <stdexcept>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace selka::ui {

namespace {

// Weights at or above this are drawn bold, as on the desktop.
constexpr int bold_weight = 600;

// The code point that starts at `text[i]`, moving `i` past it; a byte that starts no valid UTF-8
// sequence stands for U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80       ? 1
                       : lead >> 5 == 6  ? 2
                       : lead >> 4 == 14 ? 3
                       : lead >> 3 == 30 ? 4
                                         : 0;
    // The shift leaves the lead byte's payload bits. For E2 82 AC the length is 3, the mask 0x0F
    // and c starts at 2; the next two bytes make it 0x82, then 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // The length is checked before any following byte is read, so a sequence cut off at the end of
    // the text is never read past it.
    bool valid = length != 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = next >> 6 == 2;
        c = c << 6 | (next & 0x3F);
    }
    // A bad sequence gives up only its first byte, so the loop always moves on and the rest is
    // tried afresh: E2 82 alone gives two U+FFFD.
    i += valid ? length : 1;
    return valid ? c : U'\uFFFD';
}

} // namespace

// A parsed face with its metrics in font units, so one serves every pixel size. stb_truetype keeps
// a pointer into the file's bytes, which must outlive it.
struct EmbeddedFonts::Face {
    stbtt_fontinfo info{};
    int units_per_em = 0;
    int ascent = 0;                      // font units above the baseline
    int descent = 0;                     // font units below it, negative
    std::array<int, 128> ascii_advances; // font units, -1 until looked up

    explicit Face(std::span<const std::uint8_t> file) {
        if (!stbtt_InitFont(&info, file.data(), 0))
            throw std::runtime_error("a built-in face is not a TrueType font");
        // The em size in the head table, stored big-endian; scale() divides by it, hence the check
        // for zero.
        units_per_em = ttUSHORT(info.data + info.head + 18);
        if (units_per_em <= 0)
            throw std::runtime_error("a built-in face has no em size");
        int line_gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
        ascii_advances.fill(-1);
    }
    // Font units to pixels at an em of `pixels`.
    double scale(int pixels) const { return static_cast<double>(pixels) / units_per_em; }
    // The advance of `c`, font units.
    int advance(char32_t c) {
        int* known = c < ascii_advances.size() ? &ascii_advances[c] : nullptr;
        if (known && *known >= 0)
            return *known;
        int advance = 0, bearing = 0;
        // A character the face lacks gets the advance of glyph 0, the missing-glyph box.
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &advance, &bearing);
        if (known)
            *known = advance;
        return advance;
    }
};

EmbeddedFonts::EmbeddedFonts()
    : m_regular(std::make_unique<Face>(selka::selka_sans_ttf())),
      m_bold(std::make_unique<Face>(selka::selka_sans_bold_ttf())) {}

// Defined here, where Face is complete, as unique_ptr needs to delete it.
EmbeddedFonts::~EmbeddedFonts() = default;

EmbeddedFonts::Face& EmbeddedFonts::face(const Font& font) const {
    if (font.family == "MS Sans Serif" || font.family == "Arial" || font.weight >= bold_weight)
        return *m_bold;
    return *m_regular;
}

int EmbeddedFonts::ascent(const Font& font, float dpi) {
    const Face& f = face(font);
    return static_cast<int>(std::ceil(f.ascent * f.scale(pixel_size(font.size_points, dpi))));
}

int EmbeddedFonts::line_height(const Font& font, float dpi) {
    const Face& f = face(font);
    // The descent is negative, so subtracting it adds. With 2048 units to the em, 1854 up and 434
    // down, 13 pixels give 14.52, so 15.
    return static_cast<int>(
        std::ceil((f.ascent - f.descent) * f.scale(pixel_size(font.size_points, dpi))));
}

int EmbeddedFonts::text_width(const Font& font, float dpi, std::string_view text) {
    Face& f = face(font);
    long pen = 0; // font units
    for (std::size_t i = 0; i < text.size();)
        pen += f.advance(next_code_point(text, i));
    // Rounded once for the whole text, so errors of single glyphs don't pile up.
    return static_cast<int>(std::lround(pen * f.scale(pixel_size(font.size_points, dpi))));
}

const EmbeddedFonts::Glyph& EmbeddedFonts::glyph(Face& f, int pixels, char32_t c) {
    const auto key = std::make_tuple(&f, pixels, c);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end())
        return it->second;
    Glyph g;
    const auto scale = static_cast<float>(f.scale(pixels));
    const int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(c));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f.info, index, scale, scale, &x0, &y0, &x1, &y1);
    // A glyph without an outline stays 0 x 0 and is cached too.
    if (x1 > x0 && y1 > y0) {
        g = {x0, y0, x1 - x0, y1 - y0, {}};
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
        stbtt_MakeGlyphBitmap(&f.info, g.coverage.data(), g.width, g.height, g.width, scale, scale,
                              index);
    }
    // Map nodes don't move, so the returned reference outlasts later insertions.
    return m_glyphs.emplace(key, std::move(g)).first->second;
}

void EmbeddedFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                              float dpi, std::uint32_t color, std::string_view text) {
    const PixelRect area = clip.intersect(canvas.bounds());
    if (area.empty() || text.empty())
        return;
    Face& f = face(font);
    const int pixels = pixel_size(font.size_points, dpi);
    const double scale = f.scale(pixels);
    const int baseline = y + ascent(font, dpi);
    const std::uint32_t ink = color & 0xFFFFFF;
    long pen = 0; // font units
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = next_code_point(text, i);
        // Each glyph at the whole pixel nearest its pen position.
        const int left = x + static_cast<int>(std::floor(pen * scale + 0.5));
        pen += f.advance(c);
        if (c == U' ')
            continue;
        const Glyph& g = glyph(f, pixels, c);
        const PixelRect box =
            PixelRect{left + g.left, baseline + g.top, g.width, g.height}.intersect(area);
        for (int row = box.y; row < box.bottom(); ++row) {
            // Starts at the glyph's own row, since clipping may have cut rows off its top.
            const std::uint8_t* alpha =
                g.coverage.data() + static_cast<std::size_t>(row - baseline - g.top) * g.width;
            std::uint32_t* dst = &canvas.at(0, row);
            for (int col = box.x; col < box.right(); ++col) {
                const std::uint8_t a = alpha[col - left - g.left];
                if (a != 0)
                    dst[col] = a == 255 ? ink : blend(dst[col], ink, a);
            }
        }
    }
}

} // namespace selka::ui
