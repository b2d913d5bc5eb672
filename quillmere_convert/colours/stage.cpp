#include "quillmere_convert/colours/stage.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/lanes.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace quillmere::convert {
namespace {

constexpr std::uint64_t kChunk = 4096;
constexpr std::uint64_t kMaxPasses = 12;
constexpr float kEligible = 0.5f;
constexpr std::uint64_t kReadBlock = 4096;

std::uint64_t bitlen(std::uint64_t m) { return static_cast<std::uint64_t>(std::bit_width(m)); }

using core::ceil_div;

std::uint64_t chunk_charge(std::uint64_t m) { return 30 * m * bitlen(m); }

// A list of n values for a caller that writes every one of them: nothing is
// cleared beforehand, and its pages come as the writers first touch them.
template <class T>
core::UnfilledList<T> unfilled_list(std::size_t n) {
    core::UnfilledList<T> list;
    list.resize(n);
    return list;
}

// Eight picks' components, one a lane.
[[gnu::always_inline]] inline void load_picks(const core::Oklab* picks, lanes::Floats& pl, lanes::Floats& pa,
                                              lanes::Floats& pb) {
    alignas(32) float l[lanes::width], a[lanes::width], b[lanes::width];
    for (std::size_t j = 0; j < lanes::width; ++j) {
        l[j] = picks[j].L;
        a[j] = picks[j].a;
        b[j] = picks[j].b;
    }
    pl = lanes::load(l);
    pa = lanes::load(a);
    pb = lanes::load(b);
}

[[gnu::always_inline]] inline void write_nearest(const lanes::Ints& best, std::uint8_t* out) {
    alignas(32) std::int32_t lanes_best[lanes::width];
    lanes::store_int(lanes_best, best);
    for (std::size_t j = 0; j < lanes::width; ++j) out[j] = static_cast<std::uint8_t>(lanes_best[j]);
}

// The nearest of k centres (given by component) to each pick, the lower
// index winning ties: three groups of picks side by side, the centres one by
// one. load(i, l, a, b) gives the components of picks i .. i + 7, at(i) pick
// i alone.
template <class Load, class At>
[[gnu::always_inline]] inline void nearest_centres_of(const Load& load, const At& at, std::size_t n,
                                                      const float* centre_l, const float* centre_a,
                                                      const float* centre_b, std::size_t k, std::uint8_t* out) {
    using namespace lanes;
    if (k == 0 || k > 256) text::fail();  // counts are 2 to 64
    // Three groups at a time, so that their comparisons overlap in time;
    // each in named vectors, as GCC keeps arrays of them in memory. The
    // first centre is every pick's nearest so far.
    std::size_t i = 0;
    for (; i + 3 * width <= n; i += 3 * width) {
        Floats pl0, pa0, pb0, pl1, pa1, pb1, pl2, pa2, pb2;
        load(i, pl0, pa0, pb0);
        load(i + width, pl1, pa1, pb1);
        load(i + 2 * width, pl2, pa2, pb2);
        // A sum of squares is never negative (a NaN has the same sign for
        // every centre), so its bits as integers are in its order.
        auto key = [](const Floats& dl, const Floats& da, const Floats& db) __attribute__((always_inline)) {
            return reinterpret_cast<Ints>((dl * dl + da * da) + db * db);
        };
        const Floats cl = splat(centre_l[0]), ca = splat(centre_a[0]), cb = splat(centre_b[0]);
        Ints best_key0 = key(pl0 - cl, pa0 - ca, pb0 - cb);
        Ints best_key1 = key(pl1 - cl, pa1 - ca, pb1 - cb);
        Ints best_key2 = key(pl2 - cl, pa2 - ca, pb2 - cb);
        Ints best0 = splat_int(0), best1 = splat_int(0), best2 = splat_int(0);
        for (std::size_t j = 1; j < k; ++j) {
            const Floats l = splat(centre_l[j]), a = splat(centre_a[j]), b = splat(centre_b[j]);
            const Ints index = splat_int(static_cast<std::int32_t>(j));
            const Ints key0 = key(pl0 - l, pa0 - a, pb0 - b);
            const Ints key1 = key(pl1 - l, pa1 - a, pb1 - b);
            const Ints key2 = key(pl2 - l, pa2 - a, pb2 - b);
            const Ints nearer0 = key0 < best_key0;
            const Ints nearer1 = key1 < best_key1;
            const Ints nearer2 = key2 < best_key2;
            best_key0 = pick_int(nearer0, key0, best_key0);
            best0 = pick_int(nearer0, index, best0);
            best_key1 = pick_int(nearer1, key1, best_key1);
            best1 = pick_int(nearer1, index, best1);
            best_key2 = pick_int(nearer2, key2, best_key2);
            best2 = pick_int(nearer2, index, best2);
        }
        write_nearest(best0, out + i);
        write_nearest(best1, out + i + width);
        write_nearest(best2, out + i + 2 * width);
    }
    for (; i < n; ++i) {
        const core::Oklab p = at(i);
        std::size_t best = 0;
        std::uint32_t best_key = 0;
        for (std::size_t j = 0; j < k; ++j) {
            const float dl = p.L - centre_l[j];
            const float da = p.a - centre_a[j];
            const float db = p.b - centre_b[j];
            const std::uint32_t d = total_order_key((dl * dl + da * da) + db * db);
            const bool nearer = j == 0 || d < best_key;
            best_key = nearer ? d : best_key;
            best = nearer ? j : best;
        }
        out[i] = static_cast<std::uint8_t>(best);
    }
}

QUILLMERE_LANE_CLONES void nearest_centres(const core::Oklab* picks, std::size_t n, const float* centre_l,
                                           const float* centre_a, const float* centre_b, std::size_t k,
                                           std::uint8_t* out) {
    nearest_centres_of(
        [picks](std::size_t i, lanes::Floats& l, lanes::Floats& a, lanes::Floats& b)
            __attribute__((always_inline)) { load_picks(picks + i, l, a, b); },
        [picks](std::size_t i) __attribute__((always_inline)) { return picks[i]; }, n, centre_l, centre_a,
        centre_b, k, out);
}

// The same over picks kept by component, which load as they lie.
QUILLMERE_LANE_CLONES void nearest_centres_by_component(const float* pick_l, const float* pick_a,
                                                        const float* pick_b, std::size_t n, const float* centre_l,
                                                        const float* centre_a, const float* centre_b, std::size_t k,
                                                        std::uint8_t* out) {
    nearest_centres_of(
        [=](std::size_t i, lanes::Floats& l, lanes::Floats& a, lanes::Floats& b) __attribute__((always_inline)) {
            l = lanes::load(pick_l + i);
            a = lanes::load(pick_a + i);
            b = lanes::load(pick_b + i);
        },
        [=](std::size_t i) __attribute__((always_inline)) { return core::Oklab{pick_l[i], pick_a[i], pick_b[i]}; },
        n, centre_l, centre_a, centre_b, k, out);
}

// The multiples of the stride among seen .. seen + count - 1: the picks
// among count eligible samples after seen others.
std::uint64_t picks_among(std::uint64_t seen, std::uint64_t count, std::uint64_t stride) {
    if (count == 0) return 0;
    const std::uint64_t below = seen == 0 ? 0 : (seen - 1) / stride + 1;
    return (seen + count - 1) / stride + 1 - below;
}

// Eight weights at a time: each lane counts down by one per eligible sample.
QUILLMERE_LANE_CLONES std::uint64_t eligible_between(const SampleGrid& grid, std::uint64_t a, std::uint64_t b) {
    using namespace lanes;
    const float* weights = grid.weights.data();
    std::uint64_t count = 0;
    std::uint64_t i = a;
    const Floats eligible = splat(kEligible);
    // Blocks short enough that no lane's count can overflow.
    while (i + width <= b) {
        const std::uint64_t end = i + std::min<std::uint64_t>((b - i) / width, 1u << 20) * width;
        Ints lanes_count = splat_int(0);
        for (; i < end; i += width) lanes_count += load(weights + i) >= eligible;
        alignas(32) std::int32_t counts[width];
        store_int(counts, lanes_count);
        for (std::int32_t c : counts) count += static_cast<std::uint64_t>(-static_cast<std::int64_t>(c));
    }
    for (; i < b; ++i) count += weights[i] >= kEligible ? 1 : 0;
    return count;
}

// The eligible samples still to pass before the next pick, `passed` of
// them having been passed: a count kept down step by step in place of a
// division per sample.
std::uint64_t until_pick(std::uint64_t passed, std::uint64_t stride) { return (stride - passed % stride) % stride; }

// The picks among samples a .. b - 1, of which `eligible` are eligible,
// `seen` eligible samples having been passed before a; written from out on.
// A block of eligible samples alone (most of a photograph) has its picks a
// stride apart.
std::uint64_t* block_picks(const SampleGrid& grid, std::uint64_t a, std::uint64_t b, std::uint64_t seen,
                           std::uint64_t eligible, std::uint64_t stride, std::uint64_t* out) {
    std::uint64_t until = until_pick(seen, stride);
    if (eligible == b - a) {
        for (std::uint64_t j = a + until; j < b; j += stride) *out++ = j;
        return out;
    }
    for (std::uint64_t j = a; j < b; ++j) {
        if (!(grid.weights[j] >= kEligible)) continue;
        if (until == 0) {
            *out++ = j;
            until = stride;
        }
        until -= 1;
    }
    return out;
}

// Pays for samples i .. end - 1 one by one while the budget lasts, `seen`
// eligible samples having been passed before i, and calls picked(j) for
// each pick paid for; gives the end of those paid. It counts down to the
// next pick: a division at every sample made a step's few thousand samples
// cost a tenth of a millisecond.
template <class Picked>
std::uint64_t pay_one_by_one(const SampleGrid& grid, std::uint64_t i, std::uint64_t end, std::uint64_t stride,
                             std::uint64_t& seen, WorkBudget& budget, const Picked& picked) {
    std::uint64_t until = until_pick(seen, stride);
    for (; i < end; ++i) {
        const bool eligible = grid.weights[i] >= kEligible;
        const bool pick = eligible && until == 0;
        if (!budget.charge(pick ? 2135 : 15)) break;
        if (!eligible) continue;
        if (pick) picked(i);
        seen += 1;
        until = (until == 0 ? stride : until) - 1;
    }
    return i;
}

// The frame's counts, none known yet where they are another frame's.
void counts_for(std::optional<EligibleCounts>& counted, std::uint64_t frame, std::uint64_t blocks) {
    if (!counted || counted->frame != frame || counted->blocks.size() != blocks) {
        counted = EligibleCounts{frame, std::vector<std::uint64_t>(blocks, 0), std::vector<char>(blocks, 0)};
    }
}

// The eligible samples among a .. b - 1, each whole block of 4,096 counted
// once and kept for the frame.
std::uint64_t count_blocks(const SampleGrid& grid, std::optional<EligibleCounts>& counted, std::uint64_t frame,
                           std::uint64_t a, std::uint64_t b) {
    const std::uint64_t n = grid.weights.size();
    const std::uint64_t blocks = (n + kReadBlock - 1) / kReadBlock;
    counts_for(counted, frame, blocks);
    std::uint64_t total = 0;
    while (a < b) {
        const std::uint64_t block = a / kReadBlock;
        const std::uint64_t block_end = std::min(n, (block + 1) * kReadBlock);
        const std::uint64_t end = std::min(b, block_end);
        if (a == block * kReadBlock && end == block_end) {
            if (!counted->known[block]) {
                counted->blocks[block] = eligible_between(grid, a, end);
                counted->known[block] = 1;
            }
            total += counted->blocks[block];
        } else {
            total += eligible_between(grid, a, end);
        }
        a = end;
    }
    return total;
}

// Every block of the frame counted, those the counting pass left out now:
// over the pool when they are many (a frame before the last one, whose
// counts the later frames' pass replaced), on this thread when they are a
// few blocks that the counting pass's steps cut.
const EligibleCounts& eligible_counts(std::optional<EligibleCounts>& counted, const SampleGrid& grid,
                                      std::uint64_t frame, core::WorkerPool* pool) {
    const std::uint64_t n = grid.weights.size();
    const std::uint64_t blocks = (n + kReadBlock - 1) / kReadBlock;
    counts_for(counted, frame, blocks);
    EligibleCounts& c = *counted;
    const auto unknown = static_cast<std::uint64_t>(std::count(c.known.begin(), c.known.end(), 0));
    core::parallel_for(unknown >= 16 ? pool : nullptr, blocks, 16, [&](std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b) {
            if (c.known[b]) continue;
            c.blocks[b] = eligible_between(grid, b * kReadBlock, std::min(n, (b + 1) * kReadBlock));
            c.known[b] = 1;
        }
    });
    return c;
}

