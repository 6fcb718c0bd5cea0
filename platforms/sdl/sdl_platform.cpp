#include "platforms/sdl/sdl_platform.h"

#include "ui/geometry.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace selka::ui {

namespace {

constexpr std::int64_t ns_per_ms = 1'000'000;
// The longest single wait handed to SDL; a longer one simply waits again.
constexpr std::int64_t max_wait_ms = INT_MAX;

std::size_t slot(Toplevel id) {
    return id.index();
}

// SIGHUP (the terminal or session going away) ends the program as SIGINT and SIGTERM do. SDL
// catches those two and reports SDL_QUIT at its next pump of events; this one is caught here and
// reported the same way. Once the platform waits on the display connection itself, it catches
// SIGINT and SIGTERM too: SDL's pump runs only when no poll of SDL's is pending, so a signal that
// came between two waits would wait there until the next event.
volatile sig_atomic_t quit_signalled = 0;
void on_quit_signal(int) {
    quit_signalled = 1;
}
struct CaughtSignal {
    int number;
    bool caught = false;
    struct sigaction previous {};
};
std::array<CaughtSignal, 3> caught_signals{{{SIGHUP}, {SIGINT}, {SIGTERM}}};

// Catches `number` from now on, unless the program was started with it ignored (SIGINT in a
// background job, SIGHUP under nohup).
void catch_quit_signal(CaughtSignal& signal) {
    if (signal.caught || sigaction(signal.number, nullptr, &signal.previous) != 0 ||
        signal.previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    signal.caught = sigaction(signal.number, &action, nullptr) == 0;
}

// Xft.dpi in a resource database's text, if it is set there to a number.
std::optional<float> xft_dpi_in(const char* resources) {
    if (!resources)
        return std::nullopt;
    std::optional<float> dpi;
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(resources)) {
        char* type = nullptr;
        XrmValue value{};
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = parse_dpi(value.addr);
        XrmDestroyDatabase(database);
    }
    return dpi;
}

// The desktop's logical resolution: Xft.dpi from the screen's resources, else from the server's,
// where desktops set it when the user scales them.
std::optional<float> xft_dpi(Display* display) {
    char* screen_resources = XScreenResourceString(DefaultScreenOfDisplay(display));
    std::optional<float> dpi = xft_dpi_in(screen_resources);
    if (screen_resources)
        XFree(screen_resources);
    return dpi ? dpi : xft_dpi_in(XResourceManagerString(display));
}

// A broken display connection ends the program at once, with this line and not the library's.
[[noreturn]] void lost_display() {
    static constexpr char line[] = "Selka: lost the connection to the display\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(1);
}

// Xlib calls this when the X connection breaks, and ends the process itself if it returns.
int on_x_io_error(Display*) {
    lost_display();
}
XIOErrorHandler previous_x_io_error = nullptr;

// The keyboard focus given to the message window (show_window) is refused with BadMatch when the
// window stops being viewable in the meantime, as when the window manager minimizes or unmaps
// it just then; Xlib's default handler would end the process over it. That refusal is dropped:
// the window asks for the focus again when it is shown again. Every other error goes on to the
// handler before ours.
XErrorHandler previous_x_error = nullptr;
int on_x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SetInputFocus && error->error_code == BadMatch)
        return 0;
    return previous_x_error ? previous_x_error(display, error) : 0;
}

