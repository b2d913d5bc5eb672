// Playing an animation with live effects: 256 x 256 cells in six layers,
// each waving and moving along its motion keys in a plane of its own. One
// step is what the canvas does when the frame changes: compose the new
// frame and render it whole into its texture. Goal: under 40 ms a step,
// for 25 frames a second with room to spare.
#include <benchmark/benchmark.h>

#include "bench/fixture.hpp"
#include "bench/frame_fixture.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace {

using namespace quillmere;

constexpr std::uint32_t side = 256;
constexpr std::size_t layers = 6;
constexpr std::size_t frames = 48;

// Argument: threads, 1 or the machine's cores.
void BM_PlaybackFrameStep(benchmark::State& state) {
    core::Session s = core::new_session(bench::moving_animation(side, layers, frames));
    core::WorkerPool pool(static_cast<unsigned>(state.range(0)));
    bench::CanvasView view(&pool);
    view.refresh(s);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % frames;
        if (!core::set_current_frame(s, frame)) state.SkipWithError("no such frame");
        benchmark::DoNotOptimize(view.refresh(s));
    }
    state.counters["goal_ms"] = 40;
    state.counters["threads"] = pool.size();
}
BENCHMARK(BM_PlaybackFrameStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(48);

}  // namespace
