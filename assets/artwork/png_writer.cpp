/*
 * Turns a picture of 0xAARRGGBB pixels into a complete PNG file in memory, with its scanlines
 * either stored verbatim or packed by deflate. Both encoders first build the same raw scanlines,
 * then wrap them in a zlib stream that ends with the Adler-32 of those raw bytes, not of the
 * packed ones. One shared function then puts the signature and chunks around that stream. Calls
 * share nothing but constant tables.
 */
#include "assets/artwork/png_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

namespace selka::artwork {
namespace {

// A stored block gives its length in 16 bits, so longer data has to be split.
constexpr std::size_t max_stored_block = 65535;

// Entry n is what eight shift steps make of byte n, which lets crc32 take a whole byte per lookup.
// For n = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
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

// The length counts `data` alone while the CRC covers type and data, so the two are joined before
// the sum is taken. PNG needs `type` to be exactly four characters.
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
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result. Empty input gives 1.
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

namespace {

// The scanlines of a picture with filter type 0, RGBA.
std::vector<std::uint8_t> scanlines(int width, int height, std::span<const std::uint32_t> argb) {
    assert(width > 0 && height > 0);
    assert(argb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> raw;
    // Each row is one filter byte and four bytes a pixel: 32 x 32 pixels make 32 x 129 = 4128
    // bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            // Alpha moves from the top byte to the end: 0xFF000080 is written as 00 00 80 FF.
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
            raw.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    return raw;
}

// The PNG file around a zlib stream of the scanlines.
std::vector<std::uint8_t> png_file(int width, int height, const std::vector<std::uint8_t>& z) {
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

// Writes a deflate stream's bits, least significant first.
class BitWriter {
public:
    // Keeps a reference, so `out` must outlive the writer. Bits wait in m_byte until eight are
    // there, so anything appended to `out` directly has to come after flush.
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    // `count` bits of `value`, lowest first: header fields and extra bits.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1);
        }
    }
    // A Huffman code of `count` bits, its highest bit first.
    void code(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bit((value >> i) & 1);
        }
    }
    // Pads a partial byte with zero bits. On a byte boundary it adds nothing, so no stray byte
    // gets in front of the checksum.
    void flush() {
        if (m_used > 0) {
            m_out.push_back(m_byte);
            m_byte = 0;
            m_used = 0;
        }
    }

private:
    void bit(std::uint32_t b) {
        m_byte = static_cast<std::uint8_t>(m_byte | (b << m_used));
        if (++m_used == 8) {
            flush();
        }
    }

    std::vector<std::uint8_t>& m_out;
    std::uint8_t m_byte = 0;
    int m_used = 0;
};

// A literal, the end of the block (256) or a length code (257 to 285) in the fixed Huffman code.
void fixed_symbol(BitWriter& w, int symbol) {
    // The ranges keep the codes prefix-free: 7-bit codes fill the space below 0x30, 8-bit ones run
    // from 0x30 to 0xC7, and 9-bit ones start at 0x190, whose top eight bits are 0xC8.
    if (symbol < 144) {
        w.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.code(0x190 + (symbol - 144), 9);
    } else if (symbol < 280) {
        w.code(symbol - 256, 7);
    } else {
        w.code(0xC0 + (symbol - 280), 8);
    }
}

// Entry i belongs to symbol 257 + i: the shortest length it stands for, with length_extra giving
// the number of bits that add to it. Length 258 has its own last entry without extra bits.
constexpr int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distance_base[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::size_t max_match = 258;
constexpr std::size_t max_distance = 32768;

// Needs a length of 3 to 258 and a distance of 1 to 32768; smaller values would run the searches
// below index 0. Length 20 picks base 19, so symbol 269 and extra value 1 in two bits; distance
// 129 picks code 14 and extra value 0 in six bits.
void fixed_match(BitWriter& w, std::size_t length, std::size_t distance) {
    int l = 28;
    while (length_base[l] > static_cast<int>(length)) {
        --l;
    }
    fixed_symbol(w, 257 + l);
    w.bits(static_cast<std::uint32_t>(length) - length_base[l], length_extra[l]);
    int d = 29;
    while (distance_base[d] > static_cast<int>(distance)) {
        --d;
    }
    w.code(static_cast<std::uint32_t>(d), 5);
    w.bits(static_cast<std::uint32_t>(distance) - distance_base[d], distance_extra[d]);
}

std::size_t match_length(const std::vector<std::uint8_t>& raw, std::size_t at,
                         std::size_t distance) {
    // The first row has no row above and so yields 0 here. Rows wider than 8191 pixels exceed the
    // window and never match by row.
    if (distance > at || distance > max_distance) {
        return 0;
    }
    const std::size_t limit = std::min(max_match, raw.size() - at);
    std::size_t n = 0;
    // The match may run into the bytes it is itself producing, as a decoder copies byte by byte;
    // distance 4 can thus repeat one pixel up to 258 bytes.
    while (n < limit && raw[at + n] == raw[at + n - distance]) {
        ++n;
    }
    return n;
}

} // namespace

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint32_t> argb) {
    const std::vector<std::uint8_t> raw = scanlines(width, height, argb);

    // zlib stream: header (deflate, 32K window, no dictionary), stored blocks, Adler-32.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min(max_stored_block, raw.size() - pos);
        bool last = pos + n == raw.size();
        // The whole byte holds the last-block bit, the two zero type bits and the padding to the
        // byte boundary that stored blocks need.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // Deflate repeats the length as its one's complement, low byte first.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    put_u32be(z, adler32(raw));
    return png_file(width, height, z);
}

std::vector<std::uint8_t> encode_png_packed(int width, int height,
                                            std::span<const std::uint32_t> argb) {
    const std::vector<std::uint8_t> raw = scanlines(width, height, argb);
    // The row distance includes the filter byte, so it lands on the same byte one row up.
    const std::size_t pixel = 4, row = raw.size() / static_cast<std::size_t>(height);

    // zlib stream: header, one deflate block with the fixed Huffman codes, Adler-32. Each step
    // takes the longer of two matches, the pixel before and the same place a row up, or else a
    // literal.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    BitWriter w(z);
    w.bits(1, 1); // the last block
    w.bits(1, 2); // fixed codes
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t by_pixel = match_length(raw, at, pixel);
        const std::size_t by_row = match_length(raw, at, row);
        const std::size_t best = std::max(by_pixel, by_row);
        // Deflate has no match shorter than 3. A white 2 x 2 picture becomes five literals, a
        // match of 4 at distance 4, then one of 9 at distance 9.
        if (best >= 3) {
            fixed_match(w, best, by_row >= by_pixel ? row : pixel);
            at += best;
        } else {
            fixed_symbol(w, raw[at]);
            ++at;
        }
    }
    // The end symbol must precede the flush, and the flush the checksum, which starts on a byte
    // boundary.
    fixed_symbol(w, 256);
    w.flush();
    put_u32be(z, adler32(raw));
    return png_file(width, height, z);
}

} // namespace selka::artwork
