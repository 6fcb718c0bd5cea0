#include "assets/gif/gif_decoder.h"
#include "assets/gif/lzw.h"
#include "assets/gif/tests/giflib_reference.h"
#include "assets/gif/tests/heap_counter.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace selka::gif {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes gif89a = {'G', 'I', 'F', '8', '9', 'a'};
// Logical screen 2 x 1, global colour table of 2 entries (size field 0).
const Bytes screen_2x1 = {0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00};
const Bytes black_white = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
// Image at 0,0, 2 x 1, no local table, not interlaced.
const Bytes image_2x1 = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00};
// Minimum code size 2 (clear 4, end 5, 3-bit codes): clear, 0, 1, end.
const Bytes data_0_1 = {0x02, 0x02, 0x44, 0x0A, 0x00};
const Bytes trailer = {0x3B};

// The smallest whole file: two pixels, black then white.
const Bytes two_pixels = gif89a + screen_2x1 + black_white + image_2x1 + data_0_1 + trailer;

Picture decode_ok(const Bytes& bytes, DecodeInfo* info = nullptr) {
    auto result = decode_gif(bytes, info);
    if (auto* error = std::get_if<GifError>(&result)) {
        ADD_FAILURE() << "decoding failed: " << describe(*error);
        return {};
    }
    return std::get<Picture>(std::move(result));
}

Bytes fixture(const std::string& file) {
    Bytes bytes = testing::read_file(std::string(SELKA_GIF_TEST_DATA) + "/" + file);
    if (bytes.empty()) {
        ADD_FAILURE() << "no fixture " << file;
    }
    return bytes;
}

constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t white = 0xFFFFFFFF;

TEST(GifDecoder, DecodesTheSmallestFileAndAgreesWithGiflib) {
    const Picture picture = decode_ok(two_pixels);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 1);
    EXPECT_EQ(picture.pixels, (PixelBuffer{black, white}));
    auto ref = testing::giflib_decode(two_pixels);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->picture.pixels, picture.pixels);
}

TEST(GifDecoder, GraphicControlTransparencyGoesByIndexAndFlag) {
    // Both entries white: only the index tells the pixels apart.
    const Bytes white_white = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Graphic Control Extension: block size 4, packed, delay 0, transparent index 1.
    const auto control = [](std::uint8_t packed) {
        return Bytes{0x21, 0xF9, 0x04, packed, 0x00, 0x00, 0x01, 0x00};
    };
    const Bytes flag_set =
        gif89a + screen_2x1 + white_white + control(0x05) + image_2x1 + data_0_1 + trailer;
    EXPECT_EQ(decode_ok(flag_set).pixels, (PixelBuffer{white, 0}));

    // Flag clear (disposal 1 only): opaque whatever the index field says.
    DecodeInfo info;
    const Bytes flag_clear =
        gif89a + screen_2x1 + white_white + control(0x04) + image_2x1 + data_0_1 + trailer;
    EXPECT_EQ(decode_ok(flag_clear, &info).pixels, (PixelBuffer{white, white}));
    EXPECT_EQ(info.transparent_index, -1);
}

TEST(GifDecoder, SkipsExtensionsAndTakesTheFirstFrame) {
    // A comment, an application extension of two sub-blocks, an unknown extension label.
    const Bytes comment = {0x21, 0xFE, 0x03, 'h', 'i', '!', 0x00};
    const Bytes application = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                               'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    const Bytes unknown = {0x21, 0x7A, 0x01, 0x55, 0x00};
    // A second frame: white then black.
    const Bytes second_frame = image_2x1 + Bytes{0x02, 0x02, 0x0C, 0x0A, 0x00};
    const Bytes bytes = gif89a + screen_2x1 + black_white + comment + application + unknown +
                        image_2x1 + data_0_1 + second_frame + trailer;
    EXPECT_EQ(decode_ok(bytes).pixels, (PixelBuffer{black, white}));
}

