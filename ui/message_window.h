#pragma once

// The message window's contents: the text, wrapped, on the button face, and one OK button
// below it, laid out at a whole-number scale; and how they answer the input for the window. Plain
// code: the program opens the window on the windowing layer and feeds it.

#include "assets/canvas.h"
#include "ui/fonts.h"
#include "ui/label_layout.h"
#include "ui/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace selka::ui {

// The desktop's message font: its regular sans-serif at 9 points.
inline constexpr Font message_font{.family = "sans-serif", .size_points = 9, .weight = 400};

class MessageWindow {
public:
    // Measures at 96 dots per inch times `scale`, with the faces of `fonts`, which must outlive
    // the window.
    MessageWindow(std::string_view text, Fonts& fonts, int scale);
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Lays the window out again at `scale`: its size, the text and the button change. A press
    // held on OK stays held, and counts if it comes up on the button where it now is.
    void rescale(int scale);

    // The client area's size in pixels: the text and the button with margins round them.
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The OK button, client pixels.
    PixelRect button() const { return m_button; }
    // Where the text goes: the lines, each from the box's left edge, one under the other.
    PixelRect text_box() const { return m_text_box; }
    const std::vector<LabelLine>& lines() const { return m_lines; }

    // The button is drawn pressed: the primary button went down on it and the pointer is still
    // over it.
    bool button_pressed() const { return m_held && m_over; }
    bool dismissed() const { return m_dismissed; }

    // Takes input for the message window and tells what changed. It is dismissed by Return,
    // keypad Enter, Space or Escape, by a press and release of the primary button on OK, and by a
    // close request; a release away from OK only lets the button up.
    enum class Change : std::uint8_t { none, button, dismissed };
    Change handle(const Input& input);

    // Paints `region` (client pixels) into `canvas`, the window's client area.
    void paint(const Canvas& canvas, PixelRect region, std::uint32_t button_face) const;

private:
    void lay_out();
    void paint_button(const Canvas& canvas, PixelRect clip, std::uint32_t button_face) const;

    std::string m_text;
    Fonts& m_fonts;
    int m_scale;
    float m_dpi;
    std::vector<LabelLine> m_lines; // views into m_text
    PixelRect m_text_box;
    PixelRect m_button;
    int m_width = 0;
    int m_height = 0;
    bool m_held = false; // the primary button went down on OK and has not come up
    bool m_over = false; // the pointer is over OK
    bool m_dismissed = false;
};

} // namespace selka::ui
