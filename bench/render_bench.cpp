// Rendering the largest canvas: 1024 x 1024 cells in an 8 x 8 font (8,192 x
// 8,192 pixels), the grid alone, the frame with its composition and with a
// translucent second layer, against one 32 x 32-cell tile, which should
// cost about 1/1024 of the frame. Then the canvas's full-frame refresh of a
// busy drawing in eight layers on the machine's cores against one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/fixture.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/reduced.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::render {
namespace {

constexpr std::uint32_t side = 1024;

core::Document bench_document(std::size_t layers) {
    core::Document d = bench::busy_document(side, side, layers, bench::patterned_font(8, 8, 64));
    if (layers > 1) d.layers.back().settings.opacity.static_value = 50;
    return d;
}

core::WorkerPool& pool() {
    static core::WorkerPool p;
    return p;
}

void BM_RenderCells(benchmark::State& state) {
    const core::Document d = bench_document(1);
    for (auto _ : state) {
        RenderResult<Picture> picture = render_cells(d.cels[0], *d.font, d.palette, {1, false});
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_RenderCells)->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State& state) {
    const core::Document d = bench_document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RenderResult<Picture> picture = render_frame(d, 0, {0, 0, side, side}, {1, false});
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RenderTile(benchmark::State& state) {
    const core::Document d = bench_document(1);
    for (auto _ : state) {
        RenderResult<Picture> picture = render_frame(d, 0, {512, 512, 32, 32}, {1, false});
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_RenderTile)->Unit(benchmark::kMicrosecond);

const core::Document& layered() {
    static const core::Document d = bench::busy_layered_document(side);
    return d;
}

// One thread against the pool, each composing afresh as after opening.
// Goal: the pool's time at most 1/8 of one thread's.
template <class Render>
void on_the_cores(benchmark::State& state, Render render) {
    // The pool frees its picture on a worker, as the canvas does.
    const auto once = [&](core::WorkerPool* threads) {
        core::LiveCache cache;
        auto result = render(ComposeOptions{std::nullopt, std::nullopt, &cache}, threads);
        if (!result) state.SkipWithError("the frame does not render");
        core::free_on_worker(threads, std::move(result));
    };
    bench::measure_against_floor(
        state, [&] { once(nullptr); }, [&] { once(&pool()); }, 1.0 / 8);
    state.counters["threads"] = pool().size();
}

// The canvas's refresh of the whole frame (first display, new render
// settings, opening): 8,192 x 16,384 pixels shown reduced by 2.
void BM_FullFrameRefreshOnTheCores(benchmark::State& state) {
    on_the_cores(state, [](const ComposeOptions& compose, core::WorkerPool* threads) {
        return render_reduced(layered(), 0, {0, 0, side, side}, false, 2, compose, threads);
    });
}
BENCHMARK(BM_FullFrameRefreshOnTheCores)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The same drawing rendered at full size; the whole would pass the render
// limit, so its top half.
void BM_FullRenderOnTheCores(benchmark::State& state) {
    on_the_cores(state, [](const ComposeOptions& compose, core::WorkerPool* threads) {
        return render_frame(layered(), 0, {0, 0, side, side / 2}, {1, false}, compose, threads);
    });
}
BENCHMARK(BM_FullRenderOnTheCores)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
}  // namespace quillmere::render
