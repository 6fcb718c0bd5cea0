// What the pictures show and where: the committed background read back with giflib and
// checked against the places of the scene's objects, the two small pictures and the icon.

#include "assets/artwork/art.h"
#include "assets/artwork/embedded.h"
#include "assets/artwork/icon_art.h"
#include "assets/artwork/tests/giflib_oracle.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace selka::artwork {
namespace {

using testing::giflib_decode;

// Covers columns x to x + w - 1 and rows y to y + h - 1, so {536, 478, 104, 2} ends exactly at
// column 639 and row 479 of the picture.
struct Rect {
    int x, y, w, h;
};

enum class Kind { water, sand, line, green, other };

// Rough classes of the dithered colours, enough to tell the scene's surfaces apart.
Kind kind_of(Rgb c) {
    int r = c.r, g = c.g, b = c.b;
    // Green has to be tried before the darkness test: a leaf of (20, 60, 20) sums to 100 and would
    // otherwise count as line.
    if (g > r + 12 && g > b + 12 && g >= 50) {
        return Kind::green; // dark leaves included
    }
    // Darkness wins over hue, so a deep blue such as (0, 0, 100) is line and not water. Moving
    // this below the water test would change what the edge checks count.
    if (r + g + b < 110) {
        return Kind::line;
    }
    if (b > r + 40 && b >= g) {
        return Kind::water;
    }
    if (r > b + 60 && g > b + 20 && r >= g) {
        return Kind::sand;
    }
    return Kind::other;
}

class SceneBackground : public ::testing::Test {
protected:
    // googletest calls this once before the first test of each suite, and SceneUnderObjects
    // inherits it, so the picture is decoded once for each of the two suites and not once per
    // test.
    static void SetUpTestSuite() {
        const auto bytes = background_gif();
        const auto decoded = giflib_decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->width, background_width);
        ASSERT_EQ(decoded->height, background_height);
        // The local table follows the 13-byte screen descriptor, the 8-byte control extension
        // and the 10-byte image descriptor.
        constexpr std::size_t table_at = 13 + 8 + 10;
        // The vector outlives a suite, so the second suite would append another 307200 pixels
        // without this.
        s_pixels.clear();
        for (std::uint8_t i : decoded->indices) {
            // Turns each index into its colour through the file's own table, three bytes per
            // entry: index 5 reads bytes 46, 47 and 48.
            s_pixels.push_back({bytes[table_at + 3 * i], bytes[table_at + 3 * i + 1],
                                bytes[table_at + 3 * i + 2]});
        }
    }
    // Rows are stored one after another, so (14, 3) is element 3 * 640 + 14 = 1934. There is no
    // range check here; callers keep x and y inside the picture.
    static Rgb at(int x, int y) { return s_pixels[static_cast<std::size_t>(y) * 640 + x]; }
    // The share of the pixels of `r` (clipped to the picture) that are of kind `k`, in percent.
    static int percent(Rect r, Kind k) {
        int n = 0, hits = 0;
        for (int y = std::max(0, r.y); y < std::min(480, r.y + r.h); ++y) {
            for (int x = std::max(0, r.x); x < std::min(640, r.x + r.w); ++x) {
                ++n;
                hits += kind_of(at(x, y)) == k;
            }
        }
        // The division truncates, so a share below one percent reads as 0. A rectangle wholly
        // outside the picture gives 0 as well, which fails a minimum check but would satisfy a
        // check for zero.
        return n == 0 ? 0 : hits * 100 / n;
    }
    // The mean of r + g + b over the rectangle, from 0 for black to 765 for white. Unlike
    // percent() it does not clip, so the rectangle must hold at least one pixel and lie inside the
    // picture.
    static int brightness(Rect r) {
        long long sum = 0, n = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                Rgb c = at(x, y);
                sum += c.r + c.g + c.b;
                ++n;
            }
        }
        return static_cast<int>(sum / n);
    }
    static inline std::vector<Rgb> s_pixels;
};

TEST(WaterEdges, SpanTheGivenColumnsAndWidenDownwards) {
    struct Span {
        int row, left, right;
    };
    for (Span s :
         {Span{8, 177, 472}, Span{120, 116, 536}, Span{240, 68, 568}, Span{360, 21, 632}}) {
        EXPECT_EQ(water_left(s.row), s.left) << "row " << s.row;
        EXPECT_EQ(water_right(s.row), s.right) << "row " << s.row;
    }
    // The right bank ends at row 372, the left one at row 404.
    EXPECT_LT(water_right(371), 639);
    // Column 639 is the last one, so an edge at or beyond it means that no bank is left on that
    // side.
    EXPECT_GE(water_right(372), 639);
    EXPECT_GT(water_left(403), 0);
    EXPECT_LE(water_left(404), 0);
    // The water may keep its width from one row to the next but never narrows: the left edge may
    // not move right, nor the right edge left.
    for (int y = 1; y < 480; ++y) {
        EXPECT_LE(water_left(y), water_left(y - 1)) << y;
        EXPECT_GE(water_right(y), water_right(y - 1)) << y;
    }
}

