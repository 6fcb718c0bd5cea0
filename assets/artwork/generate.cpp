// selka-artwork: draws the built-in pictures and the program's icon and writes them as files.
//
//   selka-artwork OUT_DIR [--preview PREVIEW_DIR] [--stats]
//
// OUT_DIR receives background.gif, character.gif, surfboard.gif, icons/selka-N.png,
// icons/selka-maskable-N.png and icons/selka.ico (the files committed next to this source).
// PREVIEW_DIR receives scene.png, the background with the character and the surfboard where the
// scene window places them, and enlarged views of the two small pictures. --stats prints sizes,
// clear codes and pixel counts.

#include "assets/artwork/art.h"
#include "assets/artwork/ico_writer.h"
#include "assets/artwork/icon_art.h"
#include "assets/artwork/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace selka::artwork;

namespace {

// Replaces the file at the path. The parent directory must already exist, as nothing here creates
// it. Returns false after printing the path, so callers need only chain the results.
bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a disk error that shows only then still sets the stream's
    // state. The single test below covers opening, writing and flushing alike; testing before the
    // close would miss the last of these.
    out.close();
    if (!out) {
        std::fprintf(stderr, "selka-artwork: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// A picture as rows of 0xAARRGGBB pixels, top row first. The helpers below index it as y * width +
// x without a check, so argb must hold exactly width * height values.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Turns palette indices into direct colours. Entry {245, 200, 110} becomes 0xFFF5C86E, while the
// transparent index becomes 0 whatever its palette colour, and draw_over and on_checks recognise
// it by that zero alpha.
Rgba to_rgba(const IndexedImage& image) {
    Rgba out{image.width, image.height, {}};
    out.argb.reserve(image.indices.size());
    for (std::uint8_t i : image.indices) {
        const Rgb& c = image.palette[i];
        // A picture without a transparent index is opaque throughout, so the optional is tested
        // before it is read.
        bool clear = image.transparent && *image.transparent == i;
        out.argb.push_back(clear ? 0u : 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b);
    }
    return out;
}

// Nearest-neighbour scaling of a whole picture to w x h.
Rgba scale_nearest(const Rgba& src, int w, int h) {
    Rgba out{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        // Rounding down keeps the source row below src.height, since y is below h. Going from 32
        // to 48 rows, output rows 0 to 5 read source rows 0, 0, 1, 2, 2, 3, so every other source
        // row is doubled.
        int sy = y * src.height / h;
        for (int x = 0; x < w; ++x) {
            int sx = x * src.width / w;
            out.argb[static_cast<std::size_t>(y) * w + x] =
                src.argb[static_cast<std::size_t>(sy) * src.width + sx];
        }
    }
    return out;
}

// Copies src onto dst with its top-left corner at (left, top). There is no blending: a pixel with
// non-zero alpha replaces the one beneath, alpha included, and one with zero alpha leaves it
// alone.
void draw_over(Rgba& dst, const Rgba& src, int left, int top) {
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            std::uint32_t p = src.argb[static_cast<std::size_t>(y) * src.width + x];
            int dx = left + x, dy = top + y;
            // Clips to the destination, so left and top may be negative. Without the test on dx, a
            // pixel past the right edge would land at the start of the next row.
            if ((p >> 24) != 0 && dx >= 0 && dy >= 0 && dx < dst.width && dy < dst.height) {
                dst.argb[static_cast<std::size_t>(dy) * dst.width + dx] = p;
            }
        }
    }
}

// Transparent pixels of the small pictures shown as a light check pattern in the previews.
Rgba on_checks(const Rgba& src) {
    Rgba out = src;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t& p = out.argb[static_cast<std::size_t>(y) * out.width + x];
            if ((p >> 24) == 0) {
                // Squares are 4 x 4 pixels at the size passed in, so scaling afterwards enlarges
                // them too.
                p = ((x / 4 + y / 4) % 2) ? 0xFFD8D8D8u : 0xFFF4F4F4u;
            }
        }
    }
    return out;
}

