/*
 * Checks draw_picture and draw_picture_scaled by drawing small letter pictures onto a padded
 * canvas and comparing the outcome as text. A test builds its picture with picture_of or
 * indexed_of, draws it onto a TestCanvas and reads the buffer back through rows(), padding
 * included, so a pixel written in the wrong place shows up as well as a missing one. Tables of
 * cases cover offsets, clips, scales and extreme coordinates. The last test has no expected text
 * of its own: it holds the indexed drawing against the ARGB one.
 */
#include "assets/picture.h"

#include <climits>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace selka {
namespace {

// Pictures and canvases as rows of characters: each letter is a colour of its own, '.' a
// transparent pixel; a canvas starts as '-', and '#' marks the padding beyond its width.
Picture picture_of(const std::vector<std::string>& rows) {
    Picture p;
    p.height = static_cast<int>(rows.size());
    // The first row sets the width, so there must be at least one row and all rows must be equally
    // long; otherwise the pixel count would not match width * height.
    p.width = static_cast<int>(rows[0].size());
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : rows) {
        for (char c : row) {
            // The letter's code sits in the low byte, which is what TestCanvas::rows() turns back
            // into a character: 'a' is stored as opaque | 97 and reads back as 'a'.
            pixels.push_back(c == '.' ? 0 : Picture::opaque | static_cast<std::uint32_t>(c));
        }
    }
    p.pixels = PixelBuffer(std::span<const std::uint32_t>(pixels));
    return p;
}

// The same picture as indices: each letter is its own index, '.' the transparent index 0.
IndexedPicture indexed_of(const std::vector<std::string>& rows) {
    IndexedPicture p;
    p.height = static_cast<int>(rows.size());
    p.width = static_cast<int>(rows[0].size());
    // Entry i gets the value picture_of would give the character with code i, so both helpers
    // describe the same picture. Index 0 is skipped and keeps its initial value.
    for (int i = 1; i < IndexedPicture::max_colours; ++i) {
        p.colours[i] = Picture::opaque | static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint8_t> indices;
    for (const std::string& row : rows) {
        for (char c : row) {
            indices.push_back(c == '.' ? 0 : static_cast<std::uint8_t>(c));
        }
    }
    p.indices = ZeroedBuffer<std::uint8_t>(std::span<const std::uint8_t>(indices));
    return p;
}

// Each row in memory is two pixels longer than the canvas is wide, so stride and width differ.
// Drawing that steps by width lands in the wrong place, and drawing that runs over the right edge
// replaces a '#'.
struct TestCanvas {
    static constexpr int padding = 2;

    TestCanvas(int width, int height)
        : pixels(static_cast<std::size_t>((width + padding) * height), '-'), canvas{pixels.data(),
                                                                                    width, height,
                                                                                    width +
                                                                                        padding} {
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < width + padding; ++x) {
                pixels[static_cast<std::size_t>(y * canvas.stride + x)] = '#';
            }
        }
    }

    // Walks the full stride, not just the width, which is why expected rows end in "##". The cast
    // to char keeps only the low byte, so the opaque bits of a drawn pixel do not matter here.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int y = 0; y < canvas.height; ++y) {
            std::string row;
            for (int x = 0; x < canvas.stride; ++x) {
                row += static_cast<char>(pixels[static_cast<std::size_t>(y * canvas.stride + x)]);
            }
            out.push_back(row);
        }
        return out;
    }

    // Must stay declared before canvas: members are initialised in this order, and canvas takes
    // its pointer from pixels.data().
    std::vector<std::uint32_t> pixels;
    Canvas canvas;
};

// The right and bottom edges are INT_MIN / 2 + INT_MAX = 1073741823, so the rectangle covers any
// canvas used here while x + width still fits in an int.
constexpr PixelRect everywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX};

using Rows = std::vector<std::string>;

// With the picture's corner at (2, 1), 'a' lands in column 2 of row 1. The '.' pixels fall on
// column 4 of row 1 and column 3 of row 2, where the '-' must survive.
TEST(DrawPicture, UnscaledAtAnOffsetLeavesTransparentPixels) {
    TestCanvas c(6, 4);
    draw_picture(c.canvas, picture_of({"ab.", "c.d"}), 2, 1, everywhere);
    EXPECT_EQ(c.rows(), (Rows{"------##", "--ab--##", "--c-d-##", "------##"}));
}

