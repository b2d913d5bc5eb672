// Rendering the largest canvas, 1024 x 1024 cells in an 8 x 8 font
// (8,192 x 8,192 pixels): the grid alone, the frame with its composition,
// and a translucent layer that adds a second plane and a blend. Set against
// one 32 x 32-cell tile, which should cost about 1/1024 of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::render {
namespace {

constexpr std::uint32_t side = 1024;

core::FontHandle bench_font() {
    core::FontHandle font = *core::new_font(8, 8);
    for (core::GlyphId id = 1; id <= 64; ++id) {
        core::Bitmap bitmap(64);
        for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = ((i * 7 + id * 13) % 5) < 2 ? 1 : 0;
        (void)core::insert_font_glyph(font, id, static_cast<char32_t>(U'!' + id), std::move(bitmap));
    }
    return font;
}

// Glyphs of many kinds and colours; a background on every third cell,
// every seventh cell empty.
std::vector<core::Cell> busy_cells(std::uint32_t salt) {
    std::vector<core::Cell> cells(std::size_t{side} * side);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i % 7 == salt) continue;
        const auto glyph = core::CellGlyph{static_cast<core::GlyphId>(1 + (i * 31 + salt) % 64),
                                           static_cast<core::ColorId>((i * 17) % 64)};
        const std::optional<core::ColorId> background =
            i % 3 == 0 ? std::optional<core::ColorId>((i * 5 + salt) % 64) : std::nullopt;
        cells[i] = core::Cell(glyph, background);
    }
    return cells;
}

core::Document bench_document(std::size_t layers) {
    core::Document d = *core::new_document(side, side, bench_font());
    d.layers.assign(layers, core::Layer{});
    d.slot_stride = layers;
    d.cel_slots.clear();
    d.cels.clear();
    for (std::size_t l = 0; l < layers; ++l) {
        d.cel_slots.push_back(static_cast<std::uint32_t>(l));
        d.cels.push_back(core::grid_from_cells(side, side, busy_cells(static_cast<std::uint32_t>(l))));
    }
    if (layers > 1) d.layers.back().settings.opacity.static_value = 50;
    return d;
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

}  // namespace
}  // namespace quillmere::render
