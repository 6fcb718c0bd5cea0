#pragma once

// The windowing layer on plain Win32 and GDI. Each window draws into one 32-bit top-down DIB
// section, which has exactly the canvas's 0x00RRGGBB layout: the program paints into it, present
// blits the rectangles it names, and WM_PAINT blits from the same buffer, so a window repaints
// whatever loop is running. The wait is MsgWaitForMultipleObjectsEx on the thread's message queue
// and an event that the console's Ctrl+C and Ctrl+Break set; nothing polls and no timer runs
// while the program is idle.

#include "ui/platform.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <windows.h>

namespace selka::ui {

class Win32Platform final : public Platform {
public:
    // Registers the window class and makes the hidden window that owns the scene. Call failed()
    // to learn whether that worked.
    Win32Platform();
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    void create_window(const WindowOptions& options) override;
    void show_window(Toplevel id) override;
    void destroy_window(Toplevel id) override;
    Canvas canvas(Toplevel id) override;
    void present(Toplevel id, std::span<const PixelRect> rects) override;
    Millis now() override;
    std::optional<Input> wait_input(std::optional<Millis> until) override;
    std::uint32_t button_face() const override;
    float dpi() const override { return m_dpi; }
    PixelRect usable_area() const override;

    // The system's modal loops for moving and sizing a window (WM_ENTERSIZEMOVE to
    // WM_EXITSIZEMOVE) dispatch our messages themselves and never return to wait_input until the
    // mouse button is let go. While one runs, `step` is called at each instant the program last
    // asked to wake at, and whenever input has come in; it is to take one pass of the program's
    // loop, whose wait_input then returns at once. See on_size_move_timer.
    void set_stepper(std::function<void()> step) { m_stepper = std::move(step); }

    // The memory device context that holds the DIB section whose pixels `canvas` views, or null
    // when the canvas is no window's. GDI may draw into it; GdiFlush before the pixels are read
    // or written directly again.
    HDC canvas_dc(const Canvas& canvas) const;

    // The window behind `id`, or null when it does not exist.
    HWND hwnd(Toplevel id) const { return m_windows.at(id.index()).hwnd; }

    // True once a window could not be made or drawn. The reason has been printed, and every
    // wait_input from then on reports Input::quit.
    bool failed() const { return m_failed; }

    // The milliseconds to wait from `now_ns` until `until` (milliseconds on the same clock),
    // rounded up so that a wait never ends just before the instant and spins; at most one less
    // than INFINITE.
    static DWORD timeout_ms(std::int64_t now_ns, Millis until);

    // The window procedure of every window of ours.
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    struct Window {
        HWND hwnd = nullptr;
        WindowKind kind = WindowKind::inventory;
        HDC dc = nullptr;         // a memory DC with `bitmap` selected into it
        HBITMAP bitmap = nullptr; // the DIB section
        HGDIOBJ old_bitmap = nullptr;
        std::uint32_t* bits = nullptr;
        int width = 0; // of the DIB section, in pixels
        int height = 0;
        bool disabled_for_message = false;
    };

    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT answer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // The window of ours that `hwnd` is, if any.
    Window* find(HWND hwnd, Toplevel* id = nullptr);
    // Makes the DIB section `width` x `height`, keeping what the old one showed where both
    // overlap. False (and the platform failed) when it cannot be made.
    bool resize_buffer(Window& w, std::string_view title, int width, int height);
    void free_buffer(Window& w);
    void push(Input input) { m_queue.push_back(input); }
    void push_mouse(Toplevel id, Input::Kind kind, int button, int clicks, WPARAM wparam,
                    LPARAM lparam);
    // Dispatches waiting messages until one of them has queued input or none is left.
    void pump();
    std::int64_t now_ns() const;
    // Prints why a window cannot be shown, once, and marks the platform failed.
    void fail(std::string_view title, std::string_view what);
    void on_size_move_timer(HWND hwnd);
    void arm_size_move_timer(HWND hwnd);
    // The work area of the monitor `hwnd` is on (the primary monitor for null), in screen pixels.
    static RECT work_area(HWND hwnd);

    HINSTANCE m_instance = nullptr;
    HWND m_owner = nullptr; // hidden; owns the scene, which so has no task bar button
    HICON m_icon = nullptr;
    HICON m_small_icon = nullptr;
    HANDLE m_quit_event = nullptr; // set from the console's control handler thread
    HANDLE m_done_event = nullptr; // set when the platform is gone, which that handler awaits
    std::array<Window, toplevel_count> m_windows;
    std::deque<Input> m_queue;
    std::function<void()> m_stepper;
    // While the system's move or size loop runs: the window it moves, whether a step is being
    // taken, the next wait_input's one pass without waiting, and the instant the program last
    // asked to wake at.
    HWND m_size_move = nullptr;
    bool m_stepping = false;
    bool m_return_at_once = false;
    std::optional<Millis> m_wake_at;
    float m_dpi = 96;
    bool m_failed = false;
    bool m_quit = false;
    bool m_creating_scene = false; // while CreateWindowExW makes the scene
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_epoch{};
};

} // namespace selka::ui
