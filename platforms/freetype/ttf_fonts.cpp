#include "platforms/freetype/ttf_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selka::ui {

namespace {

// Weights at or above this are drawn with the family's bold face.
constexpr int bold_weight = 600;
constexpr char32_t replacement_character = 0xFFFD;

// 26.6 fixed point (1/64 pixel) to whole pixels.
int ceil_pixels(long value) {
    return static_cast<int>((value + 63) >> 6);
}
int round_pixels(long value) {
    return static_cast<int>((value + 32) >> 6);
}

// The next code point of UTF-8 `text` from `at`, which it moves past it; a malformed sequence
// gives U+FFFD for its first byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
    } else {
        ++at;
        return replacement_character;
    }
    if (at + extra >= text.size()) {
        ++at;
        return replacement_character;
    }
    char32_t code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return replacement_character;
        }
        code = code << 6 | (next & 0x3F);
    }
    at += extra + 1;
    return code;
}

} // namespace

void TtfFonts::FaceCloser::operator()(FT_FaceRec_* face) const {
    FT_Done_Face(face);
}

namespace {

// Font files are read with pread as FreeType asks for their parts, not mapped. A mapped file's
// pages count against the program as they are touched (the kernel maps 64 kB around each
// touch), while the parts FreeType keeps (the character map, the metrics, the glyph locations)
// are a fraction of that; and a mapped file cut short while in use ends the program with SIGBUS,
// where a read only comes up short. A stream's file is closed when FreeType is done with it.
unsigned long read_file(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                        unsigned long count) {
    if (count == 0) // a seek: 0 when the place is inside the file
        return offset > stream->size ? 1 : 0;
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = pread(stream->descriptor.value, buffer + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}
void close_file(FT_Stream stream) {
    if (stream->descriptor.value >= 0)
        ::close(stream->descriptor.value);
    stream->descriptor.value = -1;
}

} // namespace

void TtfFonts::StreamCloser::operator()(FT_StreamRec_* stream) const {
    close_file(stream);
    delete stream;
}

TtfFonts::TtfFonts() {
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        std::fprintf(stderr, "Selka: cannot start the font renderer\n");
    }
}

void TtfFonts::prepare(const Font& font) {
    face_path(font.family, font.weight >= bold_weight, font.italic);
}

void TtfFonts::release_font_config() {
    if (m_config)
        FcConfigDestroy(m_config);
    m_config = nullptr;
    // The configuration is thousands of small blocks; hand the pages they leave free back.
    malloc_trim(0);
}

TtfFonts::~TtfFonts() {
    m_fonts.clear();
    m_faces.clear();
    if (m_library)
        FT_Done_FreeType(m_library);
    if (m_config)
        FcConfigDestroy(m_config);
}

namespace {

// The user's and the system's configuration with their fonts, as FcInitLoadConfigAndFonts loads
// it, less that function's reading of every rule template in conf.avail, which only describes
// the rules for listing tools and takes a third of its time. Where the configuration cannot be
// read, or names no cache, that function takes over with its own fallbacks.
FcConfig* load_config() {
    if (FcConfig* config = FcConfigCreate()) {
        bool cached = false;
        if (FcConfigParseAndLoad(config, nullptr, FcTrue)) {
            if (FcStrList* caches = FcConfigGetCacheDirs(config)) {
                cached = FcStrListNext(caches) != nullptr;
                FcStrListDone(caches);
            }
        }
        if (cached && FcConfigBuildFonts(config))
            return config;
        FcConfigDestroy(config);
    }
    return FcInitLoadConfigAndFonts();
}

// Whether one of the families of `face` is one of those `pattern` asks for: the font itself or a
// family the configuration puts in its place (its aliases and the default sans-serif).
bool names_asked_family(FcPattern* face, FcPattern* pattern) {
    FcChar8* asked = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &asked) == FcResultMatch; ++i) {
        FcChar8* family = nullptr;
        for (int j = 0; FcPatternGetString(face, FC_FAMILY, j, &family) == FcResultMatch; ++j)
            if (FcStrCmpIgnoreCase(asked, family) == 0)
                return true;
    }
    return false;
}