// Pays for samples from i on, `seen` eligible samples having been passed
// before it: a block that fits whole at once (as its samples would one by
// one), calling whole(first, end, seen before, eligible, picks), the block
// where the budget ends sample by sample, calling picked(j) for each pick.
// Gives the end of those paid. Every block of the frame is counted.
template <class Whole, class Picked>
std::uint64_t pay_picking(const SampleGrid& grid, const EligibleCounts& counted, std::uint64_t i,
                          std::uint64_t stride, std::uint64_t& seen, WorkBudget& budget, const Whole& whole,
                          const Picked& picked) {
    const std::uint64_t n = grid.weights.size();
    while (i < n) {
        if (budget.spent == 0) {
            // The first sample of a step runs whatever it costs; the rest
            // of its block can then be paid whole.
            i = pay_one_by_one(grid, i, i + 1, stride, seen, budget, picked);
            continue;
        }
        const std::uint64_t block_end = std::min(n, (i / kReadBlock + 1) * kReadBlock);
        const std::uint64_t eligible =
            i % kReadBlock == 0 ? counted.blocks[i / kReadBlock] : eligible_between(grid, i, block_end);
        const std::uint64_t count = picks_among(seen, eligible, stride);
        const WorkSum cost = WorkSum{15} * (block_end - i) + WorkSum{2120} * count;
        if (cost <= budget.remaining && budget.charge(static_cast<std::uint64_t>(cost))) {
            whole(i, block_end, seen, eligible, count);
            seen += eligible;
            i = block_end;
            continue;
        }
        i = pay_one_by_one(grid, i, block_end, stride, seen, budget, picked);
        if (i < block_end) break;
    }
    return i;
}

// Every pick of the frame from `origin` on, `seen` eligible samples having
// been passed before it, found over the pool block by block and written to
// `into` from `base` on: which samples the pass picks depends on the weights
// alone, not on the budget. Gives their number.
std::uint64_t find_picks(const SampleGrid& grid, std::uint64_t origin, std::uint64_t seen, std::uint64_t stride,
                         const EligibleCounts& counted, core::WorkerPool* pool, PickList& into, std::size_t base) {
    const std::uint64_t n = grid.weights.size();
    const std::uint64_t blocks = (n - std::min(origin, n) + kReadBlock - 1) / kReadBlock;
    std::vector<std::uint64_t> counts(blocks);
    if (origin == 0) {
        std::copy(counted.blocks.begin(), counted.blocks.end(), counts.begin());
    } else {
        core::parallel_for(pool, blocks, 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t b = from; b < to; ++b) {
                const std::uint64_t a = origin + b * kReadBlock;
                counts[b] = eligible_between(grid, a, std::min(n, a + kReadBlock));
            }
        });
    }
    std::vector<std::uint64_t> seen_before(blocks);
    std::vector<std::uint64_t> first_pick(blocks + 1, 0);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        seen_before[b] = seen;
        first_pick[b + 1] = first_pick[b] + picks_among(seen, counts[b], stride);
        seen += counts[b];
    }
    // Written whole by the pieces, which bring in its pages as they go.
    into.resize(base + first_pick[blocks]);
    // Pieces of several blocks, whose picks share the samples of their rows.
    core::parallel_for(pool, blocks, 8, [&](std::size_t from, std::size_t to) {
        const std::size_t count = first_pick[to] - first_pick[from];
        core::UnfilledList<std::uint64_t> indices = unfilled_list<std::uint64_t>(count);
        for (std::size_t b = from; b < to; ++b) {
            const std::uint64_t a = origin + b * kReadBlock;
            block_picks(grid, a, std::min(n, a + kReadBlock), seen_before[b], counts[b], stride,
                        indices.data() + (first_pick[b] - first_pick[from]));
        }
        pick_neighbourhoods(grid, indices, std::span(into).subspan(base + first_pick[from], count));
    });
    return first_pick[blocks];
}

