// An LD_PRELOAD shim that notes when a program has first put a frame on screen through SDL's
// window surface. The launcher `selka-bench-exec` passes the instant of exec in
// SELKA_BENCH_EXEC_NS (CLOCK_MONOTONIC, ns). When the program's first SDL_UpdateWindowSurface or
// SDL_UpdateWindowSurfaceRects returns (on X11 SDL has then put the image and synced with the
// server), the shim appends "<ns from exec to then>\n" to the file named by SELKA_BENCH_FRAME_LOG.
//
// It is plain C on libc alone, so that it adds next to nothing to the memory of the programs it
// measures: no C++ runtime, and not even SDL, whose functions it finds in the program's own.

#define _GNU_SOURCE
#include "frame_log.h"

#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// Presents entered and not yet returned (one may call the other inside SDL), and whether the
// first has been noted. The programs present from one thread.
static int g_depth;
static int g_noted;

static void enter(void) {
    ++g_depth;
}

static void leave(void) {
    if (--g_depth > 0 || g_noted)
        return;
    g_noted = 1;
    log_frame_time();
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static int (*real)(SDL_Window*);
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    enter();
    const int result = real(window);
    leave();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    enter();
    const int result = real(window, rects, count);
    leave();
    return result;
}
