/*
 * Breaks a caption into lines by measured text width and draws them inside a label's box. The
 * caption is split at its newlines first, then each paragraph is wrapped word by word, and the
 * resulting views get their tops from the line height. Drawing lays the caption out anew on each
 * call that has something to paint, so no layout is stored.
 */
#include "ui/label_layout.h"

#include "ui/geometry.h"

namespace selka::ui {

namespace {

constexpr char space = ' ';

std::size_t skip_spaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] == space)
        ++pos;
    return pos;
}

std::size_t skip_word(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != space)
        ++pos;
    return pos;
}

// Appends the lines of one paragraph (no line breaks inside) to `lines`.
void wrap_paragraph(std::string_view paragraph, int width, Fonts& fonts, const Font& font,
                    float dpi, std::vector<std::string_view>& lines) {
    // The body runs at least once, so an empty paragraph still yields an empty line and blank
    // lines keep their height.
    std::size_t start = 0;
    do {
        // The line grows word by word (each with the spaces before it) while it fits.
        std::size_t end = skip_word(paragraph, skip_spaces(paragraph, start));
        for (;;) {
            std::size_t next = skip_word(paragraph, skip_spaces(paragraph, end));
            // The first word was taken unmeasured, which lets an overlong word stand alone and
            // ensures progress. With room for five equal-width characters, "aa bb cc" gives "aa
            // bb" and then "cc".
            if (next == end ||
                fonts.text_width(font, dpi, paragraph.substr(start, next - start)) > width)
                break;
            end = next;
        }
        lines.push_back(paragraph.substr(start, end - start));
        start = skip_spaces(paragraph, end);
    } while (start < paragraph.size());
}

} // namespace

std::vector<LabelLine> layout_label(std::string_view caption, int width, Fonts& fonts,
                                    const Font& font, float dpi) {
    std::vector<std::string_view> texts;
    // Without this exit an empty caption would come out as one empty line.
    if (caption.empty())
        return {};
    for (std::size_t pos = 0;;) {
        std::size_t newline = caption.find('\n', pos);
        // At the last paragraph newline is npos; the count is then huge and substr cuts it to the
        // rest. After a trailing newline, pos equals the size, which substr accepts, giving a
        // final empty line.
        std::string_view paragraph = caption.substr(pos, newline - pos);
        if (paragraph.ends_with('\r'))
            paragraph.remove_suffix(1);
        wrap_paragraph(paragraph, width, fonts, font, dpi, texts);
        if (newline == std::string_view::npos)
            break;
        pos = newline + 1;
    }
    std::vector<LabelLine> lines;
    lines.reserve(texts.size());
    int line_height = fonts.line_height(font, dpi);
    for (std::size_t i = 0; i < texts.size(); ++i)
        lines.push_back({texts[i], static_cast<int>(i) * line_height});
    return lines;
}

void draw_label(const Canvas& canvas, const SceneObject& label, PixelRect clip, Fonts& fonts,
                int scale) {
    const float dpi = layout_dpi * static_cast<float>(scale);
    PixelRect box = scaled(to_pixels(label.rect), scale);
    clip = clip.intersect(box).intersect(canvas.bounds());
    if (clip.empty() || !label.font)
        return;
    std::uint32_t color = to_canvas_color(label.fore_color);
    // Wrapping uses the full box width, not the clip's, so the breaks do not depend on which part
    // is being repainted.
    for (const LabelLine& line : layout_label(label.caption, box.width, fonts, *label.font, dpi)) {
        int y = box.y + line.top;
        // Tops never decrease from line to line, so no later line can reach the clip either.
        if (y >= clip.bottom())
            break;
        fonts.draw_line(canvas, box.x, y, clip, *label.font, dpi, color, line.text);
    }
}

} // namespace selka::ui
