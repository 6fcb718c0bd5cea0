#pragma once

// A window's look and its mouse targets, as plain functions of its objects: painting into a
// canvas and hit testing over the stacking order.

#include "assets/canvas.h"
#include "logic/model.h"
#include "ui/fonts.h"

#include <cstdint>

namespace selka::ui {

// What painting needs besides the window itself.
struct PaintContext {
    Fonts& fonts;
    int scale = 1;                 // screen pixels to a pixel of the layout, each way
    std::uint32_t button_face = 0; // 0x00RRGGBB, the system's colour
};

// The window's back colour as a canvas pixel, the system's button face resolved.
std::uint32_t back_color(const FormStyle& style, std::uint32_t button_face);

// Paints `region` (client pixels of the screen) of `form` into `canvas`, from the back colour up:
// the back colour, the window's picture unscaled at the top-left, then every visible object that
// meets the region, from the bottom of the stacking order to the top. At a scale above 1 every
// pixel of the pictures becomes a square of the screen and the text is set at that many times 96
// dots per inch. Nothing outside the region and the canvas is touched.
void paint_form(const Canvas& canvas, const Form& form, PixelRect region, const PaintContext& ctx);

// The target of the mouse at (x, y) twips from the client area's top-left: the first visible
// object, from the top of the stacking order, whose rectangle contains the point, else the
// window itself (ObjectId::Form).
ObjectId hit_test(const Form& form, Twips x, Twips y);

} // namespace selka::ui
