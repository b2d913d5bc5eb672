// Conversion stages on a full-HD picture: 1920 x 1080 pixels into 240 x 135
// cells of an 8 x 8 font, one sample per pixel. Each stage benchmark reports
// the time per work unit of its stage; the charges are meant to make those
// roughly equal, so a stage far off the others is charged wrongly. The
// ranking is measured per method (0 Shape, 1 Density, 2 Edges, 3 Blocks)
// with the quick and the fine search, alone and as a whole preview.
//
// There is no picture import yet: the picture is made here, smooth gradients
// with deterministic noise and a soft transparent corner, close enough to a
// photograph for these stages (which do not look at content, only at
// coverage).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/photo.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/output.hpp"

namespace {

using namespace quillmere;
using namespace quillmere::convert;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::uint32_t kColumns = 240;
constexpr std::uint32_t kRows = 135;

std::uint32_t noise(std::uint32_t x, std::uint32_t y) {
    std::uint32_t n = x * 0x27d4eb2du ^ y * 0x165667b1u;
    n ^= n >> 15;
    n *= 0x85ebca6bu;
    n ^= n >> 13;
    return n;
}

SourceFrame photo_like_frame() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const double u = static_cast<double>(x) / kWidth;
            const double v = static_cast<double>(y) / kHeight;
            const int grain = static_cast<int>(noise(x, y) % 17) - 8;
            auto channel = [&](double value) {
                const int c = static_cast<int>(value * 255.0) + grain;
                return static_cast<std::uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
            };
            const double sky = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v);
            const double hill = v > 0.6 + 0.1 * std::sin(9.0 * u) ? 1.0 : 0.0;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = channel(0.2 + 0.6 * sky * (1.0 - hill) + 0.1 * hill);
            p[1] = channel(0.3 + 0.4 * v + 0.2 * hill);
            p[2] = channel(0.8 * (1.0 - v) * (1.0 - hill) + 0.05);
            const double corner = std::hypot(u - 1.0, v - 1.0);
            p[3] = corner < 0.15 ? static_cast<std::uint8_t>(255.0 * corner / 0.15) : 255;
        }
    }
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), kWidth, kHeight};
}

// The printable ASCII range with noisy bitmaps, then the fifteen block
// elements drawn as their quarters, so that every method has glyphs to rank.
core::FontHandle bench_font() {
    auto font = core::new_font(8, 8);
    core::GlyphId id = 1;
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        std::vector<std::uint8_t> bitmap(64, 0);
        for (std::size_t i = 0; i < 64; ++i) bitmap[i] = (noise(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(i)) & 3) == 0;
        (void)core::insert_font_glyph(*font, id++, c, std::move(bitmap));
    }
    // Quarters top-left, top-right, bottom-left, bottom-right as four bits.
    const std::array<std::pair<char32_t, unsigned>, 15> blocks{{{U'█', 15}, {U'▀', 3}, {U'▄', 12}, {U'▌', 5},
                                                                 {U'▐', 10}, {U'▖', 4}, {U'▗', 8}, {U'▘', 1},
                                                                 {U'▙', 13}, {U'▚', 9}, {U'▛', 7}, {U'▜', 11},
                                                                 {U'▝', 2}, {U'▞', 6}, {U'▟', 14}}};
    for (const auto& [c, quarters] : blocks) {
        std::vector<std::uint8_t> bitmap(64, 0);
        for (std::size_t i = 0; i < 64; ++i) {
            const unsigned quarter = (i / 8 >= 4 ? 2u : 0u) + (i % 8 >= 4 ? 1u : 0u);
            bitmap[i] = (quarters >> quarter) & 1;
        }
        (void)core::insert_font_glyph(*font, id++, c, std::move(bitmap));
    }
    return *font;
}

Engine fresh_engine() {
    EngineSource source;
    source.frames.push_back(photo_like_frame());
    source.palette = core::default_palette();
    source.font = bench_font();
    source.placement = {0, 0, kWidth, kHeight};
    source.columns = kColumns;
    source.rows = kRows;
    return std::move(*new_engine(std::move(source)));
}

void set_key(Engine& e, const ConvertSettings& s) {
    e.settings = engine_settings(s, true, ConvertTarget::all_frames());
    e.key = stage_key(*e.settings);
}

