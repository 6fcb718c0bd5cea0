#include "assets/artwork/embedded.h"
#include "assets/gif/gif_decoder.h"
#include "assets/picture.h"

#include <cassert>
#include <span>
#include <variant>

namespace selka {

namespace {

// The built-in GIFs are part of the program, so a failure to decode one is a programmer error:
// debug builds stop here; release builds get an empty picture, which draws nothing.
Picture decode_builtin(std::span<const std::uint8_t> bytes) {
    auto result = gif::decode_gif(bytes);
    if (auto* picture = std::get_if<Picture>(&result)) {
        return std::move(*picture);
    }
    assert(!"a built-in picture does not decode");
    return {};
}

std::span<const std::uint8_t> builtin_bytes(Asset asset) {
    switch (asset) {
    case Asset::background:
        return background_gif();
    case Asset::character:
        return character_gif();
    case Asset::surfboard:
        return surfboard_gif();
    case Asset::none:
        break;
    }
    return {};
}

} // namespace

const Picture& builtin_picture(Asset asset) {
    switch (asset) {
    case Asset::background: {
        static const Picture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::character: {
        static const Picture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::surfboard: {
        static const Picture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::none:
        break;
    }
    assert(!"Asset::none has no picture");
    static const Picture empty;
    return empty;
}

} // namespace selka
