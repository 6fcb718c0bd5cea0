#pragma once

// The object model of the demo: the two windows, their objects with every initial value, and
// their timers. Plain data; nothing here knows about a window system.

#include "logic/timer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace selka {

// Positions and sizes in twips: 1440 to the logical inch, 15 to the pixel at 96 dpi.
using Twips = std::int32_t;
inline constexpr Twips twips_per_pixel_at_96_dpi = 15;

// A colour written &H00BBGGRR&: red in the low byte.
using Color = std::uint32_t;
// The system's button-face colour, resolved by the windowing layer.
inline constexpr Color button_face = 0x8000000F;

enum class WindowId : std::uint8_t { Form1, Form2 };
inline constexpr std::size_t window_count = 2;

// Object names. `Form` is the window itself; `Image1` names a different object on each window.
enum class ObjectId : std::uint8_t {
    Form,
    Image1,
    Image2,
    Image3,
    Image4,
    Image5,
    Label1,
    Label2,
    Label3,
    Timer1,
    Timer2,
    Timer3,
};

enum class ObjectKind : std::uint8_t { Image, Label };

// The built-in pictures; `none` for an image that draws nothing.
enum class Asset : std::uint8_t { none, background, character, surfboard };

std::string_view to_string(WindowId);
std::string_view to_string(ObjectId);

// A rectangle in twips. Half-open: it covers left <= x < left + width and top <= y < top +
// height, so the right and bottom edge lines lie outside.
struct Rect {
    Twips left = 0;
    Twips top = 0;
    Twips width = 0;
    Twips height = 0;

    constexpr Twips right() const { return left + width; }
    constexpr Twips bottom() const { return top + height; }
    constexpr bool contains(Twips x, Twips y) const {
        return x >= left && x < right() && y >= top && y < bottom();
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Font {
    std::string_view family;
    float size_points = 0; // to two decimals: 6.75, 9.75, 12
    int weight = 700;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int charset = 0;
};

// An image or a label of a window. Images use `picture` and `stretch`; labels use `caption`,
// `fore_color`, `back_style` and `font`.
struct SceneObject {
    ObjectId name{};
    ObjectKind kind{};
    Rect rect;
    bool visible = true;
    Asset picture = Asset::none;
    bool stretch = false;
    std::string caption;
    Color fore_color = 0;
    int back_style = 0; // 0: transparent, nothing painted behind the text
    const Font* font = nullptr;

    bool operator==(const SceneObject&) const = default;
};

// The fixed properties of a window kind.
struct FormStyle {
    std::string_view caption;
    int window_state; // 0 normal, 2 maximized
    int border_style; // 0 none, 2 sizable
    bool show_in_taskbar;
    int start_up_position; // 3: the windowing layer chooses
    Asset picture;
    Twips client_width; // client area at normal size
    Twips client_height;
    Color back_color;
};

// One window with its objects and timers. Created with the initial values each time.
class Form {
public:
    explicit Form(WindowId id);

    WindowId id() const { return m_id; }
    const FormStyle& style() const { return *m_style; }

    // Images and labels in stacking order, the top first (hit first, drawn last); hidden ones
    // included.
    std::span<const SceneObject> objects() const { return m_objects; }
    std::span<const Timer> timers() const { return m_timers; }
    std::span<Timer> timers() { return m_timers; }

    // Null when the window has no such image or label (or timer).
    const SceneObject* object(ObjectId name) const;
    SceneObject* object(ObjectId name);
    const Timer* timer(ObjectId name) const;
    Timer* timer(ObjectId name);

    bool shown() const { return m_shown; }
    void set_shown() { m_shown = true; }

    bool operator==(const Form& other) const;

private:
    WindowId m_id;
    const FormStyle* m_style;
    std::vector<SceneObject> m_objects;
    std::vector<Timer> m_timers;
    bool m_shown = false;
};

} // namespace selka
