#include "platforms/wayland/wayland_platform.h"

#include "platforms/wayland/input_rules.h"
#include "ui/geometry.h"
#include "ui/window_frame.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xdg-activation-v1-client-protocol.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

namespace selka::ui {

namespace wayland {
struct Window;
}

namespace {

constexpr const char* app_id = "io.github.selka.Selka";
constexpr std::int64_t ns_per_ms = 1'000'000;

// The quit signals, caught while the program runs and let through only inside the wait.
volatile sig_atomic_t quit_asked = 0;
void on_quit_signal(int) {
    quit_asked = 1;
}
constexpr std::array<int, 3> quit_signals = {SIGINT, SIGTERM, SIGHUP};

// libwayland's last message, kept instead of printed: a protocol error is told in a line of ours.
std::string wayland_log;
__attribute__((format(printf, 1, 0))) void keep_wayland_message(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string_view message = text;
    if (message.starts_with("error: "))
        message.remove_prefix(7);
    while (message.ends_with('\n'))
        message.remove_suffix(1);
    wayland_log = message;
}

[[noreturn]] void lost_display() {
    static constexpr char line[] = "Selka: lost the connection to the display\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(1);
}

// One of a window's two buffers, both in one shared-memory file.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    wayland::Window* window = nullptr;
    int index = 0;
    bool touched = false;      // its pages hold memory
    std::int64_t drawn_at = 0; // when the program last drew into it, in ms of the clock
};

struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    int scale = 1;
    int mode_width = 0; // the current mode, in the output's pixels
    int mode_height = 0;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int logical_width = 0; // from xdg-output: the size in the desktop's logical pixels
    int logical_height = 0;
};

} // namespace

namespace wayland {

struct Window {
    WaylandPlatform::Client* client = nullptr;
    Toplevel id = WindowId::Form1;
    bool exists = false;
    bool shown = false;
    bool configured = false;
    WindowKind kind = WindowKind::inventory;
    std::string title;
    wl_surface* surface = nullptr;
    xdg_surface* xsurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    wp_viewport* viewport = nullptr;
    // The size asked for, in screen pixels, and the one last configured by the compositor, in
    // its logical pixels (0 where it leaves the choice to us).
    int request_width = 0;
    int request_height = 0;
    int configured_width = 0;
    int configured_height = 0;
    // The buffers' size in screen pixels, and the surface's in logical pixels.
    int width = 0;
    int height = 0;
    int logical_width = 0;
    int logical_height = 0;
    // A frame of our own, where the compositor draws none: the buffers hold the frame with the
    // client area inside it, and the core sees the client area alone.
    bool server_frame = false;
    bool framed = false;
    bool maximized = false;
    bool active = false;
    bool pending_maximized = false;
    bool pending_active = false;
    FrameLayout frame;
    FramePointer frame_pointer;
    bool frame_dirty = false;
    // A press on the client area holds the pointer there until every button is up.
    bool client_grab = false;
    std::array<Buffer, 2> buffers{};
    void* memory = nullptr;
    std::size_t memory_size = 0;
    BufferPair pair;
};

} // namespace wayland

using wayland::Window;

struct WaylandPlatform::Client {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    xdg_activation_v1* activation = nullptr;
    std::vector<Output> outputs;

    wl_cursor_theme* cursor_theme = nullptr;
    wl_cursor* cursor = nullptr;
    wl_surface* cursor_surface = nullptr;
    std::string_view cursor_shape; // the pointer's picture now: a name in the cursor theme
    std::map<std::string_view, wl_cursor*> cursors;

    // The frames' text and icon, and their scale: the core's, but at least the buffer scale, so
    // that a frame is as large as the desktop's own where the scene's picture is drawn smaller.
    Fonts* fonts = nullptr;
    std::span<const IconImage> icons;
    int frame_scale = 1;

    std::array<Window, toplevel_count> windows{};
    // The activation tokens asked for and not yet come, by window.
    std::array<xdg_activation_token_v1*, toplevel_count> activation_tokens{};
    std::deque<Input> queue;
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

    // Screen pixels per logical pixel: the output's whole scale, given to the surfaces as their
    // buffer scale; or, on an output scaled by a fraction where the compositor offers viewports,
    // that fraction, with buffers at the output's own pixels (see choose_scale).
    int buffer_scale = 1;
    double screen_scale = 1;
    bool fractional = false;
    PixelRect usable{};
    bool failed = false;

