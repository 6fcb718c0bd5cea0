// Our PNG files read back chunk by chunk: checksums, the stored deflate blocks and the pixels;
// the packed ones through zlib.

#include "assets/artwork/png_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#ifdef SELKA_HAVE_ZLIB
#include <zlib.h>
#endif

namespace selka::artwork {
namespace {

// A view only: the characters must outlive the span, as the string literals here do. The
// terminating zero is not included.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// PNG integers are big-endian. Indexing is unchecked, so callers must first make sure that four
// bytes exist at `at`.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(PngWriter, ChecksumsMatchTheirReferenceValues) {
    EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
    // With no input only the start values show: 0 for the CRC, and 1 for Adler-32, whose first sum
    // starts at 1 and second at 0.
    EXPECT_EQ(crc32(bytes_of("")), 0u);
    EXPECT_EQ(adler32(bytes_of("Wikipedia")), 0x11E60398u);
    EXPECT_EQ(adler32(bytes_of("")), 1u);
    // Past the point where a sum without the modulus would overflow 16 bits.
    std::vector<std::uint8_t> ones(6000, 0xFF);
    // The first sum is 1 + 6000 * 255 = 1530001, which modulo 65521 is 23018 or 0x59EA, the low
    // half. The second reaches 4590771000, beyond even 32 bits, and reduces to 42135 or 0xA497,
    // the high half.
    EXPECT_EQ(adler32(ones), 0xA49759EAu);
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG file into chunks, checking the signature and every CRC on the way.
std::vector<Chunk> chunks_of(const std::vector<std::uint8_t>& png) {
    std::vector<Chunk> out;
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first, so std::equal never reads past a short file.
    EXPECT_TRUE(png.size() >= 8 && std::equal(signature, signature + 8, png.begin()));
    std::size_t p = 8;
    // 12 bytes is the smallest chunk: length, type and CRC of 4 bytes each, with no data.
    while (p + 12 <= png.size()) {
        std::uint32_t n = be32(png, p);
        if (p + 12 + n > png.size()) {
            ADD_FAILURE() << "chunk runs past the end";
            break;
        }
        // The CRC covers the type and the data but not the length field, hence n + 4 bytes
        // starting after the length.
        std::span<const std::uint8_t> typed(png.data() + p + 4, n + 4);
        EXPECT_EQ(crc32(typed), be32(png, p + 8 + n));
        out.push_back({std::string(typed.begin(), typed.begin() + 4),
                       std::vector<std::uint8_t>(typed.begin() + 4, typed.end())});
        p += 12 + n;
    }
    // Leftover bytes too few for a chunk, or a chunk that overran, leave p short of the end.
    EXPECT_EQ(p, png.size());
    return out;
}

// The raw scanlines of a zlib stream made only of stored blocks.
std::vector<std::uint8_t> inflate_stored(const std::vector<std::uint8_t>& z, int& blocks) {
    std::vector<std::uint8_t> raw;
    EXPECT_GE(z.size(), 6u);
    // The two header bytes, read as one big-endian number, must be a multiple of 31: 78 01 gives
    // 30721 = 31 * 991.
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "zlib header check bits";
    EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
    std::size_t p = 2;
    bool last = false;
    blocks = 0;
    while (!last && p + 5 <= z.size()) {
        last = z[p] & 1;
        // Bit 0 marks the last block and bits 1 and 2 hold the type, 0 for stored. The rest is
        // padding up to the byte boundary where the length begins.
        EXPECT_EQ(z[p] >> 1, 0) << "stored block, byte aligned";
        // Unlike the PNG fields and the Adler-32, deflate's lengths are little-endian. The second
        // is the complement of the first: 5 pairs with 0xFFFA.
        std::size_t len = z[p + 1] | (z[p + 2] << 8);
        std::size_t nlen = z[p + 3] | (z[p + 4] << 8);
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        p += 5;
        if (p + len > z.size()) {
            ADD_FAILURE() << "block runs past the end";
            break;
        }
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
                   z.begin() + static_cast<std::ptrdiff_t>(p + len));
        p += len;
        ++blocks;
    }
    // Fails when the data runs out before a block marked as last.
    EXPECT_TRUE(last);
    EXPECT_EQ(p + 4, z.size()) << "the Adler-32 ends the stream";
    // Guards be32, which would otherwise read past the end. The checksum is over the unpacked
    // bytes, not the stream.
    if (p + 4 == z.size()) {
        EXPECT_EQ(be32(z, p), adler32(raw));
    }
    return raw;
}

TEST(PngWriter, WritesRgbaScanlinesInStoredBlocks) {
    struct Case {
        int width;
        int height;
        int blocks;
    };
    // 128 x 128 RGBA needs 65664 bytes of scanlines: more than one stored block holds.
    for (Case c : {Case{1, 1, 1}, Case{3, 2, 1}, Case{128, 128, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            argb[i] =
                (i % 3 == 0 ? 0u : 0xFF000000u) | static_cast<std::uint32_t>(i * 2654435761u) >> 8;
        }
        const auto chunks = chunks_of(encode_png(c.width, c.height, argb));
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_TRUE(chunks[2].data.empty());
        const auto& ihdr = chunks[0].data;
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(be32(ihdr, 0), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(be32(ihdr, 4), static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()),
                  (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));

        int blocks = 0;
        const auto raw = inflate_stored(chunks[1].data, blocks);
        EXPECT_EQ(blocks, c.blocks);
        ASSERT_EQ(raw.size(), static_cast<std::size_t>(c.height) * (1 + 4 * c.width));
        for (int y = 0; y < c.height; ++y) {
            const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (1 + 4 * c.width);
            ASSERT_EQ(row[0], 0) << "filter type of row " << y;
            for (int x = 0; x < c.width; ++x) {
                std::uint32_t p = argb[static_cast<std::size_t>(y) * c.width + x];
                const std::uint8_t* px = row + 1 + 4 * x;
                ASSERT_EQ(px[0], (p >> 16) & 0xFF);
                ASSERT_EQ(px[1], (p >> 8) & 0xFF);
                ASSERT_EQ(px[2], p & 0xFF);
                ASSERT_EQ(px[3], p >> 24);
            }
        }
    }
}

#ifdef SELKA_HAVE_ZLIB
// The packed form read back by zlib, an independent inflater: the same scanlines as the stored
// form, in far fewer bytes where the picture repeats itself. The cases hold flat areas (matches
// of the pixel before and of the row above), noise (literals of both code lengths), a single
// pixel, and rows too long for a match a row up (beyond deflate's 32768-byte window).
TEST(PngWriter, PackedScanlinesInflateToTheStoredOnes) {
    struct Case {
        int width;
        int height;
        bool noise;
    };
    for (Case c : {Case{1, 1, false}, Case{512, 512, false}, Case{37, 23, true},
                   Case{8200, 3, false}, Case{8200, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            const std::size_t x = i % c.width, y = i / c.width;
            argb[i] = c.noise
                          ? static_cast<std::uint32_t>(i * 2654435761u)
                          : ((x / 16 + y / 16) % 3 == 0 ? 0u : 0xFF000080u + (x / 64) * 0x010000u);
        }
        const auto stored = chunks_of(encode_png(c.width, c.height, argb));
        const auto packed = chunks_of(encode_png_packed(c.width, c.height, argb));
        ASSERT_EQ(packed.size(), 3u);
        EXPECT_EQ(packed[0].data, stored[0].data) << "the same header";
        int blocks = 0;
        const auto raw = inflate_stored(stored[1].data, blocks);
        std::vector<std::uint8_t> inflated(raw.size() + 1);
        uLongf length = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &length, packed[1].data.data(),
                             static_cast<uLong>(packed[1].data.size())),
                  Z_OK);
        inflated.resize(length);
        EXPECT_TRUE(inflated == raw);
        if (!c.noise && c.height > 100) {
            EXPECT_LT(packed[1].data.size(), raw.size() / 50);
        }
    }
}
#endif

} // namespace
} // namespace selka::artwork
