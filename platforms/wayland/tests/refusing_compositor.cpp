// A stand-in compositor for the tests of how Selka meets a compositor: it offers wl_compositor,
// wl_shm, (unless told otherwise) xdg_wm_base and, in the modes that play, a seat with a pointer
// of its own. It draws nothing, accepts every request it does not check, and keeps the rules a
// real compositor enforces on the ones it does: a pool's size, a buffer inside its pool, and a
// maximized window's size.
//
// Usage: refusing_compositor SOCKET MODE, with XDG_RUNTIME_DIR set. MODE:
//   second-window  a protocol error on the second xdg_surface the client makes
//   no-shell       no xdg_wm_base at all
//   held           a 640x480 output; both of the scene's buffers are held, and while the client
//                  waits for one, a configure makes the scene 4096x3072 and the buffer on
//                  screen is released
//   huge           an output of 20000x20000, larger than shared memory can hold
//   road           a 1024x768 output whose pointer hovers the scene back and forth, rests, and
//                  plays the road to the message window; frame callbacks every 16 ms; the
//                  message window is maximized, then made full screen, then closed once it
//                  has its own size back
//   hidden         the road, with no frame callback ever, as for a surface out of sight
//   output-v2      a wl_output of version 2 as well; the scene is closed once it is drawn
// What it saw goes to stdout, one line each. It serves one client and ends when that one
// disconnects.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>
#include <xdg-shell-client-protocol.h>

namespace {

std::string_view mode;
int xdg_surfaces = 0;
bool done = false;
wl_display* display = nullptr;
wl_event_loop* loop = nullptr;
std::uint32_t next_serial = 1;
pid_t client_pid = 0;
int window_buffers = 0; // committed to the windows
int requests = 0;

struct Configure {
    std::uint32_t serial = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool fullscreen = false;
};

struct Surface {
    wl_resource* surface = nullptr;
    wl_resource* xsurface = nullptr;
    wl_resource* toplevel = nullptr;
    std::string title;
    wl_resource* attached = nullptr;
    bool attaching = false;
    wl_resource* current = nullptr;
    std::vector<wl_resource*> callbacks_asked;     // with the next commit
    std::vector<wl_resource*> callbacks_committed; // due at the next frame
    bool configured = false;
    std::vector<Configure> sent;
    Configure acked;
    int width = 0; // of the buffer committed last
    int height = 0;
    int commits = 0; // with a buffer
    bool maximized_drawn = false;
    bool fullscreen_drawn = false;
    bool fullscreen_left = false; // committed out of full screen after it was drawn in it
};
std::vector<std::unique_ptr<Surface>> surfaces;
std::map<wl_resource*, std::pair<int, int>> buffers;
std::map<wl_resource*, std::int32_t> pools;
wl_resource* wm_base = nullptr;
wl_resource* pointer = nullptr;
Surface* pointer_surface = nullptr;

Surface* find(wl_resource* resource) {
    for (auto& s : surfaces)
        if (resource &&
            (s->surface == resource || s->xsurface == resource || s->toplevel == resource))
            return s.get();
    return nullptr;
}
Surface* titled(std::string_view title) {
    for (auto& s : surfaces)
        if (s->toplevel && s->title == title)
            return s.get();
    return nullptr;
}

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1'000'000);
}

// The client's context switches so far: each wake-up of a process that sleeps is one.
long wake_ups() {
    std::ifstream status("/proc/" + std::to_string(client_pid) + "/status");
    std::string line;
    long n = 0;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:") ||
            line.starts_with("nonvoluntary_ctxt_switches:"))
            n += std::stol(line.substr(line.find(':') + 1));
    return n;
}

void forget(wl_resource* resource) {
    buffers.erase(resource);
    pools.erase(resource);
    if (resource == wm_base)
        wm_base = nullptr;
    if (resource == pointer)
        pointer = nullptr;
    for (auto& s : surfaces) {
        for (wl_resource** r : {&s->surface, &s->xsurface, &s->toplevel, &s->attached, &s->current})
            if (*r == resource)
                *r = nullptr;
        std::erase(s->callbacks_asked, resource);
        std::erase(s->callbacks_committed, resource);
        if (!s->surface && pointer_surface == s.get())
            pointer_surface = nullptr;
    }
}

// ---- what the stand-in sends --------------------------------------------------------------

