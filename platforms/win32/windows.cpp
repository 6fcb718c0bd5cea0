// The windows: made, shown, destroyed and rescaled, each with the DIB section it draws into,
// and present, which blits the rectangles the program names.

#include "platforms/win32/shared.h"
#include "platforms/win32/utf16.h"
#include "platforms/win32/win32_platform.h"
#include "ui/geometry.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace selka::ui {

void Win32Platform::create_window(const WindowOptions& options) {
    Window& w = m_windows.at(options.id.index());
    if (w.hwnd || m_failed)
        return;
    const std::wstring title = to_utf16(options.title);
    HWND owner = options.owner ? hwnd(*options.owner) : nullptr;
    DWORD style = 0, ex_style = 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    int width = std::max(options.client_width, 1), height = std::max(options.client_height, 1);
    switch (options.kind) {
    case WindowKind::scene: {
        // Borderless, over the work area from its first frame, and maximized when shown.
        //
        // With a caption in its style, though the window has no frame at all (WM_NCCALCSIZE
        // makes the whole window its client area): a maximized window that has one is a
        // maximized window to Wine, where a popup over the whole monitor is a full-screen game,
        // whose pointer Wine grabs while it is in front. Under that grab every press, also one
        // on another window's frame, goes to the scene rather than to the window manager.
        style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
        owner = m_owner;
        const RECT area = work_area(nullptr);
        x = area.left;
        y = area.top;
        width = area.right - area.left;
        height = area.bottom - area.top;
        break;
    }
    case WindowKind::inventory: {
        style = WS_OVERLAPPEDWINDOW;
        // Unowned, for a task bar button of its own.
        const SIZE frame =
            win32::frame_size(owner ? owner : m_owner, style, ex_style, width, height);
        width = frame.cx;
        height = frame.cy;
        if (owner && options.keep_clear.top < options.keep_clear.bottom) {
            // Off the owner's rows to keep clear, and where it can off the label to show and
            // the rectangle too, in that order, frame included, inside the work area of the
            // owner's monitor.
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            const RECT area = work_area(owner);
            std::array<PixelRect, 2> labels{options.show_label, options.also_clear};
            for (PixelRect& label : labels) {
                label.x += origin.x;
                label.y += origin.y;
            }
            const Point at = place_clear_of(
                {area.left, area.top, area.right - area.left, area.bottom - area.top},
                {origin.y + options.keep_clear.top, origin.y + options.keep_clear.bottom}, labels,
                width, height);
            x = at.x;
            y = at.y;
        }
        owner = nullptr;
        break;
    }
    case WindowKind::message: {
        // A dialog owned by the window it opens on, centred on it inside its monitor's work
        // area.
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // Made topmost once shown, while the program is in front (see show_window).
        ex_style = WS_EX_DLGMODALFRAME;
        const SIZE frame =
            win32::frame_size(owner ? owner : m_owner, style, ex_style, width, height);
        width = frame.cx;
        height = frame.cy;
        const RECT area = work_area(owner);
        RECT around = area;
        if (owner)
            GetWindowRect(owner, &around);
        x = around.left + (around.right - around.left - width) / 2;
        y = around.top + (around.bottom - around.top - height) / 2;
        x = std::max<int>(area.left, std::min<int>(x, area.right - width));
        y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
        // Owned by whichever window of ours is active, which it takes the activation from and
        // hands it back to: an X window manager lets a window take the focus from one it is
        // transient for, where it would refuse it one that is not related.
        if (HWND active = GetForegroundWindow(); active && find(active) && active != m_owner)
            owner = active;
        break;
    }
    }
    w.kind = options.kind;
    // The window procedure already reports for the window while CreateWindowExW runs.
    SetLastError(0);
    m_creating_scene = options.kind == WindowKind::scene;
    w.hwnd = CreateWindowExW(ex_style, win32::window_class, title.c_str(), style, x, y, width,
                             height, owner, nullptr, m_instance, this);
    m_creating_scene = false;
    if (!w.hwnd) {
        const DWORD error = GetLastError();
        w = Window{};
        fail(options.title, win32::system_error(error));
        return;
    }
    if (options.kind == WindowKind::inventory && m_icon) {
        SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        if (m_small_icon)
            SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small_icon));
    }
    RECT client{};
    GetClientRect(w.hwnd, &client);
    resize_buffer(w, options.title, client.right, client.bottom);
}

