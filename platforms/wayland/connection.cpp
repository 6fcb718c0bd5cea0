// The connection to the compositor: the registry and the globals it binds, libwayland's messages
// and a lost display, the quit signals, and the display's wait (the one wait of the program).

#include "platforms/wayland/client.h"

#include <cstdarg>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace selka::ui {

namespace wayland {

// libwayland's last message, kept instead of printed: a protocol error is told in a line of ours.
std::string wayland_log;

} // namespace wayland

namespace {

// libwayland calls this for a message it logs, and a later one replaces an earlier one. The
// "error: " prefix and the trailing newlines go because closed_why, connect and fault put the text
// into a line of their own: "error: bad size\n" is kept as "bad size". Text beyond 511 characters
// is cut off.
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

constexpr std::int64_t ns_per_ms = 1'000'000;

// The quit signals, caught while the program runs and let through only inside the wait.
volatile sig_atomic_t quit_asked = 0;
// Only sets the flag, since little else is allowed in a signal handler. wait_input reads and
// clears it, so several signals before that make one quit.
void on_quit_signal(int) {
    quit_asked = 1;
}

// Leaves by write and _exit, so no destructor runs and nothing more is asked of the dead
// connection. The length leaves out the string's closing null.
[[noreturn]] void lost_display() {
    static constexpr char line[] = "Selka: lost the connection to the display\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(1);
}

// The answer is only buffered here and leaves with the next flush. Pings are handled only while
// events are dispatched, so long work between waits delays it.
void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wm_base_listener = {wm_base_ping};

// ---- globals ---------------------------------------------------------------------------------

template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    // Asking for more than the compositor offers is a protocol error, and more than `wanted` could
    // bring events our listeners have no handlers for. A seat offered at version 7 is bound at 5,
    // one offered at 3 stays at 3. T must be the type that `interface` describes.
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

// Runs for the globals present at connect and for those that appear later. Of most interfaces the
// first offer is taken and later ones are ignored; seats and outputs are collected.
void registry_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* c = static_cast<Client*>(data);
    const std::string_view i = interface;
    // commit calls wl_surface_damage_buffer, which surfaces have only from version 4. An older
    // compositor leaves the pointer null, and connect then refuses it.
    if (i == wl_compositor_interface.name && version >= 4 && !c->compositor) {
        c->compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (i == wl_shm_interface.name && !c->shm) {
        c->shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (i == xdg_wm_base_interface.name && !c->wm_base) {
        c->wm_base = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 4);
        xdg_wm_base_add_listener(c->wm_base, &wm_base_listener, c);
    } else if (i == wl_seat_interface.name) {
        // Held by pointer because the listener is given the Seat's address, which must stay the
        // same when the vector grows or another seat is erased.
        auto& s = c->seats.emplace_back(std::make_unique<Seat>());
        s->client = c;
        s->name = name;
        s->version = std::min(version, 5u);
        s->seat = bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(s->seat, &seat_listener, s.get());
    } else if (i == wl_output_interface.name) {
        // Only the first output allocates here; later calls find the room already there. Once it
        // is full, a further output is ignored.
        c->outputs.reserve(16);
        if (c->outputs.size() == c->outputs.capacity())
            return; // the listeners keep pointers into the vector
        Output& o = c->outputs.emplace_back();
        o.client = c;
        // Version 3 for release; an output of version 2 is let go of on our side alone.
        o.output = bind<wl_output>(registry, name, wl_output_interface, version, 3);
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
    } else if (i == org_kde_plasma_shell_interface.name && version >= 2 && !c->plasma_shell) {
        // Version 2 for set_skip_taskbar.
        c->plasma_shell =
            bind<org_kde_plasma_shell>(registry, name, org_kde_plasma_shell_interface, version, 2);
    }
}
// A seat that goes (its devices unplugged, or a seat removed from the desktop) is let go of.
void registry_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* c = static_cast<Client*>(data);
    for (auto at = c->seats.begin(); at != c->seats.end(); ++at) {
        if ((*at)->name != name)
            continue;
        // Before the erase, which frees the Seat that release still works on. The loop must end
        // there too, as the erase invalidates the iterator.
        c->release(**at);
        c->seats.erase(at);
        return;
    }
}
const wl_registry_listener registry_listener = {registry_global, registry_global_remove};

} // namespace

