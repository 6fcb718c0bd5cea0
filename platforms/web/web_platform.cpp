#include "platforms/web/web_platform.h"

#include "platforms/web/page_api.h"
#include "ui/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace selka::ui {

namespace {

int kind_number(WindowKind kind) {
    switch (kind) {
    case WindowKind::scene:
        return 0;
    case WindowKind::inventory:
        return 1;
    case WindowKind::message:
        return 2;
    }
    // Reached only by a value outside the enumerators above, which then counts as an inventory
    // window.
    return 1;
}

std::optional<Input::Kind> input_kind(std::int32_t page) {
    switch (static_cast<PageKind>(page)) {
    case PageKind::motion:
        return Input::Kind::motion;
    case PageKind::press:
        return Input::Kind::press;
    case PageKind::release:
        return Input::Kind::release;
    case PageKind::key:
        return Input::Kind::key;
    case PageKind::focused:
        return Input::Kind::focused;
    case PageKind::minimized:
        return Input::Kind::minimized;
    case PageKind::close:
        return Input::Kind::close;
    case PageKind::exposed:
        return Input::Kind::exposed;
    case PageKind::screen_changed:
        return Input::Kind::screen_changed;
    case PageKind::pressed_elsewhere:
        break;
    }
    return std::nullopt;
}

Key key_of(std::int32_t page) {
    switch (static_cast<PageKey>(page)) {
    case PageKey::enter:
        return Key::enter;
    case PageKey::space:
        return Key::space;
    case PageKey::escape:
        return Key::escape;
    case PageKey::other:
        break;
    }
    return Key::other;
}

// 0x00RRGGBB pixels to the canvas's bytes, red, green, blue, alpha (a little-endian 0xFFBBGGRR),
// with `alpha` 0xFF000000, and back with `alpha` 0, in place: red and blue change places either
// way. Two at a time, as the first frame converts a whole viewport with code the browser has only
// just compiled, with its quick compiler.
void swap_red_and_blue(std::uint32_t* pixels, int count, std::uint32_t alpha) {
    constexpr std::uint64_t low_bytes = 0x000000FF000000FF;
    const std::uint64_t alphas = static_cast<std::uint64_t>(alpha) << 32 | alpha;
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        std::uint64_t p = 0;
        std::memcpy(&p, pixels + i, sizeof p);
        p = alphas | (p & low_bytes) << 16 | (p & low_bytes << 8) | (p >> 16 & low_bytes);
        std::memcpy(pixels + i, &p, sizeof p);
    }
    if (i < count) {
        const std::uint32_t p = pixels[i];
        pixels[i] = alpha | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
}

// Sets `count` pixels to `color`, two at a time, for the same reason.
void fill_pixels(std::uint32_t* to, std::size_t count, std::uint32_t color) {
    const std::uint64_t two = static_cast<std::uint64_t>(color) << 32 | color;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2)
        std::memcpy(to + i, &two, sizeof two);
    if (i < count)
        to[i] = color;
}

// Windows are numbered as Toplevel::index().
Toplevel toplevel_at(int index) {
    // A negative index would become a huge std::size_t, so it is ruled out before the cast. A
    // number outside the WindowId range stands for the message window.
    if (index >= 0 && static_cast<std::size_t>(index) < window_count)
        return static_cast<WindowId>(index);
    return Toplevel::message();
}

} // namespace

WebPlatform::WebPlatform(PageIcon icon, std::uint32_t button_face) : m_button_face(button_face) {
    selka_page_init(button_face, static_cast<int>(ClickCounter::double_click_ms));
    if (!icon.argb.empty() &&
        icon.argb.size() >= static_cast<std::size_t>(icon.width) * icon.height)
        selka_page_set_icon(icon.argb.data(), icon.width, icon.height);
    m_epoch = selka_page_now();
}

WebPlatform::~WebPlatform() {
    // The message window goes before the windows that may own it. destroy_window skips those that
    // do not exist.
    destroy_window(Toplevel::message());
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        destroy_window(id);
}

void WebPlatform::create_window(const WindowOptions& request) {
    Window& w = m_windows[request.id.index()];
    if (w.exists)
        return;
    const std::string title(request.title);
    const int owner = request.owner ? static_cast<int>(Toplevel(*request.owner).index()) : -1;
    const int window = static_cast<int>(request.id.index());
    selka_page_create(window, kind_number(request.kind), title.c_str(), request.client_width,
                      request.client_height, owner, request.scale);
    w.exists = true;
    // The scene fills the viewport from its top-left corner, so the owner's rows are the page's.
    if (request.kind == WindowKind::inventory && request.owner &&
        request.keep_clear.top < request.keep_clear.bottom) {
        int frame[2] = {0, 0}, viewport[2] = {0, 0};
        selka_page_frame_size(window, frame);
        selka_page_viewport(viewport);
        // Off "Inventory" first, then off the hover label, where some place keeps them clear.
        const std::array<PixelRect, 2> labels{request.show_label, request.also_clear};
        const Point at = place_clear_of({0, 0, viewport[0], viewport[1]}, request.keep_clear,
                                        labels, frame[0], frame[1]);
        selka_page_place(window, at.x, at.y);
    }
}

void WebPlatform::show_window(Toplevel id) {
    if (m_windows[id.index()].exists)
        selka_page_show(static_cast<int>(id.index()));
}