TEST(GifDecoder, LocalColourTableWinsOverGlobal) {
    // Image with a local table of 2 entries: red, green.
    const Bytes image_local = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                               0x00, 0x80, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00};
    DecodeInfo info;
    const Picture picture =
        decode_ok(gif89a + screen_2x1 + black_white + image_local + data_0_1 + trailer, &info);
    EXPECT_EQ(picture.pixels, (PixelBuffer{0xFFFF0000, 0xFF00FF00}));
    EXPECT_EQ(info.global_colours, 2);
    EXPECT_EQ(info.local_colours, 2);
}

TEST(GifDecoder, AnImagePastTheScreenIsCutOffAtItsEdge) {
    // The 2 x 1 image (black, white) at left 1 and at left 2 of the 2 x 1 screen.
    const auto image_at = [](std::uint8_t left) {
        return Bytes{0x2C, left, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00};
    };
    const Bytes half = gif89a + screen_2x1 + black_white + image_at(1) + data_0_1 + trailer;
    EXPECT_EQ(decode_ok(half).pixels, (PixelBuffer{0, black}));
    const Bytes beyond = gif89a + screen_2x1 + black_white + image_at(2) + data_0_1 + trailer;
    EXPECT_EQ(decode_ok(beyond).pixels, (PixelBuffer{0, 0}));
    for (const Bytes& bytes : {half, beyond}) {
        const auto ref = testing::giflib_decode(bytes);
        ASSERT_TRUE(ref);
        EXPECT_EQ(decode_ok(bytes).pixels, ref->picture.pixels);
    }
}

TEST(GifDecoder, ExtraPixelDataIsIgnoredAndMissingColoursAreBlack) {
    // Codes clear, 0, 1, 1, 0, end: four pixels for a two-pixel image, the last two codes 4 bits.
    const Bytes four_pixels = {0x02, 0x03, 0x44, 0x02, 0x05, 0x00};
    EXPECT_EQ(
        decode_ok(gif89a + screen_2x1 + black_white + image_2x1 + four_pixels + trailer).pixels,
        (PixelBuffer{black, white}));

    // Codes clear, 3, 1, end: index 3 has no entry in the two-colour table.
    const Bytes beyond_table = {0x02, 0x02, 0x5C, 0x0A, 0x00};
    EXPECT_EQ(
        decode_ok(gif89a + screen_2x1 + black_white + image_2x1 + beyond_table + trailer).pixels,
        (PixelBuffer{black, white}));
}

// An input and what decoding it gives: an error, or a picture (no error) of the screen's size.
struct Case {
    const char* name;
    Bytes bytes;
    std::optional<GifError> error;
};

