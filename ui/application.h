#pragma once

// The description of the program handed to the start routine, the start routine itself, and the
// plain core it runs once a windowing layer and fonts exist.

#include "logic/model.h"
#include "selka/version.h"

#include <array>
#include <string_view>

namespace selka::ui {

class Platform;
class Fonts;

enum class Threading : std::uint8_t { single };

struct ApplicationVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
    int build = 0;
    std::string_view numeric; // "1.0.0.0"
};

struct ApplicationInfo {
    std::string_view title;           // the message box's title
    std::string_view executable_name; // base name of the executable file
    std::string_view help_file;       // empty: the program offers no help
    std::array<WindowId, window_count> windows;
    void (*startup_routine)() = nullptr; // null: the start-up window is created and shown
    WindowId startup_window{};
    Threading threading = Threading::single;
    ApplicationVersion version;
};

inline constexpr ApplicationInfo application_info{
    .title = "Selka",
    .executable_name = "Selka",
    .help_file = "",
    .windows = {WindowId::Form1, WindowId::Form2},
    .startup_routine = nullptr,
    .startup_window = WindowId::Form1,
    .threading = Threading::single,
    .version = {.major = version::major,
                .minor = version::minor,
                .revision = version::patch,
                .build = version::tweak,
                .numeric = version::numeric},
};

// The start routine: builds the windowing layer and the fonts, then runs the program until it
// ends. Returns the process's exit status (0). Defined with the SDL2 windowing layer.
int RunApplication(const ApplicationInfo& info);

// Runs the start-up sequence and the event loop on `platform` until the program ends (the end
// of the demo, the user closing the last window, or a quit request); every window is destroyed
// by then. Returns 0.
int run_application(Platform& platform, Fonts& fonts, const ApplicationInfo& info);

} // namespace selka::ui