// ---- the client ------------------------------------------------------------------------------

bool Client::connect(std::string& why) {
    // Set before connecting, so that a message about a failed connection is caught as well.
    // Clearing the log keeps an earlier message from being given as the reason.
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
    // These three are indispensable; the other globals are optional and stay null where they are
    // not offered.
    if (!compositor || !shm || !wm_base) {
        why = "the compositor offers no xdg-shell windows in shared memory";
        return false;
    }
    if (output_manager)
        for (Output& o : outputs) {
            // Done after the roundtrip rather than in registry_global, because the manager may be
            // announced later than the outputs.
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
    // A signal left over from an earlier client must not end this one at its first wait.
    quit_asked = 0;
    signals_caught = true;
    for (std::size_t i = 0; i < quit_signals.size(); ++i) {
        // The old action is saved in the same call, for the destructor to put back.
        sigaction(quit_signals[i], &action, &previous_actions[i]);
        // A program started in the background of a script has SIGINT ignored: it stays so.
        if (quit_signals[i] == SIGINT && previous_actions[i].sa_handler == SIG_IGN)
            sigaction(SIGINT, &previous_actions[i], nullptr);
    }

    if (!outputs.empty())
        choose_scale(outputs.front());
    find_usable_area();
    load_cursor();
    return true;
}

// Windows and seats go first, while the globals and the connection they were made from still
// exist; the display goes last, after its proxies.
Client::~Client() {
    for (Window& w : windows)
        destroy(w);
    for (auto& s : seats)
        release(*s);
    if (cursor_theme)
        wl_cursor_theme_destroy(cursor_theme);
    for (Output& o : outputs) {
        if (o.xdg_output)
            zxdg_output_v1_destroy(o.xdg_output);
        // The release request exists only from version 3, and sending it to an older output would
        // be a protocol error.
        if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o.output);
        else
            wl_output_destroy(o.output);
    }
    for (xdg_activation_token_v1* token : activation_tokens)
        if (token)
            xdg_activation_token_v1_destroy(token);
    if (activation)
        xdg_activation_v1_destroy(activation);
    if (plasma_shell)
        org_kde_plasma_shell_destroy(plasma_shell);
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
        // The requests made above are only buffered, and disconnecting does not send them.
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    if (signals_caught)
        for (std::size_t i = 0; i < quit_signals.size(); ++i)
            sigaction(quit_signals[i], &previous_actions[i], nullptr);
}

// EPROTO means that the compositor reported a protocol error, which is worth its own message; any
// other error is told as a lost display.
void Client::fault() const {
    const int error = wl_display_get_error(display);
    if (error != EPROTO)
        lost_display();
    // The compositor refused a request of ours and closed the connection; libwayland logged why.
    std::fprintf(stderr, "Selka: %s closed the connection: %s\n",
                 WaylandPlatform::display_name().c_str(),
                 wayland_log.empty() ? "a protocol error" : wayland_log.c_str());
    // _exit does not flush stdio.
    std::fflush(stderr);
    _exit(1);
}