// The picking pass with a pool: the frame's picks found ahead once, straight
// into the pass's list, then each step pays block by block (a block that
// fits whole at once, as its samples would be one by one) and counts the
// picks of what it paid for as taken.
bool read_picks_ahead(GatherPicking& picking, const SampleGrid& grid, std::uint64_t frame,
                      const EligibleCounts& counted, core::WorkerPool* pool, WorkBudget& budget) {
    const std::uint64_t n = grid.weights.size();
    const std::uint64_t stride = picking.stride;
    if (!picking.ahead || picking.ahead->frame != frame || picking.ahead->origin > picking.position) {
        picking.picks.resize(picking.taken);
        find_picks(grid, picking.position, picking.seen, stride, counted, pool, picking.picks, picking.taken);
        picking.ahead = GatherPicking::Ahead{frame, picking.position};
    }
    std::uint64_t seen = picking.seen;
    const std::uint64_t i = pay_picking(
        grid, counted, picking.position, stride, seen, budget,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) {}, [](std::uint64_t) {});
    picking.taken += picks_among(picking.seen, seen - picking.seen, stride);
    picking.seen = seen;
    picking.position = i;
    if (i < n) return false;
    if (picking.taken != picking.picks.size()) text::fail();  // the frame's picks are all paid for
    picking.ahead.reset();
    picking.frame += 1;
    picking.position = 0;
    return true;
}

// Reads the cursor's frame from its position on; true at the frame's end.
bool read_frame(Engine& engine, WorkBudget& budget) {
    GatherCursor& cursor = engine.gathering;
    auto* counting = std::get_if<GatherCursor::Counting>(&cursor.state);
    auto* picking = std::get_if<GatherCursor::Picking>(&cursor.state);
    const std::uint64_t frame = counting ? counting->frame : picking->frame;
    if (frame >= engine.frames.size()) text::fail();
    const FrameState& state = engine.frames[frame];
    if (!std::holds_alternative<SampleGrid>(state.sampling)) {
        engine_failure("a frame is sampled before the colours read it");
    }
    const SampleGrid& grid = std::get<SampleGrid>(state.sampling);
    const std::uint64_t n = grid.weights.size();
    core::WorkerPool* pool = engine.pool.get();
    if (counting) {
        const std::uint64_t first = counting->position;
        const std::uint64_t end = pay_pieces(
            budget, first, n, kReadBlock, [](std::uint64_t a, std::uint64_t b) { return WorkSum{15} * (b - a); },
            [](std::uint64_t) { return std::uint64_t{15}; });
        // With a pool the frame's blocks are all counted at its first step,
        // in one meeting of the threads, and the steps add up the counts of
        // what they pay for: a step alone took a quarter of a millisecond.
        // The counts are kept for the picking pass.
        if (pool && first == 0) eligible_counts(cursor.counted, grid, frame, pool);
        counting->eligible += count_blocks(grid, cursor.counted, frame, first, end);
        counting->position = end;
        if (end < n) return false;
        counting->frame += 1;
        counting->position = 0;
    } else {
        // A sample is picked when it is eligible and the eligible samples
        // passed before it in this pass are a multiple of the stride.
        if (pool) {
            const EligibleCounts& counted = eligible_counts(cursor.counted, grid, frame, pool);
            if (!read_picks_ahead(*picking, grid, frame, counted, pool, budget)) return false;
            advance_gather(cursor);
            return true;
        }
        // The picks of what this step pays for, found as it pays; any
        // found ahead by a pool and not paid for yet go.
        picking->picks.resize(picking->taken);
        picking->ahead.reset();
        if (frame == 0 && picking->position == 0) reserve_large(picking->picks, picking->picks.capacity());
        const EligibleCounts& counted = eligible_counts(cursor.counted, grid, frame, pool);
        const std::uint64_t stride = picking->stride;
        std::uint64_t seen = picking->seen;
        std::vector<std::uint64_t> picked;
        picked.reserve(std::min(budget.remaining / 2120, (n - picking->position) / stride) + 2);
        const std::uint64_t i = pay_picking(
            grid, counted, picking->position, stride, seen, budget,
            [&](std::uint64_t first, std::uint64_t end, std::uint64_t before, std::uint64_t eligible,
                std::uint64_t count) {
                picked.resize(picked.size() + count);
                block_picks(grid, first, end, before, eligible, stride, picked.data() + picked.size() - count);
            },
            [&](std::uint64_t at) { picked.push_back(at); });
        const std::uint64_t end = i;
        const std::size_t before = picking->picks.size();
        picking->picks.resize(before + picked.size());
        pick_neighbourhoods(grid, picked, std::span(picking->picks).subspan(before));
        picking->taken = picking->picks.size();
        picking->seen = seen;
        picking->position = end;
        if (end < n) return false;
        picking->frame += 1;
        picking->position = 0;
    }
    advance_gather(cursor);
    return true;
}

// Pays for pieces of one cost from first on; gives the end of those paid.
// As many as the budget holds are counted at once: charged one by one, a
// step's last pass of k-means took a tenth of a millisecond to pay.
std::uint64_t pay_alike(WorkBudget& budget, std::uint64_t first, std::uint64_t end, std::uint64_t cost) {
    std::uint64_t i = first;
    if (i < end && budget.spent == 0) {
        budget.charge(cost);  // the first piece of a step always runs
        ++i;
    }
    if (i >= end || cost == 0) return cost == 0 ? end : i;
    const std::uint64_t fit = std::min(end - i, budget.remaining / cost);
    if (fit != 0) budget.charge(fit * cost);
    return i + fit;
}

bool adjust_picks(ColourChoice& c, const PickList& picks, core::WorkerPool* pool,
                  WorkBudget& budget) {
    const std::uint64_t cost = (c.params.sharpen != 0 ? 20 : 10) + c.params.light_charge;
    const std::uint64_t first = c.adjusted.size();
    const std::uint64_t end = pay_alike(budget, first, picks.size(), cost);
    if (c.ahead && !c.ahead->adjusted.empty()) {
        // Found ahead: taken whole when one step pays for all of them.
        core::UnfilledList<core::Oklab>& found = c.ahead->adjusted;
        if (first == 0 && end == picks.size()) {
            c.adjusted = std::exchange(found, {});
        } else {
            if (first == 0) c.adjusted.reserve(picks.size());
            c.adjusted.insert(c.adjusted.end(), found.begin() + static_cast<std::ptrdiff_t>(first),
                              found.begin() + static_cast<std::ptrdiff_t>(end));
            if (end == picks.size()) found = {};
        }
    } else {
        if (first == 0) reserve_large(c.adjusted, picks.size());
        c.adjusted.resize(end);
        // Only the power of a gamma is worth a meeting of the threads; the
        // rest takes a fraction of a millisecond alone.
        core::WorkerPool* threads = c.params.gamma != 10 ? pool : nullptr;
        core::parallel_for(threads, end - first, 4096, [&](std::size_t from, std::size_t to) {
            for (std::uint64_t i = first + from; i < first + to; ++i) {
                const ColourPick& p = picks[i];
                c.adjusted[i] = {adjust_lightness(p.L, p.mean, c.params, true), p.a, p.b};
            }
        });
    }
    if (end < picks.size()) return false;
    // Sorted ahead, the order is only paid for and never read: its pages
    // are not brought in (a large page cleared took a tenth of a
    // millisecond of the caller's).
    SortOrder order;
    if (c.sorted) {
        order.resize(picks.size());
    } else {
        reserve_large(order, picks.size());
        order.resize(picks.size());
        std::iota(order.begin(), order.end(), 0u);
    }
    c.order = std::move(order);
    c.merge_width = 0;
    c.position = 0;
    c.phase = ChoicePhase::Sort;
    return true;
}

// The picks by adjusted lightness, a tie in pick order, into order: the
// order the chunks and merges end with, from one stable radix sort of the
// keys in three digits of 11 bits, a fraction of their time. The three
// digits are counted in one reading of the keys; a digit all keys share
// moves nothing and is passed over.
void sort_by_lightness(std::span<const core::Oklab> adjusted, SortOrder& order) {
    constexpr unsigned kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
    const std::size_t n = adjusted.size();
    std::vector<std::uint32_t> keys;
    reserve_large(keys, n);
    keys.resize(n);
    std::vector<std::array<std::uint32_t, kBuckets>> starts(3);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = total_order_key(adjusted[i].L);
        keys[i] = key;
        for (unsigned d = 0; d < 3; ++d) ++starts[d][(key >> (kDigit * d)) & (kBuckets - 1)];
    }
    order.resize(n);
    std::iota(order.begin(), order.end(), 0u);
    SortOrder other;
    reserve_large(other, n);
    other.resize(n);
    for (unsigned d = 0; d < 3; ++d) {
        std::array<std::uint32_t, kBuckets>& at = starts[d];
        if (n == 0 || std::find(at.begin(), at.end(), static_cast<std::uint32_t>(n)) != at.end()) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& s : at) sum += std::exchange(s, sum);
        const unsigned shift = kDigit * d;
        for (const std::uint32_t pick : order) other[at[(keys[pick] >> shift) & (kBuckets - 1)]++] = pick;
        std::swap(order, other);
    }
}

// A stable sort by adjusted lightness: chunks of 4,096 first, then single
// merges of two runs, each a piece of its own. The pieces paid in a step are
// done together over the pool: no two touch the same picks.
bool sort_picks(ColourChoice& c, core::WorkerPool* pool, WorkBudget& budget) {
    if (!c.order) engine_failure("the sort starts when the samples are taken");
    SortOrder& order = *c.order;
    const std::uint64_t n = order.size();
    // Every run holds lower picks than the run after it and a merge takes
    // from the left on a tie, so the stable order is that of (key, pick):
    // the pieces sort and merge such pairs, which need no lookups.
    auto pair = [&](std::uint32_t pick) {
        return std::uint64_t{total_order_key(c.adjusted[pick].L)} << 32 | pick;
    };
    // The whole order at once; the steps still pay piece by piece.
    if (!c.sorted && c.merge_width == 0 && c.position == 0 && n <= 0xFFFF'FFFFu) {
        sort_by_lightness(c.adjusted, order);
        c.sorted = true;
    }
    while (c.merge_width == 0) {
        const std::uint64_t first = c.position;
        std::uint64_t end = first;
        bool stopped = false;
        do {
            const std::uint64_t next = std::min(end + kChunk, n);
            if (!budget.charge(chunk_charge(next - end))) {
                stopped = true;
                break;
            }
            end = next;
        } while (end < n);
        const std::uint64_t chunks = c.sorted ? 0 : (end - first + kChunk - 1) / kChunk;
        core::parallel_for(pool, chunks, 1, [&](std::size_t from, std::size_t to) {
            std::vector<std::uint64_t> pairs;
            for (std::size_t chunk = from; chunk < to; ++chunk) {
                const std::uint64_t a = first + chunk * kChunk;
                const std::uint64_t b = std::min(a + kChunk, end);
                pairs.resize(b - a);
                for (std::uint64_t j = a; j < b; ++j) pairs[j - a] = pair(order[j]);
                std::sort(pairs.begin(), pairs.end());
                for (std::uint64_t j = a; j < b; ++j) order[j] = static_cast<std::uint32_t>(pairs[j - a]);
            }
        });
        c.position = end;
        if (stopped) return false;
        c.merge_width = kChunk;
        c.position = 0;
    }
    // The merges' list, made only for merges that move picks.
    if (!c.sorted && c.merge_width < n && c.scratch.size() != n) c.scratch.assign(n, 0);
    while (c.merge_width < n) {
        const std::uint64_t width = c.merge_width;
        const std::uint64_t first = c.position;
        std::uint64_t end = first;
        bool stopped = false;
        while (end < n) {
            const std::uint64_t next = std::min(end + 2 * width, n);
            if (!budget.charge(30 * (next - end))) {
                stopped = true;
                break;
            }
            end = next;
        }
        // The merges on this thread: each is a fraction of a millisecond,
        // less than a meeting of the threads costs on a busy machine.
        const std::uint64_t pieces = c.sorted ? 0 : (end - first + 2 * width - 1) / (2 * width);
        core::parallel_for(nullptr, pieces, 1, [&](std::size_t from, std::size_t to) {
            std::vector<std::uint64_t> pairs;
            std::vector<std::uint64_t> merged;
            for (std::size_t piece = from; piece < to; ++piece) {
                const std::uint64_t p = first + piece * 2 * width;
                const auto mid = static_cast<std::ptrdiff_t>(std::min(p + width, n) - p);
                const std::uint64_t stop = std::min(p + 2 * width, n);
                pairs.resize(stop - p);
                merged.resize(stop - p);
                for (std::uint64_t j = p; j < stop; ++j) pairs[j - p] = pair(order[j]);
                std::merge(pairs.begin(), pairs.begin() + mid, pairs.begin() + mid, pairs.end(), merged.begin());
                for (std::uint64_t j = p; j < stop; ++j) c.scratch[j] = static_cast<std::uint32_t>(merged[j - p]);
            }
        });
        c.position = end;
        if (stopped) return false;
        if (!c.sorted) std::swap(c.scratch, order);
        c.merge_width *= 2;
        c.position = 0;
    }
    c.phase = ChoicePhase::Seeds;
    return true;
}

// The middle of each of k equal slices of the sorted picks.
bool seed_centres(ColourChoice& c, WorkBudget& budget) {
    if (!budget.charge(100)) return false;
    if (!c.order) engine_failure("the sort starts when the samples are taken");
    const std::uint64_t n = c.adjusted.size();
    const std::uint64_t k = c.count;
    c.colours.clear();
    const bool ahead = c.ahead.has_value();
    if (ahead) {
        c.colours = std::move(c.ahead->seeds);
        c.ahead.reset();
    } else if (n > 0 && k > 0) {
        for (std::uint64_t j = 0; j < k; ++j) c.colours.push_back(c.adjusted[(*c.order)[(n * (2 * j + 1)) / (2 * k)]]);
    }
    // Passes worked out ahead bring their own labels.
    if (!c.settled) c.labels.assign(n, 0);
    c.order.reset();
    c.scratch = {};
    c.phase = ChoicePhase::KMeans;
    return true;
}

// A centre's new place: the mean of the picks it was given.
core::Oklab mean_of(const ColourChoice::Sums& s) {
    const double count = static_cast<double>(s.count);
    return {static_cast<float>(s.L / count), static_cast<float>(s.a / count), static_cast<float>(s.b / count)};
}

// Stores the labels of picks first .. first + nearest.size() - 1 and adds
// each pick to its centre's sums, in pick order.
void take_labels(ColourChoice& c, std::span<const std::uint8_t> nearest, std::uint64_t first) {
    const auto at = c.labels.begin() + static_cast<std::ptrdiff_t>(first);
    if (!std::equal(nearest.begin(), nearest.end(), at)) c.changed = true;
    std::copy(nearest.begin(), nearest.end(), at);
    // A run of picks of one centre adds up in registers: through memory,
    // each addition waited for the store of the one before.
    const core::Oklab* picks = c.adjusted.data() + first;
    const std::size_t n = nearest.size();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t best = nearest[i];
        ColourChoice::Sums s = c.sums[best];
        std::size_t end = i + 1;
        while (end < n && nearest[end] == best) ++end;
        s.count += static_cast<std::uint32_t>(end - i);
        for (; i < end; ++i) {
            s.L += static_cast<double>(picks[i].L);
            s.a += static_cast<double>(picks[i].a);
            s.b += static_cast<double>(picks[i].b);
        }
        c.sums[best] = s;
    }
}

