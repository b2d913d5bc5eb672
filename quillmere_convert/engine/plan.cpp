// How requests reach the engine, what is still to do, and the budgeted step.
#include <limits>

#include "quillmere_convert/engine/engine.hpp"

namespace quillmere::convert {
namespace {

// Requests that would plan the same work and select the same way.
bool same_request(const EngineSettings& a, const EngineSettings& b) {
    // An unused colour count is zeroed in both copies, so two palette requests asking for 8 and 16
    // colours compare equal and change_settings keeps the key and the step count.
    ConvertScalars x = a.scalars;
    ConvertScalars y = b.scalars;
    if (x.colour_source != ColourSource::Image) x.colour_count = 0;
    if (y.colour_source != ColourSource::Image) y.colour_count = 0;
    return x == y && a.banned == b.banned && a.favourite == b.favourite && a.fine == b.fine &&
           a.target == b.target && a.ramp == b.ramp;
}

// The target plays no part here; frame_range deals with it.
bool ranking_stale(const FrameState& state, const StageKey& key) {
    return !state.ranking || !settings_equal(state.ranking->key, key);
}

// An adjustment still under way fails this test even with the right key, so plan_tasks lists it
// again and it can go on.
bool adjusted_valid(const FrameState& state, const StageKey& key) {
    return std::holds_alternative<AdjustedGrid>(state.adjusted) && state.adjusted_for == key.adjust;
}

struct FrameRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

// The range is half open. An apply starts after the frames already selected: 5 frames with 2
// results give 2 to 5. A target frame past the last one gives an empty range, hence an empty plan.
FrameRange frame_range(const Engine& engine, const StageKey& key) {
    const std::uint64_t frames = engine.frames.size();
    if (engine.apply) return {std::min<std::uint64_t>(engine.apply->results.size(), frames), frames};
    if (key.target.kind == ConvertTarget::Kind::AllFrames) return {0, frames};
    if (key.target.frame < frames) return {key.target.frame, key.target.frame + 1};
    return {0, 0};
}

// The frame the colour passes read next, while they read one.
std::optional<std::uint64_t> gathering_frame(const GatherCursor& cursor) {
    if (const auto* c = std::get_if<GatherCursor::Counting>(&cursor.state)) return c->frame;
    if (const auto* p = std::get_if<GatherCursor::Picking>(&cursor.state)) return p->frame;
    // Done and Ready read no more samples, so the plan adds no sampling for them.
    return std::nullopt;
}

}  // namespace

void change_settings(Engine& engine, const EngineSettings& settings) {
    engine.apply.reset();
    // Runs before the early return below. With a target past the last frame, no index matches and
    // every frame loses its ranking.
    if (settings.target.kind == ConvertTarget::Kind::OneFrame) {
        for (std::uint64_t f = 0; f < engine.frames.size(); ++f) {
            if (f == settings.target.frame) continue;
            engine.frames[f].rank_progress.reset();
            engine.frames[f].ranking.reset();
        }
    }
    if (engine.settings && same_request(*engine.settings, settings)) return;
    StageKey key = stage_key(settings);
    // Must compare before the key is replaced below. The target is checked on its own because a
    // new target also restarts the progress count.
    if (!engine.key || !settings_equal(*engine.key, key) || !(engine.key->target == key.target)) engine.steps = 0;
    engine.settings = settings;
    engine.key = std::move(key);
}

void start_apply(const ConvertSettings& settings, const std::vector<Replacement>& replacements, Engine& engine) {
    const EngineSettings request = engine_settings(settings, true, ConvertTarget::all_frames());
    start_apply_work(engine, request, settings.banned, settings.favourite, replacements, settings.seed,
                     settings.variants);
}

void start_apply_work(Engine& engine, const EngineSettings& settings, const GlyphSet& banned,
                      const GlyphSet& favourite, const std::vector<Replacement>& replacements, std::uint32_t seed,
                      std::uint8_t variants) {
    EngineSettings all = settings;
    all.target = ConvertTarget::all_frames();
    // Must come before the new apply work is stored, since change_settings drops whatever apply it
    // finds.
    change_settings(engine, all);
    ApplyWork work;
    work.replacements = replacements;
    work.results.reserve(engine.frames.size());
    work.banned = banned;
    work.favourite = favourite;
    work.seed = seed;
    work.variants = variants;
    engine.apply = std::move(work);
    // Needed although change_settings may reset the count: it returns early for an equal request
    // and leaves the old steps.
    engine.steps = 0;
}

std::vector<EngineTask> plan_tasks(const Engine& engine) {
    std::vector<EngineTask> plan;
    if (!engine.key) return plan;
    const StageKey& key = *engine.key;
    const FrameRange range = frame_range(engine, key);
    bool any_stale = false;
    for (std::uint64_t f = range.first; f < range.end && !any_stale; ++f) {
        any_stale = ranking_stale(engine.frames[f], key);
    }

    std::optional<std::uint64_t> sampled_first;
    // Image colours feed only the rankings, so colour work is planned just when a ranking in range
    // is stale and the colours held were made for another key.
    if (any_stale && key.image_colours &&
        (!engine.image_colours || engine.image_colours->key != colour_key(*key.image_colours))) {
        // The colour passes may stand at a frame outside the range: with frame 3 as target and
        // counting at frame 0, the plan begins Sample 0, Colours, Sample 3.
        const std::optional<std::uint64_t> read = gathering_frame(engine.gathering);
        if (read && *read < engine.frames.size() &&
            !std::holds_alternative<SampleGrid>(engine.frames[*read].sampling)) {
            plan.push_back({TaskKind::Sample, *read});
            sampled_first = read;
        }
        plan.push_back({TaskKind::Colours, 0});
    }

    const bool edges = key.method == static_cast<std::uint8_t>(ConvertMethod::Edges);
    for (std::uint64_t f = range.first; f < range.end; ++f) {
        const FrameState& state = engine.frames[f];
        if (ranking_stale(state, key)) {
            // Avoids listing the same sampling twice; an empty sampled_first differs from every
            // index.
            if (!std::holds_alternative<SampleGrid>(state.sampling) && sampled_first != f) {
                plan.push_back({TaskKind::Sample, f});
            }
            const bool adjusted = adjusted_valid(state, key);
            if (!adjusted) plan.push_back({TaskKind::Adjust, f});
            // The edge map follows the adjusted samples, so a finished map is planned again
            // whenever those are not valid.
            if (edges && !(adjusted && std::holds_alternative<EdgeMap>(state.edges))) {
                plan.push_back({TaskKind::EdgeMap, f});
            }
            plan.push_back({TaskKind::Rank, f});
        }
        // Planned even when the ranking is fresh, and after Rank, whose result the selection uses.
        if (engine.apply) plan.push_back({TaskKind::Select, f});
    }
    return plan;
}

StepOutcome step_engine(Engine& engine, std::uint64_t units) {
    WorkBudget budget{units, 0};
    for (;;) {
        // Only the first task is used, and the plan is made anew after each finished task, because
        // that task has changed the records it derives from.
        const std::vector<EngineTask> plan = plan_tasks(engine);
        if (plan.empty() || !run_task(engine, plan.front(), budget)) break;
    }
    // A call that spent nothing is not a step, and the count stops at its maximum instead of
    // wrapping to 0.
    if (budget.spent > 0 && engine.steps < std::numeric_limits<std::uint32_t>::max()) engine.steps += 1;
    const bool finished = plan_tasks(engine).empty();
    // 250 units are reported as 3 and 200 as 2.
    return {budget.spent / 100 + (budget.spent % 100 != 0 ? 1 : 0), finished};
}

}  // namespace quillmere::convert