// Makes one pass and may return early or without any event handled, so a caller with a condition
// to meet loops, as whole does. Input that arrives is queued for wait_input.
void Client::dispatch_for(int timeout_ms) {
    // prepare_read fails while events are still queued, so they are handled first. Once it
    // succeeds, it must be matched by a read or a cancel.
    while (wl_display_prepare_read(display) != 0)
        check(wl_display_dispatch_pending(display));
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            fault();
        }
        // The socket is full and some requests remain buffered: wake when it takes more, and let a
        // later flush send them.
        connection.events |= POLLOUT;
    }
    // A quit signal may interrupt this poll. That counts as nothing to read, and the flag stays
    // set for wait_input.
    const int ready = poll(&connection, 1, timeout_ms);
    if (ready > 0 && (connection.revents & (POLLIN | POLLERR | POLLHUP)))
        check(wl_display_read_events(display));
    else
        wl_display_cancel_read(display);
    check(wl_display_dispatch_pending(display));
}

// The one wait of the program: ppoll on the display connection until events come or the instant
// is reached, with the quit signals blocked everywhere but inside it, so that one that comes
// just before the wait ends it at once.
std::optional<Input> Client::wait_input(std::optional<Millis> until) {
    // Set when a window cannot be shown, as in allocate; no wait follows, and the caller gets a
    // quit on each call.
    if (failed)
        return Input{.kind = Input::Kind::quit};
    sigset_t blocked, others;
    sigemptyset(&blocked);
    for (int s : quit_signals)
        sigaddset(&blocked, s);
    for (;;) {
        // Queued input comes before both the deadline and a quit signal, one per call.
        if (!queue.empty()) {
            const Input input = queue.front();
            queue.pop_front();
            return input;
        }
        // Frames whose look changed (focus, a button pressed in) are put on screen first.
        for (Window& w : windows)
            if (w.exists && w.shown && w.framed && w.frame_dirty && w.memory)
                put_on_screen(w, {});
        while (wl_display_prepare_read(display) != 0)
            check(wl_display_dispatch_pending(display));
        // Drawing a frame or dispatching above may have queued input. Sleeping now would leave it
        // lying until some other event came.
        if (!queue.empty()) {
            wl_display_cancel_read(display);
            continue;
        }
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        // Requests must leave before the sleep, or the compositor could not answer what it has not
        // received.
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                fault();
            }
            connection.events |= POLLOUT;
        }
        timespec timeout{};
        timespec* wait_for = nullptr;
        if (until) {
            // Counted in nanoseconds because now() rounds down. With `until` at 250 and 249.4 ms
            // gone, 600,000 ns are left, where whole milliseconds would give 1 ms.
            const std::int64_t left_ns =
                *until * ns_per_ms - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now() - epoch)
                                         .count();
            if (left_ns <= 0) {
                wl_display_cancel_read(display);
                return std::nullopt;
            }
            // The nanosecond part must stay below one second: 2,500,000,000 ns becomes 2 s and
            // 500,000,000 ns.
            timeout = {static_cast<time_t>(left_ns / 1'000'000'000),
                       static_cast<long>(left_ns % 1'000'000'000)};
            wait_for = &timeout;
        }
        // Blocked before the flag is tested: a signal that comes between the test and the sleep
        // stays pending, and ppoll, which swaps in the old mask as it starts to wait, is
        // interrupted by it.
        pthread_sigmask(SIG_BLOCK, &blocked, &others);
        int ready = 0;
        if (!quit_asked)
            ready = ppoll(&connection, 1, wait_for, &others);
        // A signal still pending is delivered here, in time for the test of the flag below.
        pthread_sigmask(SIG_SETMASK, &others, nullptr);
        if (ready > 0 && (connection.revents & (POLLIN | POLLERR | POLLHUP)))
            check(wl_display_read_events(display));
        else
            wl_display_cancel_read(display);
        // Handlers put input in the queue, and the next pass returns it; a timeout is likewise
        // noticed there, when no time is left.
        check(wl_display_dispatch_pending(display));
        if (quit_asked) {
            // Cleared so that one signal gives one quit. Input queued meanwhile stays for the next
            // call.
            quit_asked = 0;
            return Input{.kind = Input::Kind::quit};
        }
    }
}

} // namespace selka::ui
