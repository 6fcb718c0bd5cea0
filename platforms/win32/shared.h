#pragma once

// What the files of the Win32 layer share, for them alone: the window class's name, the hidden
// owner's timer and message, and the helpers on the system's resolution, frames and errors that
// more than one of them uses.

#include "platforms/win32/win32_platform.h"

#include <string>

namespace selka::ui::win32 {

inline constexpr wchar_t window_class[] = L"SelkaWindow";
inline constexpr UINT_PTR system_loop_timer = 1;
// Posted to the hidden owner window by the console's control handler.
inline constexpr UINT console_quit_message = WM_APP + 1;

// Told where they are made (win32_platform.cpp).
bool under_wine();
float window_dpi(HWND hwnd);
SIZE frame_size(HWND hwnd, DWORD style, DWORD ex_style, int client_width, int client_height);
std::string system_error(DWORD code);

} // namespace selka::ui::win32
