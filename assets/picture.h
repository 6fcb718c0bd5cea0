#pragma once

// Decoded pictures, the three built-in ones, and drawing them into a canvas.

#include "assets/canvas.h"
#include "assets/zeroed_buffer.h"
#include "logic/model.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace selka {

// Pixels in memory that starts transparent (0) without being written.
using PixelBuffer = ZeroedBuffer<std::uint32_t>;

// A decoded picture: row-major pixels, 0xAARRGGBB, where alpha is either 0xFF (opaque) or 0
// (transparent). Owns its pixels; never changes once decoded.
struct Picture {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;

    static constexpr std::uint32_t opaque = 0xFF000000;
};

// A decoded picture of at most 256 colours, kept as one byte a pixel: row-major colour indices
// and the colour of each index, 0xAARRGGBB as in Picture (alpha 0 for a transparent index).
// Owns its indices; never changes once decoded.
struct IndexedPicture {
    static constexpr int max_colours = 256;

    int width = 0;
    int height = 0;
    std::array<std::uint32_t, max_colours> colours{};
    ZeroedBuffer<std::uint8_t> indices;

    std::uint32_t pixel(std::size_t i) const { return colours[indices[i]]; }
};

// The decoded built-in picture of `asset` (not Asset::none). Decoded on first use, kept for the
// life of the program. Always succeeds.
const IndexedPicture& builtin_picture(Asset asset);

// Draws the opaque pixels of `picture` unscaled with its top-left pixel at (x, y), only inside
// `clip` and the canvas; transparent pixels leave the canvas as it was.
void draw_picture(const Canvas& canvas, const Picture& picture, int x, int y, PixelRect clip);
void draw_picture(const Canvas& canvas, const IndexedPicture& picture, int x, int y,
                  PixelRect clip);

// Draws `picture` scaled into `dest` (each axis by its own factor, nearest neighbour), only
// inside `clip` and the canvas; each pixel of `dest` is either a colour of the picture or left
// as it was.
//
// With a `block` above 1, `dest` is in pixels of a canvas `block` times coarser: the picture is
// drawn as it would be there, and each of those pixels becomes a `block` x `block` square of the
// canvas (`clip` stays in the canvas's own pixels).
void draw_picture_scaled(const Canvas& canvas, const Picture& picture, PixelRect dest,
                         PixelRect clip, int block = 1);
void draw_picture_scaled(const Canvas& canvas, const IndexedPicture& picture, PixelRect dest,
                         PixelRect clip, int block = 1);

} // namespace selka
