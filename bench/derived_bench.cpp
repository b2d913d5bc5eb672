// The conversion preview's drawing on the largest canvas: the one-frame
// document (live effects baked, everything else shared) against composing
// the same frame, which the preview then does on top of it. Baking touches
// only the layers that live effects move, so it should stay well below one
// whole composition.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/document/derived.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;
constexpr std::size_t layer_count = 4;

Document waved_document() {
    FontHandle font = *new_font(8, 16);
    for (GlyphId id = 1; id <= 16; ++id) (void)insert_font_glyph(font, id, U'a' + id, Bitmap(8 * 16, 1));
    Document d = *new_document(side, side, font);
    d.layers.assign(layer_count, Layer{});
    d.slot_stride = layer_count;
    d.cel_slots.clear();
    d.cels.clear();
    std::uint32_t h = 12345;
    for (std::size_t l = 0; l < layer_count; ++l) {
        std::vector<Cell> cells(std::size_t{side} * side);
        for (Cell& cell : cells) {
            h = h * 1664525u + 1013904223u;
            if ((h >> 24) < 128) cell = Cell(CellGlyph{1 + (h >> 8) % 16, (h >> 4) % 64}, std::nullopt);
        }
        d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
        d.cels.push_back(grid_from_cells(side, side, std::move(cells)));
    }
    EffectInstance wave = default_effect_params(EffectKind::Wave);
    (void)set_effect_param(wave, 1, false, 0, 3);
    d.layers[1].settings.effects.push_back(wave);
    d.layers[2].settings.position.keys = {{0, {0, 0}}, {10, {10, 0}}};
    return d;
}

void BM_FrameDocument(benchmark::State& state) {
    const Document d = waved_document();
    for (auto _ : state) benchmark::DoNotOptimize(frame_document(d, 0));
}
BENCHMARK(BM_FrameDocument)->Unit(benchmark::kMillisecond);

void BM_ComposeSameFrame(benchmark::State& state) {
    const Document d = waved_document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(compose_frame(d, 0, {0, 0, side, side}, std::nullopt, std::nullopt, nullptr));
    }
}
BENCHMARK(BM_ComposeSameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
