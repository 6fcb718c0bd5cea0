#pragma once

// A writer of Windows icon files (.ico) with palette images: 1 or 4 bits per pixel, each with
// its AND mask.

#include <cstdint>
#include <span>
#include <vector>

namespace selka::artwork {

// One image of an icon: `size` x `size` pixels 0xAARRGGBB, row-major from the top, with alpha 0
// (outside the mask) or 255; every opaque pixel is one of `palette`'s 2 or 16 colours.
struct IcoImage {
    int size = 0;
    std::span<const std::uint32_t> argb;
    std::span<const std::uint32_t> palette;
};

// The icon file holding `images` in their order. Each is stored as a BITMAPINFOHEADER with twice
// the height, the palette, the colour bitmap and the mask (1 where transparent; a transparent
// pixel's colour is index 0), rows from the bottom, each padded to 32 bits. Empty when an image
// is malformed: a size outside 1 to 256, a palette of another length, a pixel count that is not
// size x size, or an opaque pixel whose colour is not in the palette.
std::vector<std::uint8_t> encode_ico(std::span<const IcoImage> images);

} // namespace selka::artwork