// The frame the window manager will put round `window` once it is mapped, as left, right, top
// and bottom widths, where the window manager says it can tell beforehand
// (_NET_REQUEST_FRAME_EXTENTS). It answers by setting _NET_FRAME_EXTENTS on the window; the
// answer is waited for a fifth of a second at most, on the connection. Nothing where it cannot
// tell or does not answer in time.
std::optional<std::array<long, 4>> requested_frame_extents(Display* display, ::Window window) {
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const ::Window root = DefaultRootWindow(display);
    auto read_atoms = [&](::Window on, Atom property, Atom type, unsigned long& count) {
        Atom actual = None;
        int format = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        count = 0;
        if (XGetWindowProperty(display, on, property, 0, 1024, False, type, &actual, &format,
                               &count, &after, &data) != Success ||
            actual != type || format != 32) {
            if (data)
                XFree(data);
            count = 0;
            return static_cast<long*>(nullptr);
        }
        return reinterpret_cast<long*>(data); // Xlib hands 32-bit items as longs
    };
    unsigned long count = 0;
    long* supported =
        read_atoms(root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, count);
    const bool can_tell = supported && std::find(supported, supported + count,
                                                 static_cast<long>(request)) != supported + count;
    if (supported)
        XFree(supported);
    if (!can_tell)
        return std::nullopt;

    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = window;
    ask.xclient.message_type = request;
    ask.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
    XFlush(display);
    auto read_extents = [&]() -> std::optional<std::array<long, 4>> {
        std::optional<std::array<long, 4>> got;
        if (long* frame = read_atoms(window, extents, XA_CARDINAL, count)) {
            if (count == 4)
                got = std::array<long, 4>{frame[0], frame[1], frame[2], frame[3]};
            XFree(frame);
        }
        return got;
    };
    // The answer comes as a change of the window's property, which SDL's event mask takes in.
    // Found in the queue, the event goes back there for SDL, which reads the frame from it too.
    auto is_answer = [](Display*, XEvent* e, XPointer arg) -> Bool {
        const auto* wanted = reinterpret_cast<const std::pair<::Window, Atom>*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == wanted->first &&
               e->xproperty.atom == wanted->second;
    };
    std::pair<::Window, Atom> wanted{window, extents};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        if (auto got = read_extents())
            return got;
        XEvent event;
        if (XCheckIfEvent(display, &event, is_answer, reinterpret_cast<XPointer>(&wanted))) {
            XPutBackEvent(display, &event);
            return read_extents();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

Key key_of(SDL_Keycode code) {
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::enter;
    case SDLK_SPACE:
        return Key::space;
    case SDLK_ESCAPE:
        return Key::escape;
    default:
        return Key::other;
    }
}

std::int16_t buttons_from_mask(Uint32 mask) {
    std::int16_t held = 0;
    if (mask & SDL_BUTTON_LMASK)
        held |= 1;
    if (mask & SDL_BUTTON_RMASK)
        held |= 2;
    if (mask & SDL_BUTTON_MMASK)
        held |= 4;
    return held;
}

std::int16_t shift_state() {
    const SDL_Keymod mod = SDL_GetModState();
    std::int16_t shift = 0;
    if (mod & KMOD_SHIFT)
        shift |= 1;
    if (mod & KMOD_CTRL)
        shift |= 2;
    if (mod & KMOD_ALT)
        shift |= 4;
    return shift;
}

} // namespace

SdlPlatform::SdlPlatform(WindowIcon icon)
    : m_icon(icon), m_epoch(std::chrono::steady_clock::now()) {
    // The window surface in plain memory: through OpenGL it costs threads, memory and CPU. SDL
    // reads the hint when it makes a window's surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Otherwise SDL drops a press that comes just after the window gained focus, and the first
    // click on an inactive window would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the last window is told as a close of that window; SDL_QUIT then means a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A point-and-click scene is no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

    quit_signalled = 0;
    catch_quit_signal(caught_signals[0]);
    previous_x_io_error = XSetIOErrorHandler(on_x_io_error);
    previous_x_error = XSetErrorHandler(on_x_error);
}

SdlPlatform::~SdlPlatform() {
    destroy_window(Toplevel::message());
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        destroy_window(id);
    for (CaughtSignal& signal : caught_signals)
        if (std::exchange(signal.caught, false))
            sigaction(signal.number, &signal.previous, nullptr);
    XSetIOErrorHandler(previous_x_io_error);
    XSetErrorHandler(previous_x_error);
}

