// The format of the files our encoder writes, read back byte by byte, and round trips of
// awkward inputs through giflib.

#include "assets/artwork/art.h"
#include "assets/artwork/gif_encoder.h"
#include "assets/artwork/tests/gif_walk.h"
#include "assets/artwork/tests/giflib_oracle.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace selka::artwork {
namespace {

using testing::Code;
using testing::giflib_decode;
using testing::GifWalk;
using testing::walk_gif;

// With 8-bit pixels the values 0 to 255 stand for themselves, and the two control codes take the
// next numbers; the first free table entry is 258.
constexpr int clear_code = 256;
constexpr int end_code = 257;
// After a clear code the table holds 258 entries; each code but the first adds one, and the
// clear comes when the encoder's table (one entry ahead of the decoder's) reaches 4096.
constexpr int codes_per_full_table = 4096 - 258;

// A file that cannot be opened yields an empty vector, not an error, so the caller has to check
// for that.
std::vector<std::uint8_t> read_committed(const std::string& name) {
    std::ifstream in(std::string(SELKA_ARTWORK_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pseudo-random indices from a fixed seed (xorshift), `colours` distinct values.
std::vector<std::uint8_t> noise(std::size_t n, int colours, std::uint32_t seed) {
    // `seed` is a by-value copy, so equal arguments give equal noise and two tests can use the
    // same picture. It must not be zero: xorshift would stay at zero and every pixel would be 0.
    std::vector<std::uint8_t> out(n);
    for (auto& v : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Gives values from 0 to colours - 1; `colours` must lie between 1 and 256 for them to fit
        // a byte.
        v = static_cast<std::uint8_t>(seed % static_cast<std::uint32_t>(colours));
    }
    return out;
}

IndexedImage image_of(int width, int height, std::vector<std::uint8_t> indices,
                      std::optional<std::uint8_t> transparent = std::nullopt) {
    IndexedImage image{width, height, {}, std::move(indices), transparent};
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, so no two entries are alike and a shifted or swapped table is
        // noticed. Entry 200, for instance, is (200, 55, 100).
        image.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i / 2)};
    }
    return image;
}

// Every structural fact of our files that does not depend on the picture.
void expect_layout(const GifWalk& w, int width, int height, bool transparent,
                   std::uint8_t transparent_index) {
    // After a failed walk the remaining fields are only partly filled, so nothing more is
    // compared. A fatal failure leaves this helper alone; the calling test carries on.
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.signature, "GIF89a");
    EXPECT_EQ(w.width, width);
    EXPECT_EQ(w.height, height);
    EXPECT_EQ(w.screen_packed, 0) << "no global colour table, resolution and sort fields 0";
    EXPECT_EQ(w.background_index, 0);
    EXPECT_EQ(w.aspect, 0);

    ASSERT_EQ(w.extensions.size(), 1u) << "exactly one extension, the Graphic Control Extension";
    const auto& gce = w.extensions[0];
    EXPECT_EQ(gce.label, 0xF9);
    ASSERT_EQ(gce.blocks.size(), 1u);
    ASSERT_EQ(gce.blocks[0].size(), 4u);
    const auto& g = gce.blocks[0];
    // Bits 2 to 4 hold the disposal method, bit 1 the user input flag and bit 0 the transparency
    // flag. The byte is therefore 4 for an opaque picture and 5 for one with a transparent index.
    EXPECT_EQ((g[0] >> 2) & 7, 1) << "disposal: leave in place";
    EXPECT_EQ((g[0] >> 1) & 1, 0) << "no user input";
    EXPECT_EQ(g[0] & 1, transparent ? 1 : 0);
    EXPECT_EQ(g[0] & 0xE0, 0) << "reserved bits";
    EXPECT_EQ(g[1] | (g[2] << 8), 0) << "no delay";
    EXPECT_EQ(g[3], transparent ? transparent_index : 0);

    EXPECT_EQ(w.images, 1);
    EXPECT_EQ(w.image_left, 0);
    EXPECT_EQ(w.image_top, 0);
    EXPECT_EQ(w.image_width, width);
    EXPECT_EQ(w.image_height, height);
    // Bit 7 announces the local table and the low three bits, 7, give 2 to the power 7 + 1 = 256
    // entries, hence the 768 bytes checked next.
    EXPECT_EQ(w.image_packed, 0x87) << "local table of 256, not interlaced, not sorted";
    EXPECT_EQ(w.local_table.size(), 768u);
    EXPECT_EQ(w.min_code_size, 8);

    ASSERT_FALSE(w.sub_block_sizes.empty());
    // Only the last sub-block may be short: 600 bytes of data must be split into 255, 255 and 90.
    for (std::size_t i = 0; i + 1 < w.sub_block_sizes.size(); ++i) {
        ASSERT_EQ(w.sub_block_sizes[i], 255) << "sub-block " << i;
    }
    EXPECT_GE(w.sub_block_sizes.back(), 1);
    EXPECT_LE(w.sub_block_sizes.back(), 255);

