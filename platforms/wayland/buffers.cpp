// A window's two buffers: both in one shared-memory file, the one to draw into brought up to date
// with the picture on screen, and commits paced by the compositor's frame callbacks.

#include "platforms/wayland/client.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace selka::ui {

namespace {

void buffer_release(void* data, wl_buffer*) {
    auto* b = static_cast<Buffer*>(data);
    b->window->pair.released(b->index);
}
const wl_buffer_listener buffer_listener = {buffer_release};

// The compositor asks for the next picture: what was drawn since the last commit goes now.
void frame_done(void* data, wl_callback* callback, std::uint32_t) {
    auto* w = static_cast<Window*>(data);
    wl_callback_destroy(callback);
    w->frame_callback = nullptr;
    if (!w->held_damage.empty())
        w->client->commit(*w);
}
const wl_callback_listener frame_listener = {frame_done};

} // namespace

void Client::free_buffers(Window& w) {
    for (Buffer& b : w.buffers) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (w.memory)
        munmap(w.memory, w.memory_size);
    w.memory = nullptr;
    w.memory_size = 0;
    w.memory_width = w.memory_height = 0;
    w.held_damage.clear();
}

// Both buffers at the window's size, in one shared-memory file: 0x00RRGGBB in native order is
// WL_SHM_FORMAT_XRGB8888, the canvas's own layout.
void Client::allocate(Window& w) {
    free_buffers(w);
    // A pool's size is an int32: a window that the compositor holds to a larger size (maximized
    // on a vast output) cannot be shown, and the program ends with one line rather than fill
    // memory for a pool the compositor must refuse.
    if (w.width > max_buffer_side || w.height > max_buffer_side) {
        std::fprintf(stderr,
                     "Selka: cannot show the window \"%s\" on %s: its size of %d x %d pixels is "
                     "more than shared memory can hold\n",
                     w.title.c_str(), WaylandPlatform::display_name().c_str(), w.width, w.height);
        failed = true;
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(w.width) * 4;
    const std::size_t frame = stride * static_cast<std::size_t>(w.height);
    const int fd = memfd_create("selka-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(frame * 2)) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* memory = mmap(nullptr, frame * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(frame * 2));
    for (int i = 0; i < 2; ++i) {
        Buffer& b = w.buffers[static_cast<std::size_t>(i)];
        b.window = &w;
        b.index = i;
        b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) +
                                                    frame * static_cast<std::size_t>(i));
        b.buffer =
            wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(frame * i), w.width, w.height,
                                      static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &buffer_listener, &b);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
    w.memory = memory;
    w.memory_size = frame * 2;
    w.memory_width = w.width;
    w.memory_height = w.height;
    // Only the first buffer is filled: the pages of the second are not touched (and take no
    // memory) until it is needed.
    std::fill_n(static_cast<std::uint32_t*>(memory), frame / 4,
                WaylandPlatform::classic_button_face);
    w.buffers[0].touched = true;
    w.pair.reset({0, 0, w.width, w.height});
    w.frame_dirty = true;
}

// A compositor that holds the buffer on screen just when the program draws makes it draw into
// the other, whose pages then hold memory; where that is rare (weston), the other stays unused
// for long. Drawing into the one on screen again, the program gives the other's pages back once
// it has gone unused for a while, so that a window keeps one buffer's memory however long it
// lives; it is filled again whole when next needed.
void Client::give_back_spare(Window& w, const Buffer& into) {
    constexpr std::int64_t unused_ms = 10000;
    Buffer& spare = w.buffers[static_cast<std::size_t>(1 - into.index)];
    if (!spare.touched || w.pair.busy(spare.index) || w.pair.front() != into.index ||
        now() - spare.drawn_at < unused_ms)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(spare.pixels);
    const std::uintptr_t end = begin + static_cast<std::uintptr_t>(w.width) * w.height * 4;
    const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_REMOVE);
    spare.touched = false;
    w.pair.forget(spare.index);
}

