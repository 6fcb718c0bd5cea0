// The platform itself: the process's DPI awareness, the console's Ctrl+C, the window class and
// the hidden owner window, the work area and the system's colours, and the helpers on the
// system's resolution, frames and errors that the other files share (shared.h).

#include "platforms/win32/win32_platform.h"

#include "platforms/win32/shared.h"
#include "platforms/win32/utf16.h"
#include "ui/geometry.h"

#include <atomic>
#include <cstdio>

namespace selka::ui {

namespace {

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
            PostMessageW(window, win32::console_quit_message, 0, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (HWND window = console_window.load())
            PostMessageW(window, win32::console_quit_message, 0, 0);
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

} // namespace

namespace win32 {

// Whether the program runs under Wine, whose ntdll has functions of its own.
bool under_wine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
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

} // namespace win32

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
    wc.lpszClassName = win32::window_class;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        fail("Form1", "cannot register the window class: " + win32::system_error(GetLastError()));
        return;
    }
    // The scene is owned by this window, which is never shown: an owned window has no task bar
    // button, and Alt+Tab still lists the scene, as the owner's last active window. (A tool
    // window would have no task bar button either, but no Alt+Tab entry: with the inventory
    // closed, the game could not be switched back to.) It sits on the primary monitor, where the
    // scene opens, so that its resolution is the scene's.
    const RECT area = work_area(nullptr);
    SetLastError(0);
    m_owner = CreateWindowExW(0, win32::window_class, L"Selka", WS_POPUP, area.left, area.top, 1, 1,
                              nullptr, nullptr, m_instance, this);
    if (!m_owner) {
        fail("Form1", win32::system_error(GetLastError()));
        return;
    }
    m_dpi = win32::window_dpi(m_owner);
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
    UnregisterClassW(win32::window_class, m_instance);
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

} // namespace selka::ui
