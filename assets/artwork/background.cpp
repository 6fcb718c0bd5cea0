#include "assets/artwork/art.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace selka::artwork {
namespace {

// ---- The fixed 256-colour table -------------------------------------------------------------

// The twenty standard colours of a 256-colour display: ten at the start of the table, ten at
// its end.
constexpr Rgb system_low[10] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
};
constexpr Rgb system_high[10] = {
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
};
// Grey levels the cube and the standard colours lack.
constexpr std::uint8_t grey_ramp[12] = {8, 17, 34, 42, 68, 85, 119, 136, 170, 187, 221, 238};
// A few tones of the scene's sand, water and growth.
constexpr Rgb scene_tones[12] = {
    {232, 172, 64}, {210, 150, 50}, {180, 120, 40}, {245, 200, 110}, {30, 70, 160}, {40, 90, 180},
    {70, 130, 200}, {20, 50, 130},  {50, 110, 40},  {90, 150, 50},   {30, 80, 30},  {250, 210, 225},
};

constexpr int cube_levels = 6;
constexpr int cube_step = 51;

// The cube colours that repeat a standard colour's corner and are left out: black, white, red
// and blue. The other 212 are in the table.
constexpr bool cube_colour_left_out(int r, int g, int b) {
    return (r == g && g == b && (r == 0 || r == 5)) || (g == 0 && b == 0 && r == 5) ||
           (r == 0 && g == 0 && b == 5);
}

Palette scene_palette() {
    Palette p{};
    int n = 0;
    for (const Rgb& c : system_low) {
        p[n++] = c;
    }
    for (int r = 0; r < cube_levels; ++r) {
        for (int g = 0; g < cube_levels; ++g) {
            for (int b = 0; b < cube_levels; ++b) {
                if (!cube_colour_left_out(r, g, b)) {
                    p[n++] = {static_cast<std::uint8_t>(r * cube_step),
                              static_cast<std::uint8_t>(g * cube_step),
                              static_cast<std::uint8_t>(b * cube_step)};
                }
            }
        }
    }
    for (std::uint8_t v : grey_ramp) {
        p[n++] = {v, v, v};
    }
    for (const Rgb& c : scene_tones) {
        p[n++] = c;
    }
    for (const Rgb& c : system_high) {
        p[n++] = c;
    }
    return p;
}

// ---- Integer helpers --------------------------------------------------------------------------

struct Colour {
    int r = 0;
    int g = 0;
    int b = 0;
};

constexpr Colour mix(Colour a, Colour b, int t256) {
    return {a.r + (b.r - a.r) * t256 / 256, a.g + (b.g - a.g) * t256 / 256,
            a.b + (b.b - a.b) * t256 / 256};
}
constexpr Colour add(Colour a, Colour b, int t256) {
    return {a.r + b.r * t256 / 256, a.g + b.g * t256 / 256, a.b + b.b * t256 / 256};
}
constexpr int clamp256(int v) {
    return std::clamp(v, 0, 256);
}

