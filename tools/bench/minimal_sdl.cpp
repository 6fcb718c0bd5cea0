// The smallest SDL2 program to compare Selka with: one window covering the screen (as Selka's
// scene does), one frame presented from its window surface, then idle until it is closed or
// signalled. Built with the same hints as Selka's windowing layer.

#include <SDL.h>
#include <cstdio>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "selka-minimal-sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    SDL_Window* window = SDL_CreateWindow("Minimal", usable.x, usable.y, usable.w, usable.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                                              SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "selka-minimal-sdl: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xC0, 0xC0, 0xC0));
    SDL_UpdateWindowSurface(window);

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
