#include "assets/artwork/embedded.h"
#include "assets/gif/gif_decoder.h"
#include "assets/picture.h"

#include <cassert>
#include <span>
#include <variant>

namespace selka {

namespace {

// The built-in pictures are kept as indices, a quarter of the memory of 32-bit pixels: each is
// one image as large as its screen, which an indexed picture always holds. The built-in GIFs are
// part of the program, so a failure to decode one is a programmer error: debug builds stop here;
// release builds get an empty picture, which draws nothing.
IndexedPicture decode_builtin(std::span<const std::uint8_t> bytes) {
    auto result = gif::decode_gif_indexed(bytes);
    if (auto* picture = std::get_if<IndexedPicture>(&result)) {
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

const IndexedPicture& builtin_picture(Asset asset) {
    switch (asset) {
    case Asset::background: {
        static const IndexedPicture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::character: {
        static const IndexedPicture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::surfboard: {
        static const IndexedPicture picture = decode_builtin(builtin_bytes(asset));
        return picture;
    }
    case Asset::none:
        break;
    }
    assert(!"Asset::none has no picture");
    static const IndexedPicture empty;
    return empty;
}

} // namespace selka
