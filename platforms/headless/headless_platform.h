#pragma once

// A windowing layer without a display, for tests and benchmarks: the clock moves only when the
// program waits, input is queued by the test with the instant it happens, and windows are pixel
// buffers in memory.

#include "ui/platform.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace selka::ui {

class HeadlessPlatform final : public Platform {
public:
    struct Options {
        int scene_width = 1024; // the size a maximized window gets: the "screen"
        int scene_height = 768;
        std::uint32_t button_face = 0xC0C0C0;
        float dpi = 96;
    };

    // One window as the test sees it. `canvas` is what the program paints; `screen` holds what
    // it has presented, so pixels the program painted but never presented do not show there.
    struct Window {
        bool exists = false;
        bool shown = false;
        WindowOptions request;
        std::string title;
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> canvas;
        std::vector<std::uint32_t> screen;
        std::vector<PixelRect> last_present; // the rectangles of the last present
        Millis created_at = 0;
        // Counted over every window that had this id.
        int presents = 0;
        int creations = 0;
    };

    // The colour a window's buffers hold before anything is painted.
    static constexpr std::uint32_t unpainted = 0x00FE01FE;

    HeadlessPlatform();
    explicit HeadlessPlatform(Options options);

    // Queues input that happens at instant `at` (ms), after everything queued before it (an
    // earlier instant is taken as that of the input before). Input queued for a window is
    // delivered even after the window is destroyed, as late events from a desktop can be.
    void push(Millis at, Input input);
    // The clock never passes `t`: a wait that would go beyond it returns at `t` with nothing, and
    // `held()` then reports true until the limit is moved. A wait with nothing to wait for (no
    // input, no instant, no limit) also returns at once with `held()` true.
    void hold_at(Millis t);
    bool held() const { return m_held; }
    // While the message window is up, the program waits inside it and cannot come back to the
    // test, so a wait there that reaches the hold, or has nothing to wait for, calls `turn`: the
    // test looks at the windows and queues input or moves the hold. When it does neither (or
    // there is no turn), the wait delivers `quit`, the only way left to end such a program.
    void while_message(std::function<void()> turn) { m_message_turn = std::move(turn); }
    bool has_input() const { return !m_queue.empty(); }
    // The instant the program last waited for (nothing when it waited for input alone).
    std::optional<Millis> last_until() const { return m_last_until; }

    // Changes a window's client size, as the user resizing it would, and queues `exposed`.
    void resize(Toplevel id, int width, int height);
    // The screen becomes `width` x `height` pixels at `dpi`, as when a phone is turned: the
    // scene is resized to it (queuing `exposed`), then `screen_changed` is queued.
    void change_screen(int width, int height, float dpi);

    const Window& window(Toplevel id) const { return m_windows[id.index()]; }
    // A view of the pixels the window last presented.
    Canvas screen(Toplevel id);
    // Front first, only shown windows.
    const std::vector<Toplevel>& front_order() const { return m_front; }
    // One line per call that changed a window: "create Form2", "show message", "destroy Form2",
    // "rescale Form2 to 2".
    const std::vector<std::string>& log() const { return m_log; }

    void create_window(const WindowOptions& request) override;
    void show_window(Toplevel id) override;
    void destroy_window(Toplevel id) override;
    // Records the new size and scale in `request`; a window other than the scene takes the new
    // client size, unpainted, and a shown one is reported `exposed`.
    void rescale_window(Toplevel id, int client_width, int client_height, int scale) override;
    Canvas canvas(Toplevel id) override;
    void present(Toplevel id, std::span<const PixelRect> rects) override;
    Millis now() override { return m_now; }
    std::optional<Input> wait_input(std::optional<Millis> until) override;
    std::uint32_t button_face() const override { return m_options.button_face; }
    float dpi() const override { return m_options.dpi; }
    // The scene's maximized size: the screen has no panels.
    PixelRect usable_area() const override {
        return {0, 0, m_options.scene_width, m_options.scene_height};
    }

private:
    struct Queued {
        Millis at;
        Input input;
    };
    std::optional<Input> take_input(std::optional<Millis> until);
    void raise(Toplevel id);
    void lower_out(Toplevel id);

    Options m_options;
    Millis m_now = 0;
    std::optional<Millis> m_hold;
    bool m_held = false;
    std::optional<Millis> m_last_until;
    std::deque<Queued> m_queue;
    std::array<Window, toplevel_count> m_windows;
    std::vector<Toplevel> m_front;
    std::vector<std::string> m_log;
    std::function<void()> m_message_turn;
};

} // namespace selka::ui
