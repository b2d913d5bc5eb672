// The estimate of the work still planned, following the charges of the
// stages, in whole steps.
#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

#include "quillmere_core/numbers.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return core::saturating_add(a, b); }

// An overflowing product sticks at the maximum; wrapped, a huge job would look like a small one.
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

using core::ceil_div;

// Work recorded beyond the expected size leaves 0 instead of wrapping to a huge remainder.
std::uint64_t less(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// How much of one axis of the placement lies on the grid.
std::uint64_t clipped(std::int32_t offset, std::uint32_t extent, std::uint64_t grid) {
    // The sum is taken in 64 bits, as offset plus extent can exceed 32. Offset -10 and extent 100
    // on a grid of 50 give 0 to 50, so 50; offset 60 gives hi 50 below lo 60, so 0.
    const std::int64_t lo = std::max<std::int64_t>(offset, 0);
    const std::int64_t hi = std::min<std::int64_t>(std::int64_t{offset} + extent, static_cast<std::int64_t>(grid));
    return hi > lo ? static_cast<std::uint64_t>(hi - lo) : 0;
}

// An upper bound of the source pixels one axis reads.
std::uint64_t axis_pixels(std::uint64_t source, std::uint64_t extent, std::uint64_t inside) {
    // Also guards the division below against a zero divisor.
    if (extent == 0) return 0;
    // Source pixels and samples laid over the same length overlap in source + extent - gcd pieces.
    // For 300 pixels over 200 samples that is 400 pieces; with only 50 samples on the grid, 400 x
    // 50 / 200 = 100.
    return ceil_div(mul(source + extent - std::gcd(source, extent), inside), extent);
}

// sw and sh are the sides of the sample grid and s its sample count; area is the samples of one
// cell. The estimates of one call share these figures.
struct Sizes {
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
    std::uint64_t s = 0;
    std::uint64_t cells = 0;
    std::uint64_t area = 0;
};

Sizes sizes_of(const Engine& engine) {
    Sizes z;
    z.sw = sample_columns(engine);
    z.sh = sample_rows(engine);
    z.s = z.sw * z.sh;
    z.cells = std::uint64_t{engine.columns} * engine.rows;
    z.area = std::uint64_t{engine.atlas.width} * engine.atlas.height;
    return z;
}

std::uint64_t sample_work(const Engine& engine, std::uint64_t f, const Sizes& z) {
    // Sampling under way is charged only for the samples not yet made and the pixel pairs not yet
    // read; otherwise the frame counts from scratch.
    if (const auto* s = std::get_if<Sampling>(&engine.frames[f].sampling)) {
        return add(mul(150, less(z.s, s->result.colours.size())), mul(19, less(s->pixel_pairs, s->pairs_done)));
    }
    return frames_work(engine, f, f + 1);
}

std::uint64_t adjust_work(const Engine& engine, const StageKey& key, std::uint64_t f, const Sizes& z) {
    const FrameState& state = engine.frames[f];
    const AdjustParams params = adjust_params(key.adjust);
    const std::uint64_t light = params.light_charge;
    const auto* under_way = std::get_if<Adjusting>(&state.adjusted);
    // Progress made for other key bytes is worth nothing, so the estimate starts over.
    if (!under_way || !(state.adjusted_for == key.adjust)) {
        return add(100, mul(z.s, light + (params.sharpen != 0 ? 320 : 230)));
    }
    const std::uint64_t first = less(z.s, under_way->result.samples.size());
    if (params.sharpen == 0) return mul(light + 230, first);
    // Sharpening takes two passes with their own positions. From zero they add up to 230 + light +
    // 90 a sample, the light + 320 of the fresh estimate above.
    return add(mul(230, first), mul(light + 90, less(z.s, under_way->second_pass)));
}

std::uint64_t edge_work(const Engine& engine, const StageKey& key, std::uint64_t f, const Sizes& z) {
    const FrameState& state = engine.frames[f];
    const auto* under_way = std::get_if<EdgeMapping>(&state.edges);
    // An adjustment still to do drops the edge map under way.
    const bool adjusted = std::holds_alternative<AdjustedGrid>(state.adjusted) && state.adjusted_for == key.adjust;
    if (under_way && under_way->begun && adjusted) return mul(95, less(z.s, under_way->paid));
    return add(100, mul(95, z.s));
}

// The cost of ranking a cell depends on how many colours it may take. Until the image colours for
// this key are found, the requested count stands in for the size of their table.
std::uint64_t colour_count_for_ranking(const Engine& engine, const StageKey& key) {
    if (!key.image_colours) return engine.palette->colours.size();
    if (engine.image_colours && engine.image_colours->key == colour_key(*key.image_colours)) {
        return engine.image_colours->table->colours.size();
    }
    return key.image_colours->count;
}

std::uint64_t rank_work(const Engine& engine, const StageKey& key, std::uint64_t f, const Sizes& z) {
    const FrameState& state = engine.frames[f];
    // A ranking under way carries its own charge per cell, so only the cells left are multiplied
    // by it.
    if (state.rank_progress && settings_equal(state.rank_progress->key, key)) {
        return mul(less(z.cells, state.rank_progress->ranked), state.rank_progress->cell_charge);
    }
    const auto d = static_cast<std::uint32_t>(z.area);
    const std::uint64_t e = colour_count_for_ranking(engine, key);
    // A candidate set built for another glyph choice cannot be used. The estimate then takes all
    // atlas entries and their whole ink as candidates and adds the charge for building a set.
    const bool set_valid = engine.candidate_set && engine.candidate_set->choice == glyph_choice(key);
    std::uint64_t cost = 0;
    std::uint64_t start = 100;
    if (set_valid) {
        const CandidateSet& set = *engine.candidate_set;
        cost = rank_cell_cost(key, set.candidates.size(), set.favourites.size(), set.total_ink, d, e);
    } else {
        cost = rank_cell_cost(key, engine.atlas.entries.size(), 0, engine.total_ink, d, e);
        start = add(100, candidate_set_charge(engine.atlas));
    }
    // The cell cost is in hundreds of units: 2000 cells at cost 3 come to 600,000, plus the start.
    return add(mul(mul(100, z.cells), cost), start);
}

std::uint64_t select_work(const Engine& engine, std::uint64_t f, const Sizes& z) {
    // The pass under way belongs to the frame whose index equals the number of results; later
    // frames are charged in full. With 2000 cells and 500 shades done, 1500 x 300 = 450,000 units
    // are left.
    if (engine.apply && engine.apply->pass && engine.apply->results.size() == f) {
        return mul(300, less(z.cells, engine.apply->pass->shades.size()));
    }
    return add(100, mul(300, z.cells));
}

std::uint64_t colour_work(const Engine& engine, const StageKey& key, const Sizes& z) {
    if (!key.image_colours) return 0;
    const std::uint64_t frames = engine.frames.size();
    const std::uint64_t all = mul(frames, z.s);
    std::uint64_t work = 0;
    std::uint64_t picks = 0;
    if (const auto* c = std::get_if<GatherCursor::Counting>(&engine.gathering.state)) {
        // The number of picks is not settled while counting, so the estimate takes every sample up
        // to the limit.
        picks = std::min(all, max_colour_picks);
        const std::uint64_t counted = add(mul(c->frame, z.s), c->position);
        // The rest of the counting pass, then the whole picking pass that follows it, both at 15 a
        // sample.
        work = add(mul(15, less(all, counted)), mul(15, all));
        work = add(work, mul(2120, picks));
        // Starts after the current frame, whose sampling plan_tasks lists as a task of its own
        // when it is still missing.
        work = add(work, frames_work(engine, std::min(c->frame + 1, frames), frames));
        // Only one frame at a time holds samples, so with two or more frames the picking pass has
        // to sample them all again; a single frame still has its samples.
        if (frames >= 2) work = add(work, frames_work(engine, 0, frames));
    } else if (const auto* p = std::get_if<GatherCursor::Picking>(&engine.gathering.state)) {
        // One pick per stride, the last one perhaps short: a total of 10 with stride 4 gives 3.
        picks = ceil_div(p->total, p->stride);
        const std::uint64_t gathered = add(mul(p->frame, z.s), p->position);
        work = add(mul(2120, less(picks, p->taken)), mul(15, less(all, gathered)));
        work = add(work, frames_work(engine, std::min(p->frame + 1, frames), frames));
    } else if (const auto* d = std::get_if<GatherCursor::Done>(&engine.gathering.state)) {
        picks = d->picks.size();
    } else {
        picks = std::get<GatherCursor::Ready>(engine.gathering.state).picks.size();
    }
    const ColourKey wanted = colour_key(*key.image_colours);
    // A choice begun for the wanted key is charged from where it stands; any other is started
    // afresh, with its starting charge.
    if (engine.choosing && engine.choosing->key == wanted) return add(work, colour_choice_work(*engine.choosing, picks));
    return add(work, add(100, colour_choice_work(fresh_colour_choice(wanted), picks)));
}

std::uint64_t task_work(const Engine& engine, const StageKey& key, const EngineTask& task, const Sizes& z) {
    switch (task.kind) {
        case TaskKind::Sample:
            return sample_work(engine, task.frame, z);
        case TaskKind::Adjust:
            return adjust_work(engine, key, task.frame, z);
        case TaskKind::Colours:
            return colour_work(engine, key, z);
        case TaskKind::EdgeMap:
            return edge_work(engine, key, task.frame, z);
        case TaskKind::Rank:
            return rank_work(engine, key, task.frame, z);
        case TaskKind::Select:
            return select_work(engine, task.frame, z);
    }
    text::fail();  // not a task kind
}

}  // namespace

