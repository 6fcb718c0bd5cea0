// A window: its surface and xdg toplevel, made, shown, made again and destroyed; what its
// configures tell (size, state, the frame the compositor draws or not) and the size taken from
// them.

#include "platforms/wayland/client.h"

#include <cstdio>

namespace selka::ui {

namespace wayland {

void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}

} // namespace wayland

namespace {

void xsurface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    const bool first = !w->configured;
    w->configured = true;
    const int old_width = w->width, old_height = w->height;
    const bool was_taken = w->maximized || w->fullscreen;
    if (w->active != w->pending_active || w->maximized != w->pending_maximized)
        w->frame_dirty = true;
    w->active = w->pending_active;
    w->maximized = w->pending_maximized;
    w->fullscreen = w->pending_fullscreen;
    w->acked = true;
    w->client->apply_size(*w);
    if (!first && (w->width != old_width || w->height != old_height))
        w->client->push(Input{.kind = Input::Kind::exposed, .window = w->id});
    if (w->kind == WindowKind::scene)
        w->client->follow_scene();
    // The message window has a fixed size, but a compositor may maximize it or make it full
    // screen all the same (weston's Super+Shift+M). A maximized window must take the size it is
    // given, which apply_size does; a full-screen one may stay smaller. Either way, once the
    // commit in that state is made (a compositor judges the request against the state it has),
    // it asks to be its own size again, and the configure that answers gives that back. Each
    // change is committed, also where the size stays, so that the compositor takes the state.
    if (w->kind == WindowKind::message && (w->maximized || w->fullscreen || was_taken)) {
        w->unmaximize = w->maximized || w->fullscreen;
        w->client->push(Input{.kind = Input::Kind::exposed, .window = w->id});
    }
}
const xdg_surface_listener xsurface_listener = {xsurface_configure};

// The outputs a window is on: the scene's choose the scale.
void surface_enter(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<Window*>(data);
    if (std::ranges::find(w->outputs, output) == w->outputs.end())
        w->outputs.push_back(output);
    if (w->kind == WindowKind::scene)
        w->client->follow_scene();
}
void surface_leave(void* data, wl_surface*, wl_output* output) {
    auto* w = static_cast<Window*>(data);
    std::erase(w->outputs, output);
    if (w->kind == WindowKind::scene)
        w->client->follow_scene();
}
const wl_surface_listener surface_listener = {surface_enter, surface_leave};

void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array* states) {
    auto* w = static_cast<Window*>(data);
    w->configured_width = std::max(width, 0);
    w->configured_height = std::max(height, 0);
    w->pending_active = w->pending_maximized = w->pending_fullscreen = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED)
            w->pending_active = true;
        else if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED)
            w->pending_maximized = true;
        else if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN)
            w->pending_fullscreen = true;
    }
}
void toplevel_close(void* data, xdg_toplevel*) {
    auto* w = static_cast<Window*>(data);
    w->client->push(Input{.kind = Input::Kind::close, .window = w->id});
}

const xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close,
                                                 toplevel_bounds, toplevel_capabilities};

void decoration_configure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    auto* w = static_cast<Window*>(data);
    const bool server = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    if (server == w->server_frame)
        return;
    w->server_frame = server;
    w->client->set_size_hints(*w);
}
const zxdg_toplevel_decoration_v1_listener decoration_listener = {decoration_configure};

} // namespace

// The buffers' size from the compositor's configure, or the size asked for where it leaves the
// choice to us; with a frame of ours, the size of the frame around the client area. In screen
// pixels a whole number of logical ones, as the buffer scale requires.
void Client::apply_size(Window& w) {
    w.framed = w.kind != WindowKind::scene && !w.server_frame && fonts;
    const FrameKind kind =
        w.kind == WindowKind::message ? FrameKind::message : FrameKind::inventory;
    auto whole_logical = [this](int screen) {
        return fractional ? to_logical(screen)
                          : std::max(1, (screen + buffer_scale - 1) / buffer_scale);
    };
    auto to_device = [this](int logical) {
        return fractional ? std::max(1, static_cast<int>(std::lround(logical * screen_scale)))
                          : logical * buffer_scale;
    };
    // The message window keeps its size whatever the compositor proposes, unless it is
    // maximized: then the size is binding (until it asks for its own back).
    const bool sized = (w.kind != WindowKind::message || w.maximized) && w.configured_width > 0 &&
                       w.configured_height > 0;
    // A size that is only proposed is taken no larger than shared memory can hold; a binding one
    // (maximized or full screen) is taken as it is, and allocate refuses what cannot be held.
    const bool binding = w.maximized || w.fullscreen;
    const int largest = max_buffer_side / std::max(1, static_cast<int>(std::ceil(screen_scale)));
    const int configured_width =
        binding ? w.configured_width : std::min(w.configured_width, largest);
    const int configured_height =
        binding ? w.configured_height : std::min(w.configured_height, largest);
    if (w.framed) {
        int client_width = w.request_width, client_height = w.request_height;
        if (sized) {
            const FrameSize inside = client_size(kind, to_device(configured_width),
                                                 to_device(configured_height), frame_scale);
            client_width = inside.width;
            client_height = inside.height;
        }
        w.frame = layout_frame(kind, client_width, client_height, frame_scale, w.maximized);
        w.logical_width = whole_logical(w.frame.width);
        w.logical_height = whole_logical(w.frame.height);
    } else if (sized) {
        w.logical_width = configured_width;
        w.logical_height = configured_height;
    } else {
        w.logical_width = whole_logical(w.request_width);
        w.logical_height = whole_logical(w.request_height);
    }
    w.width = to_device(w.logical_width);
    w.height = to_device(w.logical_height);
}

