/*
 * Checks the artwork built into the program, from its raw GIF bytes to its pixels on a canvas. The
 * indexed pictures are expanded to 32-bit pixels and compared with the output of decode_gif and of
 * giflib, so that two separate decoders vouch for them. Further tests pin down transparency,
 * colour counts and stream properties of the artwork, with tolerances where redrawn art may shift
 * a number. The last ones draw onto canvases prefilled with a known content and find the drawn
 * pixels by what differs from it.
 */
#include "assets/artwork/embedded.h"
#include "assets/gif/gif_decoder.h"
#include "assets/gif/tests/giflib_reference.h"
#include "assets/picture.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <vector>

namespace selka {
namespace {

// A clip that cuts nothing off. Starting at INT_MIN / 2 keeps x + width and y + height within int:
// the far edge is about 2^30, where a start of 0 would leave no room on the negative side.
constexpr PixelRect everywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX};

// An asset without a case of its own falls through to the surfboard's bytes, so a new one needs a
// case here before the tests can compare it.
std::span<const std::uint8_t> bytes_of(Asset asset) {
    switch (asset) {
    case Asset::background:
        return background_gif();
    case Asset::character:
        return character_gif();
    default:
        return surfboard_gif();
    }
}

// The picture as 32-bit pixels, as decode_gif gives them.
Picture argb_of(const IndexedPicture& p) {
    Picture out;
    out.width = p.width;
    out.height = p.height;
    out.pixels = PixelBuffer(p.indices.size());
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        out.pixels[i] = p.pixel(i);
    }
    return out;
}

// Compares the whole pixel with 0, so opaque black, which has its alpha bits set, is not counted.
std::size_t count_transparent(const Picture& p) {
    return static_cast<std::size_t>(
        std::count_if(p.pixels.begin(), p.pixels.end(), [](auto px) { return px == 0; }));
}

TEST(BuiltinPicture, NativeSizesAndAgreementWithGiflib) {
    struct Case {
        Asset asset;
        int width, height;
    };
    for (const Case& c : {Case{Asset::background, 640, 480}, Case{Asset::character, 56, 114},
                          Case{Asset::surfboard, 118, 62}}) {
        SCOPED_TRACE(static_cast<int>(c.asset));
        const IndexedPicture& p = builtin_picture(c.asset);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.indices.size(), static_cast<std::size_t>(c.width) * c.height);
        EXPECT_EQ(&p, &builtin_picture(c.asset)) << "decoded once and kept";
        // The indices keep exactly the colours and transparency of 32-bit pixels, and they are
        // the file's own indices.
        const auto argb = gif::decode_gif(bytes_of(c.asset));
        // Must stop the test on failure, since std::get below throws when the result holds an
        // error.
        ASSERT_TRUE(std::holds_alternative<Picture>(argb));
        EXPECT_TRUE(argb_of(p).pixels == std::get<Picture>(argb).pixels);
        const auto ref = gif::testing::giflib_decode(bytes_of(c.asset));
        ASSERT_TRUE(ref);
        EXPECT_TRUE(argb_of(p).pixels == ref->picture.pixels);
        // The form with both end iterators also fails when the lengths differ.
        EXPECT_TRUE(std::equal(p.indices.begin(), p.indices.end(), ref->indices.begin(),
                               ref->indices.end()));
    }
}

TEST(BuiltinPicture, BackgroundIsOpaqueAndItsStreamRestartsTheTable) {
    gif::DecodeInfo info;
    const auto result = gif::decode_gif(background_gif(), &info);
    ASSERT_TRUE(std::holds_alternative<Picture>(result));
    EXPECT_EQ(count_transparent(std::get<Picture>(result)), 0u);
    EXPECT_EQ(info.transparent_index, -1);
    // Each time the table fills the stream clears it; how often depends on the artwork.
    EXPECT_GT(info.clear_codes, 10);
    EXPECT_EQ(info.min_code_size, 8);
    // No global table and a full local one: the colours come from the image's own table.
    EXPECT_EQ(info.global_colours, 0);
    EXPECT_EQ(info.local_colours, 256);
}

TEST(BuiltinPicture, TransparencyGoesByIndex) {
    struct Case {
        Asset asset;
        int transparent_index;
        std::size_t transparent_pixels;
    };
    for (const Case& c : {Case{Asset::character, 12, 3712}, Case{Asset::surfboard, 14, 4279}}) {
        SCOPED_TRACE(c.transparent_index);
        const IndexedPicture& p = builtin_picture(c.asset);
        const auto ref = gif::testing::giflib_decode(bytes_of(c.asset));
        ASSERT_TRUE(ref);
        std::size_t transparent = 0;
        for (std::size_t i = 0; i < p.indices.size(); ++i) {
            const bool by_index = ref->indices[i] == c.transparent_index;
            // Holds in both directions: a pixel with the transparent index must be 0, and one with
            // another index must not be, whatever its colour.
            ASSERT_EQ(p.pixel(i) == 0, by_index) << "pixel " << i;
            transparent += by_index;
        }
        EXPECT_NEAR(static_cast<double>(transparent), static_cast<double>(c.transparent_pixels),
                    0.05 * static_cast<double>(c.transparent_pixels));
    }
    // In surfboard the transparent entry holds white, and no opaque pixel is white.
    const auto surf = gif::testing::giflib_decode(surfboard_gif());
    ASSERT_TRUE(surf);
    EXPECT_EQ(surf->colours.at(14), 0xFFFFFFu);
    const Picture board = argb_of(builtin_picture(Asset::surfboard));
    // Transparent pixels are 0 by now, so a white one found here would be an opaque one.
    EXPECT_EQ(std::count(board.pixels.begin(), board.pixels.end(), 0xFFFFFFFFu), 0);
}

