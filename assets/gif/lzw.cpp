#include "assets/gif/lzw.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace selka::gif {

namespace {

// Strings of up to this many elements are copied as one fixed-size block.
constexpr std::size_t block = 16;
constexpr std::size_t max_literals = 1 << max_lzw_code_size;
static_assert(lzw_scratch == max_literals + block);

// Interlaced images store rows in four passes: each starts at a row and steps by a stride.
constexpr std::array<std::size_t, 4> interlace_start = {0, 4, 2, 1};
constexpr std::array<std::size_t, 4> interlace_stride = {8, 8, 4, 2};

// Where a table entry's string can be copied from, and its length. A literal's string is its own
// element in the literal area behind the output; every other entry's string is the previous
// code's string followed by the first element of the code after it. Where these two lie next to
// each other in one run of the output (see Runs), the entry is just the string's offset in the
// output buffer, so each string is copied from where it was first written instead of being
// rebuilt from a chain of prefixes. The few strings that a run's end splits carry `split` in
// their length and their position in the data instead of an offset. Eight bytes an entry keep
// the whole table in the first-level cache.
struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
constexpr std::uint32_t split = 0x80000000u;

// The elements of an image in the order of its data, and where each goes in the output. A run
// is a stretch of the data that lies in one piece of the output: one row, or the whole image when
// its rows follow each other there.
class Runs {
public:
    explicit Runs(const ImageLayout& layout)
        : m_layout(layout), m_count(layout.pixels()),
          m_run(!layout.interlaced && (layout.width == layout.stride || layout.height == 1)
                    ? m_count
                    : layout.width) {}

    std::size_t count() const { return m_count; }

    struct Place {
        std::size_t offset; // in the output buffer
        std::size_t left;   // elements from there to the end of the run
    };
    // Where the element at position `pos` (< count) of the data goes. Divides, so it is called
    // once a run and for the rare split strings, never for every code.
    Place locate(std::size_t pos) const {
        const std::size_t run = pos / m_run;
        const std::size_t at = pos % m_run;
        return {m_layout.origin + image_row(m_layout, run) * m_layout.stride + at, m_run - at};
    }

private:
    ImageLayout m_layout;
    std::size_t m_count;
    std::size_t m_run;
};

template <typename T>
inline void copy(T* dst, const T* src, std::size_t n) {
    std::memcpy(dst, src, n * sizeof(T));
}

// Copies `n` elements from data position `from` to data position `to` (from < to) element by
// element in the order of the data, across the ends of runs, so that a string may repeat itself
// (a code equal to the next free entry).
template <typename T>
void copy_in_data(T* buf, const Runs& runs, std::size_t from, std::size_t to, std::size_t n) {
    while (n > 0) {
        const Runs::Place src = runs.locate(from);
        const Runs::Place dst = runs.locate(to);
        const std::size_t k = std::min({n, src.left, dst.left});
        for (std::size_t i = 0; i < k; ++i) {
            buf[dst.offset + i] = buf[src.offset + i];
        }
        from += k;
        to += k;
        n -= k;
    }
}

// Copies the `n` elements at `src`, one piece of the buffer, to data position `to` and on across
// the ends of runs. The string lies before `to` in the data, so the two never overlap.
template <typename T>
void copy_to_data(T* buf, const Runs& runs, const T* src, std::size_t to, std::size_t n) {
    while (n > 0) {
        const Runs::Place dst = runs.locate(to);
        const std::size_t k = std::min(n, dst.left);
        copy(buf + dst.offset, src, k);
        src += k;
        to += k;
        n -= k;
    }
}

// The LZW decoder over output elements of type T: colour indices (T = uint8_t) or colours
// (T = uint32_t). `buf` holds the output as `layout` describes it; at `literals_at`, past the
// image's last element, lie `max_literals` elements, the value of each literal code, then
// `block` elements of padding.
template <typename T>
LzwResult decode(std::span<const std::uint8_t> data, int min_code_size, T* const buf,
                 const ImageLayout& layout, const std::size_t literals_at) {
    LzwResult result;
    const Runs runs(layout);
    const std::size_t count = runs.count();
    if (count == 0) {
        return result;
    }
    const int clear_code = 1 << min_code_size;
    const int end_code = clear_code + 1;
    const int first_free = clear_code + 2;

    std::array<Entry, max_codes> table;
    for (int i = 0; i < clear_code; ++i) {
        table[i] = {static_cast<std::uint32_t>(literals_at + i), 1};
    }
    int width = min_code_size + 1;
    int next = first_free;
    // The previous code's string, which ends just before the next element in the data: its
    // offset in the buffer and its length, 0 when there is none (at the start and after a clear
    // code). The length carries `split` when the end of its run came at or before its end, so
    // that the entry made of it and the next element is split; then `prev_at` is its position in
    // the data instead.
    std::size_t prev_at = 0;
    std::size_t prev_len = 0;
    int clear_codes = 0;

    // Where the next element goes, and the end of its run, whose first element lies at
    // position `run_pos` of the data and at `run_start`.
    const Runs::Place first = runs.locate(0);
    T* dst = buf + first.offset;
    T* run_end = dst + first.left;
    T* run_start = dst;
    std::size_t run_pos = 0;
    // Only the slow paths need the position in the data.
    const auto position = [&] {
        return run_pos + static_cast<std::size_t>(dst - run_start);
    };

    const std::uint8_t* const in = data.data();
    const std::size_t in_size = data.size();
    const std::uint64_t total_bits = std::uint64_t{in_size} * 8;
    std::uint64_t bit_pos = 0;
    LzwStatus status = LzwStatus::ok;
    bool full = false;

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
            prev_len = 0;
            continue;
        }
        if (code == end_code) {
            status = LzwStatus::stream_ended_early;
            break;
        }

