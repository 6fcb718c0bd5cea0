/*
 * Lays out a window's border, title bar and buttons around a client area, paints them in software,
 * and turns pointer input on them into actions. layout_frame() computes the rectangles once;
 * painting and hit testing both read them from the FrameLayout, so what is drawn and what reacts
 * agree. FramePointer remembers the held button from press to release and returns actions with the
 * rectangle whose look changed. Sizes are in layout pixels multiplied by a whole-number scale, and
 * painting stays within the given clip.
 */
#include "ui/window_frame.h"

#include "ui/geometry.h"

#include <algorithm>
#include <string>

namespace selka::ui {

namespace {

namespace m = frame_metrics;

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t light = 0xDFDFDF;
constexpr std::uint32_t shadow = 0x808080;
constexpr std::uint32_t black = 0x000000;
// The title bar's colours: a gradient from left to right, and the text on it.
constexpr std::uint32_t active_left = 0x000080, active_right = 0x1084D0;
constexpr std::uint32_t inactive_left = 0x808080, inactive_right = 0xB5B5B5;
constexpr std::uint32_t active_text = 0xFFFFFF, inactive_text = 0xC0C0C0;

constexpr std::string_view ellipsis = "...";

// The buttons' symbols, one character per pixel of the layout: '#' is black, anything else
// leaves the face.
struct Glyph {
    int width;
    int height;
    // Nine rows is the tallest symbol; shorter ones leave the rest empty, and painting stops at
    // height.
    std::array<std::string_view, 9> rows;
};

// clang-format off
constexpr Glyph minimize_glyph{8, 7, {
    "........",
    "........",
    "........",
    "........",
    "........",
    ".######.",
    ".######.",
}};
constexpr Glyph maximize_glyph{9, 9, {
    "#########",
    "#########",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#.......#",
    "#########",
}};
// Takes the place of the maximize symbol while the window is maximized.
constexpr Glyph restore_glyph{8, 9, {
    "..######",
    "..######",
    "......##",
    "########",
    "########",
    "#....###",
    "#....#..",
    "#....#..",
    "######..",
}};
constexpr Glyph close_glyph{8, 7, {
    "##....##",
    ".##..##.",
    "..####..",
    "...##...",
    "..####..",
    ".##..##.",
    "##....##",
}};
// clang-format on

bool starts_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80; // not a UTF-8 continuation byte
}

// Takes `by` off all four sides: 20 x 16 inset by 2 is 16 x 12. A rectangle too small for that
// ends up with size 0, never negative.
PixelRect inset(PixelRect r, int by) {
    return {r.x + by, r.y + by, std::max(0, r.width - 2 * by), std::max(0, r.height - 2 * by)};
}

void fill_clipped(const Canvas& canvas, PixelRect rect, PixelRect clip, std::uint32_t color) {
    fill(canvas, rect.intersect(clip), color);
}

// A bevel `t` pixels thick just inside `r`: `top_left` along the top and left sides,
// `bottom_right` along the bottom and right. The top-right and bottom-left corners, t x t each,
// go to the bottom-right colour, or to the top-left one where `top_left_over` says so.
void bevel(const Canvas& canvas, PixelRect r, int t, std::uint32_t top_left,
           std::uint32_t bottom_right, PixelRect clip, bool top_left_over = false) {
    if (r.width < t || r.height < t)
        return;
    const PixelRect top{r.x, r.y, r.width, t}, left{r.x, r.y, t, r.height};
    const PixelRect bottom{r.x, r.bottom() - t, r.width, t}, right{r.right() - t, r.y, t, r.height};
    // Cuts t pixels off one end of a band along its longer side, at the start or at the end, to
    // leave that corner to the other colour. For a 20 x 16 rectangle and t = 1, the top band
    // shortened at its end covers columns 0 to 18.
    auto short_of = [t](PixelRect band, bool from_start) {
        if (band.width > band.height)
            band.width -= t, band.x += from_start ? t : 0;
        else
            band.height -= t, band.y += from_start ? t : 0;
        return band;
    };
    // In a rectangle at least 2t wide and high, the bands that still overlap share a colour, so
    // only the shortening decides who owns a corner, not the order of the fills.
    if (top_left_over) {
        fill_clipped(canvas, short_of(bottom, true), clip, bottom_right);
        fill_clipped(canvas, short_of(right, true), clip, bottom_right);
        fill_clipped(canvas, top, clip, top_left);
        fill_clipped(canvas, left, clip, top_left);
    } else {
        fill_clipped(canvas, short_of(top, false), clip, top_left);
        fill_clipped(canvas, short_of(left, false), clip, top_left);
        fill_clipped(canvas, bottom, clip, bottom_right);
        fill_clipped(canvas, right, clip, bottom_right);
    }
}

// Sampling at column middles means neither end colour need appear exactly: 0 to 208 in 4 steps
// runs from 26 to 182. Integer division drops the fraction towards zero, so the rounding term
// takes the sign of the change: 10 to 0 in 4 steps starts at 10 + (-10 - 4) / 8 = 9. `steps` must
// not be 0.
std::uint32_t mix(std::uint32_t from, std::uint32_t to, int step, int steps) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>(from >> shift & 0xFF),
                  b = static_cast<int>(to >> shift & 0xFF);
        // The colour at the middle of column `step` of `steps`, rounded.
        const int c = a + ((b - a) * (2 * step + 1) + (b >= a ? steps : -steps)) / (2 * steps);
        out |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

void paint_gradient(const Canvas& canvas, PixelRect bar, PixelRect clip, std::uint32_t left,
                    std::uint32_t right) {
    // Only the visible columns are painted, but each colour is computed from its distance to the
    // bar's own left edge, so a partial repaint matches what is already on the screen.
    PixelRect part = bar.intersect(clip).intersect(canvas.bounds());
    for (int x = part.x; x < part.right(); ++x)
        fill(canvas, {x, part.y, 1, part.height}, mix(left, right, x - bar.x, bar.width));
}

// Each '#' becomes a square of scale x scale pixels, so symbols stay sharp at larger scales.
void paint_glyph(const Canvas& canvas, const Glyph& glyph, int x, int y, int scale,
                 PixelRect clip) {
    for (int row = 0; row < glyph.height; ++row)
        for (int col = 0; col < static_cast<int>(glyph.rows[row].size()); ++col)
            if (glyph.rows[row][col] == '#')
                fill_clipped(canvas, {x + col * scale, y + row * scale, scale, scale}, clip, black);
}

void paint_button(const Canvas& canvas, PixelRect r, const Glyph& glyph, bool pressed, int scale,
                  std::uint32_t face, PixelRect clip) {
    // A button the frame does not have comes with an empty rectangle and is skipped here.
    if (r.empty())
        return;
    fill_clipped(canvas, r, clip, face);
    // The two nested bevels swap their light and dark sides when pressed, which makes the button
    // look sunken.
    if (pressed) {
        bevel(canvas, r, scale, black, white, clip);
        bevel(canvas, inset(r, scale), scale, shadow, light, clip);
    } else {
        bevel(canvas, r, scale, white, black, clip);
        bevel(canvas, inset(r, scale), scale, light, shadow, clip);
    }
    // Centred in the button inside its outer bevel; pressed in, one pixel lower and righter.
    const int inner_width = m::button_width - 2, inner_height = m::button_height - 2;
    const int offset = pressed ? scale : 0;
    // The margin is halved in layout pixels before scaling, which keeps the symbol on the same
    // pixel grid as the bevels.
    const int x = r.x + (1 + (inner_width - glyph.width) / 2) * scale + offset;
    const int y = r.y + (1 + (inner_height - glyph.height) / 2) * scale + offset;
    // The clip stops inside the outer bevel, so the shifted symbol of a pressed button cannot
    // paint over it.
    paint_glyph(canvas, glyph, x, y, scale, clip.intersect(inset(r, scale)));
}

// The icon image that fills a square of `size` pixels most evenly: the largest that scales to
// it by a whole number, else the largest; the later of equal ones (they come with more
// colours later).
const IconImage* pick_icon(std::span<const IconImage> icons, int size) {
    const IconImage* best = nullptr;
    // An image larger than the square leaves a remainder and so does not count as even: 32 % 48 is
    // 32.
    auto even = [size](const IconImage& i) {
        return i.width > 0 && i.height > 0 && size % i.width == 0 && size % i.height == 0;
    };
    for (const IconImage& icon : icons) {
        // paint_icon() reads pixels without checking, so images with fewer pixels than their size
        // claims must be dropped here.
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.argb.size() < static_cast<std::size_t>(icon.width) * icon.height)
            continue;
        // For a 32 pixel square and images of 16, 32, 32 and 48, the 16 is taken first, the first
        // 32 beats it by width, the second 32 replaces its equal, and the 48 loses because it is
        // not even.
        if (!best || even(icon) > even(*best) ||
            (even(icon) == even(*best) && icon.width >= best->width))
            best = &icon;
    }
    return best;
}