void SdlPlatform::create_window(const WindowOptions& request) {
    Window& w = m_windows.at(slot(request.id));
    if (w.window)
        return;

    Uint32 flags = SDL_WINDOW_HIDDEN;
    // The frame round the inventory until the window manager tells it: a generous title bar and
    // thin borders, as most window managers draw less.
    constexpr FrameSize guessed_frame{2, 40};
    bool place_by_frame = false;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int width = request.client_width, height = request.client_height;
    SDL_Window* owner = request.owner ? sdl_window(*request.owner) : nullptr;
    if (request.kind != WindowKind::message)
        flags |= SDL_WINDOW_RESIZABLE; // without it, SDL fixes the size for the window manager
    if (request.kind == WindowKind::scene) {
        // Resizable, or the window manager will not maximize it. Made at the usable bounds, it
        // covers the screen from the first frame on, and even where no window manager maximizes
        // it.
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_MAXIMIZED;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            x = usable.x;
            y = usable.y;
            width = usable.w;
            height = usable.h;
        }
    } else if (request.kind == WindowKind::inventory && owner &&
               request.keep_clear.top < request.keep_clear.bottom) {
        if (const auto at = inventory_place(request, owner, guessed_frame)) {
            x = at->x;
            y = at->y;
            place_by_frame = true;
        }
    } else if (request.kind == WindowKind::message) {
        // Centred on its owner, on the owner's screen.
        x = y = SDL_WINDOWPOS_CENTERED;
        if (owner) {
            int ox = 0, oy = 0, ow = 0, oh = 0;
            SDL_GetWindowPosition(owner, &ox, &oy);
            SDL_GetWindowSize(owner, &ow, &oh);
            x = ox + (ow - width) / 2;
            y = oy + (oh - height) / 2;
        }
    }
    const std::string title(request.title);
    w.window =
        SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!w.window) {
        fail(title, SDL_GetError());
        return;
    }
    w.sdl_id = SDL_GetWindowID(w.window);
    w.kind = request.kind;
    if (m_connection_fd < 0) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        const SDL_SYSWM_TYPE system =
            SDL_GetWindowWMInfo(w.window, &info) ? info.subsystem : SDL_SYSWM_UNKNOWN;
        if (system == SDL_SYSWM_X11) {
            m_x_display = info.info.x11.display;
            m_connection_fd = ConnectionNumber(m_x_display);
            m_dpi = xft_dpi(m_x_display).value_or(layout_dpi);
        }
        if (m_connection_fd >= 0)
            for (CaughtSignal& signal : caught_signals)
                catch_quit_signal(signal);
    }

    if (!m_icon.argb.empty() &&
        m_icon.argb.size() >= static_cast<std::size_t>(m_icon.width) * m_icon.height) {
        // SDL copies the pixels into the window's icon property at once.
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint32_t*>(m_icon.argb.data()), m_icon.width, m_icon.height, 32,
                m_icon.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(w.window, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (request.kind == WindowKind::message)
        make_dialog(w.window);
    if (place_by_frame && m_x_display) {
        // The window manager puts its frame's top-left corner at the window's position; where
        // it tells the frame's size before the window is mapped, that size places it.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11)
            if (const auto frame =
                    requested_frame_extents(info.info.x11.display, info.info.x11.window)) {
                const FrameSize told{static_cast<int>((*frame)[0] + (*frame)[1]),
                                     static_cast<int>((*frame)[2] + (*frame)[3])};
                const auto at = inventory_place(request, owner, told);
                if (at && (at->x != x || at->y != y))
                    XMoveWindow(info.info.x11.display, info.info.x11.window, at->x, at->y);
            }
    }
}

std::optional<Point> SdlPlatform::inventory_place(const WindowOptions& request, SDL_Window* owner,
                                                  FrameSize frame) {
    // Off the owner's rows to keep clear, off its "Inventory" label and its hover label where
    // it can be, inside the work area of the owner's screen.
    int ox = 0, oy = 0;
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(owner), 0), &usable) != 0)
        return std::nullopt;
    // The label first: covered, it could not bring the inventory back.
    std::array<PixelRect, 2> labels{request.show_label, request.also_clear};
    for (PixelRect& r : labels) {
        r.x += ox;
        r.y += oy;
    }
    return place_clear_of({usable.x, usable.y, usable.w, usable.h},
                          {oy + request.keep_clear.top, oy + request.keep_clear.bottom}, labels,
                          request.client_width + frame.width, request.client_height + frame.height);
}