// xdg_toplevel.configure and xdg_surface.configure.
void configure(Surface& s, int width, int height, bool maximized, bool fullscreen = false) {
    if (!s.toplevel || !s.xsurface)
        return;
    wl_array states;
    wl_array_init(&states);
    auto add = [&states](std::uint32_t state) {
        *static_cast<std::uint32_t*>(wl_array_add(&states, sizeof state)) = state;
    };
    add(XDG_TOPLEVEL_STATE_ACTIVATED);
    if (maximized)
        add(XDG_TOPLEVEL_STATE_MAXIMIZED);
    if (fullscreen)
        add(XDG_TOPLEVEL_STATE_FULLSCREEN);
    wl_resource_post_event(s.toplevel, 0, width, height, &states);
    wl_array_release(&states);
    const std::uint32_t serial = next_serial++;
    s.sent.push_back({serial, width, height, maximized, fullscreen});
    wl_resource_post_event(s.xsurface, 0, serial);
}

void pointer_at(Surface& s, double x, double y) {
    if (!pointer || !s.surface)
        return;
    if (pointer_surface != &s) {
        if (pointer_surface && pointer_surface->surface)
            wl_pointer_send_leave(pointer, next_serial++, pointer_surface->surface);
        wl_pointer_send_enter(pointer, next_serial++, s.surface, wl_fixed_from_double(x),
                              wl_fixed_from_double(y));
        pointer_surface = &s;
    } else {
        wl_pointer_send_motion(pointer, now_ms(), wl_fixed_from_double(x), wl_fixed_from_double(y));
    }
    wl_pointer_send_frame(pointer);
}
void button(bool pressed) {
    if (!pointer)
        return;
    wl_pointer_send_button(pointer, next_serial++, now_ms(), 0x110 /* BTN_LEFT */,
                           pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                   : WL_POINTER_BUTTON_STATE_RELEASED);
    wl_pointer_send_frame(pointer);
}
void click() {
    button(true);
    button(false);
}

// Frame callbacks: every 16 ms, each one committed is done.
int frame_scene_dones = 0;
wl_event_source* frame_timer = nullptr;
int on_frame_timer(void*) {
    for (auto& s : surfaces) {
        if (mode == "hidden")
            break;
        const std::vector<wl_resource*> due = std::move(s->callbacks_committed);
        s->callbacks_committed.clear();
        for (wl_resource* callback : due) {
            wl_callback_send_done(callback, now_ms());
            wl_resource_destroy(callback);
            if (s->title == "Form1")
                ++frame_scene_dones;
        }
    }
    wl_event_source_timer_update(frame_timer, 16);
    return 0;
}

// ---- the plays ----------------------------------------------------------------------------

// A play is a list of steps run in turn, each at least `after` ms after the last; a step that
// returns false is tried again 5 ms later.
struct Step {
    int after;
    std::function<bool()> run;
};
std::vector<Step> play;
std::size_t play_at = 0;
wl_event_source* play_timer = nullptr;
int on_play_timer(void*) {
    if (done || play_at >= play.size())
        return 0;
    if (!play[play_at].run()) {
        wl_event_source_timer_update(play_timer, 5);
        return 0;
    }
    ++play_at;
    if (play_at < play.size())
        wl_event_source_timer_update(play_timer, std::max(1, play[play_at].after));
    return 0;
}
void start_play() {
    if (!play.empty() && !play_timer) {
        play_timer = wl_event_loop_add_timer(loop, on_play_timer, nullptr);
        wl_event_source_timer_update(play_timer, std::max(1, play.front().after));
    }
}

int output_width() {
    return mode == "huge" ? 20000 : mode == "held" ? 640 : 1024;
}
int output_height() {
    return mode == "huge" ? 20000 : mode == "held" ? 480 : 768;
}

// Places in the scene at scale 1: on the board, and on the water.
constexpr double board_x = 583, board_y = 247, water_x = 300, water_y = 300;

void held_play() {
    auto scene = [] {
        return titled("Form1");
    };
    auto commits = [scene](int n) {
        return scene() && scene()->commits >= n;
    };
    play = {
        // Two pictures, one in each buffer, neither ever released.
        {0,
         [=] {
             return commits(1) && (pointer_at(*scene(), board_x, board_y), true);
         }},
        {0,
         [=] {
             return commits(2) && (pointer_at(*scene(), water_x, water_y), true);
         }},
        // The client waits for a buffer now; a configure comes in the wait, then the release of
        // the buffer on screen, which the client may only draw into at the old size.
        {30,
         [=] {
             configure(*scene(), 4096, 3072, true);
             if (scene()->current)
                 wl_buffer_send_release(scene()->current);
             std::printf("configured 4096 x 3072 while both buffers are held\n");
             return true;
         }},
        {0,
         [=] {
             if (!scene() || scene()->width != 4096)
                 return false;
             std::printf("drawn at %d x %d\n", scene()->width, scene()->height);
             wl_resource_post_event(scene()->toplevel, 1); // close
             return true;
         }},
    };
}

