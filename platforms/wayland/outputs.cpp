// The outputs and the scale: each output's mode, scale and logical size, the scale chosen from the
// output the scene is on, and the usable area of the screen.

#include "platforms/wayland/client.h"

namespace selka::ui {

namespace {

// Where the maximized probe window of find_usable_area was configured.
struct Probe {
    bool configured = false;
    int width = 0;
    int height = 0;
};
void probe_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Probe*>(data)->configured = true;
}
const xdg_surface_listener probe_surface_listener = {probe_configure};
void probe_toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                              wl_array*) {
    auto* probe = static_cast<Probe*>(data);
    probe->width = width;
    probe->height = height;
}
void probe_close(void*, xdg_toplevel*) {}
const xdg_toplevel_listener probe_toplevel_listener = {probe_toplevel_configure, probe_close,
                                                       toplevel_bounds, toplevel_capabilities};

void output_geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                 std::int32_t height, std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        auto* o = static_cast<Output*>(data);
        o->mode_width = width;
        o->mode_height = height;
    }
}
void output_done(void* data, wl_output*) {
    // Its scale or mode may have changed under the scene.
    static_cast<Output*>(data)->client->follow_scene();
}
void output_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = std::clamp(factor, 1, max_scale);
}
void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}

void xdg_output_position(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void xdg_output_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->logical_width = width;
    o->logical_height = height;
}
void xdg_output_done(void*, zxdg_output_v1*) {}
void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}

} // namespace

namespace wayland {

const wl_output_listener output_listener = {output_geometry, output_mode, output_done,
                                            output_scale,    output_name, output_description};

const zxdg_output_v1_listener xdg_output_listener = {
    xdg_output_position, xdg_output_size, xdg_output_done, xdg_output_name, xdg_output_description};

} // namespace wayland

// The scale. On an output of a whole scale, the buffers have that many pixels to each logical
// pixel (wl_surface.set_buffer_scale), the resolution reported is 96 times it, and the core draws
// its text and pictures at the scale that fits: sharp, as on X11 with the same Xft.dpi.
//
// On an output scaled by a fraction (1.5, told by the output's mode against its logical size in
// xdg-output), the compositor would otherwise scale buffers of the next whole scale down, 2 to
// 1.5: every fourth row and column of the picture and of the text dropped (KWin 5.27, nearest
// filtering: strokes of uneven width) or all of it blurred (a linear filter); or buffers of 1 up:
// rows of one and two pixels in turn. Where it offers viewports, the buffers instead have the
// output's own pixels, one to each of the screen's, shown through a viewport at the logical size
// (wp_fractional_scale_v1 would only tell the same fraction again): the compositor does not
// resample them, and the core draws at its whole scale for 96 x 1.5 dpi (2 where the scene fits),
// so every picture pixel is an even 2 x 2 square and the text is set sharp at 192 dpi, a third
// larger than the desktop's own, as on X11 at Xft.dpi 144.
//
// The scale is the first output's at start, then that of the output the scene is on (see
// follow_scene). (The surface's own preferred_buffer_scale is wl_surface version 6, newer than
// Debian 12's libwayland 1.21, so the outputs' scales are all there is to go by.)
void Client::choose_scale(const Output& o) {
    fractional = false;
    buffer_scale = o.scale;
    screen_scale = o.scale;
    const bool turned = o.transform % 2 == 1; // 90 or 270 degrees
    const int mode_width = turned ? o.mode_height : o.mode_width;
    if (viewporter && o.logical_width > 0 && mode_width > 0 && mode_width % o.logical_width != 0) {
        fractional = true;
        buffer_scale = 1;
        screen_scale = static_cast<double>(mode_width) / o.logical_width;
    }
}

// The scene moved to another output (wl_surface.enter and leave), that output's scale or mode
// changed, or the compositor gave the scene another size: the scale is chosen again from the
// output the scene is on (the largest scale, where it spans several; the one in use while it is
// on none, as when minimized), and the usable area is the scene's size there, as it is kept
// maximized. Every window's buffers follow a new scale at once; the core hears of the change as
// on the web page when its viewport changes, and chooses its own scale again.
void Client::follow_scene() {
    const Window* scene = nullptr;
    for (const Window& w : windows)
        if (w.exists && w.kind == WindowKind::scene)
            scene = &w;
    if (!scene)
        return;
    const Output* on = nullptr;
    for (wl_output* entered : scene->outputs)
        for (const Output& o : outputs)
            if (o.output == entered && (!on || o.scale > on->scale))
                on = &o;
    const int old_buffer_scale = buffer_scale;
    const double old_screen_scale = screen_scale;
    const bool old_fractional = fractional;
    const PixelRect old_usable = usable;
    if (on)
        choose_scale(*on);
    if (scene->configured_width > 0 && scene->configured_height > 0)
        usable = {0, 0, to_screen(scene->configured_width), to_screen(scene->configured_height)};
    const bool rescaled = buffer_scale != old_buffer_scale || screen_scale != old_screen_scale ||
                          fractional != old_fractional;
    if (rescaled) {
        if (fonts)
            frame_scale = std::max(scale_to_fit(static_cast<float>(layout_dpi * screen_scale),
                                                usable.width, usable.height),
                                   buffer_scale);
        if (buffer_scale != old_buffer_scale)
            reload_cursor();
        for (Window& w : windows) {
            if (!w.exists)
                continue;
            if (fractional && !w.viewport && viewporter)
                w.viewport = wp_viewporter_get_viewport(viewporter, w.surface);
            // Taken with the next buffer, which is made at the new size.
            wl_surface_set_buffer_scale(w.surface, fractional ? 1 : buffer_scale);
            if (w.kind == WindowKind::scene)
                apply_size(w);
            else
                set_size_hints(w);
            w.frame_dirty = true;
            if (w.shown && w.configured)
                push(Input{.kind = Input::Kind::exposed, .window = w.id});
        }
    }
    if (rescaled || usable != old_usable)
        push(Input{.kind = Input::Kind::screen_changed});
}

// The usable area: the size the compositor gives a maximized window, learned from a window that
// is configured but never shown. Where it tells none, the first output's whole size.
void Client::find_usable_area() {
    if (!outputs.empty()) {
        const Output& o = outputs.front();
        const bool turned = o.transform % 2 == 1;
        usable = {0, 0, turned ? o.mode_height : o.mode_width,
                  turned ? o.mode_width : o.mode_height};
    }
    Probe probe;
    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* xsurface = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xsurface, &probe_surface_listener, &probe);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xsurface);
    xdg_toplevel_add_listener(toplevel, &probe_toplevel_listener, &probe);
    xdg_toplevel_set_app_id(toplevel, app_id);
    xdg_toplevel_set_maximized(toplevel);
    wl_surface_commit(surface);
    for (int i = 0; i < 3 && !probe.configured; ++i)
        roundtrip();
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(xsurface);
    wl_surface_destroy(surface);
    if (probe.width > 0 && probe.height > 0)
        usable = {0, 0, to_screen(probe.width), to_screen(probe.height)};
}

} // namespace selka::ui