        const std::size_t left = static_cast<std::size_t>(run_end - dst);
        std::size_t len;
        if (code < next) {
            const Entry entry = table[code];
            len = entry.length;
            if (len <= block && left >= block) {
                // The string ends at or before dst in the data (or lies in the literal area),
                // and its elements are all read before anything is written; the rest of the
                // block is overwritten later. A split string's length is never this small.
                T tmp[block];
                copy(tmp, buf + entry.offset, block);
                copy(dst, tmp, block);
            } else if (len <= left) {
                copy(dst, buf + entry.offset, len);
            } else if (!(len & split)) {
                const std::size_t pos = position();
                copy_to_data(buf, runs, buf + entry.offset, pos, std::min(len, count - pos));
            } else {
                len &= ~split;
                const std::size_t pos = position();
                copy_in_data(buf, runs, entry.offset, pos, std::min(len, count - pos));
            }
        } else if (code == next && prev_len != 0) {
            // The string not yet in the table: the previous one plus its own first element. A
            // split previous string makes this length too large for the fast paths.
            len = prev_len + 1;
            if (len <= left) {
                const T* const src = buf + prev_at;
                if (len <= block && left >= block) {
                    T tmp[block];
                    copy(tmp, src, block);
                    copy(dst, tmp, block);
                    dst[prev_len] = src[0];
                } else {
                    for (std::size_t i = 0; i < len; ++i) {
                        dst[i] = src[i];
                    }
                }
            } else {
                len &= ~split;
                const std::size_t pos = position();
                copy_in_data(buf, runs, pos - (len - 1), pos, std::min(len, count - pos));
            }
        } else {
            status = LzwStatus::code_out_of_range;
            break;
        }

        if (prev_len != 0) {
            if (next < max_codes) {
                table[next] = {static_cast<std::uint32_t>(prev_at),
                               static_cast<std::uint32_t>(prev_len + 1)};
                ++next;
                if (next == 1 << width && width < max_code_bits) {
                    ++width;
                }
            }
        } else if (next == 1 << width) {
            // Only with a minimum code size of 1: its first free entry, 4, already needs a
            // third bit, which the codes take from the second one after a clear code on.
            ++width;
        }

        if (len < left) {
            prev_at = static_cast<std::size_t>(dst - buf);
            prev_len = len;
            dst += len;
        } else {
            // The run ends within this string or right after it.
            const std::size_t pos = position();
            prev_at = pos;
            prev_len = len | split;
            if (len >= count - pos) {
                full = true;
                break;
            }
            const Runs::Place place = runs.locate(pos + len);
            run_pos = pos + len;
            dst = buf + place.offset;
            run_start = dst;
            run_end = dst + place.left;
        }
    }
    result.status = status;
    result.written = full ? count : position();
    result.clear_codes = clear_codes;
    return result;
}

// Puts the literal values into the scratch behind the output and decodes.
template <typename T>
LzwResult decode_into(std::span<const std::uint8_t> data, int min_code_size,
                      const T (&literals)[max_literals], const ImageLayout& layout,
                      std::span<T> out) {
    // Offsets and positions are kept in 32 bits, lengths beside the `split` bit.
    assert(out.size() >= layout.extent() + lzw_scratch && out.size() < split);
    const std::size_t literals_at = out.size() - lzw_scratch;
    copy(out.data() + literals_at, literals, max_literals);
    return decode(data, min_code_size, out.data(), layout, literals_at);
}

} // namespace

std::size_t image_row(const ImageLayout& layout, std::size_t n) {
    if (!layout.interlaced) {
        return n;
    }
    for (std::size_t pass = 0; pass < interlace_start.size(); ++pass) {
        const std::size_t start = interlace_start[pass];
        const std::size_t stride = interlace_stride[pass];
        const std::size_t rows =
            start < layout.height ? (layout.height - start - 1) / stride + 1 : 0;
        if (n < rows) {
            return start + n * stride;
        }
        n -= rows;
    }
    return layout.height;
}

LzwResult lzw_check_start(std::span<const std::uint8_t> data, int min_code_size) {
    const int clear_code = 1 << min_code_size;
    const int width = min_code_size + 1;
    LzwResult result;
    for (std::uint64_t bit = 0; bit + width <= std::uint64_t{data.size()} * 8; bit += width) {
        int code = 0;
        for (int i = 0; i < width; ++i) {
            code |= ((data[(bit + i) >> 3] >> ((bit + i) & 7)) & 1) << i;
        }
        if (code == clear_code) {
            ++result.clear_codes;
            continue;
        }
        result.status = code < clear_code        ? LzwStatus::ok
                        : code == clear_code + 1 ? LzwStatus::stream_ended_early
                                                 : LzwStatus::code_out_of_range;
        return result;
    }
    result.status = LzwStatus::stream_ended_early;
    return result;
}

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     std::span<const std::uint32_t, 256> colours, const ImageLayout& layout,
                     std::span<std::uint32_t> out) {
    std::uint32_t literals[max_literals];
    copy(literals, colours.data(), max_literals);
    return decode_into(data, min_code_size, literals, layout, out);
}

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     const ImageLayout& layout, std::span<std::uint8_t> out) {
    std::uint8_t literals[max_literals];
    for (std::size_t i = 0; i < max_literals; ++i) {
        literals[i] = static_cast<std::uint8_t>(i);
    }
    return decode_into(data, min_code_size, literals, layout, out);
}

LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::size_t count,
                     std::vector<std::uint8_t>& out) {
    out.resize(count + lzw_scratch);
    const LzwResult result =
        lzw_decode(data, min_code_size, {0, count, count, 1, false}, std::span<std::uint8_t>(out));
    out.resize(count);
    return result;
}

} // namespace selka::gif
