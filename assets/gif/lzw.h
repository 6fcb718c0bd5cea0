#pragma once

// The LZW decompressor of GIF image data, on its own: codes in, colour indices out.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace selka::gif {

constexpr int min_lzw_code_size = 2;
constexpr int max_lzw_code_size = 8;
constexpr int max_code_bits = 12;
constexpr int max_codes = 1 << max_code_bits;

enum class LzwStatus {
    ok,                 // every index of the output was written
    code_out_of_range,  // a code beyond the next free table entry
    stream_ended_early, // end code or end of data before the output was full
};

struct LzwResult {
    LzwStatus status = LzwStatus::ok;
    std::size_t written = 0; // indices written to the output
    int clear_codes = 0;     // clear codes seen, the first one included
};

// Decodes the LZW codes in `data` (the image data sub-blocks joined, without their length bytes)
// with the given minimum code size (2 to 8; the caller checks) into `count` colour indices in
// `out`, stopping as soon as they are all there: codes after that are ignored. `out` is resized
// to `count`; while decoding it briefly holds a few hundred elements more. Never reads or writes
// outside `data` and `out`.
LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::size_t count,
                     std::vector<std::uint8_t>& out);

// The same, writing `colours[index]` instead of each index: a whole image straight to its
// pixels, without a buffer of indices and a second pass.
LzwResult lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                     std::span<const std::uint32_t, 256> colours, std::size_t count,
                     std::vector<std::uint32_t>& out);

} // namespace selka::gif
