// The onion skin with five frames on each side of the current one: eleven
// reduced renders and a pass over the pixels per neighbour, against the one
// render of the current frame that the canvas needs anyway. Goal: at most
// the cost of the eleven renders it shows.
#include <benchmark/benchmark.h>

#include "bench/fixture.hpp"
#include "quillmere_render/onion.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/builtin.hpp"

namespace {

using namespace quillmere;

constexpr std::uint32_t side = 256;
constexpr std::size_t frames = 11;

// Each frame holds its own sparse pattern, so neighbours differ from the
// current frame in some of the pixels.
core::Document animation() {
    core::Document d = *core::new_document(side, side, io::default_builtin_font());
    d.frames.assign(frames, 100);
    d.slot_stride = 1;
    d.cel_slots.clear();
    d.cels.clear();
    const core::GlyphId glyph = d.font->glyphs.at(d.font->glyphs.size() / 2).id;
    for (std::size_t f = 0; f < frames; ++f) {
        d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
        d.cels.push_back(bench::sparse_pattern(side, f, glyph));
    }
    return d;
}

// Arguments: threads, 1 or the machine's cores; the divisor, 1 as at full
// size or 3, which divides no side of the cell box.
void BM_OnionSkinFiveEachSideAgainstOneRender(benchmark::State& state) {
    const core::Document d = animation();
    core::WorkerPool pool(static_cast<unsigned>(state.range(0)));
    const render::OnionRender whole{{0, 0, side, side}, false, static_cast<std::uint32_t>(state.range(1)), {}, &pool};
    bench::measure_against_floor(
        state,
        [&] {
            benchmark::DoNotOptimize(
                render::render_reduced(d, frames / 2, whole.rect, whole.square, whole.divisor, {}, &pool));
        },
        [&] { benchmark::DoNotOptimize(render::build_onion_skin(d, frames / 2, whole, 5, 5)); }, 11);
    state.counters["threads"] = pool.size();
}
BENCHMARK(BM_OnionSkinFiveEachSideAgainstOneRender)->Args({1, 1})->Args({0, 1})->Args({1, 3})->Args({0, 3})->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace
