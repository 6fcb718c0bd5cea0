// The start routine on SDL2: the video subsystem, the windowing layer and the fonts around the
// plain core's event loop.

#include "assets/artwork/embedded.h"
#include "platforms/sdl/sdl_platform.h"
#include "platforms/sdl/ttf_fonts.h"
#include "ui/application.h"
#include "ui/message_window.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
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
// Space and Escape alone), so on X11 an empty table does where the user names none. Not on
// Wayland: xkbcommon, which reads the same variable, refuses an empty file with a message.
bool init_video(std::string_view driver) {
    const bool empty_compose = driver == "x11" && !std::getenv("XCOMPOSEFILE");
    if (empty_compose)
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    const bool opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (empty_compose && !opened)
        unsetenv("XCOMPOSEFILE");
    return opened;
}

// Starts SDL's video on the display the environment names: X11 where DISPLAY is set (Xwayland
// included), else Wayland where WAYLAND_DISPLAY is; SDL_VIDEODRIVER, when set, chooses instead.
// Left to choose, SDL probes every driver in turn, and the libraries of those that fail print
// about it. Prints one line naming what was tried when none opens.
bool open_display() {
    SdlPlatform::capture_wayland_log();
    // Where a Wayland compositor draws no window frames (weston, GNOME), SDL would draw them
    // with libdecor, whose 0.1.1 leaves windows black or without a frame from the third one on
    // (weston 10). The windows go without a frame there; where the compositor draws frames, it
    // still does.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
        if (init_video(asked))
            return true;
        std::fprintf(stderr, "Selka: cannot open a display with SDL_VIDEODRIVER=%s: %s\n", asked,
                     SDL_GetError());
        return false;
    }
    struct Candidate {
        const char* driver;
        const char* variable;
        const char* display;
    };
    std::string tried;
    for (const Candidate& c : {Candidate{"x11", "DISPLAY", "the X display"},
                               Candidate{"wayland", "WAYLAND_DISPLAY", "the Wayland display"}}) {
        const char* name = std::getenv(c.variable);
        if (!name || !*name)
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
        SdlPlatform::wayland_message(); // forget older ones
        if (init_video(c.driver))
            return true;
        std::string reason = SdlPlatform::wayland_message();
        if (reason.empty())
            reason = "nothing answers there, or it refused the connection";
        tried += (tried.empty() ? "" : "; ") + std::string(c.display) + " " + name + ": " + reason;
    }
    if (tried.empty())
        std::fprintf(stderr, "Selka: no display to show the windows on: neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set\n");
    else
        std::fprintf(stderr, "Selka: cannot open %s\n", tried.c_str());
    return false;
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
    if (!open_display())
        return 1;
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
        if (platform.failed())
            status = 1;
    }
    SDL_Quit();
    return status;
}

} // namespace selka::ui