// Phases that the pool's threads work through in one meeting, rather than a
// meeting each: a phase is cut into pieces that any thread takes, and the
// thread that ends a phase's last piece does the serial part before the next
// one. A thread waits only on pieces others have taken, never for another
// thread to come, so the meeting ends whichever of them join it.
// piece(phase, j) works piece j of a phase; between(phase) gives the pieces
// of the next phase, 0 to end; idle() runs a short piece of other work for
// a thread that has no piece to take, false when it has none.
// Each thread of the meeting has a share of every phase's pieces, the same
// share from phase to phase, and takes pieces of other shares only once its
// own are all taken: the pieces of one place in every phase (the same picks,
// or the same centre) then mostly run on one core, whose cache holds their
// values still, rather than on whichever core comes first.
template <class Piece, class Between, class Idle>
void run_phases(core::WorkerPool& pool, std::uint32_t phases, std::uint32_t first_pieces, const Piece& piece,
                const Between& between, const Idle& idle) {
    struct alignas(64) Share {
        std::atomic<std::uint32_t> next{0};
        std::uint32_t end = 0;
    };
    struct Phase {
        std::atomic<std::uint32_t> done{0};
        std::uint32_t pieces = 0;
    };
    constexpr std::uint32_t kEnded = std::numeric_limits<std::uint32_t>::max();
    if (phases == 0 || first_pieces == 0) return;
    const std::uint32_t threads = pool.size();
    const std::unique_ptr<Phase[]> at(new Phase[phases]);
    const std::unique_ptr<Share[]> shares(new Share[std::size_t{phases} * threads]);
    // Written before the phase is made current, read after.
    auto share_out = [&](std::uint32_t p, std::uint32_t pieces) {
        at[p].pieces = pieces;
        for (std::uint32_t t = 0; t < threads; ++t) {
            Share& share = shares[std::size_t{p} * threads + t];
            share.next.store(static_cast<std::uint32_t>(std::uint64_t{pieces} * t / threads),
                             std::memory_order_relaxed);
            share.end = static_cast<std::uint32_t>(std::uint64_t{pieces} * (t + 1) / threads);
        }
    };
    share_out(0, first_pieces);
    // A piece of the phase, from the thread's own share first: kEnded when
    // every piece is taken.
    auto take = [&](std::uint32_t p, std::uint32_t self) {
        for (std::uint32_t t = 0; t < threads; ++t) {
            Share& share = shares[std::size_t{p} * threads + (self + t) % threads];
            if (share.next.load(std::memory_order_relaxed) >= share.end) continue;
            const std::uint32_t j = share.next.fetch_add(1, std::memory_order_relaxed);
            if (j < share.end) return j;
        }
        return kEnded;
    };
    std::atomic<std::uint32_t> current{0};
    pool.run(threads, 1, [&](std::size_t self, std::size_t) {
        for (;;) {
            const std::uint32_t p = current.load(std::memory_order_acquire);
            if (p == kEnded) return;
            Phase& phase = at[p];
            const std::uint32_t j = take(p, static_cast<std::uint32_t>(self));
            if (j != kEnded) {
                std::uint32_t pieces = 0;
                try {
                    piece(p, j);
                    if (phase.done.fetch_add(1, std::memory_order_acq_rel) + 1 != phase.pieces) continue;
                    pieces = between(p);
                    if (p + 1 >= phases) pieces = 0;
                } catch (...) {
                    current.store(kEnded, std::memory_order_release);  // nobody waits on the rest
                    current.notify_all();
                    throw;
                }
                if (pieces != 0) share_out(p + 1, pieces);
                current.store(pieces != 0 ? p + 1 : kEnded, std::memory_order_release);
                current.notify_all();
                continue;
            }
            // Every piece is taken: other work first, while idle() finds
            // some (a phase's last pieces left most threads waiting, and the
            // pass ahead they would help then held the next stage up); then
            // pauses for some tens of microseconds, as long as a phase's last
            // pieces take on a quiet machine, then sleep until the phase
            // ends, leaving the core to whoever holds them on a busy one.
            for (unsigned spin = 0; current.load(std::memory_order_acquire) == p; ++spin) {
                if (idle()) {
                    spin = 0;
                    continue;
                }
                if (spin < 1024) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    current.wait(p, std::memory_order_acquire);
                }
            }
        }
    });
}

// The k-means passes from a choice's centres and labels on, as phases of
// pieces for run_phases: the nearest centres block by block, then each
// centre's sums over the picks labelled with it, in pick order, as one pass
// at a time adds them. The picks are kept by component, which the distances
// load as they lie.
class KMeansPhases {
public:
    // Blocks of a few hundred picks, a few for each thread, so that none is
    // left working alone at the end of a pass.
    static constexpr std::uint64_t kBlock = 512;

    // The picks by component are put in place by set_pick, or copied from
    // `adjusted` when `copy`; the sums read `adjusted` itself, a pick's
    // components in one cache line rather than three.
    KMeansPhases(const core::Oklab* adjusted, std::uint64_t n, ColourChoice::Settled& s, bool copy)
        : adjusted_(adjusted), n_(n), k_(s.colours.size()), blocks_((n + kBlock - 1) / kBlock), s_(s) {
        // Written whole before they are read (by the threads that fill
        // them, bringing in their pages as they go), so not cleared here.
        pick_l_ = unfilled_list<float>(n);
        pick_a_ = unfilled_list<float>(n);
        pick_b_ = unfilled_list<float>(n);
        nearest_.resize(n);
        if (copy) {
            for (std::uint64_t i = 0; i < n; ++i) set_pick(i, adjusted[i]);
        }
        block_changed_.resize(blocks_);
        centre_l_.resize(k_);
        centre_a_.resize(k_);
        centre_b_.resize(k_);
        next_.resize(k_);
        take_centres();
    }
    KMeansPhases(const KMeansPhases&) = delete;
    KMeansPhases& operator=(const KMeansPhases&) = delete;

    void set_pick(std::uint64_t i, const core::Oklab& p) {
        pick_l_[i] = p.L;
        pick_a_[i] = p.a;
        pick_b_[i] = p.b;
    }

    // The phases there can be, and the pieces of the first.
    std::uint32_t phases() const {
        return s_.passes >= kMaxPasses || blocks_ == 0 || k_ == 0
                   ? 0
                   : static_cast<std::uint32_t>(2 * (kMaxPasses - s_.passes));
    }
    std::uint32_t first_pieces() const { return static_cast<std::uint32_t>(blocks_); }

    // Even phases find the labels, odd ones the sums.
    void piece(std::uint32_t phase, std::uint32_t j) {
        if (phase % 2 == 0) {
            labels(j);
        } else {
            sums(j);
        }
    }
    std::uint32_t between(std::uint32_t phase) { return phase % 2 == 0 ? after_labels() : after_sums(); }
    // The centres read again, once the seeds are in place.
    void restart() { take_centres(); }

private:
    void take_centres() {
        for (std::size_t j = 0; j < k_; ++j) {
            centre_l_[j] = s_.colours[j].L;
            centre_a_[j] = s_.colours[j].a;
            centre_b_[j] = s_.colours[j].b;
        }
    }
    void labels(std::size_t b) {
        const std::uint64_t first = b * kBlock;
        const std::uint64_t end = std::min(n_, first + kBlock);
        nearest_centres_by_component(pick_l_.data() + first, pick_a_.data() + first, pick_b_.data() + first,
                                     end - first, centre_l_.data(), centre_a_.data(), centre_b_.data(), k_,
                                     nearest_.data() + first);
        block_changed_[b] = !std::equal(nearest_.begin() + static_cast<std::ptrdiff_t>(first),
                                        nearest_.begin() + static_cast<std::ptrdiff_t>(end),
                                        s_.labels.begin() + static_cast<std::ptrdiff_t>(first));
    }
    // The picks of centre j in pick order, found 64 labels at a time: a run
    // of them with none of j is passed over whole, and the bits of those
    // with j are walked without a guess per label.
    void sums(std::uint32_t j) {
        const std::uint8_t* labels = s_.labels.data();
        ColourChoice::Sums sum;
        std::uint64_t i = 0;
        for (; i + 64 <= n_; i += 64) {
            for (std::uint64_t found = labels_of(labels + i, static_cast<std::uint8_t>(j)); found != 0;
                 found &= found - 1) {
                const core::Oklab& p = adjusted_[i + static_cast<std::uint64_t>(std::countr_zero(found))];
                sum.L += static_cast<double>(p.L);
                sum.a += static_cast<double>(p.a);
                sum.b += static_cast<double>(p.b);
                sum.count += 1;
            }
        }
        for (; i < n_; ++i) {
            if (labels[i] != j) continue;
            sum.L += static_cast<double>(adjusted_[i].L);
            sum.a += static_cast<double>(adjusted_[i].a);
            sum.b += static_cast<double>(adjusted_[i].b);
            sum.count += 1;
        }
        next_[j] = sum.count != 0 ? mean_of(sum) : s_.colours[j];
    }
    // Bit q set where labels[q] is j, for q below 64.
    static std::uint64_t labels_of(const std::uint8_t* labels, std::uint8_t j) {
#if defined(__x86_64__)
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(j));
        std::uint64_t bits = 0;
        for (unsigned q = 0; q < 4; ++q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(labels + 16 * q));
            const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
            bits |= std::uint64_t{mask} << (16 * q);
        }
        return bits;
#else
        std::uint64_t bits = 0;
        for (unsigned q = 0; q < 64; ++q) bits |= std::uint64_t{labels[q] == j} << q;
        return bits;
#endif
    }
    std::uint32_t after_labels() {
        const bool changed =
            s_.passes == 0 || std::find(block_changed_.begin(), block_changed_.end(), 1) != block_changed_.end();
        std::swap(s_.labels, nearest_);
        s_.passes += 1;
        if (!changed) {
            s_.converged = true;
            return 0;
        }
        return static_cast<std::uint32_t>(k_);
    }
    std::uint32_t after_sums() {
        std::swap(s_.colours, next_);
        if (s_.passes >= kMaxPasses) return 0;
        take_centres();
        return static_cast<std::uint32_t>(blocks_);
    }

    const core::Oklab* adjusted_;
    std::uint64_t n_;
    std::uint64_t k_;
    std::uint64_t blocks_;
    ColourChoice::Settled& s_;
    core::UnfilledList<float> pick_l_, pick_a_, pick_b_;
    std::vector<std::uint8_t> nearest_;
    std::vector<char> block_changed_;
    std::vector<float> centre_l_, centre_a_, centre_b_;
    std::vector<core::Oklab> next_;
};

