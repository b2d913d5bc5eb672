// One brush step on the largest canvas, 1024 x 1024 cells in 8 layers: the
// canvas recomposes, renders and uploads only the damaged tiles, against
// rendering the whole frame again. Uploads go to a counting texture fake.
#include <benchmark/benchmark.h>

#include "bench/fixture.hpp"
#include "bench/frame_fixture.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"

namespace {

using namespace quillmere;

constexpr std::uint32_t side = 1024;
constexpr std::size_t layers = 8;

// Every layer holds a sparse pattern of its own, so composition has work.
core::Session big_drawing() {
    core::Document d = *core::new_document(side, side, io::default_builtin_font());
    d.layers.resize(layers);
    d.slot_stride = layers;
    d.cel_slots.clear();
    d.cels.clear();
    const core::GlyphId glyph = d.font->glyphs.at(d.font->glyphs.size() / 2).id;
    for (std::size_t l = 0; l < layers; ++l) {
        d.layers[l].name = "layer " + std::to_string(l);
        d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
        d.cels.push_back(bench::sparse_pattern(side, l, glyph, l % 2 ? 9 : 17, 5, 7));
    }
    core::Session s = core::new_session(std::move(d));
    s.current_layer = layers - 1;
    return s;
}

// One dab at a cell that changes every step: the cells cycle with an odd
// period, so a cell comes back with the other colour.
void brush_step(core::Session& s, std::int64_t step) {
    s.brush.background = static_cast<core::ColorId>(3 + step % 2);
    const auto x = static_cast<std::int32_t>(300 + step % 199);
    core::tool_press(s, 0, x, 400);
    core::tool_release(s, 0, x, 400);
}

void run(benchmark::State& state, bool whole) {
    core::Session s = big_drawing();
    bench::CanvasView view;
    view.refresh(s);
    std::int64_t step = 0;
    brush_step(s, 1);
    if (s.damage.front().is<core::Damage::None>()) state.SkipWithError("the brush step changed nothing");
    view.refresh(s);
    for (auto _ : state) {
        brush_step(s, step++);
        if (whole) s.damage.front() = core::Damage::Everything{};
        benchmark::DoNotOptimize(view.refresh(s));
        // Keep the history from growing without bound over the run.
        s.undo.clear();
        s.history_bytes = 0;
    }
    state.counters["texels uploaded per step"] =
        benchmark::Counter(static_cast<double>(view.gpu.pixels_updated), benchmark::Counter::kAvgIterations);
}

void BM_BrushStepDamagedTiles(benchmark::State& state) { run(state, false); }
void BM_BrushStepWholeFrame(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_BrushStepDamagedTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushStepWholeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
