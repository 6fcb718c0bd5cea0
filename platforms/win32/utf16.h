#pragma once

// UTF-8, the program's text, to and from UTF-16, the text of Windows' wide functions. A
// malformed sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace selka::ui {

std::wstring to_utf16(std::string_view text);
std::string from_utf16(std::wstring_view text);

} // namespace selka::ui
