// The committed program icon read back with a parser of its own: the directory, each image's
// header and palette, and its colours and mask decoded against the drawings they come from.

#include "assets/artwork/ico_writer.h"
#include "assets/artwork/icon_art.h"

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace selka::artwork {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Multi-byte fields in an icon are little-endian: the bytes 28 00 read as 40. Access goes through
// at(), so an offset past the end of a truncated file throws, which fails the test instead of
// reading stray memory.
std::uint32_t le16(const Bytes& b, std::size_t at) {
    return b.at(at) | (std::uint32_t{b.at(at + 1)} << 8);
}
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty vector, which the size check in the test then catches.
Bytes committed_icon() {
    std::ifstream in(std::string(SELKA_ARTWORK_DIR) + "/icons/selka.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
    int width = 0, height = 0, bits = 0, colours = 0;
    std::vector<std::uint32_t> palette; // 0xFFRRGGBB
    std::vector<std::uint32_t> argb;    // top-down; 0 outside the mask
};

// Entry `i` of an icon file, checked on the way: the directory entry against the image's own
// header, the sizes of the bitmaps, and the colour under the mask (index 0) where transparent.
Decoded decode(const Bytes& ico, int i) {
    // The function returns a value, so it can only use the non-fatal EXPECT checks; decoding goes
    // on after a mismatch, and at() stops it if a wrong offset leads out of the file.
    Decoded d;
    // The directory is a 6-byte header followed by 16-byte entries, so entry 2 starts at 6 + 32 =
    // 38.
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    const std::size_t bytes = le32(ico, entry + 8);
    const std::size_t at = le32(ico, entry + 12);
    EXPECT_LE(at + bytes, ico.size());
    EXPECT_EQ(ico.at(entry + 3), 0); // reserved
    EXPECT_EQ(le16(ico, entry + 4), 1u);
    d.width = ico.at(entry);
    d.height = ico.at(entry + 1);
    d.colours = ico.at(entry + 2);
    d.bits = static_cast<int>(le16(ico, entry + 6));

    EXPECT_EQ(le32(ico, at), 40u);
    EXPECT_EQ(le32(ico, at + 4), static_cast<std::uint32_t>(d.width));
    // The bitmap header counts the colour rows and the mask rows together, so a 32-pixel image
    // states a height of 64.
    EXPECT_EQ(le32(ico, at + 8), static_cast<std::uint32_t>(2 * d.height));
    EXPECT_EQ(le16(ico, at + 12), 1u);
    EXPECT_EQ(le16(ico, at + 14), static_cast<std::uint32_t>(d.bits));
    EXPECT_EQ(le32(ico, at + 16), 0u); // uncompressed
    EXPECT_EQ(le32(ico, at + 32), 0u); // all 2^bits colours
    const std::size_t entries = std::size_t{1} << d.bits;
    // Rows are padded to whole 32-bit words. 32 pixels at 4 bits take 16 bytes; a 16-pixel mask
    // row needs 2 bytes but occupies 4.
    const std::size_t colour_stride = (static_cast<std::size_t>(d.width) * d.bits + 31) / 32 * 4;
    const std::size_t mask_stride = (static_cast<std::size_t>(d.width) + 31) / 32 * 4;
    const std::size_t colours_at = at + 40 + 4 * entries;
    const std::size_t mask_at = colours_at + colour_stride * d.height;
    // For 32 x 32 at 4 bits this is (16 + 4) * 32 = 640 bytes. With the 40-byte header and 64
    // bytes of palette the image takes 744, and the next check requires the directory entry to
    // state exactly that.
    EXPECT_EQ(le32(ico, at + 20), (colour_stride + mask_stride) * d.height);
    EXPECT_EQ(mask_at + mask_stride * d.height, at + bytes);

    for (std::size_t c = 0; c < entries; ++c) {
        // A palette entry is stored as blue, green, red and a zero byte; the opaque alpha is added
        // here so that entries compare equal to the drawings' colours.
        const std::size_t q = at + 40 + 4 * c;
        EXPECT_EQ(ico.at(q + 3), 0);
        d.palette.push_back(0xFF000000u | (std::uint32_t{ico.at(q + 2)} << 16) |
                            (std::uint32_t{ico.at(q + 1)} << 8) | ico.at(q));
    }
    for (int y = 0; y < d.height; ++y) {
        // Bitmaps store the bottom row first, so y = 0 comes from the last stored row. The mask
        // uses the same order.
        const std::size_t row = static_cast<std::size_t>(d.height - 1 - y);
        for (int x = 0; x < d.width; ++x) {
            const int bit = x * d.bits;
            // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at
            // bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low half. This works as long as no
            // pixel straddles two bytes, which holds for 1 and 4 bits.
            const int index =
                (ico.at(colours_at + row * colour_stride + bit / 8) >> (8 - d.bits - bit % 8)) &
                ((1 << d.bits) - 1);
            // One mask bit per pixel, highest bit first; a set bit means transparent.
            const bool clear = (ico.at(mask_at + row * mask_stride + x / 8) >> (7 - x % 8)) & 1;
            if (clear) {
                EXPECT_EQ(index, 0) << "at " << x << "," << y;
            }
            // Transparent pixels become 0, which stays distinct from opaque black, 0xFF000000.
            d.argb.push_back(clear ? 0u : d.palette.at(static_cast<std::size_t>(index)));
        }
    }
    return d;
}

TEST(ProgramIcon, HoldsTheThreeDrawingsWithTheirMasks) {
    const Bytes ico = committed_icon();
    // Fatal, as are the count check below: the loop reads three directory entries, which end at
    // byte 54.
    ASSERT_GE(ico.size(), 6u + 3 * 16);
    EXPECT_EQ(le16(ico, 0), 0u);
    EXPECT_EQ(le16(ico, 2), 1u); // an icon
    ASSERT_EQ(le16(ico, 4), 3u);

    constexpr auto mono = icon_art::window_32_mono();
    constexpr auto colour32 = icon_art::window_32_colour();
    constexpr auto colour16 = icon_art::window_16_colour();
    const std::vector<std::uint32_t> standard16(icon_art::vga16.begin(), icon_art::vga16.end());
    struct Expected {
        int size, bits, colours;
        std::vector<std::uint32_t> palette, argb;
    };
    // The order matters: element i is compared with directory entry i, so reordering the images in
    // the icon means reordering this table.
    const Expected expected[] = {
        {32, 1, 2, {icon_art::black, icon_art::white}, {mono.argb.begin(), mono.argb.end()}},
        {32, 4, 16, standard16, {colour32.argb.begin(), colour32.argb.end()}},
        {16, 4, 16, standard16, {colour16.argb.begin(), colour16.argb.end()}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const Decoded d = decode(ico, i);
        const Expected& e = expected[i];
        EXPECT_EQ(d.width, e.size);
        EXPECT_EQ(d.height, e.size);
        EXPECT_EQ(d.bits, e.bits);
        EXPECT_EQ(d.colours, e.colours);
        EXPECT_EQ(d.palette, e.palette);
        // Comparing inside EXPECT_TRUE keeps a failure to this one message instead of printing
        // both pixel lists.
        EXPECT_TRUE(d.argb == e.argb) << "the pixels or the mask differ from the drawing";
        // Each image has both opaque and transparent pixels: the mask is not trivially empty.
        const auto clear = std::count(d.argb.begin(), d.argb.end(), 0u);
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, e.size * e.size);
    }
}

TEST(IcoWriter, RefusesMalformedImages) {
    const std::uint32_t two[] = {icon_art::black, icon_art::white};
    const std::vector<std::uint32_t> grey_pixels(4, icon_art::grey);
    // Alpha 0x80 is neither fully transparent nor fully opaque, and a one-bit mask cannot express
    // it.
    const std::vector<std::uint32_t> half_alpha(4, 0x80FFFFFFu);
    const std::vector<std::uint32_t> white_pixels(4, icon_art::white);
    // A size of 2 calls for 2 * 2 = 4 pixels, so this is one short.
    const std::vector<std::uint32_t> three(3, icon_art::white);
    const std::uint32_t four[] = {0, 0, 0, 0};
    struct Case {
        const char* what;
        IcoImage image;
    };
    const Case cases[] = {
        {"a colour outside the palette", {2, grey_pixels, two}},
        {"partial transparency", {2, half_alpha, two}},
        {"a palette of four colours", {2, white_pixels, four}},
        {"too few pixels", {2, three, two}},
        {"size 0", {0, {}, two}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IcoImage images[] = {c.image};
        // The encoder reports a refusal by returning no bytes at all.
        EXPECT_TRUE(encode_ico(images).empty());
    }
    // The counterpart to the cases above: a well-formed 2 x 2 image must encode, so an encoder
    // that refuses everything fails too.
    const IcoImage fine[] = {{2, white_pixels, two}};
    EXPECT_FALSE(encode_ico(fine).empty());
}

} // namespace
} // namespace selka::artwork
