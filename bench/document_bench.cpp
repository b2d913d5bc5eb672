// Copying a whole drawing (what autosave and background work take) against
// copying one cell grid of the largest canvas: the copy shares every cell
// buffer, so it should cost a small fraction of the grid.
#include <benchmark/benchmark.h>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/cel_table.hpp"

namespace {

using namespace quillmere::core;

constexpr std::uint32_t layer_count = 64;
constexpr std::uint32_t frame_count = 200;
// 64 layers x 200 frames x 60 x 60 cells stays under the cell limit.
constexpr std::uint32_t side = 60;

FontHandle bench_font() {
    FontHandle font = *new_font(8, 8);
    for (GlyphId id = 0; id < 96; ++id) insert_font_glyph(font, id, char32_t(32 + id), Bitmap(64, 1));
    return font;
}

LayerSettings keyed_settings() {
    LayerSettings s;
    for (std::uint64_t f = 0; f < frame_count; f += 4) {
        auto v = static_cast<std::int32_t>(f);
        set_track_value(s, MotionProperty::Position, f, MotionPair{v % 40, -v % 30});
        set_track_value(s, MotionProperty::Anchor, f, MotionPair{1, 2});
        set_track_value(s, MotionProperty::Scale, f, 100 + v);
        set_track_value(s, MotionProperty::Rotation, f, v * 3);
        set_track_value(s, MotionProperty::Opacity, f, v % 101);
    }
    for (EffectKind kind : {EffectKind::Hue, EffectKind::Wave}) {
        EffectInstance e = default_effect_params(kind);
        for (std::uint64_t f = 0; f < frame_count; f += 10) set_effect_param(e, 1, true, f, 5);
        s.effects.push_back(std::move(e));
    }
    return s;
}

// Blocks of four frames, each cel with a few cells drawn.
Document big_drawing() {
    Document d = *new_document(side, side, bench_font());
    d.layers.assign(layer_count, Layer{});
    LayerSettings settings = keyed_settings();
    for (Layer& layer : d.layers) {
        layer.name = "layer";
        layer.settings = settings;
    }
    d.frames.assign(frame_count, 80);
    d.slot_stride = layer_count;
    d.cel_slots.assign(std::size_t{layer_count} * frame_count, 0);
    d.cels.clear();
    for (std::uint32_t l = 0; l < layer_count; ++l) {
        for (std::uint32_t f = 0; f < frame_count; f += 4) {
            Grid g = new_grid(side, side);
            for (std::int32_t i = 0; i < 20; ++i) set_grid_cell(g, i, i, Cell(CellGlyph{5, 3}, 1));
            auto id = static_cast<std::uint32_t>(d.cels.size());
            d.cels.push_back(std::move(g));
            for (std::uint32_t k = f; k < f + 4; ++k) d.cel_slots[std::size_t{k} * layer_count + l] = id;
        }
    }
    compact_cels(d);
    d.tags = {{"intro", 0, 49}, {"loop", 50, 199}};
    if (!validate_document(d)) std::abort();
    return d;
}

void BM_CloneDocument(benchmark::State& state) {
    Document d = big_drawing();
    for (auto _ : state) {
        Document copy = clone_document(d);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CloneDocument);

// Baseline: one grid of the largest canvas copied whole, as a first write
// into a shared grid does.
void BM_CopyLargestCellGrid(benchmark::State& state) {
    Grid g = new_grid(max_canvas_side, max_canvas_side);
    set_grid_cell(g, 0, 0, Cell(CellGlyph{1, 1}, std::nullopt));
    for (auto _ : state) {
        Grid copy = g;
        set_grid_cell(copy, 1, 1, Cell(std::nullopt, 2));
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyLargestCellGrid);

}  // namespace