// The scene closed as soon as it is drawn: the client ends, and lets go of its objects.
void close_play() {
    play = {{0, [] {
                 Surface* scene = titled("Form1");
                 if (!scene || scene->commits < 1)
                     return false;
                 wl_resource_post_event(scene->toplevel, 1); // close
                 return true;
             }}};
}

int hover_commits = 0, hover_dones = 0, ride_commits = 0;
long idle_wake_ups = 0;
int idle_requests = 0;
Configure message_size;

void road_play() {
    auto scene = [] {
        return titled("Form1");
    };
    auto inventory = [] {
        return titled("Inventory");
    };
    auto message = [] {
        return titled("Selka");
    };
    auto shown = [](Surface* s) {
        return s && s->commits > 0;
    };
    play.push_back({0, [=] {
                        return shown(scene()) && (pointer_at(*scene(), 400, 300), true);
                    }});
    play.push_back({10, [=] {
                        if (!scene())
                            return false;
                        hover_commits = scene()->commits;
                        hover_dones = frame_scene_dones;
                        return true;
                    }});
    // Back and forth between the board and the water, every 2 ms for 400 ms.
    for (int i = 0; i < 200; ++i)
        play.push_back({2, [=] {
                            pointer_at(*scene(), i % 2 ? water_x : board_x,
                                       i % 2 ? water_y : board_y);
                            return true;
                        }});
    play.push_back({100, [=] {
                        hover_commits = scene()->commits - hover_commits;
                        hover_dones = frame_scene_dones - hover_dones;
                        std::printf("hovering: %d commits, %d frame callbacks\n", hover_commits,
                                    hover_dones);
                        idle_wake_ups = wake_ups();
                        idle_requests = requests;
                        return true;
                    }});
    play.push_back({1000, [=] {
                        std::printf("idle for 1 s: %ld wake-ups, %d requests\n",
                                    wake_ups() - idle_wake_ups, requests - idle_requests);
                        return true;
                    }});
    // The pick-up: a click and a double click on the board, then a click on "Inventory".
    play.push_back({0, [=] {
                        return pointer_at(*scene(), board_x, board_y), true;
                    }});
    play.push_back({20, [=] {
                        return click(), true;
                    }});
    play.push_back({600, [=] {
                        return click(), true;
                    }});
    play.push_back({80, [=] {
                        return click(), true;
                    }});
    play.push_back({100, [=] {
                        return pointer_at(*scene(), 588, 468), true;
                    }});
    play.push_back({600, [=] {
                        return click(), true;
                    }});
    // The board in the inventory, in its frame (4 pixels, and 23 of title bar above): the ride.
    play.push_back({0, [=] {
                        return shown(inventory()) && (pointer_at(*inventory(), 55, 66), true);
                    }});
    play.push_back({20, [=] {
                        click();
                        ride_commits = scene()->commits;
                        return true;
                    }});
    // The message window: maximized, which it answers at that size, then its own size back.
    play.push_back({0, [=] {
                        if (!shown(message()))
                            return false;
                        std::printf("during the ride: %d commits of the scene\n",
                                    scene()->commits - ride_commits);
                        message_size = {0, message()->width, message()->height, false};
                        configure(*message(), 1024, 736, true);
                        return true;
                    }});
    play.push_back({0, [=] {
                        if (!message() || !message()->maximized_drawn)
                            return false;
                        std::printf("message window maximized: drawn at 1024 x 736\n");
                        return true;
                    }});
    play.push_back({0, [=] {
                        if (!message() || message()->width != message_size.width ||
                            message()->height != message_size.height)
                            return false;
                        std::printf("message window back at its own size\n");
                        configure(*message(), 1024, 768, false, true);
                        return true;
                    }});
    // Then full screen, where it may stay smaller, and asks to leave it.
    play.push_back({0, [=] {
                        if (!message() || !message()->fullscreen_left)
                            return false;
                        std::printf("message window out of full screen at %d x %d\n",
                                    message()->width, message()->height);
                        wl_resource_post_event(message()->toplevel, 1); // close
                        return true;
                    }});
}

