#pragma once
// The conversion engine: its source, its construction with the limits that
// bound a conversion's memory, its cached stage results per source frame,
// the task runner that charges every piece of work against a budget, and the
// planning that derives what is still to do from those results each time.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/adjust.hpp"
#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/colours/stage.hpp"
#include "quillmere_convert/glyphs.hpp"
#include "quillmere_convert/rank.hpp"
#include "quillmere_convert/sample.hpp"
#include "quillmere_convert/select.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_convert/work_budget.hpp"

namespace quillmere::core {
struct Document;
}

namespace quillmere::convert {

// RGBA bytes, 8 bits a channel, rows top to bottom, no padding.
struct SourceFrame {
    SharedBytes pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The rectangle the picture covers, in canvas pixels; it may reach past the
// canvas on any side.
struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct EngineSource {
    std::vector<SourceFrame> frames;  // playback order
    std::vector<core::Rgb> palette;
    core::FontHandle font;
    Placement placement;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    bool square = false;
};

struct PictureSource {
    std::vector<SourceFrame> frames;
    std::vector<std::uint32_t> durations;  // milliseconds, one per frame
    Placement placement;
};

enum class EngineError : std::uint8_t { NoFrames = 0, BadFrameBytes = 1, EmptyGrid = 2, TooLarge = 3 };

inline constexpr std::uint32_t max_convert_side = 1024;

enum class TaskKind : std::uint64_t { Sample = 0, Adjust = 1, Colours = 2, EdgeMap = 3, Rank = 4, Select = 5 };

struct EngineTask {
    TaskKind kind = TaskKind::Sample;
    std::uint64_t frame = 0;  // not used by Colours
    friend bool operator==(const EngineTask&, const EngineTask&) = default;
};

// The apply work: the selection of every frame in turn.
struct ApplyWork {
    std::vector<Replacement> replacements;
    std::vector<FrameShades> results;  // its length is the next frame to select
    std::optional<SelectionPass> pass;
    GlyphSet banned;
    GlyphSet favourite;
    SharedPalette colours;  // the colours of the selected frames' rankings, once known
    std::uint32_t seed = 0;
    std::uint8_t variants = 0;
};

// The cached stage results of one source frame. Only one frame at a time
// holds sample-level data (sampling, adjusted, edges).
struct FrameState {
    std::optional<RankProgress> rank_progress;
    std::optional<RankedFrame> ranking;
    std::variant<std::monostate, Sampling, SampleGrid> sampling;
    std::variant<std::monostate, EdgeMapping, EdgeMap> edges;
    AdjustBytes adjusted_for;  // the key's bytes the adjusted samples were made for
    std::variant<std::monostate, Adjusting, AdjustedGrid> adjusted;
    SourceFrame source;
};

// The large pages of lists made ready ahead, those not brought in by the
// time the lists were taken left to their first writers.
struct GridPages {
    core::LargePagesOnDemand colours;
    core::LargePagesOnDemand sample_weights;
    core::LargePagesOnDemand adjusted;
};

// A conversion's largest lists, of the length of its sample grid, made ready
// before the picture is there (for instance while it is read): the first
// sampling and adjustment take them instead of fresh memory, which the
// system would clear page by page on the thread that first writes it.
struct GridLists {
    core::UnfilledList<core::LinearRgb> colours;
    core::UnfilledList<float> sample_weights;
    core::UnfilledList<core::Oklab> adjusted;  // its weights are the samples'
    std::shared_ptr<GridPages> pages;  // none when every page was brought in
};

struct Engine {
    // First, so that an engine assigned over waits for the pass before its
    // frames are replaced.
    AheadSlot adjust_ahead;
    std::optional<EngineSettings> settings;
    std::optional<StageKey> key;  // no work while absent
    GatherCursor gathering;
    std::vector<FrameState> frames;
    GlyphAtlas atlas;  // its cell fixes the sample grid
    std::optional<ApplyWork> apply;
    std::optional<ColourChoice> choosing;
    std::optional<ImageColours> image_colours;
    SharedPalette palette;  // the drawing palette's table
    Placement placement;
    std::uint64_t total_ink = 0;
    SharedCandidateSet candidate_set;  // null until a ranking builds one
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t steps = 0;
    // Threads that share the work inside a step; the engine is still driven
    // from one thread at a time, and results never depend on the pool.
    std::shared_ptr<core::WorkerPool> pool;
    GridLists spare;  // empty unless made ready ahead