// The buffer to draw into, whole (frame included), brought up to date with the picture on
// screen; empty when the window has no size yet.
Canvas Client::whole(Window& w) {
    if (!w.exists || !w.configured || failed)
        return {};
    // The compositor holds both: wait a little for a release. A configure handled meanwhile may
    // change the window's size, so the buffers are checked against it only after the wait.
    if (w.memory && !w.pair.next()) {
        const Millis give_up = now() + 100;
        while (!w.pair.next() && now() < give_up)
            dispatch_for(static_cast<int>(give_up - now()));
    }
    if (!w.memory || w.memory_width != w.width || w.memory_height != w.height) {
        // A new size: the whole window is repainted (the configure asked for it).
        allocate(w);
    } else if (!w.pair.next()) {
        // Still both held: give both up for a new pair that starts from the picture on screen.
        const int front = w.pair.front().value_or(0);
        const std::uint32_t* on_screen = w.buffers[static_cast<std::size_t>(front)].pixels;
        const std::vector<std::uint32_t> keep(
            on_screen, on_screen + static_cast<std::size_t>(w.width) * w.height);
        const bool frame_dirty = w.frame_dirty;
        allocate(w);
        w.frame_dirty = frame_dirty;
        if (w.memory)
            std::copy(keep.begin(), keep.end(), w.buffers[0].pixels);
    }
    if (!w.memory)
        return {};
    Buffer& into = w.buffers[static_cast<std::size_t>(*w.pair.next())];
    give_back_spare(w, into);
    into.touched = true;
    into.drawn_at = now();
    const std::span<const PixelRect> catch_up = w.pair.begin_drawing();
    if (!catch_up.empty()) {
        const Buffer& from = w.buffers[static_cast<std::size_t>(*w.pair.front())];
        for (const PixelRect& r : catch_up)
            for (int y = r.y; y < r.bottom(); ++y)
                std::copy_n(from.pixels + static_cast<std::size_t>(y) * w.width + r.x, r.width,
                            into.pixels + static_cast<std::size_t>(y) * w.width + r.x);
    }
    return {into.pixels, w.width, w.height, w.width};
}

// Attaches the buffer drawn into, with the client area's rectangles and, when it changed, the
// frame painted and damaged too.
void Client::put_on_screen(Window& w, std::span<const PixelRect> client_rects) {
    const Canvas canvas = whole(w);
    if (!canvas.pixels)
        return;
    std::vector<PixelRect> rects;
    const Point at = w.framed ? Point{w.frame.client.x, w.frame.client.y} : Point{};
    const PixelRect client = w.framed ? w.frame.client : canvas.bounds();
    for (const PixelRect& r : client_rects) {
        const PixelRect moved =
            PixelRect{r.x + at.x, r.y + at.y, r.width, r.height}.intersect(client);
        if (!moved.empty())
            rects.push_back(moved);
    }
    if (w.framed && w.frame_dirty) {
        const FrameState state{.title = w.title,
                               .active = w.active,
                               .pressed = w.frame_pointer.pressed_look(),
                               .face = WaylandPlatform::classic_button_face};
        paint_frame(canvas, w.frame, state, *fonts,
                    w.kind == WindowKind::message ? std::span<const IconImage>{} : icons);
        for (const PixelRect& r : w.frame.frame_rects())
            if (!r.empty())
                rects.push_back(r);
    }
    w.frame_dirty = false;
    if (rects.empty())
        return;
    for (const PixelRect& r : rects)
        w.held_damage.add(r, canvas.bounds());
    // At most one commit for each frame the compositor asks for: until its callback comes, the
    // changes go on gathering in the same buffer. A configure's answer is not held back.
    if (w.frame_callback && !w.acked)
        return;
    commit(w);
}

// Commits the buffer drawn into, with everything drawn since the last commit, and asks for a
// callback when the compositor wants the next picture.
void Client::commit(Window& w) {
    wl_surface_attach(w.surface, w.buffers[static_cast<std::size_t>(*w.pair.next())].buffer, 0, 0);
    if (w.viewport)
        wp_viewport_set_destination(w.viewport, w.logical_width, w.logical_height);
    for (const PixelRect& r : w.held_damage.rects())
        wl_surface_damage_buffer(w.surface, r.x, r.y, r.width, r.height);
    if (!w.frame_callback) {
        w.frame_callback = wl_surface_frame(w.surface);
        wl_callback_add_listener(w.frame_callback, &frame_listener, &w);
    }
    wl_surface_commit(w.surface);
    w.pair.presented(w.held_damage.rects());
    w.held_damage.clear();
    w.acked = false;
    if (w.unmaximize) {
        if (w.maximized)
            xdg_toplevel_unset_maximized(w.toplevel);
        if (w.fullscreen)
            xdg_toplevel_unset_fullscreen(w.toplevel);
        w.unmaximize = false;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN)
        fault();
}

} // namespace selka::ui