// Whatever sizes an input declares, the decoder's memory follows its data: a refused input costs
// its own length (the image data joined) and at most a small picture besides, a decoded one that
// and its picture. Counted both by the decoder itself and at operator new, which sees every
// standard container it makes; the picture comes from calloc and is only in the first count.
TEST(GifDecoder, MalformedAndEdgeCaseInputs) {
    constexpr std::size_t small_picture = 64 * 1024;
    const Bytes body = black_white + image_2x1 + data_0_1 + trailer;
    const std::vector<Case> cases = {
        {"empty file", {}, GifError::truncated},
        {"signature cut short", {'G', 'I', 'F', '8'}, GifError::truncated},
        {"not a GIF", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, GifError::bad_signature},
        {"unknown version GIF90a", Bytes{'G', 'I', 'F', '9', '0', 'a'} + screen_2x1 + body,
         GifError::bad_signature},
        {"screen descriptor cut short", gif89a + Bytes{0x02, 0x00, 0x01}, GifError::truncated},
        // Width 0.
        {"empty screen", gif89a + Bytes{0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00} + body,
         GifError::empty_screen},
        // Width 16385.
        {"screen too large", gif89a + Bytes{0x01, 0x40, 0x01, 0x00, 0x80, 0x00, 0x00} + body,
         GifError::screen_too_large},
        // Size field 7: 256 entries announced, one given.
        {"global table cut short",
         gif89a + Bytes{0x02, 0x00, 0x01, 0x00, 0x87, 0x00, 0x00, 0x00, 0x00, 0x00},
         GifError::truncated},
        {"file ends before any block", gif89a + screen_2x1 + black_white, GifError::truncated},
        {"unknown block byte", gif89a + screen_2x1 + black_white + Bytes{0x00} + image_2x1,
         GifError::unknown_block},
        {"trailer before any image", gif89a + screen_2x1 + black_white + trailer,
         GifError::no_image},
        // Block size 3 instead of 4.
        {"short graphic control",
         gif89a + screen_2x1 + black_white + Bytes{0x21, 0xF9, 0x03, 0x01, 0x00, 0x00, 0x00} +
             image_2x1 + data_0_1,
         GifError::bad_graphic_control},
        // A comment sub-block of 9 bytes with 2 present.
        {"extension cut short", gif89a + screen_2x1 + black_white + Bytes{0x21, 0xFE, 0x09, 'a'},
         GifError::truncated},
        {"image descriptor cut short",
         gif89a + screen_2x1 + black_white + Bytes{0x2C, 0x00, 0x00, 0x00}, GifError::truncated},
        // Image width 0.
        {"empty image",
         gif89a + screen_2x1 + black_white +
             Bytes{0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00} + data_0_1,
         GifError::empty_image},
        // Width 16385 on a 2 x 1 screen.
        {"image too large",
         gif89a + screen_2x1 + black_white +
             Bytes{0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 0x00, 0x00} + data_0_1,
         GifError::image_too_large},
        // Packed byte 0 on the screen, none on the image.
        {"no colour table at all",
         gif89a + Bytes{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00} + image_2x1 + data_0_1,
         GifError::missing_colour_table},
        {"min code size 0",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x00, 0x01, 0x00, 0x00},
         GifError::bad_min_code_size},
        {"min code size 9",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x09, 0x01, 0x00, 0x00},
         GifError::bad_min_code_size},
        {"file ends before the min code size", gif89a + screen_2x1 + black_white + image_2x1,
         GifError::truncated},
        // A data sub-block of 5 bytes with 2 present.
        {"image data cut short",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x05, 0x44, 0x0A},
         GifError::truncated},
        {"image data without terminator",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x02, 0x44, 0x0A},
         GifError::truncated},
        // Codes clear, 7: the next free entry is 6.
        {"code beyond the table",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x01, 0x3C, 0x00},
         GifError::code_out_of_range},
        // Codes clear, 6: the next free entry right after a clear, with no string before it.
        {"next free code after a clear",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x01, 0x34, 0x00},
         GifError::code_out_of_range},
        // Codes clear, 0, end: one pixel of two.
        {"end code too early",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x02, 0x44, 0x01, 0x00},
         GifError::too_few_pixels},
        // Codes clear, 0, then the data runs out.
        {"data runs out without end code",
         gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x01, 0x04, 0x00},
         GifError::too_few_pixels},
        {"no data at all", gif89a + screen_2x1 + black_white + image_2x1 + Bytes{0x02, 0x00},
         GifError::too_few_pixels},
        // 16384 x 16384 announced with 2 bytes of data: refused before allocating 1 GiB.
        {"huge image, tiny data",
         gif89a + Bytes{0x00, 0x40, 0x00, 0x40, 0x80, 0x00, 0x00} + black_white +
             Bytes{0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00} + data_0_1,
         GifError::too_few_pixels},
        // The same with 24 KB of data, just enough to hold its pixels, beginning with code 7
        // (6 is the next free entry).
        {"huge image, first code invalid", fixture("huge_image_bad_first_code.gif"),
         GifError::code_out_of_range},
        // 35 bytes: a 16384 x 16384 screen with one 1 x 1 image.
        {"huge screen, one pixel", fixture("huge_screen.gif"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeInfo info;
        const testing::HeapPeak heap;
        const auto result = decode_gif(c.bytes, &info);
        EXPECT_LE(heap.bytes(), c.bytes.size());
        if (c.error) {
            ASSERT_TRUE(std::holds_alternative<GifError>(result));
            EXPECT_EQ(describe(std::get<GifError>(result)), describe(*c.error));
            EXPECT_LE(info.allocated_bytes, c.bytes.size() + small_picture);
        } else {
            ASSERT_TRUE(std::holds_alternative<Picture>(result));
            const Picture& picture = std::get<Picture>(result);
            const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
            EXPECT_EQ(picture.pixels.size(), pixels);
            EXPECT_LE(info.allocated_bytes, c.bytes.size() + (pixels + lzw_scratch) * 4);
        }
    }
}