// The passes from the choice's own on, worked out over the pool in one
// meeting.
ColourChoice::Settled settle_kmeans(const ColourChoice& c, core::WorkerPool& pool) {
    ColourChoice::Settled s{c.iterations, false, c.colours, c.labels};
    KMeansPhases passes(c.adjusted.data(), c.adjusted.size(), s, true);
    run_phases(
        pool, passes.phases(), passes.first_pieces(),
        [&](std::uint32_t phase, std::uint32_t j) { passes.piece(phase, j); },
        [&](std::uint32_t phase) { return passes.between(phase); }, [] { return false; });
    return s;
}

// Pairs (key, pick) whose picks ascend, put in order by key: a stable radix
// sort of the keys' bytes, which leaves them in order by the whole pair. A
// byte that all keys share moves nothing and is passed over.
void sort_pairs_by_key(std::span<std::uint64_t> pairs, std::span<std::uint64_t> scratch) {
    std::array<std::array<std::uint32_t, 256>, 4> starts{};
    for (const std::uint64_t pair : pairs) {
        for (unsigned d = 0; d < 4; ++d) ++starts[d][(pair >> (32 + 8 * d)) & 0xFF];
    }
    const auto n = static_cast<std::uint32_t>(pairs.size());
    std::span<std::uint64_t> from = pairs;
    std::span<std::uint64_t> to = scratch.first(pairs.size());
    for (unsigned d = 0; d < 4; ++d) {
        std::array<std::uint32_t, 256>& at = starts[d];
        if (n == 0 || std::find(at.begin(), at.end(), n) != at.end()) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : at) sum += std::exchange(c, sum);
        const unsigned shift = 32 + 8 * d;
        for (const std::uint64_t pair : from) to[at[(pair >> shift) & 0xFF]++] = pair;
        std::swap(from, to);
    }
    if (from.data() != pairs.data()) std::copy(from.begin(), from.end(), pairs.begin());
}

// The pick at each rank of the order by (key, pick), from runs of that order
// sorted each on its own: the largest key with at most `rank` pairs below
// it, found by halving the range of keys, then among the pairs of that key
// the one at the rank, the runs holding ever higher picks. Each run keeps
// the window of its pairs whose keys are still in the range, so that the
// searches narrow as the range does.
std::uint32_t pick_at_rank(std::span<const std::uint64_t> pairs, std::uint64_t run, std::uint64_t rank) {
    const std::uint64_t runs = (pairs.size() + run - 1) / run;
    struct Window {
        const std::uint64_t* first;
        const std::uint64_t* last;
    };
    std::vector<Window> windows(runs);
    std::uint64_t low = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t high = 0;
    for (std::uint64_t r = 0; r < runs; ++r) {
        const std::uint64_t* first = pairs.data() + r * run;
        const std::uint64_t* last = pairs.data() + std::min(pairs.size(), (r + 1) * run);
        windows[r] = {first, last};
        low = std::min(low, *first >> 32);
        high = std::max(high, *(last - 1) >> 32);
    }
    // Every pair before a window's first has a key below `low`, every one
    // from its last on a key above `high`.
    std::vector<const std::uint64_t*> at(runs);
    while (low < high) {
        const std::uint64_t mid = low + (high - low + 1) / 2;
        std::uint64_t below = 0;
        for (std::uint64_t r = 0; r < runs; ++r) {
            at[r] = std::lower_bound(windows[r].first, windows[r].last, mid << 32);
            below += static_cast<std::uint64_t>(at[r] - (pairs.data() + r * run));
        }
        const bool up = below <= rank;
        for (std::uint64_t r = 0; r < runs; ++r) (up ? windows[r].first : windows[r].last) = at[r];
        if (up) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    std::uint64_t before = 0;
    for (std::uint64_t r = 0; r < runs; ++r) before += static_cast<std::uint64_t>(windows[r].first - (pairs.data() + r * run));
    for (std::uint64_t r = 0; r < runs; ++r) {
        const std::uint64_t* last = std::upper_bound(windows[r].first, windows[r].last, low << 32 | 0xFFFF'FFFFu);
        const auto here = static_cast<std::uint64_t>(last - windows[r].first);
        if (rank - before < here) return static_cast<std::uint32_t>(windows[r].first[rank - before]);
        before += here;
    }
    text::fail();  // a rank below the number of pairs is always found
}

// With a pool, the whole choice in one meeting of the threads as it starts:
// every pick adjusted, the runs of the lightness order sorted, the seeds
// found at their ranks in it, then every k-means pass. What the choice ends
// with depends on the picks and the settings alone, not on the budget: the
// steps then pay phase by phase and take the values as they pay.
void choose_ahead(ColourChoice& c, const PickList& picks, core::WorkerPool& pool, AheadPieces* helped) {
    constexpr std::uint64_t kRun = 2048;
    const std::uint64_t n = picks.size();
    const std::uint64_t k = c.count;
    if (n == 0 || k == 0 || n > 0xFFFF'FFFFu) return;
    ColourChoice::Ahead ahead;
    ahead.adjusted = unfilled_list<core::Oklab>(n);
    core::UnfilledList<std::uint64_t> pairs = unfilled_list<std::uint64_t>(n);
    const std::uint64_t runs = (n + kRun - 1) / kRun;
    ColourChoice::Settled s{0, false, std::vector<core::Oklab>(k), std::vector<std::uint8_t>(n, 0)};
    KMeansPhases passes(ahead.adjusted.data(), n, s, false);  // its lists made here, not by a thread between phases
    const AdjustParams params = c.params;
    run_phases(
        pool, static_cast<std::uint32_t>(2 + 2 * kMaxPasses), static_cast<std::uint32_t>(runs),
        [&](std::uint32_t phase, std::uint32_t j) {
            if (phase == 0) {
                const std::uint64_t first = j * kRun;
                const std::uint64_t end = std::min(n, first + kRun);
                for (std::uint64_t i = first; i < end; ++i) {
                    const ColourPick& p = picks[i];
                    ahead.adjusted[i] = {adjust_lightness(p.L, p.mean, params, true), p.a, p.b};
                    passes.set_pick(i, ahead.adjusted[i]);
                    pairs[i] = std::uint64_t{total_order_key(ahead.adjusted[i].L)} << 32 | i;
                }
                std::array<std::uint64_t, kRun> scratch;
                sort_pairs_by_key(std::span(pairs).subspan(first, end - first), scratch);
            } else if (phase == 1) {
                s.colours[j] = ahead.adjusted[pick_at_rank(pairs, kRun, (n * (2 * j + 1)) / (2 * k))];
            } else {
                passes.piece(phase - 2, j);
            }
        },
        [&](std::uint32_t phase) -> std::uint32_t {
            if (phase == 0) return static_cast<std::uint32_t>(k);
            if (phase == 1) {
                ahead.seeds = s.colours;
                passes.restart();
                return passes.first_pieces();
            }
            return passes.between(phase - 2);
        },
        [helped] { return helped && help_pass_ahead(*helped); });
    c.ahead = std::move(ahead);
    c.settled = std::move(s);
    c.sorted = true;
}

// The passes worked out ahead, paid for as they would be one at a time.
bool pay_settled(ColourChoice& c, WorkBudget& budget) {
    const std::uint64_t n = c.adjusted.size();
    const std::uint64_t k = c.colours.size();
    while (c.iterations < c.settled->passes) {
        if (!c.pass_open) {
            c.pass_position = 0;
            c.pass_open = true;
        }
        c.pass_position = pay_alike(budget, c.pass_position, n, 8 * k + 12);
        if (c.pass_position < n) return false;
        if (!budget.charge(100)) return false;
        c.iterations += 1;
        c.pass_open = false;
    }
    c.converged = c.settled->converged;
    c.colours = std::move(c.settled->colours);
    c.labels = std::move(c.settled->labels);
    c.settled.reset();
    return true;
}

// One pass at a time on this thread; with a pool, all passes at once from
// the first pass boundary on.
bool run_kmeans(ColourChoice& c, core::WorkerPool* pool, WorkBudget& budget) {
    const std::uint64_t n = c.adjusted.size();
    std::vector<std::uint8_t> nearest;
    while (!c.converged && c.iterations < kMaxPasses && !c.colours.empty()) {
        if (!c.settled && !c.pass_open && pool && pool->size() > 1) c.settled = settle_kmeans(c, *pool);
        if (c.settled) return pay_settled(c, budget);
        const std::uint64_t k = c.colours.size();
        if (!c.pass_open) {
            c.sums.assign(k, {});
            c.changed = c.iterations == 0;
            c.pass_position = 0;
            c.pass_open = true;
        }
        const std::uint64_t first = c.pass_position;
        const std::uint64_t end = pay_alike(budget, first, n, 8 * k + 12);
        nearest.resize(end - first);
        // The centres by component, so that the distances to all of them
        // are worked out side by side.
        std::vector<float> centre_l(k), centre_a(k), centre_b(k);
        for (std::size_t j = 0; j < k; ++j) {
            centre_l[j] = c.colours[j].L;
            centre_a[j] = c.colours[j].a;
            centre_b[j] = c.colours[j].b;
        }
        nearest_centres(c.adjusted.data() + first, end - first, centre_l.data(), centre_a.data(), centre_b.data(), k,
                        nearest.data());
        take_labels(c, nearest, first);
        c.pass_position = end;
        if (end < n) return false;
        if (!budget.charge(100)) return false;
        c.iterations += 1;
        c.pass_open = false;
        if (c.changed) {
            for (std::size_t j = 0; j < k; ++j) {
                if (c.sums[j].count != 0) c.colours[j] = mean_of(c.sums[j]);
            }
        } else {
            c.converged = true;
        }
    }
    return true;
}

// The centres as distinct sRGB colours, ordered by L, a, b, then bytes.
PaletteTable finish_table(const ColourChoice& c) {
    struct Entry {
        Rgb rgb;
        core::Oklab lab;
    };
    std::vector<Entry> entries;
    for (const core::Oklab& centre : c.colours) {
        const core::LinearRgb lin = core::linear_from_oklab(centre);
        const Rgb rgb{core::srgb_byte_from_linear(lin.r), core::srgb_byte_from_linear(lin.g),
                      core::srgb_byte_from_linear(lin.b)};
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.rgb == rgb; })) continue;
        entries.push_back({rgb, core::oklab_from_rgb(rgb)});
    }
    auto rank = [](const Entry& e) {
        return std::make_tuple(total_order_key(e.lab.L), total_order_key(e.lab.a), total_order_key(e.lab.b),
                               e.rgb.red, e.rgb.green, e.rgb.blue);
    };
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) { return rank(x) < rank(y); });
    std::vector<Rgb> colours;
    colours.reserve(entries.size());
    for (const Entry& e : entries) colours.push_back(e.rgb);
    return build_palette_table(std::move(colours));
}

