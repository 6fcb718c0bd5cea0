#include "platforms/freetype/ttf_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace selka::ui {
namespace {

constexpr float dpi = 96;
const Font arial{.family = "Arial", .size_points = 6.75f};
const Font sans_serif{.family = "MS Sans Serif", .size_points = 9.75f};

// Faces are set to a pixel em size, so the label sizes in points are converted at the dpi.
TEST(TtfFontsTest, PointSizesBecomePixelsAtTheDisplayResolution) {
    struct Case {
        float points;
        float dpi;
        int pixels;
    };
    for (const Case& c : {Case{6.75f, 96, 9}, Case{9.75f, 96, 13}, Case{12, 96, 16},
                          Case{12, 120, 20}, Case{6.75f, 72, 7}}) {
        EXPECT_EQ(pixel_size(c.points, c.dpi), c.pixels) << c.points << " pt at " << c.dpi;
    }
}

TEST(TtfFontsTest, FamiliesMatchTheirBoldFaces) {
    TtfFonts fonts;
    auto arial_bold = fonts.face_path("Arial", true, false);
    ASSERT_TRUE(arial_bold);
    EXPECT_NE(arial_bold->find("LiberationSans-Bold"), std::string::npos) << *arial_bold;
    // No alias exists for it: the default sans-serif's bold face stands in.
    auto ms_bold = fonts.face_path("MS Sans Serif", true, false);
    ASSERT_TRUE(ms_bold);
    EXPECT_NE(ms_bold->find("Bold"), std::string::npos) << *ms_bold;
}

// A fontconfig configuration of its own: one folder with the given faces, nothing else (no
// aliases, no system fonts). In force while the object lives.
class OwnFontConfig {
public:
    explicit OwnFontConfig(std::vector<std::filesystem::path> faces, const std::string& tag = "")
        : m_dir(std::filesystem::temp_directory_path() /
                ("selka-fonts-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + tag)) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "faces");
        for (const auto& face : faces)
            std::filesystem::create_symlink(face, m_dir / "faces" / face.filename());
        std::ofstream(m_dir / "fonts.conf")
            << "<?xml version=\"1.0\"?><fontconfig><dir>" << (m_dir / "faces").string()
            << "</dir><cachedir>" << (m_dir / "cache").string() << "</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", (m_dir / "fonts.conf").c_str(), 1);
    }
    ~OwnFontConfig() {
        unsetenv("FONTCONFIG_FILE");
        std::filesystem::remove_all(m_dir);
    }

private:
    std::filesystem::path m_dir;
};

// Lines of text, for what the fonts wrote on stderr.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// With a single unrelated face, it stands in for every font, and each font that lacks a face of
// its own says so once.
TEST(TtfFontsTest, AnUnrelatedFaceStandsInAndSaysSo) {
    const std::filesystem::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(serif));
    OwnFontConfig config({serif});
    ::testing::internal::CaptureStderr();
    {
        TtfFonts fonts;
        EXPECT_GT(fonts.text_width(sans_serif, dpi, "Inventory"), 0);
        EXPECT_GT(fonts.text_width(arial, dpi, "Surfboard"), 0);
        EXPECT_GT(fonts.text_width(sans_serif, dpi, "Inventory again"), 0);
        const auto path = fonts.face_path("MS Sans Serif", true, false);
        ASSERT_TRUE(path);
        EXPECT_EQ(std::filesystem::path(*path).filename(), serif.filename());
    }
    EXPECT_EQ(
        lines_of(::testing::internal::GetCapturedStderr()),
        (std::vector<std::string>{"Selka: no font \"MS Sans Serif\" bold; DejaVu Serif stands in",
                                  "Selka: no font \"Arial\" bold; DejaVu Serif stands in"}));
}

TEST(TtfFontsTest, WithNoFaceAtAllNothingIsDrawnAndThatIsSaidOnce) {
    OwnFontConfig config({});
    ::testing::internal::CaptureStderr();
    {
        TtfFonts fonts;
        std::vector<std::uint32_t> pixels(64 * 32, 0);
        const Canvas canvas{pixels.data(), 64, 32, 64};
        fonts.draw_line(canvas, 0, 0, canvas.bounds(), sans_serif, dpi, 0xFFFFFF, "Inventory");
        fonts.draw_line(canvas, 0, 0, canvas.bounds(), sans_serif, dpi, 0xFFFFFF, "Inventory");
        EXPECT_TRUE(std::ranges::all_of(pixels, [](std::uint32_t p) { return p == 0; }));
        EXPECT_EQ(fonts.text_width(sans_serif, dpi, "Inventory"), 0);
    }
    EXPECT_EQ(lines_of(::testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{
                  "Selka: no font at all for \"MS Sans Serif\" bold: its text is not drawn"}));
}

