#pragma once

// What the files of our Wayland client share, for them alone: the Client behind WaylandPlatform,
// with its connection and globals, its outputs, its windows (surface, two buffers, the state their
// configures gave) and its seats (pointer, keyboard, cursor), and the few constants and listeners
// that more than one file uses.

#include "platforms/wayland/input_rules.h"
#include "platforms/wayland/wayland_platform.h"
#include "ui/click_counter.h"
#include "ui/geometry.h"
#include "ui/window_frame.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <plasma-shell-client-protocol.h>
#include <signal.h>
#include <span>
#include <string>
#include <string_view>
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

constexpr const char* app_id = "io.github.selka.Selka";
// The widest and tallest buffer: a window's two share one pool, whose size is an int32, and
// 2 x 16383 x 16383 x 4 bytes still fit.
constexpr int max_buffer_side = 16383;

// The quit signals, caught while the program runs and let through only inside the wait
// (connection.cpp).
constexpr std::array<int, 3> quit_signals = {SIGINT, SIGTERM, SIGHUP};

// libwayland's last message, kept instead of printed (connection.cpp).
extern std::string wayland_log;

struct Window;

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
    WaylandPlatform::Client* client = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    int scale = 1;
    int mode_width = 0; // the current mode, in the output's pixels
    int mode_height = 0;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int logical_width = 0; // from xdg-output: the size in the desktop's logical pixels
    int logical_height = 0;
};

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
    org_kde_plasma_surface* plasma_surface = nullptr; // the scene's, on KDE Plasma
    std::vector<wl_output*> outputs; // that the surface is on (wl_surface.enter and leave)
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
    bool fullscreen = false;
    bool pending_fullscreen = false;
    FrameLayout frame;
    FramePointer frame_pointer;
    bool frame_dirty = false;
    // A press on the client area holds the pointer there until every button is up.
    bool client_grab = false;
    std::array<Buffer, 2> buffers{};
    void* memory = nullptr;
    std::size_t memory_size = 0;
    int memory_width = 0; // the buffers' size, which a configure may have left behind
    int memory_height = 0;
    BufferPair pair;
    // Drawing paced by the compositor: a commit asks for a frame callback, and what is drawn
    // before it comes is gathered in the buffer being drawn, its damage here, for one commit then.
    wl_callback* frame_callback = nullptr;
    DirtyRects held_damage;
    // A configure was acked since the last commit: the next commit carries it and goes at once.
    bool acked = false;
    // The message window was maximized or made full screen: it asks for its own size back once
    // it has committed that state.
    bool unmaximize = false;
};

// One seat of the compositor's, with its own pointer and keyboard: each seat's pointer has its
// own window under it and its own buttons, and its own cursor surface.
struct Seat {
    WaylandPlatform::Client* client = nullptr;
    std::uint32_t name = 0; // in the registry
    std::uint32_t version = 0;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* cursor_surface = nullptr;
    std::string_view cursor_shape; // the pointer's picture now: a name in the cursor theme
    Window* pointer_window = nullptr;
    Window* keyboard_window = nullptr;
    double pointer_x = 0; // logical pixels of pointer_window
    double pointer_y = 0;
    std::uint32_t pointer_enter_serial = 0;
    // The serials of the last button press and the last key press, each with the window it
    // went to. Compositors grant moves, resizes, menus and activation tokens only for the serial
    // of a press on the surface that asks (mutter refuses a release's), so releases leave
    // them alone.
    std::uint32_t press_serial = 0;
    Window* press_window = nullptr;
    std::uint32_t key_serial = 0;
    Window* key_window = nullptr;
    std::int16_t buttons_held = 0;
    std::int16_t shift = 0;
};

// The listeners that one file defines and another adds.
extern const wl_output_listener output_listener;          // outputs.cpp
extern const zxdg_output_v1_listener xdg_output_listener; // outputs.cpp
extern const wl_seat_listener seat_listener;              // seat.cpp
// The toplevel events a window of ours has no use for (window.cpp).
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t);
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*);

} // namespace wayland

using wayland::app_id;
using wayland::Buffer;
using wayland::max_buffer_side;
using wayland::Output;
using wayland::output_listener;
using wayland::quit_signals;
using wayland::Seat;
using wayland::seat_listener;
using wayland::toplevel_bounds;
using wayland::toplevel_capabilities;
using wayland::wayland_log;
using wayland::Window;
using wayland::xdg_output_listener;

struct WaylandPlatform::Client {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    // Every seat: a second seat's pointer and keyboard reach the program as the first one's do.
    std::vector<std::unique_ptr<Seat>> seats;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    xdg_activation_v1* activation = nullptr;
    org_kde_plasma_shell* plasma_shell = nullptr;
    std::vector<Output> outputs;

    wl_cursor_theme* cursor_theme = nullptr;
    wl_cursor* cursor = nullptr;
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

    // The seat whose press or key came last, and which of the two it was: a request to bring a
    // window to the front carries its serial.
    Seat* last_input_seat = nullptr;
    bool last_input_key = false;
    ClickCounter clicks;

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
    void choose_scale(const Output& o);
    void follow_scene();
    void find_usable_area();
    void load_cursor();
    void reload_cursor();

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
    std::optional<Input> wait_input(std::optional<Millis> until);

    Window* window_of(wl_surface* surface) {
        if (!surface)
            return nullptr;
        for (Window& w : windows)
            if (w.exists && w.surface == surface)
                return &w;
        return nullptr;
    }
    void push(Input input) { queue.push_back(input); }
    // Input at the seat's pointer, in pixels of the window's client area.
    Input pointer_input(const Seat& s, Input::Kind kind) const {
        const Window* pointer_window = s.pointer_window;
        Input input;
        input.kind = kind;
        input.window = pointer_window->id;
        input.x =
            to_screen(s.pointer_x) - (pointer_window->framed ? pointer_window->frame.client.x : 0);
        input.y =
            to_screen(s.pointer_y) - (pointer_window->framed ? pointer_window->frame.client.y : 0);
        input.buttons_held = s.buttons_held;
        input.shift = s.shift;
        return input;
    }

    void create_window(const WindowOptions& request);
    void show_window(Window& w);
    void set_cursor(Seat& s, std::string_view shape = "left_ptr");
    void apply_size(Window& w);
    void set_size_hints(Window& w);
    Canvas whole(Window& w);
    void give_back_spare(Window& w, const Buffer& into);
    void put_on_screen(Window& w, std::span<const PixelRect> client_rects);
    void commit(Window& w);
    void pointer_moved(Seat& s);
    void pointer_button(Seat& s, int button, bool pressed, std::uint32_t serial);
    void frame_action(Seat& s, Window& w, const FrameAction& action);
    void release(Seat& s);
    void allocate(Window& w);
    void free_buffers(Window& w);
    void destroy(Window& w);
    void activate(Window& w);
    void remake(Window& w);
};

using Client = WaylandPlatform::Client;

} // namespace selka::ui