TEST_F(SceneBackground, WaterMeetsAThickBlackLineOnBothBanks) {
    // Row by row between the strips: five pixels of line on the sand side of each edge, and
    // water on the other side.
    int line = 0, line_n = 0, water = 0, water_n = 0;
    for (int y = 8; y < 477; ++y) {
        // Both edge columns belong to the water, which is why the line is counted from d = 1 and
        // the water from d = 0. In row 120, with edges 116 and 536, line is expected in columns
        // 111 to 115 and 537 to 541, water in 116 to 120 and 532 to 536.
        int l = water_left(y), r = water_right(y);
        for (int d = 1; d <= 5; ++d) {
            // Towards the bottom the edges leave the picture. Columns outside are left out of the
            // totals too, so they neither help nor harm the share.
            if (l - d >= 0) {
                ++line_n;
                line += kind_of(at(l - d, y)) == Kind::line;
            }
            if (r + d <= 639) {
                ++line_n;
                line += kind_of(at(r + d, y)) == Kind::line;
            }
        }
        for (int d = 0; d < 5; ++d) {
            if (l + d >= 0) {
                ++water_n;
                water += kind_of(at(l + d, y)) == Kind::water;
            }
            if (r - d <= 639) {
                ++water_n;
                water += kind_of(at(r - d, y)) == Kind::water;
            }
        }
    }
    // The shares are taken over the whole height, which tolerates a few stray dithered pixels but
    // not a missing stretch of line.
    EXPECT_GE(line * 100 / line_n, 97);
    EXPECT_GE(water * 100 / water_n, 90);
    // Below both banks the water fills the width.
    EXPECT_GE(percent({0, 410, 640, 60}, Kind::water), 90);
}

TEST_F(SceneBackground, StripsAlongTheTopAndBottomAndTheGlare) {
    // The rectangle starts at column 200 to stay clear of the glare in the upper left corner.
    EXPECT_GE(percent({200, 0, 440, 7}, Kind::line), 95) << "near-black rows 0 to 6";
    EXPECT_GE(percent({0, 477, 640, 3}, Kind::line), 60) << "darkening rows 477 to 479";
    EXPECT_GE(percent({0, 479, 640, 1}, Kind::line), 95);
    EXPECT_LT(percent({0, 470, 640, 6}, Kind::line), 20);
    // The glare: white with a pink cast.
    Rgb glare = at(14, 3);
    EXPECT_GE(glare.r, 230);
    EXPECT_GE(glare.b, 200);
    // On the 0 to 765 scale of brightness() this asks for an average of 180 per channel.
    EXPECT_GE(brightness({0, 0, 40, 12}), 3 * 180);
    // Two rectangles of the same size in the same rows, so the difference comes from the glare and
    // not from the dark strip.
    EXPECT_GE(brightness({0, 0, 80, 7}), brightness({300, 0, 80, 7}) + 150);
}

TEST_F(SceneBackground, GreenGrowthOnTheUpperOuterBanksOnly) {
    EXPECT_GE(percent({0, 80, 40, 50}, Kind::green), 60);
    EXPECT_GE(percent({610, 20, 30, 60}, Kind::green), 50);
    // Faded out by about row 215.
    EXPECT_EQ(percent({0, 230, 640, 250}, Kind::green), 0);
    // Guards the other direction: growth that stopped far too high would also pass the zero check
    // above.
    EXPECT_GT(percent({0, 150, 640, 60}, Kind::green), 0);
}

TEST_F(SceneBackground, TheLargestRingOfLightLiesAround455And345) {
    // Brighter on the ring (radius about 40) than just inside and outside it.
    int on_ring = brightness({453, 303, 5, 4});
    EXPECT_GT(on_ring, brightness({453, 318, 5, 4}) + 40);
    EXPECT_GT(on_ring, brightness({453, 290, 5, 4}) + 40);
    // The same comparison to the right of the centre, 38 to 41 pixels away against 21 to 24, so a
    // horizontal band of light would not pass for a ring.
    EXPECT_GT(brightness({493, 343, 4, 5}), brightness({476, 343, 4, 5}) + 40);
}

