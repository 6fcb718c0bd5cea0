/*
 * Works out the whole-number scale to draw at and the place for a window on the screen. The scale
 * comes from the display's resolution, which may be parsed from text, and is then lowered until
 * the scene's picture fits the usable area. Placement tries a list of positions in order of
 * preference and keeps the first that is clear. Nothing is remembered between calls.
 */
#include "ui/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace selka::ui {

int scale_for_dpi(float dpi) {
    const float scale = std::floor(dpi / layout_dpi + 0.5f);
    // The range is tested before the cast, because converting a float that int cannot hold is
    // undefined. 144 dpi gives floor(1.5 + 0.5) = 2, and 143 dpi gives 1.
    if (!(scale >= 1 && scale <= max_scale))
        return 1; // also NaN
    return static_cast<int>(scale);
}

int scale_to_fit(float dpi, int width, int height) {
    if (width <= 0 || height <= 0)
        return 1;
    int scale = scale_for_dpi(dpi);
    // At 192 dpi an area of 1200 x 1000 starts at 2, needs 1280 pixels across, and drops to 1.
    while (scale > 1 &&
           (scene_picture_width * scale > width || scene_picture_height * scale > height))
        --scale;
    return scale;
}

std::optional<float> parse_dpi(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // The program never changes its locale from "C", so the decimal point is a point.
    const std::string copy(text);
    char* end = nullptr;
    const float dpi = std::strtof(copy.c_str(), &end);
    // The number must reach the end of the text, so "96x" is refused. Zero and negative numbers
    // pass; scale_for_dpi turns them into 1.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(dpi))
        return std::nullopt;
    return dpi;
}

Point place_clear_of(PixelRect area, Rows clear, PixelRect also_clear, int width, int height) {
    auto inside_x = [&](int x) {
        // The near edge is applied last, so a window larger than the area starts at its left edge
        // and overhangs on the right.
        return std::max(area.x, std::min(x, area.right() - width));
    };
    auto inside_y = [&](int y) {
        return std::max(area.y, std::min(y, area.bottom() - height));
    };
    auto covered = [&](int y) {
        return std::max(0, std::min(y + height, clear.bottom) - std::max(y, clear.top));
    };
    const int centred = std::max(area.x, area.x + (area.width - width) / 2);
    if (!also_clear.empty()) {
        const int rows[] = {clear.bottom, std::max(clear.bottom, also_clear.bottom()),
                            clear.top - height, std::min(clear.top, also_clear.y) - height};
        const int columns[] = {centred, also_clear.right(), also_clear.x - width};
        for (int wanted_y : rows) {
            const int y = inside_y(wanted_y);
            // Tested after clamping, which may have pushed the window back over the rows.
            if (covered(y) > 0)
                continue;
            for (int wanted_x : columns) {
                const Point at{inside_x(wanted_x), y};
                if (PixelRect{at.x, at.y, width, height}.intersect(also_clear).empty())
                    return at;
            }
        }
    }
    // A tie goes below. With an area of rows 0 to 100, clear rows 40 to 60 and a height of 50,
    // both places cover 10 rows, so the top is 50.
    const int below = inside_y(clear.bottom), above = inside_y(clear.top - height);
    return {centred, covered(above) < covered(below) ? above : below};
}

} // namespace selka::ui
