// The frames' glue: where a seat's pointer goes on a window with a frame of ours (the client area
// or the frame, and what a press, drag or release on the frame asks of the compositor), and the
// activation tokens that bring a window to the front.

#include "platforms/wayland/client.h"

namespace selka::ui {

namespace {

// An activation token asked for to bring a window to the front: once it comes, the window is
// activated with it, if it still exists.
void activation_done(void* data, xdg_activation_token_v1* token, const char* text) {
    auto* c = static_cast<Client*>(data);
    for (std::size_t i = 0; i < c->activation_tokens.size(); ++i) {
        if (c->activation_tokens[i] != token)
            continue;
        Window& w = c->windows[i];
        if (w.exists && w.surface)
            xdg_activation_v1_activate(c->activation, text, w.surface);
        c->activation_tokens[i] = nullptr;
    }
    xdg_activation_token_v1_destroy(token);
}
const xdg_activation_token_v1_listener activation_listener = {activation_done};

} // namespace

// The pointer moved over its window (or entered it): the core hears of it over the client area,
// and while a press there holds it; a frame button held takes it wherever it goes.
void Client::pointer_moved(Seat& s) {
    Window* w = s.pointer_window;
    if (!w) {
        set_cursor(s);
        return;
    }
    if (w->framed) {
        const int x = to_screen(s.pointer_x), y = to_screen(s.pointer_y);
        if (w->frame_pointer.holding()) {
            frame_action(s, *w, w->frame_pointer.motion(w->frame, x, y));
            return;
        }
        const FramePart part = w->frame.hit(x, y);
        set_cursor(s, w->client_grab ? "left_ptr" : cursor_name(part));
        if (part != FramePart::client && !w->client_grab)
            return;
    } else {
        set_cursor(s);
    }
    push(pointer_input(s, Input::Kind::motion));
}

void Client::pointer_button(Seat& s, int button, bool pressed, std::uint32_t serial) {
    // As on the other platforms, the held buttons include the one that just went down.
    if (pressed)
        s.buttons_held |= wayland::held_bit(button);
    else
        s.buttons_held &= static_cast<std::int16_t>(~wayland::held_bit(button));
    Window* w = s.pointer_window;
    if (!w)
        return;
    if (pressed) {
        s.press_serial = serial;
        s.press_window = w;
        last_input_seat = &s;
        last_input_key = false;
    }
    const int lx = static_cast<int>(std::floor(s.pointer_x));
    const int ly = static_cast<int>(std::floor(s.pointer_y));
    const int count = pressed ? clicks.press(w->id, button, lx, ly, now()) : 1;
    if (w->framed) {
        const int x = to_screen(s.pointer_x), y = to_screen(s.pointer_y);
        const bool on_client = w->frame.hit(x, y) == FramePart::client;
        if (w->frame_pointer.holding() || (!on_client && !w->client_grab)) {
            if (pressed)
                frame_action(s, *w, w->frame_pointer.press(w->frame, x, y, button, count));
            else
                frame_action(s, *w, w->frame_pointer.release(w->frame, x, y, button));
            return;
        }
        w->client_grab = s.buttons_held != 0;
    }
    Input input = pointer_input(s, pressed ? Input::Kind::press : Input::Kind::release);
    input.button = button;
    input.clicks = count;
    push(input);
}

// What a press, drag or release on the frame does: the compositor moves and resizes the window,
// the buttons minimize, maximize and close it. The compositor's own moves, resizes and menu
// start from the seat's press on this window (a drag starts one after its press, with no serial
// of its own); with none there, nothing is asked.
void Client::frame_action(Seat& s, Window& w, const FrameAction& action) {
    if (!action.repaint.empty())
        w.frame_dirty = true;
    const std::uint32_t serial = s.press_window == &w ? s.press_serial : 0;
    switch (action.kind) {
    case FrameAction::Kind::none:
        break;
    case FrameAction::Kind::move:
        if (serial)
            xdg_toplevel_move(w.toplevel, s.seat, serial);
        break;
    case FrameAction::Kind::resize:
        if (serial)
            xdg_toplevel_resize(w.toplevel, s.seat, serial, action.edges);
        break;
    case FrameAction::Kind::window_menu:
        if (serial)
            xdg_toplevel_show_window_menu(w.toplevel, s.seat, serial,
                                          static_cast<std::int32_t>(s.pointer_x),
                                          static_cast<std::int32_t>(s.pointer_y));
        break;
    case FrameAction::Kind::minimize:
        xdg_toplevel_set_minimized(w.toplevel);
        push(Input{.kind = Input::Kind::minimized, .window = w.id});
        break;
    case FrameAction::Kind::maximize:
        if (w.maximized)
            xdg_toplevel_unset_maximized(w.toplevel);
        else
            xdg_toplevel_set_maximized(w.toplevel);
        break;
    case FrameAction::Kind::close:
        push(Input{.kind = Input::Kind::close, .window = w.id});
        break;
    }
}

// Brings a shown window to the front where the compositor lets clients ask for that: an xdg
// activation token asked for with the serial of the press (or key) that asked for it, on the
// surface that had it. mutter grants a token that raises only for a press's serial on that
// surface; KWin and sway take it too. A window destroyed since gives no serial: the token then
// asks without one, and the compositor may only mark the window as wanting attention.
// (Where no activation is offered, show_window maps the inventory again instead.)
void Client::activate(Window& w) {
    if (!activation || !w.surface)
        return;
    xdg_activation_token_v1*& pending = activation_tokens.at(w.id.index());
    if (pending)
        xdg_activation_token_v1_destroy(pending);
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    pending = token;
    xdg_activation_token_v1_add_listener(token, &activation_listener, this);
    if (const Seat* s = last_input_seat) {
        const Window* on = last_input_key ? s->key_window : s->press_window;
        const std::uint32_t serial = last_input_key ? s->key_serial : s->press_serial;
        if (on && on->surface && serial) {
            xdg_activation_token_v1_set_serial(token, serial, s->seat);
            xdg_activation_token_v1_set_surface(token, on->surface);
        }
    }
    xdg_activation_token_v1_set_app_id(token, app_id);
    xdg_activation_token_v1_commit(token);
}

} // namespace selka::ui
