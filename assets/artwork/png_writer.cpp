/*
 * Writes a PNG without compressing it. encode_png lays the pixels out as filtered scanlines, wraps
 * them in a zlib stream of stored blocks, and places that stream in a single IDAT chunk between
 * IHDR and IEND. Two checksums cover different data: Adler-32 the raw scanlines, CRC-32 each
 * finished chunk.
 */
#include "assets/artwork/png_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

namespace selka::artwork {
namespace {

// A stored block gives its length in 16 bits, which sets this limit.
constexpr std::size_t max_stored_block = 65535;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // The polynomial is bit-reversed, so bits leave at the low end; crc32 shifts right to
            // match.
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr auto crc_table = make_crc_table();

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The CRC covers the type and the data but not the length, so those two are joined in one buffer
// for crc32.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32be(out, crc32(typed));
}

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c = crc_table[(c ^ b) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    // The largest prime below 65536. Reducing at every step keeps both sums within 16 bits, so
    // they pack into one word without overlapping.
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> argb) {
    // Preconditions for the caller: the pixel loop indexes argb from width and height alone.
    assert(width > 0 && height > 0);
    assert(argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

    // Scanlines with filter type 0, RGBA.
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
            raw.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }

    // zlib stream: header (deflate, 32K window, no dictionary), stored blocks, Adler-32.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // The body runs before the test, so even empty input would produce one final block. For 70000
    // bytes it writes 65535 with flag 0, then 4465 with flag 1.
    do {
        std::size_t n = std::min(max_stored_block, raw.size() - pos);
        bool last = pos + n == raw.size();
        // The low bit marks the final block and the two type bits are 0 for stored; the rest pads
        // to a byte boundary.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated as its ones' complement, low byte first: 4465 is 71 11 in hex,
        // followed by 8E EE.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Big-endian, unlike the block lengths, and taken over the scanlines rather than the block
    // headers.
    put_u32be(z, adler32(raw));

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put_u32be(ihdr, static_cast<std::uint32_t>(width));
    put_u32be(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filter 0, no interlace
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace selka::artwork
