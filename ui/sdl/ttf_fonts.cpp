/*
 * Measures single lines of text and blends them into a 32-bit canvas, using font files picked by
 * fontconfig and rendered by SDL_ttf. Measuring and drawing both go through open(), which turns a
 * font and dpi into a cached SDL_ttf handle and asks face_path() for the file on a miss. Both
 * caches also remember failures, so a missing font costs one search and one message. Without a
 * usable font nothing is drawn and widths are 0, but line heights stay positive.
 */
#include "ui/sdl/ttf_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cmath>
#include <cstdio>
#include <fontconfig/fontconfig.h>

namespace selka::ui {

namespace {

// Weights at or above this are drawn with the family's bold face.
constexpr int bold_weight = 600;

struct SurfaceCloser {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Mixes each 8-bit channel by alpha out of 255; adding 127 before the division rounds to nearest.
// Colour 255 over 0 at alpha 128 gives (32640 + 127) / 255 = 128. The top byte of the result is
// always 0.
std::uint32_t blend(std::uint32_t dst, std::uint32_t color, std::uint32_t alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t d = dst >> shift & 0xFF, c = color >> shift & 0xFF;
        out |= ((c * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

} // namespace

void TtfFonts::FontCloser::operator()(_TTF_Font* font) const {
    TTF_CloseFont(font);
}

TtfFonts::TtfFonts() {
    m_ttf_ready = TTF_Init() == 0;
    if (!m_ttf_ready)
        std::fprintf(stderr, "Selka: cannot start the font renderer: %s\n", TTF_GetError());
    m_config = FcInitLoadConfigAndFonts();
}

TtfFonts::~TtfFonts() {
    // The fonts must be closed while SDL_ttf is still running, so the map is emptied before
    // TTF_Quit rather than by its own destructor afterwards.
    m_fonts.clear();
    if (m_ttf_ready)
        TTF_Quit();
    if (m_config)
        FcConfigDestroy(m_config);
}

// A point is 1/72 inch: 9 points at 96 dpi make 12 pixels. The floor of 1 keeps tiny sizes from
// asking for a font of no height.
int TtfFonts::pixel_size(float points, float dpi) {
    return std::max(1, static_cast<int>(std::lround(points * dpi / 72.0f)));
}

std::optional<std::string> TtfFonts::face_path(std::string_view family, bool bold, bool italic) {
    FaceKey key{std::string(family), bold, italic};
    if (auto it = m_paths.find(key); it != m_paths.end())
        return it->second;

    std::optional<std::string> path;
    if (m_config) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(key.family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitutions before a match: the first applies the configured
        // aliases and rules, the second fills in what the pattern still leaves open.
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(m_config, pattern, &result)) {
            FcChar8* file = nullptr;
            // The string belongs to the match, so it is copied into path before the match is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    m_paths.emplace(std::move(key), path);
    return path;
}

_TTF_Font* TtfFonts::open(const Font& font, float dpi) {
    const bool bold = font.weight >= bold_weight;
    int style = TTF_STYLE_NORMAL;
    if (font.underline)
        style |= TTF_STYLE_UNDERLINE;
    if (font.strikethrough)
        style |= TTF_STYLE_STRIKETHROUGH;
    // The style is part of the key because SDL_ttf keeps it on the handle: plain and underlined
    // text of one face and size need separate handles.
    FontKey key{
        {std::string(font.family), bold, font.italic}, pixel_size(font.size_points, dpi), style};
    if (auto it = m_fonts.find(key); it != m_fonts.end())
        return it->second.get();

    FontHandle handle;
    if (m_ttf_ready) {
        if (auto path = face_path(font.family, bold, font.italic)) {
            handle.reset(TTF_OpenFont(path->c_str(), key.pixels));
            if (!handle)
                std::fprintf(stderr, "Selka: cannot open the font %s: %s\n", path->c_str(),
                             TTF_GetError());
        } else {
            std::fprintf(stderr, "Selka: no font found for \"%s\"%s\n", key.face.family.c_str(),
                         bold ? " bold" : "");
        }
        if (handle && style != TTF_STYLE_NORMAL)
            TTF_SetFontStyle(handle.get(), style);
    }
    // The map keeps ownership and callers borrow the pointer. A null handle is stored too, so the
    // next call for the same key returns at once without another message.
    return m_fonts.emplace(std::move(key), std::move(handle)).first->second.get();
}

int TtfFonts::line_height(const Font& font, float dpi) {
    if (_TTF_Font* ttf = open(font, dpi))
        return TTF_FontLineSkip(ttf);
    return pixel_size(font.size_points, dpi);
}

int TtfFonts::text_width(const Font& font, float dpi, std::string_view text) {
    _TTF_Font* ttf = open(font, dpi);
    if (!ttf || text.empty())
        return 0;
    int width = 0;
    // SDL_ttf needs a terminated string, which a string_view does not promise, hence the copy.
    if (TTF_SizeUTF8(ttf, std::string(text).c_str(), &width, nullptr) != 0)
        return 0;
    return width;
}

void TtfFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                         float dpi, std::uint32_t color, std::string_view text) {
    _TTF_Font* ttf = open(font, dpi);
    if (!ttf || text.find_first_not_of(' ') == std::string_view::npos)
        return;
    const SDL_Color fg{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                       static_cast<Uint8>(color), 255};
    std::unique_ptr<SDL_Surface, SurfaceCloser> line(
        TTF_RenderUTF8_Blended(ttf, std::string(text).c_str(), fg));
    if (!line || line->format->BytesPerPixel != 4)
        return;

    // The rendered line is placed at x, y and cut to the clip and the canvas, so the loops below
    // need no bounds checks, even where x or y is negative.
    const PixelRect area =
        PixelRect{x, y, line->w, line->h}.intersect(clip).intersect(canvas.bounds());
    if (area.empty())
        return;
    const std::uint32_t alpha_mask = line->format->Amask;
    const int alpha_shift = line->format->Ashift;
    const std::uint32_t rgb_color = color & 0xFFFFFF;
    for (int py = area.y; py < area.bottom(); ++py) {
        // Rows are stepped in bytes by the pitch, since a surface row may be longer than its
        // pixels.
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(line->pixels) + (py - y) * line->pitch);
        for (int px = area.x; px < area.right(); ++px) {
            // Only the coverage is taken from the rendered surface; the colour comes from the
            // argument.
            const std::uint32_t alpha = (src[px - x] & alpha_mask) >> alpha_shift;
            if (alpha == 0)
                continue;
            std::uint32_t& dst = canvas.at(px, py);
            dst = alpha == 255 ? rgb_color : blend(dst, rgb_color, alpha);
        }
    }
}

} // namespace selka::ui
