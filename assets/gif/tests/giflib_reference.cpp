/*
 * Decodes a GIF held in memory with giflib and turns its first image into plain data that tests
 * can compare with. giflib pulls its input through read_memory, which advances a MemoryInput.
 * giflib_decode then copies indices, colours and composed pixels into a Reference before it closes
 * the decoder, so the result owes nothing to giflib's memory.
 */
#include "assets/gif/tests/giflib_reference.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <iterator>

namespace selka::gif::testing {

namespace {

// Copies what is left when less than wanted remains, and returns that count: with 10 bytes, pos 8
// and wanted 5 it copies 2, and the next call returns 0. As pos never passes the end, the
// subtraction cannot wrap.
int read_memory(GifFileType* gif, GifByteType* buffer, int wanted) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(wanted), input->bytes.size() - input->pos);
    std::memcpy(buffer, input->bytes.data() + input->pos, n);
    input->pos += n;
    return static_cast<int>(n);
}

} // namespace

GifFileType* open_giflib(MemoryInput& input) {
    int error = 0;
    return DGifOpen(&input, read_memory, &error);
}

std::optional<Reference> giflib_decode(std::span<const std::uint8_t> bytes) {
    MemoryInput input{bytes};
    GifFileType* gif = open_giflib(input);
    if (!gif) {
        return std::nullopt;
    }
    std::optional<Reference> result;
    // DGifSlurp reads the whole file, so an error in a later image also yields no reference.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        const GifImageDesc& desc = image.ImageDesc;
        // The image's own colour table takes precedence over the global one; map is null when the
        // file has neither.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        // This value matches no index, so without a graphics control block no pixel is
        // transparent.
        int transparent = NO_TRANSPARENT_COLOR;
        if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) {
            transparent = control.TransparentColor;
        }
        Reference ref;
        ref.image_width = desc.Width;
        for (int i = 0; map && i < map->ColorCount; ++i) {
            const GifColorType& c = map->Colors[i];
            ref.colours.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 |
                                  c.Blue);
        }
        ref.indices.assign(image.RasterBits,
                           image.RasterBits + static_cast<std::size_t>(desc.Width) * desc.Height);
        ref.picture.width = gif->SWidth;
        ref.picture.height = gif->SHeight;
        ref.picture.pixels = PixelBuffer(static_cast<std::size_t>(gif->SWidth) * gif->SHeight);
        // giflib gives the whole image; what lies past the screen's edge is cut off.
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                // Left and Top are never negative in a GIF, so only the right and bottom edges
                // need a check.
                if (desc.Left + x >= gif->SWidth || desc.Top + y >= gif->SHeight) {
                    continue;
                }
                const int index = ref.indices[static_cast<std::size_t>(y) * desc.Width + x];
                // An index with no table entry, such as 5 in a table of 4, stays opaque black.
                // Transparency is tested first, so it applies even to an index outside the table.
                std::uint32_t colour = Picture::opaque;
                if (index == transparent) {
                    colour = 0;
                } else if (map && index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    colour |= std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
                }
                ref.picture
                    .pixels[static_cast<std::size_t>(desc.Top + y) * gif->SWidth + desc.Left + x] =
                    colour;
            }
        }
        result = std::move(ref);
    }
    int error = 0;
    // Reached after success and failure alike; it frees the image and tables copied above.
    DGifCloseFile(gif, &error);
    return result;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace selka::gif::testing
