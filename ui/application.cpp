#include "ui/application.h"

#include "ui/form_view.h"
#include "ui/geometry.h"

namespace selka::ui {

Application::Application(Platform& platform, Fonts& fonts, const ApplicationInfo& info)
    : m_platform(platform), m_fonts(fonts), m_info(info), m_demo(*this) {}

Application::~Application() {
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        destroy(id);
}

void Application::start() {
    if (m_started)
        return;
    m_started = true;
    // A first guess, for the size the scene is asked for; settled once the scene exists.
    m_scale = fitting_scale();
    // The description names no start-up routine, so start-up shows its first window, Form1.
    m_demo.start(m_platform.now());
    repaint();
}

bool Application::step() {
    if (!m_started)
        start();
    if (m_ended)
        return false;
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

int Application::fitting_scale() const {
    const PixelRect area = m_platform.usable_area();
    return scale_to_fit(m_platform.dpi(), area.width, area.height);
}

// Every window is laid out again and painted whole at the new scale; the demo sees nothing of
// it. Its objects are in twips, the mouse is routed in pixels of the layout, and a press keeps
// its target, so the play goes on where it was.
void Application::rescale() {
    const int scale = fitting_scale();
    if (scale == m_scale)
        return;
    m_scale = scale;
    for (WindowId id : {WindowId::Form1, WindowId::Form2}) {
        if (!window(id).exists)
            continue;
        const FormStyle& style = m_demo.form(id)->style();
        m_platform.rescale_window(id, style.client_width / twips_per_pixel * scale,
                                  style.client_height / twips_per_pixel * scale, scale);
    }
    if (m_message && window(Toplevel::message()).exists) {
        m_message->rescale(scale);
        m_platform.rescale_window(Toplevel::message(), m_message->width(), m_message->height(),
                                  scale);
    }
    for (std::size_t i = 0; i < toplevel_count; ++i) {
        const Toplevel id =
            i < window_count ? Toplevel(static_cast<WindowId>(i)) : Toplevel::message();
        if (window(id).shown)
            mark_whole(id);
    }
}

void Application::handle(const Input& input) {
    if (input.kind == Input::Kind::quit) {
        m_demo.EndProgram();
        return;
    }
    if (input.kind == Input::Kind::screen_changed) {
        rescale();
        return;
    }
    const std::optional<WindowId> id = input.window.form();
    Window& w = window(input.window);
    const Form* form = id ? m_demo.form(*id) : nullptr;
    if (!w.exists || !form)
        return;
    switch (input.kind) {
    case Input::Kind::close:
        // Gone from the screen at once; the demo then ends the program if nothing is shown.
        destroy(*id);
        m_demo.close_window(m_platform.now(), *id);
        return;
    case Input::Kind::exposed:
        mark_whole(input.window);
        return;
    case Input::Kind::motion:
    case Input::Kind::press:
    case Input::Kind::release: {
        // The mouse is routed in pixels of the layout.
        const int s = scale();
        Input at_layout = input;
        at_layout.x = unscaled(input.x, s);
        at_layout.y = unscaled(input.y, s);
        const PixelRect client{0, 0, w.client.width / s, w.client.height / s};
        if (auto event = m_mouse.translate(*form, at_layout, client))
            m_demo.dispatch(m_platform.now(), event->window, event->target, event->event,
                            event->args);
        return;
    }
    case Input::Kind::key:
    case Input::Kind::focused:
    case Input::Kind::minimized:
    case Input::Kind::quit:
    case Input::Kind::screen_changed:
        break;
    }
}

void Application::handle_modal(const Input& input, MessageWindow& box) {
    const Toplevel message = Toplevel::message();
    const Window& w = window(input.window);
    if (input.kind == Input::Kind::quit) {
        m_demo.EndProgram();
        return;
    }
    if (input.kind == Input::Kind::screen_changed) {
        rescale();
        return;
    }
    if (!w.exists)
        return;
    switch (input.kind) {
    case Input::Kind::exposed:
        mark_whole(input.window);
        return;
    case Input::Kind::key:
        // The box is the only thing in the program that takes keys, whichever of its windows
        // the window manager lets them reach.
        box.handle(input);
        return;
    case Input::Kind::press:
    case Input::Kind::focused:
        // A window of ours in front of the box, or about to be: the box goes back on top.
        if (input.window != message) {
            m_platform.show_window(message);
            return;
        }
        break;
    case Input::Kind::minimized:
        // Some window managers let the box be minimized whatever it asks for; it comes back, as
        // nothing else in the program can be used until it is dismissed.
        if (input.window == message)
            m_platform.show_window(message);
        return;
    case Input::Kind::close:
        // Modal for the whole program: the box closes, the others stay.
        if (input.window != message)
            return;
        break;
    case Input::Kind::motion:
    case Input::Kind::release:
        if (input.window != message)
            return;
        break;
    case Input::Kind::quit:
    case Input::Kind::screen_changed:
        return;
    }
    if (box.handle(input) == MessageWindow::Change::button)
        window(message).dirty.add(box.button(), window(message).client);
}

void Application::destroy(Toplevel id) {
    Window& w = window(id);
    if (!w.exists)
        return;
    m_platform.destroy_window(id);
    if (const std::optional<WindowId> form = id.form())
        m_mouse.forget(*form);
    w = Window{};
}

void Application::mark_whole(Toplevel id) {
    Window& w = window(id);
    w.client = m_platform.canvas(id).bounds();
    w.dirty.add(w.client, w.client);
}

void Application::repaint() {
    PaintContext ctx{m_fonts, scale(), m_platform.button_face()};
    for (std::size_t i = 0; i < toplevel_count; ++i) {
        const Toplevel id =
            i < window_count ? Toplevel(static_cast<WindowId>(i)) : Toplevel::message();
        Window& w = window(id);
        const Form* form = id.form() ? m_demo.form(*id.form()) : nullptr;
        if (!w.shown || w.dirty.empty() || (!form && !m_message))
            continue;
        Canvas canvas = m_platform.canvas(id);
        for (const PixelRect& r : w.dirty.rects()) {
            if (form)
                paint_form(canvas, *form, r, ctx);
            else
                m_message->paint(canvas, r, ctx.button_face);
        }
        m_platform.present(id, w.dirty.rects());
        w.dirty.clear();
    }
}

void Application::window_created(WindowId id) {
    Window& w = window(id);
    if (w.exists)
        return;
    const FormStyle& style = m_demo.form(id)->style();
    const bool scene = style.border_style == 0;
    WindowOptions options{.id = id,
                          .title = style.caption,
                          .kind = scene ? WindowKind::scene : WindowKind::inventory,
                          .client_width = style.client_width / twips_per_pixel * scale(),
                          .client_height = style.client_height / twips_per_pixel * scale(),
                          .scale = scale()};
    // The inventory opens off the rows the ride crosses, where the platform chooses its place,
    // and off the labels where it can. The ride comes first, as the play's end is watched there;
    // then "Inventory", as a covered one could not bring the inventory back from behind the
    // scene; the hover label, which only names what the pointer is over, last.
    const Form* path = m_demo.form(WindowId::Form1);
    if (!scene && path && window(WindowId::Form1).exists) {
        // The character and the board under its feet.
        const PixelRect rider = to_pixels(path->object(ObjectId::Image1)->rect);
        const PixelRect board = to_pixels(path->object(ObjectId::Image5)->rect);
        options.owner = WindowId::Form1;
        options.keep_clear = {std::min(rider.y, board.y) * scale(),
                              std::max(rider.bottom(), board.bottom()) * scale()};
        options.show_label = scaled(to_pixels(path->object(ObjectId::Label2)->rect), scale());
        // The hover label, which names the board when the pointer is over it in the inventory.
        options.also_clear = scaled(to_pixels(path->object(ObjectId::Label3)->rect), scale());
    }
    m_platform.create_window(options);
    w.exists = true;
    if (scene && !m_scale_settled) {
        // Chosen once, as the platform may learn the desktop's resolution only with a window.
        m_scale = fitting_scale();
        m_scale_settled = true;
    }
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
    w.dirty.add(scaled(to_pixels(old_rect), scale()), w.client);
    w.dirty.add(scaled(to_pixels(new_rect), scale()), w.client);
}

// The message window, modal for the whole program: until it is dismissed this loop runs in
// place of the event loop, on the same thread. The windows go on repainting and the window
// manager is answered, but no event reaches the demo and no timer runs: the loop waits for input
// alone.
void Application::ShowMessage(std::string_view text) {
    const Toplevel id = Toplevel::message();
    MessageWindow box(text, m_fonts, scale());
    m_platform.create_window({.id = id,
                              .title = m_info.title,
                              .kind = WindowKind::message,
                              .client_width = box.width(),
                              .client_height = box.height(),
                              .scale = scale(),
                              .owner = message_owner()});
    Window& w = window(id);
    w.exists = w.shown = true;
    m_message = &box;
    m_platform.show_window(id);
    if (!m_platform.canvas(id).pixels) {
        // The windowing layer could not make it (and has said why): a box nobody can see
        // would hold the program for ever.
        destroy(id);
        m_message = nullptr;
        return;
    }
    mark_whole(id);
    repaint();
    while (!m_ended && !box.dismissed()) {
        if (std::optional<Input> input = m_platform.wait_input(std::nullopt))
            handle_modal(*input, box);
        if (!m_ended)
            repaint();
    }
    destroy(id);
    m_message = nullptr;
}

std::optional<WindowId> Application::message_owner() {
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        if (window(id).shown)
            return id;
    return std::nullopt;
}

void Application::EndProgram() {
    m_ended = true;
    destroy(Toplevel::message());
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        destroy(id);
}

int run_application(Platform& platform, Fonts& fonts, const ApplicationInfo& info) {
    Application app(platform, fonts, info);
    return app.run();
}

} // namespace selka::ui