void Win32Platform::show_window(Toplevel id) {
    Window& w = m_windows.at(id.index());
    if (!w.hwnd)
        return;
    // A minimized window comes back at its size and place (SW_SHOW would leave it minimized).
    const int command = w.kind == WindowKind::scene ? SW_SHOWMAXIMIZED
                        : IsIconic(w.hwnd)          ? SW_RESTORE
                                                    : SW_SHOW;
    // The message window's OK and keys are its own, not those of a system loop it opens over.
    if (w.kind == WindowKind::message)
        end_system_loops();
    // A window shown already but behind another comes to the front with the activation, which
    // Windows gives a program the user has just clicked, and raises. Wine, under an X window
    // manager with focus stealing prevention (openbox, icewm), asks the window manager for the
    // activation, which refuses it: the window stays behind, or is marked as demanding
    // attention, while Wine deems it active. There, it comes to the front by a new mapping: a
    // window mapped anew is one the window manager puts in front with the focus, at the place
    // it had. Only here, where the program asks for the front: a window the system or the user
    // activates is stacked as they see fit.
    if (win32::under_wine() && w.kind == WindowKind::inventory && IsWindowVisible(w.hwnd) &&
        !IsIconic(w.hwnd) && GetForegroundWindow() != w.hwnd)
        ShowWindow(w.hwnd, SW_HIDE);
    ShowWindow(w.hwnd, command);
    // Showing a new window activates it already; each call goes to the X server under Wine.
    if (GetForegroundWindow() != w.hwnd)
        SetForegroundWindow(w.hwnd);
    if (GetFocus() != w.hwnd)
        SetFocus(w.hwnd);
    if (w.kind == WindowKind::message) {
        // Above every window of ours, the unowned inventory included, for as long as the program
        // is in front: its owner keeps it above the scene only, and under Wine an X window
        // manager raises a window that is clicked, disabled or not. Where the system refused
        // it the activation (another program is in front), it stays an ordinary window until
        // the program is activated (WM_ACTIVATEAPP).
        if (HWND front = GetForegroundWindow(); front && (front == w.hwnd || find(front)))
            SetWindowPos(w.hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Modal for the whole program: every other window of ours takes no input until the box
        // is gone. Only now that the box has the focus: disabling the window that has it would
        // leave the focus with no window of ours.
        for (Window& other : m_windows)
            if (&other != &w && other.hwnd && IsWindowEnabled(other.hwnd)) {
                EnableWindow(other.hwnd, FALSE);
                other.disabled_for_message = true;
            }
    }
    // No UpdateWindow: the program paints the window whole right after it is shown, and
    // present() validates what it puts on screen, so its first frame is also the only one.
}

void Win32Platform::destroy_window(Toplevel id) {
    Window& w = m_windows.at(id.index());
    if (!w.hwnd)
        return;
    if (w.kind == WindowKind::message) {
        // Enabled again before the box goes, so that Windows hands the activation back to its
        // owner rather than to some other program.
        for (Window& other : m_windows)
            if (other.disabled_for_message) {
                EnableWindow(other.hwnd, TRUE);
                other.disabled_for_message = false;
            }
    }
    HWND hwnd = w.hwnd;
    free_buffer(w);
    w = Window{};
    DestroyWindow(hwnd);
    // Nothing is reported for it from now on, also what it queued before.
    std::erase_if(m_queue, [&](const Input& input) { return input.window == id; });
}

void Win32Platform::rescale_window(Toplevel id, int client_width, int client_height, int) {
    Window& w = m_windows.at(id.index());
    // The scene stays maximized over its work area; a maximized or minimized window keeps its
    // place.
    if (!w.hwnd || w.kind == WindowKind::scene || IsZoomed(w.hwnd) || IsIconic(w.hwnd))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE));
    const SIZE frame = win32::frame_size(w.hwnd, style, ex_style, std::max(client_width, 1),
                                         std::max(client_height, 1));
    // Its new client area comes as WM_SIZE, which remakes the buffer and reports it exposed.
    SetWindowPos(w.hwnd, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32Platform::resize_buffer(Window& w, std::string_view title, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (w.bits && w.width == width && w.height == height)
        return true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first, as the canvas has it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB; // 0x00RRGGBB in a DWORD
    void* bits = nullptr;
    HDC dc = w.dc ? w.dc : CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap || !bits) {
        const DWORD error = GetLastError();
        if (dc && dc != w.dc)
            DeleteDC(dc);
        fail(title, "cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                        " picture buffer: " + win32::system_error(error));
        return false;
    }
    GdiFlush();
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // A new window is painted whole before anything can show it; after a size change, the old
    // picture stands in where it reaches, the button face elsewhere, until the program's repaint.
    if (w.bits) {
        std::fill_n(pixels, static_cast<std::size_t>(width) * height, button_face());
        const int rows = std::min(height, w.height), columns = std::min(width, w.width);
        for (int row = 0; row < rows; ++row)
            std::memcpy(pixels + static_cast<std::size_t>(row) * width,
                        w.bits + static_cast<std::size_t>(row) * w.width,
                        static_cast<std::size_t>(columns) * 4);
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (w.bitmap)
        DeleteObject(w.bitmap);
    else
        w.old_bitmap = previous;
    w.dc = dc;
    w.bitmap = bitmap;
    w.bits = pixels;
    w.width = width;
    w.height = height;
    return true;
}

void Win32Platform::free_buffer(Window& w) {
    if (w.dc) {
        GdiFlush();
        if (w.old_bitmap)
            SelectObject(w.dc, w.old_bitmap);
        DeleteDC(w.dc);
    }
    if (w.bitmap)
        DeleteObject(w.bitmap);
    w.dc = nullptr;
    w.bitmap = nullptr;
    w.old_bitmap = nullptr;
    w.bits = nullptr;
    w.width = w.height = 0;
}

Canvas Win32Platform::canvas(Toplevel id) {
    Window& w = m_windows.at(id.index());
    if (!w.bits)
        return {};
    GdiFlush(); // text GDI has drawn lands in the bits before the program writes them
    return {w.bits, w.width, w.height, w.width};
}

HDC Win32Platform::canvas_dc(const Canvas& canvas) const {
    for (const Window& w : m_windows)
        if (w.bits && w.bits == canvas.pixels && w.width == canvas.width &&
            w.height == canvas.height && canvas.stride == w.width)
            return w.dc;
    return nullptr;
}

void Win32Platform::present(Toplevel id, std::span<const PixelRect> rects) {
    Window& w = m_windows.at(id.index());
    if (!w.hwnd || !w.dc)
        return;
    GdiFlush();
    HDC screen = GetDC(w.hwnd);
    if (!screen)
        return;
    const PixelRect bounds{0, 0, w.width, w.height};
    for (const PixelRect& rect : rects) {
        const PixelRect r = rect.intersect(bounds);
        if (r.empty())
            continue;
        BitBlt(screen, r.x, r.y, r.width, r.height, w.dc, r.x, r.y, SRCCOPY);
        // On screen now: a WM_PAINT waiting for the same pixels would only put them there again.
        const RECT done{r.x, r.y, r.right(), r.bottom()};
        ValidateRect(w.hwnd, &done);
    }
    ReleaseDC(w.hwnd, screen);
}

} // namespace selka::ui
