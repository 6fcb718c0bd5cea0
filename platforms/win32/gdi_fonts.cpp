/*
 * Measures and draws single lines of text with GDI fonts that are created on first use and kept
 * until destruction. Measuring and drawing both get their font from open(), so they agree on face
 * and size. Drawing goes straight to a window's device context where the callback supplies one;
 * otherwise the clipped pixels are copied to a scratch bitmap, drawn on and copied back. The
 * object's own device context serves both measuring and that scratch drawing, and each use puts
 * back what was selected before.
 */
#include "platforms/win32/gdi_fonts.h"

#include "platforms/win32/utf16.h"
#include "ui/geometry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace selka::ui {

namespace {

// Weights at or above this are drawn with the family's bold face, as on the other platforms.
constexpr int bold_weight = 600;

// The desktop's message font, the face dialogs are set in; Windows' own default where it cannot
// be read.
std::wstring message_face() {
    NONCLIENTMETRICSW metrics{};
    // Windows tells the structure's version by this size, so it must be set before the call.
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0])
        return metrics.lfMessageFont.lfFaceName;
    return L"MS Shell Dlg 2";
}

// COLORREF keeps red in the low byte, the reverse of the core's 0xRRGGBB: 0x123456 becomes
// 0x563412.
COLORREF colorref(std::uint32_t color) {
    return RGB(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
}

// Draws `text` with the cell's top-left at (x, y) in `dc`, only inside `clip` (all in the DC's
// pixels), then lets GDI finish, as the pixels are read directly next.
void draw(HDC dc, HFONT font, int x, int y, RECT clip, std::uint32_t color,
          const std::wstring& text) {
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, colorref(color));
    // Only the glyphs are painted; the picture behind the text stays.
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text.data(),
                static_cast<UINT>(std::min<std::size_t>(text.size(), INT_MAX)), nullptr);
    SelectObject(dc, previous);
    GdiFlush();
}

} // namespace

GdiFonts::GdiFonts(std::function<HDC(const Canvas&)> canvas_dc)
    : m_canvas_dc(std::move(canvas_dc)), m_dc(CreateCompatibleDC(nullptr)) {}

GdiFonts::~GdiFonts() {
    // Fonts are selected only for the length of a call, so none is in use here and each can be
    // deleted.
    for (auto& [key, open] : m_fonts)
        if (open.font)
            DeleteObject(open.font);
    if (m_dc)
        DeleteDC(m_dc);
}

std::wstring GdiFonts::face_name(const Font& font, float dpi) {
    if (font.family == "sans-serif")
        return message_face();
    if (font.family == "MS Sans Serif" && scale_for_dpi(dpi) >= 2)
        return L"Microsoft Sans Serif";
    return to_utf16(font.family);
}

// The key holds the resolved face and pixel size instead of the resolution, and weights collapse
// to bold or not, so 600 and 700 share one font. A font that could not be created is stored too,
// as null, and not tried again. The returned reference stays good while this object lives, since
// map entries do not move and none is erased.
const GdiFonts::OpenFont& GdiFonts::open(const Font& font, float dpi) {
    FontKey key{face_name(font, dpi),
                pixel_size(font.size_points, dpi),
                font.weight >= bold_weight,
                font.italic,
                font.underline,
                font.strikethrough};
    if (auto it = m_fonts.find(key); it != m_fonts.end())
        return it->second;
    LOGFONTW logical{};
    logical.lfHeight = -key.pixels; // the em height, as points at the resolution give it
    logical.lfWeight = key.bold ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = key.italic;
    logical.lfUnderline = key.underline;
    logical.lfStrikeOut = key.strikethrough;
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logical.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logical.lfQuality = ANTIALIASED_QUALITY;
    logical.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    // The name is cut to 31 characters; the zeroed structure supplies the terminator.
    const std::size_t length = std::min<std::size_t>(key.face.size(), LF_FACESIZE - 1);
    std::wmemcpy(logical.lfFaceName, key.face.data(), length);
    OpenFont opened;
    opened.font = CreateFontIndirectW(&logical);
    // Stands in for the line height when the font cannot be measured.
    opened.line_height = key.pixels;
    if (opened.font && m_dc) {
        HGDIOBJ previous = SelectObject(m_dc, opened.font);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(m_dc, &metrics))
            opened.line_height = metrics.tmHeight + metrics.tmExternalLeading;
        SelectObject(m_dc, previous);
    }
    return m_fonts.emplace(std::move(key), opened).first->second;
}

int GdiFonts::line_height(const Font& font, float dpi) {
    return open(font, dpi).line_height;
}

int GdiFonts::text_width(const Font& font, float dpi, std::string_view text) {
    const OpenFont& opened = open(font, dpi);
    const std::wstring wide = to_utf16(text);
    // The length goes to GDI as an int, hence the upper bound. Text that cannot be measured has
    // width 0.
    if (!opened.font || !m_dc || wide.empty() || wide.size() > INT_MAX)
        return 0;
    HGDIOBJ previous = SelectObject(m_dc, opened.font);
    SIZE size{};
    GetTextExtentPoint32W(m_dc, wide.data(), static_cast<int>(wide.size()), &size);
    SelectObject(m_dc, previous);
    return size.cx;
}

void GdiFonts::draw_line(const Canvas& canvas, int x, int y, PixelRect clip, const Font& font,
                         float dpi, std::uint32_t color, std::string_view text) {
    const PixelRect area = clip.intersect(canvas.bounds());
    const OpenFont& opened = open(font, dpi);
    if (area.empty() || text.empty() || !opened.font || !canvas.pixels)
        return;
    const std::wstring wide = to_utf16(text);
    // A window's context covers its whole canvas, so x, y and the clip are passed on unshifted.
    if (HDC dc = m_canvas_dc ? m_canvas_dc(canvas) : nullptr) {
        draw(dc, opened.font, x, y, {area.x, area.y, area.right(), area.bottom()}, color, wide);
        return;
    }
    // A canvas of plain memory: the clip's pixels go through a DIB section of their own.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = area.width;
    // A negative height makes the bitmap top-down, so its rows run in the canvas's order.
    info.bmiHeader.biHeight = -area.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP scratch = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!scratch || !bits || !m_dc) {
        if (scratch)
            DeleteObject(scratch);
        return;
    }
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const auto row_bytes = static_cast<std::size_t>(area.width) * 4;
    // The canvas's pixels come in first because the smoothed glyph edges blend with what lies
    // beneath. Rows of 32-bit pixels need no padding, so row r starts at r * area.width.
    for (int row = 0; row < area.height; ++row)
        std::memcpy(pixels + static_cast<std::size_t>(row) * area.width,
                    &canvas.at(area.x, area.y + row), row_bytes);
    HGDIOBJ previous = SelectObject(m_dc, scratch);
    // The scratch bitmap's origin is the clipped area's corner: text at x 4 with the area starting
    // at 10 is drawn at -6, and its first 6 pixels are cut off.
    draw(m_dc, opened.font, x - area.x, y - area.y, {0, 0, area.width, area.height}, color, wide);
    for (int row = 0; row < area.height; ++row)
        std::memcpy(&canvas.at(area.x, area.y + row),
                    pixels + static_cast<std::size_t>(row) * area.width, row_bytes);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(m_dc, previous);
    DeleteObject(scratch);
}

} // namespace selka::ui
