#include "assets/gif/lzw.h"

#include <array>
#include <cstring>

namespace selka::gif {

namespace {

// Where the string of a table entry was first written to the output, and its length. Every
// entry's string is the previous code's string followed by the first index of the code after
// it, and these two lie next to each other in the output, so each string can be copied from
// there instead of being rebuilt from a chain of prefixes.
struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

} // namespace

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     std::span<std::uint8_t> out) {
    LzwResult result;
    const std::size_t size = out.size();
    if (size == 0) {
        return result;
    }
    const int clear_code = 1 << min_code_size;
    const int end_code = clear_code + 1;
    const int first_free = clear_code + 2;

    std::array<Entry, max_codes> table;
    int width = min_code_size + 1;
    int next = first_free;
    bool has_prev = false;
    std::size_t prev_pos = 0;
    std::size_t prev_len = 0;

    const std::uint8_t* in = data.data();
    const std::uint8_t* const in_end = in + data.size();
    std::uint8_t* const o = out.data();
    std::size_t pos = 0;
    std::uint64_t bits = 0;
    int bit_count = 0;

    for (;;) {
        if (bit_count < width) {
            while (bit_count <= 56 && in != in_end) {
                bits |= std::uint64_t{*in++} << bit_count;
                bit_count += 8;
            }
            if (bit_count < width) {
                result.status = LzwStatus::stream_ended_early;
                break;
            }
        }
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bit_count -= width;

        if (code == clear_code) {
            ++result.clear_codes;
            width = min_code_size + 1;
            next = first_free;
            has_prev = false;
            continue;
        }
        if (code == end_code) {
            result.status = LzwStatus::stream_ended_early;
            break;
        }

        const std::size_t cur_pos = pos;
        std::size_t len;
        if (code < clear_code) {
            o[pos++] = static_cast<std::uint8_t>(code);
            len = 1;
        } else {
            std::size_t src;
            if (code < next) {
                src = table[code].offset;
                len = table[code].length;
            } else if (code == next && has_prev) {
                // The string not yet in the table: the previous one plus its own first index.
                src = prev_pos;
                len = prev_len + 1;
            } else {
                result.status = LzwStatus::code_out_of_range;
                break;
            }
            const std::size_t distance = pos - src;
            if (len <= 8 && distance >= 8 && size - pos >= 8) {
                std::memcpy(o + pos, o + src, 8);
                pos += len;
            } else {
                const std::size_t n = len < size - pos ? len : size - pos;
                if (distance >= n) {
                    std::memcpy(o + pos, o + src, n);
                } else {
                    for (std::size_t i = 0; i < n; ++i) {
                        o[pos + i] = o[src + i];
                    }
                }
                pos += n;
            }
        }

        if (has_prev && next < max_codes) {
            table[next] = {static_cast<std::uint32_t>(prev_pos),
                           static_cast<std::uint32_t>(prev_len + 1)};
            ++next;
            if (next == 1 << width && width < max_code_bits) {
                ++width;
            }
        }
        has_prev = true;
        prev_pos = cur_pos;
        prev_len = len;

        if (pos >= size) {
            pos = size;
            break;
        }
    }
    result.written = pos;
    return result;
}

} // namespace selka::gif