// The sizes the compositor is told, frame included: the message window's is fixed; a framed
// inventory is no smaller than its frame's buttons need.
void Client::set_size_hints(Window& w) {
    if (!w.toplevel || w.kind == WindowKind::scene)
        return;
    if (w.kind == WindowKind::inventory) {
        apply_size(w);
        const FrameSize least =
            w.framed ? min_frame_size(FrameKind::inventory, frame_scale) : FrameSize{};
        auto logical = [this](int screen) {
            return fractional ? to_logical(screen) : (screen + buffer_scale - 1) / buffer_scale;
        };
        xdg_toplevel_set_min_size(w.toplevel, least.width ? logical(least.width) : 0,
                                  least.height ? logical(least.height) : 0);
        return;
    }
    const int old_width = w.width, old_height = w.height;
    const int configured_width = w.configured_width, configured_height = w.configured_height;
    w.configured_width = w.configured_height = 0;
    apply_size(w);
    xdg_toplevel_set_min_size(w.toplevel, w.logical_width, w.logical_height);
    xdg_toplevel_set_max_size(w.toplevel, w.logical_width, w.logical_height);
    w.configured_width = configured_width;
    w.configured_height = configured_height;
    if (w.configured) {
        apply_size(w);
    } else {
        w.width = old_width;
        w.height = old_height;
    }
}

void Client::destroy(Window& w) {
    if (!w.exists)
        return;
    free_buffers(w);
    if (w.frame_callback)
        wl_callback_destroy(w.frame_callback);
    if (w.viewport)
        wp_viewport_destroy(w.viewport);
    if (w.plasma_surface)
        org_kde_plasma_surface_destroy(w.plasma_surface);
    if (w.decoration)
        zxdg_toplevel_decoration_v1_destroy(w.decoration);
    if (w.toplevel)
        xdg_toplevel_destroy(w.toplevel);
    if (w.xsurface)
        xdg_surface_destroy(w.xsurface);
    if (w.surface)
        wl_surface_destroy(w.surface);
    for (auto& s : seats) {
        if (s->pointer_window == &w)
            s->pointer_window = nullptr;
        if (s->keyboard_window == &w)
            s->keyboard_window = nullptr;
        if (s->press_window == &w)
            s->press_window = nullptr;
        if (s->key_window == &w)
            s->key_window = nullptr;
    }
    const Toplevel id = w.id;
    std::erase_if(queue, [id](const Input& input) {
        return input.window == id && input.kind != Input::Kind::quit;
    });
    clicks.forget();
    w = Window{};
}

