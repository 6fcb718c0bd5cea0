#include "assets/artwork/art.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace selka::artwork {
namespace {

// The table shared by both small pictures. Index 12 holds a key colour found nowhere else in
// the table; 0, 6 and 14 are the black, navy and white of the surfboard.
enum Ink : std::uint8_t {
    black = 0,
    red = 1,
    coat_dark = 2,
    coat = 3,
    coat_light = 4,
    trousers = 5,
    navy = 6,
    shirt_shade = 7,
    hair_dark = 8,
    hair = 9,
    hair_light = 10,
    skin_shade = 11,
    key = 12,
    skin = 13,
    white = 14,
    skin_light = 15,
    red_light = 16,
    boot_dark = 17,
    boot = 18,
    boot_light = 19,
    outline = 20,
    trousers_light = 21,
    eye = 22,
    red_dark = 23,
    ink_count = 24,
};

Palette sprite_palette() {
    Palette p{};
    const Rgb inks[ink_count] = {
        {0, 0, 0},       {128, 0, 0},    {8, 10, 30},     {18, 22, 54},    {34, 42, 90},
        {26, 24, 30},    {0, 0, 128},    {196, 200, 214}, {74, 42, 20},    {112, 66, 30},
        {152, 98, 48},   {188, 122, 92}, {64, 0, 255},    {228, 168, 128}, {255, 255, 255},
        {246, 202, 164}, {168, 32, 30},  {72, 10, 10},    {112, 18, 18},   {156, 40, 34},
        {16, 12, 20},    {46, 44, 54},   {28, 18, 18},    {92, 0, 0},
    };
    for (int i = 0; i < ink_count; ++i) {
        p[i] = inks[i];
    }
    // The unused rest: a grey ramp, so that the table holds no second key colour.
    for (int i = ink_count; i < 256; ++i) {
        auto v = static_cast<std::uint8_t>(i);
        p[i] = {v, v, v};
    }
    return p;
}

class Sprite {
public:
    Sprite(int width, int height, std::uint8_t ground)
        : m_width(width), m_height(height), m_ground(ground),
          m_px(static_cast<std::size_t>(width) * height, ground) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    std::uint8_t get(int x, int y) const { return inside(x, y) ? m_px[index(x, y)] : m_ground; }
    void set(int x, int y, std::uint8_t c) {
        if (inside(x, y)) {
            m_px[index(x, y)] = c;
        }
    }
    bool opaque(int x, int y) const { return get(x, y) != m_ground; }
    void span(int y, int x0, int x1, std::uint8_t c) {
        for (int x = x0; x <= x1; ++x) {
            set(x, y, c);
        }
    }
    void rect(int x0, int y0, int x1, int y1, std::uint8_t c) {
        for (int y = y0; y <= y1; ++y) {
            span(y, x0, x1, c);
        }
    }
    // A filled ellipse with centre (cx2/2, cy2/2) and radii rx2/2, ry2/2 (all in half pixels,
    // so that even and odd sizes centre exactly); a pixel is in when its centre is.
    void ellipse2(int cx2, int cy2, int rx2, int ry2, std::uint8_t c) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (in_ellipse2(x, y, cx2, cy2, rx2, ry2)) {
                    set(x, y, c);
                }
            }
        }
    }
    static bool in_ellipse2(int x, int y, int cx2, int cy2, int rx2, int ry2) {
        long long dx = 2LL * x + 1 - cx2, dy = 2LL * y + 1 - cy2;
        long long a = rx2, b = ry2;
        return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
    }
    // Rows y0..y1 filled between two edges that move linearly from (l0, r0) to (l1, r1).
    void trapezoid(int y0, int y1, int l0, int r0, int l1, int r1, std::uint8_t c) {
        for (int y = y0; y <= y1; ++y) {
            int t = y1 == y0 ? 0 : y - y0, d = y1 == y0 ? 1 : y1 - y0;
            span(y, l0 + div_round((l1 - l0) * t, d), r0 + div_round((r1 - r0) * t, d), c);
        }
    }
    // Turns every opaque pixel that touches the ground (4-neighbourhood) into `c`.
    void outline_edge(std::uint8_t c) {
        std::vector<std::uint8_t> out = m_px;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (opaque(x, y) && (!opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) ||
                                     !opaque(x, y + 1))) {
                    out[index(x, y)] = c;
                }
            }
        }
        m_px = std::move(out);
    }
    void replace_in(int x0, int y0, int x1, int y1, std::uint8_t from, std::uint8_t to) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (get(x, y) == from) {
                    set(x, y, to);
                }
            }
        }
    }
    std::vector<std::uint8_t> take() { return std::move(m_px); }

    static int div_round(int n, int d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * m_width + x; }

    int m_width;
    int m_height;
    std::uint8_t m_ground;
    std::vector<std::uint8_t> m_px;
};

} // namespace