    Engine() = default;
    Engine(const Engine&) = default;
    Engine(Engine&&) = default;
    Engine& operator=(const Engine&) = default;
    Engine& operator=(Engine&&) = default;
    // The pass ahead ends before any member, the samples it reads among them;
    // then the stage results go to a thread of the pool, which frees them.
    ~Engine();
};

// The whole palette, the shared font, the size and cell shape of the drawing;
// the frames are taken over.
EngineSource engine_source(const core::Document& document, std::vector<SourceFrame> frames,
                           Placement placement);

// The reference picture as one frame, or none without one.
std::optional<PictureSource> picture_source(const core::Document& document);

// The largest number of cells for a cell of `area` pixels and `frames` frames.
std::uint64_t max_cells(std::uint64_t area, std::uint64_t frames);

std::expected<Engine, EngineError> new_engine(EngineSource source);

// Runs one planned task within the budget: true when it reached its end,
// false when the budget stopped it (it resumes where it stopped).
bool run_task(Engine& engine, EngineTask task, WorkBudget& budget);

// Hands a new request to the engine. Stage results stay until the plan finds
// them stale; the apply work is cancelled.
void change_settings(Engine& engine, const EngineSettings& settings);

// The apply: every frame ranked thoroughly and selected with the rules.
void start_apply(const ConvertSettings& settings, const std::vector<Replacement>& replacements, Engine& engine);
void start_apply_work(Engine& engine, const EngineSettings& settings, const GlyphSet& banned,
                      const GlyphSet& favourite, const std::vector<Replacement>& replacements, std::uint32_t seed,
                      std::uint8_t variants);

// The tasks still to do, in the order they must run, derived from the stage
// records and the settings each time.
std::vector<EngineTask> plan_tasks(const Engine& engine);

struct StepOutcome {
    std::uint64_t cost = 0;  // hundreds of units spent, rounded up
    bool finished = false;
};

// Runs planned tasks until the budget is spent or nothing is left.
StepOutcome step_engine(Engine& engine, std::uint64_t budget = step_budget);

struct EngineProgress {
    std::uint32_t done = 0;   // steps since the last restart
    std::uint32_t total = 0;  // the estimate of all the steps
    friend bool operator==(const EngineProgress&, const EngineProgress&) = default;
};

EngineProgress engine_progress(const Engine& engine);

// The estimated units of every task still planned.
std::uint64_t remaining_work(const Engine& engine);

// The estimated units of sampling frames first .. end - 1 from scratch.
std::uint64_t frames_work(const Engine& engine, std::uint64_t first, std::uint64_t end);

// The samples of a conversion of columns x rows cells of the font.
std::uint64_t grid_samples(const core::Font& font, bool square, std::uint32_t columns, std::uint32_t rows);

// Lists for that many samples, their pages made ready over the pool; once
// `enough` is set (the picture is there, say) the pages not yet begun are
// left to the stages that first write them, which bring them in as they
// come to them, and this returns.
GridLists ready_grid_lists(std::uint64_t samples, core::WorkerPool* pool,
                           const std::atomic<bool>* enough = nullptr);

// The sample grid: columns x atlas width by rows x atlas height.
std::uint64_t sample_columns(const Engine& engine);
std::uint64_t sample_rows(const Engine& engine);

// A broken order between engine tasks, which planning guarantees: the
// message goes to standard error, then the program stops through the
// failure report.
[[noreturn]] void engine_failure(std::string_view message,
                                 const std::source_location& where = std::source_location::current());

}  // namespace quillmere::convert