    // The seat's state.
    Window* pointer_window = nullptr;
    Window* keyboard_window = nullptr;
    double pointer_x = 0; // logical pixels of pointer_window
    double pointer_y = 0;
    std::uint32_t pointer_enter_serial = 0;
    std::uint32_t last_serial = 0; // of the last press or key, for activating a window
    std::int16_t buttons_held = 0;
    std::int16_t shift = 0;
    wayland::ClickCounter clicks;

    std::array<struct sigaction, quit_signals.size()> previous_actions{};
    bool signals_caught = false;

    ~Client();
    bool connect(std::string& why);
    // Why the connection failed: the compositor's word on a protocol error, else that it closed.
    std::string closed_why() const {
        if (wl_display_get_error(display) == EPROTO && !wayland_log.empty())
            return "it closed the connection: " + wayland_log;
        return "it closed the connection";
    }
    void choose_scale();
    void find_usable_area();
    void load_cursor();

    Millis now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - epoch)
            .count();
    }
    int to_screen(double logical) const {
        return static_cast<int>(std::floor(logical * screen_scale));
    }
    int to_logical(int screen) const {
        return std::max(1, static_cast<int>(std::lround(screen / screen_scale)));
    }

    // Ends the program with one line when the connection has failed.
    [[noreturn]] void fault() const;
    void check(int result) const {
        if (result < 0)
            fault();
    }
    void roundtrip() const { check(wl_display_roundtrip(display)); }
    // Reads and handles events, waiting for them at most `timeout_ms` (-1: as long as it takes).
    void dispatch_for(int timeout_ms);

    Window* window_of(wl_surface* surface) {
        if (!surface)
            return nullptr;
        for (Window& w : windows)
            if (w.exists && w.surface == surface)
                return &w;
        return nullptr;
    }
    void push(Input input) { queue.push_back(input); }
    // Input at the pointer, in pixels of the window's client area.
    Input pointer_input(Input::Kind kind) const {
        Input input;
        input.kind = kind;
        input.window = pointer_window->id;
        input.x =
            to_screen(pointer_x) - (pointer_window->framed ? pointer_window->frame.client.x : 0);
        input.y =
            to_screen(pointer_y) - (pointer_window->framed ? pointer_window->frame.client.y : 0);
        input.buttons_held = buttons_held;
        input.shift = shift;
        return input;
    }

    void set_cursor(std::string_view shape = "left_ptr");
    void apply_size(Window& w);
    void set_size_hints(Window& w);
    Canvas whole(Window& w);
    void give_back_spare(Window& w, const Buffer& into);
    void put_on_screen(Window& w, std::span<const PixelRect> client_rects);
    void pointer_moved();
    void pointer_button(int button, bool pressed, std::uint32_t serial);
    void frame_action(Window& w, const FrameAction& action, std::uint32_t serial);
    void allocate(Window& w);
    void free_buffers(Window& w);
    void destroy(Window& w);
    void activate(Window& w);
};

namespace {

// ---- listeners -------------------------------------------------------------------------------

using Client = WaylandPlatform::Client;

void buffer_release(void* data, wl_buffer*) {
    auto* b = static_cast<Buffer*>(data);
    b->window->pair.released(b->index);
}
const wl_buffer_listener buffer_listener = {buffer_release};

void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wm_base_listener = {wm_base_ping};

void xsurface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    const bool first = !w->configured;
    w->configured = true;
    const int old_width = w->width, old_height = w->height;
    if (w->active != w->pending_active || w->maximized != w->pending_maximized)
        w->frame_dirty = true;
    w->active = w->pending_active;
    w->maximized = w->pending_maximized;
    w->client->apply_size(*w);
    if (!first && (w->width != old_width || w->height != old_height))
        w->client->push(Input{.kind = Input::Kind::exposed, .window = w->id});
}
const xdg_surface_listener xsurface_listener = {xsurface_configure};

void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                        wl_array* states) {
    auto* w = static_cast<Window*>(data);
    w->configured_width = std::max(width, 0);
    w->configured_height = std::max(height, 0);
    w->pending_active = w->pending_maximized = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED)
            w->pending_active = true;
        else if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED)
            w->pending_maximized = true;
    }
}
void toplevel_close(void* data, xdg_toplevel*) {
    auto* w = static_cast<Window*>(data);
    w->client->push(Input{.kind = Input::Kind::close, .window = w->id});
}
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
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
void output_done(void*, wl_output*) {}
void output_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = std::clamp(factor, 1, max_scale);
}
void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}
const wl_output_listener output_listener = {output_geometry, output_mode, output_done,
                                            output_scale,    output_name, output_description};

void xdg_output_position(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void xdg_output_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->logical_width = width;
    o->logical_height = height;
}
void xdg_output_done(void*, zxdg_output_v1*) {}
void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdg_output_listener = {
    xdg_output_position, xdg_output_size, xdg_output_done, xdg_output_name, xdg_output_description};

// ---- pointer ---------------------------------------------------------------------------------

void pointer_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                   wl_fixed_t y) {
    auto* c = static_cast<Client*>(data);
    c->pointer_enter_serial = serial;
    c->pointer_window = c->window_of(surface);
    c->pointer_x = wl_fixed_to_double(x);
    c->pointer_y = wl_fixed_to_double(y);
    c->cursor_shape = {};
    c->pointer_moved();
}
void pointer_leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    auto* c = static_cast<Client*>(data);
    if (Window* w = c->pointer_window; w && w->framed)
        c->frame_action(*w, w->frame_pointer.cancel(w->frame), 0);
    if (c->pointer_window)
        c->pointer_window->client_grab = false;
    c->pointer_window = nullptr;
}
void pointer_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* c = static_cast<Client*>(data);
    c->pointer_x = wl_fixed_to_double(x);
    c->pointer_y = wl_fixed_to_double(y);
    c->pointer_moved();
}
void pointer_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t,
                    std::uint32_t code, std::uint32_t state) {
    auto* c = static_cast<Client*>(data);
    const int button = wayland::button_for_code(code);
    if (button != 0)
        c->pointer_button(button, state == WL_POINTER_BUTTON_STATE_PRESSED, serial);
}
void pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointer_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener pointer_listener = {
    pointer_enter,         pointer_leave,        pointer_motion,      pointer_button,
    pointer_axis,          pointer_frame,        pointer_axis_source, pointer_axis_stop,
    pointer_axis_discrete, pointer_axis_value120};

// ---- keyboard --------------------------------------------------------------------------------

void keyboard_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    // The keys read are told apart by their codes; the keymap is not needed.
    close(fd);
}
void keyboard_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    auto* c = static_cast<Client*>(data);
    c->keyboard_window = c->window_of(surface);
    if (c->keyboard_window)
        c->push(Input{.kind = Input::Kind::focused, .window = c->keyboard_window->id});
}
void keyboard_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<Client*>(data)->keyboard_window = nullptr;
}
void keyboard_key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t code,
                  std::uint32_t state) {
    auto* c = static_cast<Client*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !c->keyboard_window)
        return;
    c->last_serial = serial;
    c->push(Input{.kind = Input::Kind::key,
                  .window = c->keyboard_window->id,
                  .key = wayland::key_for_code(code),
                  .shift = c->shift});
}
void keyboard_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t, std::uint32_t) {
    static_cast<Client*>(data)->shift = wayland::shift_for_mods(depressed, latched);
}
void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboard_listener = {keyboard_keymap,    keyboard_enter,
                                                keyboard_leave,     keyboard_key,
                                                keyboard_modifiers, keyboard_repeat};

void seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* c = static_cast<Client*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &pointer_listener, c);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && c->pointer) {
        wl_pointer_release(c->pointer);
        c->pointer = nullptr;
        c->pointer_window = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !c->keyboard) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &keyboard_listener, c);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && c->keyboard) {
        wl_keyboard_release(c->keyboard);
        c->keyboard = nullptr;
        c->keyboard_window = nullptr;
    }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {seat_capabilities, seat_name};

// ---- globals ---------------------------------------------------------------------------------