// One expectation about the background beneath a scene object: at least min_percent of `area` must
// be of `kind`. An object that straddles two surfaces has several entries, each with its own small
// area.
struct Under {
    const char* object;
    Rect area;
    Kind kind;
    int min_percent;
};

// googletest finds this overload by argument lookup and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const Under& u, std::ostream* os) {
    *os << u.object;
}

// SceneBackground is a plain fixture, so the parameter comes in through WithParamInterface while
// at() and percent() are inherited.
class SceneUnderObjects : public SceneBackground, public ::testing::WithParamInterface<Under> {};

TEST_P(SceneUnderObjects, ShowsTheSurfaceTheSceneExpects) {
    const Under& u = GetParam();
    EXPECT_GE(percent(u.area, u.kind), u.min_percent) << u.object;
}

INSTANTIATE_TEST_SUITE_P(
    Scene, SceneUnderObjects,
    ::testing::Values(
        Under{"Label3: water", {208, 424, 193, 25}, Kind::water, 97},
        Under{"Label2: water above the bottom strip", {536, 456, 104, 20}, Kind::water, 90},
        Under{"Label2: the bottom strip", {536, 478, 104, 2}, Kind::line, 90},
        Under{"Image2: water", {80, 176, 473, 273}, Kind::water, 90},
        Under{"Image2: sand in its upper left corner", {80, 176, 8, 6}, Kind::sand, 60},
        Under{"Image2: sand in its upper right corner", {551, 176, 2, 4}, Kind::sand, 60},
        Under{"Image3: growth above and to the left", {0, 80, 30, 50}, Kind::green, 60},
        Under{"Image3: sand below and to the right", {30, 200, 25, 20}, Kind::sand, 70},
        Under{"Image3: its lower right corner over the water", {80, 232, 9, 9}, Kind::water, 80},
        Under{"Image4: its left end over the water", {560, 236, 6, 12}, Kind::water, 80},
        Under{"Image4: its right end on the sand", {592, 236, 14, 24}, Kind::sand, 70},
        Under{"Image1: the front boot over the water", {596, 322, 8, 6}, Kind::water, 85},
        Under{"Image1: the edge line under the rear boot", {608, 322, 8, 6}, Kind::line, 30},
        Under{"Image1: the edge line just left of the head", {588, 272, 12, 8}, Kind::line, 30},
        Under{"Image1: sand behind the head", {612, 268, 10, 10}, Kind::sand, 70},
        Under{"Label1: water at its left end", {520, 196, 20, 26}, Kind::water, 85},
        Under{"Label1: sand in its middle", {580, 212, 20, 12}, Kind::sand, 70},
        Under{"Label1: growth toward the right edge", {610, 192, 30, 10}, Kind::green, 15},
        Under{"Image5: mostly water", {588, 320, 43, 23}, Kind::water, 50}),
    [](const auto& info) {
        // Test names may not hold spaces or colons and must be unique. The part before the colon
        // is kept and the index added, so the two Label2 entries become Label2_1 and Label2_2.
        std::string name = info.param.object;
        name = name.substr(0, name.find(':')) + "_" + std::to_string(info.index);
        return name;
    });

// The smallest rectangle (inclusive pixel bounds) holding every pixel that is not `ground`.
struct Extent {
    int min_x, max_x, min_y, max_y;
};
Extent figure_extent(const IndexedImage& image, std::uint8_t ground) {
    // Starts inside out, so the first figure pixel sets all four bounds. An image of nothing but
    // ground keeps min_x = width and max_x = -1.
    Extent e{image.width, -1, image.height, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.indices[static_cast<std::size_t>(y) * image.width + x] != ground) {
                e.min_x = std::min(e.min_x, x);
                e.max_x = std::max(e.max_x, x);
                e.min_y = std::min(e.min_y, y);
                e.max_y = std::max(e.max_y, y);
            }
        }
    }
    return e;
}

