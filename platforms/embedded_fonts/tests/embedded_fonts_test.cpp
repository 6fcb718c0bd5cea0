#include "platforms/embedded_fonts/embedded_fonts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace selka::ui {
namespace {

constexpr float dpi = 96;
constexpr std::uint32_t paper = 0xFFFFFF;
constexpr std::uint32_t ink = 0x000000;
const Font label{.family = "MS Sans Serif", .size_points = 9.75f};
const Font remark{.family = "Arial", .size_points = 6.75f};
const Font message{.family = "sans-serif", .size_points = 9, .weight = 400};

// A white canvas with a border of `margin` pixels around the part that is drawn on, so that a
// write outside the canvas shows as a changed border pixel.
class Sheet {
public:
    Sheet(int width, int height, int margin = 8)
        : m_margin(margin), m_stride(width + 2 * margin),
          m_pixels(static_cast<std::size_t>(m_stride) * (height + 2 * margin), paper),
          m_canvas{m_pixels.data() + margin * m_stride + margin, width, height, m_stride} {}

    const Canvas& canvas() const { return m_canvas; }
    // Pixels changed outside the canvas.
    int outside() const {
        int changed = 0;
        for (int y = -m_margin; y < m_canvas.height + m_margin; ++y)
            for (int x = -m_margin; x < m_canvas.width + m_margin; ++x)
                if (!m_canvas.bounds().contains(x, y) && pixel(x, y) != paper)
                    ++changed;
        return changed;
    }
    // The bounds of what was drawn inside the canvas; empty when nothing was.
    PixelRect ink_box() const {
        int left = m_canvas.width, top = m_canvas.height, right = 0, bottom = 0;
        for (int y = 0; y < m_canvas.height; ++y)
            for (int x = 0; x < m_canvas.width; ++x)
                if (pixel(x, y) != paper) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        return right > left ? PixelRect{left, top, right - left, bottom - top} : PixelRect{};
    }
    std::uint32_t pixel(int x, int y) const {
        return m_pixels[(y + m_margin) * m_stride + x + m_margin];
    }

private:
    int m_margin;
    int m_stride;
    std::vector<std::uint32_t> m_pixels;
    Canvas m_canvas;
};

// The line's metrics come from the faces (2048 units to the em, 1854 above the baseline and 434
// below), rounded up at each pixel size; widths are the sum of the advances, rounded once.
TEST(EmbeddedFontsTest, MetricsFollowTheFacesAtEachSize) {
    EmbeddedFonts fonts;
    struct Case {
        Font font;
        float dpi;
        int ascent;
        int line_height;
        std::string_view text;
        int width;
    };
    for (const Case& c : {
             Case{label, 96, 12, 15, " Surfboard", 66},         // 13 px, bold
             Case{label, 192, 24, 30, " Surfboard", 131},       // 26 px
             Case{remark, 96, 9, 11, " It's a surf board", 70}, // 9 px, bold
             Case{message, 96, 11, 14, "OK", 17},               // 12 px, regular
         }) {
        EXPECT_EQ(fonts.ascent(c.font, c.dpi), c.ascent) << c.text << " at " << c.dpi;
        EXPECT_EQ(fonts.line_height(c.font, c.dpi), c.line_height) << c.text << " at " << c.dpi;
        EXPECT_EQ(fonts.text_width(c.font, c.dpi, c.text), c.width) << c.text << " at " << c.dpi;
    }
    EXPECT_EQ(fonts.text_width(label, dpi, ""), 0);
}

// "MS Sans Serif" and "Arial" are the bold face at any weight; another family is bold only when
// asked to be.
TEST(EmbeddedFontsTest, TheLabelsFontsAreBoldAndOthersFollowTheirWeight) {
    EmbeddedFonts fonts;
    const std::string_view text = "Congratulations! You finished the demo!";
    Font regular = message;
    Font bold = message;
    bold.weight = 700;
    Font label_regular = label;
    label_regular.size_points = message.size_points;
    label_regular.weight = 400;
    const int regular_width = fonts.text_width(regular, dpi, text);
    EXPECT_LT(regular_width, fonts.text_width(bold, dpi, text));
    EXPECT_EQ(fonts.text_width(label_regular, dpi, text), fonts.text_width(bold, dpi, text));
}

// The ink lies inside the line's box: from the text's left to its width, and from the line's top
// to its height; spaces advance the pen and draw nothing.
TEST(EmbeddedFontsTest, InkStaysInTheLineBox) {
    EmbeddedFonts fonts;
    for (float at : {96.0f, 144.0f, 192.0f}) {
        Sheet sheet(200, 60);
        const int width = fonts.text_width(label, at, " Surfboard");
        const int height = fonts.line_height(label, at);
        fonts.draw_line(sheet.canvas(), 10, 5, sheet.canvas().bounds(), label, at, ink,
                        " Surfboard");
        const PixelRect box = sheet.ink_box();
        ASSERT_FALSE(box.empty()) << at;
        // The leading space is blank; the "S" starts within a pixel or two of its advance.
        const int space = fonts.text_width(label, at, " ");
        EXPECT_GE(box.x, 10 + space) << at;
        EXPECT_LE(box.x, 10 + space + 2) << at;
        EXPECT_LE(box.right(), 10 + width + 1) << at;
        EXPECT_GE(box.right(), 10 + width - 3) << at;
        EXPECT_GE(box.y, 5) << at;
        EXPECT_LE(box.bottom(), 5 + height) << at;
        int solid = 0;
        for (int y = box.y; y < box.bottom(); ++y)
            for (int x = box.x; x < box.right(); ++x)
                solid += sheet.pixel(x, y) == ink;
        EXPECT_GT(solid, 20) << "the stems are solid ink at " << at;

        Sheet blank(100, 40);
        fonts.draw_line(blank.canvas(), 0, 0, blank.canvas().bounds(), label, at, ink, "   ");
        EXPECT_TRUE(blank.ink_box().empty()) << at;
    }
}

// Nothing is drawn outside the clip or the canvas, wherever the text is placed.
TEST(EmbeddedFontsTest, DrawsOnlyInsideTheClipAndTheCanvas) {
    EmbeddedFonts fonts;
    struct Case {
        int x;
        int y;
        PixelRect clip;
    };
    const PixelRect whole{0, 0, 60, 20};
    for (const Case& c : {Case{-20, -6, whole}, Case{40, 10, whole}, Case{-500, 0, whole},
                          Case{0, 0, {5, 3, 20, 8}}, Case{0, 0, {-30, -30, 200, 200}},
                          Case{0, 0, {10, 5, 0, 10}}, Case{10, 200, whole}}) {
        Sheet sheet(whole.width, whole.height);
        fonts.draw_line(sheet.canvas(), c.x, c.y, c.clip, label, dpi, ink, "Surfboard");
        EXPECT_EQ(sheet.outside(), 0) << c.x << "," << c.y;
        const PixelRect box = sheet.ink_box();
        const PixelRect allowed = c.clip.intersect(whole);
        EXPECT_TRUE(box.empty() || allowed.intersect(box) == box)
            << c.x << "," << c.y << ": ink at " << box.x << "," << box.y << " " << box.width << "x"
            << box.height;
    }
}

// The texts are the program's own, but a character the faces lack, or bytes that are not UTF-8,
// are drawn and measured as the faces' missing-glyph box, one for each bad byte.
TEST(EmbeddedFontsTest, CharactersOutsideTheFacesAreBoxes) {
    EmbeddedFonts fonts;
    const std::string euro = "\xE2\x82\xAC"; // not in the faces
    EXPECT_GT(fonts.text_width(label, dpi, euro), 0);
    const auto boxes = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += euro;
        return fonts.text_width(label, dpi, text);
    };
    struct Case {
        std::string text;
        int boxes;
    };
    for (const Case& c : {Case{"\xE2\x82", 2}, Case{"\xFF", 1}, Case{"\xC3\xA9\xE2\x82\xAC", 2},
                          Case{"\x80\x80\x80", 3}}) {
        EXPECT_EQ(fonts.text_width(label, dpi, c.text), boxes(c.boxes)) << c.boxes;
        Sheet sheet(100, 20);
        fonts.draw_line(sheet.canvas(), 0, 0, sheet.canvas().bounds(), label, dpi, ink, c.text);
        EXPECT_FALSE(sheet.ink_box().empty()) << c.boxes;
    }
}

} // namespace
} // namespace selka::ui