template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void registry_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* c = static_cast<Client*>(data);
    const std::string_view i = interface;
    if (i == wl_compositor_interface.name && version >= 4 && !c->compositor) {
        c->compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name && !c->shm) {
        c->shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (i == xdg_wm_base_interface.name && !c->wm_base) {
        c->wm_base = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 4);
        xdg_wm_base_add_listener(c->wm_base, &wm_base_listener, c);
    } else if (i == wl_seat_interface.name && !c->seat) {
        c->seat = bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(c->seat, &seat_listener, c);
    } else if (i == wl_output_interface.name) {
        c->outputs.reserve(16);
        if (c->outputs.size() == c->outputs.capacity())
            return; // the listeners keep pointers into the vector
        Output& o = c->outputs.emplace_back();
        o.output = bind<wl_output>(registry, name, wl_output_interface, version, 2);
        wl_output_add_listener(o.output, &output_listener, &o);
    } else if (i == zxdg_decoration_manager_v1_interface.name && !c->decorations) {
        c->decorations = bind<zxdg_decoration_manager_v1>(
            registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (i == wp_viewporter_interface.name && !c->viewporter) {
        c->viewporter = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (i == zxdg_output_manager_v1_interface.name && !c->output_manager) {
        c->output_manager = bind<zxdg_output_manager_v1>(
            registry, name, zxdg_output_manager_v1_interface, version, 2);
    } else if (i == xdg_activation_v1_interface.name && !c->activation) {
        c->activation =
            bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, version, 1);
    }
}
void registry_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {registry_global, registry_global_remove};

// An activation token asked for to bring a window to the front: once it comes, the window is
// activated with it, if it still exists.
void activation_done(void* data, xdg_activation_token_v1* token, const char* text) {
    auto* c = static_cast<Client*>(data);
    for (std::size_t i = 0; i < c->activation_tokens.size(); ++i) {
        if (c->activation_tokens[i] != token)
            continue;
        Window& w = c->windows[i];
        if (w.exists && w.surface)
            xdg_activation_v1_activate(c->activation, text, w.surface);
        c->activation_tokens[i] = nullptr;
    }
    xdg_activation_token_v1_destroy(token);
}
const xdg_activation_token_v1_listener activation_listener = {activation_done};

} // namespace

// ---- the client ------------------------------------------------------------------------------

bool Client::connect(std::string& why) {
    wl_log_set_handler_client(keep_wayland_message);
    wayland_log.clear();
    display = wl_display_connect(nullptr);
    if (!display) {
        why = wayland_log.empty() ? "nothing answers there, or it refused the connection"
                                  : wayland_log;
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, this);
    if (wl_display_roundtrip(display) < 0) {
        why = closed_why();
        return false;
    }
    if (!compositor || !shm || !wm_base) {
        why = "the compositor offers no xdg-shell windows in shared memory";
        return false;
    }
    if (output_manager)
        for (Output& o : outputs) {
            o.xdg_output = zxdg_output_manager_v1_get_xdg_output(output_manager, o.output);
            zxdg_output_v1_add_listener(o.xdg_output, &xdg_output_listener, &o);
        }
    // The outputs' modes and scales, the seat's pointer and keyboard.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        why = closed_why();
        return false;
    }

    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    quit_asked = 0;
    signals_caught = true;
    for (std::size_t i = 0; i < quit_signals.size(); ++i) {
        sigaction(quit_signals[i], &action, &previous_actions[i]);
        // A program started in the background of a script has SIGINT ignored: it stays so.
        if (quit_signals[i] == SIGINT && previous_actions[i].sa_handler == SIG_IGN)
            sigaction(SIGINT, &previous_actions[i], nullptr);
    }

    choose_scale();
    find_usable_area();
    load_cursor();
    return true;
}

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
// The scale is the first output's, for the whole run, as the core draws at one scale. (The
// surface's own preferred_buffer_scale is wl_surface version 6, newer than Debian 12's
// libwayland 1.21.)
void Client::choose_scale() {
    if (outputs.empty())
        return;
    const Output& o = outputs.front();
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

// The pointer's picture from the cursor theme (XCURSOR_THEME and XCURSOR_SIZE, as the desktop
// sets them), at the buffer scale; libwayland-cursor has a built-in one where no theme is found.
void Client::load_cursor() {
    if (!shm || !compositor)
        return;
    int size = 24;
    if (const char* text = std::getenv("XCURSOR_SIZE"))
        size = std::clamp(std::atoi(text), 8, 256);
    if (!std::getenv("XCURSOR_SIZE") || size <= 0)
        size = 24;
    cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * buffer_scale, shm);
    if (!cursor_theme)
        return;
    for (const char* name : {"left_ptr", "default", "arrow"})
        if ((cursor = wl_cursor_theme_get_cursor(cursor_theme, name)))
            break;
    if (cursor)
        cursor_surface = wl_compositor_create_surface(compositor);
}