void committed(Surface& s) {
    s.callbacks_committed.insert(s.callbacks_committed.end(), s.callbacks_asked.begin(),
                                 s.callbacks_asked.end());
    s.callbacks_asked.clear();
    if (s.toplevel && !s.configured) {
        // The first commit, without a buffer, asks for the size: the probe and the scene are
        // maximized over the whole output, the others choose their own.
        s.configured = true;
        if (s.title.empty() || s.title == "Form1")
            configure(s, output_width(), output_height(), true);
        else
            configure(s, 0, 0, false);
        return;
    }
    if (!s.attaching)
        return;
    s.attaching = false;
    if (!s.attached)
        return;
    const auto [width, height] = buffers[s.attached];
    if (s.acked.maximized && (width != s.acked.width || height != s.acked.height)) {
        if (wm_base)
            wl_resource_post_error(wm_base, XDG_WM_BASE_ERROR_INVALID_SURFACE_STATE,
                                   "xdg_surface geometry (%d x %d) does not match the configured "
                                   "maximized state (%d x %d)",
                                   width, height, s.acked.width, s.acked.height);
        return;
    }
    if (s.current && s.current != s.attached && mode != "held")
        wl_buffer_send_release(s.current);
    if (s.acked.fullscreen && (width > s.acked.width || height > s.acked.height)) {
        if (wm_base)
            wl_resource_post_error(wm_base, XDG_WM_BASE_ERROR_INVALID_SURFACE_STATE,
                                   "xdg_surface geometry (%d x %d) exceeds the configured "
                                   "fullscreen state (%d x %d)",
                                   width, height, s.acked.width, s.acked.height);
        return;
    }
    if (s.acked.maximized)
        s.maximized_drawn = true;
    if (s.acked.fullscreen)
        s.fullscreen_drawn = true;
    else if (s.fullscreen_drawn)
        s.fullscreen_left = true;
    s.current = s.attached;
    s.width = width;
    s.height = height;
    ++s.commits;
    ++window_buffers;
    if (s.commits == 1 && s.title == "Form1")
        start_play();
}

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message,
             wl_argument* args);

void destroyed(wl_resource* resource) {
    forget(resource);
}

wl_resource* make(wl_client* client, const wl_interface* interface, int version, std::uint32_t id) {
    wl_resource* made = wl_resource_create(client, interface, version, id);
    if (made)
        wl_resource_set_dispatcher(made, dispatch, nullptr, nullptr, destroyed);
    return made;
}

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message,
             wl_argument* args) {
    auto* resource = static_cast<wl_resource*>(target);
    wl_client* client = wl_resource_get_client(resource);
    ++requests;
    // Every new object of the request gets a resource that takes requests the same way; every
    // file descriptor is closed.
    std::vector<wl_resource*> made;
    int index = 0;
    for (const char* c = message->signature; *c; ++c) {
        if (*c == '?' || (*c >= '0' && *c <= '9'))
            continue;
        made.push_back(nullptr);
        if (*c == 'n' && message->types[index])
            made.back() = make(client, message->types[index], wl_resource_get_version(resource),
                               args[index].n);
        else if (*c == 'h')
            close(args[index].h);
        ++index;
    }
    const std::string_view interface = wl_resource_get_class(resource);
    const std::string_view name = message->name;
    auto object = [&](int i) {
        return reinterpret_cast<wl_resource*>(args[i].o);
    };
    if (interface == "xdg_wm_base" && opcode == 2 && ++xdg_surfaces == 2 &&
        mode == "second-window") {
        wl_resource_post_error(resource, XDG_WM_BASE_ERROR_ROLE, "refused on purpose");
        return 0;
    }
    if (interface == "wl_compositor" && name == "create_surface") {
        surfaces.push_back(std::make_unique<Surface>());
        surfaces.back()->surface = made[0];
    } else if (interface == "xdg_wm_base" && name == "get_xdg_surface") {
        if (Surface* s = find(object(1)))
            s->xsurface = made[0];
    } else if (interface == "xdg_surface" && name == "get_toplevel") {
        if (Surface* s = find(resource))
            s->toplevel = made[0];
    } else if (interface == "xdg_surface" && name == "ack_configure") {
        if (Surface* s = find(resource))
            for (const Configure& c : s->sent)
                if (c.serial == args[0].u)
                    s->acked = c;
    } else if (interface == "xdg_toplevel" && name == "set_title") {
        if (Surface* s = find(resource))
            s->title = args[0].s ? args[0].s : "";
    } else if (interface == "xdg_toplevel" && name == "unset_maximized") {
        // As a desktop does, the window gets the size it had before; but, as weston does, only
        // once it has committed the maximized state: before that, it is not maximized yet.
        if (Surface* s = find(resource)) {
            if (s->maximized_drawn) {
                std::printf("%s asks to be unmaximized\n", s->title.c_str());
                configure(*s, 0, 0, false);
            } else {
                std::printf("%s asks to be unmaximized before it is\n", s->title.c_str());
            }
        }
    } else if (interface == "xdg_toplevel" && name == "unset_fullscreen") {
        if (Surface* s = find(resource)) {
            if (s->fullscreen_drawn) {
                std::printf("%s asks to leave full screen\n", s->title.c_str());
                configure(*s, 0, 0, false);
            } else {
                std::printf("%s asks to leave full screen before it is in it\n", s->title.c_str());
            }
        }
    } else if (interface == "wl_surface") {
        Surface* s = find(resource);
        if (s && name == "attach") {
            s->attached = object(0);
            s->attaching = true;
        } else if (s && name == "frame") {
            s->callbacks_asked.push_back(made[0]);
        } else if (s && name == "commit") {
            committed(*s);
        }
    } else if (interface == "wl_shm" && name == "create_pool") {
        if (args[2].i <= 0) {
            wl_resource_post_error(resource, WL_SHM_ERROR_INVALID_STRIDE, "invalid size (%d)",
                                   args[2].i);
            return 0;
        }
        pools[made[0]] = args[2].i;
    } else if (interface == "wl_shm_pool" && name == "create_buffer") {
        const std::int64_t offset = args[1].i, width = args[2].i, height = args[3].i,
                           stride = args[4].i;
        if (width <= 0 || height <= 0 || offset < 0 || stride < width * 4 ||
            offset + stride * height > pools[resource]) {
            wl_resource_post_error(resource, WL_SHM_ERROR_INVALID_STRIDE,
                                   "invalid width, height or stride");
            return 0;
        }
        buffers[made[0]] = {static_cast<int>(width), static_cast<int>(height)};
    } else if (interface == "wl_shm_pool" && name == "resize") {
        pools[resource] = args[0].i;
    } else if (interface == "wl_seat" && name == "get_pointer") {
        pointer = made[0];
    }
    if (name == "destroy" || name == "release")
        wl_resource_destroy(resource);
    return 0;
}