void paint_icon(const Canvas& canvas, PixelRect r, std::span<const IconImage> icons,
                PixelRect clip) {
    const IconImage* icon = pick_icon(icons, r.width);
    if (!icon || r.empty())
        return;
    PixelRect part = r.intersect(clip).intersect(canvas.bounds());
    for (int y = part.y; y < part.bottom(); ++y) {
        // Picks the nearest source row, rounding down; with a 32 pixel image in a 16 pixel square,
        // row 5 reads source row 10. Offsets count from the whole icon square, so clipping does
        // not shift the picture.
        const int sy = (y - r.y) * icon->height / r.height;
        for (int x = part.x; x < part.right(); ++x) {
            const int sx = (x - r.x) * icon->width / r.width;
            const std::uint32_t p = icon->argb[static_cast<std::size_t>(sy) * icon->width + sx];
            // The top byte is the opacity; fully transparent pixels leave the title bar's gradient
            // as it is.
            if (const std::uint32_t alpha = p >> 24)
                canvas.at(x, y) = blend(canvas.at(x, y), p & 0xFFFFFF, alpha);
        }
    }
}

// `title`, or its longest start with "..." after it that fits `width` pixels.
std::string fitted_title(std::string_view title, int width, Fonts& fonts, const Font& font,
                         float dpi) {
    if (fonts.text_width(font, dpi, title) <= width)
        return std::string(title);
    std::size_t end = title.size();
    while (end > 0) {
        // Steps back over a whole UTF-8 character, so a cut never leaves half of one. In "Café",
        // whose last letter takes two bytes, end goes from 5 through 4 to 3, leaving "Caf".
        do
            --end;
        while (end > 0 && !starts_character(title[end]));
        std::string cut(title.substr(0, end));
        // Spaces before the cut are dropped so that the dots follow a word directly.
        while (!cut.empty() && cut.back() == ' ')
            cut.pop_back();
        cut += ellipsis;
        if (fonts.text_width(font, dpi, cut) <= width)
            return cut;
    }
    // Even the bare dots may be wider than the space; they are returned all the same, and
    // paint_frame() clips them to the caption.
    return std::string(ellipsis);
}

} // namespace

