#pragma once

// The windowing layer on SDL2's video subsystem, for X11 (Wayland has a layer of its own, in
// platforms/wayland). SDL must have been started with SDL_INIT_VIDEO before one is made, and
// stopped only after it is gone. On X11 it waits for input on the display connection itself
// rather than in SDL (see wait_on_connection). SIGINT, SIGTERM and SIGHUP become Input::quit:
// SIGHUP caught by the platform while it exists, the other two by SDL until the platform waits on
// the connection, and from then on by the platform too. A broken display connection ends the
// process at once with one line on stderr and status 1.

#include "ui/platform.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct _XDisplay;

namespace selka::ui {

// An icon image: 0xAARRGGBB pixels, row-major.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> argb;
};

class SdlPlatform final : public Platform {
public:
    // The classic light-grey face of buttons and dialogs on a 16-colour desktop, 0x00RRGGBB. It
    // is also the grey of the standard 16-colour palette the icon is drawn in.
    static constexpr std::uint32_t classic_button_face = 0xC0C0C0;

    // Sets the hints our windows rely on. `icon` (may be empty) is given to every window; the
    // window manager shows it for the inventory. Its pixels must outlive the platform.
    explicit SdlPlatform(WindowIcon icon = {});
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void create_window(const WindowOptions& request) override;
    void show_window(Toplevel id) override;
    void destroy_window(Toplevel id) override;
    Canvas canvas(Toplevel id) override;
    void present(Toplevel id, std::span<const PixelRect> rects) override;
    Millis now() override;
    std::optional<Input> wait_input(std::optional<Millis> until) override;
    std::uint32_t button_face() const override { return classic_button_face; }
    // Xft.dpi of the X display (read when the platform is made, as the core asks before any window
    // exists); 96 on other drivers or where it is not set. Never the monitor's physical size.
    float dpi() const override { return m_dpi; }
    PixelRect usable_area() const override;

    // The SDL window behind `id`, or null when it does not exist.
    SDL_Window* sdl_window(Toplevel id) const;

    // True once a window could not be made or shown. The reason has been printed, and every
    // wait_input from then on reports Input::quit.
    bool failed() const { return m_failed; }

    // The display SDL's video driver is on, for messages: "the X display :0".
    static std::string display_name();

    // The milliseconds to wait from `now_ns` (nanoseconds on the same clock as `until`) until
    // `until`, rounded up, so that a wait never ends just before the instant and spins.
    static std::uint32_t timeout_ms(std::int64_t now_ns, Millis until);

private:
    struct Window {
        SDL_Window* window = nullptr;
        std::uint32_t sdl_id = 0;
        // Used instead of the window surface when that is not 32-bit XRGB.
        std::vector<std::uint32_t> shadow;
        int shadow_width = 0;
        int shadow_height = 0;
        bool use_shadow = false;
        WindowKind kind = WindowKind::inventory;
    };

    Window* find(std::uint32_t sdl_id);
    std::optional<Input> translate(const SDL_Event& event);
    std::int64_t now_ns() const;
    // Waits on the X connection itself; see wait_input.
    std::optional<Input> wait_on_connection(std::optional<Millis> until);
    // Prints why a window cannot be shown, once, and marks the platform failed.
    void fail(std::string_view title, const char* reason);
    // Makes the message window a dialog of the window manager's, modal for the whole program,
    // movable and closable only.
    void make_dialog(SDL_Window* window);
    // The frame's added width and height, both borders together.
    struct FrameSize {
        int width = 0;
        int height = 0;
    };
    // Where the inventory's frame goes, `frame` round its client area; nothing where the
    // owner's screen has no known bounds.
    static std::optional<Point> inventory_place(const WindowOptions& request, SDL_Window* owner,
                                                FrameSize frame);

    WindowIcon m_icon;
    std::array<Window, toplevel_count> m_windows;
    float m_dpi = 96;
    // SDL's X connection and its socket, once a window exists.
    _XDisplay* m_x_display = nullptr;
    int m_connection_fd = -1;
    bool m_failed = false;
    std::chrono::steady_clock::time_point m_epoch;
};

} // namespace selka::ui
