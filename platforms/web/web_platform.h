#pragma once

// The windowing layer in a web page, for the Emscripten build. The page side
// (platforms/web/page.js) keeps the windows as elements of the page: the scene a canvas filling the
// viewport, the inventory and the message window in-page windows with a title bar, the message
// window modal over a veil that takes the pointer. It queues the page's input; wait_input hands
// control back to the browser (through Asyncify) until input comes or the instant is reached.
//
// Pixels are device pixels: the canvases are sized in them and input is reported in them, and
// the logical resolution is 96 dots per inch times the page's device pixel ratio. The page draws
// the in-page windows' frames and title bars at the program's scale, and reports every change of
// the viewport as `screen_changed`, so that the program follows a phone that is turned.

#include "ui/click_counter.h"
#include "ui/platform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace selka::ui {

// The icon of the inventory's title bar: 0xAARRGGBB pixels, row-major.
struct PageIcon {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> argb;
};

class WebPlatform final : public Platform {
public:
    // Sets the page up (its colour, its listeners) with the button-face colour 0x00RRGGBB.
    // `icon` may be empty; its pixels are copied at once.
    WebPlatform(PageIcon icon, std::uint32_t button_face);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void create_window(const WindowOptions& options) override;
    void show_window(Toplevel id) override;
    void destroy_window(Toplevel id) override;
    void rescale_window(Toplevel id, int client_width, int client_height, int scale) override;
    Canvas canvas(Toplevel id) override;
    void present(Toplevel id, std::span<const PixelRect> rects) override;
    Millis now() override;
    std::optional<Input> wait_input(std::optional<Millis> until) override;
    std::uint32_t button_face() const override { return m_button_face; }
    float dpi() const override;
    PixelRect usable_area() const override;

    // Shows the page's end screen, with a link that plays the demo again.
    static void show_end_screen();

private:
    struct Window {
        bool exists = false;
        std::unique_ptr<std::uint32_t[]> pixels; // width x height of `capacity`
        std::size_t capacity = 0;
        int width = 0;
        int height = 0;
    };

    // The oldest queued input of a window that exists.
    std::optional<Input> take_input();
    double elapsed_ms() const;

    std::array<Window, toplevel_count> m_windows;
    std::uint32_t m_button_face;
    double m_epoch = 0; // the page's clock at start, ms
    ClickCounter m_clicks;
};

} // namespace selka::ui