void Client::set_cursor(std::string_view shape) {
    if (!pointer || !cursor_theme || !cursor_surface || shape == cursor_shape)
        return;
    wl_cursor* picture = cursor;
    if (shape != "left_ptr") {
        auto [at, added] = cursors.try_emplace(shape, nullptr);
        if (added)
            at->second = wl_cursor_theme_get_cursor(cursor_theme, std::string(shape).c_str());
        if (at->second)
            picture = at->second;
    }
    if (!picture || picture->image_count == 0)
        return;
    wl_cursor_image* image = picture->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    cursor_shape = shape;
    wl_surface_set_buffer_scale(cursor_surface, buffer_scale);
    wl_surface_attach(cursor_surface, buffer, 0, 0);
    wl_surface_damage_buffer(cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursor_surface);
    wl_pointer_set_cursor(pointer, pointer_enter_serial, cursor_surface,
                          static_cast<std::int32_t>(image->hotspot_x) / buffer_scale,
                          static_cast<std::int32_t>(image->hotspot_y) / buffer_scale);
}

// The pointer moved over its window (or entered it): the core hears of it over the client area,
// and while a press there holds it; a frame button held takes it wherever it goes.
void Client::pointer_moved() {
    Window* w = pointer_window;
    if (!w) {
        set_cursor();
        return;
    }
    if (w->framed) {
        const int x = to_screen(pointer_x), y = to_screen(pointer_y);
        if (w->frame_pointer.holding()) {
            frame_action(*w, w->frame_pointer.motion(w->frame, x, y), 0);
            return;
        }
        const FramePart part = w->frame.hit(x, y);
        set_cursor(w->client_grab ? "left_ptr" : cursor_name(part));
        if (part != FramePart::client && !w->client_grab)
            return;
    } else {
        set_cursor();
    }
    push(pointer_input(Input::Kind::motion));
}

void Client::pointer_button(int button, bool pressed, std::uint32_t serial) {
    // As on the other platforms, the held buttons include the one that just went down.
    if (pressed)
        buttons_held |= wayland::held_bit(button);
    else
        buttons_held &= static_cast<std::int16_t>(~wayland::held_bit(button));
    Window* w = pointer_window;
    if (!w)
        return;
    last_serial = serial;
    const int lx = static_cast<int>(std::floor(pointer_x));
    const int ly = static_cast<int>(std::floor(pointer_y));
    const int count = pressed ? clicks.press(w->id, button, lx, ly, now()) : 1;
    if (w->framed) {
        const int x = to_screen(pointer_x), y = to_screen(pointer_y);
        const bool on_client = w->frame.hit(x, y) == FramePart::client;
        if (w->frame_pointer.holding() || (!on_client && !w->client_grab)) {
            if (pressed)
                frame_action(*w, w->frame_pointer.press(w->frame, x, y, button, count), serial);
            else
                frame_action(*w, w->frame_pointer.release(w->frame, x, y, button), serial);
            return;
        }
        w->client_grab = buttons_held != 0;
    }
    Input input = pointer_input(pressed ? Input::Kind::press : Input::Kind::release);
    input.button = button;
    input.clicks = count;
    push(input);
}

// What a press or release on the frame does: the compositor moves and resizes the window, the
// buttons minimize, maximize and close it.
void Client::frame_action(Window& w, const FrameAction& action, std::uint32_t serial) {
    if (!action.repaint.empty())
        w.frame_dirty = true;
    switch (action.kind) {
    case FrameAction::Kind::none:
        break;
    case FrameAction::Kind::move:
        if (seat)
            xdg_toplevel_move(w.toplevel, seat, serial);
        break;
    case FrameAction::Kind::resize:
        if (seat)
            xdg_toplevel_resize(w.toplevel, seat, serial, action.edges);
        break;
    case FrameAction::Kind::window_menu:
        if (seat)
            xdg_toplevel_show_window_menu(w.toplevel, seat, serial,
                                          static_cast<std::int32_t>(pointer_x),
                                          static_cast<std::int32_t>(pointer_y));
        break;
    case FrameAction::Kind::minimize:
        xdg_toplevel_set_minimized(w.toplevel);
        push(Input{.kind = Input::Kind::minimized, .window = w.id});
        break;
    case FrameAction::Kind::maximize:
        if (w.maximized)
            xdg_toplevel_unset_maximized(w.toplevel);
        else
            xdg_toplevel_set_maximized(w.toplevel);
        break;
    case FrameAction::Kind::close:
        push(Input{.kind = Input::Kind::close, .window = w.id});
        break;
    }
}

