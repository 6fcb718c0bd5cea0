// libFuzzer entry point: decodes arbitrary bytes and checks what every decoded picture promises.

#include "assets/gif/gif_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    selka::gif::DecodeInfo info;
    const auto result = selka::gif::decode_gif(std::span<const std::uint8_t>(data, size), &info);
    if (const auto* error = std::get_if<selka::gif::GifError>(&result)) {
        check(!selka::gif::describe(*error).empty());
        return 0;
    }
    const auto& picture = std::get<selka::Picture>(result);
    check(picture.width > 0 && picture.width <= selka::gif::max_dimension);
    check(picture.height > 0 && picture.height <= selka::gif::max_dimension);
    check(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height);
    check(info.image.x >= 0 && info.image.y >= 0 && info.image.right() <= picture.width &&
          info.image.bottom() <= picture.height);
    // Alpha is all or nothing, and a transparent pixel carries no colour.
    const std::uint32_t* pixel = picture.pixels.data();
    const std::uint32_t* const end = pixel + picture.pixels.size();
    for (; pixel != end; ++pixel) {
        check(*pixel >> 24 == 0xFF || *pixel == 0);
    }
    return 0;
}