void SdlPlatform::make_dialog(SDL_Window* window) {
    if (!m_x_display)
        return; // other drivers have no such notions; the window stays an ordinary one
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    auto atom = [display](const char* name) {
        return XInternAtom(display, name, False);
    };
    auto set_atoms = [&](const char* property, const char* value) {
        const Atom a = atom(value);
        XChangeProperty(display, xwindow, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&a), 1);
    };
    set_atoms("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    set_atoms("_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    // Transient for the root window: for the window manager that means transient for every
    // window of the program's group, so the box stays above the scene and the inventory alike.
    // Transient for the scene alone, a window manager raises the scene with it, over the
    // inventory.
    XSetTransientForHint(display, xwindow, DefaultRootWindow(display));
    // Motif hints: move and close, a title bar with a window menu and a border; no resizing,
    // minimizing or maximizing.
    constexpr long functions_and_decorations = 1 | 2;
    constexpr long move = 4, close = 32;
    constexpr long border = 2, title = 8, menu = 16;
    const long motif[5] = {functions_and_decorations, move | close, border | title | menu, 0, 0};
    const Atom motif_hints = atom("_MOTIF_WM_HINTS");
    XChangeProperty(display, xwindow, motif_hints, motif_hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
}

void SdlPlatform::show_window(Toplevel id) {
    Window& w = m_windows.at(slot(id));
    if (!w.window)
        return;
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
    // The window manager activates a raised window; where none runs, nothing would give the
    // message window the keyboard, which it needs for Return and Escape.
    if (w.kind == WindowKind::message)
        SDL_SetWindowInputFocus(w.window);
}

void SdlPlatform::destroy_window(Toplevel id) {
    Window& w = m_windows.at(slot(id));
    if (w.window)
        SDL_DestroyWindow(w.window);
    w = Window{};
}

SDL_Window* SdlPlatform::sdl_window(Toplevel id) const {
    return m_windows.at(slot(id)).window;
}

Canvas SdlPlatform::canvas(Toplevel id) {
    Window& w = m_windows.at(slot(id));
    if (!w.window)
        return {};
    // SDL makes a new surface after a size change and hands back the same one otherwise.
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) {
        fail(SDL_GetWindowTitle(w.window), SDL_GetError());
        return {};
    }
    w.use_shadow = surface->format->format != SDL_PIXELFORMAT_RGB888 || surface->pitch % 4 != 0;
    if (!w.use_shadow) {
        w.shadow = {};
        return {static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                surface->pitch / 4};
    }
    if (w.shadow_width != surface->w || w.shadow_height != surface->h) {
        w.shadow.assign(static_cast<std::size_t>(surface->w) * surface->h, 0);
        w.shadow_width = surface->w;
        w.shadow_height = surface->h;
    }
    return {w.shadow.data(), w.shadow_width, w.shadow_height, w.shadow_width};
}