void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    const auto* interface = static_cast<const wl_interface*>(data);
    wl_resource* resource = make(client, interface, static_cast<int>(version), id);
    if (!resource)
        return;
    if (interface == &xdg_wm_base_interface)
        wm_base = resource;
    if (interface == &wl_seat_interface)
        wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_POINTER);
}

// libwayland-server's own word on the client it cut off is no part of the test's output.
void quiet(const char*, va_list) {}

void client_gone(wl_listener*, void*) {
    done = true;
}
wl_listener gone_listener{{}, client_gone};

void client_created(wl_listener*, void* data) {
    auto* client = static_cast<wl_client*>(data);
    wl_client_get_credentials(client, &client_pid, nullptr, nullptr);
    wl_client_add_destroy_listener(client, &gone_listener);
}
wl_listener created_listener{{}, client_created};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: refusing_compositor SOCKET "
                             "second-window|no-shell|held|huge|road|hidden|output-v2\n");
        return 2;
    }
    mode = argv[2];
    setvbuf(stdout, nullptr, _IOLBF, 0);
    wl_log_set_handler_server(quiet);
    display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "refusing_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_global_create(display, &wl_compositor_interface, 4, (void*)&wl_compositor_interface, bind);
    wl_global_create(display, &wl_shm_interface, 1, (void*)&wl_shm_interface, bind);
    if (mode != "no-shell")
        wl_global_create(display, &xdg_wm_base_interface, 4, (void*)&xdg_wm_base_interface, bind);
    if (mode == "held" || mode == "road" || mode == "hidden")
        wl_global_create(display, &wl_seat_interface, 5, (void*)&wl_seat_interface, bind);
    if (mode == "output-v2") {
        wl_global_create(display, &wl_output_interface, 2, (void*)&wl_output_interface, bind);
        close_play();
    }
    if (mode == "held")
        held_play();
    else if (mode == "road" || mode == "hidden")
        road_play();
    wl_display_add_client_created_listener(display, &created_listener);
    loop = wl_display_get_event_loop(display);
    frame_timer = wl_event_loop_add_timer(loop, on_frame_timer, nullptr);
    wl_event_source_timer_update(frame_timer, 16);
    while (!done) {
        wl_display_flush_clients(display);
        wl_event_loop_dispatch(loop, -1);
    }
    std::printf("buffers committed to windows: %d\n", window_buffers);
    wl_display_destroy(display);
    return 0;
}
