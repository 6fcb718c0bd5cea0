/*
 * Builds an icon file in two passes. encode_ico first has encode_image validate each picture and
 * turn it into a self-contained block of header, palette, colour bits and mask, then writes the
 * directory and appends the blocks. The encoding must come first because each directory entry
 * needs its block's length and the running file offset. Multi-byte fields all go through the
 * little-endian put helpers.
 */
#include "assets/artwork/ico_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace selka::artwork {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::size_t info_header_size = 40;

// Maps any palette length other than 2 to 4 bits, so it relies on encode_image having rejected
// lengths besides 2 and 16.
int bits_per_pixel(const IcoImage& image) {
    return image.palette.size() == 2 ? 1 : 4;
}

// Bytes per row, rounded up to a multiple of four: 16 pixels take 8 bytes at 4 bits and 4 bytes,
// not 2, at 1 bit.
std::size_t stride(int width, int bits) {
    return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

// The image as it is stored in the file, from its BITMAPINFOHEADER on; nothing if malformed.
std::optional<std::vector<std::uint8_t>> encode_image(const IcoImage& image) {
    const int size = image.size;
    // The range test comes first, so size x size is computed only for sizes up to 256.
    if (size < 1 || size > 256 || (image.palette.size() != 2 && image.palette.size() != 16) ||
        image.argb.size() != static_cast<std::size_t>(size) * size) {
        return std::nullopt;
    }
    const int bits = bits_per_pixel(image);
    const std::size_t colour_stride = stride(size, bits);
    const std::size_t mask_stride = stride(size, 1);
    // Both buffers start zeroed: pixels are ORed in, and row padding is left at 0.
    std::vector<std::uint8_t> colours(colour_stride * size);
    std::vector<std::uint8_t> mask(mask_stride * size);
    for (int y = 0; y < size; ++y) {
        const std::size_t row = static_cast<std::size_t>(size - 1 - y); // bottom-up
        for (int x = 0; x < size; ++x) {
            const std::uint32_t pixel = image.argb[static_cast<std::size_t>(y) * size + x];
            std::uint8_t index = 0;
            if ((pixel >> 24) == 0) {
                mask[row * mask_stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                // The comparison includes alpha, so palette entries must carry 0xFF to match. With
                // duplicate colours the first index wins.
                const auto found = std::find(image.palette.begin(), image.palette.end(), pixel);
                if ((pixel >> 24) != 0xFF || found == image.palette.end()) {
                    return std::nullopt;
                }
                index = static_cast<std::uint8_t>(found - image.palette.begin());
            }
            // At 4 bits, pixel 4 starts at bit 16 and is shifted by 4 into the high half of byte
            // 2; pixel 5 starts at bit 20 and fills the low half.
            const int bit = x * bits; // from the most significant bit of each byte
            colours[row * colour_stride + bit / 8] |=
                static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
        }
    }

    std::vector<std::uint8_t> out;
    put_u32(out, info_header_size);
    put_u32(out, static_cast<std::uint32_t>(size));
    put_u32(out, static_cast<std::uint32_t>(size * 2)); // the colour bitmap and the mask
    put_u16(out, 1);                                    // planes
    put_u16(out, static_cast<std::uint32_t>(bits));
    put_u32(out, 0); // no compression
    // Counts the two bitmaps but not the palette: 128 + 64 = 192 for 16 x 16 at 4 bits.
    put_u32(out, static_cast<std::uint32_t>(colours.size() + mask.size()));
    put_u32(out, 0); // no resolution
    put_u32(out, 0);
    put_u32(out, 0); // all 2^bits colours used
    put_u32(out, 0); // all important
    for (std::uint32_t c : image.palette) {
        out.push_back(static_cast<std::uint8_t>(c));       // blue
        out.push_back(static_cast<std::uint8_t>(c >> 8));  // green
        out.push_back(static_cast<std::uint8_t>(c >> 16)); // red
        out.push_back(0);
    }
    out.insert(out.end(), colours.begin(), colours.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

} // namespace

std::vector<std::uint8_t> encode_ico(std::span<const IcoImage> images) {
    std::vector<std::vector<std::uint8_t>> stored;
    for (const IcoImage& image : images) {
        auto bytes = encode_image(image);
        if (!bytes) {
            // One malformed image discards the whole icon. An empty list is no failure and yields
            // just the 6-byte header.
            return {};
        }
        stored.push_back(std::move(*bytes));
    }

    std::vector<std::uint8_t> out;
    put_u16(out, 0); // reserved
    put_u16(out, 1); // an icon, not a cursor
    put_u16(out, static_cast<std::uint32_t>(images.size()));
    // Offsets count from the start of the file, so the first block follows the whole directory: at
    // 38 for two images. The blocks must be appended in the same order as the entries.
    std::size_t offset = header_size + entry_size * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IcoImage& image = images[i];
        out.push_back(static_cast<std::uint8_t>(image.size % 256)); // 0 stands for 256
        out.push_back(static_cast<std::uint8_t>(image.size % 256));
        out.push_back(static_cast<std::uint8_t>(image.palette.size()));
        out.push_back(0); // reserved
        put_u16(out, 1);  // planes
        put_u16(out, static_cast<std::uint32_t>(bits_per_pixel(image)));
        put_u32(out, static_cast<std::uint32_t>(stored[i].size()));
        put_u32(out, static_cast<std::uint32_t>(offset));
        offset += stored[i].size();
    }
    for (const auto& bytes : stored) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace selka::artwork
