#include "platforms/win32/win32_platform.h"

#include "platforms/win32/utf16.h"
#include "ui/geometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <windowsx.h>

namespace selka::ui {
namespace {

constexpr wchar_t window_class[] = L"SelkaWindow";
constexpr std::int64_t ns_per_ms = 1'000'000;
constexpr UINT_PTR system_loop_timer = 1;
// Posted to the hidden owner window by the console's control handler.
constexpr UINT console_quit_message = WM_APP + 1;

// What the console's control handler, which runs on a thread of its own, may touch: the window
// it posts the quit to (null while there is none), and an event set when the platform is gone,
// which it waits for where Windows ends the process as soon as it returns. The event is made
// once and never closed, and posting to a window that has just gone fails harmlessly, so the
// handler needs no lock against the platform's end.
std::atomic<HWND> console_window{nullptr};
HANDLE console_done_event() {
    static const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return done;
}
// How long the handler holds the end of the process back for the program to end by itself
// (Windows waits 5 s for a console that is closed before it ends the process anyway).
constexpr DWORD console_close_wait_ms = 4000;

BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // A posted message, which every loop of the thread dispatches, the system's modal ones
        // included.
        if (HWND window = console_window.load())
            PostMessageW(window, console_quit_message, 0, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (HWND window = console_window.load())
            PostMessageW(window, console_quit_message, 0, 0);
        if (HANDLE done = console_done_event())
            WaitForSingleObject(done, console_close_wait_ms);
        return TRUE;
    default:
        return FALSE;
    }
}

// Functions that older versions of Windows lack, looked up once.
template <typename Function>
Function user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

// Whether the program runs under Wine, whose ntdll has functions of its own.
bool under_wine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

// Per-monitor DPI awareness (v2), where the manifest has not set it already; else the older
// system-wide awareness. Without either, Windows scales the windows' bitmaps and blurs them.
void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = user32_function<SetContext>("SetProcessDpiAwarenessContext")) {
        const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
        if (set(per_monitor_v2) || GetLastError() == ERROR_ACCESS_DENIED)
            return; // set now, or already by the manifest
    }
    SetProcessDPIAware();
}

