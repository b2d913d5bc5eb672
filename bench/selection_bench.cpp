// The floating paste over a whole canvas: lifting and setting down the
// selection where it was (every cell equal, nothing recorded), one cell to
// the right (every cell written), and one handle step that stretches it.
// Each should grow with the cells of the paste: compare 256 x 256 with
// 1024 x 1024.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "quillmere_core/session.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {
namespace {

enum Case : int { SetDownInPlace = 0, SetDownMoved = 1, Stretch = 2 };

Session filled_session(std::uint32_t side) {
    FontHandle font = *new_font(8, 8);
    if (!insert_font_glyph(font, 35, U'#', Bitmap(64, 1))) std::abort();
    if (!insert_font_glyph(font, 46, U'.', Bitmap(64, 0))) std::abort();
    Session s = new_session(*new_document(side, side, font));
    SetCells fill{0, 0, {}};
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const GlyphId glyph = (x + y) % 3 == 0 ? 35 : 46;
            fill.entries.push_back(CellEntry{Cell{CellGlyph{glyph, (x * 7 + y) % 16}, std::nullopt},
                                             static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
    if (!apply_edit(s, std::move(fill))) std::abort();
    s.history_budget = 0;  // keep only the newest step
    return s;
}

void BM_FloatingPaste(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const auto which = static_cast<Case>(state.range(1));
    Session s = filled_session(side);
    for (auto _ : state) {
        set_selection(s, Region{nullptr, 0, 0, side, side});
        lift_selection(s);
        switch (which) {
            case SetDownInPlace: set_floating_down(s); break;
            case SetDownMoved:
                move_floating_paste(s, 1, 0);
                set_floating_down(s);
                break;
            case Stretch:
                transform_floating_paste(s, HandleTransform{1.5, 1.0, 0.0}, 0, 0);
                drop_floating_paste(s);
                break;
        }
        benchmark::DoNotOptimize(s.revision);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}

BENCHMARK(BM_FloatingPaste)
    ->ArgsProduct({{256, 1024}, {SetDownInPlace, SetDownMoved, Stretch}})
    ->Unit(benchmark::kMillisecond);

// The set-down alone of a whole-canvas paste moved one cell: what the
// interface thread does when a dragged selection is let go.
void BM_SetDownOnly(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Session s = filled_session(side);
    for (auto _ : state) {
        set_selection(s, Region{nullptr, 0, 0, side, side});
        lift_selection(s);
        move_floating_paste(s, 1, 0);
        const auto start = std::chrono::steady_clock::now();
        set_floating_down(s);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(s.revision);
    }
}

BENCHMARK(BM_SetDownOnly)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ctrl+V of a whole canvas: the text the program itself put on the
// clipboard (which pastes its own cells), and a text from elsewhere.
void BM_PasteText(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const bool own = state.range(1) != 0;
    Session s = filled_session(side);
    set_selection(s, Region{nullptr, 0, 0, side, side});
    copy_selection(s);
    std::string text = *clipboard_text(s);
    if (!own) std::replace(text.begin(), text.end(), '.', '#');
    for (auto _ : state) {
        paste_text(s, text, 0, 0);
        drop_floating_paste(s);
        benchmark::DoNotOptimize(s.revision);
    }
}

BENCHMARK(BM_PasteText)->ArgsProduct({{256, 1024}, {1, 0}})->ArgNames({"side", "own"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
