// A pencil stroke of many one-cell steps recorded as one history step, then
// undone and redone. Each phase should cost in proportion to the cells the
// stroke touches, not to the canvas: compare 10,000 edits on 1024 x 1024
// with 1,000 edits on the same cel and with 10,000 edits on 256 x 256.
#include <benchmark/benchmark.h>

#include <chrono>

#include "quillmere_core/session.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/tools.hpp"

namespace quillmere::core {
namespace {

enum Phase : int { Stroke = 0, Undo = 1, Redo = 2 };

Session canvas_session(std::uint32_t side) {
    FontHandle font = *new_font(8, 8);
    if (!insert_font_glyph(font, 35, U'#', Bitmap(64, 1))) std::abort();
    return new_session(*new_document(side, side, font));
}

void stroke(Session& s, std::uint32_t side, std::int64_t edits) {
    ToolStroke pencil;
    pencil.tool = Tool::Pencil;
    begin_interaction(s, pencil);
    const Cell ink{CellGlyph{35, 3}, std::nullopt};
    for (std::int64_t i = 0; i < edits; ++i) {
        const auto x = static_cast<std::int32_t>(i % side);
        const auto y = static_cast<std::int32_t>(i / side % side);
        if (!apply_op_recorded(s, SetCells{0, 0, {CellEntry{ink, x, y}}})) std::abort();
    }
    take_interaction(s);
}

template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecordedStroke(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::int64_t edits = state.range(1);
    const auto phase = static_cast<Phase>(state.range(2));
    Session s = canvas_session(side);
    for (auto _ : state) {
        double t = 0;
        switch (phase) {
            case Stroke:
                t = seconds([&] { stroke(s, side, edits); });
                undo_step(s);
                break;
            case Undo:
                stroke(s, side, edits);
                t = seconds([&] { undo_step(s); });
                break;
            case Redo:
                stroke(s, side, edits);
                undo_step(s);
                t = seconds([&] { redo_step(s); });
                undo_step(s);
                break;
        }
        take_damage(s);
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(state.iterations() * edits);
}

void stroke_args(benchmark::internal::Benchmark* b) {
    for (int phase : {Stroke, Undo, Redo}) {
        b->Args({1024, 10'000, phase});
        b->Args({1024, 1'000, phase});
        b->Args({256, 10'000, phase});
    }
    b->ArgNames({"side", "edits", "phase"});
}
BENCHMARK(BM_RecordedStroke)->Apply(stroke_args)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The fill tool's press and release over a whole empty cel: compare the cost
// per cell of 1024 x 1024 with 256 x 256.
void BM_FillToolCel(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    Session s = canvas_session(side);
    s.tool = Tool::Fill;
    for (auto _ : state) {
        const double t = seconds([&] {
            tool_press(s, primary_button, 0, 0);
            tool_release(s, primary_button, 0, 0);
        });
        if (cel_at(s.document, 0, 0)->filled() != std::uint64_t{side} * side) std::abort();
        undo_step(s);
        take_damage(s);
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_FillToolCel)->Arg(256)->Arg(1024)->ArgName("side")->UseManualTime()->Unit(benchmark::kMillisecond);

// A pencil stroke with a size-20 round tip through press, one drag per step
// and release. A step writes only its own cells: the time per step of a
// 1,000-step stroke should match that of a 100-step one.
void BM_PencilToolStroke(benchmark::State& state) {
    const std::int64_t steps = state.range(0);
    Session s = canvas_session(1024);
    s.brush = Brush{true, 35, 3, std::nullopt};
    s.pencil_tip = BrushTip{0, 20};
    for (auto _ : state) {
        const double t = seconds([&] {
            tool_press(s, primary_button, 10, 500);
            for (std::int64_t i = 1; i <= steps; ++i) tool_drag(s, static_cast<std::int32_t>(10 + i), 500);
            tool_release(s, primary_button, static_cast<std::int32_t>(10 + steps), 500);
        });
        if (s.undo.size() != 1) std::abort();
        undo_step(s);
        take_damage(s);
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_PencilToolStroke)->Arg(100)->Arg(1'000)->ArgName("steps")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere::core