// One bit for each side, combined at the corners: top left is 1 | 4 = 5, bottom right 2 | 8 = 10.
// The result 0 means the part does not resize, which FramePointer::press() relies on.
std::uint8_t resize_edges(FramePart part) {
    constexpr std::uint8_t top = 1, bottom = 2, left = 4, right = 8;
    switch (part) {
    case FramePart::top:
        return top;
    case FramePart::bottom:
        return bottom;
    case FramePart::left:
        return left;
    case FramePart::right:
        return right;
    case FramePart::top_left:
        return top | left;
    case FramePart::top_right:
        return top | right;
    case FramePart::bottom_left:
        return bottom | left;
    case FramePart::bottom_right:
        return bottom | right;
    default:
        return 0;
    }
}

// The names are those of the standard X cursors; parts that do not resize get the ordinary arrow.
std::string_view cursor_name(FramePart part) {
    switch (part) {
    case FramePart::top:
        return "top_side";
    case FramePart::bottom:
        return "bottom_side";
    case FramePart::left:
        return "left_side";
    case FramePart::right:
        return "right_side";
    case FramePart::top_left:
        return "top_left_corner";
    case FramePart::top_right:
        return "top_right_corner";
    case FramePart::bottom_left:
        return "bottom_left_corner";
    case FramePart::bottom_right:
        return "bottom_right_corner";
    default:
        return "left_ptr";
    }
}

