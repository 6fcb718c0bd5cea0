/*
 * Builds the two windows from constant data and finds objects and timers in them by name. A Form
 * picks its style, objects and timers by WindowId when constructed, so a window that was destroyed
 * and made again starts from the initial values. Objects hold pointers to the shared fonts and
 * forms to the shared styles, while captions, rectangles and visibility belong to each form and
 * change as the demo runs.
 */
#include "logic/model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace selka {

namespace {

// SceneObject keeps only a pointer to its font, so these must outlive every form; comparing two
// objects compares that pointer, not the font's fields.
constexpr Font arial_6_75{.family = "Arial", .size_points = 6.75f};
constexpr Font ms_sans_serif_12{.family = "MS Sans Serif", .size_points = 12.0f};
constexpr Font ms_sans_serif_9_75{.family = "MS Sans Serif", .size_points = 9.75f};

constexpr Color white = 0x00FFFFFF;
constexpr Color magenta = 0x00FF00FF;

// Sizes are in twips: at 15 to the pixel, 9480 x 7200 is 632 x 480 pixels.
constexpr FormStyle form1_style{
    .caption = "Form1",
    .window_state = 2,
    .border_style = 0,
    .show_in_taskbar = false,
    .start_up_position = 3,
    .picture = Asset::background,
    .client_width = 9480,
    .client_height = 7200,
    .back_color = button_face,
};

constexpr FormStyle form2_style{
    .caption = "Inventory",
    .window_state = 0,
    .border_style = 2,
    .show_in_taskbar = true,
    .start_up_position = 3,
    .picture = Asset::none,
    .client_width = 6360,
    .client_height = 1260,
    .back_color = button_face,
};

// Stretching is switched on only where there is a picture; an image with Asset::none still has its
// rectangle and can take clicks.
SceneObject image(ObjectId name, Rect rect, bool visible, Asset picture) {
    SceneObject o;
    o.name = name;
    o.kind = ObjectKind::Image;
    o.rect = rect;
    o.visible = visible;
    o.picture = picture;
    o.stretch = picture != Asset::none;
    return o;
}

// Stores the address of `font`, so pass one of the constants above, never a temporary.
SceneObject label(ObjectId name, Rect rect, std::string caption, Color fore_color,
                  const Font& font) {
    SceneObject o;
    o.name = name;
    o.kind = ObjectKind::Label;
    o.rect = rect;
    o.visible = true;
    o.caption = std::move(caption);
    o.fore_color = fore_color;
    o.back_style = 0;
    o.font = &font;
    return o;
}

// The objects of Form1 from the top of the stacking order to the bottom.
std::vector<SceneObject> form1_objects() {
    using enum ObjectId;
    // Order matters where rectangles overlap. Label3 lies wholly inside Image2 (x 3120 to 6015
    // within 1200 to 8295), and is reached by the pointer only because it comes first.
    return {
        image(Image5, {8760, 4680, 765, 525}, false, Asset::surfboard),
        image(Image4, {8400, 3480, 690, 450}, true, Asset::surfboard),
        image(Image3, {0, 240, 1335, 3375}, true, Asset::none),
        label(Label3, {3120, 6360, 2895, 375}, "", white, ms_sans_serif_9_75),
        label(Label2, {8040, 6840, 1575, 375}, "Inventory", magenta, ms_sans_serif_12),
        image(Image2, {1200, 2640, 7095, 4095}, true, Asset::none),
        label(Label1, {7800, 2880, 2535, 495}, "", white, arial_6_75),
        image(Image1, {8880, 3960, 465, 975}, true, Asset::character),
    };
}

// Starts hidden; Image4_DblClick makes it visible.
std::vector<SceneObject> form2_objects() {
    return {image(ObjectId::Image1, {120, 240, 1290, 810}, false, Asset::surfboard)};
}

std::vector<Timer> form1_timers() {
    using enum ObjectId;
    // Demo::run_timers settles ties by this order, so keep Timer1, Timer2, Timer3.
    return {Timer(Timer1, 2000), Timer(Timer2, 100), Timer(Timer3, 5000)};
}

} // namespace

std::string_view to_string(WindowId id) {
    return id == WindowId::Form1 ? "Form1" : "Form2";
}

// Indexed by the enumerator's value, so the names must follow the order of ObjectId: Label1 is 6
// and gives names[6]. A new enumerator needs its name at the same position.
std::string_view to_string(ObjectId id) {
    static constexpr std::array<std::string_view, 12> names{
        "Form",   "Image1", "Image2", "Image3", "Image4", "Image5",
        "Label1", "Label2", "Label3", "Timer1", "Timer2", "Timer3",
    };
    return names[static_cast<std::size_t>(id)];
}

Form::Form(WindowId id)
    : m_id(id), m_style(id == WindowId::Form1 ? &form1_style : &form2_style),
      m_objects(id == WindowId::Form1 ? form1_objects() : form2_objects()),
      m_timers(id == WindowId::Form1 ? form1_timers() : std::vector<Timer>{}) {}

// A linear search over a handful of objects. The pointer refers into the form's vector and dies
// with the form.
const SceneObject* Form::object(ObjectId name) const {
    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [&](const SceneObject& o) { return o.name == name; });
    return it == m_objects.end() ? nullptr : &*it;
}

SceneObject* Form::object(ObjectId name) {
    // Reuses the const search; casting const away is allowed because this overload runs only on a
    // non-const form.
    return const_cast<SceneObject*>(std::as_const(*this).object(name));
}

const Timer* Form::timer(ObjectId name) const {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.name() == name; });
    return it == m_timers.end() ? nullptr : &*it;
}

Timer* Form::timer(ObjectId name) {
    return const_cast<Timer*>(std::as_const(*this).timer(name));
}

// The style is left out because m_id already determines it.
bool Form::operator==(const Form& other) const {
    return m_id == other.m_id && m_objects == other.m_objects && m_timers == other.m_timers &&
           m_shown == other.m_shown;
}

} // namespace selka
