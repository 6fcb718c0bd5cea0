// libFuzzer entry point: decodes arbitrary bytes and checks what every decoded picture promises,
// and that the indexed decoder shows the same picture or fails the same way; then decodes the
// same bytes as LZW data twice, into one row and laid out as an image's rows,
// and checks that both give the same indices.

#include "assets/gif/gif_decoder.h"
#include "assets/gif/lzw.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool all_zero(const std::uint32_t* p, std::size_t n) {
    static const std::uint32_t zeros[4096] = {};
    for (; n > 0;) {
        const std::size_t k = n < 4096 ? n : 4096;
        if (std::memcmp(p, zeros, k * sizeof(std::uint32_t)) != 0) {
            return false;
        }
        p += k;
        n -= k;
    }
    return true;
}

// The indexed decoder fails where decode_gif does, with the same error, and otherwise gives the
// same pixels, unless it finds no index to show the screen around the image transparent.
void check_indexed(std::span<const std::uint8_t> bytes, const selka::gif::GifResult& argb) {
    using selka::gif::GifError;
    const auto indexed = selka::gif::decode_gif_indexed(bytes);
    if (const auto* error = std::get_if<GifError>(&argb)) {
        const auto* same = std::get_if<GifError>(&indexed);
        check(same && *same == *error);
        return;
    }
    if (const auto* error = std::get_if<GifError>(&indexed)) {
        check(*error == GifError::no_transparent_index);
        return;
    }
    const auto& picture = std::get<selka::Picture>(argb);
    const auto& shown = std::get<selka::IndexedPicture>(indexed);
    check(shown.width == picture.width && shown.height == picture.height);
    check(shown.indices.size() == picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        check(shown.pixel(i) == picture.pixels[i]);
    }
}

void check_picture(std::span<const std::uint8_t> bytes) {
    selka::gif::DecodeInfo info;
    const auto result = selka::gif::decode_gif(bytes, &info);
    check_indexed(bytes, result);
    if (const auto* error = std::get_if<selka::gif::GifError>(&result)) {
        check(!selka::gif::describe(*error).empty());
        return;
    }
    const auto& picture = std::get<selka::Picture>(result);
    check(picture.width > 0 && picture.width <= selka::gif::max_dimension);
    check(picture.height > 0 && picture.height <= selka::gif::max_dimension);
    check(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height);
    // Alpha is all or nothing and a transparent pixel carries no colour; outside the image's part
    // of the screen everything is transparent (checked a block at a time: a huge screen around
    // a small image is all but a few of its pixels).
    const selka::PixelRect shown = info.image.intersect({0, 0, picture.width, picture.height});
    const std::uint32_t* const pixels = picture.pixels.data();
    const auto width = static_cast<std::size_t>(picture.width);
    if (shown.empty()) {
        check(all_zero(pixels, picture.pixels.size()));
        return;
    }
    check(all_zero(pixels, static_cast<std::size_t>(shown.y) * width));
    for (int y = shown.y; y < shown.bottom(); ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        check(all_zero(row, static_cast<std::size_t>(shown.x)));
        for (int x = shown.x; x < shown.right(); ++x) {
            check(row[x] >> 24 == 0xFF || row[x] == 0);
        }
        check(all_zero(row + shown.right(), width - static_cast<std::size_t>(shown.right())));
    }
    const std::size_t below = static_cast<std::size_t>(shown.bottom()) * width;
    check(all_zero(pixels + below, picture.pixels.size() - below));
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