// Builds the frame outwards from the client size, with the frame's top-left corner at (0, 0).
// Negative client sizes count as 0 and scales below 1 as 1, so callers may pass either.
FrameLayout layout_frame(FrameKind kind, int client_width, int client_height, int scale,
                         bool maximized) {
    const int s = std::max(1, scale);
    FrameLayout l;
    l.kind = kind;
    l.scale = s;
    l.maximized = maximized;
    l.border = m::border * s;
    const int cw = std::max(0, client_width), ch = std::max(0, client_height);
    l.width = cw + 2 * l.border;
    l.height = ch + 2 * l.border + (m::title_height + m::title_gap) * s;
    l.title_bar = {l.border, l.border, cw, m::title_height * s};
    l.client = {l.border, l.title_bar.bottom() + m::title_gap * s, cw, ch};

    // The halving comes before the scaling, so a difference of 5 layout pixels at scale 2 gives an
    // offset of 4, a whole number of layout pixels.
    const int button_y = l.title_bar.y + (m::title_height - m::button_height) / 2 * s;
    const int bw = m::button_width * s, bh = m::button_height * s;
    // Buttons are placed from the right edge inwards, and caption_right follows the space left
    // over for the title.
    int right = l.title_bar.right() - m::title_padding * s;
    l.close = {right - bw, button_y, bw, bh};
    int caption_right = l.close.x - m::close_margin * s - m::button_gap * s;
    int left = l.title_bar.x + m::title_padding * s;
    // Only this kind gets an icon and the minimize and maximize buttons; for others those
    // rectangles stay empty, and painting and hit testing pass over them.
    if (kind == FrameKind::inventory) {
        l.maximize = {caption_right - bw, button_y, bw, bh};
        l.minimize = {l.maximize.x - m::button_gap * s - bw, button_y, bw, bh};
        caption_right = l.minimize.x - m::button_gap * s;
        const int icon = m::icon_size * s;
        l.icon = {left, l.title_bar.y + (m::title_height - m::icon_size) / 2 * s, icon, icon};
        left = l.icon.right() + m::button_gap * s;
    }
    // In a very narrow frame the buttons can reach past the caption's start; its width is then
    // held at 0 and no title is drawn.
    l.caption = {left, l.title_bar.y, std::max(0, caption_right - left), l.title_bar.height};
    return l;
}

FrameSize client_size(FrameKind kind, int width, int height, int scale) {
    // The frame adds the same amount around any client area, so the layout of an empty one gives
    // exactly what to subtract. Windows smaller than their frame get a client size of 0.
    const FrameLayout empty = layout_frame(kind, 0, 0, scale);
    return {std::max(0, width - empty.width), std::max(0, height - empty.height)};
}

FrameSize min_frame_size(FrameKind kind, int scale) {
    // The scale is limited here as well because it multiplies the minimum client size before
    // layout_frame() sees it.
    const int s = std::max(1, scale);
    const FrameLayout l = kind == FrameKind::inventory ? layout_frame(kind, m::min_client_width * s,
                                                                      m::min_client_height * s, s)
                                                       : layout_frame(kind, 0, 0, s);
    return {l.width, l.height};
}

// The size is in points and paint_frame() raises the dpi with the scale, so the text grows along
// with the frame.
Font frame_title_font() {
    Font font;
    font.family = "sans-serif";
    font.size_points = 9;
    font.weight = 700;
    return font;
}

