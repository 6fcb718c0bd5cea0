#include "ui/geometry.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace selka::ui {

int scale_for_dpi(float dpi) {
    const float scale = std::floor(dpi / layout_dpi + 0.5f);
    if (!(scale >= 1 && scale <= max_scale))
        return 1; // also NaN
    return static_cast<int>(scale);
}

int scale_to_fit(float dpi, int width, int height) {
    if (width <= 0 || height <= 0)
        return 1;
    int scale = scale_for_dpi(dpi);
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
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(dpi))
        return std::nullopt;
    return dpi;
}

Point place_clear_of(PixelRect area, Rows clear, int width, int height) {
    auto inside = [&](int y) {
        return std::max(area.y, std::min(y, area.bottom() - height));
    };
    auto covered = [&](int y) {
        return std::max(0, std::min(y + height, clear.bottom) - std::max(y, clear.top));
    };
    const int below = inside(clear.bottom), above = inside(clear.top - height);
    const int x = area.x + (area.width - width) / 2;
    return {std::max(area.x, x), covered(above) < covered(below) ? above : below};
}

} // namespace selka::ui
