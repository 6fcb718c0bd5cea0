#pragma once

// The built-in files and images of the program, compiled into it: nothing is read at run time.
// Every span refers to constant data that lives as long as the program.

#include <cstdint>
#include <span>

namespace selka {

// The bytes of the three built-in GIF89a pictures.
std::span<const std::uint8_t> background_gif();
std::span<const std::uint8_t> character_gif();
std::span<const std::uint8_t> surfboard_gif();

// One image of the program's icon: width x height pixels, row-major, 0xAARRGGBB with alpha
// either 0 (outside the mask) or 255.
struct IconImage {
    int width;
    int height;
    std::span<const std::uint32_t> argb;
};

// The icon's images in order: 32 x 32 in 2 colours, 32 x 32 in 16 colours, 16 x 16 in 16
// colours.
std::span<const IconImage> icon_images();

} // namespace selka