// The file and the first family of `face`, if it has a file.
std::optional<std::pair<std::string, std::string>> file_and_family(FcPattern* face) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    FcChar8* family = nullptr;
    FcPatternGetString(face, FC_FAMILY, 0, &family);
    return std::pair{std::string(reinterpret_cast<const char*>(file)),
                     family ? std::string(reinterpret_cast<const char*>(family)) : std::string()};
}

// Any scalable face the configuration knows of, where it has none for a font.
std::optional<std::pair<std::string, std::string>> any_face(FcConfig* config) {
    FcPattern* scalable = FcPatternCreate();
    FcPatternAddBool(scalable, FC_SCALABLE, FcTrue);
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    std::optional<std::pair<std::string, std::string>> found;
    if (FcFontSet* faces = FcFontList(config, scalable, wanted)) {
        for (int i = 0; i < faces->nfont && !found; ++i)
            found = file_and_family(faces->fonts[i]);
        FcFontSetDestroy(faces);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(scalable);
    return found;
}

} // namespace

std::optional<std::string> TtfFonts::face_path(std::string_view family, bool bold, bool italic) {
    FaceKey key{std::string(family), bold, italic};
    if (auto it = m_paths.find(key); it != m_paths.end())
        return it->second;

    const std::string font = "\"" + key.family + "\"" + (bold ? " bold" : "");
    std::optional<std::pair<std::string, std::string>> face;
    bool asked = false; // the face is the font or one the configuration names for it
    if (!m_config)
        m_config = load_config();
    if (m_config) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(key.family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(m_config, pattern, &result)) {
            face = file_and_family(match);
            asked = face && names_asked_family(match, pattern);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        if (!face)
            face = any_face(m_config);
    }
    if (!face)
        std::fprintf(stderr, "Selka: no font at all for %s: its text is not drawn\n", font.c_str());
    else if (!asked)
        std::fprintf(stderr, "Selka: no font %s; %s stands in\n", font.c_str(),
                     face->second.c_str());
    std::optional<std::string> path;
    if (face)
        path = face->first;
    m_paths.emplace(std::move(key), path);
    return path;
}

TtfFonts::OpenFont* TtfFonts::open(const Font& font, float dpi) {
    const bool bold = font.weight >= bold_weight;
    FontKey key{{std::string(font.family), bold, font.italic}, pixel_size(font.size_points, dpi)};
    if (auto it = m_fonts.find(key); it != m_fonts.end())
        return it->second.get();

    std::unique_ptr<OpenFont> opened;
    if (m_library) {
        if (auto path = face_path(font.family, bold, font.italic)) {
            FT_Size size = nullptr;
            if (FT_Face face = open_face(*path);
                face && FT_New_Size(face, &size) == 0 && FT_Activate_Size(size) == 0 &&
                FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(key.pixels)) == 0) {
                opened = std::make_unique<OpenFont>();
                opened->face = face;
                opened->size = size;
                opened->ascent = ceil_pixels(size->metrics.ascender);
                opened->line_height = ceil_pixels(size->metrics.height);
            } else {
                if (size)
                    FT_Done_Size(size);
                std::fprintf(stderr, "Selka: cannot open the font %s\n", path->c_str());
            }
        }
    }
    return m_fonts.emplace(std::move(key), std::move(opened)).first->second.get();
}

FT_FaceRec_* TtfFonts::open_face(const std::string& path) {
    if (auto it = m_faces.find(path); it != m_faces.end())
        return it->second.get();
    FT_Face face = nullptr;
    if (open_file(path, face) != 0)
        face = nullptr;
    return m_faces.emplace(path, face).first->second.get();
}

