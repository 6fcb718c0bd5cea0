// An LD_PRELOAD shim that notes when a Wayland client has first put a frame on screen: the
// first wl_surface.commit after a wl_surface.attach of a buffer, whoever makes it (the program's
// own Wayland layer, or Mesa's EGL under SDL's renderer). Like the first-frame probe, it takes the
// instant of exec from SELKA_BENCH_EXEC_NS and appends "<ns from exec to then>\n" to the file
// named by SELKA_BENCH_FRAME_LOG.
//
// libwayland-client's generated request stubs all call wl_proxy_marshal_flags, which is
// variadic; the shim reads the arguments by the request's signature, as libwayland does, and
// hands them on to wl_proxy_marshal_array_flags. It needs libc alone; libwayland's headers only
// give it the types.

#define _GNU_SOURCE
#include "frame_log.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client-core.h>
#include <wayland-util.h>

#define MAX_ARGS 20

// wl_surface's requests attach (1) and commit (6).
enum { surface_attach = 1, surface_commit = 6 };

static int g_attached;
static int g_noted;

static void note(void) {
    g_noted = 1;
    log_frame_time();
}

struct wl_proxy* wl_proxy_marshal_flags(struct wl_proxy* proxy, uint32_t opcode,
                                        const struct wl_interface* interface, uint32_t version,
                                        uint32_t flags, ...) {
    static struct wl_proxy* (*real)(struct wl_proxy*, uint32_t, const struct wl_interface*,
                                    uint32_t, uint32_t, union wl_argument*);
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "wl_proxy_marshal_array_flags");

    const struct wl_interface* target = *(const struct wl_interface* const*)proxy;
    const char* signature = target->methods[opcode].signature;
    union wl_argument args[MAX_ARGS];
    memset(args, 0, sizeof args);
    va_list ap;
    va_start(ap, flags);
    int n = 0;
    for (const char* c = signature; *c && n < MAX_ARGS; ++c) {
        switch (*c) {
        case 'i':
            args[n++].i = va_arg(ap, int32_t);
            break;
        case 'u':
            args[n++].u = va_arg(ap, uint32_t);
            break;
        case 'f':
            args[n++].f = va_arg(ap, wl_fixed_t);
            break;
        case 's':
            args[n++].s = va_arg(ap, const char*);
            break;
        case 'o':
            args[n++].o = va_arg(ap, struct wl_object*);
            break;
        case 'n':
            args[n++].o = va_arg(ap, struct wl_object*);
            break;
        case 'a':
            args[n++].a = va_arg(ap, struct wl_array*);
            break;
        case 'h':
            args[n++].h = va_arg(ap, int32_t);
            break;
        default:
            break; // the version digits and '?' of nullable arguments
        }
    }
    va_end(ap);

    if (!g_noted && strcmp(target->name, "wl_surface") == 0) {
        if (opcode == surface_attach && args[0].o)
            g_attached = 1;
        else if (opcode == surface_commit && g_attached)
            note();
    }
    return real(proxy, opcode, interface, version, flags, args);
}