TEST(DrawPicture, UnscaledIsClippedToTheCanvasAndTheClip) {
    const Picture p = picture_of({"abc", "def", "ghi"});
    struct Case {
        const char* name;
        int x, y;
        PixelRect clip;
        Rows expected;
    };
    // At (-1, -2) canvas pixel (0, 0) shows picture pixel (1, 2), an 'h', so only "hi" remains.
    // The clip {1, 1, 1, 5} is one column wide and reaches below the canvas, leaving 'e' and 'h'.
    // In the last case x + width is beyond INT_MAX, so the edge cannot be computed in a plain int.
    const std::vector<Case> cases = {
        {"over the top-left corner", -1, -2, everywhere, {"hi--##", "----##", "----##"}},
        {"over the bottom-right corner", 2, 1, everywhere, {"----##", "--ab##", "--de##"}},
        {"inside a clip", 0, 0, {1, 1, 1, 5}, {"----##", "-e--##", "-h--##"}},
        {"clip beside the picture", 0, 0, {3, 0, 1, 3}, {"----##", "----##", "----##"}},
        {"empty clip", 0, 0, {0, 0, 0, 0}, {"----##", "----##", "----##"}},
        {"far to the left", INT_MIN + 1, 0, everywhere, {"----##", "----##", "----##"}},
        {"far to the right", INT_MAX - 1, INT_MAX, everywhere, {"----##", "----##", "----##"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TestCanvas c(4, 3);
        draw_picture(c.canvas, p, t.x, t.y, t.clip);
        EXPECT_EQ(c.rows(), t.expected);
    }
}

// Destination pixel i of n takes source pixel floor((2i + 1) * size / 2n). Halving 4 to 2 gives 1
// and 3, hence 'f' and 'h'; stretching 3 to 5 gives 0, 0, 1, 2, 2, hence "aabcc". The part cut off
// at the left still counts in i: with x = -2 the first visible column has i = 2 and shows 'b'.
TEST(DrawPictureScaled, NearestNeighbourByPixelCentres) {
    struct Case {
        const char* name;
        Rows picture;
        PixelRect dest;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"doubled", {"ab", "c."}, {0, 0, 4, 4}, {"aabb--##", "aabb--##", "cc----##", "cc----##"}},
        {"halved takes the second of each pair",
         {"abcd", "efgh", "ijkl", "mnop"},
         {1, 1, 2, 2},
         {"------##", "-fh---##", "-np---##", "------##"}},
        {"each axis by its own factor",
         {"abc", "def"},
         {0, 0, 5, 3},
         {"aabcc-##", "ddeff-##", "ddeff-##", "------##"}},
        {"partly off the left edge",
         {"abc", "def"},
         {-2, 1, 5, 3},
         {"------##", "bcc---##", "eff---##", "eff---##"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TestCanvas c(6, 4);
        draw_picture_scaled(c.canvas, picture_of(t.picture), t.dest, everywhere);
        EXPECT_EQ(c.rows(), t.expected);
    }
}

// The clip must only hide pixels, never shift the sampling: "aabb" clipped to columns 1 and 2
// leaves "ab". In the "wholly left" case the right edge is INT_MIN + INT_MAX = -1, just short of
// the canvas.
TEST(DrawPictureScaled, ClipAndExtremeRectangles) {
    const Picture p = picture_of({"ab", "cd"});
    struct Case {
        const char* name;
        PixelRect dest;
        PixelRect clip;
        Rows expected;
    };
    const Rows untouched = {"----##", "----##", "----##"};
    const std::vector<Case> cases = {
        {"clipped", {0, 0, 4, 2}, {1, 0, 2, 5}, {"-ab-##", "-cd-##", "----##"}},
        // Centred on x = -0.5: every column of the canvas lies in the right half.
        {"huge, from INT_MIN / 2",
         {INT_MIN / 2, 0, INT_MAX, 2},
         everywhere,
         {"bbbb##", "dddd##", "----##"}},
        {"wholly left", {INT_MIN, 0, INT_MAX, 3}, everywhere, untouched},
        {"right edge beyond INT_MAX",
         {INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX},
         everywhere,
         untouched},
        {"negative size", {0, 0, -4, 3}, everywhere, untouched},
        {"zero width", {0, 0, 0, 3}, everywhere, untouched},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TestCanvas c(4, 3);
        draw_picture_scaled(c.canvas, p, t.dest, t.clip);
        EXPECT_EQ(c.rows(), t.expected);
    }
}

TEST(DrawPicture, NothingHappensWithoutPixels) {
    TestCanvas c(3, 2);
    // Every call below should leave the canvas alone, so a single comparison at the end covers
    // them all.
    const Rows before = c.rows();
    draw_picture(c.canvas, Picture{}, 0, 0, everywhere);
    draw_picture_scaled(c.canvas, Picture{}, {0, 0, 3, 2}, everywhere);
    // A picture whose pixels do not match its size is not read at all.
    Picture broken = picture_of({"ab"});
    // The size now claims 2 * 50 pixels while the buffer still holds 2.
    broken.height = 50;
    draw_picture(c.canvas, broken, 0, 0, everywhere);
    draw_picture_scaled(c.canvas, broken, {0, 0, 3, 2}, everywhere);
    IndexedPicture broken_indexed = indexed_of({"ab"});
    broken_indexed.height = 50;
    draw_picture(c.canvas, IndexedPicture{}, 0, 0, everywhere);
    draw_picture_scaled(c.canvas, IndexedPicture{}, {0, 0, 3, 2}, everywhere);
    draw_picture(c.canvas, broken_indexed, 0, 0, everywhere);
    draw_picture_scaled(c.canvas, broken_indexed, {0, 0, 3, 2}, everywhere);
    EXPECT_EQ(c.rows(), before);
}

TEST(DrawPicture, IndicesDrawTheirColoursAndTransparentIndicesLeaveTheCanvas) {
    // Index 'b' holds a colour of another letter, and 'c' is transparent as well as '.'.
    IndexedPicture p = indexed_of({"ab.", "c.d"});
    p.colours['b'] = Picture::opaque | 'x';
    p.colours['c'] = 0;
    TestCanvas c(6, 4);
    draw_picture(c.canvas, p, 2, 1, everywhere);
    EXPECT_EQ(c.rows(), (Rows{"------##", "--ax--##", "----d-##", "------##"}));
    // A second canvas keeps the first drawing from showing through the transparent pixels. The
    // width doubles from 3 to 6 and the height stays 2, so 'a' and the recoloured 'b' become
    // "aaxx".
    TestCanvas scaled(6, 4);
    draw_picture_scaled(scaled.canvas, p, {0, 0, 6, 2}, everywhere);
    EXPECT_EQ(scaled.rows(), (Rows{"aaxx--##", "----dd##", "------##", "------##"}));
}

TEST(DrawPicture, IndexedAndArgbPicturesDrawTheSame) {
    const Rows rows = {"abc.", "d.ef", ".ghi"};
    const Picture argb = picture_of(rows);
    const IndexedPicture indexed = indexed_of(rows);
    struct Case {
        const char* name;
        PixelRect dest; // width 0: unscaled at dest.x, dest.y
        PixelRect clip;
        // Passed on to draw_picture_scaled only; the unscaled case ignores it.
        int block;
    };
    const std::vector<Case> cases = {
        {"unscaled, clipped", {-1, 1, 0, 0}, {0, 0, 3, 3}, 1},
        {"enlarged", {1, 0, 7, 5}, everywhere, 1},
        {"reduced and clipped", {0, 0, 3, 2}, {1, 0, 5, 5}, 1},
        {"in blocks of 2", {0, 0, 4, 3}, everywhere, 2},
        {"in blocks of 3, clipped", {1, 0, 3, 2}, {2, 1, 4, 4}, 3},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TestCanvas a(8, 6), b(8, 6);
        if (t.dest.width == 0) {
            draw_picture(a.canvas, argb, t.dest.x, t.dest.y, t.clip);
            draw_picture(b.canvas, indexed, t.dest.x, t.dest.y, t.clip);
        } else {
            draw_picture_scaled(a.canvas, argb, t.dest, t.clip, t.block);
            draw_picture_scaled(b.canvas, indexed, t.dest, t.clip, t.block);
        }
        EXPECT_EQ(b.rows(), a.rows());
        // Two untouched canvases would also be equal, so this makes sure that the comparison above
        // has something to compare.
        EXPECT_NE(a.rows(), TestCanvas(8, 6).rows()) << "draws something";
    }
}

} // namespace
} // namespace selka
