// Writing and reading a drawing at the cell limit (1024 x 1024 cells, 47
// layers) as project text, against splitting the same text into lines as
// the floor that no reader can beat.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_io/project.hpp"

namespace quillmere::io {
namespace {

constexpr std::uint32_t side = 1024;
constexpr std::size_t layer_count = 47;  // 49,283,072 cells

core::FontHandle bench_font() {
    core::FontHandle font = *core::new_font(8, 8);
    for (char32_t c = 32; c < 127; ++c) {
        core::Bitmap bits(64, static_cast<std::uint8_t>(c & 1));
        (void)core::insert_font_glyph(font, static_cast<core::GlyphId>(c), c, std::move(bits));
    }
    return font;
}

// Every layer drawn on about half its cells, glyphs, colours and backgrounds mixed.
core::Document drawing_at_the_limit() {
    core::LoadedParts parts;
    parts.palette = core::default_palette();
    parts.font = bench_font();
    parts.width = side;
    parts.height = side;
    parts.frames = {100};
    std::vector<std::uint32_t> slots;
    for (std::size_t l = 0; l < layer_count; ++l) {
        parts.layers.push_back(core::Layer{"Layer " + std::to_string(l + 1), {}, true, false,
                                           core::LayerKind::Plain, 0});
        core::Grid grid = core::new_grid(side, side);
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(side); ++y) {
            for (std::int32_t x = static_cast<std::int32_t>((y + l) % 2); x < static_cast<std::int32_t>(side); x += 2) {
                const auto glyph = static_cast<core::GlyphId>(32 + (x * 7 + y + static_cast<std::int32_t>(l)) % 95);
                const std::optional<core::ColorId> back =
                    x % 6 == 0 ? std::optional<core::ColorId>(static_cast<core::ColorId>(y % 64)) : std::nullopt;
                core::set_grid_cell(grid, x, y, core::Cell(core::CellGlyph{glyph, static_cast<core::ColorId>(x % 64)}, back));
            }
        }
        slots.push_back(static_cast<std::uint32_t>(parts.cels.size()));
        parts.cels.push_back(std::move(grid));
    }
    parts.slots = std::move(slots);
    return *core::finish_loaded_document(std::move(parts));
}

const core::Document& drawing() {
    static const core::Document d = drawing_at_the_limit();
    return d;
}

const std::shared_ptr<const std::string>& project_text() {
    static const auto text = std::make_shared<const std::string>(write_project_text(drawing()));
    return text;
}

void BM_WriteProject(benchmark::State& state) {
    const core::Document& d = drawing();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = write_project_text(d);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadProjectAtOnce(benchmark::State& state) {
    const std::string& text = *project_text();
    for (auto _ : state) {
        auto d = open_project_bytes(text);
        if (!d) state.SkipWithError("the text does not read back");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ReadProjectAtOnce)->Unit(benchmark::kMillisecond)->Iterations(2);

// As the worker opens a file: steps of 512 KiB.
void BM_ReadProjectInSteps(benchmark::State& state) {
    const auto& text = project_text();
    for (auto _ : state) {
        ProjectOpenJob job = new_project_open_job(text);
        for (;;) {
            auto step = open_project_job(job);
            if (!step) {
                state.SkipWithError("the text does not read back");
                break;
            }
            if (step->document) break;
        }
        state.counters["steps"] = job.steps_done;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text->size() * state.iterations()));
}
BENCHMARK(BM_ReadProjectInSteps)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: the same text cut into lines and nothing else.
void BM_PlainLineSplit(benchmark::State& state) {
    const std::string& text = *project_text();
    for (auto _ : state) {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        while (start <= text.size()) {
            const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
            const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                                          : text.size();
            lines.emplace_back(text.data() + start, end - start);
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quillmere::io
