#pragma once

// The windowing layer on a Wayland compositor, our own client on libwayland-client: xdg-shell
// windows drawn from two plain-memory wl_shm buffers each, the seat's pointer and keyboard, and
// the wait on the display connection. The scale follows the output the scene is on. One thread runs
// it all; neither it nor the libraries it uses start another.

#include "assets/artwork/embedded.h"
#include "ui/fonts.h"
#include "ui/platform.h"

#include <memory>
#include <string>

namespace selka::ui {

class WaylandPlatform final : public Platform {
public:
    // The classic light-grey face of buttons and dialogs, 0x00RRGGBB.
    static constexpr std::uint32_t classic_button_face = 0xC0C0C0;

    // Connects to the compositor that WAYLAND_DISPLAY names (wayland-0 when unset) and learns its
    // outputs, seat and the usable size of the screen. On failure returns nothing, with the
    // reason in `why`; prints nothing.
    static std::unique_ptr<WaylandPlatform> open(std::string& why);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    void create_window(const WindowOptions& options) override;
    void show_window(Toplevel id) override;
    void destroy_window(Toplevel id) override;
    // After `screen_changed`: the scene moved to an output of another scale.
    void rescale_window(Toplevel id, int client_width, int client_height, int scale) override;
    Canvas canvas(Toplevel id) override;
    void present(Toplevel id, std::span<const PixelRect> rects) override;
    Millis now() override;
    std::optional<Input> wait_input(std::optional<Millis> until) override;
    std::uint32_t button_face() const override { return classic_button_face; }
    float dpi() const override;
    PixelRect usable_area() const override;

    // Where the compositor draws no window frames, the inventory and the message window get
    // frames of ours, their titles set with `fonts` and the inventory's with the program's
    // icon; both must outlive the platform. Without this call, they go without.
    void set_frame_fonts(Fonts& fonts, std::span<const IconImage> icons);

    // A window could not be made; the program should end with status 1 (already said why).
    bool failed() const;

    // "the Wayland display wayland-0", for messages.
    static std::string display_name();

    struct Client;

private:
    explicit WaylandPlatform(std::unique_ptr<Client> client);
    std::unique_ptr<Client> m;
};

} // namespace selka::ui