void SdlPlatform::present(Toplevel id, std::span<const PixelRect> rects) {
    Window& w = m_windows.at(slot(id));
    if (!w.window)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface)
        return;
    const PixelRect bounds{0, 0, surface->w, surface->h};
    const PixelRect shadow_bounds{0, 0, w.shadow_width, w.shadow_height};
    std::vector<SDL_Rect> out;
    out.reserve(rects.size());
    for (const PixelRect& rect : rects) {
        PixelRect r = rect.intersect(bounds);
        if (w.use_shadow)
            r = r.intersect(shadow_bounds);
        if (r.empty())
            continue;
        if (w.use_shadow) {
            const std::uint32_t* src =
                w.shadow.data() + static_cast<std::size_t>(r.y) * w.shadow_width + r.x;
            auto* dst = static_cast<std::uint8_t*>(surface->pixels) + r.y * surface->pitch +
                        r.x * surface->format->BytesPerPixel;
            SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_RGB888, src, w.shadow_width * 4,
                              surface->format->format, dst, surface->pitch);
        }
        out.push_back({r.x, r.y, r.width, r.height});
    }
    if (!out.empty())
        SDL_UpdateWindowSurfaceRects(w.window, out.data(), static_cast<int>(out.size()));
}

PixelRect SdlPlatform::usable_area() const {
    // On X11 SDL reads the work area the window manager sets (_NET_WORKAREA), else the screen.
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0)
        return {};
    return {r.x, r.y, r.w, r.h};
}

std::int64_t SdlPlatform::now_ns() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                m_epoch)
        .count();
}

Millis SdlPlatform::now() {
    return now_ns() / ns_per_ms;
}

std::uint32_t SdlPlatform::timeout_ms(std::int64_t now_ns, Millis until) {
    const std::int64_t left_ns = until * ns_per_ms - now_ns;
    if (left_ns <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min((left_ns + ns_per_ms - 1) / ns_per_ms, max_wait_ms));
}

SdlPlatform::Window* SdlPlatform::find(std::uint32_t sdl_id) {
    // A window already destroyed may still have events queued: those find nothing.
    if (sdl_id == 0 || !SDL_GetWindowFromID(sdl_id))
        return nullptr;
    for (Window& w : m_windows)
        if (w.window && w.sdl_id == sdl_id)
            return &w;
    return nullptr;
}

std::optional<Input> SdlPlatform::translate(const SDL_Event& event) {
    auto window_of = [this](std::uint32_t sdl_id) -> std::optional<Toplevel> {
        Window* w = find(sdl_id);
        if (!w)
            return std::nullopt;
        const auto index = static_cast<std::size_t>(w - m_windows.data());
        if (index < window_count)
            return static_cast<WindowId>(index);
        return Toplevel::message();
    };
    Input input;
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        auto id = window_of(event.motion.windowID);
        if (!id)
            return std::nullopt;
        input.kind = Input::Kind::motion;
        input.window = *id;
        input.x = event.motion.x;
        input.y = event.motion.y;
        input.buttons_held = buttons_from_mask(event.motion.state);
        input.shift = shift_state();
        return input;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        auto id = window_of(event.button.windowID);
        if (!id)
            return std::nullopt;
        input.kind = event.type == SDL_MOUSEBUTTONDOWN ? Input::Kind::press : Input::Kind::release;
        input.window = *id;
        input.x = event.button.x;
        input.y = event.button.y;
        input.button = event.button.button;
        input.clicks = event.button.clicks;
        input.buttons_held = buttons_from_mask(SDL_GetMouseState(nullptr, nullptr));
        input.shift = shift_state();
        return input;
    }
    case SDL_KEYDOWN: {
        auto id = window_of(event.key.windowID);
        if (!id)
            return std::nullopt;
        input.kind = Input::Kind::key;
        input.window = *id;
        input.key = key_of(event.key.keysym.sym);
        input.shift = shift_state();
        return input;
    }
    case SDL_WINDOWEVENT: {
        auto id = window_of(event.window.windowID);
        if (!id)
            return std::nullopt;
        input.window = *id;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            input.kind = Input::Kind::close;
            return input;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            input.kind = Input::Kind::focused;
            return input;
        case SDL_WINDOWEVENT_MINIMIZED:
            input.kind = Input::Kind::minimized;
            return input;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            input.kind = Input::Kind::exposed;
            return input;
        default:
            return std::nullopt;
        }
    }
    case SDL_QUIT:
        input.kind = Input::Kind::quit;
        return input;
    default:
        return std::nullopt;
    }
}

