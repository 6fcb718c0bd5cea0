// Decoding the background to 0xAARRGGBB with transparency: our decoder beside giflib's
// DGifSlurp followed by a colour lookup, in the same run. Run the Release build:
//   build/release/bin/selka-gif-bench

#include "assets/artwork/embedded.h"
#include "assets/gif/gif_decoder.h"
#include "assets/gif/tests/giflib_reference.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <gif_lib.h>
#include <span>
#include <variant>
#include <vector>

namespace {

// giflib's way to the same result: slurp the file, then look every index up in the image's
// colour table, transparent where the Graphic Control Extension says so.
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

// Pixels per second, and its inverse: seconds per pixel (printed with an SI prefix, n for ns).
void set_counters(benchmark::State& state, std::size_t pixels) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
    state.counters["time_per_pixel"] = benchmark::Counter(
        static_cast<double>(pixels),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ours_background(benchmark::State& state) {
    const auto bytes = selka::background_gif();
    std::size_t pixels = 0;
    for (auto _ : state) {
        auto result = selka::gif::decode_gif(bytes);
        pixels = std::get<selka::Picture>(result).pixels.size();
        benchmark::DoNotOptimize(result);
    }
    set_counters(state, pixels);
}
BENCHMARK(BM_ours_background)->Unit(benchmark::kMicrosecond);

void BM_giflib_background(benchmark::State& state) {
    const auto bytes = selka::background_gif();
    std::size_t pixels = 0;
    for (auto _ : state) {
        auto result = giflib_decode(bytes);
        pixels = result.size();
        benchmark::DoNotOptimize(result);
    }
    set_counters(state, pixels);
}
BENCHMARK(BM_giflib_background)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
