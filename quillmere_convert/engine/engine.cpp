#include "quillmere_convert/engine/engine.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <utility>

#include "quillmere_core/document.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

constexpr std::uint64_t kMaxPixelArea = 67'108'864;
constexpr std::uint64_t kMaxCellBytes = 536'870'912;

// The pixel area of one cell as the atlas will see it.
std::uint64_t cell_area(const core::Font& font, bool square) {
    const std::uint64_t w = font.cell_width;
    const std::uint64_t h = font.cell_height;
    return square ? std::max(w, h) * std::max(w, h) : w * h;
}

bool frame_bytes_fit(const SourceFrame& frame) {
    std::uint64_t length = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(frame.width), static_cast<std::uint64_t>(frame.height),
                               &length) ||
        __builtin_mul_overflow(length, std::uint64_t{4}, &length)) {
        return false;
    }
    const std::uint64_t actual = frame.pixels ? frame.pixels->size() : 0;
    return length == actual;
}

}  // namespace

void engine_failure(std::string_view message, const std::source_location& where) {
    std::fprintf(stderr, "quillmere: %.*s\n", static_cast<int>(message.size()), message.data());
    text::fail(where);
}

EngineSource engine_source(const core::Document& document, std::vector<SourceFrame> frames,
                           Placement placement) {
    return {std::move(frames),
            document.palette,
            document.font,
            placement,
            document.width,
            document.height,
            document.cell_shape == core::cell_shape_square};
}

std::optional<PictureSource> picture_source(const core::Document& document) {
    if (!document.reference) return std::nullopt;
    const core::Reference& ref = *document.reference;
    if (document.frames.empty()) text::fail();  // every valid drawing has a frame
    const std::uint64_t picture_width = std::max<std::uint32_t>(ref.pixel_width, 1);
    // shown width x height / width, rounded half up, at least 1.
    const std::uint64_t scaled = static_cast<std::uint64_t>(ref.shown_width) * ref.pixel_height;
    const std::uint64_t rounded = (2 * scaled + picture_width) / (2 * picture_width);
    const std::uint64_t height =
        std::clamp<std::uint64_t>(rounded, 1, std::numeric_limits<std::uint32_t>::max());
    PictureSource source;
    source.frames.push_back({ref.pixels, ref.pixel_width, ref.pixel_height});
    source.durations.push_back(document.frames.front());
    source.placement = {ref.x, ref.y, ref.shown_width, static_cast<std::uint32_t>(height)};
    return source;
}

std::uint64_t max_cells(std::uint64_t area, std::uint64_t frames) {
    // A zero divisor bounds nothing: a cell without pixels costs no pixel memory.
    const std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit_a = area == 0 ? unbounded : (area > kMaxPixelArea ? 0 : kMaxPixelArea / area);
    std::uint64_t divisor = 0;
    std::uint64_t part = 0;
    std::uint64_t limit_b = 0;
    if (!__builtin_mul_overflow(area, std::uint64_t{36}, &divisor) &&
        !__builtin_mul_overflow(frames, std::uint64_t{12}, &part) &&
        !__builtin_add_overflow(divisor, part, &divisor) && divisor <= kMaxCellBytes) {
        limit_b = divisor == 0 ? unbounded : kMaxCellBytes / divisor;
    }
    return std::min(limit_a, limit_b);
}

std::expected<Engine, EngineError> new_engine(EngineSource source) {
    if (source.frames.empty()) return std::unexpected(EngineError::NoFrames);
    for (const SourceFrame& frame : source.frames) {
        if (!frame_bytes_fit(frame)) return std::unexpected(EngineError::BadFrameBytes);
    }
    if (source.columns == 0 || source.rows == 0) return std::unexpected(EngineError::EmptyGrid);
    if (source.columns > max_convert_side || source.rows > max_convert_side) {
        return std::unexpected(EngineError::TooLarge);
    }
    if (!source.font) text::fail();  // a drawing always has a font
    const std::uint64_t area = cell_area(*source.font, source.square);
    const std::uint64_t frame_count = source.frames.size();
    std::uint64_t divisor = 0;
    std::uint64_t part = 0;
    if (__builtin_mul_overflow(area, std::uint64_t{36}, &divisor) ||
        __builtin_mul_overflow(frame_count, std::uint64_t{12}, &part) ||
        __builtin_add_overflow(divisor, part, &divisor)) {
        return std::unexpected(EngineError::TooLarge);
    }
    const std::uint64_t cells = static_cast<std::uint64_t>(source.columns) * source.rows;
    if (cells > max_cells(area, frame_count)) return std::unexpected(EngineError::TooLarge);

    Engine engine;
    engine.atlas = build_glyph_atlas(*source.font, source.square);
    for (const AtlasEntry& entry : engine.atlas.entries) engine.total_ink += entry.ink;
    engine.gathering.state = GatherCursor::Counting{};
    engine.gathering.frames = frame_count;
    advance_gather(engine.gathering);
    engine.frames.reserve(source.frames.size());
    for (SourceFrame& frame : source.frames) {
        FrameState state;
        state.source = std::move(frame);
        engine.frames.push_back(std::move(state));
    }
    std::vector<core::Rgb> colours = std::move(source.palette);
    if (colours.size() > max_palette_colours) colours.resize(max_palette_colours);
    engine.palette = std::make_shared<const PaletteTable>(build_palette_table(std::move(colours)));
    engine.columns = source.columns;
    engine.rows = source.rows;
    engine.placement = source.placement;
    return engine;
}