void SdlPlatform::fail(std::string_view title, const char* reason) {
    if (!m_failed)
        std::fprintf(stderr, "Selka: cannot show the window \"%.*s\" on %s: %s\n",
                     static_cast<int>(title.size()), title.data(), display_name().c_str(), reason);
    m_failed = true;
}

// SDL's own wait on X11 (SDL_WaitEvent, SDL_WaitEventTimeout) has two faults in SDL 2.26: it
// goes back to waiting when a signal interrupts it, so SIGTERM or SIGINT to an idle program is
// only acted on at the next X event; and it wakes itself by sending an event to one of its
// windows over a second X connection, which the server may answer with BadWindow when that window
// is being destroyed (closing the inventory), on which Xlib ends the process. So we wait for the
// display connection ourselves, with the quit signals let through only during the wait.
std::optional<Input> SdlPlatform::wait_on_connection(std::optional<Millis> until) {
    sigset_t quit_signals, others;
    sigemptyset(&quit_signals);
    sigaddset(&quit_signals, SIGINT);
    sigaddset(&quit_signals, SIGTERM);
    sigaddset(&quit_signals, SIGHUP);
    for (;;) {
        // Blocked from the check to the wait, a signal is delivered inside ppoll, ending it.
        pthread_sigmask(SIG_BLOCK, &quit_signals, &others);
        SDL_Event event;
        const bool got = SDL_PollEvent(&event) == 1;
        bool due = false;
        if (!got) {
            timespec timeout{};
            timespec* wait_for = nullptr;
            if (until) {
                const std::uint32_t ms = timeout_ms(now_ns(), *until);
                due = ms == 0;
                timeout = {static_cast<time_t>(ms / 1000),
                           static_cast<long>(ms % 1000) * 1'000'000};
                wait_for = &timeout;
            }
            pollfd connection{m_connection_fd, POLLIN, 0};
            const bool wait = !due && !quit_signalled;
            // Replies read after SDL's pump may have brought events along into Xlib's queue,
            // where the socket no longer shows them.
            if (wait && XPending(m_x_display) == 0)
                ppoll(&connection, 1, wait_for, &others);
        }
        pthread_sigmask(SIG_SETMASK, &others, nullptr);
        if (quit_signalled)
            return Input{.kind = Input::Kind::quit};
        if (due)
            return std::nullopt;
        if (got)
            if (auto input = translate(event))
                return input;
    }
}

std::optional<Input> SdlPlatform::wait_input(std::optional<Millis> until) {
    if (m_failed)
        return Input{.kind = Input::Kind::quit};
    if (m_connection_fd >= 0)
        return wait_on_connection(until);
    for (;;) {
        if (quit_signalled)
            return Input{.kind = Input::Kind::quit};
        SDL_Event event;
        if (!until) {
            if (SDL_WaitEvent(&event) == 0)
                return std::nullopt;
        } else {
            const std::uint32_t timeout = timeout_ms(now_ns(), *until);
            if (timeout == 0)
                return std::nullopt;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout)) == 0)
                continue; // timed out: the next pass finds the instant reached
        }
        if (auto input = translate(event))
            return input;
    }
}

std::string SdlPlatform::display_name() {
    auto variable = [](const char* name, const char* unset) {
        const char* value = std::getenv(name);
        return std::string(value && *value ? value : unset);
    };
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver ? driver : "";
    if (name == "x11")
        return "the X display " + variable("DISPLAY", "(unset)");
    return "the display of SDL's " + std::string(name.empty() ? "video" : name) + " driver";
}

} // namespace selka::ui
