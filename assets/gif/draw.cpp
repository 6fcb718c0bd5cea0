#include "assets/picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace selka {

namespace {

// A half-open rectangle in 64-bit coordinates, so that x + width never overflows whatever the
// caller's rectangles hold.
struct Area {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Area to_area(PixelRect r) {
    return {r.x, r.y, std::int64_t{r.x} + r.width, std::int64_t{r.y} + r.height};
}

Area intersect(Area a, Area b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool usable(const Canvas& canvas) {
    return canvas.pixels != nullptr && canvas.width > 0 && canvas.height > 0 &&
           canvas.stride >= canvas.width;
}

// What drawing reads of a picture: its elements (the pixels of a Picture, the indices of an
// IndexedPicture) and the 0xAARRGGBB colour of each element, so that one loop serves both.
const ZeroedBuffer<std::uint32_t>& elements(const Picture& picture) {
    return picture.pixels;
}
const ZeroedBuffer<std::uint8_t>& elements(const IndexedPicture& picture) {
    return picture.indices;
}

struct ArgbOf {
    std::uint32_t operator()(std::uint32_t pixel) const { return pixel; }
};

struct ColourOf {
    const std::uint32_t* colours;
    std::uint32_t operator()(std::uint8_t index) const { return colours[index]; }
};

ArgbOf colour_of(const Picture&) {
    return {};
}
ColourOf colour_of(const IndexedPicture& picture) {
    return {picture.colours.data()};
}

template <typename P>
bool usable(const P& picture) {
    return picture.width > 0 && picture.height > 0 &&
           elements(picture).size() >= static_cast<std::size_t>(picture.width) * picture.height;
}

// Pixel of a canvas row as 0x00RRGGBB when the picture's pixel is opaque, else unchanged.
inline void put(std::uint32_t& target, std::uint32_t source) {
    if (source & Picture::opaque) {
        target = source & 0x00FFFFFF;
    }
}

// The source coordinate of destination offset `d` (0 <= d < dest_size) when `source_size`
// pixels are mapped onto `dest_size`: the source pixel under the destination pixel's centre.
// Both sizes are positive ints, so every product stays below 2^63.
std::int64_t source_of(std::int64_t d, std::int64_t dest_size, std::int64_t source_size) {
    return (d * 2 + 1) * source_size / (dest_size * 2);
}

template <typename P>
void draw_unscaled(const Canvas& canvas, const P& picture, int x, int y, PixelRect clip) {
    if (!usable(canvas) || !usable(picture)) {
        return;
    }
    const Area placed{x, y, std::int64_t{x} + picture.width, std::int64_t{y} + picture.height};
    const Area area = intersect(intersect(to_area(canvas.bounds()), to_area(clip)), placed);
    if (area.empty()) {
        return;
    }
    const auto columns = static_cast<std::size_t>(area.x1 - area.x0);
    const auto colour = colour_of(picture);
    for (std::int64_t dy = area.y0; dy < area.y1; ++dy) {
        const auto* src = elements(picture).data() +
                          static_cast<std::size_t>(dy - y) * picture.width +
                          static_cast<std::size_t>(area.x0 - x);
        std::uint32_t* dst = canvas.pixels + static_cast<std::size_t>(dy) * canvas.stride + area.x0;
        for (std::size_t i = 0; i < columns; ++i) {
            put(dst[i], colour(src[i]));
        }
    }
}

template <typename P>
void draw_scaled(const Canvas& canvas, const P& picture, PixelRect dest, PixelRect clip,
                 int block) {
    if (!usable(canvas) || !usable(picture) || dest.empty() || block < 1) {
        return;
    }
    const Area coarse = to_area(dest);
    const Area fine{coarse.x0 * block, coarse.y0 * block, coarse.x1 * block, coarse.y1 * block};
    const Area area = intersect(intersect(to_area(canvas.bounds()), to_area(clip)), fine);
    if (area.empty()) {
        return;
    }
    // Offsets into `dest`, in its own pixels, of a canvas pixel at or after the rectangle's
    // corner: the division rounds down, as all operands are non-negative.
    auto offset = [block](std::int64_t canvas_at, std::int64_t fine_start) {
        return (canvas_at - fine_start) / block;
    };
    // The area lies inside the canvas, so its width is at most the canvas width.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(area.x1 - area.x0));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::int64_t dx = offset(area.x0 + static_cast<std::int64_t>(i), fine.x0);
        columns[i] = static_cast<std::int32_t>(source_of(dx, dest.width, picture.width));
    }
    const auto colour = colour_of(picture);
    for (std::int64_t cy = area.y0; cy < area.y1; ++cy) {
        const std::int64_t sy = source_of(offset(cy, fine.y0), dest.height, picture.height);
        const auto* src = elements(picture).data() + static_cast<std::size_t>(sy) * picture.width;
        std::uint32_t* dst = canvas.pixels + static_cast<std::size_t>(cy) * canvas.stride + area.x0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            put(dst[i], colour(src[columns[i]]));
        }
    }
}

} // namespace

void draw_picture(const Canvas& canvas, const Picture& picture, int x, int y, PixelRect clip) {
    draw_unscaled(canvas, picture, x, y, clip);
}

void draw_picture(const Canvas& canvas, const IndexedPicture& picture, int x, int y,
                  PixelRect clip) {
    draw_unscaled(canvas, picture, x, y, clip);
}

void draw_picture_scaled(const Canvas& canvas, const Picture& picture, PixelRect dest,
                         PixelRect clip, int block) {
    draw_scaled(canvas, picture, dest, clip, block);
}

void draw_picture_scaled(const Canvas& canvas, const IndexedPicture& picture, PixelRect dest,
                         PixelRect clip, int block) {
    draw_scaled(canvas, picture, dest, clip, block);
}

} // namespace selka
