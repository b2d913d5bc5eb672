// The selection outline of a lasso region on the largest canvas, 1024 x 1024
// cells: a frame that finds its segments in the cache and paints only the
// lines in view, against one that builds the segments again as well. The
// painter records the calls.
#include <benchmark/benchmark.h>

#include <cmath>

#include "quillmere_app/canvas/canvas_overlay/outline.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_io/builtin.hpp"

namespace {

using namespace quillmere;

constexpr std::uint32_t side = 1024;

// A wavy disk with a ring of holes: many segments on every line.
core::Session lasso_drawing() {
    core::Session s = core::new_session(*core::new_document(side, side, io::default_builtin_font()));
    core::RegionBits bits((std::size_t{side} * side + 63) / 64, 0);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const double dx = x - 512.0, dy = y - 512.0;
            const double r = std::hypot(dx, dy);
            const double edge = 480.0 + 20.0 * std::sin(std::atan2(dy, dx) * 24.0);
            const bool hole = std::abs(r - 300.0) < 40.0 && (x / 8 + y / 8) % 2 == 0;
            if (r < edge && !hole) {
                const std::size_t i = std::size_t{y} * side + x;
                bits[i / 64] |= std::uint64_t{1} << (i % 64);
            }
        }
    s.selection = core::region_from_bits(0, 0, side, side, std::move(bits));
    return s;
}

void run(benchmark::State& state, bool rebuild) {
    const core::Session s = lasso_drawing();
    // 4 points a cell; the view shows 300 x 200 cells of the drawing.
    const app::ui::Rect doc{{-1200, -800}, {-1200 + 4.0f * side, -800 + 4.0f * side}};
    std::optional<app::OutlineCache> cache;
    std::size_t bands = 0;
    for (auto _ : state) {
        if (rebuild) cache.reset();
        app::ui::RecordingPainter painter;
        painter.clip_rect = {{0, 0}, {1200, 800}};
        app::DashClock clock{1.5};
        app::paint_selection_outline(painter, doc, s, cache, 1.0f, clock);
        benchmark::DoNotOptimize(painter.calls.data());
        bands = painter.calls.size();
    }
    // The painted bands: the true outline, not the bounding-box fallback.
    state.counters["bands"] = static_cast<double>(bands);
}

void BM_OutlineFrameCached(benchmark::State& state) { run(state, false); }
void BM_OutlineFrameRebuilt(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_OutlineFrameCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineFrameRebuilt)->Unit(benchmark::kMillisecond);

}  // namespace
