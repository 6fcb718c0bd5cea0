#pragma once

// The program's icon: one generic picture of a window (frame, title bar with three buttons,
// client area), drawn at compile time in three images: 32 x 32 in 2 colours, 32 x 32 and
// 16 x 16 in the standard 16 colours. Pixels are 0xAARRGGBB with alpha 0 (outside the mask)
// or 255.

#include <array>
#include <cstdint>

namespace selka::icon_art {

// The standard 16-colour palette.
inline constexpr std::array<std::uint32_t, 16> vga16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
inline constexpr std::uint32_t clear = 0x00000000;
inline constexpr std::uint32_t black = vga16[0];
inline constexpr std::uint32_t navy = vga16[4];
inline constexpr std::uint32_t silver = vga16[7];
inline constexpr std::uint32_t grey = vga16[8];
inline constexpr std::uint32_t white = vga16[15];

template <int Size>
struct Image {
    std::array<std::uint32_t, Size * Size> argb{};

    constexpr void rect(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                argb[y * Size + x] = c;
            }
        }
    }
    // A bevelled box: `light` on its top and left edges, `dark` on its bottom and right ones.
    constexpr void bevel(int x0, int y0, int x1, int y1, std::uint32_t light, std::uint32_t dark) {
        rect(x0, y0, x1, y0, light);
        rect(x0, y0, x0, y1, light);
        rect(x0, y1, x1, y1, dark);
        rect(x1, y0, x1, y1, dark);
    }
};

// 32 x 32, 16 colours: a grey frame with a navy title bar, three caption buttons and a white
// client area, on a transparent ground.
constexpr Image<32> window_32_colour() {
    Image<32> im;
    im.rect(1, 3, 30, 28, silver);
    im.bevel(1, 3, 30, 28, silver, black);
    im.bevel(2, 4, 29, 27, white, grey);
    im.rect(4, 6, 27, 10, navy);
    im.rect(5, 8, 13, 8, white); // the title
    for (int bx : {17, 21, 24}) {
        im.rect(bx, 7, bx + 2, 9, silver);
        im.bevel(bx, 7, bx + 2, 9, white, black);
    }
    im.bevel(4, 12, 27, 25, grey, white);
    im.rect(5, 13, 26, 24, white);
    im.rect(5, 13, 26, 13, black);
    im.rect(5, 13, 5, 24, black);
    return im;
}

// 32 x 32, 2 colours: the same window in black and white.
constexpr Image<32> window_32_mono() {
    Image<32> im;
    im.rect(1, 3, 30, 28, black);
    im.rect(3, 5, 28, 26, white);
    im.rect(4, 6, 27, 10, black);
    im.rect(5, 8, 13, 8, white);
    for (int bx : {17, 21, 24}) {
        im.rect(bx, 7, bx + 2, 9, white);
    }
    im.rect(4, 12, 27, 25, black);
    im.rect(5, 13, 26, 24, white);
    return im;
}

// 16 x 16, 16 colours: the window at half size, with two caption buttons.
constexpr Image<16> window_16_colour() {
    Image<16> im;
    im.rect(0, 1, 15, 14, silver);
    im.bevel(0, 1, 15, 14, silver, black);
    im.bevel(1, 2, 14, 13, white, grey);
    im.rect(2, 3, 13, 5, navy);
    im.rect(3, 4, 7, 4, white);
    im.rect(10, 4, 10, 4, silver);
    im.rect(12, 4, 12, 4, silver);
    im.rect(2, 7, 13, 12, white);
    im.rect(2, 7, 13, 7, grey);
    im.rect(2, 7, 2, 12, grey);
    return im;
}

} // namespace selka::icon_art