bool choose_colours(Engine& engine, const ColourKey& key, WorkBudget& budget) {
    const PickList& picks = std::get<GatherCursor::Ready>(engine.gathering.state).picks;
    if (!engine.choosing || engine.choosing->key != key) {
        if (!budget.charge(100)) return false;
        engine.choosing = fresh_colour_choice(key);
    }
    ColourChoice& c = *engine.choosing;
    core::WorkerPool* pool = engine.pool.get();
    if (c.phase == ChoicePhase::AdjustPicks && c.adjusted.empty() && !c.ahead && !c.settled && pool &&
        pool->size() > 1) {
        // Its threads help the adjustment ahead wherever they would wait.
        const std::shared_ptr<AheadPieces> helped = pieces_ahead_to_help(engine.adjust_ahead);
        choose_ahead(c, picks, *pool, helped.get());
    }
    if (c.phase == ChoicePhase::AdjustPicks && !adjust_picks(c, picks, engine.pool.get(), budget)) return false;
    if (c.phase == ChoicePhase::Sort && !sort_picks(c, engine.pool.get(), budget)) return false;
    if (c.phase == ChoicePhase::Seeds && !seed_centres(c, budget)) return false;
    if (!run_kmeans(c, engine.pool.get(), budget)) return false;
    if (!budget.charge(100 + 100 * static_cast<std::uint64_t>(c.count))) return false;
    engine.image_colours = ImageColours{key, std::make_shared<const PaletteTable>(finish_table(c))};
    engine.choosing.reset();
    return true;
}

// The chunked sort still to do over an order list of `length` entries.
std::uint64_t chunks_work(std::uint64_t x) {
    return (x / kChunk) * chunk_charge(kChunk) + chunk_charge(x % kChunk);
}

std::uint64_t doublings(std::uint64_t w, std::uint64_t x) {
    std::uint64_t d = 0;
    while (w < x) {
        w *= 2;
        d += 1;
    }
    return d;
}

}  // namespace

void advance_gather(GatherCursor& cursor) {
    if (auto* counting = std::get_if<GatherCursor::Counting>(&cursor.state)) {
        if (counting->frame < cursor.frames) return;
        GatherCursor::Picking picking;
        picking.total = counting->eligible;
        picking.stride = std::max<std::uint64_t>(1, ceil_div(picking.total, max_colour_picks));
        // Its pages are brought in as the pass begins (over the pool with one).
        picking.picks.reserve(ceil_div(picking.total, picking.stride));
        cursor.state = std::move(picking);
    } else if (auto* picking = std::get_if<GatherCursor::Picking>(&cursor.state)) {
        if (picking->frame < cursor.frames) return;
        picking->picks.resize(picking->taken);
        cursor.state = GatherCursor::Done{std::move(picking->picks)};
    }
}

ColourKey colour_key(const ImageColourKey& key) { return {1, key.count, key.adjust}; }

ColourChoice fresh_colour_choice(const ColourKey& key) {
    ColourChoice c;
    c.key = key;
    c.params = adjust_params(key.adjust);
    c.count = key.count;
    return c;
}

namespace {

// The nine samples around i, row by row, left to right; at the grid's
// edge the edge row or column counts twice.
std::array<std::uint64_t, 9> neighbourhood(const SampleGrid& samples, std::uint64_t index) {
    const std::uint64_t sw = static_cast<std::uint64_t>(samples.cols) * samples.cell_width;
    const std::uint64_t sh = static_cast<std::uint64_t>(samples.rows) * samples.cell_height;
    if (sw == 0 || index >= samples.weights.size() || samples.weights.size() != sw * sh) text::fail();
    const std::uint64_t x = index % sw;
    const std::uint64_t y = index / sw;
    const std::uint64_t rows[3] = {y == 0 ? 0 : y - 1, y, std::min(y + 1, sh - 1)};
    const std::uint64_t cols[3] = {x == 0 ? 0 : x - 1, x, std::min(x + 1, sw - 1)};
    std::array<std::uint64_t, 9> at{};
    for (std::size_t k = 0; k < 9; ++k) at[k] = rows[k / 3] * sw + cols[k % 3];
    return at;
}

// The pick of sample i from its neighbourhood's OKLab colours; a sample of
// weight 0 counts as lightness 0 whatever its colour converts to.
ColourPick pick_from(const SampleGrid& samples, std::uint64_t index, const std::array<std::uint64_t, 9>& at,
                     const core::Oklab* labs) {
    const core::Oklab centre = samples.weights[index] > 0.0f ? labs[4] : core::Oklab{0.0f, 0.0f, 0.0f};
    float weighted = 0.0f;
    float weight_sum = 0.0f;
    for (std::size_t k = 0; k < 9; ++k) {
        const std::uint64_t j = at[k];
        const float w = samples.weights[j];
        float lightness = 0.0f;
        if (j == index) {
            lightness = centre.L;
        } else if (w > 0.0f) {
            lightness = labs[k].L;
        }
        weighted += w * lightness;
        weight_sum += w;
    }
    return {centre.L, centre.a, centre.b, weighted / weight_sum};
}

}  // namespace

ColourPick pick_neighbourhood(const SampleGrid& samples, std::uint64_t index) {
    const std::array<std::uint64_t, 9> at = neighbourhood(samples, index);
    std::array<core::LinearRgb, 9> colours{};
    std::array<core::Oklab, 9> labs{};
    for (std::size_t k = 0; k < 9; ++k) colours[k] = samples.colours[at[k]];
    core::oklab_from_linear_many(colours, labs);
    return pick_from(samples, index, at, labs.data());
}

