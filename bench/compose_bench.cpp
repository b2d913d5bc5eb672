// Composition of the largest canvas: a whole frame against one 32 x 32 tile
// of it, and the whole frame recomposed tile by tile as the canvas does. A
// tile should cost about 1/1024 of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/fixture.hpp"
#include "quillmere_core/document/compose.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;
constexpr std::uint32_t tile = 32;

const Document& document() {
    static const Document d = bench::busy_layered_document(side);
    return d;
}

void compose(benchmark::State& state, ComposeRect rect, LiveCache* cache) {
    const Document& d = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(compose_frame(d, 0, rect, std::nullopt, std::nullopt, cache));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{rect.width} * rect.height);
}

// The canvas's case: its cache keeps the wave layer's live grid.
void BM_ComposeFrame(benchmark::State& state) {
    LiveCache cache;
    compose(state, {0, 0, side, side}, &cache);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// An export's case: the effect stack runs with every composition.
void BM_ComposeFrameWithoutCache(benchmark::State& state) { compose(state, {0, 0, side, side}, nullptr); }
BENCHMARK(BM_ComposeFrameWithoutCache)->Unit(benchmark::kMillisecond);

void BM_ComposeTile(benchmark::State& state) {
    LiveCache cache;
    compose(state, {16 * tile, 16 * tile, tile, tile}, &cache);
}
BENCHMARK(BM_ComposeTile)->Unit(benchmark::kMicrosecond);

// Without the cache every tile runs the wave layer's whole effect stack.
void BM_ComposeTileWithoutCache(benchmark::State& state) {
    compose(state, {16 * tile, 16 * tile, tile, tile}, nullptr);
}
BENCHMARK(BM_ComposeTileWithoutCache)->Unit(benchmark::kMicrosecond);

// All 1024 tiles one after the other: about the time of one frame.
void BM_ComposeFrameByTiles(benchmark::State& state) {
    const Document& d = document();
    LiveCache cache;
    for (auto _ : state) {
        for (std::uint32_t y = 0; y < side; y += tile) {
            for (std::uint32_t x = 0; x < side; x += tile) {
                benchmark::DoNotOptimize(compose_frame(d, 0, {x, y, tile, tile}, std::nullopt, std::nullopt, &cache));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_ComposeFrameByTiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
