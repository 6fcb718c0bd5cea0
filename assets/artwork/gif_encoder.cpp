#include "assets/artwork/gif_encoder.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace selka::artwork {
namespace {

constexpr int min_code_size = 8;
constexpr int clear_code = 1 << min_code_size;
constexpr int end_code = clear_code + 1;
constexpr int first_free_code = clear_code + 2;
constexpr int max_code_bits = 12;
constexpr int table_limit = 1 << max_code_bits;
constexpr std::size_t max_sub_block = 255;

// Packs variable-width codes least significant bit first.
class BitWriter {
public:
    void write(int code, int bits) {
        m_acc |= static_cast<std::uint32_t>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_acc & 0xFF));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    std::vector<std::uint8_t> finish() {
        if (m_count > 0) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_acc & 0xFF));
        }
        m_acc = 0;
        m_count = 0;
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_acc = 0;
    int m_count = 0;
};

// The string table: (prefix code, next index) -> code, open addressing with linear probing.
// It never holds more than 4096 - 258 strings, so at 8192 slots a probe stays short.
class CodeTable {
public:
    CodeTable() { reset(); }
    void reset() { m_slots.fill(empty); }
    // The code of prefix + c, or 0 when the table lacks it (no string has a code below 258).
    int find(int prefix, std::uint8_t c) const {
        std::uint32_t key = key_of(prefix, c);
        for (std::size_t i = hash(key);; i = (i + 1) & mask) {
            if (m_slots[i] == empty) {
                return 0;
            }
            if ((m_slots[i] >> 12) == key) {
                return static_cast<int>(m_slots[i] & 0xFFF);
            }
        }
    }
    void add(int prefix, std::uint8_t c, int code) {
        std::uint32_t key = key_of(prefix, c);
        std::size_t i = hash(key);
        while (m_slots[i] != empty) {
            i = (i + 1) & mask;
        }
        m_slots[i] = (key << 12) | static_cast<std::uint32_t>(code);
    }

private:
    static constexpr std::size_t slot_count = 8192;
    static constexpr std::size_t mask = slot_count - 1;
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;
    // 12 bits of prefix and 8 of index: 20 bits, stored above the 12-bit code.
    static std::uint32_t key_of(int prefix, std::uint8_t c) {
        return (static_cast<std::uint32_t>(prefix) << 8) | c;
    }
    static std::size_t hash(std::uint32_t key) { return (key * 2654435761u >> 19) & mask; }

    std::array<std::uint32_t, slot_count> m_slots;
};

void put_u16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

} // namespace

LzwStream lzw_encode(std::span<const std::uint8_t> indices) {
    LzwStream result;
    BitWriter writer;
    CodeTable table;
    int bits = min_code_size + 1;
    int size = first_free_code;

    writer.write(clear_code, bits);
    result.clear_codes = 1;
    if (indices.empty()) {
        writer.write(end_code, bits);
        result.bytes = writer.finish();
        return result;
    }

    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        std::uint8_t c = indices[i];
        if (int code = table.find(prefix, c); code != 0) {
            prefix = code;
            continue;
        }
        writer.write(prefix, bits);
        table.add(prefix, c, size);
        ++size;
        if (size == table_limit) {
            // The table is full: start over before another code would need a 13th bit.
            writer.write(clear_code, bits);
            ++result.clear_codes;
            table.reset();
            size = first_free_code;
            bits = min_code_size + 1;
        } else if (size > (1 << bits)) {
            ++bits;
        }
        prefix = c;
    }
    writer.write(prefix, bits);
    // The decoder adds an entry for the code just written; the end code is read at the width
    // that entry brings.
    if (size + 1 > (1 << bits) && bits < max_code_bits) {
        ++bits;
    }
    writer.write(end_code, bits);
    result.bytes = writer.finish();
    return result;
}

std::vector<std::uint8_t> encode_gif(const IndexedImage& image) {
    assert(image.width > 0 && image.height > 0 && image.width <= 0xFFFF && image.height <= 0xFFFF);
    assert(image.indices.size() == static_cast<std::size_t>(image.width) * image.height);

    std::vector<std::uint8_t> out;
    for (char ch : std::string_view("GIF89a")) {
        out.push_back(static_cast<std::uint8_t>(ch));
    }
    // Logical screen descriptor: no global colour table, background index 0, no aspect ratio.
    put_u16(out, image.width);
    put_u16(out, image.height);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);

    // Graphic Control Extension: disposal 1 (leave in place), no user input, no delay.
    constexpr std::uint8_t disposal_leave = 1 << 2;
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    out.push_back(disposal_leave | (image.transparent ? 1 : 0));
    put_u16(out, 0);
    out.push_back(image.transparent.value_or(0));
    out.push_back(0);

    // Image descriptor at 0,0, full size, local colour table of 2^(7+1) entries, not interlaced.
    constexpr std::uint8_t local_table_256 = 0x80 | 7;
    out.push_back(0x2C);
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, image.width);
    put_u16(out, image.height);
    out.push_back(local_table_256);
    for (const Rgb& entry : image.palette) {
        out.push_back(entry.r);
        out.push_back(entry.g);
        out.push_back(entry.b);
    }

    out.push_back(min_code_size);
    LzwStream lzw = lzw_encode(image.indices);
    for (std::size_t pos = 0; pos < lzw.bytes.size(); pos += max_sub_block) {
        std::size_t n = std::min(max_sub_block, lzw.bytes.size() - pos);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), lzw.bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                   lzw.bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

} // namespace selka::artwork