void WebPlatform::destroy_window(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    selka_page_destroy(static_cast<int>(id.index()));
    w = Window{};
    m_clicks.forget();
}

void WebPlatform::rescale_window(Toplevel id, int client_width, int client_height, int scale) {
    if (m_windows[id.index()].exists)
        selka_page_rescale(static_cast<int>(id.index()), client_width, client_height, scale);
}

Canvas WebPlatform::canvas(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return {};
    int size[2] = {0, 0};
    selka_page_client_size(static_cast<int>(id.index()), size);
    if (size[0] != w.width || size[1] != w.height) {
        w.width = std::max(size[0], 0);
        w.height = std::max(size[1], 0);
        // The memory of a window's pixels is only ever made larger, and the old given back
        // first: WebAssembly memory keeps the most the page has held at once, and a window
        // resized by the pointer goes through many sizes.
        const std::size_t count = static_cast<std::size_t>(w.width) * w.height;
        if (count > w.capacity) {
            w.pixels.reset();
            w.pixels.reset(new std::uint32_t[count]);
            w.capacity = count;
        }
        fill_pixels(w.pixels.get(), count, m_button_face);
    }
    return {w.pixels.get(), w.width, w.height, w.width};
}

void WebPlatform::present(Toplevel id, std::span<const PixelRect> rects) {
    Window& w = m_windows[id.index()];
    if (!w.exists || rects.empty())
        return;
    // The page's canvas takes its bytes in its own order: each rectangle is converted in place,
    // copied into the canvas by the page and converted back. The page would take longer to
    // convert it; and memory of its own for the canvas's bytes costs more at the first frame,
    // when every 4 kB of it is new to the system, than converting back.
    const int window = static_cast<int>(id.index());
    for (const PixelRect& rect : rects) {
        const PixelRect r = rect.intersect({0, 0, w.width, w.height});
        if (r.empty())
            continue;
        std::uint32_t* top_left = w.pixels.get() + static_cast<std::size_t>(r.y) * w.width + r.x;
        for (int row = 0; row < r.height; ++row)
            swap_red_and_blue(top_left + static_cast<std::size_t>(row) * w.width, r.width,
                              0xFF000000);
        const int box[4] = {r.x, r.y, r.width, r.height};
        selka_page_present(window, w.pixels.get(), w.width, w.height, box, 1);
        for (int row = 0; row < r.height; ++row)
            swap_red_and_blue(top_left + static_cast<std::size_t>(row) * w.width, r.width, 0);
    }
}

double WebPlatform::elapsed_ms() const {
    return selka_page_now() - m_epoch;
}

Millis WebPlatform::now() {
    // Rounded down, so an instant counts as reached only when it has fully passed: 12.9 ms is
    // still 12.
    return static_cast<Millis>(std::floor(elapsed_ms()));
}

float WebPlatform::dpi() const {
    return static_cast<float>(96 * selka_page_pixel_ratio());
}

PixelRect WebPlatform::usable_area() const {
    int viewport[2] = {0, 0};
    selka_page_viewport(viewport);
    return {0, 0, viewport[0], viewport[1]};
}

std::optional<Input> WebPlatform::take_input() {
    PageInput in{};
    while (selka_page_next_input(&in)) {
        if (static_cast<PageKind>(in.kind) == PageKind::pressed_elsewhere) {
            m_clicks.forget();
            continue;
        }
        const std::optional<Input::Kind> kind = input_kind(in.kind);
        if (kind == Input::Kind::screen_changed)
            return Input{.kind = *kind};
        const Toplevel window = toplevel_at(in.window);
        if (!kind || !m_windows[window.index()].exists)
            continue; // a kind we do not know, or input for a window destroyed since
        // A press continues its run of clicks, or starts one, by its time and place on the page.
        int clicks = 0;
        if (*kind == Input::Kind::press)
            clicks = m_clicks.press(window, in.button, in.page_x, in.page_y, in.at);
        else if (*kind == Input::Kind::release)
            clicks = 1;
        return Input{.kind = *kind,
                     .window = window,
                     .x = in.x,
                     .y = in.y,
                     .button = in.button,
                     .clicks = clicks,
                     .key = key_of(in.key),
                     .buttons_held = static_cast<std::int16_t>(in.buttons),
                     .shift = static_cast<std::int16_t>(in.shift)};
    }
    return std::nullopt;
}

// Every wait hands control back to the browser: the page wakes us at its next input, or its one
// timer does at the instant, rounded up to the next whole millisecond so that the wait never ends
// just before it. Nothing runs in between.
std::optional<Input> WebPlatform::wait_input(std::optional<Millis> until) {
    for (;;) {
        // The queue is looked at before the clock, so an instant already past still yields waiting
        // input and makes this call a plain poll.
        if (std::optional<Input> input = take_input())
            return input;
        if (!until) {
            selka_page_wait(-1);
            continue;
        }
        const double left = static_cast<double>(*until) - elapsed_ms();
        // Measured against the unrounded clock: at 12.9 ms with `until` 13, 0.1 ms is left and the
        // wait is 1 ms. On return without input, now() is therefore at least `until`.
        if (left <= 0)
            return std::nullopt;
        selka_page_wait(std::ceil(left));
    }
}

void WebPlatform::show_end_screen() {
    selka_page_end();
}

} // namespace selka::ui
