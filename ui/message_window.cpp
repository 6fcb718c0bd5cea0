#include "ui/message_window.h"

#include "ui/geometry.h"

#include <algorithm>

namespace selka::ui {

namespace {

// Measures at 96 dots per inch, in pixels; each is multiplied by the scale.
constexpr int margin = 12;       // round the text and below the button
constexpr int gap = 12;          // between the text and the button
constexpr int wrap_width = 360;  // the widest a line of text may grow
constexpr int button_width = 75; // the desktop's standard push button
constexpr int button_height = 23;
constexpr int focus_inset = 4; // from the button's edge to its focus rectangle

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t shadow = 0x808080;

constexpr int primary_button = 1;

constexpr std::string_view ok = "OK";

// A frame `thickness` thick along the inside of `r`, its top and left edges in `top_left` and
// its bottom and right edges in `bottom_right`.
void frame(const Canvas& canvas, PixelRect r, int thickness, std::uint32_t top_left,
           std::uint32_t bottom_right, PixelRect clip) {
    auto part = [&](PixelRect p, std::uint32_t color) {
        fill(canvas, p.intersect(clip), color);
    };
    part({r.x, r.bottom() - thickness, r.width, thickness}, bottom_right);
    part({r.right() - thickness, r.y, thickness, r.height}, bottom_right);
    part({r.x, r.y, r.width - thickness, thickness}, top_left);
    part({r.x, r.y, thickness, r.height - thickness}, top_left);
}

PixelRect inset(PixelRect r, int by) {
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

// The focus rectangle: a dotted line of `dot` x `dot` squares, every other one drawn.
void dotted_frame(const Canvas& canvas, PixelRect r, int dot, PixelRect clip) {
    auto square = [&](int x, int y) {
        fill(canvas, PixelRect{x, y, dot, dot}.intersect(clip), black);
    };
    for (int i = 0; i * dot < r.width; i += 2) {
        square(r.x + i * dot, r.y);
        square(r.x + i * dot, r.bottom() - dot);
    }
    for (int i = 0; i * dot < r.height; i += 2) {
        square(r.x, r.y + i * dot);
        square(r.right() - dot, r.y + i * dot);
    }
}

} // namespace

MessageWindow::MessageWindow(std::string_view text, Fonts& fonts, int scale)
    : m_text(text), m_fonts(fonts), m_scale(std::max(scale, 1)),
      m_dpi(layout_dpi * static_cast<float>(m_scale)) {
    lay_out();
}

void MessageWindow::rescale(int scale) {
    m_scale = std::max(scale, 1);
    m_dpi = layout_dpi * static_cast<float>(m_scale);
    // The pointer is somewhere else on the new layout; its next motion says where.
    m_over = false;
    lay_out();
}

void MessageWindow::lay_out() {
    const int s = m_scale;
    m_lines = layout_label(m_text, wrap_width * s, m_fonts, message_font, m_dpi);
    int text_width = 0;
    for (const LabelLine& line : m_lines)
        text_width = std::max(text_width, m_fonts.text_width(message_font, m_dpi, line.text));
    const int text_height =
        static_cast<int>(m_lines.size()) * m_fonts.line_height(message_font, m_dpi);
    m_width = 2 * margin * s + std::max(text_width, button_width * s);
    m_text_box = {margin * s, margin * s, text_width, text_height};
    const int button_top = m_text_box.bottom() + (m_lines.empty() ? 0 : gap * s);
    m_button = {(m_width - button_width * s) / 2, button_top, button_width * s, button_height * s};
    m_height = m_button.bottom() + margin * s;
}

MessageWindow::Change MessageWindow::handle(const Input& input) {
    const bool was_pressed = button_pressed();
    switch (input.kind) {
    case Input::Kind::key:
        if (input.key == Key::other)
            return Change::none;
        m_dismissed = true;
        return Change::dismissed;
    case Input::Kind::close:
        m_dismissed = true;
        return Change::dismissed;
    case Input::Kind::press:
        if (input.button != primary_button || !m_button.contains(input.x, input.y))
            return Change::none;
        m_held = m_over = true;
        break;
    case Input::Kind::motion:
        m_over = m_button.contains(input.x, input.y);
        break;
    case Input::Kind::release:
        if (input.button != primary_button || !m_held)
            return Change::none;
        m_held = false;
        if (m_button.contains(input.x, input.y)) {
            m_dismissed = true;
            return Change::dismissed;
        }
        break;
    case Input::Kind::focused:
    case Input::Kind::minimized:
    case Input::Kind::exposed:
    case Input::Kind::quit:
    case Input::Kind::screen_changed:
        return Change::none;
    }
    return button_pressed() == was_pressed ? Change::none : Change::button;
}

void MessageWindow::paint(const Canvas& canvas, PixelRect region, std::uint32_t button_face) const {
    const PixelRect clip = region.intersect(canvas.bounds());
    if (clip.empty())
        return;
    fill(canvas, clip, button_face);
    // A glyph's ink may reach a pixel or two past its advance (the last "!" under GDI), so the
    // text may spill into the blank margins beside its box.
    const int spill = margin * m_scale;
    const PixelRect text_clip = clip.intersect(
        {m_text_box.x - spill, m_text_box.y, m_text_box.width + 2 * spill, m_text_box.height});
    if (!text_clip.empty())
        for (const LabelLine& line : m_lines)
            m_fonts.draw_line(canvas, m_text_box.x, m_text_box.y + line.top, text_clip,
                              message_font, m_dpi, black, line.text);
    paint_button(canvas, clip, button_face);
}

// A raised push button on the face, framed in black as the default button; pressed, it sinks: a
// shadow line inside the black frame and the caption one step down and to the right. The focus
// rectangle lies inside either.
void MessageWindow::paint_button(const Canvas& canvas, PixelRect clip,
                                 std::uint32_t button_face) const {
    clip = clip.intersect(m_button);
    if (clip.empty())
        return;
    const int s = m_scale;
    const bool pressed = button_pressed();
    frame(canvas, m_button, s, black, black, clip);
    const PixelRect bevel = inset(m_button, s);
    if (pressed) {
        frame(canvas, bevel, s, shadow, shadow, clip);
    } else {
        frame(canvas, bevel, s, white, black, clip);
        frame(canvas, inset(bevel, s), s, button_face, shadow, clip);
    }
    const int shift = pressed ? s : 0;
    const int caption_width = m_fonts.text_width(message_font, m_dpi, ok);
    const int caption_height = m_fonts.line_height(message_font, m_dpi);
    const int x = m_button.x + (m_button.width - caption_width) / 2 + shift;
    const int y = m_button.y + (m_button.height - caption_height) / 2 + shift;
    const PixelRect inside = inset(m_button, 2 * s);
    m_fonts.draw_line(canvas, x, y, clip.intersect(inside), message_font, m_dpi, black, ok);
    dotted_frame(canvas, inset(m_button, focus_inset * s), s, clip);
}

} // namespace selka::ui