Client::~Client() {
    for (Window& w : windows)
        destroy(w);
    if (cursor_surface)
        wl_surface_destroy(cursor_surface);
    if (cursor_theme)
        wl_cursor_theme_destroy(cursor_theme);
    if (pointer)
        wl_pointer_release(pointer);
    if (keyboard)
        wl_keyboard_release(keyboard);
    if (seat)
        wl_seat_release(seat);
    for (Output& o : outputs) {
        if (o.xdg_output)
            zxdg_output_v1_destroy(o.xdg_output);
        wl_output_release(o.output);
    }
    for (xdg_activation_token_v1* token : activation_tokens)
        if (token)
            xdg_activation_token_v1_destroy(token);
    if (activation)
        xdg_activation_v1_destroy(activation);
    if (output_manager)
        zxdg_output_manager_v1_destroy(output_manager);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (decorations)
        zxdg_decoration_manager_v1_destroy(decorations);
    if (wm_base)
        xdg_wm_base_destroy(wm_base);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    if (display) {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    if (signals_caught)
        for (std::size_t i = 0; i < quit_signals.size(); ++i)
            sigaction(quit_signals[i], &previous_actions[i], nullptr);
}

void Client::fault() const {
    const int error = wl_display_get_error(display);
    if (error != EPROTO)
        lost_display();
    // The compositor refused a request of ours and closed the connection; libwayland logged why.
    std::fprintf(stderr, "Selka: %s closed the connection: %s\n",
                 WaylandPlatform::display_name().c_str(),
                 wayland_log.empty() ? "a protocol error" : wayland_log.c_str());
    std::fflush(stderr);
    _exit(1);
}

void Client::dispatch_for(int timeout_ms) {
    while (wl_display_prepare_read(display) != 0)
        check(wl_display_dispatch_pending(display));
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            fault();
        }
        connection.events |= POLLOUT;
    }
    const int ready = poll(&connection, 1, timeout_ms);
    if (ready > 0 && (connection.revents & (POLLIN | POLLERR | POLLHUP)))
        check(wl_display_read_events(display));
    else
        wl_display_cancel_read(display);
    check(wl_display_dispatch_pending(display));
}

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
    // The message window keeps its size whatever the compositor proposes.
    const bool sized =
        w.kind != WindowKind::message && w.configured_width > 0 && w.configured_height > 0;
    if (w.framed) {
        int client_width = w.request_width, client_height = w.request_height;
        if (sized) {
            const FrameSize inside = client_size(kind, to_device(w.configured_width),
                                                 to_device(w.configured_height), frame_scale);
            client_width = inside.width;
            client_height = inside.height;
        }
        w.frame = layout_frame(kind, client_width, client_height, frame_scale, w.maximized);
        w.logical_width = whole_logical(w.frame.width);
        w.logical_height = whole_logical(w.frame.height);
    } else if (sized) {
        w.logical_width = w.configured_width;
        w.logical_height = w.configured_height;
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
}

// Both buffers at the window's size, in one shared-memory file: 0x00RRGGBB in native order is
// WL_SHM_FORMAT_XRGB8888, the canvas's own layout.
void Client::allocate(Window& w) {
    free_buffers(w);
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
    // Only the first buffer is filled: the pages of the second are not touched (and take no
    // memory) until it is needed.
    std::fill_n(static_cast<std::uint32_t*>(memory), frame / 4,
                WaylandPlatform::classic_button_face);
    w.buffers[0].touched = true;
    w.pair.reset({0, 0, w.width, w.height});
    w.frame_dirty = true;
}