    EXPECT_TRUE(w.trailer);
    EXPECT_EQ(w.bytes_after_trailer, 0u);
}

// What a checked code stream looked like, handed back so that each test can set its own limits on
// it.
struct StreamShape {
    int clear_codes = 0;
    int max_bits = 0;
};

// The code stream: a clear code first, the end code last and nothing after it but padding,
// every code within the table, and a clear exactly when the table fills, never later.
StreamShape expect_code_stream(const GifWalk& w) {
    StreamShape shape;
    EXPECT_FALSE(w.codes.empty());
    // front() and back() need at least one code, and EXPECT_FALSE above does not stop the
    // function.
    if (w.codes.empty()) {
        return shape;
    }
    EXPECT_EQ(w.codes.front().value, clear_code);
    EXPECT_EQ(w.codes.back().value, end_code);
    std::size_t used_bits = 0;
    int since_clear = 0;
    for (std::size_t i = 0; i < w.codes.size(); ++i) {
        const Code& c = w.codes[i];
        used_bits += static_cast<std::size_t>(c.bits);
        shape.max_bits = std::max(shape.max_bits, c.bits);
        if (c.value == clear_code) {
            ++shape.clear_codes;
            // The opening clear has no codes before it. Each later one must follow exactly 4096 -
            // 258 = 3838 data codes; an early clear fails as well as a late one.
            if (i > 0) {
                EXPECT_EQ(since_clear, codes_per_full_table) << "clear code " << shape.clear_codes;
            }
            since_clear = 0;
            continue;
        }
        // The end code does not count as data, and it may stand nowhere but in the last place.
        if (c.value == end_code) {
            EXPECT_EQ(i + 1, w.codes.size());
            continue;
        }
        EXPECT_LT(c.table_size, 4096) << "code " << i << " written while the table is full";
        // A code may name an entry of the table or, after the first, the one being made.
        EXPECT_LE(c.value, since_clear == 0 ? 255 : c.table_size) << "code " << i;
        ++since_clear;
    }
    // The run after the last clear ends with the picture, so it may be shorter than a full table
    // but not longer.
    EXPECT_LE(since_clear, codes_per_full_table);
    EXPECT_LT(used_bits, w.data.size() * 8 + 1);
    // Together with the line above this allows 0 to 7 padding bits: 20 bits of codes fit 3 bytes,
    // while a fourth byte fails because 20 + 8 is not more than 32.
    EXPECT_GT(used_bits + 8, w.data.size() * 8) << "no whole byte after the end code";
    EXPECT_LE(shape.max_bits, 12);
    return shape;
}

struct CommittedCase {
    const char* file;
    int width;
    int height;
    bool transparent;
    std::uint8_t transparent_index;
    // The count depends on how well the picture compresses, so the large background gets a range.
    // The two small pictures must get by with the opening clear alone.
    int min_clear_codes;
    int max_clear_codes;
};

void PrintTo(const CommittedCase& c, std::ostream* os) {
    *os << c.file;
}

class CommittedGif : public ::testing::TestWithParam<CommittedCase> {};

TEST_P(CommittedGif, HasTheFixedLayout) {
    const CommittedCase& c = GetParam();
    const auto bytes = read_committed(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    const GifWalk w = walk_gif(bytes);
    // The walker checks the bytes against the format and giflib then decodes them independently,
    // so an error would have to satisfy both readers.
    expect_layout(w, c.width, c.height, c.transparent, c.transparent_index);
    const StreamShape shape = expect_code_stream(w);
    EXPECT_GE(shape.clear_codes, c.min_clear_codes);
    EXPECT_LE(shape.clear_codes, c.max_clear_codes);

    const auto decoded = giflib_decode(bytes);
    ASSERT_TRUE(decoded.has_value()) << "giflib reads " << c.file;
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->colours, 256);
    // giflib reports -1, its NO_TRANSPARENT_COLOR, when the transparency flag is off.
    EXPECT_EQ(decoded->transparent, c.transparent ? c.transparent_index : -1);
}

INSTANTIATE_TEST_SUITE_P(Files, CommittedGif,
                         ::testing::Values(CommittedCase{"background.gif", 640, 480, false, 0, 12,
                                                         24},
                                           CommittedCase{"character.gif", 56, 114, true, 12, 1, 1},
                                           CommittedCase{"surfboard.gif", 118, 62, true, 14, 1, 1}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // The name is cut at the dot because googletest does not accept dots
                             // in test names.
                             return name.substr(0, name.find('.'));
                         });

TEST(GifEncoder, PicturesDecodeToTheDrawnIndices) {
    // Encodes the pictures afresh, so this holds for the drawing code as it is now, whatever the
    // committed files contain. Only the indices are compared, not the colours.
    for (const IndexedImage& image : {draw_background(), draw_character(), draw_surfboard()}) {
        const auto decoded = giflib_decode(encode_gif(image));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->indices, image.indices);
    }
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    std::vector<std::uint8_t> indices;
};

