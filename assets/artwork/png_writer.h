#pragma once

// A minimal PNG writer: 8-bit RGBA, no filtering, deflate with stored (uncompressed) blocks, or
// packed with repeats of the pixel before and of the row above.

#include <cstdint>
#include <span>
#include <vector>

namespace selka::artwork {

// CRC-32 as PNG chunks use it (polynomial 0xEDB88320, initial and final inversion).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Adler-32 as zlib streams end with it.
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

// The PNG file of a width x height picture; `argb` holds 0xAARRGGBB pixels row-major.
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> argb);

// The same picture in one deflate block of fixed Huffman codes, whose matches repeat the pixel
// before or the row above: a picture of flat areas, such as an icon enlarged by a whole number,
// takes a few kilobytes where stored blocks take four bytes a pixel.
std::vector<std::uint8_t> encode_png_packed(int width, int height,
                                            std::span<const std::uint32_t> argb);

} // namespace selka::artwork
