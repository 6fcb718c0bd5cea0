#pragma once

// The description of the program handed to the start routine, the start routine itself, and the
// program around the demo that it runs once a windowing layer and fonts exist: its windows on the
// windowing layer, the event loop, the message box and the end.

#include "logic/demo.h"
#include "logic/model.h"
#include "selka/version.h"
#include "ui/dirty_rects.h"
#include "ui/fonts.h"
#include "ui/message_window.h"
#include "ui/mouse_router.h"
#include "ui/platform.h"

#include <array>
#include <string_view>

namespace selka::ui {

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

class Application final : public Host {
public:
    // Keeps references to all three; they must outlive the application.
    Application(Platform& platform, Fonts& fonts, const ApplicationInfo& info);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Start-up: the start-up window (Form1) is created hidden, then shown and painted whole.
    // Runs no code of the demo's handlers.
    void start();

    // One pass of the event loop:
    //  1. wait until input is ready or the clock reaches the next timer's due time (with no
    //     timer running, for input alone);
    //  2. deliver every timer event due by the clock, in order of due time;
    //  3. take at most one input and turn it into at most one event for one target, delivered
    //     to its handler (or dropped where there is none); input for a window that no longer
    //     exists is ignored;
    //  4. repaint the dirty rectangles of every shown window and present only those.
    // Returns false once the program has ended (then every window is destroyed).
    bool step();

    // start(), then step() until the program ends. Returns the exit status, 0.
    int run();

    bool ended() const { return m_ended; }
    const Demo& demo() const { return m_demo; }

private:
    struct Window {
        bool exists = false;
        bool shown = false;
        PixelRect client; // the canvas's bounds as last seen
        DirtyRects dirty;
    };

    void window_created(WindowId) override;
    void window_shown(WindowId) override;
    void invalidate(WindowId, Rect old_rect, Rect new_rect) override;
    void ShowMessage(std::string_view text) override;
    void EndProgram() override;

    void handle(const Input& input);
    // Input while the message window is up: it goes to the box alone, and nothing reaches the
    // demo.
    void handle_modal(const Input& input, MessageWindow& box);
    void destroy(Toplevel id);
    void mark_whole(Toplevel id);
    void repaint();
    // Screen pixels to a pixel of the layout, each way: chosen at start, once the scene exists,
    // from the display's logical resolution and its usable area.
    int scale() const { return m_scale; }
    // The scale the platform's resolution and usable area give now.
    int fitting_scale() const;
    // The shown form the message window opens on: the scene, else the inventory.
    std::optional<WindowId> message_owner();
    Window& window(Toplevel id) { return m_windows[id.index()]; }

    Platform& m_platform;
    Fonts& m_fonts;
    const ApplicationInfo& m_info;
    Demo m_demo;
    MouseRouter m_mouse;
    std::array<Window, toplevel_count> m_windows;
    MessageWindow* m_message = nullptr; // while ShowMessage waits
    int m_scale = 1;
    bool m_scale_settled = false;
    bool m_started = false;
    bool m_ended = false;
};

} // namespace selka::ui
