/*
 * Takes a GIF apart in two passes. The first follows the block structure from header to trailer,
 * copies the fields into a GifWalk and joins the image's data sub-blocks into one byte string. The
 * second splits that string into codes, tracking only how large a decoder's table would be. A
 * structural error ends the walk early with a reason in `error`, and the fields read so far are
 * kept; callers should look at `error` before they trust the rest.
 */
#pragma once

// A structural reader of GIF files for the tests: it records every block and the LZW codes of
// the one image, with the width each code was read at. It builds no string table; widths come
// from the table size alone, which is all a decoder needs to know to split the codes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace selka::artwork::testing {

struct Code {
    int value;
    int bits;
    int table_size; // entries in the decoder's table when the code was read
};

struct Extension {
    std::uint8_t label = 0;
    std::vector<std::vector<std::uint8_t>> blocks;
};

// Many defaults, such as 0xFF and -1, are values the tests do not expect, so a field that was
// never read does not pass for a correct one.
struct GifWalk {
    std::string error; // empty when the file was walked to its trailer
    std::string signature;
    int width = 0;
    int height = 0;
    std::uint8_t screen_packed = 0xFF;
    std::uint8_t background_index = 0xFF;
    std::uint8_t aspect = 0xFF;
    std::vector<Extension> extensions;
    int images = 0;
    int image_left = -1, image_top = -1, image_width = -1, image_height = -1;
    std::uint8_t image_packed = 0;
    std::vector<std::uint8_t> local_table;
    int min_code_size = -1;
    std::vector<int> sub_block_sizes;
    std::vector<std::uint8_t> data;
    std::vector<Code> codes;
    bool trailer = false;
    std::size_t bytes_after_trailer = 0;
};

inline GifWalk walk_gif(std::span<const std::uint8_t> f) {
    GifWalk w;
    std::size_t p = 0;
    auto need = [&](std::size_t n) {
        return p + n <= f.size();
    };
    // Little-endian and without a range check of its own; need() must have covered both bytes.
    auto u16 = [&](std::size_t at) {
        return f[at] | (f[at + 1] << 8);
    };
    auto fail = [&](const char* why) {
        w.error = why;
        return w;
    };
    if (!need(13)) {
        return fail("short header");
    }
    w.signature.assign(f.begin(), f.begin() + 6);
    w.width = u16(6);
    w.height = u16(8);
    w.screen_packed = f[10];
    w.background_index = f[11];
    w.aspect = f[12];
    p = 13;
    if (w.screen_packed & 0x80) {
        // Skips a global table without storing it; size bits of 7 mean 3 << 8 = 768 bytes. If that
        // runs past the end, the loop below does not start and the result is "no trailer".
        p += 3u << ((w.screen_packed & 7) + 1);
    }
    // Succeeds only on the zero-length block that ends a chain. Running out of bytes first, or
    // inside a block, is a failure.
    auto read_blocks = [&](std::vector<std::vector<std::uint8_t>>& out) {
        while (need(1)) {
            std::size_t n = f[p++];
            if (n == 0) {
                return true;
            }
            if (!need(n)) {
                return false;
            }
            out.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(p),
                             f.begin() + static_cast<std::ptrdiff_t>(p + n));
            p += n;
        }
        return false;
    };
    while (need(1)) {
        std::uint8_t b = f[p++];
        if (b == 0x3B) {
            w.trailer = true;
            w.bytes_after_trailer = f.size() - p;
            break;
        }
        if (b == 0x21) {
            if (!need(1)) {
                return fail("short extension");
            }
            Extension e;
            e.label = f[p++];
            if (!read_blocks(e.blocks)) {
                return fail("short extension blocks");
            }
            w.extensions.push_back(std::move(e));
        } else if (b == 0x2C) {
            if (!need(9)) {
                return fail("short image descriptor");
            }
            // With several images the descriptor fields and the table describe the last one, while
            // the data of all is appended; callers check that the count is 1.
            ++w.images;
            w.image_left = u16(p);
            w.image_top = u16(p + 2);
            w.image_width = u16(p + 4);
            w.image_height = u16(p + 6);
            w.image_packed = f[p + 8];
            p += 9;
            if (w.image_packed & 0x80) {
                std::size_t n = 3u << ((w.image_packed & 7) + 1);
                if (!need(n)) {
                    return fail("short local table");
                }
                w.local_table.assign(f.begin() + static_cast<std::ptrdiff_t>(p),
                                     f.begin() + static_cast<std::ptrdiff_t>(p + n));
                p += n;
            }
            if (!need(1)) {
                return fail("no code size");
            }
            w.min_code_size = f[p++];
            std::vector<std::vector<std::uint8_t>> blocks;
            if (!read_blocks(blocks)) {
                return fail("short image data");
            }
            // Codes run across sub-block borders, so the data has to be joined before it can be
            // split. The sizes are kept separately for the layout check.
            for (const auto& block : blocks) {
                w.sub_block_sizes.push_back(static_cast<int>(block.size()));
                w.data.insert(w.data.end(), block.begin(), block.end());
            }
        } else {
            return fail("unknown block");
        }
    }
    if (!w.trailer) {
        return fail("no trailer");
    }

    // Split the codes: 9 bits after a clear code, one more each time the table reaches a
    // power of two, never more than 12.
    if (w.min_code_size == 8) {
        constexpr int clear = 256, end = 257;
        int bits = 9, size = 258;
        bool first = true;
        std::size_t bit = 0;
        // Stops when fewer bits remain than a code needs, so a stream without an end code simply
        // ends with its last whole code.
        while (bit + bits <= w.data.size() * 8) {
            int v = 0;
            for (int i = 0; i < bits; ++i, ++bit) {
                // The first bit read is the lowest one of the code: a clear code at the start, 256
                // in 9 bits, is a byte of 0 followed by a byte with its low bit set.
                v |= ((w.data[bit / 8] >> (bit % 8)) & 1) << i;
            }
            w.codes.push_back({v, bits, size});
            if (v == clear) {
                bits = 9;
                size = 258;
                first = true;
                continue;
            }
            if (v == end) {
                break;
            }
            // The first code after a clear has no predecessor to extend and so adds no entry. A
            // full table stays at 4096.
            if (!first && size < 4096) {
                ++size;
            }
            first = false;
            // Tested after the growth, so the wider size applies from the next code on: the 255th
            // data code brings the table to 512 and the next is read at 10 bits.
            if (size == (1 << bits) && bits < 12) {
                ++bits;
            }
        }
    }
    return w;
}

} // namespace selka::artwork::testing