FramePart FrameLayout::hit(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return FramePart::none;
    // Buttons are tested before the title bar because they lie inside it and would otherwise be
    // taken for the title.
    for (FramePart b : {FramePart::minimize, FramePart::maximize, FramePart::close})
        if (button(b).contains(x, y))
            return b;
    if (title_bar.contains(x, y))
        return FramePart::title;
    if (client.contains(x, y))
        return FramePart::client;
    // Only an inventory frame that is not maximized can be resized by its border.
    if (kind != FrameKind::inventory || maximized)
        return FramePart::none;
    const bool on_left = x < border, on_right = x >= width - border;
    const bool on_top = y < border, on_bottom = y >= height - border;
    if (!on_left && !on_right && !on_top && !on_bottom)
        return FramePart::none; // the seam between the title bar and the client area
    // A corner reaches along both sides that meet there.
    const int corner = frame_metrics::corner_length * scale;
    const bool near_left = x < corner, near_right = x >= width - corner;
    const bool near_top = y < corner, near_bottom = y >= height - corner;
    // With a border of 4 and a corner length of 20, say, both (2, 10) and (10, 2) count as top
    // left: each is on one side and near the other. Where a tiny frame is near two opposite sides
    // at once, the tests below favour top and left.
    const bool top = on_top || ((on_left || on_right) && near_top);
    const bool bottom = on_bottom || ((on_left || on_right) && near_bottom);
    const bool left = on_left || ((on_top || on_bottom) && near_left);
    const bool right = on_right || ((on_top || on_bottom) && near_right);
    if (top)
        return left ? FramePart::top_left : right ? FramePart::top_right : FramePart::top;
    if (bottom)
        return left ? FramePart::bottom_left : right ? FramePart::bottom_right : FramePart::bottom;
    // One of the four sides is known to be hit and top and bottom are ruled out, so what is not
    // left must be right.
    return left ? FramePart::left : FramePart::right;
}

PixelRect FrameLayout::button(FramePart part) const {
    // Parts that are not buttons give an empty rectangle, and press() uses that to tell whether a
    // button was hit.
    switch (part) {
    case FramePart::minimize:
        return minimize;
    case FramePart::maximize:
        return maximize;
    case FramePart::close:
        return close;
    default:
        return {};
    }
}

// Everything around the client area in four strips that do not overlap: top and bottom span the
// full width, the sides only the client's height. The title bar lies in the top strip.
std::array<PixelRect, 4> FrameLayout::frame_rects() const {
    return {PixelRect{0, 0, width, client.y},
            PixelRect{0, client.bottom(), width, height - client.bottom()},
            PixelRect{0, client.y, client.x, client.height},
            PixelRect{client.right(), client.y, width - client.right(), client.height}};
}

// Returns a view into the same pixels with the same stride, not a copy: drawing at (0, 0) lands on
// the client's top-left corner, and the view is valid only as long as the framed pixels are.
Canvas FrameLayout::client_canvas(const Canvas& framed) const {
    const PixelRect c = client.intersect(framed.bounds());
    // With nothing of the client on the canvas, no pixel address is formed; the view simply has no
    // size.
    if (c.empty())
        return {framed.pixels, 0, 0, framed.stride};
    return {&framed.at(c.x, c.y), c.width, c.height, framed.stride};
}