TEST(BuiltinPicture, SurfboardHoldsFillAndOutline) {
    std::map<std::uint32_t, double> counts;
    const Picture board = argb_of(builtin_picture(Asset::surfboard));
    for (const std::uint32_t px : board.pixels) {
        counts[px] += 1;
    }
    // Comes before the lookups below, because operator[] adds a missing colour to the map and
    // would change the size. The three expected counts, 4279 + 2825 + 212, make up all 118 x 62 =
    // 7316 pixels.
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_NEAR(counts[0], 4279, 0.05 * 4279);
    EXPECT_NEAR(counts[Picture::opaque | 0x000080], 2825, 0.05 * 2825);
    EXPECT_NEAR(counts[Picture::opaque], 212, 0.05 * 212);
}

TEST(BuiltinPicture, SurfboardShowsTheWholeOvalInEachRectangle) {
    // The oval fills x 9 to 107 and y 14 to 52 of the 118 x 62 picture; scaled into each
    // object's rectangle it must keep those fractions of the rectangle on every side.
    const IndexedPicture& board = builtin_picture(Asset::surfboard);
    for (const PixelRect dest :
         {PixelRect{3, 4, 46, 30}, PixelRect{3, 4, 51, 35}, PixelRect{3, 4, 86, 54}}) {
        SCOPED_TRACE(dest.width);
        // The fill is none of the picture's three colours, so a pixel that differs from it was
        // drawn. The largest rectangle ends at x 89 and y 58, which leaves a margin on each side
        // to catch drawing outside it.
        std::vector<std::uint32_t> pixels(100 * 70, 0x123456);
        const Canvas canvas{pixels.data(), 100, 70, 100};
        draw_picture_scaled(canvas, board, dest, everywhere);
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (int y = 0; y < 70; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (canvas.at(x, y) != 0x123456) {
                    ASSERT_TRUE(dest.contains(x, y));
                    left = std::min(left, x);
                    // Right and bottom are exclusive, one past the last drawn pixel; hence 108 and
                    // 53 below for an oval ending at 107 and 52. At width 46 the scale is about
                    // 0.39, so the edges are expected near 3.5 and 42.1 from the rectangle's left.
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        const double sx = dest.width / 118.0, sy = dest.height / 62.0;
        EXPECT_NEAR(left - dest.x, 9 * sx, 1.0);
        EXPECT_NEAR(right - dest.x, 108 * sx, 1.0);
        EXPECT_NEAR(top - dest.y, 14 * sy, 1.0);
        EXPECT_NEAR(bottom - dest.y, 53 * sy, 1.0);
        // One solid oval: its middle row and column are drawn from end to end without a gap,
        // and the corners of its bounding box are not.
        const int mid_x = (left + right) / 2, mid_y = (top + bottom) / 2;
        for (int x = left; x < right; ++x) {
            EXPECT_NE(canvas.at(x, mid_y), 0x123456u) << x;
        }
        for (int y = top; y < bottom; ++y) {
            EXPECT_NE(canvas.at(mid_x, y), 0x123456u) << y;
        }
        EXPECT_EQ(canvas.at(mid_x, mid_y), 0x000080u);
        EXPECT_EQ(canvas.at(left, top), 0x123456u);
        EXPECT_EQ(canvas.at(right - 1, bottom - 1), 0x123456u);
    }
}

TEST(BuiltinPicture, SceneShowsAroundTheCharacterUnchanged) {
    const IndexedPicture& background = builtin_picture(Asset::background);
    std::vector<std::uint32_t> pixels(640 * 480, 0);
    const Canvas canvas{pixels.data(), 640, 480, 640};
    draw_picture(canvas, background, 0, 0, everywhere);
    // Copied before the character is drawn, as the canvas writes into `pixels` itself.
    const std::vector<std::uint32_t> scene = pixels;
    const PixelRect image1{592, 264, 31, 65};
    draw_picture_scaled(canvas, builtin_picture(Asset::character), image1, everywhere);
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
            // Canvas pixels carry no alpha, so it is masked off the background's pixel before
            // comparing.
            ASSERT_EQ(scene[i], background.pixel(i) & 0xFFFFFF);
            // A figure pixel that happens to match the scene behind it is not counted, one reason
            // for the wide tolerance below: in whole numbers, 843 expected, give or take 201.
            if (pixels[i] != scene[i]) {
                ASSERT_TRUE(image1.contains(x, y));
                ++changed;
            }
        }
    }
    // Roughly the figure's share of the picture (2672 of 6384 pixels) of the 31 x 65 rectangle.
    EXPECT_NEAR(changed, 31 * 65 * 2672 / 6384, 31 * 65 / 10);
}

} // namespace
} // namespace selka
