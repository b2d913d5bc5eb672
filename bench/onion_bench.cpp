// The onion skin with five frames on each side of the current one: eleven
// reduced renders and a pass over the pixels per neighbour, against the one
// render of the current frame that the canvas needs anyway.
#include <benchmark/benchmark.h>

#include "quillmere_app/animation/onion.hpp"
#include "quillmere_io/builtin.hpp"

namespace {

using namespace quillmere;

constexpr std::uint32_t side = 256;
constexpr std::size_t frames = 11;

// Each frame holds its own sparse pattern, so neighbours differ from the
// current frame in some of the pixels.
core::Document animation() {
    core::Document d = *core::new_document(side, side, io::default_builtin_font());
    d.frames.assign(frames, 100);
    d.slot_stride = 1;
    d.cel_slots.clear();
    d.cels.clear();
    const core::GlyphId glyph = d.font->glyphs.at(d.font->glyphs.size() / 2).id;
    for (std::size_t f = 0; f < frames; ++f) {
        core::Grid grid = core::new_grid(side, side);
        for (std::uint32_t y = static_cast<std::uint32_t>(f % 3); y < side; y += 3)
            for (std::uint32_t x = static_cast<std::uint32_t>(f); x < side; x += 4)
                core::set_grid_cell(grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                    core::Cell(core::CellGlyph{glyph, static_cast<core::ColorId>(f + 1)}, std::nullopt));
        d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
        d.cels.push_back(std::move(grid));
    }
    return d;
}

const app::OnionRender whole{{0, 0, side, side}, false, 1, {}};

void BM_OnionSkinFiveEachSide(benchmark::State& state) {
    const core::Document d = animation();
    for (auto _ : state) benchmark::DoNotOptimize(app::build_onion_skin(d, frames / 2, whole, 5, 5));
}

void BM_CurrentFrameReducedRender(benchmark::State& state) {
    const core::Document d = animation();
    for (auto _ : state)
        benchmark::DoNotOptimize(render::render_reduced(d, frames / 2, whole.rect, whole.square, whole.divisor));
}

BENCHMARK(BM_OnionSkinFiveEachSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurrentFrameReducedRender)->Unit(benchmark::kMillisecond);

}  // namespace