void Client::destroy(Window& w) {
    if (!w.exists)
        return;
    free_buffers(w);
    if (w.viewport)
        wp_viewport_destroy(w.viewport);
    if (w.decoration)
        zxdg_toplevel_decoration_v1_destroy(w.decoration);
    if (w.toplevel)
        xdg_toplevel_destroy(w.toplevel);
    if (w.xsurface)
        xdg_surface_destroy(w.xsurface);
    if (w.surface)
        wl_surface_destroy(w.surface);
    if (pointer_window == &w)
        pointer_window = nullptr;
    if (keyboard_window == &w)
        keyboard_window = nullptr;
    const Toplevel id = w.id;
    std::erase_if(queue, [id](const Input& input) {
        return input.window == id && input.kind != Input::Kind::quit;
    });
    clicks.forget();
    w = Window{};
}

// Brings a shown window to the front where the compositor lets clients ask for that (xdg
// activation, with the serial of the input that asked for it); elsewhere the compositor's own
// order stands, and the message window, a child of the scene, is kept above it there.
void Client::activate(Window& w) {
    if (!activation || !w.surface)
        return;
    xdg_activation_token_v1*& pending = activation_tokens.at(w.id.index());
    if (pending)
        xdg_activation_token_v1_destroy(pending);
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    pending = token;
    xdg_activation_token_v1_add_listener(token, &activation_listener, this);
    if (seat && last_serial)
        xdg_activation_token_v1_set_serial(token, last_serial, seat);
    if (keyboard_window && keyboard_window->surface)
        xdg_activation_token_v1_set_surface(token, keyboard_window->surface);
    xdg_activation_token_v1_set_app_id(token, app_id);
    xdg_activation_token_v1_commit(token);
}

// ---- the platform ----------------------------------------------------------------------------

std::unique_ptr<WaylandPlatform> WaylandPlatform::open(std::string& why) {
    auto client = std::make_unique<Client>();
    if (!client->connect(why))
        return nullptr;
    return std::unique_ptr<WaylandPlatform>(new WaylandPlatform(std::move(client)));
}

WaylandPlatform::WaylandPlatform(std::unique_ptr<Client> client) : m(std::move(client)) {}

WaylandPlatform::~WaylandPlatform() = default;

void WaylandPlatform::create_window(const WindowOptions& request) {
    Window& w = m->windows.at(request.id.index());
    if (w.exists)
        return;
    w.client = m.get();
    w.id = request.id;
    w.exists = true;
    w.kind = request.kind;
    w.title = std::string(request.title);
    w.request_width = std::max(request.client_width, 1);
    w.request_height = std::max(request.client_height, 1);
    // The compositor is asked for frames below, and tells whether it draws them.
    w.server_frame = m->decorations && request.kind != WindowKind::scene;
    w.surface = wl_compositor_create_surface(m->compositor);
    w.xsurface = xdg_wm_base_get_xdg_surface(m->wm_base, w.surface);
    xdg_surface_add_listener(w.xsurface, &xsurface_listener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.xsurface);
    xdg_toplevel_add_listener(w.toplevel, &toplevel_listener, &w);
    xdg_toplevel_set_title(w.toplevel, w.title.c_str());
    xdg_toplevel_set_app_id(w.toplevel, app_id);
    if (m->fractional)
        w.viewport = wp_viewporter_get_viewport(m->viewporter, w.surface);
    else
        wl_surface_set_buffer_scale(w.surface, m->buffer_scale);
    // Frames from the compositor where it draws them, except for the borderless scene.
    if (m->decorations) {
        w.decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(m->decorations, w.toplevel);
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
        break;
    case WindowKind::inventory:
        m->set_size_hints(w);
        break;
    case WindowKind::message: {
        // A child of its owner, of a fixed size: compositors keep it above the owner, and tiling
        // ones float it. (Marking it modal takes xdg-dialog-v1, which Debian 12's
        // wayland-protocols 1.31 does not have yet.)
        m->set_size_hints(w);
        if (request.owner) {
            const Window& owner = m->windows.at(Toplevel(*request.owner).index());
            if (owner.exists && owner.toplevel)
                xdg_toplevel_set_parent(w.toplevel, owner.toplevel);
        }
        break;
    }
    }
}