std::uint32_t hash(int x, int y, int seed) {
    auto h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
             static_cast<std::uint32_t>(y) * 0xD8163841u ^
             static_cast<std::uint32_t>(seed) * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in 0..255 with cells of `cx` x `cy` pixels.
int value_noise(int x, int y, int cx, int cy, int seed) {
    int gx = x >= 0 ? x / cx : (x - cx + 1) / cx;
    int gy = y >= 0 ? y / cy : (y - cy + 1) / cy;
    int fx = (x - gx * cx) * 256 / cx, fy = (y - gy * cy) * 256 / cy;
    // Smoothstep 3t^2 - 2t^3 in 1/256 units.
    auto smooth = [](int t) {
        return t * t * (768 - 2 * t) / 65536;
    };
    int sx = smooth(fx), sy = smooth(fy);
    auto at = [&](int ix, int iy) {
        return static_cast<int>(hash(ix, iy, seed) & 0xFF);
    };
    int top = at(gx, gy) * (256 - sx) + at(gx + 1, gy) * sx;
    int bottom = at(gx, gy + 1) * (256 - sx) + at(gx + 1, gy + 1) * sx;
    return (top * (256 - sy) + bottom * sy) / 65536;
}

// Three octaves of value noise, 0..255.
int fractal_noise(int x, int y, int cell, int seed) {
    int v = value_noise(x, y, cell, cell, seed) * 4;
    v += value_noise(x, y, std::max(1, cell / 2), std::max(1, cell / 2), seed + 1) * 2;
    v += value_noise(x, y, std::max(1, cell / 4), std::max(1, cell / 4), seed + 2);
    return v / 7;
}

// The integer square root, rounded down, bit by bit.
int isqrt(long long v) {
    long long root = 0;
    for (long long bit = 1LL << 40; bit > 0; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return static_cast<int>(root);
}

// ---- The banks --------------------------------------------------------------------------------

// A knot of an edge curve: at `row` the edge is at column `x` and moves `slope` thousandths of
// a pixel per row.
struct Knot {
    int row;
    int x;
    int slope;
};

// Left edge of the water; the first column of water on a row.
constexpr Knot left_knots[] = {
    {8, 177, -560}, {120, 116, -460}, {240, 68, -395}, {360, 21, -430}, {404, 0, -600},
};
// Right edge of the water; the last column of water on a row.
constexpr Knot right_knots[] = {
    {8, 472, 600},   {120, 536, 200}, {176, 542, 250}, {240, 568, 560},
    {276, 590, 480}, {325, 606, 450}, {360, 632, 650}, {372, 639, 600},
};

long long round_div(long long n, long long d) {
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

// Cubic Hermite interpolation between the knots, exact in integers; straight lines beyond.
template <std::size_t N>
int edge_at(const Knot (&knots)[N], int y) {
    if (y <= knots[0].row) {
        return knots[0].x +
               static_cast<int>(round_div(1LL * knots[0].slope * (y - knots[0].row), 1000));
    }
    if (y >= knots[N - 1].row) {
        return knots[N - 1].x +
               static_cast<int>(round_div(1LL * knots[N - 1].slope * (y - knots[N - 1].row), 1000));
    }
    std::size_t i = 0;
    while (y > knots[i + 1].row) {
        ++i;
    }
    const Knot& a = knots[i];
    const Knot& b = knots[i + 1];
    long long d = b.row - a.row, s = y - a.row;
    long long h00 = 2 * s * s * s - 3 * s * s * d + d * d * d;
    long long h10 = s * s * s - 2 * s * s * d + s * d * d;
    long long h01 = -2 * s * s * s + 3 * s * s * d;
    long long h11 = s * s * s - s * s * d;
    long long num = 1000 * (h00 * a.x + h01 * b.x) + d * (h10 * a.slope + h11 * b.slope);
    return static_cast<int>(round_div(num, 1000 * d * d * d));
}

constexpr int top_strip_rows = 7; // rows 0 to 6
constexpr int bottom_strip_first = 477;

// Width of the black edge line, 5 to 8 pixels, varying slowly along the bank.
int edge_line_width(int y, int seed) {
    return 5 + value_noise(0, y, 1, 37, seed) * 4 / 256;
}

// ---- Light --------------------------------------------------------------------------------------

constexpr int glare_x = 16;
constexpr int glare_y = 2;

struct FlareElement {
    int x;
    int y;
    int radius;
    int ring_width; // 0 for a filled spot
    int strength;   // 1/256 toward the pale light colour
};

// On a line from the glare toward the lower right corner; the large ring around (455, 345).
constexpr FlareElement flare[] = {
    {110, 76, 5, 0, 70},   {168, 121, 10, 2, 60}, {236, 174, 4, 0, 60}, {300, 224, 16, 0, 26},
    {455, 345, 40, 3, 70}, {455, 345, 37, 0, 16}, {540, 411, 8, 0, 50}, {590, 450, 3, 0, 60},
};

// How much of the flare element covers (x, y), in 1/256, with a soft one-pixel rim.
int flare_cover(const FlareElement& e, int x, int y) {
    long long dx = x - e.x, dy = y - e.y;
    int reach = e.radius + e.ring_width + 2;
    if (dx * dx + dy * dy > 1LL * reach * reach) {
        return 0;
    }
    int d4 = isqrt((dx * dx + dy * dy) * 16); // distance in quarter pixels
    int r4 = e.radius * 4;
    if (e.ring_width == 0) {
        return clamp256((r4 + 4 - d4) * 32) * e.strength / 256;
    }
    int off = std::abs(d4 - r4);
    return clamp256((e.ring_width * 2 + 4 - off) * 32) * e.strength / 256;
}

// Bushes: round clumps of leaves on a jittered grid, lit from the upper left (where the glare
// is), with dark creases where two clumps meet.
Colour foliage(int x, int y, int seed) {
    constexpr int cell = 9;
    int gx = x / cell, gy = y / cell;
    long long best = -1, second = -1;
    int bx = 0, by = 0, tone = 0;
    for (int j = gy - 1; j <= gy + 1; ++j) {
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = hash(i, j, seed);
            int cx = i * cell + static_cast<int>(h % cell);
            int cy = j * cell + static_cast<int>((h >> 8) % cell);
            long long d = 1LL * (x - cx) * (x - cx) + 1LL * (y - cy) * (y - cy);
            if (best < 0 || d < best) {
                second = best;
                best = d;
                bx = cx;
                by = cy;
                tone = static_cast<int>((h >> 16) % 64);
            } else if (second < 0 || d < second) {
                second = d;
            }
        }
    }
    const Colour leaf_dark{20, 62, 22};
    const Colour leaf{46, 118, 36};
    const Colour leaf_light{120, 178, 58};
    int crease = isqrt(second) - isqrt(best);
    // Positive on the side of the clump that faces the light.
    int lit = (bx - x) + (by - y);
    // Larger patches in shade break up the regular grid of clumps.
    int shade = value_noise(x, y, 34, 30, seed + 7);
    Colour c = mix(leaf, leaf_light, clamp256(70 + lit * 22 + tone + (shade - 128) / 2));
    if (lit < -4) {
        c = mix(c, leaf_dark, clamp256((-4 - lit) * 40));
    }
    if (crease < 2) {
        c = mix(c, leaf_dark, 200 - crease * 60);
    }
    return c;
}

Colour scene_colour(int x, int y) {
    const Colour near_black{12, 10, 16};
    int left = water_left(y);
    int right = water_right(y);
    Colour c;

    if (x >= left && x <= right) {
        // Water: deep blue in the middle, lighter in the shallows, streaked by ripples.
        const Colour deep{22, 56, 150};
        const Colour mid{34, 86, 178};
        const Colour shallow{78, 140, 206};
        int depth_t = clamp256(y * 256 / 480);
        c = mix(deep, mid, depth_t);
        int shore = std::min(left < 0 ? 1000 : x - left, right > 639 ? 1000 : right - x);
        c = mix(c, shallow, clamp256((14 - shore) * 256 / 14) * 3 / 4);
        int streak = value_noise(x, y, 26, 3, 11);
        int swell = value_noise(x, y, 90, 40, 12);
        if (streak > 150) {
            c = mix(c, Colour{110, 166, 226}, std::min(256, (streak - 150) * 3) * swell / 256);
        }
        int dark = value_noise(x, y, 40, 6, 13);
        if (dark < 90) {
            c = mix(c, Colour{14, 40, 118}, (90 - dark) * 2);
        }
        // A fine grain over the whole water, like the surface of a photographed stream.
        int fine = static_cast<int>(hash(x, y, 51) % 13) - 6;
        c = add(c, Colour{fine, fine, fine * 2}, 256);
    } else {
        bool on_left = x < left;
        int gap = on_left ? left - 1 - x : x - right - 1; // 0 next to the water
        int line = edge_line_width(y, on_left ? 21 : 22);
        if (gap < line) {
            c = Colour{14, 10, 8};
        } else {
            // Sand, damp and darker near the line, with a fine mottle and a few pebbles.
            const Colour sand{236, 176, 70};
            const Colour damp{196, 128, 44};
            int grain = fractal_noise(x, y, 12, 31) - 128;
            c = mix(sand, damp, clamp256((line + 16 - gap) * 256 / 16));
            c = add(c, Colour{grain / 3, grain / 4, grain / 6}, 256);
            std::uint32_t h = hash(x, y, 33);
            if (h % 97 == 0) {
                c = mix(c, Colour{140, 90, 40}, 200);
            }
            // Green growth on the upper part, along the outer edge of the picture: it reaches
            // furthest in at the top and thins out to nothing by about row 215.
            constexpr int growth_end = 215;
            if (y < growth_end + 12) {
                int from_outer = on_left ? x : 639 - x;
                int left_rows = std::max(0, growth_end - y);
                int reach = (on_left ? 140 : 84) * left_rows / (left_rows + 40);
                int rough = (fractal_noise(x, y, 20, on_left ? 41 : 42) - 128) * 36 / 128;
                int inside = reach + rough - from_outer;
                const Colour leaf_dark{22, 70, 24};
                if (inside > 0) {
                    c = foliage(x, y, on_left ? 43 : 44);
                    if (inside < 3) {
                        c = mix(c, leaf_dark, 160);
                    }
                } else if (inside > -4) {
                    // The growth's shadow on the sand.
                    c = mix(c, Colour{150, 100, 36}, 110);
                }
            }
        }
    }

    // Pale rings and spots of light over the scene.
    for (const FlareElement& e : flare) {
        int cover = flare_cover(e, x, y);
        if (cover > 0) {
            c = mix(c, Colour{226, 236, 255}, cover);
        }
    }

    if (y < top_strip_rows) {
        c = near_black;
    }
    // The glare in the top-left corner: a white core in a pink halo, over strip and bank alike.
    {
        long long dx = x - glare_x, dy = (y - glare_y) * 5 / 4;
        long long d2 = dx * dx + dy * dy;
        int halo = static_cast<int>(256 * 2200 / (2200 + d2));
        int core = static_cast<int>(256 * 160 / (160 + d2));
        c = mix(c, Colour{250, 170, 200}, halo * 2 / 3);
        c = mix(c, Colour{255, 250, 252}, clamp256(core * 3 / 2));
        // A few faint streaks out of the glare along the top.
        if (y < 12) {
            int ray = clamp256(256 - static_cast<int>(dx) * 256 / 150);
            c = add(c, Colour{160, 110, 130}, ray * (12 - y) / 24);
        }
    }

    if (y >= bottom_strip_first) {
        constexpr int darken[] = {120, 48, 12};
        c = mix(near_black, c, darken[y - bottom_strip_first]);
    }
    return c;
}

// ---- Dithering ----------------------------------------------------------------------------------

// The palette entry closest to a colour, weighting green most and blue least. Remembers every
// answer: error diffusion meets the same colours again and again.
class NearestColour {
public:
    explicit NearestColour(const Palette& palette)
        : m_palette(palette), m_known(std::size_t{1} << 24, unknown) {}

    int operator()(int r, int g, int b) {
        std::size_t key = static_cast<std::size_t>(r << 16 | g << 8 | b);
        if (m_known[key] == unknown) {
            m_known[key] = static_cast<std::int16_t>(search(r, g, b));
        }
        return m_known[key];
    }

private:
    static constexpr std::int16_t unknown = -1;

    int search(int r, int g, int b) const {
        int best = 0;
        long long best_d = -1;
        for (int i = 0; i < 256; ++i) {
            long long dr = r - m_palette[i].r, dg = g - m_palette[i].g, db = b - m_palette[i].b;
            long long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    }

    const Palette& m_palette;
    std::vector<std::int16_t> m_known;
};

// Floyd-Steinberg error diffusion, errors in 1/16 of a colour step.
std::vector<std::uint8_t> dither(const std::vector<Colour>& image, int width, int height,
                                 const Palette& palette) {
    std::vector<std::uint8_t> out(image.size());
    NearestColour nearest(palette);
    std::vector<Colour> err_row(static_cast<std::size_t>(width) + 2);
    std::vector<Colour> err_next(static_cast<std::size_t>(width) + 2);
    for (int y = 0; y < height; ++y) {
        std::fill(err_next.begin(), err_next.end(), Colour{});
        for (int x = 0; x < width; ++x) {
            const Colour& src = image[static_cast<std::size_t>(y) * width + x];
            Colour& e = err_row[static_cast<std::size_t>(x) + 1];
            int r = std::clamp(src.r + e.r / 16, 0, 255);
            int g = std::clamp(src.g + e.g / 16, 0, 255);
            int b = std::clamp(src.b + e.b / 16, 0, 255);
            int i = nearest(r, g, b);
            out[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(i);
            Colour q{r - palette[i].r, g - palette[i].g, b - palette[i].b};
            auto spread = [&](Colour& target, int w) {
                target.r += q.r * w;
                target.g += q.g * w;
                target.b += q.b * w;
            };
            spread(err_row[static_cast<std::size_t>(x) + 2], 7);
            spread(err_next[static_cast<std::size_t>(x)], 3);
            spread(err_next[static_cast<std::size_t>(x) + 1], 5);
            spread(err_next[static_cast<std::size_t>(x) + 2], 1);
        }
        std::swap(err_row, err_next);
    }
    return out;
}

} // namespace

int water_left(int y) {
    return edge_at(left_knots, y);
}
int water_right(int y) {
    return edge_at(right_knots, y);
}

IndexedImage draw_background() {
    std::vector<Colour> colours(static_cast<std::size_t>(background_width) * background_height);
    for (int y = 0; y < background_height; ++y) {
        for (int x = 0; x < background_width; ++x) {
            colours[static_cast<std::size_t>(y) * background_width + x] = scene_colour(x, y);
        }
    }
    IndexedImage image;
    image.width = background_width;
    image.height = background_height;
    image.palette = scene_palette();
    image.indices = dither(colours, background_width, background_height, image.palette);
    return image;
}

} // namespace selka::artwork
