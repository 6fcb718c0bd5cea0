// The window procedure of every window of ours: what the system's messages tell, queued as the
// program's input, and the system's modal loops they may run, counted for the wait.

#include "platforms/win32/shared.h"
#include "platforms/win32/win32_platform.h"

#include <windowsx.h>

namespace selka::ui {

namespace {

Key key_of(WPARAM virtual_key) {
    switch (virtual_key) {
    case VK_RETURN:
        return Key::enter;
    case VK_SPACE:
        return Key::space;
    case VK_ESCAPE:
        return Key::escape;
    default:
        return Key::other;
    }
}

// The MK_* flags of a mouse message as MouseMove's Button and Shift.
std::int16_t buttons_of(WPARAM flags) {
    std::int16_t held = 0;
    if (flags & MK_LBUTTON)
        held |= 1;
    if (flags & MK_RBUTTON)
        held |= 2;
    if (flags & MK_MBUTTON)
        held |= 4;
    return held;
}
std::int16_t shift_of(WPARAM flags) {
    std::int16_t shift = 0;
    if (flags & MK_SHIFT)
        shift |= 1;
    if (flags & MK_CONTROL)
        shift |= 2;
    if (GetKeyState(VK_MENU) < 0)
        shift |= 4;
    return shift;
}
std::int16_t key_shift() {
    std::int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= 1;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= 2;
    if (GetKeyState(VK_MENU) < 0)
        shift |= 4;
    return shift;
}

} // namespace

LRESULT CALLBACK Win32Platform::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

void Win32Platform::push_mouse(Toplevel id, Input::Kind kind, int button, int clicks, WPARAM wparam,
                               LPARAM lparam) {
    Input input{.kind = kind, .window = id};
    input.x = GET_X_LPARAM(lparam);
    input.y = GET_Y_LPARAM(lparam);
    input.button = button;
    input.clicks = clicks;
    input.buttons_held = buttons_of(wparam);
    input.shift = shift_of(wparam);
    push(input);
}

namespace {

// Window messages whose answer by DefWindowProc may be a modal loop of the system's that
// announces nothing: a press on the frame, the system menu by a right click, a system command.
bool may_run_system_loop(UINT message) {
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_CONTEXTMENU:
    case WM_SYSCOMMAND:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT Win32Platform::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd && hwnd == m_owner) {
        if (message == WM_TIMER && wparam == win32::system_loop_timer) {
            on_system_loop_timer();
            return 0;
        }
        if (message == win32::console_quit_message) {
            m_quit = true;
            arm_system_loop_timer();
            return 0;
        }
    }
    const bool may_loop = may_run_system_loop(message);
    if (may_loop) {
        ++m_system_loops;
        arm_system_loop_timer();
    }
    const LRESULT result = answer(hwnd, message, wparam, lparam);
    if (may_loop) {
        --m_system_loops;
        arm_system_loop_timer();
    } else if (in_system_loop() && (m_quit || !m_queue.empty())) {
        // Input that came in during the system's loop is handed over without waiting for the
        // next instant.
        arm_system_loop_timer();
    }
    return result;
}

LRESULT Win32Platform::answer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The end of the session comes to every top-level window, the hidden owner's included.
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION) {
        if (wparam)
            m_quit = true;
        return 0;
    }
    Toplevel id = WindowId::Form1;
    Window* w = find(hwnd, &id);
    // The scene's caption is only in its style, from its creation on: Wine decorates a window
    // by the frame it has when it is made.
    if (!w && message == WM_NCCALCSIZE && m_creating_scene)
        return 0;
    if (!w)
        return DefWindowProcW(hwnd, message, wparam, lparam);

    switch (message) {
    case WM_ERASEBKGND:
        return 1; // every pixel comes from the DIB section
    case WM_NCCALCSIZE:
        // The scene's caption is only in its style: the client area is the whole window.
        if (w->kind == WindowKind::scene)
            return 0;
        break;
    case WM_GETMINMAXINFO:
        // Maximized, the scene covers its monitor's work area exactly, where a window with a
        // caption would reach past it by its frame, which it does not draw.
        if (w->kind == WindowKind::scene) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
                const RECT& work = monitor.rcWork;
                info->ptMaxPosition = {work.left - monitor.rcMonitor.left,
                                       work.top - monitor.rcMonitor.top};
                info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
            }
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (HDC dc = BeginPaint(hwnd, &paint)) {
            const RECT& r = paint.rcPaint;
            if (w->dc) {
                GdiFlush();
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, w->dc, r.left, r.top,
                       SRCCOPY);
            }
            EndPaint(hwnd, &paint);
        }
        return 0;
    }
    case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) {
            push({.kind = Input::Kind::minimized, .window = id});
        } else {
            // The program paints the new size whole; the old picture stands in meanwhile.
            char title[256] = "";
            GetWindowTextA(hwnd, title, sizeof title);
            if (resize_buffer(*w, title, LOWORD(lparam), HIWORD(lparam)))
                push({.kind = Input::Kind::exposed, .window = id});
        }
        return 0;
    case WM_SETFOCUS:
        push({.kind = Input::Kind::focused, .window = id});
        return 0;
    case WM_CLOSE:
        // Our close input; the program decides, and DefWindowProc never destroys the window.
        push({.kind = Input::Kind::close, .window = id});
        return 0;
    case WM_MOUSEMOVE:
        push_mouse(id, Input::Kind::motion, 0, 0, wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
        const int button = message <= WM_LBUTTONDBLCLK ? 1 : message <= WM_RBUTTONDBLCLK ? 3 : 2;
        const bool second = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                            message == WM_MBUTTONDBLCLK;
        // Held, the mouse stays ours outside the window until the last button is let go.
        SetCapture(hwnd);
        push_mouse(id, Input::Kind::press, button, second ? 2 : 1, wparam, lparam);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const int button = message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 3 : 2;
        if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && GetCapture() == hwnd)
            ReleaseCapture();
        push_mouse(id, Input::Kind::release, button, 1, wparam, lparam);
        return 0;
    }
    case WM_KEYDOWN:
        push({.kind = Input::Kind::key, .window = id, .key = key_of(wparam), .shift = key_shift()});
        return 0;
    case WM_ACTIVATEAPP:
        // The message window stays above the others while the program is active, and gives way
        // to the other programs' windows when it is not.
        if (Window& box = m_windows[Toplevel::message().index()]; box.hwnd && hwnd == box.hwnd)
            SetWindowPos(hwnd, wparam ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case WM_ENTERSIZEMOVE:
        m_size_move = m_notified_loop = hwnd;
        arm_system_loop_timer();
        break;
    case WM_EXITSIZEMOVE:
        m_size_move = m_notified_loop = nullptr;
        arm_system_loop_timer();
        break;
    case WM_ENTERMENULOOP:
        m_notified_loop = hwnd;
        arm_system_loop_timer();
        break;
    case WM_EXITMENULOOP:
        m_notified_loop = nullptr;
        arm_system_loop_timer();
        break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another resolution (or the user changed it): the window takes
        // the place and size Windows suggests, and the program draws at the new resolution.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        if (suggested)
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        if (const int dpi = LOWORD(wparam); dpi > 0)
            m_dpi = static_cast<float>(dpi);
        push({.kind = Input::Kind::screen_changed, .window = id});
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace selka::ui
