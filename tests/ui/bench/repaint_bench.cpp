// Repainting the scene on the headless platform with box fonts: the dirty rectangles of one
// ride tick painted and presented, and the whole 1024 x 768 scene for comparison.

#include "logic/demo.h"
#include "logic/model.h"
#include "platforms/headless/box_fonts.h"
#include "platforms/headless/headless_platform.h"
#include "ui/dirty_rects.h"
#include "ui/form_view.h"
#include "ui/geometry.h"

#include <benchmark/benchmark.h>

namespace selka::ui {
namespace {

using enum ObjectId;

struct Scene {
    HeadlessPlatform platform;
    BoxFonts fonts;
    selka::Form form{WindowId::Form1};

    Scene() {
        platform.create_window({.id = WindowId::Form1,
                                .title = "Form1",
                                .kind = WindowKind::scene,
                                .client_width = 632,
                                .client_height = 480});
        platform.show_window(WindowId::Form1);
    }

    void paint(const DirtyRects& dirty) {
        Canvas canvas = platform.canvas(WindowId::Form1);
        PaintContext ctx{fonts, 1, platform.button_face()};
        for (const PixelRect& r : dirty.rects())
            paint_form(canvas, form, r, ctx);
        platform.present(WindowId::Form1, dirty.rects());
    }
};

// Records what the demo asks to repaint; shows no message.
class Recorder final : public Host {
public:
    std::vector<Rect> rects;

    void invalidate(WindowId window, Rect old_rect, Rect new_rect) override {
        if (window == WindowId::Form1) {
            rects.push_back(old_rect);
            rects.push_back(new_rect);
        }
    }
    void ShowMessage(std::string_view) override {}
    void EndProgram() override {}
};

// A tick of the ride: the demo is played to the ride, the rectangles that one Timer2 event
// invalidates are collected, and each iteration repaints and presents them.
void BM_RideTickRepaint(benchmark::State& state) {
    const auto tick = static_cast<int>(state.range(0));
    Recorder recorder;
    Demo demo(recorder);
    demo.start(0);
    demo.dispatch(0, WindowId::Form1, Image4, EventKind::DblClick);
    demo.Show(WindowId::Form2);
    demo.dispatch(0, WindowId::Form2, Image1, EventKind::Click);
    demo.run_timers(100 * (tick - 1));
    recorder.rects.clear();
    demo.run_timers(100 * tick);

    Scene scene;
    scene.form = *demo.form(WindowId::Form1);
    PixelRect client = scene.platform.canvas(WindowId::Form1).bounds();
    DirtyRects dirty;
    for (const Rect& r : recorder.rects)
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
// The first tick, and one where the character passes beneath Image2 in mid-stream.
BENCHMARK(BM_RideTickRepaint)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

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