IndexedImage draw_surfboard() {
    Sprite s(surfboard_width, surfboard_height, surfboard_transparent);
    // Centre (58, 33), 99 x 39 pixels: x 9 to 107, y 14 to 52.
    s.ellipse2(117, 67, 99, 39, navy);
    s.outline_edge(black);
    IndexedImage image{surfboard_width, surfboard_height, sprite_palette(), s.take(),
                       surfboard_transparent};
    return image;
}

IndexedImage draw_character() {
    Sprite s(character_width, character_height, character_transparent);

    // The long coat, flaring from the shoulders to a hem just above the boots.
    s.trapezoid(42, 45, 20, 37, 16, 41, coat);
    s.trapezoid(46, 72, 15, 42, 13, 44, coat);
    // Below the waist the front flares straight, the back in a curve out to the hem.
    for (int y = 73; y <= 101; ++y) {
        int t = y - 73;
        s.span(y, 13 - Sprite::div_round(6 * t, 28), 44 + Sprite::div_round(7 * t * t, 28 * 28),
               coat);
    }
    // Shade at the back, light along the front and the shoulder.
    for (int y = 44; y <= 101; ++y) {
        for (int x = 0; x < character_width; ++x) {
            if (s.get(x, y) == coat && x >= 36 + (y - 44) / 6) {
                s.set(x, y, coat_dark);
            }
        }
    }
    s.trapezoid(44, 47, 24, 34, 22, 36, coat_light);
    // The open front shows the white shirt; dark red trim along the opening and the hem.
    for (int y = 42; y <= 66; ++y) {
        int w = std::max(0, 7 - (y - 42) / 3);
        int left = y <= 45 ? 20 - (y - 42) : 16 - (y - 46) / 10;
        s.span(y, left, left + 1, red);
        if (w > 0) {
            s.span(y, left + 2, left + 1 + w, y % 5 == 0 ? shirt_shade : white);
        }
    }
    for (int y = 67; y <= 101; ++y) {
        int left = 14 - (y - 67) * 7 / 34;
        s.span(y, left, left + 1, red);
    }
    for (int x = 0; x < character_width; ++x) {
        for (int y = 99; y <= 101; ++y) {
            if (s.opaque(x, y)) {
                s.set(x, y, y == 100 ? red_light : red);
            }
        }
    }
    // Light from the upper left catches the coat's front below the opening.
    for (int y = 60; y <= 98; ++y) {
        int left = y <= 66 ? 16 - (y - 46) / 10 : 14 - (y - 67) * 7 / 34;
        int from = y <= 66 ? left + 2 + std::max(0, 7 - (y - 42) / 3) : left + 2;
        s.span(y, from, from + 1, coat_light);
    }
    // The sleeve hangs along the side, bent a little at the elbow, the hand below the cuff;
    // dark seams part it from the body of the coat.
    s.trapezoid(46, 62, 25, 35, 24, 35, coat);
    s.trapezoid(63, 76, 24, 34, 22, 32, coat);
    s.trapezoid(46, 62, 25, 27, 24, 26, coat_light);
    s.trapezoid(63, 76, 24, 25, 22, 23, coat_light);
    s.trapezoid(48, 62, 35, 35, 35, 35, outline);
    s.trapezoid(63, 76, 34, 34, 32, 32, outline);
    s.trapezoid(50, 62, 34, 34, 34, 34, coat_dark);
    s.trapezoid(63, 75, 33, 33, 31, 31, coat_dark);
    s.span(62, 30, 34, coat_dark);
    s.trapezoid(77, 79, 22, 32, 22, 32, red);
    s.span(77, 22, 32, red_light);
    s.span(79, 22, 32, red_dark);
    s.trapezoid(80, 85, 22, 29, 23, 28, skin);
    s.span(85, 23, 28, skin_shade);
    s.span(80, 22, 29, skin_shade);
    s.set(22, 82, skin_light);
    s.set(22, 83, skin_light);

    // Trousers between the hem and the boots, the front leg forward.
    s.rect(16, 102, 24, 104, trousers);
    s.rect(32, 102, 40, 104, trousers);
    s.span(102, 17, 18, trousers_light);
    // Boots: the front one points left, the rear one stands back on its heel.
    s.rect(16, 105, 24, 111, boot);
    s.rect(6, 108, 15, 111, boot);
    s.rect(32, 105, 41, 111, boot);
    s.rect(28, 108, 31, 111, boot);
    s.span(105, 16, 24, boot_light);
    s.span(105, 32, 41, boot_light);
    s.span(111, 6, 24, boot_dark);
    s.span(111, 28, 41, boot_dark);
    s.span(108, 7, 12, boot_light);
    s.span(108, 29, 31, boot_light);

    // The neck and the shirt collar.
    s.rect(25, 38, 30, 42, skin_shade);
    s.trapezoid(40, 43, 22, 31, 20, 33, white);
    s.span(43, 20, 33, shirt_shade);

    // The head in profile, facing left: hair over the crown and down the back to the collar.
    constexpr int head_left = 16;
    constexpr int head_top = 17;
    constexpr const char* head[] = {
        ".........................", // 17
        ".......ooooooooo.........", // 18
        ".....ooLLLLLHHHHHoo......", // 19
        "....oLLLHHHHHHHHHHHo.....", // 20
        "...oLHHHHHHHHHHHHHHHo....", // 21
        "...oHHHHHHHHHHHHHHHHHo...", // 22
        "..oHHHHHHHHHHHHHHHHHHo...", // 23
        "..ohHHHHHHhHHHHHHHHHHHo..", // 24
        "..osssshhhHHHHHHHHhHHHo..", // 25
        "..oSSSSSSShHHHHHHHhHHHo..", // 26
        ".ossSSSSSSShHHHHHHhHHHHo.", // 27
        ".oSSeSSSSSSshHHHHHhHHHHo.", // 28
        ".oSSSSSSSSSSssHHHHHhHHHo.", // 29
        "oSSSSSSSSSSSsKsHHHHhHHHo.", // 30
        "osSSSSSSSSSSsKssHHHHhHHo.", // 31
        ".ooSSSSSSSSSSsshHHHHhHHHo", // 32
        "..oSSSSSSSSSSShHHHHHHhHHo", // 33
        "..osSSSSSSSSSShHHHHHHhHHo", // 34
        "..oossSSSSSSSshHHHHHHhHHo", // 35
        "...osSSSSSSSshHHHHHHHhHHo", // 36
        "...oossssSSSshHHHHHHhHHo.", // 37
        ".....ooooSSsshHHHHHHhHHo.", // 38
        ".........oSSshHHHHHhHHHo.", // 39
        ".........oSSsshHHHHhHHo..", // 40
        "..........sSsshHHHhHHHo..", // 41
        "...............oHHhHHo...", // 42
        "................ohhHo....", // 43
        ".................ooo.....", // 44
    };
    for (int row = 0; row < static_cast<int>(std::size(head)); ++row) {
        for (int col = 0; head[row][col] != '\0'; ++col) {
            std::uint8_t ink = 0;
            switch (head[row][col]) {
            case 'o':
                ink = outline;
                break;
            case 'H':
                ink = hair;
                break;
            case 'h':
                ink = hair_dark;
                break;
            case 'L':
                ink = hair_light;
                break;
            case 'S':
                ink = skin;
                break;
            case 's':
                ink = skin_shade;
                break;
            case 'K':
                ink = skin_light;
                break;
            case 'e':
                ink = eye;
                break;
            default:
                continue;
            }
            s.set(head_left + col, head_top + row, ink);
        }
    }

    s.outline_edge(outline);
    // The trim and boots keep a dark red edge instead of the near-black one at the bottom.
    s.replace_in(0, 111, character_width - 1, 111, outline, boot_dark);
    IndexedImage image{character_width, character_height, sprite_palette(), s.take(),
                       character_transparent};
    return image;
}

} // namespace selka::artwork
