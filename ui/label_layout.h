#pragma once

// Laying a label's caption out into lines, and drawing it.

#include "assets/canvas.h"
#include "logic/model.h"
#include "ui/fonts.h"

#include <string_view>
#include <vector>

namespace selka::ui {

// One line of a laid-out caption: a view into the caption, and its top in pixels from the
// label's top.
struct LabelLine {
    std::string_view text;
    int top = 0;

    bool operator==(const LabelLine&) const = default;
};

// Breaks `caption` into lines for a label `width` pixels wide: a line break in the caption
// starts a new line ("\r\n" counts as one); otherwise lines are broken between words so that
// no line is wider than `width` where a word boundary allows it, a word wider than the label
// standing alone on its line. The spaces at a break are dropped; all other spaces, leading ones
// included, stay in the line as advance. Lines follow each other at the font's line height. The
// views point into `caption`.
std::vector<LabelLine> layout_label(std::string_view caption, int width, Fonts& fonts,
                                    const Font& font, float dpi);

// Draws the caption of `label` (a Label) laid out in its rectangle, in its ForeColor, with no
// background, only inside the rectangle, `clip` and the canvas. At `scale` the rectangle is that
// many times larger on the canvas and the text is set at that many times 96 dots per inch.
void draw_label(const Canvas& canvas, const SceneObject& label, PixelRect clip, Fonts& fonts,
                int scale);

} // namespace selka::ui
