/*
 * Picks a whole-number scale from a display's resolution and space, reads a resolution from text,
 * and finds a place for a window clear of given rows and rectangles. The functions keep no state.
 * Limits are settled by falling back, to scale 1 or to the least covering place, while unreadable
 * text gives no value.
 */
#include "ui/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace selka::ui {

int scale_for_dpi(float dpi) {
    // Halves round up: 1.5 times layout_dpi gives 2.
    const float scale = std::floor(dpi / layout_dpi + 0.5f);
    if (!(scale >= 1 && scale <= max_scale))
        return 1; // also NaN
    return static_cast<int>(scale);
}

int scale_to_fit(float dpi, int width, int height) {
    if (width <= 0 || height <= 0)
        return 1;
    int scale = scale_for_dpi(dpi);
    // Stops at 1 even if the picture still does not fit.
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
    // Text left after the number is refused, but zero and negatives pass; scale_for_dpi turns
    // those into 1.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(dpi))
        return std::nullopt;
    return dpi;
}

Point place_clear_of(PixelRect area, Rows clear, std::span<const PixelRect> also_clear, int width,
                     int height) {
    // The outer max wins, so a window wider than the area starts at its left edge.
    auto inside_x = [&](int x) {
        return std::max(area.x, std::min(x, area.right() - width));
    };
    auto inside_y = [&](int y) {
        return std::max(area.y, std::min(y, area.bottom() - height));
    };
    // Rows of `clear` hidden by a window at y: with rows 100 to 200, y 150 and height 100, that is
    // 50.
    auto covered = [&](int y) {
        return std::max(0, std::min(y + height, clear.bottom) - std::max(y, clear.top));
    };
    const int centred = std::max(area.x, area.x + (area.width - width) / 2);
    std::vector<PixelRect> keep;
    for (const PixelRect& r : also_clear)
        if (!r.empty())
            keep.push_back(r);
    // All of them first, then one fewer each time, giving up the last.
    for (; !keep.empty(); keep.pop_back()) {
        std::vector<int> below{clear.bottom}, above{clear.top - height}, columns{centred};
        for (const PixelRect& r : keep) {
            below.push_back(std::max(clear.bottom, r.bottom()));
            above.push_back(std::min(clear.top, r.y) - height);
            columns.push_back(r.right());
            columns.push_back(r.x - width);
        }
        // Nearest to the rows first on each side, with every place below tried before those above.
        std::sort(below.begin(), below.end());
        std::sort(above.begin(), above.end(), std::greater<>());
        below.insert(below.end(), above.begin(), above.end());
        for (int wanted_y : below) {
            const int y = inside_y(wanted_y);
            // Clamping into the area can push a place back over the rows.
            if (covered(y) > 0)
                continue;
            for (int wanted_x : columns) {
                const PixelRect window{inside_x(wanted_x), y, width, height};
                if (std::all_of(keep.begin(), keep.end(),
                                [&](const PixelRect& r) { return window.intersect(r).empty(); }))
                    return {window.x, window.y};
            }
        }
    }
    // Nothing fitted, so the side hiding fewer rows wins, and a tie goes below.
    const int below = inside_y(clear.bottom), above = inside_y(clear.top - height);
    return {centred, covered(above) < covered(below) ? above : below};
}

} // namespace selka::ui
