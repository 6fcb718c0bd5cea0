/*
 * Paints one region of a form and finds the object under a point. Both walk the same object list,
 * in opposite directions, so the object drawn last is the one a click finds first.
 */
#include "ui/form_view.h"

#include "assets/picture.h"
#include "ui/geometry.h"
#include "ui/label_layout.h"

#include <algorithm>

namespace selka::ui {

std::uint32_t back_color(const FormStyle& style, std::uint32_t button_face) {
    // The button face value is a marker, replaced by the colour the caller passes in.
    return style.back_color == selka::button_face ? button_face : to_canvas_color(style.back_color);
}

void paint_form(const Canvas& canvas, const Form& form, PixelRect region, const PaintContext& ctx) {
    PixelRect clip = region.intersect(canvas.bounds());
    if (clip.empty())
        return;
    fill(canvas, clip, back_color(form.style(), ctx.button_face));
    if (form.style().picture != Asset::none) {
        const IndexedPicture& picture = builtin_picture(form.style().picture);
        if (ctx.scale == 1)
            draw_picture(canvas, picture, 0, 0, clip);
        else
            draw_picture_scaled(canvas, picture, {0, 0, picture.width, picture.height}, clip,
                                ctx.scale);
    }
    auto objects = form.objects();
    // The front object comes first in the list, so drawing runs from the end.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const SceneObject& o = *it;
        if (!o.visible)
            continue;
        PixelRect box = to_pixels(o.rect);
        // Object rectangles are in layout pixels and clip is in canvas pixels, hence the scaling
        // before the test.
        if (scaled(box, ctx.scale).intersect(clip).empty())
            continue;
        if (o.kind == ObjectKind::Label)
            draw_label(canvas, o, clip, ctx.fonts, ctx.scale);
        else if (o.picture != Asset::none)
            draw_picture_scaled(canvas, builtin_picture(o.picture), box, clip, ctx.scale);
    }
}

ObjectId hit_test(const Form& form, Twips x, Twips y) {
    // Visibility and rectangle alone decide, so an object without a picture is still hit.
    for (const SceneObject& o : form.objects())
        if (o.visible && o.rect.contains(x, y))
            return o.name;
    return ObjectId::Form;
}

} // namespace selka::ui
