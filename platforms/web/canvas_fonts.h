#pragma once

// Label text drawn by the page's canvas: the named family in CSS with a fallback to the page's
// sans-serif, sized in whole pixels from points at the given resolution. The browser lays out and
// rasterizes the line; its coverage is blended into our canvas, clipped.

#include "ui/fonts.h"

#include <map>
#include <string>
#include <vector>

namespace selka::ui {

class CanvasFonts final : public Fonts {
public:
    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    // Underline and strikethrough are not drawn; no label of the demo uses them.
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;

    // The CSS font shorthand for `font` at `dpi`, such as `bold 13px "MS Sans Serif", sans-serif`.
    static std::string css_font(const Font& font, float dpi);

private:
    struct Metrics {
        int ascent = 0; // pixels from the line's top to the baseline
        int line_height = 0;
    };
    const Metrics& metrics(const std::string& css);

    std::map<std::string, Metrics> m_metrics;
    std::vector<std::uint8_t> m_coverage;
};

} // namespace selka::ui
