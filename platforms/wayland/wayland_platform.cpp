// WaylandPlatform: the platform interface, each call handed to the Client (client.h) and the file
// that holds that part of it.

#include "platforms/wayland/wayland_platform.h"

#include "platforms/wayland/client.h"

#include <cstdlib>

namespace selka::ui {

std::unique_ptr<WaylandPlatform> WaylandPlatform::open(std::string& why) {
    auto client = std::make_unique<Client>();
    if (!client->connect(why))
        return nullptr;
    return std::unique_ptr<WaylandPlatform>(new WaylandPlatform(std::move(client)));
}

WaylandPlatform::WaylandPlatform(std::unique_ptr<Client> client) : m(std::move(client)) {}

WaylandPlatform::~WaylandPlatform() = default;

void WaylandPlatform::create_window(const WindowOptions& options) {
    m->create_window(options);
}

void WaylandPlatform::show_window(Toplevel id) {
    m->show_window(m->windows.at(id.index()));
}

void WaylandPlatform::destroy_window(Toplevel id) {
    m->destroy(m->windows.at(id.index()));
    wl_display_flush(m->display);
}

// The buffers already follow the buffer scale (follow_scene); the core's scale sets the client
// area and the frame's.
void WaylandPlatform::rescale_window(Toplevel id, int client_width, int client_height, int scale) {
    Window& w = m->windows.at(id.index());
    if (!w.exists)
        return;
    w.request_width = std::max(client_width, 1);
    w.request_height = std::max(client_height, 1);
    if (m->fonts)
        m->frame_scale = std::max(scale, m->buffer_scale);
    if (w.kind == WindowKind::scene)
        m->apply_size(w);
    else
        m->set_size_hints(w);
    w.frame_dirty = true;
}

Canvas WaylandPlatform::canvas(Toplevel id) {
    Window& w = m->windows.at(id.index());
    const Canvas canvas = m->whole(w);
    if (!canvas.pixels || !w.framed)
        return canvas;
    return w.frame.client_canvas(canvas);
}

void WaylandPlatform::present(Toplevel id, std::span<const PixelRect> rects) {
    m->put_on_screen(m->windows.at(id.index()), rects);
}

void WaylandPlatform::set_frame_fonts(Fonts& fonts, std::span<const IconImage> icons) {
    m->fonts = &fonts;
    m->icons = icons;
    m->frame_scale =
        std::max(scale_to_fit(dpi(), m->usable.width, m->usable.height), m->buffer_scale);
}

Millis WaylandPlatform::now() {
    return m->now();
}

std::optional<Input> WaylandPlatform::wait_input(std::optional<Millis> until) {
    return m->wait_input(until);
}

float WaylandPlatform::dpi() const {
    return static_cast<float>(layout_dpi * m->screen_scale);
}

PixelRect WaylandPlatform::usable_area() const {
    return m->usable;
}

bool WaylandPlatform::failed() const {
    return m->failed;
}

std::string WaylandPlatform::display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("the Wayland display ") + (name && *name ? name : "wayland-0");
}

} // namespace selka::ui
