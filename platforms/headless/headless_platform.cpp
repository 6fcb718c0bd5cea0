/*
 * Simulates a desktop in memory: the program's waits take input from a queue and move a clock that
 * otherwise stands still. Painting goes to a window's canvas and reaches its screen buffer only
 * through present. wait_input relies on take_input, which delivers the next input or stops the
 * clock at a limit, and while the message window exists it also lets a callback supply more work.
 * Apart from create_window, window calls do nothing, or return a default Canvas, when the window
 * does not exist.
 */
#include "platforms/headless/headless_platform.h"

#include <algorithm>

namespace selka::ui {

namespace {
std::string name(Toplevel id) {
    if (const std::optional<WindowId> form = id.form())
        return std::string(to_string(*form));
    return "message";
}
} // namespace

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}
HeadlessPlatform::HeadlessPlatform(Options options) : m_options(options) {}

void HeadlessPlatform::push(Millis at, Input input) {
    // Keeps the queue in time order, so take_input need only look at its front: an input for 50
    // pushed behind one at 80 is stored as 80. With an empty queue an instant already past is
    // kept, and take_input stops it from turning the clock back.
    m_queue.push_back({std::max(at, m_queue.empty() ? at : m_queue.back().at), input});
}

void HeadlessPlatform::hold_at(Millis t) {
    m_hold = t;
    m_held = false;
}

void HeadlessPlatform::resize(Toplevel id, int width, int height) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    w.width = width;
    w.height = height;
    w.canvas.assign(static_cast<std::size_t>(width) * height, unpainted);
    w.screen.assign(w.canvas.size(), unpainted);
    // Goes behind whatever is already queued: with input waiting at 100 and the clock at 10, this
    // is delivered at 100.
    push(m_now, {.kind = Input::Kind::exposed, .window = id});
}

void HeadlessPlatform::change_screen(int width, int height, float dpi) {
    m_options.scene_width = width;
    m_options.scene_height = height;
    m_options.dpi = dpi;
    resize(WindowId::Form1, width, height);
    push(m_now, {.kind = Input::Kind::screen_changed});
}

Canvas HeadlessPlatform::screen(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return {};
    return {w.screen.data(), w.width, w.height, w.width};
}

void HeadlessPlatform::create_window(const WindowOptions& request) {
    Window& w = m_windows[request.id.index()];
    // Starting from a fresh Window clears everything left under this id except the two running
    // counts.
    Window counts;
    counts.creations = w.creations;
    counts.presents = w.presents;
    w = std::move(counts);
    w.exists = true;
    w.request = request;
    w.title = request.title;
    w.request.title = w.title;
    const bool scene = request.kind == WindowKind::scene;
    w.width = scene ? m_options.scene_width : request.client_width;
    w.height = scene ? m_options.scene_height : request.client_height;
    w.created_at = m_now;
    w.canvas.assign(static_cast<std::size_t>(w.width) * w.height, unpainted);
    w.screen = w.canvas;
    ++w.creations;
    m_log.push_back("create " + name(request.id));
}

void HeadlessPlatform::show_window(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    w.shown = true;
    raise(id);
    m_log.push_back("show " + name(id));
}

void HeadlessPlatform::destroy_window(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    Window counts;
    counts.creations = w.creations;
    counts.presents = w.presents;
    w = std::move(counts);
    lower_out(id);
    m_log.push_back("destroy " + name(id));
}

void HeadlessPlatform::rescale_window(Toplevel id, int client_width, int client_height, int scale) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    w.request.client_width = client_width;
    w.request.client_height = client_height;
    w.request.scale = scale;
    m_log.push_back("rescale " + name(id) + " to " + std::to_string(scale));
    // The scene keeps its screen-given size, and an unchanged size keeps its pixels; both have
    // still had the request updated.
    if (w.request.kind == WindowKind::scene ||
        (client_width == w.width && client_height == w.height))
        return;
    w.width = client_width;
    w.height = client_height;
    w.canvas.assign(static_cast<std::size_t>(w.width) * w.height, unpainted);
    w.screen = w.canvas;
    if (w.shown)
        push(m_now, {.kind = Input::Kind::exposed, .window = id});
}

Canvas HeadlessPlatform::canvas(Toplevel id) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return {};
    // The view points into the window's own buffer, so it must be fetched again after a call that
    // resizes, recreates or destroys the window.
    return {w.canvas.data(), w.width, w.height, w.width};
}

void HeadlessPlatform::present(Toplevel id, std::span<const PixelRect> rects) {
    Window& w = m_windows[id.index()];
    if (!w.exists)
        return;
    for (PixelRect r : rects) {
        r = r.intersect({0, 0, w.width, w.height});
        for (int y = r.y; y < r.bottom(); ++y) {
            auto from = w.canvas.begin() + y * w.width + r.x;
            std::copy(from, from + r.width, w.screen.begin() + y * w.width + r.x);
        }
    }
    // Keeps the rectangles as passed, before clipping to the window.
    w.last_present.assign(rects.begin(), rects.end());
    ++w.presents;
}

std::optional<Input> HeadlessPlatform::wait_input(std::optional<Millis> until) {
    for (;;) {
        std::optional<Input> input = take_input(until);
        if (input || !m_held || !m_windows[Toplevel::message().index()].exists)
            return input;
        const std::size_t queued = m_queue.size();
        const std::optional<Millis> hold = m_hold;
        if (m_message_turn)
            m_message_turn();
        // A changed queue length or hold counts as progress and the same wait is tried again.
        // Setting the hold to its present value does not count, which keeps this loop from
        // spinning for ever.
        if (m_queue.size() == queued && m_hold == hold)
            return Input{.kind = Input::Kind::quit};
    }
}

std::optional<Input> HeadlessPlatform::take_input(std::optional<Millis> until) {
    m_last_until = until;
    std::optional<Millis> limit = until;
    // The earlier of the two limits wins. With until 500, a hold at 300 and input at 400, the
    // input stays queued and the clock stops at 300; input at exactly 300 would be delivered.
    if (m_hold && (!limit || *m_hold < *limit))
        limit = m_hold;
    if (!m_queue.empty() && (!limit || m_queue.front().at <= *limit)) {
        Queued q = m_queue.front();
        m_queue.pop_front();
        m_now = std::max(m_now, q.at);
        // A press activates its window and brings it to the front, as a desktop does.
        if (q.input.kind == Input::Kind::press && m_windows[q.input.window.index()].shown)
            raise(q.input.window);
        return q.input;
    }
    if (limit) {
        m_now = std::max(m_now, *limit);
        // A wait that asked for exactly the hold's instant has simply run its course, so it is not
        // reported as held.
        m_held = m_hold && *limit == *m_hold && (!until || *until > *m_hold);
    } else {
        // Nothing queued, no timer and no hold: a real platform would block for ever.
        m_held = true;
    }
    return std::nullopt;
}

void HeadlessPlatform::raise(Toplevel id) {
    // Removing the id first keeps it from appearing twice in the order.
    lower_out(id);
    m_front.insert(m_front.begin(), id);
}

void HeadlessPlatform::lower_out(Toplevel id) {
    std::erase(m_front, id);
}

} // namespace selka::ui