// How many bytes of the memory of `buffer` are resident, by whole pages.
template <typename T>
std::size_t resident_bytes(const ZeroedBuffer<T>& buffer) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data()) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(buffer.data() + buffer.size());
    std::vector<unsigned char> pages((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, pages.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return 0;
    }
    std::size_t resident = 0;
    for (unsigned char p : pages) {
        resident += p & 1;
    }
    return resident * page;
}

TEST(GifDecoder, ASmallImageOnAHugeScreenTouchesOnlyItsOwnPages) {
    // The picture is 1 GiB of transparent pixels that were never written; the image's one row
    // and the decoder's scratch at the end are. 8 MiB leave room for huge pages.
    const auto result = decode_gif(fixture("huge_screen.gif"));
    ASSERT_TRUE(std::holds_alternative<Picture>(result));
    const Picture& picture = std::get<Picture>(result);
    ASSERT_EQ(picture.width, 16384);
    EXPECT_EQ(picture.pixels[0], black);
    EXPECT_LT(resident_bytes(picture.pixels), 8u << 20);
}

TEST(GifDecoder, EveryErrorHasItsOwnMessage) {
    EXPECT_EQ(describe(GifError::truncated), "the file ends too early");
    EXPECT_EQ(describe(GifError::code_out_of_range),
              "an LZW code is beyond the next free table entry");
    EXPECT_EQ(describe(GifError::too_few_pixels),
              "the image data holds fewer pixels than the image size");
    EXPECT_EQ(describe(GifError::image_too_large), "the image is larger than 16384 x 16384 pixels");
}

TEST(GifDecoder, EveryPrefixOfAValidFileIsRefusedCleanly) {
    // Only the trailer may be missing; every shorter prefix must fail without reading past its
    // end.
    for (std::size_t n = 0; n + 1 < two_pixels.size(); ++n) {
        SCOPED_TRACE(n);
        const Bytes prefix(two_pixels.begin(), two_pixels.begin() + static_cast<long>(n));
        EXPECT_TRUE(std::holds_alternative<GifError>(decode_gif(prefix)));
    }
}

// Writes LZW codes least significant bit first, each with its own width.
class CodeWriter {
public:
    void put(int code, int width) {
        m_bits |= std::uint64_t(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    Bytes finish() {
        if (m_count > 0) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_bits));
        }
        return m_bytes;
    }

private:
    Bytes m_bytes;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

TEST(Lzw, ClearCodeResetsTheWidthAndTheTable) {
    // Min code size 2: after clear, 0, 1, 1 the table holds 6 and 7 and codes become 4 bits;
    // a clear brings them back to 3 bits with 6 free again.
    CodeWriter w;
    w.put(4, 3);
    w.put(0, 3);
    w.put(1, 3);
    w.put(1, 3);
    w.put(6, 4); // "0 1"
    w.put(4, 4); // clear
    w.put(2, 3);
    w.put(3, 3);
    w.put(6, 3); // "2 3", the new meaning of 6
    w.put(5, 3);
    const Bytes data = w.finish();
    std::vector<std::uint8_t> out;
    const LzwResult result = lzw_decode(data, 2, 9, out);
    EXPECT_EQ(result.status, LzwStatus::ok);
    EXPECT_EQ(result.clear_codes, 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 2, 3, 2, 3}));
}

TEST(Lzw, KeepsTwelveBitCodesOnceTheTableIsFull) {
    // Literals only, until the table is full and for a while after it without a clear code:
    // the width stops at 12 bits and no entry is added past 4095.
    CodeWriter w;
    w.put(4, 3);
    int next = 6;
    int width = 3;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 5000; ++i) {
        const int literal = i % 4;
        w.put(literal, width);
        expected.push_back(static_cast<std::uint8_t>(literal));
        if (i > 0 && next < 4096) {
            ++next;
            if (next == 1 << width && width < 12) {
                ++width;
            }
        }
    }
    EXPECT_EQ(width, 12);
    w.put(4095, 12); // the last entry, made from the literals 4089 and 4090: "1 2"
    expected.push_back(1);
    expected.push_back(2);
    const Bytes data = w.finish();
    std::vector<std::uint8_t> out;
    const LzwResult result = lzw_decode(data, 2, expected.size(), out);
    EXPECT_EQ(result.status, LzwStatus::ok);
    EXPECT_EQ(out, expected);
}

