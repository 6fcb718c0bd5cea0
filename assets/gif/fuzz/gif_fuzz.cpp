// libFuzzer entry point: decodes arbitrary bytes and checks what every decoded picture promises;
// then decodes the same bytes as LZW data twice, into one row and laid out as an image's rows,
// and checks that both give the same indices.

#include "assets/gif/gif_decoder.h"
#include "assets/gif/lzw.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check_picture(std::span<const std::uint8_t> bytes) {
    selka::gif::DecodeInfo info;
    const auto result = selka::gif::decode_gif(bytes, &info);
    if (const auto* error = std::get_if<selka::gif::GifError>(&result)) {
        check(!selka::gif::describe(*error).empty());
        return;
    }
    const auto& picture = std::get<selka::Picture>(result);
    check(picture.width > 0 && picture.width <= selka::gif::max_dimension);
    check(picture.height > 0 && picture.height <= selka::gif::max_dimension);
    check(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height);
    // Alpha is all or nothing, a transparent pixel carries no colour, and outside the image's
    // part of the screen everything is transparent.
    const selka::PixelRect shown = info.image.intersect({0, 0, picture.width, picture.height});
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* row =
            picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            check(row[x] >> 24 == 0xFF || row[x] == 0);
            check(shown.contains(x, y) || row[x] == 0);
        }
    }
}

// The first four bytes choose the minimum code size and the layout of an image of at most
// 64 x 64: its size, whether it is interlaced, and how far its rows lie apart.
void check_layouts(std::span<const std::uint8_t> bytes) {
    using namespace selka::gif;
    if (bytes.size() < 4) {
        return;
    }
    const int min_code_size = 1 + bytes[0] % max_lzw_code_size;
    ImageLayout layout;
    layout.width = 1 + bytes[1] % 64;
    layout.height = 1 + bytes[2] % 64;
    layout.interlaced = bytes[3] & 1;
    layout.stride = layout.width + (bytes[3] >> 1) % 8;
    layout.origin = bytes[3] >> 4;
    const auto data = bytes.subspan(4);

    std::vector<std::uint8_t> in_a_row;
    const LzwResult a = lzw_decode(data, min_code_size, layout.pixels(), in_a_row);
    // Outside the image's rows the output keeps what it held.
    constexpr std::uint8_t untouched = 0xA5;
    std::vector<std::uint8_t> laid_out(layout.extent() + lzw_scratch, untouched);
    const LzwResult b = lzw_decode(data, min_code_size, layout, laid_out);
    check(a.status == b.status && a.written == b.written && a.clear_codes == b.clear_codes);

    std::vector<bool> in_image(layout.extent(), false);
    for (std::size_t n = 0; n < layout.height; ++n) {
        const std::size_t row = layout.origin + image_row(layout, n) * layout.stride;
        for (std::size_t x = 0; x < layout.width; ++x) {
            in_image[row + x] = true;
            if (a.status == LzwStatus::ok) {
                check(laid_out[row + x] == in_a_row[n * layout.width + x]);
            }
        }
    }
    for (std::size_t i = 0; i < layout.extent(); ++i) {
        check(in_image[i] || laid_out[i] == untouched);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check_picture(bytes);
    check_layouts(bytes);
    return 0;
}