TEST(CharacterPicture, KeyColourGroundAndFigure) {
    const IndexedImage c = draw_character();
    ASSERT_EQ(c.width, 56);
    ASSERT_EQ(c.height, 114);
    ASSERT_EQ(c.transparent, std::optional<std::uint8_t>(12));
    EXPECT_EQ(c.palette[12], (Rgb{64, 0, 255}));
    // The key colour may stand in the table only once; a second entry would let an opaque pixel
    // look just like the ground.
    EXPECT_EQ(std::count(c.palette.begin(), c.palette.end(), Rgb{64, 0, 255}), 1);

    const auto clear = std::count(c.indices.begin(), c.indices.end(), std::uint8_t{12});
    const Extent figure = figure_extent(c, 12);
    EXPECT_EQ(figure.min_x, 6);
    EXPECT_EQ(figure.max_x, 51);
    EXPECT_EQ(figure.min_y, 18);
    EXPECT_EQ(figure.max_y, 111);
    // The tolerance is 111 pixels after integer division, out of 56 * 114 = 6384.
    EXPECT_NEAR(clear, 3712, 3712 * 3 / 100);
}

TEST(SurfboardPicture, NavyOvalWithABlackOutline) {
    const IndexedImage s = draw_surfboard();
    ASSERT_EQ(s.width, 118);
    ASSERT_EQ(s.height, 62);
    ASSERT_EQ(s.transparent, std::optional<std::uint8_t>(14));
    EXPECT_EQ(s.palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(s.palette[6], (Rgb{0, 0, 128}));
    EXPECT_EQ(s.palette[14], (Rgb{255, 255, 255}));

    // One counter for every value a byte can take, so a stray index is counted safely and shows up
    // as a shortfall in the sum below.
    int count[256] = {};
    // Everything outside the image counts as ground, so a fill pixel on the border fails the
    // neighbour checks instead of reading out of range.
    auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
            return 14;
        }
        return s.indices[static_cast<std::size_t>(y) * s.width + x];
    };
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            int i = at(x, y);
            ++count[i];
            if (i == 6) {
                // The fill never touches the ground: the outline closes it all round.
                EXPECT_NE(at(x - 1, y), 14);
                EXPECT_NE(at(x + 1, y), 14);
                EXPECT_NE(at(x, y - 1), 14);
                EXPECT_NE(at(x, y + 1), 14);
            }
        }
    }
    // The three expected counts below, 4279, 2825 and 212, also add up to these 7316 pixels.
    EXPECT_EQ(count[0] + count[6] + count[14], 118 * 62) << "only indices 0, 6 and 14";
    EXPECT_NEAR(count[14], 4279, 4279 * 3 / 100);
    EXPECT_NEAR(count[6], 2825, 2825 * 3 / 100);
    EXPECT_NEAR(count[0], 212, 212 * 5 / 100);
    const Extent board = figure_extent(s, 14);
    EXPECT_EQ(board.min_x, 9);
    EXPECT_EQ(board.max_x, 107);
    EXPECT_EQ(board.min_y, 14);
    EXPECT_EQ(board.max_y, 52);
}

TEST(IconImages, ThreeMaskedImagesInTheirPalettes) {
    const auto images = icon_images();
    ASSERT_EQ(images.size(), 3u);
    const std::set<std::uint32_t> vga(icon_art::vga16.begin(), icon_art::vga16.end());
    const std::set<std::uint32_t> mono = {0xFF000000u, 0xFFFFFFFFu};
    struct Expect {
        int size;
        const std::set<std::uint32_t>* colours;
    };
    // The order is part of the contract: black and white at 32 pixels, then 16 colours at 32, then
    // 16 colours at 16.
    const Expect expect[] = {{32, &mono}, {32, &vga}, {16, &vga}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const IconImage& im = images[i];
        EXPECT_EQ(im.width, expect[i].size);
        EXPECT_EQ(im.height, expect[i].size);
        ASSERT_EQ(im.argb.size(), static_cast<std::size_t>(im.width * im.height));
        int clear = 0;
        std::set<std::uint32_t> used;
        for (std::uint32_t p : im.argb) {
            // Pixels are either fully clear or fully opaque. A clear one must be zero throughout,
            // with no colour left behind under the mask.
            if ((p >> 24) == 0) {
                ++clear;
                EXPECT_EQ(p, 0u);
            } else {
                EXPECT_EQ(p >> 24, 0xFFu);
                // The whole ARGB value is looked up, alpha included, so a palette entry matches
                // only if it is stored as opaque.
                EXPECT_TRUE(expect[i].colours->count(p)) << std::hex << p;
                used.insert(p);
            }
        }
        EXPECT_GT(clear, 0) << "the mask leaves a transparent ground";
        EXPECT_GE(used.size(), 2u);
    }
    // Both 32 x 32 images show the same window: the same mask.
    for (std::size_t k = 0; k < 32 * 32; ++k) {
        EXPECT_EQ(images[0].argb[k] >> 24, images[1].argb[k] >> 24) << k;
    }
}

} // namespace
} // namespace selka::artwork
