#pragma once

// Label text on GDI: the named face at its point size at the given resolution, set by Windows'
// own font mapper and drawn with ExtTextOutW, clipped, straight into the DIB section of a window
// where the canvas is one (else through a scratch DIB section of the clip's size).

#include "ui/fonts.h"

#include <functional>
#include <map>
#include <string>
#include <windows.h>

namespace selka::ui {

class GdiFonts final : public Fonts {
public:
    // `canvas_dc` gives the memory device context a canvas's pixels are selected into, or null
    // for a canvas that is no window's.
    explicit GdiFonts(std::function<HDC(const Canvas&)> canvas_dc = {});
    ~GdiFonts() override;
    GdiFonts(const GdiFonts&) = delete;
    GdiFonts& operator=(const GdiFonts&) = delete;

    int line_height(const Font& font, float dpi) override;
    int text_width(const Font& font, float dpi, std::string_view text) override;
    void draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font, float dpi,
                   std::uint32_t color, std::string_view text) override;

    // The face asked of GDI for `font` at `dpi`: its own family; the desktop's message font for
    // "sans-serif"; and for "MS Sans Serif", a bitmap face made for 96 dpi alone, its outline
    // twin "Microsoft Sans Serif" from twice that on, so that the text is set sharp at the size.
    static std::wstring face_name(const Font& font, float dpi);

private:
    struct FontKey {
        std::wstring face;
        int pixels;
        bool bold;
        bool italic;
        bool underline;
        bool strikethrough;
        auto operator<=>(const FontKey&) const = default;
    };
    struct OpenFont {
        HFONT font = nullptr;
        int line_height = 0; // pixels: the cell's height and the face's leading below it
    };

    const OpenFont& open(const Font& font, float dpi);

    std::function<HDC(const Canvas&)> m_canvas_dc;
    HDC m_dc = nullptr; // for measuring
    std::map<FontKey, OpenFont> m_fonts;
};

} // namespace selka::ui