// Takes a shown window off the screen and makes it a new toplevel on the same surface, as
// create_window made it, to be shown again by a first commit. (A buffer of nothing unmaps a
// toplevel too, but weston 10 sends no new configure after it, and the window would never come
// back.)
void Client::remake(Window& w) {
    wl_surface_attach(w.surface, nullptr, 0, 0);
    wl_surface_commit(w.surface);
    w.configured = false;
    w.client_grab = false;
    for (auto& s : seats)
        if (s->pointer_window == &w)
            frame_action(*s, w, w.frame_pointer.cancel(w.frame));
    if (w.decoration)
        zxdg_toplevel_decoration_v1_destroy(w.decoration);
    xdg_toplevel_destroy(w.toplevel);
    xdg_surface_destroy(w.xsurface);
    w.xsurface = xdg_wm_base_get_xdg_surface(wm_base, w.surface);
    xdg_surface_add_listener(w.xsurface, &xsurface_listener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.xsurface);
    xdg_toplevel_add_listener(w.toplevel, &toplevel_listener, &w);
    xdg_toplevel_set_title(w.toplevel, w.title.c_str());
    xdg_toplevel_set_app_id(w.toplevel, app_id);
    w.decoration = nullptr;
    if (decorations) {
        w.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, w.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(w.decoration, &decoration_listener, &w);
        zxdg_toplevel_decoration_v1_set_mode(w.decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    set_size_hints(w);
    if (w.maximized)
        xdg_toplevel_set_maximized(w.toplevel);
    w.frame_dirty = true;
}

void Client::create_window(const WindowOptions& request) {
    Window& w = windows.at(request.id.index());
    if (w.exists)
        return;
    w.client = this;
    w.id = request.id;
    w.exists = true;
    w.kind = request.kind;
    w.title = std::string(request.title);
    w.request_width = std::max(request.client_width, 1);
    w.request_height = std::max(request.client_height, 1);
    // The compositor is asked for frames below, and tells whether it draws them.
    w.server_frame = decorations && request.kind != WindowKind::scene;
    w.surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(w.surface, &surface_listener, &w);
    w.xsurface = xdg_wm_base_get_xdg_surface(wm_base, w.surface);
    xdg_surface_add_listener(w.xsurface, &xsurface_listener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.xsurface);
    xdg_toplevel_add_listener(w.toplevel, &toplevel_listener, &w);
    xdg_toplevel_set_title(w.toplevel, w.title.c_str());
    xdg_toplevel_set_app_id(w.toplevel, app_id);
    if (fractional)
        w.viewport = wp_viewporter_get_viewport(viewporter, w.surface);
    else
        wl_surface_set_buffer_scale(w.surface, buffer_scale);
    // Frames from the compositor where it draws them, except for the borderless scene.
    if (decorations) {
        w.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, w.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(w.decoration, &decoration_listener, &w);
        zxdg_toplevel_decoration_v1_set_mode(w.decoration,
                                             request.kind == WindowKind::scene
                                                 ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                                 : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    // Clients do not place windows on Wayland: the compositor chooses where the inventory and
    // the message window open.
    switch (request.kind) {
    case WindowKind::scene:
        xdg_toplevel_set_maximized(w.toplevel);
        // No task bar entry, where the compositor offers a way to say so: xdg-shell has none,
        // KDE Plasma's own shell protocol does.
        if (plasma_shell) {
            w.plasma_surface = org_kde_plasma_shell_get_surface(plasma_shell, w.surface);
            org_kde_plasma_surface_set_skip_taskbar(w.plasma_surface, 1);
        }
        break;
    case WindowKind::inventory:
        set_size_hints(w);
        break;
    case WindowKind::message: {
        // A child of its owner, of a fixed size: compositors keep it above the owner, and tiling
        // ones float it. (Marking it modal takes xdg-dialog-v1, which Debian 12's
        // wayland-protocols 1.31 does not have yet.)
        set_size_hints(w);
        if (request.owner) {
            const Window& owner = windows.at(Toplevel(*request.owner).index());
            if (owner.exists && owner.toplevel)
                xdg_toplevel_set_parent(w.toplevel, owner.toplevel);
        }
        break;
    }
    }
}

void Client::show_window(Window& w) {
    if (!w.exists)
        return;
    // Show of a shown window brings it to the front. Where the compositor offers activation,
    // it is asked for (see activate). Where it offers none (weston 10), nothing else a client
    // can ask for raises a window or brings a minimized one back, and weston has no task bar to
    // bring it back by: the inventory, an ordinary window with no parent, is taken off the
    // screen and mapped again as a new toplevel, which the compositor shows in front and gives
    // the focus (at a place it chooses again). The message window, a child of the scene, is
    // kept above it by the compositor, and is left as it is.
    const bool remap = w.shown && !activation && w.kind == WindowKind::inventory;
    if (w.shown && !remap) {
        activate(w);
        return;
    }
    if (remap)
        remake(w);
    w.shown = true;
    // The first commit, with no buffer, asks the compositor for the window's size; the first
    // buffer may only follow its answer.
    wl_surface_commit(w.surface);
    const Millis give_up = now() + 5000;
    while (!w.configured && now() < give_up)
        dispatch_for(static_cast<int>(give_up - now()));
    if (!w.configured) {
        std::fprintf(stderr,
                     "Selka: cannot show the window \"%s\" on %s: the compositor does not "
                     "answer\n",
                     w.title.c_str(), WaylandPlatform::display_name().c_str());
        failed = true;
    } else if (remap) {
        // The new mapping starts with nothing on screen: the whole window is drawn again.
        push(Input{.kind = Input::Kind::exposed, .window = w.id});
    }
}

} // namespace selka::ui
