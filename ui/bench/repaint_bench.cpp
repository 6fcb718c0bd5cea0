// Repainting the scene: one ride tick's dirty rectangles painted and presented, and a whole
// 1024 x 768 scene for comparison, on the headless platform with box fonts.

#include "logic/model.h"
#include "ui/box_fonts.h"
#include "ui/dirty_rects.h"
#include "ui/form_view.h"
#include "ui/geometry.h"
#include "ui/headless_platform.h"

#include <benchmark/benchmark.h>

namespace selka::ui {
namespace {

using enum ObjectId;
constexpr Twips ride_step = 450;

struct Scene {
    HeadlessPlatform platform;
    BoxFonts fonts;
    selka::Form form{WindowId::Form1};

    Scene() {
        platform.create_window({.id = WindowId::Form1,
                                .title = "Form1",
                                .scene = true,
                                .client_width = 632,
                                .client_height = 480});
        platform.show_window(WindowId::Form1);
        form.object(Image4)->visible = false;
        form.object(Label1)->caption = " It's a surf board";
        form.object(Label3)->caption = "Surfboard";
    }

    void paint(const DirtyRects& dirty) {
        Canvas canvas = platform.canvas(WindowId::Form1);
        PaintContext ctx{fonts, platform.dpi(), platform.button_face()};
        for (const PixelRect& r : dirty.rects())
            paint_form(canvas, form, r, ctx);
        platform.present(WindowId::Form1, dirty.rects());
    }
};

// The first tick of the ride: the board under the feet appears, and the character and the
// board each move 450 twips to the left. Their old and new rectangles are repainted.
void BM_RideTickRepaint(benchmark::State& state) {
    Scene scene;
    SceneObject& character = *scene.form.object(Image1);
    SceneObject& board = *scene.form.object(Image5);
    Rect character_before = character.rect, board_before = board.rect;
    board.visible = true;
    character.rect.left -= ride_step;
    board.rect.left -= ride_step;

    PixelRect client = scene.platform.canvas(WindowId::Form1).bounds();
    DirtyRects dirty;
    for (const Rect& r : {board_before, character_before, character.rect, board_before, board.rect})
        dirty.add(to_pixels(r), client);

    for (auto _ : state) {
        scene.paint(dirty);
        benchmark::ClobberMemory();
    }
    std::int64_t pixels = 0;
    for (const PixelRect& r : dirty.rects())
        pixels += static_cast<std::int64_t>(r.width) * r.height;
    state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_RideTickRepaint)->Unit(benchmark::kMicrosecond);

void BM_WholeSceneRepaint(benchmark::State& state) {
    Scene scene;
    PixelRect client = scene.platform.canvas(WindowId::Form1).bounds();
    DirtyRects dirty;
    dirty.add(client, client);
    for (auto _ : state) {
        scene.paint(dirty);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeSceneRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace selka::ui

BENCHMARK_MAIN();
