// Our decoder beside giflib (DGifSlurp followed by a colour lookup) in the same run, decoding to
// 0xAARRGGBB with transparency:
//   - the background (640 x 480);
//   - a 1920 x 1080 picture (the background's artwork tiled), written once progressive and once
//     interlaced, so that the two paths decode the same image; and the interlaced file with its
//     flag cleared, so that the progressive path decodes the very same codes (the row order
//     changes what the encoder finds, and the interlaced file holds 2% more codes);
//   - two files that declare a 16384 x 16384 picture with little data: a 1 x 1 image on that
//     screen, and a whole-screen image whose first code is invalid (refused).
// Run the Release build:
//   build/release/bin/selka-gif-bench
// `--save DIR` (before any benchmark flag) also writes the three 1920 x 1080 files into DIR, for
// selka-gifdecode and callgrind.

#include "assets/artwork/art.h"
#include "assets/artwork/embedded.h"
#include "assets/gif/gif_decoder.h"
#include "assets/gif/tests/giflib_reference.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// giflib's way to the same result: slurp the file, then look every index up in the image's
// colour table, transparent where the Graphic Control Extension says so. Empty when giflib
// refuses the file.
std::vector<std::uint32_t> giflib_decode(std::span<const std::uint8_t> bytes) {
    selka::gif::testing::MemoryInput input{bytes};
    GifFileType* gif = selka::gif::testing::open_giflib(input);
    int error = 0;
    std::vector<std::uint32_t> pixels;
    if (gif && DGifSlurp(gif) == GIF_OK) {
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        int transparent = NO_TRANSPARENT_COLOR;
        if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) {
            transparent = control.TransparentColor;
        }
        const std::size_t count =
            static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
        pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int index = image.RasterBits[i];
            const GifColorType& c = map->Colors[index];
            pixels[i] = index == transparent ? 0
                                             : 0xFF000000u | std::uint32_t{c.Red} << 16 |
                                                   std::uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    DGifCloseFile(gif, &error);
    return pixels;
}

constexpr int wide_width = 1920;
constexpr int wide_height = 1080;

// The background's artwork tiled over 1920 x 1080 pixels, as a GIF: progressive, or with the
// rows stored in the four passes of an interlaced image; `flagged` sets the interlace flag.
Bytes wide_gif(bool interlaced, bool flagged) {
    const selka::artwork::IndexedImage tile = selka::artwork::draw_background();
    selka::artwork::IndexedImage image;
    image.width = wide_width;
    image.height = wide_height;
    image.palette = tile.palette;
    std::vector<int> rows;
    for (int start : {0, 4, 2, 1}) {
        for (int y = start; y < wide_height; y += start == 0 ? 8 : start * 2) {
            rows.push_back(y);
        }
    }
    if (!interlaced) {
        std::sort(rows.begin(), rows.end());
    }
    for (int y : rows) {
        for (int x = 0; x < wide_width; ++x) {
            image.indices.push_back(
                tile.indices[static_cast<std::size_t>(y % tile.height) * tile.width +
                             x % tile.width]);
        }
    }
    Bytes bytes = selka::artwork::encode_gif(image);
    // The image descriptor's packed byte: header 6, screen 7, graphic control 8, descriptor 9.
    constexpr std::size_t packed_at = 6 + 7 + 8 + 9;
    constexpr std::uint8_t interlace_flag = 0x40;
    if (flagged) {
        bytes[packed_at] |= interlace_flag;
    }
    return bytes;
}

const Bytes& progressive_1080() {
    static const Bytes bytes = wide_gif(false, false);
    return bytes;
}
const Bytes& interlaced_1080() {
    static const Bytes bytes = wide_gif(true, true);
    return bytes;
}
const Bytes& interlaced_1080_unflagged() {
    static const Bytes bytes = wide_gif(true, false);
    return bytes;
}

