#pragma once

// Label text on SDL_ttf, with the faces found through fontconfig. Needs no display.

#include "ui/fonts.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

struct _TTF_Font;
struct _FcConfig;

namespace selka::ui {

class TtfFonts final : public Fonts {
public:
    // Starts SDL_ttf and fontconfig; both are released again by the destructor. Faces are
    // looked up and opened on first use, once per family, style and pixel size.
    TtfFonts();
    ~TtfFonts() override;
    TtfFonts(const TtfFonts&) = delete;
    TtfFonts& operator=(const TtfFonts&) = delete;

    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;

    // The font file fontconfig chooses for the family and style, or nothing when it finds none.
    std::optional<std::string> face_path(std::string_view family, bool bold, bool italic);

    // A size in points at `dpi` as whole pixels, which is how SDL_ttf is asked for it.
    static int pixel_size(float points, float dpi);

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
        int style; // TTF_STYLE_* bits drawn by SDL_ttf (underline, strikethrough)
        auto operator<=>(const FontKey&) const = default;
    };
    struct FontCloser {
        void operator()(_TTF_Font* font) const;
    };
    using FontHandle = std::unique_ptr<_TTF_Font, FontCloser>;

    // The opened font, or null when no face was found (reported once on stderr).
    _TTF_Font* open(const Font& font, float dpi);

    bool m_ttf_ready = false;
    _FcConfig* m_config = nullptr;
    std::map<FaceKey, std::optional<std::string>> m_paths;
    std::map<FontKey, FontHandle> m_fonts; // a null handle remembers a font that failed
};

} // namespace selka::ui