// The size comes from the image's type, so width and height cannot disagree with the array they
// describe.
template <int Size>
Rgba icon_rgba(const selka::icon_art::Image<Size>& image) {
    return {Size, Size, std::vector<std::uint32_t>(image.argb.begin(), image.argb.end())};
}

// Encodes the indices a second time, because encode_gif returns only the file's bytes and drops
// the count of clear codes. file_size is the whole GIF, headers and palette included.
void print_counts(const char* name, const IndexedImage& image, std::size_t file_size) {
    std::map<int, int> counts;
    for (std::uint8_t i : image.indices) {
        ++counts[i];
    }
    std::printf("%s: %zu bytes, %d clear codes, %zu colours in use", name, file_size,
                lzw_encode(image.indices).clear_codes, counts.size());
    if (image.transparent) {
        std::printf(", %d of %zu transparent", counts[*image.transparent], image.indices.size());
    }
    std::printf("\n");
    // The map is ordered, so these lines come out by ascending index.
    if (counts.size() <= 4) {
        for (auto [index, n] : counts) {
            std::printf("  index %d: %d pixels\n", index, n);
        }
    }
}

} // namespace

// Returns 2 for bad arguments, before anything is written, and 1 when a directory, an icon or a
// file fails.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: selka-artwork OUT_DIR [--preview PREVIEW_DIR] [--stats]\n");
        return 2;
    }
    fs::path out_dir = argv[1];
    fs::path preview_dir;
    bool stats = false;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A trailing --preview with no directory after it fails this test and ends up reported as
        // an unknown argument.
        if (arg == "--preview" && i + 1 < argc) {
            preview_dir = argv[++i];
        } else if (arg == "--stats") {
            stats = true;
        } else {
            std::fprintf(stderr, "selka-artwork: unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    std::error_code ec;
    // Creates OUT_DIR as well, being the parent of icons. A directory that already exists is no
    // error.
    fs::create_directories(out_dir / "icons", ec);
    if (ec) {
        std::fprintf(stderr, "selka-artwork: cannot create %s\n", out_dir.string().c_str());
        return 1;
    }

    const IndexedImage background = draw_background();
    const IndexedImage character = draw_character();
    const IndexedImage surfboard = draw_surfboard();
    const auto background_gif = encode_gif(background);
    const auto character_gif = encode_gif(character);
    const auto surfboard_gif = encode_gif(surfboard);
    // The first failure stops the chain, and through ok every later write too; files already
    // written stay.
    bool ok = write_file(out_dir / "background.gif", background_gif) &&
              write_file(out_dir / "character.gif", character_gif) &&
              write_file(out_dir / "surfboard.gif", surfboard_gif);

    // Desktop icons: 16 from the small image, the rest from the 32 x 32 colour one.
    constexpr auto icon16 = selka::icon_art::window_16_colour();
    constexpr auto icon32 = selka::icon_art::window_32_colour();
    const Rgba small = icon_rgba(icon16);
    const Rgba large = icon_rgba(icon32);
    const std::pair<int, const Rgba*> icon_sizes[] = {
        {16, &small}, {32, &large}, {48, &large}, {64, &large}, {128, &large}};
    for (auto [size, source] : icon_sizes) {
        Rgba icon = scale_nearest(*source, size, size);
        ok = ok && write_file(out_dir / "icons" / ("selka-" + std::to_string(size) + ".png"),
                              encode_png(size, size, icon.argb));
    }

    // The web page's icons (its manifest): 192 and 512 pixels, the 32 x 32 colour image at 6
    // and 16 times; and maskable ones, the window at 3 and 10 times on an opaque teal ground,
    // inside the central circle of four fifths of the width that a phone's mask keeps.
    for (int size : {192, 512}) {
        const Rgba icon = scale_nearest(large, size, size);
        ok = ok && write_file(out_dir / "icons" / ("selka-" + std::to_string(size) + ".png"),
                              encode_png_packed(size, size, icon.argb));
    }
    for (auto [size, times] : {std::pair{192, 3}, std::pair{512, 10}}) {
        Rgba icon{size, size,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size,
                                             selka::icon_art::vga16[6])};
        // Centres the window: (192 - 96) / 2 = 48 and (512 - 320) / 2 = 96 pixels of ground on
        // each side.
        const int at = (size - 32 * times) / 2;
        draw_over(icon, scale_nearest(large, 32 * times, 32 * times), at, at);
        ok = ok &&
             write_file(out_dir / "icons" / ("selka-maskable-" + std::to_string(size) + ".png"),
                        encode_png_packed(size, size, icon.argb));
    }

    // The Windows icon: the three images as drawn, each with its mask.
    constexpr auto icon32_mono = selka::icon_art::window_32_mono();
    constexpr std::uint32_t mono_palette[] = {selka::icon_art::black, selka::icon_art::white};
    // Same order as icon_images() in embedded.h promises: two colours first, then the larger and
    // the smaller 16-colour image.
    const IcoImage ico_images[] = {
        {32, icon32_mono.argb, mono_palette},
        {32, icon32.argb, selka::icon_art::vga16},
        {16, icon16.argb, selka::icon_art::vga16},
    };
    const auto ico = encode_ico(ico_images);
    // An empty result means failure. Clearing ok also skips the write below, so an existing
    // selka.ico is not overwritten with nothing.
    if (ico.empty()) {
        std::fprintf(stderr, "selka-artwork: an icon image has a colour outside its palette\n");
        ok = false;
    }
    ok = ok && write_file(out_dir / "icons" / "selka.ico", ico);

    if (ok && !preview_dir.empty()) {
        fs::create_directories(preview_dir, ec);
        Rgba scene = to_rgba(background);
        draw_over(scene, scale_nearest(to_rgba(character), 31, 65), 592, 264);
        draw_over(scene, scale_nearest(to_rgba(surfboard), 46, 30), 560, 232);
        // The same scene with the board at the character's feet. The character covers rows 264 to
        // 328 and the board starts at row 312, so drawing the board second puts it in front where
        // they overlap.
        Rgba ride = to_rgba(background);
        draw_over(ride, scale_nearest(to_rgba(character), 31, 65), 592, 264);
        draw_over(ride, scale_nearest(to_rgba(surfboard), 51, 35), 584, 312);
        // Checks go on before the fourfold scaling, so their squares grow to 16 pixels along with
        // the picture's own.
        const Rgba character_x4 = scale_nearest(on_checks(to_rgba(character)), 224, 456);
        const Rgba surfboard_x4 = scale_nearest(on_checks(to_rgba(surfboard)), 472, 248);
        const Rgba icon_x8 = scale_nearest(icon_rgba(selka::icon_art::window_32_mono()), 256, 256);
        ok =
            write_file(preview_dir / "scene.png", encode_png(640, 480, scene.argb)) &&
            write_file(preview_dir / "ride.png", encode_png(640, 480, ride.argb)) &&
            write_file(preview_dir / "character-x4.png",
                       encode_png(224, 456, on_checks(character_x4).argb)) &&
            write_file(preview_dir / "surfboard-x4.png", encode_png(472, 248, surfboard_x4.argb)) &&
            write_file(preview_dir / "icon-mono-x8.png",
                       encode_png(256, 256, on_checks(icon_x8).argb));
    }

    // Printed only once every requested file has been written; the sizes come from the encoded
    // bytes in memory.
    if (ok && stats) {
        print_counts("background", background, background_gif.size());
        print_counts("character", character, character_gif.size());
        print_counts("surfboard", surfboard, surfboard_gif.size());
    }
    return ok ? 0 : 1;
}