Bytes fixture(const char* name) {
    return selka::gif::testing::read_file(std::string(SELKA_GIF_TEST_DATA) + "/" + name);
}
const Bytes& huge_screen() {
    static const Bytes bytes = fixture("huge_screen.gif");
    return bytes;
}
const Bytes& huge_image_bad_first_code() {
    static const Bytes bytes = fixture("huge_image_bad_first_code.gif");
    return bytes;
}

// Pixels per second, and its inverse: seconds per pixel (printed with an SI prefix, n for ns).
void set_counters(benchmark::State& state, std::size_t pixels) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
    state.counters["time_per_pixel"] = benchmark::Counter(
        static_cast<double>(pixels),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Decodes `bytes` with ours; counts pixels per image when `per_pixel`.
void run_ours(benchmark::State& state, std::span<const std::uint8_t> bytes, bool per_pixel) {
    std::size_t pixels = 0;
    bool decoded = false;
    for (auto _ : state) {
        auto result = selka::gif::decode_gif(bytes);
        decoded = std::holds_alternative<selka::Picture>(result);
        benchmark::DoNotOptimize(result);
    }
    if (decoded) {
        selka::gif::DecodeInfo info;
        selka::gif::decode_gif(bytes, &info);
        pixels = static_cast<std::size_t>(info.image.width) * info.image.height;
    }
    state.SetLabel(decoded ? "decoded" : "refused");
    if (per_pixel) {
        set_counters(state, pixels);
    }
}

void run_giflib(benchmark::State& state, std::span<const std::uint8_t> bytes, bool per_pixel) {
    std::size_t pixels = 0;
    for (auto _ : state) {
        auto result = giflib_decode(bytes);
        pixels = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(pixels ? "decoded" : "refused");
    if (per_pixel) {
        set_counters(state, pixels);
    }
}

void BM_ours_background(benchmark::State& state) {
    run_ours(state, selka::background_gif(), true);
}
void BM_giflib_background(benchmark::State& state) {
    run_giflib(state, selka::background_gif(), true);
}
void BM_ours_1080_progressive(benchmark::State& state) {
    run_ours(state, progressive_1080(), true);
}
void BM_giflib_1080_progressive(benchmark::State& state) {
    run_giflib(state, progressive_1080(), true);
}
void BM_ours_1080_interlaced(benchmark::State& state) {
    run_ours(state, interlaced_1080(), true);
}
void BM_giflib_1080_interlaced(benchmark::State& state) {
    run_giflib(state, interlaced_1080(), true);
}
void BM_ours_1080_interlaced_data_as_progressive(benchmark::State& state) {
    run_ours(state, interlaced_1080_unflagged(), true);
}
void BM_ours_huge_screen(benchmark::State& state) {
    run_ours(state, huge_screen(), false);
}
void BM_giflib_huge_screen(benchmark::State& state) {
    run_giflib(state, huge_screen(), false);
}
void BM_ours_huge_image_bad_first_code(benchmark::State& state) {
    run_ours(state, huge_image_bad_first_code(), false);
}
void BM_giflib_huge_image_bad_first_code(benchmark::State& state) {
    run_giflib(state, huge_image_bad_first_code(), false);
}

// With --benchmark_repetitions, the fastest repetition too: on a busy machine the least
// disturbed one.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_ours_background)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_giflib_background)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ours_1080_progressive)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_giflib_1080_progressive)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ours_1080_interlaced)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_giflib_1080_interlaced)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ours_1080_interlaced_data_as_progressive)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ours_huge_screen)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_giflib_huge_screen)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ours_huge_image_bad_first_code)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_giflib_huge_image_bad_first_code)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

bool save(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--save") == 0) {
        const std::string dir = argv[2];
        if (!save(dir + "/progressive_1080.gif", progressive_1080()) ||
            !save(dir + "/interlaced_1080.gif", interlaced_1080()) ||
            !save(dir + "/interlaced_1080_unflagged.gif", interlaced_1080_unflagged())) {
            std::fprintf(stderr, "selka-gif-bench: cannot write into %s\n", dir.c_str());
            return 1;
        }
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