namespace {

// Eight picks at a time, each converting its nine samples.
void pick_one_by_one(const SampleGrid& samples, std::span<const std::uint64_t> indices, std::span<ColourPick> out) {
    // Eight picks' 72 colours fill nine batches of the batched conversion,
    // where one pick's nine leave one colour to the slower single one.
    constexpr std::size_t kBatch = 8;
    const std::size_t n = std::min(indices.size(), out.size());
    std::size_t p = 0;
    for (; p + kBatch <= n; p += kBatch) {
        std::array<std::array<std::uint64_t, 9>, kBatch> at{};
        std::array<core::LinearRgb, 9 * kBatch> colours{};
        std::array<core::Oklab, 9 * kBatch> labs{};
        for (std::size_t q = 0; q < kBatch; ++q) {
            at[q] = neighbourhood(samples, indices[p + q]);
            for (std::size_t k = 0; k < 9; ++k) colours[9 * q + k] = samples.colours[at[q][k]];
        }
        core::oklab_from_linear_many(colours, labs);
        for (std::size_t q = 0; q < kBatch; ++q) out[p + q] = pick_from(samples, indices[p + q], at[q], &labs[9 * q]);
    }
    for (; p < n; ++p) out[p] = pick_neighbourhood(samples, indices[p]);
}

// Picks of one piece of the list that share their samples' conversion: a
// pick every few samples of a row has its row's neighbours in the picks of
// the rows above and below, so that each sample is converted once rather
// than up to nine times. The samples the piece needs are marked in a
// bitmap over the rows they span; a sample's place among the converted
// ones is the count of marks before it.
struct SharedPieceLists {
    std::vector<std::uint64_t> marks;
    std::vector<std::uint32_t> ranks;  // marks before each word
    std::vector<std::array<std::uint32_t, 9>> at;  // per pick, its nine from the first row's start
    std::vector<core::LinearRgb> colours;
    std::vector<core::Oklab> labs;
};

__attribute__((target_clones("popcnt", "default"))) void pick_piece(const SampleGrid& samples,
                                                                   std::span<const std::uint64_t> indices,
                                                                   std::uint64_t low_index, std::uint64_t high_index,
                                                                   std::span<ColourPick> out, SharedPieceLists& lists) {
    const std::uint64_t sw = static_cast<std::uint64_t>(samples.cols) * samples.cell_width;
    const std::uint64_t sh = static_cast<std::uint64_t>(samples.rows) * samples.cell_height;
    if (sw == 0 || high_index >= samples.weights.size() || samples.weights.size() != sw * sh) text::fail();
    const std::uint64_t first_row = low_index / sw == 0 ? 0 : low_index / sw - 1;
    const std::uint64_t low = first_row * sw;
    const std::uint64_t high = std::min(high_index / sw + 1, sh - 1) * sw + sw;  // past the last
    const std::uint64_t words = (high - low + 63) / 64;
    lists.marks.assign(words, 0);
    lists.at.resize(indices.size());
    for (std::size_t p = 0; p < indices.size(); ++p) {
        const std::uint64_t x = indices[p] % sw;
        const std::uint64_t y = indices[p] / sw;
        const std::uint64_t rows[3] = {y == 0 ? 0 : y - 1, y, std::min(y + 1, sh - 1)};
        const std::uint64_t cols[3] = {x == 0 ? 0 : x - 1, x, std::min(x + 1, sw - 1)};
        // The grid is larger than the cache and a pick's rows lie far
        // apart: their samples are asked for here, read in the gathering.
        for (const std::uint64_t row : rows) {
            __builtin_prefetch(&samples.colours[row * sw + cols[0]]);
            __builtin_prefetch(&samples.colours[row * sw + cols[2]]);
            __builtin_prefetch(&samples.weights[row * sw + cols[0]]);
        }
        for (std::size_t k = 0; k < 9; ++k) {
            const std::uint64_t j = rows[k / 3] * sw + cols[k % 3] - low;
            lists.at[p][k] = static_cast<std::uint32_t>(j);
            lists.marks[j / 64] |= std::uint64_t{1} << (j % 64);
        }
    }
    lists.ranks.resize(words);
    std::uint32_t marked = 0;
    for (std::uint64_t w = 0; w < words; ++w) {
        lists.ranks[w] = marked;
        marked += static_cast<std::uint32_t>(__builtin_popcountll(lists.marks[w]));
    }
    lists.colours.resize(marked);
    const core::LinearRgb* from = samples.colours.data() + low;
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint32_t at = lists.ranks[w];
        for (std::uint64_t bits = lists.marks[w]; bits != 0; bits &= bits - 1) {
            lists.colours[at++] = from[64 * w + static_cast<std::uint64_t>(std::countr_zero(bits))];
        }
    }
    lists.labs.resize(marked);
    core::oklab_from_linear_many(lists.colours, lists.labs);
    for (std::size_t p = 0; p < indices.size(); ++p) {
        std::array<std::uint64_t, 9> at;
        std::array<core::Oklab, 9> labs;
        for (std::size_t k = 0; k < 9; ++k) {
            const std::uint32_t j = lists.at[p][k];
            const std::uint64_t below = lists.marks[j / 64] & ((std::uint64_t{1} << (j % 64)) - 1);
            labs[k] = lists.labs[lists.ranks[j / 64] + static_cast<std::uint32_t>(__builtin_popcountll(below))];
            at[k] = low + j;
        }
        out[p] = pick_from(samples, indices[p], at, labs.data());
    }
}

}  // namespace

void pick_neighbourhoods(const SampleGrid& samples, std::span<const std::uint64_t> indices,
                         std::span<ColourPick> out) {
    // Pieces of a few thousand picks keep a piece's bitmap and converted
    // samples in the core's cache; picks far apart (a piece spanning more
    // rows than it has picks) are converted nine by nine.
    constexpr std::size_t kPiece = 1024;
    SharedPieceLists lists;  // made for the call, used by each of its pieces
    const std::size_t n = std::min(indices.size(), out.size());
    const std::uint64_t sw = static_cast<std::uint64_t>(samples.cols) * samples.cell_width;
    for (std::size_t p = 0; p < n; p += kPiece) {
        const std::size_t count = std::min(kPiece, n - p);
        const auto [low, high] = std::minmax_element(indices.begin() + static_cast<std::ptrdiff_t>(p),
                                                     indices.begin() + static_cast<std::ptrdiff_t>(p + count));
        if (sw == 0 || *high / sw - *low / sw > count || *high - *low > 0xFFFF'0000u) {
            pick_one_by_one(samples, indices.subspan(p, count), out.subspan(p, count));
        } else {
            pick_piece(samples, indices.subspan(p, count), *low, *high, out.subspan(p, count), lists);
        }
    }
}

bool run_colour_task(Engine& engine, WorkBudget& budget) {
    if (!engine.key) engine_failure("a task comes from a plan");
    if (!engine.key->image_colours) engine_failure("the colours of the drawing are always ready");
    const ColourKey key = colour_key(*engine.key->image_colours);
    GatherCursor& cursor = engine.gathering;
    if (std::holds_alternative<GatherCursor::Done>(cursor.state)) {
        engine_failure("a reading under way has a frame to read");
    }
    if (!std::holds_alternative<GatherCursor::Ready>(cursor.state)) {
        // One frame is never sampled again, so the pool can adjust it
        // while the colours are read.
        if (engine.frames.size() == 1) start_adjust_ahead(engine);
        if (!read_frame(engine, budget)) return false;
        auto* done = std::get_if<GatherCursor::Done>(&cursor.state);
        if (!done) return true;  // the plan reads the next frame, sampling it first
        cursor.state = GatherCursor::Ready{std::move(done->picks)};
    }
    // The choice keeps this thread, mostly alone: the pool adjusts meanwhile.
    start_adjust_ahead(engine);
    return choose_colours(engine, key, budget);
}

std::uint64_t colour_choice_work(const ColourChoice& choice, std::uint64_t picks) {
    const std::uint64_t k = choice.count;
    const std::uint64_t p = choice.iterations;
    const std::uint64_t fin = 100 + 100 * k;
    auto km = [&](std::uint64_t x, std::uint64_t c) {
        return ((8 * c + 12) * x + 100) * (p <= kMaxPasses ? kMaxPasses - p : 0);
    };
    const std::uint64_t n = choice.adjusted.size();
    switch (choice.phase) {
        case ChoicePhase::AdjustPicks: {
            const std::uint64_t per_pick = (choice.params.sharpen != 0 ? 20 : 10) + choice.params.light_charge;
            const std::uint64_t left = picks > n ? picks - n : 0;
            return per_pick * left + chunks_work(picks) + 30 * picks * doublings(kChunk, picks) + 100 + fin +
                   km(picks, k);
        }
        case ChoicePhase::Sort: {
            std::uint64_t rest = 0;
            if (choice.order) {
                const std::uint64_t length = choice.order->size();
                const std::uint64_t left = length > choice.position ? length - choice.position : 0;
                if (choice.merge_width == 0) {
                    rest = chunks_work(left) + 30 * length * doublings(kChunk, length);
                } else if (choice.merge_width < length) {
                    rest = 30 * left + 30 * length * doublings(2 * choice.merge_width, length);
                }
            }
            return rest + 100 + fin + km(n, k);
        }
        case ChoicePhase::Seeds:
            return 100 + fin + km(n, k);
        case ChoicePhase::KMeans:
            return fin + (choice.converged || choice.colours.empty() ? 0 : km(n, choice.colours.size()));
    }
    return 0;
}

}  // namespace quillmere::convert
