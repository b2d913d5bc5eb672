#include <benchmark/benchmark.h>

#include "quillmere_core/grid.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;  // the largest canvas

Grid drawn_grid() {
    Grid grid = new_grid(side, side);
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(side); y += 3) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(side); x += 2) {
            set_grid_cell(grid, x, y, Cell{CellGlyph{static_cast<GlyphId>(x % 95), 9}, 2});
        }
    }
    return grid;
}

const Cell ink{CellGlyph{35, 12}, std::nullopt};

// A copy shares the buffer: no cell is copied.
void BM_CopyGrid(benchmark::State& state) {
    const Grid grid = drawn_grid();
    for (auto _ : state) {
        Grid copy = grid;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyGrid);

// The first write into a shared copy copies the whole buffer once.
void BM_FirstWriteIntoSharedCopy(benchmark::State& state) {
    const Grid grid = drawn_grid();
    for (auto _ : state) {
        Grid copy = grid;
        benchmark::DoNotOptimize(set_grid_cell(copy, 512, 512, ink));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FirstWriteIntoSharedCopy)->Unit(benchmark::kMicrosecond);

// Baseline: writes into a grid that holds its buffer alone happen in place.
void BM_WriteUnsharedGrid(benchmark::State& state) {
    Grid grid = drawn_grid();
    std::int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set_grid_cell(grid, x, 512, ink));
        x = (x + 1) % static_cast<std::int32_t>(side);
    }
}
BENCHMARK(BM_WriteUnsharedGrid);

// A stroke of 1000 cells after a copy was taken (an undo snapshot, an
// autosave copy): one buffer copy, then in-place writes.
void BM_StrokeAfterCopy(benchmark::State& state) {
    const Grid grid = drawn_grid();
    for (auto _ : state) {
        Grid copy = grid;
        for (std::int32_t i = 0; i < 1000; ++i) set_grid_cell(copy, i, i, ink);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StrokeAfterCopy)->Unit(benchmark::kMicrosecond);

void BM_ResizeGrid(benchmark::State& state) {
    const Grid grid = drawn_grid();
    for (auto _ : state) {
        benchmark::DoNotOptimize(resize_grid(grid, side, side, 3, -2));
    }
}
BENCHMARK(BM_ResizeGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere::core
