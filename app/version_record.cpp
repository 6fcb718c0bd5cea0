// The executable's version record, in a section of its own so that it survives stripping and
// can be read from the file without running the program.

#include "selka/version.h"

#include <array>
#include <cstddef>

namespace {

template <std::size_t N>
constexpr std::array<char, N - 1> without_terminator(const char (&text)[N]) {
    std::array<char, N - 1> out{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        out[i] = text[i];
    return out;
}

[[gnu::used, gnu::section(".selka.version")]] constexpr auto version_record =
    without_terminator(selka::version::record);

} // namespace