std::uint64_t frames_work(const Engine& engine, std::uint64_t first, std::uint64_t end) {
    const Sizes z = sizes_of(engine);
    const Placement& place = engine.placement;
    const std::uint64_t inside_w = clipped(place.x, place.width, z.sw);
    const std::uint64_t inside_h = clipped(place.y, place.height, z.sh);
    // Both factors are clipped to the grid, so inside never exceeds z.s and the subtraction below
    // cannot wrap.
    const std::uint64_t inside = inside_w * inside_h;
    std::uint64_t work = 0;
    for (std::uint64_t f = first; f < end; ++f) {
        if (f >= engine.frames.size()) text::fail();  // a frame of the source
        const SourceFrame& frame = engine.frames[f].source;
        const std::uint64_t pairs = mul(axis_pixels(frame.width, place.width, inside_w),
                                        axis_pixels(frame.height, place.height, inside_h));
        // Samples off the picture cost 10 and those on it 150. A 640 x 400 grid half covered has
        // 128,000 of each: 10,410 + 1,280,000 + 19,200,000 units, before the pixel pairs.
        std::uint64_t one = 10 + 10 * (z.sw + z.sh);
        one = add(one, mul(10, z.s - inside));
        one = add(one, mul(150, inside));
        one = add(one, mul(19, pairs));
        work = add(work, one);
    }
    return work;
}

std::uint64_t remaining_work(const Engine& engine) {
    if (!engine.key) return 0;
    const Sizes z = sizes_of(engine);
    std::uint64_t remaining = 0;
    // Each task is measured against the engine as it stands now, so tasks not yet begun count in
    // full.
    for (const EngineTask& task : plan_tasks(engine)) remaining = add(remaining, task_work(engine, *engine.key, task, z));
    return remaining;
}

EngineProgress engine_progress(const Engine& engine) {
    // Without a key nothing is planned, so done equals total.
    if (!engine.key) return {engine.steps, engine.steps};
    // Work left is rounded up to whole steps: 4 steps done and 2.3 steps of work left give a total
    // of 7. The total can move between calls, as it is estimated anew each time.
    const std::uint64_t total = add(engine.steps, ceil_div(remaining_work(engine), step_budget));
    // The clamp comes before the cast, which would otherwise cut a saturated total to its low 32
    // bits.
    return {engine.steps, static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()))};
}

}  // namespace quillmere::convert