TEST(Lzw, StringOfTheNextFreeCode) {
    // clear, 1, 6: code 6 is not yet in the table and stands for "1 1".
    CodeWriter w;
    w.put(4, 3);
    w.put(1, 3);
    w.put(6, 3);
    w.put(7, 3); // "1 1 1", again the next free code
    w.put(5, 4);
    std::vector<std::uint8_t> out;
    const LzwResult result = lzw_decode(w.finish(), 2, 6, out);
    EXPECT_EQ(result.status, LzwStatus::ok);
    EXPECT_EQ(out, (std::vector<std::uint8_t>(6, 1)));
}

// GIFs written by ImageMagick and a few rearranged or written by data/make_fixtures.sh, compared
// with giflib pixel for pixel (laid onto the screen, cut off at its edges).
struct Fixture {
    const char* file;
    int min_code_size;
};

TEST(GifDecoder, AgreesWithGiflibOnFixtures) {
    const std::vector<Fixture> fixtures = {
        {"dithered_256.gif", 8},
        {"interlaced_16.gif", 4},
        {"palette_2.gif", 2},
        {"palette_4.gif", 2},
        {"palette_8.gif", 3},
        {"palette_16.gif", 4},
        {"palette_32.gif", 5},
        {"palette_64.gif", 6},
        {"palette_128.gif", 7},
        {"transparent.gif", 5},
        {"frames.gif", 2},
        {"offset_frame.gif", 2},
        {"local_table_only.gif", 4},
        {"min_code_size_1.gif", 1},
        {"past_edge.gif", 3},
        {"past_edge_interlaced.gif", 4},
        {"interlaced_offset.gif", 4},
    };
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        const Bytes bytes = fixture(f.file);
        DecodeInfo info;
        const Picture ours = decode_ok(bytes, &info);
        const auto ref = testing::giflib_decode(bytes);
        ASSERT_TRUE(ref);
        EXPECT_EQ(ours.width, ref->picture.width);
        EXPECT_EQ(ours.height, ref->picture.height);
        EXPECT_TRUE(ours.pixels == ref->picture.pixels);
        EXPECT_EQ(info.min_code_size, f.min_code_size);
    }
}

// decode_gif_indexed gives the same pixels as decode_gif, with the same facts about the image.
void expect_same_as_argb(const Bytes& bytes) {
    DecodeInfo argb_info, indexed_info;
    const Picture argb = decode_ok(bytes, &argb_info);
    auto result = decode_gif_indexed(bytes, &indexed_info);
    if (auto* error = std::get_if<GifError>(&result)) {
        ADD_FAILURE() << "indexed decoding failed: " << describe(*error);
        return;
    }
    const auto& indexed = std::get<IndexedPicture>(result);
    ASSERT_EQ(indexed.width, argb.width);
    ASSERT_EQ(indexed.height, argb.height);
    ASSERT_EQ(indexed.indices.size(), argb.pixels.size());
    for (std::size_t i = 0; i < argb.pixels.size(); ++i) {
        ASSERT_EQ(indexed.pixel(i), argb.pixels[i]) << "pixel " << i;
    }
    EXPECT_EQ(indexed_info.image, argb_info.image);
    EXPECT_EQ(indexed_info.clear_codes, argb_info.clear_codes);
    EXPECT_EQ(indexed_info.transparent_index, argb_info.transparent_index);
}