void WaylandPlatform::show_window(Toplevel id) {
    Window& w = m->windows.at(id.index());
    if (!w.exists)
        return;
    if (w.shown) {
        m->activate(w);
        return;
    }
    w.shown = true;
    // The first commit, with no buffer, asks the compositor for the window's size; the first
    // buffer may only follow its answer.
    wl_surface_commit(w.surface);
    const Millis give_up = m->now() + 5000;
    while (!w.configured && m->now() < give_up)
        m->dispatch_for(static_cast<int>(give_up - m->now()));
    if (!w.configured) {
        std::fprintf(stderr,
                     "Selka: cannot show the window \"%s\" on %s: the compositor does not "
                     "answer\n",
                     w.title.c_str(), display_name().c_str());
        m->failed = true;
    }
}

void WaylandPlatform::destroy_window(Toplevel id) {
    m->destroy(m->windows.at(id.index()));
    wl_display_flush(m->display);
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
    if (!w.exists || !w.configured)
        return {};
    if (!w.memory || static_cast<std::size_t>(w.width) * w.height * 8 != w.memory_size)
        allocate(w);
    if (!w.memory)
        return {};
    // The compositor holds both: wait a little for a release, then give both up for a new pair
    // that starts from the picture on screen.
    const Millis give_up = now() + 100;
    while (!w.pair.next() && now() < give_up)
        dispatch_for(static_cast<int>(give_up - now()));
    if (!w.pair.next()) {
        const int front = w.pair.front().value_or(0);
        const std::uint32_t* on_screen = w.buffers[static_cast<std::size_t>(front)].pixels;
        const std::vector<std::uint32_t> keep(
            on_screen, on_screen + static_cast<std::size_t>(w.width) * w.height);
        const bool frame_dirty = w.frame_dirty;
        allocate(w);
        w.frame_dirty = frame_dirty;
        std::copy(keep.begin(), keep.end(), w.buffers[0].pixels);
    }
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
    wl_surface_attach(w.surface, w.buffers[static_cast<std::size_t>(*w.pair.next())].buffer, 0, 0);
    if (w.viewport)
        wp_viewport_set_destination(w.viewport, w.logical_width, w.logical_height);
    for (const PixelRect& r : rects)
        wl_surface_damage_buffer(w.surface, r.x, r.y, r.width, r.height);
    wl_surface_commit(w.surface);
    w.pair.presented(rects);
    if (wl_display_flush(display) < 0 && errno != EAGAIN)
        fault();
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

// The one wait of the program: ppoll on the display connection until events come or the instant
// is reached, with the quit signals blocked everywhere but inside it, so that one that comes
// just before the wait ends it at once.
std::optional<Input> WaylandPlatform::wait_input(std::optional<Millis> until) {
    if (m->failed)
        return Input{.kind = Input::Kind::quit};
    wl_display* display = m->display;
    sigset_t blocked, others;
    sigemptyset(&blocked);
    for (int s : quit_signals)
        sigaddset(&blocked, s);
    for (;;) {
        if (!m->queue.empty()) {
            const Input input = m->queue.front();
            m->queue.pop_front();
            return input;
        }
        // Frames whose look changed (focus, a button pressed in) are put on screen first.
        for (Window& w : m->windows)
            if (w.exists && w.shown && w.framed && w.frame_dirty && w.memory)
                m->put_on_screen(w, {});
        while (wl_display_prepare_read(display) != 0)
            m->check(wl_display_dispatch_pending(display));
        if (!m->queue.empty()) {
            wl_display_cancel_read(display);
            continue;
        }
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                m->fault();
            }
            connection.events |= POLLOUT;
        }
        timespec timeout{};
        timespec* wait_for = nullptr;
        if (until) {
            const std::int64_t left_ns =
                *until * ns_per_ms - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now() - m->epoch)
                                         .count();
            if (left_ns <= 0) {
                wl_display_cancel_read(display);
                return std::nullopt;
            }
            timeout = {static_cast<time_t>(left_ns / 1'000'000'000),
                       static_cast<long>(left_ns % 1'000'000'000)};
            wait_for = &timeout;
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &others);
        int ready = 0;
        if (!quit_asked)
            ready = ppoll(&connection, 1, wait_for, &others);
        pthread_sigmask(SIG_SETMASK, &others, nullptr);
        if (ready > 0 && (connection.revents & (POLLIN | POLLERR | POLLHUP)))
            m->check(wl_display_read_events(display));
        else
            wl_display_cancel_read(display);
        m->check(wl_display_dispatch_pending(display));
        if (quit_asked) {
            quit_asked = 0;
            return Input{.kind = Input::Kind::quit};
        }
    }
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
