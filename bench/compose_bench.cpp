// Composition of the largest canvas: a whole frame against one 32 x 32 tile
// of it, and the whole frame recomposed tile by tile as the canvas does. A
// tile should cost about 1/1024 of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quillmere_core/document/compose.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;
constexpr std::uint32_t tile = 32;
constexpr std::size_t layer_count = 8;

FontHandle box_font() {
    FontHandle font = *new_font(8, 16);
    GlyphId id = 1;
    for (char32_t c : U"┌┐┘└─│├┤┬┴▀▄▌▐/\\-|abcdefgh") {
        if (c != 0) (void)insert_font_glyph(font, id++, c, Bitmap(8 * 16, 1));
    }
    return font;
}

EffectInstance effect(EffectKind kind, std::size_t row, std::int32_t value) {
    EffectInstance e = default_effect_params(kind);
    (void)set_effect_param(e, row, false, 0, value);
    return e;
}

// Eight layers, about half their cells drawn; some shifted, turned and
// scaled, one translucent, one with a hue effect and one with a wave.
Document busy_document() {
    Document d = *new_document(side, side, box_font());
    d.layers.assign(layer_count, Layer{});
    d.slot_stride = layer_count;
    d.cel_slots.clear();
    d.cels.clear();
    std::uint32_t h = 12345;
    for (std::size_t l = 0; l < layer_count; ++l) {
        std::vector<Cell> cells(std::size_t{side} * side);
        for (Cell& cell : cells) {
            h = h * 1664525u + 1013904223u;
            const std::uint32_t roll = h >> 24;
            if (roll < 96) cell = Cell(CellGlyph{1 + (h >> 8) % 26, (h >> 4) % 64}, std::nullopt);
            else if (roll < 128) cell = Cell(CellGlyph{1 + (h >> 8) % 26, (h >> 4) % 64}, (h >> 12) % 64);
            else if (roll < 136) cell = Cell(std::nullopt, (h >> 12) % 64);
        }
        d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
        d.cels.push_back(grid_from_cells(side, side, std::move(cells)));
    }
    d.layers[0].settings.effects.push_back(effect(EffectKind::Hue, 0, 120));
    d.layers[1].settings.position.static_value = {37, -21};
    d.layers[2].settings.rotation.static_value = 90;
    d.layers[2].settings.anchor.static_value = {40, -12};
    d.layers[3].settings.scale.static_value = 150;
    d.layers[3].settings.opacity.static_value = 70;
    d.layers[4].settings.effects.push_back(effect(EffectKind::Wave, 1, 3));
    d.layers[5].settings.rotation.static_value = 180;
    d.layers[5].settings.scale.static_value = 80;
    d.layers[7].settings.rotation.static_value = 30;
    d.layers[7].settings.position.static_value = {-5, 9};
    return d;
}

const Document& document() {
    static const Document d = busy_document();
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
