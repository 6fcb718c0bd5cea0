#pragma once

// The LZW decompressor of GIF image data, on its own: codes in, colour indices or colours out,
// each row written straight to its place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace selka::gif {

// Some encoders write 1 for two-colour images: clear code 2, end code 3, first free entry 4.
constexpr int min_lzw_code_size = 1;
constexpr int max_lzw_code_size = 8;
constexpr int max_code_bits = 12;
constexpr int max_codes = 1 << max_code_bits;

// Elements the decoder keeps behind the end of its output for itself: the value of each literal
// code, and room to copy short strings as one block.
constexpr std::size_t lzw_scratch = (1 << max_lzw_code_size) + 16;

// Where the decoded elements go in the output: the image's rows of `width` elements, `stride`
// elements apart, the top one starting at element `origin`. An interlaced image's data holds its
// rows in four passes (rows 0, 8, 16, ...; then 4, 12, ...; 2, 6, ...; 1, 3, ...); each goes to
// its own place all the same.
struct ImageLayout {
    std::size_t origin = 0;
    std::size_t stride = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    bool interlaced = false;

    std::size_t pixels() const { return width * height; }
    // The output's length up to the image's last element.
    std::size_t extent() const { return height == 0 ? 0 : origin + (height - 1) * stride + width; }
};

// The image row (0 to height - 1) that holds the `n`th row of the data, n < height.
std::size_t image_row(const ImageLayout& layout, std::size_t n);

enum class LzwStatus {
    ok,                 // every element of the image was written
    code_out_of_range,  // a code beyond the next free table entry
    stream_ended_early, // end code or end of data before the image was full
};

struct LzwResult {
    LzwStatus status = LzwStatus::ok;
    std::size_t written = 0; // elements written, in the order of the data
    int clear_codes = 0;     // clear codes seen, the first one included
};

// The first code of `data` other than clear codes, checked without decoding: it must be a
// literal, the only code that can begin an image. `ok` says nothing about the rest of the data;
// it lets a caller hold back an output of the image's size until the data holds a first element.
LzwResult lzw_check_start(std::span<const std::uint8_t> data, int min_code_size);

// Decodes the LZW codes in `data` (the image data sub-blocks joined, without their length bytes)
// with the given minimum code size (1 to 8; the caller checks), writing `colours[index]` for each
// index to its place in `out` as `layout` says, and stopping as soon as the image is full: codes
// after that are ignored. `out` holds the output followed by `lzw_scratch` elements for the
// decoder (out.size() >= layout.extent() + lzw_scratch, and below 2^31: a 16384 x 16384 picture
// is 2^28); elements of the output outside the image's rows are never written. Never reads or
// writes outside `data` and `out`.
LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     std::span<const std::uint32_t, 256> colours, const ImageLayout& layout,
                     std::span<std::uint32_t> out);

// The same, writing the colour indices themselves.
LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     const ImageLayout& layout, std::span<std::uint8_t> out);

// `count` indices in a row into `out`, which is resized to `count`.
LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::size_t count,
                     std::vector<std::uint8_t>& out);

} // namespace selka::gif
