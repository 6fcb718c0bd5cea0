#pragma once

// Pixel buffers and pixel rectangles shared by the decoder's drawing and the windows.

#include <algorithm>
#include <cstdint>

namespace selka {

// A rectangle in pixels. Half-open: it covers x <= px < x + width, y <= py < y + height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr bool contains(int px, int py) const {
        return px >= x && px < right() && py >= y && py < bottom();
    }
    // The common part of both; empty (width or height 0) when they do not meet.
    constexpr PixelRect intersect(const PixelRect& o) const {
        int l = std::max(x, o.x), t = std::max(y, o.y);
        int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return r > l && b > t ? PixelRect{l, t, r - l, b - t} : PixelRect{l, t, 0, 0};
    }
    constexpr bool operator==(const PixelRect&) const = default;
};

// A view of a 32-bit pixel buffer, 0x00RRGGBB per pixel, rows `stride` pixels apart. The
// buffer belongs to whoever made the view.
struct Canvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    constexpr PixelRect bounds() const { return {0, 0, width, height}; }
    std::uint32_t& at(int x, int y) const { return pixels[y * stride + x]; }
};

// Fills the part of `rect` inside the canvas with `color`.
inline void fill(const Canvas& canvas, PixelRect rect, std::uint32_t color) {
    rect = rect.intersect(canvas.bounds());
    for (int y = rect.y; y < rect.bottom(); ++y)
        std::fill_n(&canvas.at(rect.x, y), rect.width, color);
}

// 0x00RRGGBB from 8-bit components.
constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

} // namespace selka