// Runs a task to its end in steps of the usual budget; gives the units spent.
std::uint64_t run_in_steps(Engine& e, EngineTask task) {
    std::uint64_t units = 0;
    for (;;) {
        WorkBudget budget{step_budget, 0};
        const bool done = run_task(e, task, budget);
        units += budget.spent;
        if (done) return units;
    }
}

ConvertSettings all_adjustments() {
    ConvertSettings s;
    s.brightness = 12;
    s.contrast = 25;
    s.gamma = 13;
    s.sharpen = 40;
    return s;
}

// The engines at the start of each stage, built once.
struct Prepared {
    Engine unsampled;
    Engine sampled;
    Engine adjusted;  // with every adjustment, for the edge map
    Engine gathered;  // the picks read, ready to choose

    Prepared() : unsampled(fresh_engine()), sampled(unsampled), adjusted(unsampled), gathered(unsampled) {
        set_key(sampled, ConvertSettings{});
        run_in_steps(sampled, {TaskKind::Sample, 0});
        adjusted = sampled;
        set_key(adjusted, all_adjustments());
        run_in_steps(adjusted, {TaskKind::Adjust, 0});
        gathered = sampled;
        while (!std::holds_alternative<GatherReady>(gathered.gathering.state)) {
            run_in_steps(gathered, {TaskKind::Colours, 0});
        }
        gathered.image_colours.reset();
    }
};

const Prepared& prepared() {
    static const Prepared p;
    return p;
}

void report(benchmark::State& state, std::uint64_t units) {
    state.counters["units"] = benchmark::Counter(static_cast<double>(units));
    // Seconds per unit over the timed part of every iteration.
    state.counters["time_per_unit"] = benchmark::Counter(
        static_cast<double>(units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run_stage(benchmark::State& state, const Engine& start, const ConvertSettings& settings, EngineTask task) {
    std::uint64_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine e = start;
        set_key(e, settings);
        state.ResumeTiming();
        units = run_in_steps(e, task);
        benchmark::DoNotOptimize(e.frames.data());
        state.PauseTiming();
        {
            Engine drop = std::move(e);
        }
        state.ResumeTiming();
    }
    report(state, units);
}

void BM_Sample(benchmark::State& state) {
    run_stage(state, prepared().unsampled, ConvertSettings{}, {TaskKind::Sample, 0});
}

void BM_AdjustPlain(benchmark::State& state) {
    run_stage(state, prepared().sampled, ConvertSettings{}, {TaskKind::Adjust, 0});
}

void BM_AdjustAll(benchmark::State& state) {
    run_stage(state, prepared().sampled, all_adjustments(), {TaskKind::Adjust, 0});
}

void BM_EdgeMap(benchmark::State& state) {
    run_stage(state, prepared().adjusted, all_adjustments(), {TaskKind::EdgeMap, 0});
}

// Reading the picture for its colours: the counting and the picking pass.
// The choice that follows in the same task is made trivial (an empty one,
// already converged), so that only its small finish is timed with them.
void BM_GatherColours(benchmark::State& state) {
    std::uint64_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine e = prepared().sampled;
        set_key(e, ConvertSettings{});
        ColourChoice settled = fresh_colour_choice(colour_key(*e.key->image_colours));
        settled.phase = ChoicePhase::KMeans;
        settled.converged = true;
        e.choosing = std::move(settled);
        state.ResumeTiming();
        units = 0;
        while (!std::holds_alternative<GatherReady>(e.gathering.state)) units += run_in_steps(e, {TaskKind::Colours, 0});
        state.PauseTiming();
        {
            Engine drop = std::move(e);
        }
        state.ResumeTiming();
    }
    report(state, units);
}

// Choosing 16 colours from the gathered picks: adjust, sort, seeds, k-means.
void BM_Choose16Colours(benchmark::State& state) {
    ConvertSettings s;
    s.colour_count = 16;
    s.sharpen = 20;
    run_stage(state, prepared().gathered, s, {TaskKind::Colours, 0});
}

// The ranking stage alone, from the adjusted samples (and the edge map and
// image colours it needs), per method and search.
struct RankStart {
    Engine engine;
    ConvertSettings settings;
};

ConvertSettings method_settings(ConvertMethod method) {
    ConvertSettings s;
    s.method = method;
    s.colour_count = 16;
    return s;
}

RankStart rank_start(ConvertMethod method, bool fine) {
    RankStart start{prepared().sampled, method_settings(method)};
    Engine& e = start.engine;
    e.settings = engine_settings(start.settings, fine, ConvertTarget::one_frame(0));
    e.key = stage_key(*e.settings);
    // Everything the plan wants before the ranking, run as a preview would.
    for (;;) {
        const std::vector<EngineTask> plan = plan_tasks(e);
        if (plan.empty() || plan.front().kind == TaskKind::Rank) break;
        run_in_steps(e, plan.front());
    }
    return start;
}

void BM_Rank(benchmark::State& state) {
    const auto method = static_cast<ConvertMethod>(state.range(0));
    const bool fine = state.range(1) != 0;
    const RankStart start = rank_start(method, fine);
    std::uint64_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine e = start.engine;
        state.ResumeTiming();
        units = run_in_steps(e, {TaskKind::Rank, 0});
        benchmark::DoNotOptimize(e.frames.data());
        state.PauseTiming();
        {
            Engine drop = std::move(e);
        }
        state.ResumeTiming();
    }
    report(state, units);
}

