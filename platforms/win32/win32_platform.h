#pragma once

// The windowing layer on plain Win32 and GDI. Each window draws into one 32-bit top-down DIB
// section, which has exactly the canvas's 0x00RRGGBB layout: the program paints into it, present
// blits the rectangles it names, and WM_PAINT blits from the same buffer, so a window repaints
// whatever loop is running. The wait is MsgWaitForMultipleObjectsEx on the thread's message
// queue, where the console's Ctrl+C and Ctrl+Break also arrive as a message; nothing polls and no
// timer runs while the program is idle.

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

    // Runs `program` (the program's loop) on a fiber of its own, while this thread's own fiber
    // dispatches the window messages; returns what `program` returns. The program's wait_input
    // hands the thread back to that fiber until input or the instant it asked for has come. So
    // the program's loop also goes on inside the system's modal loops (a window dragged or
    // sized, its system menu open), which dispatch our messages but never return to our loop
    // until they end: a timer that only runs while one of them does resumes the program at its
    // instants. And a loop of the program's own, the message window's, never runs inside one
    // of the system's. Where no fiber can be made, `program` runs on this fiber, and its
    // wait_input waits itself; the design is told beside run in loops.cpp.
    int run(const std::function<int()>& program);

    void rescale_window(Toplevel id, int client_width, int client_height, int scale) override;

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
    // Whether the program's wait_input would return now: input is queued, the program is to
    // quit, or the instant it waits for has come.
    bool program_ready();
    // What that wait_input returns, once program_ready.
    std::optional<Input> take_input();
    // Waits for messages (or the instant) and dispatches them, on the thread's own fiber, until
    // the program is ready or has ended.
    void run_program();
    void resume_program();
    static void WINAPI program_fiber_main(void* self);
    // Inside the system's modal loops: the timer that resumes the program there, set for its
    // next instant (at once for queued input), or killed while it waits for input alone.
    bool in_system_loop() const { return m_system_loops > 0 || m_notified_loop; }
    void arm_system_loop_timer();
    void on_system_loop_timer();
    // Ends the system's modal loops that run below the program now: the message window opens,
    // or the program has ended.
    void end_system_loops();
    // The work area of the monitor `hwnd` is on (the primary monitor for null), in screen pixels.
    static RECT work_area(HWND hwnd);

    HINSTANCE m_instance = nullptr;
    HWND m_owner = nullptr; // hidden; owns the scene, which so has no task bar button
    HICON m_icon = nullptr;
    HICON m_small_icon = nullptr;
    std::array<Window, toplevel_count> m_windows;
    std::deque<Input> m_queue;
    // The program's fiber while `run` runs, the thread's own, and the program's end.
    void* m_program_fiber = nullptr;
    void* m_system_fiber = nullptr;
    const std::function<int()>* m_program = nullptr;
    int m_program_status = 0;
    bool m_program_done = false;
    bool m_on_program_fiber = false; // whether the program's fiber is the one running
    // The instant the program's wait asked to wake at.
    std::optional<Millis> m_wake_at;
    // The system's modal loops running now: those announced (WM_ENTERSIZEMOVE, WM_ENTERMENULOOP)
    // by the window that runs them, and the window messages being answered by DefWindowProc
    // that may run one unannounced.
    HWND m_notified_loop = nullptr;
    HWND m_size_move = nullptr; // the window the system's move or size loop moves
    int m_system_loops = 0;
    std::optional<std::int64_t> m_loop_timer_due; // on now_ns's clock, while the timer is set
    float m_dpi = 96;
    bool m_failed = false;
    bool m_quit = false;
    bool m_creating_scene = false; // while CreateWindowExW makes the scene
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_epoch{};
};

} // namespace selka::ui
