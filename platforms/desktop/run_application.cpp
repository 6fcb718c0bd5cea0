// The start routine on the desktop: picks the windowing layer for the display the environment
// names, our own Wayland client or SDL2 on X11, and runs the plain core's event loop on it with
// the FreeType fonts.

#include "assets/artwork/embedded.h"
#include "platforms/freetype/ttf_fonts.h"
#include "platforms/sdl/sdl_platform.h"
#include "platforms/wayland/wayland_platform.h"
#include "ui/application.h"
#include "ui/message_window.h"
#include "ui/window_frame.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace selka::ui {

namespace {

// Drivers that make windows nobody can see; SDL falls back to them when there is no display.
bool is_invisible_driver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Work that SDL and the libraries under it do at start for features the program never uses, kept
// out through the environment they read, and only where the user has not set it.
//
// libdbus, with no session bus named, forks dbus-launch to look for one; the program uses nothing
// on the bus (it lets the screen saver run and takes no text input).
void leave_out_unused_services() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// Starts SDL's video on `driver`. Xlib reads the locale's whole Compose table when SDL opens its
// input method, about 13 ms; the program takes no text input (the message window reads Return,
// Space and Escape alone), so on X11 an empty table does where the user names none.
bool init_video(std::string_view driver) {
    const bool empty_compose = driver == "x11" && !std::getenv("XCOMPOSEFILE");
    if (empty_compose)
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    const std::string name(driver);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (empty_compose && !opened)
        unsetenv("XCOMPOSEFILE");
    return opened;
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

// Runs the program on `platform` with the fonts, every face found at start: fontconfig's memory
// is then given back before the windows and pictures take theirs. `frames` is given the fonts
// first, where the platform draws window frames of its own.
int run_on(Platform& platform, const ApplicationInfo& info, void (*frames)(Platform&, Fonts&)) {
    TtfFonts fonts;
    for (WindowId id : info.windows) {
        const Form form(id);
        for (const SceneObject& object : form.objects())
            if (object.font)
                fonts.prepare(*object.font);
    }
    fonts.prepare(message_font);
    if (frames) {
        fonts.prepare(frame_title_font());
        frames(platform, fonts);
    }
    fonts.release_font_config();
    return run_application(platform, fonts, info);
}

int run_wayland(WaylandPlatform& platform, const ApplicationInfo& info) {
    const int status = run_on(platform, info, [](Platform& wayland, Fonts& fonts) {
        static_cast<WaylandPlatform&>(wayland).set_frame_fonts(fonts, icon_images());
    });
    return platform.failed() ? 1 : status;
}

// SDL's video is open on a driver: the program on it.
int run_sdl(const ApplicationInfo& info) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || is_invisible_driver(driver)) {
        std::fprintf(stderr, "Selka: no display to show the windows on: SDL's %s driver has none\n",
                     driver ? driver : "video");
        SDL_Quit();
        return 1;
    }
    int status = 0;
    {
        SdlPlatform platform(window_icon());
        status = run_on(platform, info, nullptr);
        if (platform.failed())
            status = 1;
    }
    SDL_Quit();
    return status;
}

bool is_set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

// The display: Wayland where WAYLAND_DISPLAY is set, through our own client, and X11 through SDL
// where only DISPLAY is, or where the Wayland display cannot be opened; SDL_VIDEODRIVER, when
// set, chooses instead ("wayland" for ours, any other for SDL's driver of that name). Prints one
// line naming what was tried when nothing opens.
int RunApplication(const ApplicationInfo& info) {
    leave_out_unused_services();
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
        if (std::string_view(asked) == "wayland") {
            std::string why;
            if (auto platform = WaylandPlatform::open(why))
                return run_wayland(*platform, info);
            std::fprintf(stderr, "Selka: cannot open a display with SDL_VIDEODRIVER=%s: %s\n",
                         asked, why.c_str());
            return 1;
        }
        if (init_video(asked))
            return run_sdl(info);
        std::fprintf(stderr, "Selka: cannot open a display with SDL_VIDEODRIVER=%s: %s\n", asked,
                     SDL_GetError());
        return 1;
    }
    std::string tried;
    if (is_set("WAYLAND_DISPLAY")) {
        std::string why;
        if (auto platform = WaylandPlatform::open(why))
            return run_wayland(*platform, info);
        tried = WaylandPlatform::display_name() + ": " + why;
    }
    if (is_set("DISPLAY")) {
        if (init_video("x11"))
            return run_sdl(info);
        tried += (tried.empty() ? "" : "; ") + std::string("the X display ") +
                 std::getenv("DISPLAY") + ": nothing answers there, or it refused the connection";
    }
    if (tried.empty())
        std::fprintf(stderr, "Selka: no display to show the windows on: neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set\n");
    else
        std::fprintf(stderr, "Selka: cannot open %s\n", tried.c_str());
    return 1;
}

} // namespace selka::ui
