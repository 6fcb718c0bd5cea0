#pragma once

// A GIF89a writer for single-frame, 256-colour pictures with one Graphic Control Extension.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace selka::artwork {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// One indexed picture: `indices` holds width x height palette indices, row-major from the top.
struct IndexedImage {
    int width = 0;
    int height = 0;
    Palette palette{};
    std::vector<std::uint8_t> indices;
    // The index that is drawn as transparent, if any.
    std::optional<std::uint8_t> transparent;
};

// The LZW image data before it is cut into sub-blocks: the packed code stream (least significant
// bit first) and how many clear codes it holds.
struct LzwStream {
    std::vector<std::uint8_t> bytes;
    int clear_codes = 0;
};

// Compresses 8-bit indices with GIF's LZW (minimum code size 8). The stream starts with a clear
// code and emits another each time the code table reaches 4096 entries.
LzwStream lzw_encode(std::span<const std::uint8_t> indices);

// The complete GIF89a file of `image`: header, logical screen descriptor without a global colour
// table, one Graphic Control Extension (disposal 1, no delay), one full-size image with a local
// table of 256 entries, data sub-blocks of 255 bytes and the trailer.
std::vector<std::uint8_t> encode_gif(const IndexedImage& image);

} // namespace selka::artwork