// The logical resolution of the window's monitor; where Windows cannot tell per window (before
// Windows 10), the system's.
float window_dpi(HWND hwnd) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto get_dpi = user32_function<GetDpi>("GetDpiForWindow");
    if (get_dpi && hwnd)
        if (const UINT dpi = get_dpi(hwnd); dpi > 0)
            return static_cast<float>(dpi);
    float dpi = layout_dpi;
    if (HDC screen = GetDC(nullptr)) {
        if (const int logical = GetDeviceCaps(screen, LOGPIXELSX); logical > 0)
            dpi = static_cast<float>(logical);
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

// The window's frame size for a client area, at the window's resolution where Windows can tell.
SIZE frame_size(HWND hwnd, DWORD style, DWORD ex_style, int client_width, int client_height) {
    RECT r{0, 0, client_width, client_height};
    using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<Adjust>("AdjustWindowRectExForDpi");
    if (!adjust_for_dpi ||
        !adjust_for_dpi(&r, style, FALSE, ex_style, static_cast<UINT>(window_dpi(hwnd))))
        AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return {r.right - r.left, r.bottom - r.top};
}

// The last system error as text, without its line end.
std::string system_error(DWORD code) {
    if (code == 0) // failed without saying why: under Wine, where there is no display
        return "the system made no window";
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length ? from_utf16(std::wstring_view(text, length)) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

// The program's icon from its resources (the first icon group there is) at the given size; null
// when it has none.
HICON resource_icon(HINSTANCE instance, int size) {
    const wchar_t* name = nullptr;
    auto first = [](HMODULE, LPCWSTR, LPWSTR found, LONG_PTR param) -> BOOL {
        *reinterpret_cast<const wchar_t**>(param) = found;
        return FALSE;
    };
    EnumResourceNamesW(instance, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, first,
                       reinterpret_cast<LONG_PTR>(&name));
    if (!name)
        return nullptr;
    // A name that is a string is only valid during the enumeration; ours are numbers.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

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

Win32Platform::Win32Platform() : m_instance(GetModuleHandleW(nullptr)) {
    QueryPerformanceFrequency(&m_frequency);
    QueryPerformanceCounter(&m_epoch);
    become_dpi_aware();

    // Started from a console (a command prompt that waits for it, or a script), the program
    // takes part in it, so that Ctrl+C and Ctrl+Break there end it; a windowed program has no
    // console of its own.
    if (!GetConsoleWindow())
        AttachConsole(ATTACH_PARENT_PROCESS);
    if (HANDLE done = console_done_event())
        ResetEvent(done);
    SetConsoleCtrlHandler(on_console_control, TRUE);

    m_icon = resource_icon(m_instance, GetSystemMetrics(SM_CXICON));
    m_small_icon = resource_icon(m_instance, GetSystemMetrics(SM_CXSMICON));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Double clicks by the system's time and rectangle; no background brush, every pixel of the
    // client area comes from the DIB section.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = m_instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = m_icon ? m_icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hIconSm = m_small_icon;
    wc.lpszClassName = window_class;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        fail("Form1", "cannot register the window class: " + system_error(GetLastError()));
        return;
    }
    // The scene is owned by this window, which is never shown: an owned window has no task bar
    // button, and Alt+Tab still lists the scene, as the owner's last active window. (A tool
    // window would have no task bar button either, but no Alt+Tab entry: with the inventory
    // closed, the game could not be switched back to.) It sits on the primary monitor, where the
    // scene opens, so that its resolution is the scene's.
    const RECT area = work_area(nullptr);
    SetLastError(0);
    m_owner = CreateWindowExW(0, window_class, L"Selka", WS_POPUP, area.left, area.top, 1, 1,
                              nullptr, nullptr, m_instance, this);
    if (!m_owner) {
        fail("Form1", system_error(GetLastError()));
        return;
    }
    m_dpi = window_dpi(m_owner);
    console_window.store(m_owner);
}

Win32Platform::~Win32Platform() {
    console_window.store(nullptr);
    destroy_window(Toplevel::message());
    for (WindowId id : {WindowId::Form1, WindowId::Form2})
        destroy_window(id);
    if (m_owner)
        DestroyWindow(m_owner);
    SetConsoleCtrlHandler(on_console_control, FALSE);
    if (HANDLE done = console_done_event())
        SetEvent(done);
    UnregisterClassW(window_class, m_instance);
    for (HICON icon : {m_icon, m_small_icon})
        if (icon)
            DestroyIcon(icon);
}

RECT Win32Platform::work_area(HWND hwnd) {
    HMONITOR monitor = hwnd ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return area;
}

PixelRect Win32Platform::usable_area() const {
    const RECT r = work_area(nullptr);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::uint32_t Win32Platform::button_face() const {
    const DWORD bgr = GetSysColor(COLOR_BTNFACE);
    return to_canvas_color(static_cast<Color>(bgr & 0xFFFFFF));
}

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
        const SIZE frame = frame_size(owner ? owner : m_owner, style, ex_style, width, height);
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
        const SIZE frame = frame_size(owner ? owner : m_owner, style, ex_style, width, height);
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
    w.hwnd = CreateWindowExW(ex_style, window_class, title.c_str(), style, x, y, width, height,
                             owner, nullptr, m_instance, this);
    m_creating_scene = false;
    if (!w.hwnd) {
        const DWORD error = GetLastError();
        w = Window{};
        fail(options.title, system_error(error));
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
    if (under_wine() && w.kind == WindowKind::inventory && IsWindowVisible(w.hwnd) &&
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
    const SIZE frame =
        frame_size(w.hwnd, style, ex_style, std::max(client_width, 1), std::max(client_height, 1));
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
                        " picture buffer: " + system_error(error));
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

std::int64_t Win32Platform::now_ns() const {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart - m_epoch.QuadPart;
    const std::int64_t frequency = m_frequency.QuadPart > 0 ? m_frequency.QuadPart : 1;
    // In two parts, so that the product cannot overflow in any uptime.
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

Millis Win32Platform::now() {
    return now_ns() / ns_per_ms;
}

DWORD Win32Platform::timeout_ms(std::int64_t now_ns, Millis until) {
    const std::int64_t left_ns = until * ns_per_ms - now_ns;
    if (left_ns <= 0)
        return 0;
    const std::int64_t ms = (left_ns + ns_per_ms - 1) / ns_per_ms;
    return static_cast<DWORD>(std::min<std::int64_t>(ms, INFINITE - 1));
}

void Win32Platform::pump() {
    MSG msg;
    while (m_queue.empty() && !m_quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool Win32Platform::program_ready() {
    return m_failed || m_quit || !m_queue.empty() ||
           (m_wake_at && timeout_ms(now_ns(), *m_wake_at) == 0);
}

std::optional<Input> Win32Platform::take_input() {
    if (m_failed || m_quit)
        return Input{.kind = Input::Kind::quit};
    if (m_queue.empty())
        return std::nullopt;
    const Input input = m_queue.front();
    m_queue.pop_front();
    return input;
}

std::optional<Input> Win32Platform::wait_input(std::optional<Millis> until) {
    m_wake_at = until;
    if (m_on_program_fiber) {
        // The thread's own fiber waits and dispatches, in our loop or in one of the system's.
        while (!program_ready())
            SwitchToFiber(m_system_fiber);
        return take_input();
    }
    for (;;) {
        if (m_queue.empty())
            pump();
        if (program_ready())
            return take_input();
        DWORD timeout = INFINITE;
        if (until)
            timeout = timeout_ms(now_ns(), *until);
        // MWMO_INPUTAVAILABLE: also wake for messages that an earlier look at the queue saw but
        // left there.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_FAILED) {
            fail("Form1", "cannot wait for input: " + system_error(GetLastError()));
            return take_input();
        }
    }
}

// The program on a fiber of its own.
//
// The system runs modal loops of its own inside DefWindowProc: dragging a window by its title
// bar or frame, or moving or sizing it from its system menu (WM_ENTERSIZEMOVE to
// WM_EXITSIZEMOVE); the system menu, opened by its icon, a right click on the title bar or
// Alt+Space (WM_ENTERMENULOOP to WM_EXITMENULOOP); and others that announce nothing. They
// dispatch our messages, but do not return to our loop until the mouse button is let go or the
// menu closes. The program's loop runs on a fiber of its own, and its wait_input switches to the
// thread's own fiber, which waits and dispatches: in our loop, or inside any of the system's.
// There a window timer of the hidden owner stands in for our wait. It runs only while a system
// loop does and the program waits for an instant (or has input queued): it fires at that
// instant and resumes the program, which takes its passes until it waits again, and the timer
// is set for the next instant. The timer's instants are the system's (10 ms at least), which is
// fine for a ride that moves every 100 ms.
//
// So no loop of the program's runs inside one of the system's: the message window's loop is the
// program waiting on its fiber, while the system's loop goes on dispatching. The message window
// ends the system's loops as it opens (see end_system_loops), so that its OK button and its keys
// are not taken by them. When the program has ended inside one of them, its windows are gone,
// and the system's loops are ended the same way before our loop returns.
int Win32Platform::run(const std::function<int()>& program) {
    // A thread that is a fiber already (of a caller's) is left as it is, and so is the program.
    m_system_fiber = ConvertThreadToFiber(nullptr);
    if (m_system_fiber)
        m_program_fiber = CreateFiber(0, program_fiber_main, this);
    if (!m_program_fiber) {
        // The program's own wait then waits; the system's loops hold its timers back.
        if (m_system_fiber)
            ConvertFiberToThread();
        m_system_fiber = nullptr;
        return program();
    }
    m_program = &program;
    m_program_done = false;
    // The program runs until its first wait.
    resume_program();
    run_program();
    DeleteFiber(m_program_fiber);
    m_program_fiber = nullptr;
    m_program = nullptr;
    // The loops of windows that went with the program's end announce no end.
    m_notified_loop = m_size_move = nullptr;
    ConvertFiberToThread();
    m_system_fiber = nullptr;
    // What an ended system loop may have handed on.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return m_program_status;
}

void WINAPI Win32Platform::program_fiber_main(void* self) {
    auto* platform = static_cast<Win32Platform*>(self);
    platform->m_program_status = (*platform->m_program)();
    platform->m_program_done = true;
    // A fiber's routine must not return; this one is never resumed.
    SwitchToFiber(platform->m_system_fiber);
}

void Win32Platform::resume_program() {
    m_on_program_fiber = true;
    SwitchToFiber(m_program_fiber);
    m_on_program_fiber = false;
}

void Win32Platform::run_program() {
    while (!m_program_done) {
        if (program_ready()) {
            resume_program();
            continue;
        }
        const DWORD timeout = m_wake_at ? timeout_ms(now_ns(), *m_wake_at) : INFINITE;
        if (timeout > 0 && MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE) == WAIT_FAILED)
            fail("Form1", "cannot wait for input: " + system_error(GetLastError()));
        pump();
    }
}

void Win32Platform::arm_system_loop_timer() {
    if (!m_owner || !m_program_fiber || m_program_done)
        return;
    std::optional<DWORD> ms;
    if (in_system_loop()) {
        if (m_failed || m_quit || !m_queue.empty())
            ms = USER_TIMER_MINIMUM;
        else if (m_wake_at)
            ms = std::max<DWORD>(timeout_ms(now_ns(), *m_wake_at), USER_TIMER_MINIMUM);
    }
    if (ms) {
        // Set again only for an earlier instant: each setting starts the count anew, and input
        // coming in faster than the timer's period would hold it back for ever.
        const std::int64_t due = now_ns() + std::int64_t{*ms} * ns_per_ms;
        if (m_loop_timer_due && *m_loop_timer_due <= due + ns_per_ms)
            return;
        SetTimer(m_owner, system_loop_timer, *ms, nullptr);
        m_loop_timer_due = due;
    } else if (m_loop_timer_due) {
        // Waiting for input alone, or out of the system's loops: nothing runs.
        KillTimer(m_owner, system_loop_timer);
        m_loop_timer_due.reset();
    }
}

void Win32Platform::on_system_loop_timer() {
    if (m_loop_timer_due) {
        KillTimer(m_owner, system_loop_timer);
        m_loop_timer_due.reset();
    }
    if (!m_program_fiber || m_on_program_fiber || m_program_done)
        return;
    // The program takes its passes until it waits for something still to come.
    while (!m_program_done && program_ready())
        resume_program();
    if (m_program_done)
        end_system_loops();
    else
        arm_system_loop_timer();
}

void Win32Platform::end_system_loops() {
    if (!in_system_loop())
        return;
    // A menu ends by EndMenu. The move and size loop ends when its window loses the mouse
    // (WM_CANCELMODE, which disabling the window sends) on Windows; Wine's own ends only on a
    // button's release or Return or Escape taken from the queue, so a release is posted, which
    // leaves the window where it was dragged. And every modal loop ends on WM_QUIT, which is
    // posted once the program has ended, its windows gone.
    EndMenu();
    if (m_size_move) {
        if (GetCapture() == m_size_move)
            ReleaseCapture();
        PostMessageW(m_size_move, WM_LBUTTONUP, 0, 0);
    }
    if (m_program_done)
        PostQuitMessage(0);
}

void Win32Platform::fail(std::string_view title, std::string_view what) {
    if (!m_failed)
        std::fprintf(stderr, "Selka: cannot show the window \"%.*s\": %.*s\n",
                     static_cast<int>(title.size()), title.data(), static_cast<int>(what.size()),
                     what.data());
    m_failed = true;
}

Win32Platform::Window* Win32Platform::find(HWND hwnd, Toplevel* id) {
    for (std::size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].hwnd == hwnd) {
            if (id)
                *id = i < window_count ? Toplevel(static_cast<WindowId>(i)) : Toplevel::message();
            return &m_windows[i];
        }
    return nullptr;
}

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
        if (message == WM_TIMER && wparam == system_loop_timer) {
            on_system_loop_timer();
            return 0;
        }
        if (message == console_quit_message) {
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
