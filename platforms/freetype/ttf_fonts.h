#pragma once

// Label text: faces found through fontconfig, drawn with FreeType. Needs no display.

#include "ui/fonts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;
struct FT_StreamRec_;
struct _FcConfig;

namespace selka::ui {

class TtfFonts final : public Fonts {
public:
    // Starts FreeType, released again by the destructor. Faces are looked up (fontconfig is
    // loaded for that) on first use or by `prepare`, once per family and style, and opened on
    // first use, once per font file, with a size of their own for each pixel size.
    TtfFonts();
    ~TtfFonts() override;
    TtfFonts(const TtfFonts&) = delete;
    TtfFonts& operator=(const TtfFonts&) = delete;

    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;

    // Finds the face of `font` now rather than at its first use (it is opened at first use).
    void prepare(const Font& font);
    // Frees fontconfig's configuration and caches, which only finding faces needs; a face asked
    // for later loads them again.
    void release_font_config();

    // The font file fontconfig chooses for the family and style, or nothing when it finds none.
    std::optional<std::string> face_path(std::string_view family, bool bold, bool italic);

private:
    struct FaceKey {
        std::string family;
        bool bold;
        bool italic;
        auto operator<=>(const FaceKey&) const = default;
    };
    struct FontKey {
        FaceKey face;
        int pixels;
        auto operator<=>(const FontKey&) const = default;
    };
    // One rendered glyph: 8-bit coverage, `width` x `height`, placed `left` right of the pen and
    // `top` above the baseline; the pen then moves `advance` (1/64 pixel).
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        long advance = 0;
        std::vector<std::uint8_t> coverage;
    };
    struct FaceCloser {
        void operator()(FT_FaceRec_* face) const;
    };
    struct StreamCloser {
        void operator()(FT_StreamRec_* stream) const;
    };
    // A face at one pixel size: the face of its file, shared with its other sizes, and a size
    // object of its own.
    struct OpenFont {
        FT_FaceRec_* face = nullptr;
        FT_SizeRec_* size = nullptr;                // freed with the face
        int ascent = 0;                             // pixels from the line's top to the baseline
        int line_height = 0;                        // pixels
        std::unordered_map<unsigned, Glyph> glyphs; // by glyph index, rendered on first use
    };

    // The opened font, or null when no face was found (reported once on stderr).
    OpenFont* open(const Font& font, float dpi);
    // The face of the font file, opened once however many sizes of it are used; null when it
    // cannot be opened.
    FT_FaceRec_* open_face(const std::string& path);
    // Opens the first face of the file at `path` into `face`, read through a stream of its own;
    // FreeType's error code.
    int open_file(const std::string& path, FT_FaceRec_*& face);
    const Glyph& glyph(OpenFont& font, unsigned index);
    // Calls `place(glyph, pen_x)` for each character of `text`, pen_x in 1/64 pixel from the
    // start; returns the advance of the whole text in 1/64 pixel.
    template <typename Place>
    long lay_out(OpenFont& font, std::string_view text, Place place);

    FT_LibraryRec_* m_library = nullptr;
    _FcConfig* m_config = nullptr;
    std::map<FaceKey, std::optional<std::string>> m_paths;
    // The files the faces read from, each closed by FreeType with its face; freed after them.
    std::vector<std::unique_ptr<FT_StreamRec_, StreamCloser>> m_streams;
    std::map<std::string, std::unique_ptr<FT_FaceRec_, FaceCloser>> m_faces; // by file
    std::map<FontKey, std::unique_ptr<OpenFont>> m_fonts; // null for a font that failed
};

} // namespace selka::ui