// Inputs that push the code widths, the table resets and the sub-block split.
std::vector<RoundTripCase> round_trip_cases() {
    std::vector<RoundTripCase> cases;
    // The shortest stream: clear, 7 and end at 9 bits each, 27 bits in 4 bytes.
    cases.push_back({"one pixel", 1, 1, {7}});
    // Runs of one colour make LZW use the entry that is just being made: after the first 3 the
    // next code is 258, which the decoder has not stored yet.
    cases.push_back({"one colour", 300, 200, std::vector<std::uint8_t>(60000, 3)});
    cases.push_back({"every index once", 256, 1, noise(256, 256, 1)});
    {
        // The same 256 values 64 times over: the first pass has no repeats to shorten, and the
        // later ones can reuse what it put in the table.
        std::vector<std::uint8_t> ramp(256 * 64);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            ramp[i] = static_cast<std::uint8_t>(i % 256);
        }
        cases.push_back({"repeated ramp", 256, 64, ramp});
    }
    cases.push_back({"noise of 256 colours, many clears", 320, 240, noise(320 * 240, 256, 2)});
    cases.push_back({"noise of 3 colours", 200, 150, noise(200 * 150, 3, 3)});
    return cases;
}

TEST(GifEncoder, RoundTripsThroughGiflib) {
    for (const RoundTripCase& c : round_trip_cases()) {
        SCOPED_TRACE(c.name);
        const auto bytes = encode_gif(image_of(c.width, c.height, c.indices));
        const GifWalk w = walk_gif(bytes);
        // With transparency off, both the flag and the index byte must be 0.
        expect_layout(w, c.width, c.height, false, 0);
        expect_code_stream(w);
        const auto decoded = giflib_decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->indices, c.indices);
    }
}

TEST(GifEncoder, ManyClearsComeExactlyWhenTheTableFills) {
    const auto indices = noise(320 * 240, 256, 2);
    // The encoder's own count of clears is compared with the number read back from the file, so
    // the two have to agree on the same input.
    const LzwStream lzw = lzw_encode(indices);
    const GifWalk w = walk_gif(encode_gif(image_of(320, 240, indices)));
    const StreamShape shape = expect_code_stream(w);
    EXPECT_GT(shape.clear_codes, 10);
    EXPECT_EQ(shape.clear_codes, lzw.clear_codes);
    EXPECT_EQ(shape.max_bits, 12);
}

// The end code is read at the width the decoder reaches after the last data code, which is
// one more than the encoder's when that code fills the table to a power of two. Every
// length up to well past the first two width steps ends somewhere on that boundary.
TEST(GifEncoder, EveryStreamLengthEndsAtTheRightWidth) {
    // After k data codes the decoder's table holds 257 + k entries, so the width steps come after
    // 255 codes (512 entries) and 767 codes (1024 entries). Noise rarely repeats, so 1400 pixels
    // give enough codes to pass both.
    const auto source = noise(1400, 256, 4);
    for (int n = 1; n <= static_cast<int>(source.size()); ++n) {
        std::vector<std::uint8_t> indices(source.begin(), source.begin() + n);
        const auto bytes = encode_gif(image_of(n, 1, indices));
        const GifWalk w = walk_gif(bytes);
        // Fatal checks stop at the first bad length, which is the one to look at, instead of
        // reporting hundreds that follow from it.
        ASSERT_EQ(w.error, "") << n;
        ASSERT_FALSE(w.codes.empty()) << n;
        ASSERT_EQ(w.codes.back().value, end_code) << "length " << n;
        const auto decoded = giflib_decode(bytes);
        ASSERT_TRUE(decoded.has_value()) << n;
        ASSERT_EQ(decoded->indices, indices) << n;
    }
}

TEST(GifEncoder, WritesTheTransparentIndexAndTheTable) {
    IndexedImage image = image_of(4, 2, {0, 1, 2, 3, 200, 200, 201, 255}, 200);
    // Replaces the regular entry (200, 55, 100), so the table check shows that the image's own
    // palette is written.
    image.palette[200] = {64, 0, 255};
    const auto bytes = encode_gif(image);
    const GifWalk w = walk_gif(bytes);
    expect_layout(w, 4, 2, true, 200);
    ASSERT_EQ(w.local_table.size(), 768u);
    // Entry 200 starts at byte 3 * 200 = 600 of the table.
    EXPECT_EQ(w.local_table[600], 64);
    EXPECT_EQ(w.local_table[601], 0);
    EXPECT_EQ(w.local_table[602], 255);
    EXPECT_EQ(w.local_table[3 * 255 + 1], 0) << "entry 255 of image_of is (255, 0, 127)";
    const auto decoded = giflib_decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->transparent, 200);
}

} // namespace
} // namespace selka::artwork
