/*
 * Drives the demo on the platform's windows, one pass of step() at a time: wait for an input or
 * the next timer, run the timers that are due, handle at most one input, then repaint what became
 * dirty. The demo answers through the host callbacks further down, which create and show windows,
 * mark rectangles dirty or end the program. Callbacks and loop share one record per window, and
 * form painting is put off until repaint().
 */
#include "ui/event_loop.h"

#include "ui/form_view.h"
#include "ui/geometry.h"

namespace selka::ui {

Application::Application(Platform& platform, Fonts& fonts, const ApplicationInfo& info)
    : m_platform(platform), m_fonts(fonts), m_info(info), m_demo(*this) {}

Application::~Application() {
    for (std::size_t i = 0; i < window_count; ++i)
        destroy(static_cast<WindowId>(i));
}

void Application::start() {
    if (m_started)
        return;
    m_started = true;
    // The description names no start-up routine, so start-up shows its first window, Form1.
    m_demo.start(m_platform.now());
    repaint();
}

bool Application::step() {
    if (!m_started)
        start();
    if (m_ended)
        return false;
    // Timers run before the input that ended the wait. Either one can end the program, so m_ended
    // is tested again before the input, before the repaint and for the result.
    std::optional<Input> input = m_platform.wait_input(m_demo.next_due());
    m_demo.run_timers(m_platform.now());
    if (input && !m_ended)
        handle(*input);
    if (!m_ended)
        repaint();
    return !m_ended;
}

int Application::run() {
    start();
    while (step()) {
    }
    return 0;
}

void Application::handle(const Input& input) {
    if (input.kind == Input::Kind::quit) {
        m_demo.EndProgram();
        return;
    }
    Window& w = window(input.window);
    const Form* form = m_demo.form(input.window);
    // The timers run between the wait and this call, so the window may be gone by now; its input
    // is then dropped.
    if (!w.exists || !form)
        return;
    switch (input.kind) {
    case Input::Kind::close:
        // Gone from the screen at once; the demo then ends the program if nothing is shown.
        destroy(input.window);
        m_demo.close_window(m_platform.now(), input.window);
        return;
    case Input::Kind::exposed:
        mark_whole(input.window);
        return;
    case Input::Kind::motion:
    case Input::Kind::press:
    case Input::Kind::release:
        if (auto event = m_mouse.translate(*form, input, w.client))
            m_demo.dispatch(m_platform.now(), event->window, event->target, event->event,
                            event->args);
        return;
    case Input::Kind::quit:
        break;
    }
}

void Application::destroy(WindowId id) {
    Window& w = window(id);
    if (!w.exists)
        return;
    m_platform.destroy_window(id);
    m_mouse.forget(id);
    // Clears exists, shown and the dirty list together, so a second call returns early. The
    // destructor relies on that after EndProgram().
    w = Window{};
}

void Application::mark_whole(WindowId id) {
    Window& w = window(id);
    // Later invalidations are clipped to the bounds stored here.
    w.client = m_platform.canvas(id).bounds();
    w.dirty.add(w.client, w.client);
}

void Application::repaint() {
    PaintContext ctx{m_fonts, m_platform.dpi(), m_platform.button_face()};
    for (std::size_t i = 0; i < window_count; ++i) {
        auto id = static_cast<WindowId>(i);
        Window& w = window(id);
        const Form* form = m_demo.form(id);
        if (!w.shown || w.dirty.empty() || !form)
            continue;
        Canvas canvas = m_platform.canvas(id);
        for (const PixelRect& r : w.dirty.rects())
            paint_form(canvas, *form, r, ctx);
        // rects() is a view into the dirty list, so the list is cleared only after presenting.
        m_platform.present(id, w.dirty.rects());
        w.dirty.clear();
    }
}

void Application::window_created(WindowId id) {
    Window& w = window(id);
    if (w.exists)
        return;
    const FormStyle& style = m_demo.form(id)->style();
    m_platform.create_window({.id = id,
                              .title = style.caption,
                              .scene = style.border_style == 0,
                              .client_width = style.client_width / twips_per_pixel,
                              .client_height = style.client_height / twips_per_pixel});
    w.exists = true;
}

void Application::window_shown(WindowId id) {
    Window& w = window(id);
    if (!w.exists)
        return;
    m_platform.show_window(id);
    w.shown = true;
    mark_whole(id);
}

void Application::invalidate(WindowId id, Rect old_rect, Rect new_rect) {
    Window& w = window(id);
    if (!w.shown)
        return; // a hidden window is painted whole when it is shown
    // The old place must be redrawn to uncover what lay behind, the new one to show the object.
    // Overlapping areas merge: on the same rows, x 100 to 140 and x 70 to 110 become one rectangle
    // from 70 to 140.
    w.dirty.add(to_pixels(old_rect), w.client);
    w.dirty.add(to_pixels(new_rect), w.client);
}

void Application::ShowMessage(std::string_view text) {
    // Blocks until dismissed; the loop takes no input meanwhile, so nothing else reaches the
    // demo while the box is open.
    m_platform.message_box(m_info.title, text);
}

void Application::EndProgram() {
    // Set first, so that a step() in progress skips its remaining input and repaint once the
    // windows are gone.
    m_ended = true;
    for (std::size_t i = 0; i < window_count; ++i)
        destroy(static_cast<WindowId>(i));
}

int run_application(Platform& platform, Fonts& fonts, const ApplicationInfo& info) {
    Application app(platform, fonts, info);
    return app.run();
}

} // namespace selka::ui