Engine::~Engine() {
    adjust_ahead.wait_and_drop();
    // Tens of megabytes written by every core: the system takes their pages
    // back page table by page table, with every core told, which kept the
    // caller for most of a millisecond after the conversion was done. What
    // the frames share with other holders (the source pixels, a ranking
    // shown) only loses a count there.
    if (!frames.empty() || !spare.colours.empty() || !spare.adjusted.empty()) {
        struct Results {
            std::vector<FrameState> frames;
            GridLists spare;
            std::optional<ColourChoice> choosing;
        };
        core::free_on_worker(pool.get(), Results{std::move(frames), std::move(spare), std::move(choosing)});
    }
}

std::uint64_t grid_samples(const core::Font& font, bool square, std::uint32_t columns, std::uint32_t rows) {
    const std::uint64_t side = std::max(font.cell_width, font.cell_height);
    const std::uint64_t w = square ? side : font.cell_width;
    const std::uint64_t h = square ? side : font.cell_height;
    return static_cast<std::uint64_t>(columns) * w * rows * h;
}

GridLists ready_grid_lists(std::uint64_t samples, core::WorkerPool* pool, const std::atomic<bool>* enough) {
    GridLists lists;
    auto make = [&](auto& values) {
        values.reserve(samples);
        values.resize(samples);
    };
    // All three from this thread's heap: reserved on three threads of the
    // pool, they came from another heap each time, and after forty photos
    // the heaps held 300 MB more; from one, with the last engine's lists
    // freed on a worker meanwhile, the next lists mostly find pages already
    // there. Their length costs no writing, since the stages write the
    // lists whole before anything reads them.
    make(lists.colours);
    make(lists.adjusted);
    make(lists.sample_weights);
    const std::array<std::pair<void*, std::size_t>, 3> spans{{
        {lists.colours.data(), lists.colours.capacity() * sizeof(core::LinearRgb)},
        {lists.sample_weights.data(), lists.sample_weights.capacity() * sizeof(float)},
        {lists.adjusted.data(), lists.adjusted.capacity() * sizeof(core::Oklab)},
    }};
    auto pages = std::make_shared<GridPages>(GridPages{core::LargePagesOnDemand(spans[0].first, spans[0].second),
                                                       core::LargePagesOnDemand(spans[1].first, spans[1].second),
                                                       core::LargePagesOnDemand(spans[2].first, spans[2].second)});
    // The small pages before and after each list's large ones, which its
    // writers would otherwise take a fault each 4 KiB for: six pieces,
    // brought in first by whichever threads come.
    constexpr std::size_t small_ends = 2 * spans.size();
    std::atomic<std::size_t> next_end{0};
    auto stopped = [enough] { return enough && enough->load(std::memory_order_acquire); };
    // The samples' lists first, which the sampling writes first; then the
    // adjusted samples'. Each thread brings in one piece at a time until
    // all are in or the lists are wanted.
    auto feed = [&] {
        while (!stopped()) {
            const std::size_t e = next_end.fetch_add(1, std::memory_order_relaxed);
            if (e < small_ends) {
                core::bring_in_small_end(spans[e / 2].first, spans[e / 2].second, e % 2 == 1);
                continue;
            }
            if (!pages->colours.bring_in_unclaimed() && !pages->sample_weights.bring_in_unclaimed() &&
                !pages->adjusted.bring_in_unclaimed()) {
                return;
            }
        }
    };
    const std::size_t threads = pool ? pool->size() : 1;
    core::parallel_for(pool, threads, 1, [&](std::size_t, std::size_t) { feed(); });
    // Every thread is off the lists by now; what they left goes with them.
    if (stopped()) lists.pages = std::move(pages);
    return lists;
}

std::uint64_t sample_columns(const Engine& engine) {
    return static_cast<std::uint64_t>(engine.columns) * engine.atlas.width;
}

std::uint64_t sample_rows(const Engine& engine) {
    return static_cast<std::uint64_t>(engine.rows) * engine.atlas.height;
}

bool run_task(Engine& engine, EngineTask task, WorkBudget& budget) {
    if (task.kind != TaskKind::Colours && task.frame >= engine.frames.size()) text::fail();
    if (task.kind != TaskKind::Colours && task.kind != TaskKind::Adjust) drop_adjust_ahead(engine);
    switch (task.kind) {
        case TaskKind::Sample:
            return run_sample_task(engine, task.frame, budget);
        case TaskKind::Adjust:
            return run_adjust_task(engine, task.frame, budget);
        case TaskKind::Colours:
            return run_colour_task(engine, budget);
        case TaskKind::EdgeMap:
            return run_edge_task(engine, task.frame, budget);
        case TaskKind::Rank:
            return rank_frame(engine, task.frame, budget);
        case TaskKind::Select:
            return run_select_task(engine, task.frame, budget);
    }
    text::fail();  // not a task kind
}

}  // namespace quillmere::convert
