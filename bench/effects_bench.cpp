#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/effects/live.hpp"
#include "quillmere_core/effects/stack.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;  // the largest canvas

// Every cell filled with a glyph and a background spread over the palette.
Grid full_grid(std::size_t colours) {
    std::vector<Cell> cells;
    cells.reserve(std::size_t{side} * side);
    std::uint32_t h = 12345;
    for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
        h = h * 1664525u + 1013904223u;
        const auto glyph_colour = static_cast<ColorId>((h >> 8) % colours);
        const auto background = static_cast<ColorId>((h >> 20) % colours);
        cells.emplace_back(CellGlyph{h % 95, glyph_colour}, background);
    }
    return grid_from_cells(side, side, std::move(cells));
}

Font one_glyph_font() {
    FontHandle font = *new_font(8, 8);
    (void)insert_font_glyph(font, 1, U'a', Bitmap(64, 1));
    return *font;
}

EffectInstance hue_effect(std::int32_t hue, std::int32_t saturation) {
    EffectInstance e = default_effect_params(EffectKind::Hue);
    set_effect_param(e, 0, false, 0, hue);
    set_effect_param(e, 1, false, 0, saturation);
    return e;
}

// A hue effect whose shared memo is new every time: each palette colour is
// transformed once, then every cell reads the memo.
void BM_HueGridColdMemo(benchmark::State& state) {
    const Palette palette = default_palette();
    const Font font = one_glyph_font();
    const Grid grid = full_grid(palette.size());
    std::int64_t n = 0;
    for (auto _ : state) {
        // Parameters never met before: 361 hues x 200 saturations.
        const EffectInstance e = hue_effect(static_cast<std::int32_t>(n % 361) - 180,
                                            static_cast<std::int32_t>((n / 361) % 200) - 99);
        ++n;
        const EffectInstance* batch[] = {&e};
        benchmark::DoNotOptimize(apply_cell_effect_batch(grid, batch, 0, palette, font));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_HueGridColdMemo)->Unit(benchmark::kMillisecond);

// The same effect every time: every palette colour is already in the memo.
void BM_HueGridWarmMemo(benchmark::State& state) {
    const Palette palette = default_palette();
    const Font font = one_glyph_font();
    const Grid grid = full_grid(palette.size());
    const EffectInstance e = hue_effect(75, 20);
    const EffectInstance* batch[] = {&e};
    benchmark::DoNotOptimize(apply_cell_effect_batch(grid, batch, 0, palette, font));
    for (auto _ : state) {
        benchmark::DoNotOptimize(apply_cell_effect_batch(grid, batch, 0, palette, font));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_HueGridWarmMemo)->Unit(benchmark::kMillisecond);

// The baseline the memo saves: transform_color for every cell.
void BM_HueGridNoMemo(benchmark::State& state) {
    const Palette palette = default_palette();
    const std::vector<Oklab> lab = palette_oklab(palette);
    const Grid grid = full_grid(palette.size());
    const TransformParams params{TransformKind::HueSaturationLightness, {75, 20, 0}};
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const Cell& cell : grid.cells()) {
            const ColorId c = cell.glyph()->color;
            sum += transform_color(params, lab, c, palette[c]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_HueGridNoMemo)->Unit(benchmark::kMillisecond);

EffectValues wave_values(std::int32_t amplitude) {
    return {EffectKind::Wave, {ChoiceParam{0}, amplitude, 12, 50}};
}

void BM_WaveFrame(benchmark::State& state) {
    const Grid grid = full_grid(64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(move_cells(EffectKind::Wave, wave_values(3), 40, 2000, grid));
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_WaveFrame)->Unit(benchmark::kMillisecond);

// The phase sum of a wave whose Speed eases over the whole animation, read
// at every frame of a 2,000-frame export: each frame from the start, and
// through the memo an export keeps.
EffectInstance eased_wave() {
    EffectInstance e = default_effect_params(EffectKind::Wave);
    e.tracks[3].keys = {{0, -300, easing_bezier, ease_in_out_controls},
                        {1999, 300, easing_bezier, linear_controls}};
    return e;
}

void BM_WavePhaseExportFromScratch(benchmark::State& state) {
    const EffectInstance e = eased_wave();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::uint64_t f = 0; f < 2000; ++f) sum += wave_phase_sum(e, f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WavePhaseExportFromScratch)->Unit(benchmark::kMillisecond);

void BM_WavePhaseExportMemo(benchmark::State& state) {
    const EffectInstance e = eased_wave();
    for (auto _ : state) {
        WavePhaseMemo memo;
        std::int64_t sum = 0;
        for (std::uint64_t f = 0; f < 2000; ++f) sum += memo.sum(e, f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WavePhaseExportMemo)->Unit(benchmark::kMillisecond);

// A held Speed: sums by multiplication, whatever the frame.
void BM_WavePhaseSteadySpeed(benchmark::State& state) {
    const EffectInstance e = default_effect_params(EffectKind::Wave);
    for (auto _ : state) benchmark::DoNotOptimize(wave_phase_sum(e, 49'999'999));
}
BENCHMARK(BM_WavePhaseSteadySpeed);

}  // namespace
}  // namespace quillmere::core