TEST(GifDecoder, IndexedPicturesShowWhatArgbPicturesShow) {
    for (const char* file : {"dithered_256.gif", "interlaced_16.gif", "palette_2.gif",
                             "palette_128.gif", "transparent.gif", "frames.gif", "offset_frame.gif",
                             "local_table_only.gif", "min_code_size_1.gif", "past_edge.gif",
                             "past_edge_interlaced.gif", "interlaced_offset.gif"}) {
        SCOPED_TRACE(file);
        expect_same_as_argb(fixture(file));
    }
    // An image that uses index 0 (black) on a wider screen, with and without a transparent
    // index, and one cut off at the screen's edge.
    const auto image_at = [](std::uint8_t left) {
        return Bytes{0x2C, left, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00};
    };
    const Bytes screen_3x1 = {0x03, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00};
    const Bytes transparent_1 = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00};
    for (const Bytes& bytes : {
             gif89a + screen_3x1 + black_white + image_at(1) + data_0_1 + trailer,
             gif89a + screen_3x1 + black_white + transparent_1 + image_at(0) + data_0_1 + trailer,
             gif89a + screen_2x1 + black_white + image_at(1) + data_0_1 + trailer,
         }) {
        expect_same_as_argb(bytes);
    }
}

TEST(GifDecoder, IndexedNeedsAFreeIndexAroundASmallerImage) {
    // A 256 x 1 image of indices 0 to `last`, then `last` again, on a 257 x 1 screen with a
    // grey table: each literal follows a clear code, so every code is 9 bits wide.
    const auto file = [](int last) {
        Bytes table;
        for (int i = 0; i < 256; ++i) {
            table.insert(table.end(), 3, static_cast<std::uint8_t>(i));
        }
        CodeWriter codes;
        for (int x = 0; x < 256; ++x) {
            codes.put(256, 9);
            codes.put(std::min(x, last), 9);
        }
        codes.put(257, 9);
        Bytes data = {0x08};
        const Bytes packed = codes.finish();
        for (std::size_t at = 0; at < packed.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
            data.push_back(static_cast<std::uint8_t>(n));
            data.insert(data.end(), packed.begin() + static_cast<long>(at),
                        packed.begin() + static_cast<long>(at + n));
        }
        data.push_back(0x00);
        const Bytes screen = {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
        const Bytes image = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x87};
        return gif89a + screen + image + table + data + trailer;
    };
    // Index 255 is free: it stands for the screen's last pixel.
    const Bytes free_255 = file(254);
    expect_same_as_argb(free_255);
    const auto result = decode_gif_indexed(free_255);
    ASSERT_TRUE(std::holds_alternative<IndexedPicture>(result));
    EXPECT_EQ(std::get<IndexedPicture>(result).indices[256], 255);

    EXPECT_EQ(std::get<Picture>(decode_gif(file(255))).pixels[256], 0u);
    const auto refused = decode_gif_indexed(file(255));
    ASSERT_TRUE(std::holds_alternative<GifError>(refused));
    EXPECT_EQ(std::get<GifError>(refused), GifError::no_transparent_index);
}

TEST(GifDecoder, FixturesCoverWhatTheyAreNamedFor) {
    const auto info_of = [](const char* file) {
        DecodeInfo info;
        decode_ok(fixture(file), &info);
        return info;
    };
    EXPECT_TRUE(info_of("interlaced_16.gif").interlaced);
    EXPECT_GT(info_of("dithered_256.gif").clear_codes, 2);
    EXPECT_GE(info_of("transparent.gif").transparent_index, 0);
    const DecodeInfo local = info_of("local_table_only.gif");
    EXPECT_EQ(local.global_colours, 0);
    EXPECT_EQ(local.local_colours, 16);
    EXPECT_EQ(info_of("offset_frame.gif").image, (PixelRect{12, 7, 20, 10}));
    // Two clear codes: the first and one half way.
    EXPECT_EQ(info_of("min_code_size_1.gif").clear_codes, 2);
    // Both reach past the right and bottom edges of their 40 x 24 and 50 x 30 screens.
    EXPECT_EQ(info_of("past_edge.gif").image, (PixelRect{5, 3, 47, 29}));
    const DecodeInfo interlaced = info_of("past_edge_interlaced.gif");
    EXPECT_TRUE(interlaced.interlaced);
    EXPECT_EQ(interlaced.image, (PixelRect{3, 2, 61, 37}));
    const DecodeInfo offset = info_of("interlaced_offset.gif");
    EXPECT_TRUE(offset.interlaced);
    EXPECT_EQ(offset.image, (PixelRect{4, 5, 61, 37}));
}

} // namespace
} // namespace selka::gif
