// Simple pictures and drawing with the interface of assets/picture.h, linked into the tests
// only while the decoder library is not part of the build.

#include "assets/picture.h"

#include <array>

namespace selka {

namespace {

// Fills a picture with a pattern that varies only the low six bits of the base colour, and leaves
// a 2 x 2 block in each corner transparent. With base 0x206080, the pixel at (10, 5) has 85 & 0x3F
// = 0x15 and becomes 0x206095.
Picture make(int width, int height, std::uint32_t base) {
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool corner = (x < 2 || x >= width - 2) && (y < 2 || y >= height - 2);
            std::uint32_t c = base ^ static_cast<std::uint32_t>((x * 7 + y * 3) & 0x3F);
            p.pixels[static_cast<std::size_t>(y) * width + x] = corner ? 0 : Picture::opaque | c;
        }
    return p;
}

} // namespace

// The pictures are made on the first call and live until the program ends, so the reference stays
// valid. Asset values count from 1 and must not exceed 3.
const Picture& builtin_picture(Asset asset) {
    static const std::array<Picture, 3> pictures{make(640, 480, 0x206080), make(31, 65, 0x804020),
                                                 make(46, 30, 0xA0A000)};
    return pictures[static_cast<std::size_t>(asset) - 1];
}

void draw_picture(const Canvas& canvas, const Picture& picture, int x, int y, PixelRect clip) {
    // After this cut, the source offsets px - x and py - y stay inside the picture.
    PixelRect r = clip.intersect(canvas.bounds()).intersect({x, y, picture.width, picture.height});
    for (int py = r.y; py < r.bottom(); ++py)
        for (int px = r.x; px < r.right(); ++px) {
            std::uint32_t c = picture.pixels[(py - y) * picture.width + (px - x)];
            if (c & Picture::opaque)
                canvas.at(px, py) = c & 0xFFFFFF;
        }
}

void draw_picture_scaled(const Canvas& canvas, const Picture& picture, PixelRect dest,
                         PixelRect clip) {
    // An empty destination would make the divisions below divide by zero.
    if (dest.empty() || picture.width == 0 || picture.height == 0)
        return;
    PixelRect r = clip.intersect(canvas.bounds()).intersect(dest);
    for (int py = r.y; py < r.bottom(); ++py)
        for (int px = r.x; px < r.right(); ++px) {
            // Takes the nearest source column, rounding down: 31 columns stretched over 62 put
            // column 61 at 61 * 31 / 62 = 30, the last one. The product is formed in long long so
            // that it cannot overflow an int.
            int sx =
                static_cast<int>(static_cast<long long>(px - dest.x) * picture.width / dest.width);
            int sy = static_cast<int>(static_cast<long long>(py - dest.y) * picture.height /
                                      dest.height);
            std::uint32_t c = picture.pixels[sy * picture.width + sx];
            if (c & Picture::opaque)
                canvas.at(px, py) = c & 0xFFFFFF;
        }
}

} // namespace selka
