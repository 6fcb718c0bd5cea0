/*
 * Both conversions call the Windows function twice, first without a buffer to measure the result,
 * then to fill a string of exactly that length.
 */
#include "platforms/win32/utf16.h"

#include <algorithm>
#include <climits>
#include <windows.h>

namespace selka::ui {

std::wstring to_utf16(std::string_view text) {
    // The length is passed as an int, and Windows rejects zero, so empty or oversized text gives
    // an empty string.
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string from_utf16(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(text.size());
    // With an explicit size no terminator is counted: L"é" is one unit and measures 2 bytes.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

} // namespace selka::ui