// The system's own configuration names a face for every font of the program: nothing is said.
TEST(TtfFontsTest, TheConfiguredFacesSayNothing) {
    ::testing::internal::CaptureStderr();
    {
        TtfFonts fonts;
        for (const Font& font : {arial, sans_serif, Font{.family = "sans-serif", .weight = 400}})
            fonts.prepare(font);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(TtfFontsTest, SpacesAreAdvance) {
    TtfFonts fonts;
    const int word = fonts.text_width(sans_serif, dpi, "Surfboard");
    EXPECT_GT(word, 0);
    EXPECT_GT(fonts.text_width(sans_serif, dpi, " Surfboard"), word);
    EXPECT_GT(fonts.text_width(sans_serif, dpi, " "), 0);
    EXPECT_EQ(fonts.text_width(sans_serif, dpi, ""), 0);
    EXPECT_GT(fonts.line_height(sans_serif, dpi), fonts.line_height(arial, dpi));
}

// After fontconfig's memory is given back, faces found before still draw, and a new one is found
// by loading it again.
TEST(TtfFontsTest, FacesAreFoundAgainAfterTheConfigIsReleased) {
    TtfFonts fonts;
    fonts.prepare(sans_serif);
    const int before = fonts.text_width(sans_serif, dpi, "Inventory");
    fonts.release_font_config();
    EXPECT_EQ(fonts.text_width(sans_serif, dpi, "Inventory"), before);
    const Font larger{.family = "Arial", .size_points = 12};
    EXPECT_GT(fonts.text_width(larger, dpi, "Inventory"), 0);
    EXPECT_TRUE(fonts.face_path("Arial", true, false));
}

// Pixels of `pixels` that are not 0.
int inked(const std::vector<std::uint32_t>& pixels) {
    return static_cast<int>(std::ranges::count_if(pixels, [](std::uint32_t p) { return p != 0; }));
}

// Faces of other formats than TrueType are drawn too (CFF and Type 1, as fonts-urw-base35 has
// them), and a TrueType face after them through the same library.
TEST(TtfFontsTest, FacesOfOtherFormatsAreDrawnToo) {
    const std::filesystem::path truetype = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    for (const std::filesystem::path face :
         {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
          "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"}) {
        ASSERT_TRUE(std::filesystem::exists(face)) << face << " (fonts-urw-base35)";
        ::testing::internal::CaptureStderr();
        TtfFonts fonts;
        std::vector<std::uint32_t> pixels(80 * 20, 0);
        const Canvas canvas{pixels.data(), 80, 20, 80};
        {
            OwnFontConfig config({face});
            fonts.draw_line(canvas, 0, 0, canvas.bounds(), sans_serif, dpi, 0xFFFFFF, "Surfboard");
            EXPECT_GT(inked(pixels), 20) << face;
            EXPECT_EQ(
                std::filesystem::path(*fonts.face_path("MS Sans Serif", true, false)).filename(),
                face.filename());
            fonts.release_font_config();
        }
        {
            // A TrueType face opened after it, through the same library.
            OwnFontConfig config({truetype}, "-truetype");
            std::ranges::fill(pixels, 0);
            fonts.draw_line(canvas, 0, 0, canvas.bounds(), arial, dpi, 0xFFFFFF, "Surfboard");
            EXPECT_GT(inked(pixels), 20) << face;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("cannot open"), std::string::npos) << said;
    }
}

// A font file is read, not mapped: one cut short after it was opened gives missing glyphs and no
// fault (a mapped file's lost pages would end the program with SIGBUS).
TEST(TtfFontsTest, AFontFileCutShortWhileInUseIsNoFault) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("selka-cut-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "DejaVuSerif.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", copy,
                               std::filesystem::copy_options::overwrite_existing);
    {
        OwnFontConfig config({copy});
        ::testing::internal::CaptureStderr();
        TtfFonts fonts;
        std::vector<std::uint32_t> pixels(80 * 20, 0);
        const Canvas canvas{pixels.data(), 80, 20, 80};
        fonts.draw_line(canvas, 0, 0, canvas.bounds(), sans_serif, dpi, 0xFFFFFF, "Surf");
        EXPECT_GT(inked(pixels), 10);
        // Past the character map, the metrics and the first glyphs' outlines.
        std::filesystem::resize_file(copy, 60000);
        std::ranges::fill(pixels, 0);
        fonts.draw_line(canvas, 0, 0, canvas.bounds(), sans_serif, dpi, 0xFFFFFF, "Kxyzw Surf");
        fonts.text_width(sans_serif, dpi, "QZ@#%&");
        EXPECT_GT(inked(pixels), 10); // the glyphs read before are still drawn
        ::testing::internal::GetCapturedStderr();
    }
    std::filesystem::remove_all(dir);
}

class DrawLineTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t ground = 0x123456;
    static constexpr std::uint32_t ink = 0xFFFFFF;

    DrawLineTest() : m_pixels(width * height, ground) {}
    Canvas canvas() { return {m_pixels.data(), width, height, width}; }
    std::uint32_t at(int x, int y) const { return m_pixels[y * width + x]; }
    // Pixels of the whole line that differ from the ground, by column.
    std::vector<int> inked_columns() const {
        std::vector<int> columns;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (at(x, y) != ground) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
    int count(std::uint32_t color) const {
        return static_cast<int>(std::count(m_pixels.begin(), m_pixels.end(), color));
    }

    static constexpr int width = 120;
    static constexpr int height = 30;
    std::vector<std::uint32_t> m_pixels;
    TtfFonts m_fonts;
};

TEST_F(DrawLineTest, DrawsTheColourBlendedIntoTheCanvas) {
    m_fonts.draw_line(canvas(), 0, 0, canvas().bounds(), arial, dpi, ink, " It's a surf board");
    // Whole pixels of the strokes take the colour itself (how many depends on the face's version
    // and hinting); the edges a blend of it with the ground, channel by channel.
    EXPECT_GT(count(ink), 0);
    int blended = 0;
    for (const std::uint32_t pixel : m_pixels) {
        if (pixel == ground || pixel == ink)
            continue;
        ++blended;
        for (const int shift : {0, 8, 16}) {
            const auto channel = [&](std::uint32_t c) {
                return (c >> shift) & 0xFF;
            };
            EXPECT_GE(channel(pixel), channel(ground)) << std::hex << pixel;
            EXPECT_LE(channel(pixel), channel(ink)) << std::hex << pixel;
        }
    }
    EXPECT_GT(blended, 0);
    const auto columns = inked_columns();
    ASSERT_FALSE(columns.empty());
    // The leading space: nothing in the first columns.
    EXPECT_GE(columns.front(), 2);
}

TEST_F(DrawLineTest, StaysInsideTheClipAndTheCanvas) {
    const PixelRect clip{10, 4, 30, 8};
    // Starts left of and above the canvas and runs past its right edge.
    m_fonts.draw_line(canvas(), -7, -3, {-50, -50, 500, 500}, sans_serif, dpi, ink,
                      "Surfboard Surfboard Surfboard");
    EXPECT_GT(count(ink), 0);
    std::fill(m_pixels.begin(), m_pixels.end(), ground);

    m_fonts.draw_line(canvas(), 5, 0, clip, sans_serif, dpi, ink, "Surfboard Surfboard");
    int inside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (clip.contains(x, y))
                inside += at(x, y) != ground;
            else
                ASSERT_EQ(at(x, y), ground) << x << "," << y;
        }
    EXPECT_GT(inside, 0);
}

// Truncated and stray UTF-8 bytes, also at the very end of the text, are drawn as a replacement
// and never read past the text.
TEST_F(DrawLineTest, MalformedUtf8IsDrawnSafely) {
    const PixelRect clip{0, 0, width, 20};
    for (std::string_view text : {"\xC3", "ab\xE2\x82", "\xF0\x9F\x98", "\xFF",
                                  "a\x80"
                                  "b",
                                  "\xC3\xA9"}) {
        const std::string copy(text); // no terminator to lean on after the last byte
        std::string_view view(copy.data(), copy.size());
        EXPECT_GT(m_fonts.text_width(sans_serif, dpi, view), 0) << copy;
        m_fonts.draw_line(canvas(), 0, 0, clip, sans_serif, dpi, ink, view);
    }
    EXPECT_GT(count(ink), 0);
    for (int y = 20; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(at(x, y), ground);
}

TEST_F(DrawLineTest, BlankTextDrawsNothing) {
    for (const char* text : {"", " ", "   "})
        m_fonts.draw_line(canvas(), 0, 0, canvas().bounds(), arial, dpi, ink, text);
    EXPECT_EQ(count(ground), width * height);
}

} // namespace
} // namespace selka::ui
