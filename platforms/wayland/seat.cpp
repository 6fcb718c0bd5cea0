// The seats: each one's pointer and keyboard and what they report, its cursor from the cursor
// theme, and a seat let go of.

#include "platforms/wayland/client.h"

#include <cstdlib>
#include <unistd.h>

namespace selka::ui {

namespace {

// ---- pointer ---------------------------------------------------------------------------------

void pointer_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                   wl_fixed_t y) {
    auto* s = static_cast<Seat*>(data);
    // Kept before pointer_moved runs, since set_cursor passes this serial on and the compositor
    // ignores a cursor request that carries an outdated one.
    s->pointer_enter_serial = serial;
    s->pointer_window = s->client->window_of(surface);
    s->pointer_x = wl_fixed_to_double(x);
    s->pointer_y = wl_fixed_to_double(y);
    // Wayland leaves the cursor undefined on each enter until the client sets it. Forgetting the
    // last shape gets set_cursor past its "same shape" return, so the picture is sent again.
    s->cursor_shape = {};
    s->client->pointer_moved(*s);
}
void pointer_leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    auto* s = static_cast<Seat*>(data);
    // The frame's pending press is cancelled while pointer_window still names the window; the
    // resulting action goes through frame_action so that a button drawn as held is repainted.
    if (Window* w = s->pointer_window; w && w->framed)
        s->client->frame_action(*s, *w, w->frame_pointer.cancel(w->frame));
    // A grab left set would make pointer_moved treat the next entry over the frame as a drag from
    // the client area.
    if (s->pointer_window)
        s->pointer_window->client_grab = false;
    s->pointer_window = nullptr;
}
void pointer_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<Seat*>(data);
    s->pointer_x = wl_fixed_to_double(x);
    s->pointer_y = wl_fixed_to_double(y);
    s->client->pointer_moved(*s);
}
void pointer_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t,
                    std::uint32_t code, std::uint32_t state) {
    auto* s = static_cast<Seat*>(data);
    const int button = wayland::button_for_code(code);
    // Codes other than left, right and middle map to 0 and stop here, so they touch neither the
    // held buttons nor the press serial that frame_action and activate use.
    if (button != 0)
        s->client->pointer_button(*s, button, state == WL_POINTER_BUTTON_STATE_PRESSED, serial);
}
void pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointer_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The entries must stand in the protocol's event order. Events of no interest still need a
// handler, since libwayland aborts when an event arrives for a null entry.
const wl_pointer_listener pointer_listener = {
    pointer_enter,         pointer_leave,        pointer_motion,      pointer_button,
    pointer_axis,          pointer_frame,        pointer_axis_source, pointer_axis_stop,
    pointer_axis_discrete, pointer_axis_value120};

// ---- keyboard --------------------------------------------------------------------------------

void keyboard_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    // The keys read are told apart by their codes; the keymap is not needed.
    close(fd);
}
void keyboard_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    auto* s = static_cast<Seat*>(data);
    s->keyboard_window = s->client->window_of(surface);
    // window_of may find no window of ours for the surface; then no focus is reported, and
    // keyboard_key drops keys until another enter.
    if (s->keyboard_window)
        s->client->push(Input{.kind = Input::Kind::focused, .window = s->keyboard_window->id});
}
void keyboard_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    // Only the focus is cleared. key_window and key_serial stay, so activate can still use the
    // last key press after the focus has gone.
    static_cast<Seat*>(data)->keyboard_window = nullptr;
}
void keyboard_key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t code,
                  std::uint32_t state) {
    auto* s = static_cast<Seat*>(data);
    // Releases are dropped, as are presses with no focused window, so the serial kept below is
    // that of a press.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !s->keyboard_window)
        return;
    // Serial and window are kept as a pair, and last_input_key makes activate pick them over the
    // pointer's press_serial and press_window. A later button press switches it back.
    s->key_serial = serial;
    s->key_window = s->keyboard_window;
    s->client->last_input_seat = s;
    s->client->last_input_key = true;
    s->client->push(Input{.kind = Input::Kind::key,
                          .window = s->keyboard_window->id,
                          .key = wayland::key_for_code(code),
                          .shift = s->shift});
}
void keyboard_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t, std::uint32_t) {
    // Modifiers come in an event of their own, so the state is stored on the seat and stamped on
    // the keys that follow.
    static_cast<Seat*>(data)->shift = wayland::shift_for_mods(depressed, latched);
}
void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboard_listener = {keyboard_keymap,    keyboard_enter,
                                                keyboard_leave,     keyboard_key,
                                                keyboard_modifiers, keyboard_repeat};

// The event carries the seat's whole set of capabilities each time, so it is compared with the
// devices already held: a new one is fetched once, and one that is gone is let go of.
void seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* s = static_cast<Seat*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &pointer_listener, s);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && s->pointer) {
        // The release request exists only from a certain version of the interface. On an older
        // seat, destroy frees just the client's side, as sending an unknown request would be a
        // protocol error.
        s->version >= WL_POINTER_RELEASE_SINCE_VERSION ? wl_pointer_release(s->pointer)
                                                       : wl_pointer_destroy(s->pointer);
        s->pointer = nullptr;
        // With the device gone no leave event will clear this.
        s->pointer_window = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &keyboard_listener, s);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && s->keyboard) {
        s->version >= WL_KEYBOARD_RELEASE_SINCE_VERSION ? wl_keyboard_release(s->keyboard)
                                                        : wl_keyboard_destroy(s->keyboard);
        s->keyboard = nullptr;
        s->keyboard_window = nullptr;
    }
}
void seat_name(void*, wl_seat*, const char*) {}

} // namespace

