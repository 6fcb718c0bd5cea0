/*
 * Measures and draws single lines of text by handing the page a CSS font string and taking back
 * numbers or coverage. The string built from a font and resolution is both what the page is asked
 * with and the key under which line metrics are cached. Drawing needs those metrics first, since
 * the page places text by its baseline while callers give the line's top.
 */
#include "platforms/web/canvas_fonts.h"

#include "platforms/web/page_api.h"

#include <algorithm>
#include <cmath>

namespace selka::ui {

namespace {

// Weights at or above this are drawn bold, as on the desktop.
constexpr int bold_weight = 600;

} // namespace

std::string CanvasFonts::css_font(const Font& font, float dpi) {
    std::string css;
    if (font.italic)
        css += "italic ";
    if (font.weight >= bold_weight)
        css += "bold ";
    css += std::to_string(pixel_size(font.size_points, dpi)) + "px ";
    // Our families are plain names; the page serves a face for each of the program's, and its
    // own "Selka Sans" for the desktop's sans-serif. A generic family is named without quotes.
    if (font.family != "sans-serif")
        css += "\"" + std::string(font.family) + "\", ";
    else
        css += "\"Selka Sans\", ";
    css += "sans-serif";
    return css;
}

// Fonts whose strings match share an entry, so the page is asked once per string. The reference
// stays good as entries are added, because a map's nodes do not move.
const CanvasFonts::Metrics& CanvasFonts::metrics(const std::string& css) {
    if (auto it = m_metrics.find(css); it != m_metrics.end())
        return it->second;
    int m[2] = {0, 0};
    selka_page_font_metrics(css.c_str(), m);
    return m_metrics.emplace(css, Metrics{m[0], m[1]}).first->second;
}

int CanvasFonts::line_height(const Font& font, float dpi) {
    return metrics(css_font(font, dpi)).line_height;
}

int CanvasFonts::text_width(const Font& font, float dpi, std::string_view text) {
    if (text.empty())
        return 0;
    const std::string css = css_font(font, dpi);
    return static_cast<int>(std::lround(
        selka_page_text_width(css.c_str(), text.data(), static_cast<int>(text.size()))));
}

void CanvasFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                            float dpi, std::uint32_t color, std::string_view text) {
    const PixelRect area = clip.intersect(canvas.bounds());
    if (area.empty() || text.empty())
        return;
    const std::string css = css_font(font, dpi);
    const Metrics& m = metrics(css);
    // One byte per pixel of the clipped area, row by row, zeroed so that nothing of an earlier
    // line remains.
    m_coverage.assign(static_cast<std::size_t>(area.width) * area.height, 0);
    // The origin is relative to the clipped area and may be negative: x 4 with the area starting
    // at 10 gives -6.
    selka_page_text_coverage(css.c_str(), text.data(), static_cast<int>(text.size()), x - area.x,
                             y - area.y + m.ascent, area.width, area.height, m_coverage.data());
    const std::uint32_t ink = color & 0xFFFFFF;
    for (int row = 0; row < area.height; ++row) {
        const std::uint8_t* alpha = m_coverage.data() + static_cast<std::size_t>(row) * area.width;
        std::uint32_t* dst = &canvas.at(area.x, area.y + row);
        for (int col = 0; col < area.width; ++col)
            if (alpha[col] != 0)
                dst[col] = alpha[col] == 255 ? ink : blend(dst[col], ink, alpha[col]);
    }
}

} // namespace selka::ui
