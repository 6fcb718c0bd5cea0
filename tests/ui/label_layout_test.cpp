/*
 * Checks how a label's caption is broken into lines and how those lines are drawn. Box fonts give
 * every character the same advance, so each expected width and position can be worked out by hand.
 * The table of cases tests the layout alone, as text and line tops. The drawing tests paint a
 * small label on a plain canvas and compare the bounding box of the ink.
 */
#include "platforms/headless/box_fonts.h"
#include "ui/label_layout.h"

#include <gtest/gtest.h>
#include <vector>

namespace selka::ui {
namespace {

// 6.75 pt at 96 dpi: an em of 9 pixels, 5 pixels per character, lines 11 pixels apart.
constexpr Font small{.family = "Arial", .size_points = 6.75f};
constexpr int advance = 5;
constexpr int line_height = 11;

struct LayoutCase {
    const char* name;
    std::string_view caption;
    int width;
    // The lines expected from top to bottom; an empty string is a blank line that still takes its
    // height, and an empty list means no line at all.
    std::vector<std::string_view> lines;
};

class LabelLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LabelLayout, BreaksBetweenWordsAtTheWidth) {
    BoxFonts fonts;
    auto lines = layout_label(GetParam().caption, GetParam().width, fonts, small, 96);
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        texts.push_back(lines[i].text);
        EXPECT_EQ(lines[i].top, static_cast<int>(i) * line_height);
    }
    EXPECT_EQ(texts, GetParam().lines);
}

// At 5 pixels a character, "aaa bbb" takes 35: it fits a width of 35 exactly, and 34 breaks it. A
// word wider than the label stays whole on its own line. Spaces are dropped at a break but kept at
// the start of the caption, and "\r\n" counts as one break.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLayout,
    testing::Values(LayoutCase{"empty", "", 100, {}}, LayoutCase{"single_space", " ", 100, {" "}},
                    LayoutCase{"remark_fits", " It's a surf board", 169, {" It's a surf board"}},
                    LayoutCase{"wraps", "aaa bbb ccc", 8 * advance, {"aaa bbb", "ccc"}},
                    LayoutCase{"exact_fit_stays", "aaa bbb ccc", 7 * advance, {"aaa bbb", "ccc"}},
                    LayoutCase{"one_short", "aaa bbb ccc", 7 * advance - 1, {"aaa", "bbb", "ccc"}},
                    LayoutCase{"long_word_alone", "abcdefghij k", 4 * advance, {"abcdefghij", "k"}},
                    LayoutCase{"leading_spaces_kept", "  ab cd", 4 * advance, {"  ab", "cd"}},
                    LayoutCase{"spaces_at_break_dropped", "ab    cd", 3 * advance, {"ab", "cd"}},
                    LayoutCase{"line_breaks", "ab\r\n\ncd", 100, {"ab", "", "cd"}},
                    LayoutCase{"line_break_then_wrap", "a\nbb cc", 3 * advance, {"a", "bb", "cc"}}),
    [](const auto& info) { return std::string(info.param.name); });

class LabelDrawing : public testing::Test {
protected:
    // Differs from the text colours used here, so any pixel that was drawn on stands out.
    static constexpr std::uint32_t paper = 0x102030;

    LabelDrawing() : m_pixels(64 * 48, paper) {}

    Canvas canvas() { return {m_pixels.data(), 64, 48, 64}; }

    // The bounding box of the pixels that are no longer paper; empty when there are none.
    PixelRect inked() {
        // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
        // one past the ink; with no ink, r stays below l and the result is empty.
        int l = 64, t = 48, r = 0, b = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (m_pixels[y * 64 + x] != paper) {
                    l = std::min(l, x), t = std::min(t, y);
                    r = std::max(r, x + 1), b = std::max(b, y + 1);
                }
        return r > l ? PixelRect{l, t, r - l, b - t} : PixelRect{};
    }

    // A label at pixel (10, 10), 22 x 12 pixels.
    SceneObject label(std::string caption, Color fore_color = 0x00FFFFFF) {
        SceneObject o;
        o.kind = ObjectKind::Label;
        // Left, top, width and height in twips, 15 to a pixel: 150 / 15 = 10, 330 / 15 = 22, 180 /
        // 15 = 12.
        o.rect = {150, 150, 330, 180};
        o.caption = std::move(caption);
        o.fore_color = fore_color;
        o.font = &small;
        return o;
    }

    BoxFonts m_fonts;
    std::vector<std::uint32_t> m_pixels;
};

TEST_F(LabelDrawing, LeadingSpaceIsAdvanceAndColourIsConverted) {
    // &H000000FF& is red.
    draw_label(canvas(), label(" ab", 0x000000FF), canvas().bounds(), m_fonts, 1);
    // The space moves the ink from 10 to 15. Two glyphs take 10 pixels, less the blank column that
    // ends the last one: 9 wide, and 9 high like the em.
    EXPECT_EQ(inked(), (PixelRect{10 + advance, 10, 2 * advance - 1, 9}));
    EXPECT_EQ(canvas().at(10 + advance, 10), 0xFF0000u);
}

TEST_F(LabelDrawing, ClippedToTheLabelAndTheRegion) {
    // The first line overflows the label's width, the second its height.
    draw_label(canvas(), label("abcdefgh ij"), canvas().bounds(), m_fonts, 1);
    // The second line starts 11 pixels down, so one row of it shows in the height of 12.
    EXPECT_EQ(inked(), (PixelRect{10, 10, 22, 12}));

    // Ink left from the first drawing would still make the box 22 wide.
    std::ranges::fill(m_pixels, paper);
    draw_label(canvas(), label("abcdefgh ij"), {0, 0, 17, 48}, m_fonts, 1);
    // The region ends at x = 17, which leaves 17 - 10 = 7 columns.
    EXPECT_EQ(inked(), (PixelRect{10, 10, 7, 12}));
}

TEST_F(LabelDrawing, EmptyOrSpaceCaptionDrawsNothing) {
    for (const char* caption : {"", " "}) {
        draw_label(canvas(), label(caption), canvas().bounds(), m_fonts, 1);
        EXPECT_EQ(inked(), PixelRect{}) << '"' << caption << '"';
    }
}

} // namespace
} // namespace selka::ui
