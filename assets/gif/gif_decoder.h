#pragma once

// A GIF87a/GIF89a decoder of our own: the bytes of one file in, the first image out.

#include "assets/picture.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace selka::gif {

// Screens and images past this, in either direction, are refused before anything is allocated.
constexpr int max_dimension = 16384;

enum class GifError {
    truncated,
    bad_signature,
    empty_screen,
    screen_too_large,
    image_too_large,
    unknown_block,
    no_image,
    bad_graphic_control,
    empty_image,
    missing_colour_table,
    bad_min_code_size,
    code_out_of_range,
    too_few_pixels,
};

// A sentence naming what is wrong, for people (tools and tests print it).
std::string_view describe(GifError error);

using GifResult = std::variant<Picture, GifError>;

// What the decoder learnt about the first image, for tests and tools. Filled once the image
// data has been read, even when decoding it then fails.
struct DecodeInfo {
    int clear_codes = 0; // clear codes in the LZW stream, the first one included
    int min_code_size = 0;
    PixelRect image; // the image's rectangle on the logical screen
    bool interlaced = false;
    int global_colours = 0;     // entries of the global colour table; 0 when there is none
    int local_colours = 0;      // entries of the image's own colour table; 0 when there is none
    int transparent_index = -1; // -1 when the transparency flag is clear
    // The most memory the decoder held at one time, in bytes, counted from what it asks for:
    // the image data joined, the picture with the decoder's scratch, and the image's indices
    // when the image reaches past the screen. Its table of codes (32 KB) is on the stack.
    std::size_t allocated_bytes = 0;
};

// Decodes the first image of the GIF file in `bytes` into a picture of the logical screen's size.
// Pixels outside the first image's rectangle are transparent, and so are those whose index is the
// transparent index of a Graphic Control Extension with its transparency flag set. An image that
// reaches past the screen's edge is cut off there.
//
// What it allocates follows the data: nothing of the image's size before the image data shows
// its first pixel, then the picture in memory that is zero (transparent) without being written,
// so only the rows of the image touch their pages; an image reaching past the screen also takes
// one byte per pixel of the image, likewise. Throws only std::bad_alloc, when memory runs out.
GifResult decode_gif(std::span<const std::uint8_t> bytes, DecodeInfo* info = nullptr);

} // namespace selka::gif
