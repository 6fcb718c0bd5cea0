// An LD_PRELOAD shim that notes when a program first puts a frame on screen through SDL's window
// surface. The launcher `selka-bench-exec` passes the instant of exec in SELKA_BENCH_EXEC_NS
// (CLOCK_MONOTONIC, ns); at the first SDL_UpdateWindowSurface or SDL_UpdateWindowSurfaceRects
// the shim appends "<ns from exec to the frame>" to the file named by SELKA_BENCH_FRAME_LOG.

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

bool g_seen = false;

void note_first_frame() {
    if (g_seen)
        return;
    g_seen = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* exec_ns = std::getenv("SELKA_BENCH_EXEC_NS");
    const char* log = std::getenv("SELKA_BENCH_FRAME_LOG");
    if (!exec_ns || !log)
        return;
    const long long elapsed =
        static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec - std::atoll(exec_ns);
    if (std::FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%lld\n", elapsed);
        std::fclose(f);
    }
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    note_first_frame();
    static auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    return real(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    note_first_frame();
    static auto real =
        next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    return real(window, rects, count);
}
