#include "ui/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>

namespace selka::ui {

namespace {

constexpr std::int64_t ns_per_ms = 1'000'000;
// The longest single wait handed to SDL; a longer one simply waits again.
constexpr std::int64_t max_wait_ms = INT_MAX;

std::size_t slot(WindowId id) {
    return static_cast<std::size_t>(id);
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
    // The window surface in plain memory: through OpenGL it costs threads, memory and CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Otherwise SDL drops a press that comes just after the window gained focus, and the first
    // click on an inactive window would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the last window is told as a close of that window; SDL_QUIT then means a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A point-and-click scene is no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

    float hdpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0 && hdpi > 0)
        m_dpi = hdpi;
}

SdlPlatform::~SdlPlatform() {
    for (std::size_t i = 0; i < m_windows.size(); ++i)
        destroy_window(static_cast<WindowId>(i));
}

void SdlPlatform::create_window(const WindowOptions& request) {
    Window& w = m_windows.at(slot(request.id));
    if (w.window)
        return;

    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int width = request.client_width, height = request.client_height;
    if (request.scene) {
        // Without RESIZABLE SDL fixes the size hints and the window manager will not maximize.
        // Made at the usable bounds, it covers the screen from the first frame on, and even
        // where no window manager maximizes it.
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_MAXIMIZED;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            x = usable.x;
            y = usable.y;
            width = usable.w;
            height = usable.h;
        }
    }
    const std::string title(request.title);
    w.window =
        SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!w.window) {
        std::fprintf(stderr, "Selka: cannot create the window \"%s\": %s\n", title.c_str(),
                     SDL_GetError());
        return;
    }
    w.sdl_id = SDL_GetWindowID(w.window);
    if (m_x_fd < 0) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11) {
            m_x_display = info.info.x11.display;
            m_x_fd = ConnectionNumber(m_x_display);
        }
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
}

void SdlPlatform::show_window(WindowId id) {
    Window& w = m_windows.at(slot(id));
    if (!w.window)
        return;
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
}

void SdlPlatform::destroy_window(WindowId id) {
    Window& w = m_windows.at(slot(id));
    if (w.window)
        SDL_DestroyWindow(w.window);
    w = Window{};
}

SDL_Window* SdlPlatform::sdl_window(WindowId id) const {
    return m_windows.at(slot(id)).window;
}

Canvas SdlPlatform::canvas(WindowId id) {
    Window& w = m_windows.at(slot(id));
    if (!w.window)
        return {};
    // SDL makes a new surface after a size change and hands back the same one otherwise.
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface)
        return {};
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

void SdlPlatform::present(WindowId id, std::span<const PixelRect> rects) {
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
    auto window_of = [this](std::uint32_t sdl_id) -> std::optional<WindowId> {
        if (Window* w = find(sdl_id))
            return static_cast<WindowId>(w - m_windows.data());
        return std::nullopt;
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
    case SDL_WINDOWEVENT: {
        auto id = window_of(event.window.windowID);
        if (!id)
            return std::nullopt;
        input.window = *id;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            input.kind = Input::Kind::close;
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

// SDL's own wait on X11 (SDL_WaitEvent, SDL_WaitEventTimeout) has two faults in SDL 2.26: it
// goes back to waiting when a signal interrupts it, so SIGTERM or SIGINT to an idle program is
// only acted on at the next X event; and it wakes itself by sending an event to one of its
// windows over a second X connection, which the server may answer with BadWindow when that window
// is being destroyed (closing the inventory), on which Xlib ends the process. So on X11 we wait
// for the X connection ourselves, with the quit signals let through only during the wait.
std::optional<Input> SdlPlatform::wait_on_x(std::optional<Millis> until) {
    sigset_t quit_signals, others;
    sigemptyset(&quit_signals);
    sigaddset(&quit_signals, SIGINT);
    sigaddset(&quit_signals, SIGTERM);
    for (;;) {
        // Blocked from the check to the wait, a signal is delivered inside ppoll, ending it, and
        // the next SDL_PollEvent turns it into SDL_QUIT.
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
            // Replies read after SDL's pump may have brought events along into Xlib's queue,
            // where the socket no longer shows them.
            if (!due && XPending(m_x_display) == 0) {
                pollfd x{m_x_fd, POLLIN, 0};
                ppoll(&x, 1, wait_for, &others);
            }
        }
        pthread_sigmask(SIG_SETMASK, &others, nullptr);
        if (due)
            return std::nullopt;
        if (got)
            if (auto input = translate(event))
                return input;
    }
}

std::optional<Input> SdlPlatform::wait_input(std::optional<Millis> until) {
    if (m_x_fd >= 0)
        return wait_on_x(until);
    for (;;) {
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

void SdlPlatform::message_box(std::string_view title, std::string_view text) {
    const std::string title_z(title), text_z(text);
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    // No parent: the window manager then gives the box the focus. Flags 0: no icon.
    const SDL_MessageBoxData data{0, nullptr, title_z.c_str(), text_z.c_str(), 1, &ok, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        std::fprintf(stderr, "Selka: cannot show the message \"%s\": %s\n", text_z.c_str(),
                     SDL_GetError());
}

} // namespace selka::ui