namespace wayland {

const wl_seat_listener seat_listener = {seat_capabilities, seat_name};

} // namespace wayland

// The pointer's picture from the cursor theme (XCURSOR_THEME and XCURSOR_SIZE, as the desktop
// sets them), at the buffer scale; libwayland-cursor has a built-in one where no theme is found.
void Client::load_cursor() {
    // The theme's images live in shared memory buffers, and set_cursor needs the compositor for
    // its surface. With no theme loaded, set_cursor does nothing.
    if (!shm || !compositor)
        return;
    int size = 24;
    if (const char* text = std::getenv("XCURSOR_SIZE"))
        size = std::clamp(std::atoi(text), 8, 256);
    if (!std::getenv("XCURSOR_SIZE") || size <= 0)
        size = 24;
    // The theme is asked for in buffer pixels: size 24 at buffer scale 2 loads pictures of about
    // 48, shown at 24 logical pixels.
    cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * buffer_scale, shm);
    if (!cursor_theme)
        return;
    // Themes differ in what they call the arrow; the first name found becomes the fallback for
    // shapes the theme lacks. If none is found, cursor stays null and set_cursor returns at once.
    for (const char* name : {"left_ptr", "default", "arrow"})
        if ((cursor = wl_cursor_theme_get_cursor(cursor_theme, name)))
            break;
}

// The cursor theme again at a new buffer scale, and each seat's pointer picture from it.
void Client::reload_cursor() {
    // Destroying the theme frees its cursors, so both the arrow and the cached shapes must be
    // dropped before load_cursor, which may return without setting new ones.
    if (cursor_theme)
        wl_cursor_theme_destroy(cursor_theme);
    cursor_theme = nullptr;
    cursor = nullptr;
    cursors.clear();
    load_cursor();
    for (auto& seat : seats) {
        const std::string_view shape = seat->cursor_shape;
        // Without this, set_cursor would see the same shape and keep the picture of the old scale.
        // Seats away from our windows get theirs on the next enter.
        seat->cursor_shape = {};
        if (seat->pointer_window)
            set_cursor(*seat, shape.empty() ? "left_ptr" : shape);
    }
}

void Client::set_cursor(Seat& s, std::string_view shape) {
    if (!s.pointer || !cursor_theme || !cursor || shape == s.cursor_shape)
        return;
    if (!s.cursor_surface)
        s.cursor_surface = wl_compositor_create_surface(compositor);
    wl_cursor* picture = cursor;
    if (shape != "left_ptr") {
        // Each shape is looked up once per loaded theme. A miss is cached as null too, and the
        // arrow is shown in its place without searching again.
        auto [at, added] = cursors.try_emplace(shape, nullptr);
        if (added)
            at->second = wl_cursor_theme_get_cursor(cursor_theme, std::string(shape).c_str());
        if (at->second)
            picture = at->second;
    }
    if (!picture || picture->image_count == 0)
        return;
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = picture->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    // Recorded only once there is a buffer to show, so a failed attempt is tried again at the next
    // call.
    s.cursor_shape = shape;
    // A buffer's size must be a multiple of its surface's scale. The theme serves the size
    // nearest the one asked for (64 for 72 at scale 3, where it has 48, 64 and 96): such a
    // picture is given the largest scale, up to the buffer scale, that divides it, and is drawn
    // that much larger.
    int scale = buffer_scale;
    // With 64 x 64 at buffer scale 3, 64 % 3 is 1, so the scale drops to 2 and the picture covers
    // 32 logical pixels. The loop ends at 1 at the latest, which divides any size.
    while (scale > 1 && (image->width % scale != 0 || image->height % scale != 0))
        --scale;
    wl_surface_set_buffer_scale(s.cursor_surface, scale);
    wl_surface_attach(s.cursor_surface, buffer, 0, 0);
    wl_surface_damage_buffer(s.cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(s.cursor_surface);
    // The hotspot is given in the surface's logical coordinates, hence the division: 10 pixels
    // into a picture at scale 2 becomes 5.
    wl_pointer_set_cursor(s.pointer, s.pointer_enter_serial, s.cursor_surface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

// A seat's devices and objects, let go of (in the order their versions allow).
void Client::release(Seat& s) {
    if (s.pointer)
        s.version >= WL_POINTER_RELEASE_SINCE_VERSION ? wl_pointer_release(s.pointer)
                                                      : wl_pointer_destroy(s.pointer);
    if (s.keyboard)
        s.version >= WL_KEYBOARD_RELEASE_SINCE_VERSION ? wl_keyboard_release(s.keyboard)
                                                       : wl_keyboard_destroy(s.keyboard);
    if (s.cursor_surface)
        wl_surface_destroy(s.cursor_surface);
    if (s.seat)
        s.version >= WL_SEAT_RELEASE_SINCE_VERSION ? wl_seat_release(s.seat)
                                                   : wl_seat_destroy(s.seat);
    // activate follows this pointer to find a serial, so it must not outlive the seat.
    if (last_input_seat == &s)
        last_input_seat = nullptr;
    // Puts the fields back to their initial values, so no destroyed handle stays behind in the
    // seat.
    s = Seat{};
}

} // namespace selka::ui
