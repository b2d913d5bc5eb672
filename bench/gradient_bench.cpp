// The gradient overlay recomputes every cell of the drag on every frame.
// Compare a whole 1024 x 1024 canvas with and without a left-right mirror
// (more region tests per cell) against a plain walk over the same region's
// cells, the least any per-cell pass can cost.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/gradient.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;

Session ramp_session() {
    FontHandle font = *new_font(8, 16);
    const char32_t ramp[] = {U' ', U'.', U':', U'-', U'=', U'+', U'*', U'#', U'%', U'@'};
    GlyphId id = 1;
    for (char32_t c : ramp) {
        Bitmap bitmap(128, 0);
        for (GlyphId i = 0; i < id * 10; ++i) bitmap[i] = 1;
        if (!insert_font_glyph(font, id++, c, std::move(bitmap))) std::abort();
    }
    return new_session(*new_document(side, side, font));
}

GradientRegions canvas_regions(bool mirrored) {
    GradientRegions r;
    r.by_copy[0] = rect_region(0, 0, side / 2, side);
    if (mirrored) r.by_copy[1] = rect_region(side / 2, 0, side / 2, side);
    r.bounds = *rect_region(0, 0, mirrored ? side : side / 2, side);
    return r;
}

void BM_GradientCells(benchmark::State& state) {
    const bool mirrored = state.range(0) != 0;
    Session s = ramp_session();
    if (mirrored) s.document.mirror_x = side;
    s.gradient_shape = static_cast<std::uint8_t>(state.range(1));
    const GradientRegions regions = canvas_regions(mirrored);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gradient_cells(s, regions, {10, 20}, {400, 900}, whole_canvas_area(s)));
    }
}
BENCHMARK(BM_GradientCells)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Baseline: every cell of the same region visited once.
void BM_RegionWalk(benchmark::State& state) {
    const GradientRegions regions = canvas_regions(state.range(0) != 0);
    for (auto _ : state) {
        std::uint64_t n = 0;
        for (const auto& region : regions.by_copy) {
            if (!region) continue;
            RegionPointWalk walk = region_points(*region);
            while (auto p = next_region_point(walk)) n += static_cast<std::uint64_t>(p->x);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RegionWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
