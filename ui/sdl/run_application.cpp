// The start routine on SDL2: the video subsystem, the windowing layer and the fonts around the
// plain core's event loop.

#include "assets/artwork/embedded.h"
#include "ui/application.h"
#include "ui/message_window.h"
#include "ui/sdl/sdl_platform.h"
#include "ui/sdl/ttf_fonts.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace selka::ui {

namespace {

// Drivers that make windows nobody can see; SDL falls back to them when there is no display.
bool is_invisible_driver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Work that SDL and the libraries under it do at start for features the program never uses, kept
// out through the environment they read, and only where the user has not set it:
// - Xlib reads the locale's whole Compose table when SDL opens its input method, about 13 ms;
//   the program takes no text input (the message window reads Return, Space and Escape alone),
//   so an empty table does;
// - libdbus, with no session bus named, forks dbus-launch to look for one; the program uses
//   nothing on the bus (it lets the screen saver run and takes no text input).
void leave_out_unused_services() {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// The window icon: the 32 x 32 image in 16 colours, the second of the icon's three.
WindowIcon window_icon() {
    constexpr std::size_t sixteen_colour_32 = 1;
    const auto images = icon_images();
    if (images.size() <= sixteen_colour_32)
        return {};
    const IconImage& image = images[sixteen_colour_32];
    return {image.width, image.height, image.argb};
}

} // namespace

int RunApplication(const ApplicationInfo& info) {
    leave_out_unused_services();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Selka: cannot open a display: %s\n", SDL_GetError());
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || is_invisible_driver(driver)) {
        std::fprintf(stderr, "Selka: no display to show the windows on (is DISPLAY set?)\n");
        SDL_Quit();
        return 1;
    }
    int status = 0;
    {
        SdlPlatform platform(window_icon());
        TtfFonts fonts;
        // Every face the labels and the message window use is found at start; fontconfig's
        // memory is then given back before the windows and pictures take theirs.
        for (WindowId id : info.windows) {
            const Form form(id);
            for (const SceneObject& object : form.objects())
                if (object.font)
                    fonts.prepare(*object.font);
        }
        fonts.prepare(message_font);
        fonts.release_font_config();
        status = run_application(platform, fonts, info);
    }
    SDL_Quit();
    return status;
}

} // namespace selka::ui
