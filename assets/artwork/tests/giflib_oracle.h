/*
 * Feeds a byte span to giflib from memory and returns the indices, size, transparent index and
 * table size of its image. A file that giflib rejects, or one without exactly one image, gives
 * nullopt.
 */
#pragma once

// giflib as an independent decoder of the files our encoder writes.

#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <optional>
#include <span>
#include <vector>

namespace selka::artwork::testing {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    int transparent = -1; // NO_TRANSPARENT_COLOR when none
    int colours = 0;      // entries of the local table
};

inline std::optional<Decoded> giflib_decode(std::span<const std::uint8_t> bytes) {
    struct Source {
        std::span<const std::uint8_t> bytes;
        std::size_t pos = 0;
    } source{bytes};
    auto read = [](GifFileType* gif, GifByteType* out, int n) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        // Near the end giflib gets fewer bytes than it asked for, and then 0, which it treats as a
        // read error.
        std::size_t k = std::min(static_cast<std::size_t>(n), s->bytes.size() - s->pos);
        std::memcpy(out, s->bytes.data() + s->pos, k);
        s->pos += k;
        return static_cast<int>(k);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    std::optional<Decoded> result;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& image = gif->SavedImages[0];
        Decoded d;
        d.width = image.ImageDesc.Width;
        d.height = image.ImageDesc.Height;
        // Copied because DGifCloseFile frees the raster.
        d.indices.assign(image.RasterBits,
                         image.RasterBits + static_cast<std::size_t>(d.width) *
                                                static_cast<std::size_t>(d.height));
        GraphicsControlBlock gcb;
        // Fails when the image has no control extension; `transparent` then keeps its -1.
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) {
            d.transparent = gcb.TransparentColor;
        }
        d.colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap->ColorCount : 0;
        result = std::move(d);
    }
    // Reached after a failed slurp too, so the handle is released on both paths.
    DGifCloseFile(gif, &error);
    return result;
}

} // namespace selka::artwork::testing