// A whole preview from the picture: every stage stepped as a job steps it,
// then the selection of every cell on the interface thread.
void BM_Preview(benchmark::State& state) {
    const auto method = static_cast<ConvertMethod>(state.range(0));
    const bool fine = state.range(1) != 0;
    const ConvertSettings settings = method_settings(method);
    std::uint64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine e = prepared().unsampled;
        state.ResumeTiming();
        change_settings(e, engine_settings(settings, fine, ConvertTarget::one_frame(0)));
        steps = 0;
        while (!step_engine(e).finished) ++steps;
        const FrameShades shades =
            select_frame(*e.frames[0].ranking->ranking,
                         SelectOptions{settings.banned, settings.favourite, {}, settings.seed, settings.variants});
        benchmark::DoNotOptimize(shades.shades.data());
        state.PauseTiming();
        {
            Engine drop = std::move(e);
        }
        state.ResumeTiming();
    }
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps + 1));
}

// The whole conversion of a photograph as the workshop's preview makes it:
// the file decoded, the engine built, every stage stepped, the cells
// selected and turned into cells of the drawing, whose font is the built-in
// 8 x 8 one. The photo is a 1920 x 1080 JPEG from a Debian package that
// make bench installs (QUILLMERE_BENCH_PHOTO names another file);
// bench/chafa_compare.sh times chafa beside the same conversion.
std::string photo_path() {
    const char* path = std::getenv("QUILLMERE_BENCH_PHOTO");
    return path && *path ? path : "/usr/share/backgrounds/mate/abstract/Elephants.jpg";
}

std::shared_ptr<core::WorkerPool> all_cores() {
    static const auto pool = std::make_shared<core::WorkerPool>(0);
    return pool;
}

void BM_WholePhoto(benchmark::State& state) {
    const auto method = static_cast<ConvertMethod>(state.range(0));
    const bool fine = state.range(1) != 0;
    const bool one_thread = state.range(2) == 1;
    const std::vector<std::uint8_t> bytes = bench::read_file(photo_path());
    if (bytes.empty()) {
        state.SkipWithError("no photo: run bench/chafa_compare.sh or set QUILLMERE_BENCH_PHOTO");
        return;
    }
    const bench::PhotoRun run{method, fine, one_thread ? nullptr : all_cores()};
    std::uint64_t cells = 0;
    for (auto _ : state) {
        const auto output = bench::convert_photo(run, [&] { return bench::decode_photo(bytes); });
        if (!output) {
            state.SkipWithError("the photo does not read");
            return;
        }
        cells = output->grids.front().filled();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells));
    state.counters["threads"] = benchmark::Counter(run.pool ? run.pool->size() : 1);
}

void whole_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"method", "fine", "threads"});
    for (int threads : {1, 0}) {
        for (int method = 0; method < 4; ++method) {
            for (int fine = 0; fine < 2; ++fine) b->Args({method, fine, threads});
        }
    }
}

void method_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"method", "fine"});
    for (int method = 0; method < 4; ++method) {
        for (int fine = 0; fine < 2; ++fine) b->Args({method, fine});
    }
}

BENCHMARK(BM_Sample)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AdjustPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AdjustAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EdgeMap)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GatherColours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Choose16Colours)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_Rank)->Apply(method_args)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Preview)->Apply(method_args)->Unit(benchmark::kMillisecond)->Iterations(2);
// threads 1 is the caller's thread alone, 0 every core of the machine.
BENCHMARK(BM_WholePhoto)->Apply(whole_args)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