void paint_frame(const Canvas& canvas, const FrameLayout& layout, const FrameState& state,
                 Fonts& fonts, std::span<const IconImage> icons, PixelRect clip) {
    clip = clip.intersect(canvas.bounds());
    if (clip.empty())
        return;
    const int s = layout.scale;
    // Painting goes from back to front: face, bevels, gradient, icon, title, then buttons. Each
    // step covers part of the earlier ones, so the order matters.
    for (const PixelRect& r : layout.frame_rects())
        fill_clipped(canvas, r, clip, state.face);
    const PixelRect outer{0, 0, layout.width, layout.height};
    bevel(canvas, outer, s, light, black, clip);
    bevel(canvas, inset(outer, s), s, white, shadow, clip, true);

    const PixelRect bar = layout.title_bar;
    paint_gradient(canvas, bar, clip, state.active ? active_left : inactive_left,
                   state.active ? active_right : inactive_right);
    paint_icon(canvas, layout.icon, icons, clip.intersect(bar));

    const PixelRect text_clip = layout.caption.intersect(clip);
    if (!text_clip.empty() && !state.title.empty()) {
        const Font font = frame_title_font();
        const float dpi = layout_dpi * static_cast<float>(s);
        // The title is fitted to the full caption width, not to the clipped part, so a partial
        // repaint shortens it at the same place as a full one.
        const std::string text = fitted_title(state.title, layout.caption.width, fonts, font, dpi);
        const int y = bar.y + (bar.height - fonts.line_height(font, dpi)) / 2;
        fonts.draw_line(canvas, layout.caption.x, y, text_clip, font, dpi,
                        state.active ? active_text : inactive_text, text);
    }

    // Keeps buttons that do not fit a narrow title bar from spilling over the border.
    const PixelRect button_clip = clip.intersect(bar);
    paint_button(canvas, layout.minimize, minimize_glyph, state.pressed == FramePart::minimize, s,
                 state.face, button_clip);
    paint_button(canvas, layout.maximize, layout.maximized ? restore_glyph : maximize_glyph,
                 state.pressed == FramePart::maximize, s, state.face, button_clip);
    paint_button(canvas, layout.close, close_glyph, state.pressed == FramePart::close, s,
                 state.face, button_clip);
}

FrameAction FramePointer::press(const FrameLayout& layout, int x, int y, int button, int clicks) {
    const FramePart part = layout.hit(x, y);
    using Kind = FrameAction::Kind;
    // Button 3 is the right one and 1 the left; the window menu opens on the title alone.
    if (button == 3)
        return {part == FramePart::title ? Kind::window_menu : Kind::none, 0, {}};
    if (button != 1)
        return {};
    // Pressing a button only makes it look pressed; its action waits for the release. The look
    // before is saved first so that look_change() can compare.
    if (!layout.button(part).empty()) {
        const FramePart before = pressed_look();
        m_held = part;
        m_over = true;
        return look_change(layout, before);
    }
    // A double click on the title maximizes an inventory window; other kinds only ever start a
    // move.
    if (part == FramePart::title)
        return {clicks >= 2 && layout.kind == FrameKind::inventory ? Kind::maximize : Kind::move,
                0,
                {}};
    if (const std::uint8_t edges = resize_edges(part))
        return {Kind::resize, edges, {}};
    return {};
}

FrameAction FramePointer::release(const FrameLayout& layout, int x, int y, int button) {
    if (button != 1 || m_held == FramePart::none)
        return {};
    // Both values are read before the state is cleared, since the action and the repaint below
    // depend on them.
    const FramePart held = m_held, before = pressed_look();
    m_held = FramePart::none;
    m_over = false;
    FrameAction action = look_change(layout, before);
    // The button acts only if the pointer is still on it; letting go elsewhere just returns the
    // repaint. press() stores nothing but buttons in m_held, so the last case is maximize.
    if (layout.hit(x, y) == held)
        action.kind = held == FramePart::close      ? FrameAction::Kind::close
                      : held == FramePart::minimize ? FrameAction::Kind::minimize
                                                    : FrameAction::Kind::maximize;
    return action;
}

FrameAction FramePointer::motion(const FrameLayout& layout, int x, int y) {
    if (m_held == FramePart::none)
        return {};
    const FramePart before = pressed_look();
    // While a button is held, sliding off it releases its look and sliding back presses it again;
    // other buttons do not react.
    m_over = layout.hit(x, y) == m_held;
    return look_change(layout, before);
}

// Lets go of a held button without carrying out its action, and returns the area to repaint if its
// look changed.
FrameAction FramePointer::cancel(const FrameLayout& layout) {
    const FramePart before = pressed_look();
    m_held = FramePart::none;
    m_over = false;
    return look_change(layout, before);
}

FrameAction FramePointer::look_change(const FrameLayout& layout, FramePart before) const {
    const FramePart now = pressed_look();
    if (now == before)
        return {};
    // When no button looks pressed any more, the one to repaint is the one that did before. The
    // kind stays none, and release() fills it in when the button is to act.
    return {FrameAction::Kind::none, 0, layout.button(now != FramePart::none ? now : before)};
}

} // namespace selka::ui
