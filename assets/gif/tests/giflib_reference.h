#pragma once

// giflib as an oracle for the decoder's tests: the first image of a GIF decoded by giflib and
// laid onto its logical screen the way our decoder lays it.

#include "assets/picture.h"

#include <cstdint>
#include <gif_lib.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace selka::gif::testing {

struct Reference {
    Picture picture;
    std::vector<std::uint8_t> indices; // the first image's colour indices, row-major
    int image_width = 0;
    std::vector<std::uint32_t> colours; // the colour table the image uses, 0x00RRGGBB
};

// Bytes in memory for giflib to read; must outlive the decoder opened on them.
struct MemoryInput {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

// A giflib decoder reading `input`, or null when giflib refuses the header.
GifFileType* open_giflib(MemoryInput& input);

// Nothing when giflib refuses the file.
std::optional<Reference> giflib_decode(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> read_file(const std::string& path);

} // namespace selka::gif::testing
