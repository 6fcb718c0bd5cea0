#include "assets/gif/lzw.h"

#include <array>
#include <cstring>

namespace selka::gif {

namespace {

// Strings of up to this many elements are copied as one fixed-size block.
constexpr std::size_t block = 16;
constexpr std::size_t max_literals = 1 << max_lzw_code_size;

// Where a table entry's string can be copied from (an offset into the output buffer) and its
// length. A literal's string is its own element in the literal area behind the output; every
// other entry's string is the previous code's string followed by the first element of the code
// after it, and these two lie next to each other in the output, so each string is copied from
// where it was first written instead of being rebuilt from a chain of prefixes. Eight bytes an
// entry keep the whole table in the first-level cache.
struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

template <typename T>
inline void copy(T* dst, const T* src, std::size_t n) {
    std::memcpy(dst, src, n * sizeof(T));
}

// The LZW decoder over output elements of type T: colour indices (T = uint8_t) or colours
// (T = uint32_t). `buf` holds `size` elements of output followed by the literal area:
// `max_literals` elements, the value of each literal code, then `block` elements of padding.
template <typename T>
LzwResult decode(std::span<const std::uint8_t> data, int min_code_size, T* const buf,
                 const std::size_t size) {
    LzwResult result;
    if (size == 0) {
        return result;
    }
    const int clear_code = 1 << min_code_size;
    const int end_code = clear_code + 1;
    const int first_free = clear_code + 2;

    std::array<Entry, max_codes> table;
    for (int i = 0; i < clear_code; ++i) {
        table[i] = {static_cast<std::uint32_t>(size + i), 1};
    }
    int width = min_code_size + 1;
    int next = first_free;
    bool has_prev = false;
    std::size_t prev_pos = 0;
    std::size_t prev_len = 0;
    int clear_codes = 0;

    const std::uint8_t* const in = data.data();
    const std::size_t in_size = data.size();
    const std::uint64_t total_bits = std::uint64_t{in_size} * 8;
    std::uint64_t bit_pos = 0;
    std::size_t pos = 0;
    LzwStatus status = LzwStatus::ok;

    for (;;) {
        if (bit_pos + width > total_bits) {
            status = LzwStatus::stream_ended_early;
            break;
        }
        const std::size_t byte = bit_pos >> 3;
        std::uint64_t word = 0;
        if (in_size - byte >= 8) {
            std::memcpy(&word, in + byte, 8);
        } else {
            for (std::size_t i = byte; i < in_size; ++i) {
                word |= std::uint64_t{in[i]} << ((i - byte) * 8);
            }
        }
        const int code = static_cast<int>((word >> (bit_pos & 7)) & ((1u << width) - 1));
        bit_pos += width;

        if (code == clear_code) {
            ++clear_codes;
            width = min_code_size + 1;
            next = first_free;
            has_prev = false;
            continue;
        }
        if (code == end_code) {
            status = LzwStatus::stream_ended_early;
            break;
        }

        T* const dst = buf + pos;
        const std::size_t room = size - pos;
        std::size_t len;
        if (code < next) {
            const Entry entry = table[code];
            const T* const src = buf + entry.offset;
            len = entry.length;
            if (len <= block && room >= block) {
                // The string ends at or before dst (or lies in the literal area), so its
                // elements are all read before anything is written; the rest of the block is
                // overwritten later.
                T tmp[block];
                copy(tmp, src, block);
                copy(dst, tmp, block);
            } else {
                copy(dst, src, len < room ? len : room);
            }
        } else if (code == next && has_prev) {
            // The string not yet in the table: the previous one plus its own first element.
            const T* const src = buf + prev_pos;
            len = prev_len + 1;
            if (len <= block && room >= block) {
                T tmp[block];
                copy(tmp, src, block);
                copy(dst, tmp, block);
                dst[prev_len] = src[0];
            } else {
                const std::size_t n = len < room ? len : room;
                for (std::size_t i = 0; i < n; ++i) {
                    dst[i] = src[i];
                }
            }
        } else {
            status = LzwStatus::code_out_of_range;
            break;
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
        prev_pos = pos;
        prev_len = len;

        if (len >= room) {
            pos = size;
            break;
        }
        pos += len;
    }
    result.status = status;
    result.written = pos;
    result.clear_codes = clear_codes;
    return result;
}

// Sizes `out` for decoding with the literal area behind the output, decodes, and cuts the
// literal area off again (which keeps the allocation).
template <typename T>
LzwResult decode_into(std::span<const std::uint8_t> data, int min_code_size,
                      const T (&literals)[max_literals], std::size_t count, std::vector<T>& out) {
    out.resize(count + max_literals + block);
    copy(out.data() + count, literals, max_literals);
    const LzwResult result = decode(data, min_code_size, out.data(), count);
    out.resize(count);
    return result;
}

} // namespace

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::size_t count,
                     std::vector<std::uint8_t>& out) {
    std::uint8_t literals[max_literals];
    for (std::size_t i = 0; i < max_literals; ++i) {
        literals[i] = static_cast<std::uint8_t>(i);
    }
    return decode_into(data, min_code_size, literals, count, out);
}

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     std::span<const std::uint32_t, 256> colours, std::size_t count,
                     std::vector<std::uint32_t>& out) {
    std::uint32_t literals[max_literals];
    copy(literals, colours.data(), max_literals);
    return decode_into(data, min_code_size, literals, count, out);
}

} // namespace selka::gif