int TtfFonts::open_file(const std::string& path, FT_FaceRec_*& face) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (file >= 0)
            ::close(file);
        return FT_Err_Cannot_Open_Resource;
    }
    auto& stream = *m_streams.emplace_back(new FT_StreamRec{});
    stream.size = static_cast<unsigned long>(status.st_size);
    stream.descriptor.value = file;
    stream.read = read_file;
    stream.close = close_file;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    return FT_Open_Face(m_library, &args, 0, &face);
}

const TtfFonts::Glyph& TtfFonts::glyph(OpenFont& font, unsigned index) {
    if (auto it = font.glyphs.find(index); it != font.glyphs.end())
        return it->second;
    Glyph g;
    FT_Face face = font.face;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
        g.advance = face->glyph->advance.x;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = static_cast<int>(bitmap.width);
            g.height = static_cast<int>(bitmap.rows);
            g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
            for (int row = 0; row < g.height; ++row)
                std::copy_n(bitmap.buffer + row * bitmap.pitch, g.width,
                            g.coverage.begin() + row * g.width);
        }
    }
    return font.glyphs.emplace(index, std::move(g)).first->second;
}

template <typename Place>
long TtfFonts::lay_out(OpenFont& font, std::string_view text, Place place) {
    // The face is shared by every size of it that is open; glyphs and kerning come at the
    // active one.
    FT_Activate_Size(font.size);
    FT_Face face = font.face;
    const bool kerning = FT_HAS_KERNING(face);
    long pen = 0;
    unsigned previous = 0;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned index = FT_Get_Char_Index(face, next_code_point(text, at));
        if (kerning && previous && index) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x;
        }
        const Glyph& g = glyph(font, index);
        place(g, pen);
        pen += g.advance;
        previous = index;
    }
    return pen;
}

int TtfFonts::line_height(const Font& font, float dpi) {
    if (OpenFont* opened = open(font, dpi))
        return opened->line_height;
    return pixel_size(font.size_points, dpi);
}

int TtfFonts::text_width(const Font& font, float dpi, std::string_view text) {
    OpenFont* opened = open(font, dpi);
    if (!opened)
        return 0;
    return round_pixels(lay_out(*opened, text, [](const Glyph&, long) {}));
}

void TtfFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                         float dpi, std::uint32_t color, std::string_view text) {
    OpenFont* opened = open(font, dpi);
    const PixelRect area = clip.intersect(canvas.bounds());
    if (!opened || area.empty())
        return;
    const std::uint32_t ink = color & 0xFFFFFF;
    auto paint = [&](int px, int py, std::uint32_t alpha) {
        if (alpha == 0 || !area.contains(px, py))
            return;
        std::uint32_t& dst = canvas.at(px, py);
        dst = alpha == 255 ? ink : blend(dst, ink, alpha);
    };
    const int baseline = y + opened->ascent;
    const long advance = lay_out(*opened, text, [&](const Glyph& g, long pen) {
        const int left = x + round_pixels(pen) + g.left, top = baseline - g.top;
        const PixelRect box = PixelRect{left, top, g.width, g.height}.intersect(area);
        for (int py = box.y; py < box.bottom(); ++py)
            for (int px = box.x; px < box.right(); ++px)
                paint(px, py, g.coverage[(py - top) * g.width + (px - left)]);
    });

    // Rules across the whole advance, spaces included, as a word processor draws them.
    const int thickness = std::max(1, pixel_size(font.size_points, dpi) / 14);
    auto rule = [&](int top) {
        for (int py = top; py < top + thickness; ++py)
            for (int px = x; px < x + round_pixels(advance); ++px)
                paint(px, py, 255);
    };
    if (font.underline)
        rule(baseline + std::max(1, opened->ascent / 8));
    if (font.strikethrough)
        rule(baseline - opened->ascent * 3 / 10);
}

} // namespace selka::ui
