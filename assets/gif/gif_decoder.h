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
    no_transparent_index, // decode_gif_indexed only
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

using IndexedGifResult = std::variant<IndexedPicture, GifError>;

// The same picture as decode_gif gives, pixel for pixel, kept as indices (one byte a pixel, a
// quarter of the memory) with `colours` from the image's colour table: the transparent index,
// if any, and indices past the table's end are as decode_gif shows them. The screen's pixels
// outside the image need an index of their own that shows transparent: index 0 when the image
// does not use it, else the transparent index, else an index the image does not use; an image
// that leaves part of the screen bare and uses all 256 indices without a transparent one is
// refused with GifError::no_transparent_index. Allocates as decode_gif does, at one byte a pixel.
IndexedGifResult decode_gif_indexed(std::span<const std::uint8_t> bytes,
                                    DecodeInfo* info = nullptr);

} // namespace selka::gif
