// A stand-in compositor for the tests of how Selka meets a compositor's refusals: it offers
// wl_compositor, wl_shm and (unless told otherwise) xdg_wm_base, accepts every request without
// acting on it, and refuses one on purpose.
//
// Usage: refusing_compositor SOCKET MODE, with XDG_RUNTIME_DIR set. MODE:
//   second-window  a protocol error on the second xdg_surface the client makes
//   no-shell       no xdg_wm_base at all
//   output-v2      no refusal, and a wl_output of version 2 as well
// It serves one client and ends when that one disconnects.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <wayland-server.h>
#include <xdg-shell-client-protocol.h>

namespace {

int xdg_surfaces = 0;
bool refuse_second_window = false;
bool done = false;

int dispatch(const void*, void* target, std::uint32_t opcode, const wl_message* message,
             wl_argument* args) {
    auto* resource = static_cast<wl_resource*>(target);
    wl_client* client = wl_resource_get_client(resource);
    // Every new object of the request gets a resource that takes requests the same way; every
    // file descriptor is closed.
    int index = 0;
    for (const char* c = message->signature; *c; ++c) {
        if (*c == '?' || (*c >= '0' && *c <= '9'))
            continue;
        if (*c == 'n' && message->types[index]) {
            wl_resource* made = wl_resource_create(
                client, message->types[index], wl_resource_get_version(resource), args[index].n);
            if (made)
                wl_resource_set_dispatcher(made, dispatch, nullptr, nullptr, nullptr);
        } else if (*c == 'h') {
            close(args[index].h);
        }
        ++index;
    }
    const std::string_view interface = wl_resource_get_class(resource);
    if (refuse_second_window && interface == "xdg_wm_base" && opcode == 2 && ++xdg_surfaces == 2) {
        wl_resource_post_error(resource, XDG_WM_BASE_ERROR_ROLE, "refused on purpose");
        return 0;
    }
    if (std::string_view(message->name) == "destroy")
        wl_resource_destroy(resource);
    return 0;
}

void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, static_cast<const wl_interface*>(data), version, id);
    if (resource)
        wl_resource_set_dispatcher(resource, dispatch, nullptr, nullptr, nullptr);
}

// libwayland-server's own word on the client it cut off is no part of the test's output.
void quiet(const char*, va_list) {}

void client_gone(wl_listener*, void*) {
    done = true;
}
wl_listener gone_listener{{}, client_gone};

void client_created(wl_listener*, void* data) {
    wl_client_add_destroy_listener(static_cast<wl_client*>(data), &gone_listener);
}
wl_listener created_listener{{}, client_created};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: refusing_compositor SOCKET second-window|no-shell|output-v2\n");
        return 2;
    }
    const std::string_view mode = argv[2];
    refuse_second_window = mode == "second-window";
    wl_log_set_handler_server(quiet);
    wl_display* display = wl_display_create();
    if (!display || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "refusing_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_global_create(display, &wl_compositor_interface, 4, (void*)&wl_compositor_interface, bind);
    wl_global_create(display, &wl_shm_interface, 1, (void*)&wl_shm_interface, bind);
    if (mode != "no-shell")
        wl_global_create(display, &xdg_wm_base_interface, 4, (void*)&xdg_wm_base_interface, bind);
    if (mode == "output-v2")
        wl_global_create(display, &wl_output_interface, 2, (void*)&wl_output_interface, bind);
    wl_display_add_client_created_listener(display, &created_listener);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    while (!done) {
        wl_display_flush_clients(display);
        wl_event_loop_dispatch(loop, -1);
    }
    wl_display_destroy(display);
    return 0;
}
