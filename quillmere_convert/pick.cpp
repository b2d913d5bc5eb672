#include "quillmere_convert/pick.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>

#include "quillmere_convert/lanes.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

float dot(const Oklab& u, const Oklab& v) { return (u.L * v.L + u.a * v.a) + u.b * v.b; }
float norm2(const Oklab& u) { return dot(u, u); }
Oklab minus(const Oklab& u, const Oklab& v) { return {u.L - v.L, u.a - v.a, u.b - v.b}; }

Oklab deviation_sum(const CellPixels& cell) { return {cell.totals[0], cell.totals[1], cell.totals[2]}; }

// The deviations as three planes, L, a and b, for the loops that read
// eight of them at a time.
struct Planes {
    const float* L;
    const float* a;
    const float* b;
    std::size_t n;
    Oklab at(std::size_t i) const { return {L[i], a[i], b[i]}; }
};

// The first deviation farthest from `from`; a later one wins only when
// strictly farther. Eight pixels side by side, pixel i in lane i mod 8: each
// lane keeps its first farthest, and of the lanes' the farthest with the
// lowest pixel wins, which is the first farthest of them all.
QUILLMERE_LANE_CLONES Oklab farthest(const Planes& dev, const Oklab& from) {
    using namespace lanes;
    std::size_t best = 0;
    std::uint32_t best_key = 0;
    std::size_t i = 0;
    if (dev.n >= width) {
        const Floats fl = splat(from.L), fa = splat(from.a), fb = splat(from.b);
        Ints lane_key = splat_int(0);
        Ints lane_best = splat_int(0);
        Ints index = Ints{0, 1, 2, 3, 4, 5, 6, 7};
        for (; i + width <= dev.n; i += width) {
            const Floats dl = load(dev.L + i) - fl;
            const Floats da = load(dev.a + i) - fa;
            const Floats db = load(dev.b + i) - fb;
            const Ints key = order_key((dl * dl + da * da) + db * db);
            const Ints farther = i == 0 ? splat_int(-1) : key > lane_key;
            lane_key = pick_int(farther, key, lane_key);
            lane_best = pick_int(farther, index, lane_best);
            index += splat_int(static_cast<std::int32_t>(width));
        }
        // Through arrays: the undefined-behaviour checker misreads subscripts of a comparison's lanes.
        alignas(32) std::int32_t keys[width], bests[width];
        store_int(keys, lane_key);
        store_int(bests, lane_best);
        // Each lane's key in the unsigned order above its pixel's complement:
        // the largest is the farthest with the lowest pixel, found without
        // branches.
        std::uint64_t top = 0;
        for (std::size_t j = 0; j < width; ++j) {
            const std::uint64_t key = static_cast<std::uint32_t>(keys[j]) ^ 0x8000'0000u;
            top = std::max(top, key << 32 | (0xFFFF'FFFFu - static_cast<std::uint32_t>(bests[j])));
        }
        best = 0xFFFF'FFFFu - static_cast<std::size_t>(top & 0xFFFF'FFFFu);
        best_key = static_cast<std::uint32_t>(top >> 32);
    } else {
        best_key = total_order_key(norm2(minus(dev.at(0), from)));
        i = 1;
    }
    for (; i < dev.n; ++i) {
        const std::uint32_t k = total_order_key(norm2(minus(dev.at(i), from)));
        const bool farther = k > best_key;
        best_key = farther ? k : best_key;
        best = farther ? i : best;
    }
    return dev.at(best);
}

// The membership bits of the split: a pixel joins the second group when
// strictly nearer to b than to a. Eight pixels side by side.
QUILLMERE_LANE_CLONES void second_group(const Planes& dev, const Oklab& a, const Oklab& b,
                                        std::vector<std::uint64_t>& membership) {
    using namespace lanes;
    const std::size_t n = dev.n;
    std::size_t i = 0;
    const Floats al = splat(a.L), aa = splat(a.a), ab = splat(a.b);
    const Floats bl = splat(b.L), ba = splat(b.a), bb = splat(b.b);
    for (; i + width <= n; i += width) {
        const Floats dl = load(dev.L + i), da = load(dev.a + i), db = load(dev.b + i);
        const Floats el = dl - al, ea = da - aa, eb = db - ab;
        const Floats fl = dl - bl, fa = da - ba, fb = db - bb;
        const Ints second = order_key((el * el + ea * ea) + eb * eb) > order_key((fl * fl + fa * fa) + fb * fb);
        // Lane j's bit at bit j, the lanes folded together by halves.
        typedef std::int32_t Half __attribute__((vector_size(16)));
        const Ints lane_bits = second & Ints{1, 2, 4, 8, 16, 32, 64, 128};
        Half folded = __builtin_shufflevector(lane_bits, lane_bits, 0, 1, 2, 3) |
                      __builtin_shufflevector(lane_bits, lane_bits, 4, 5, 6, 7);
        folded |= __builtin_shufflevector(folded, folded, 2, 3, 0, 1);
        folded |= __builtin_shufflevector(folded, folded, 1, 0, 3, 2);
        alignas(16) std::int32_t packed[4];
        std::memcpy(packed, &folded, sizeof packed);
        const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(packed[0]));
        membership[i / 64] |= bits << (i % 64);
    }
    for (; i < n; ++i) {
        const Oklab d = dev.at(i);
        const bool second = total_order_key(norm2(minus(d, a))) > total_order_key(norm2(minus(d, b)));
        membership[i / 64] |= std::uint64_t{second} << (i % 64);
    }
}

std::optional<Oklab> group_mean(const Oklab& target, const Oklab& sum, std::uint64_t count) {
    if (count == 0) return std::nullopt;
    const auto n = static_cast<float>(count);
    return Oklab{target.L + sum.L / n, target.a + sum.a / n, target.b + sum.b / n};
}

ScoredEntry uniform_entry(const ColourCandidate& c) {
    return {std::nullopt, RankedCandidate{0, 0, c.uniform_score, c.colour, c.colour}};
}

bool drawable(const GlyphAtlas& atlas, std::uint64_t index) {
    const std::uint64_t ink = atlas.entries[index].ink;
    return ink != 0 && ink != std::uint64_t{atlas.width} * atlas.height;
}

}  // namespace

Oklab cell_target(const CellPixels& cell) {
    return {cell.mean.L + cell.dither_offset, cell.mean.a, cell.mean.b};
}

FitContext fit_context(const CellPixels& cell, std::uint8_t texture) {
    const float f = static_cast<float>(std::min<std::uint8_t>(texture, 100)) / 100.0f;
    float q = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        if (cell.quadrant_counts[i] > 0) q += norm2(cell.quadrant_sums[i]) / static_cast<float>(cell.quadrant_counts[i]);
    }
    FitContext context;
    context.cell = &cell;
    context.x0 = 1.0f - f;
    context.x1 = f;
    context.e = f * q + (1.0f - f) * cell.totals[3];
    context.n = static_cast<float>(std::uint64_t{cell.width} * cell.height);
    return context;
}

namespace {

// split_cell with the membership's storage given.
CellSplit split_into(const CellPixels& cell, std::vector<std::uint64_t> storage) {
    const std::vector<Oklab>& dev = cell.deviations;
    const std::size_t n = dev.size();
    CellSplit split;
    split.membership = std::move(storage);
    split.membership.assign((n + 63) / 64, 0);
    if (dev.empty()) return split;
    // The planes once for the three passes; those of a cell of up to 1024
    // pixels on the stack.
    std::array<float, 3 * 1024> small;
    std::vector<float> large(n > 1024 ? 3 * n : 0);
    float* planes = n > 1024 ? large.data() : small.data();
    for (std::size_t i = 0; i < n; ++i) {
        planes[i] = dev[i].L;
        planes[n + i] = dev[i].a;
        planes[2 * n + i] = dev[i].b;
    }
    const Planes p{planes, planes + n, planes + 2 * n, n};
    const Oklab a = farthest(p, dev.front());
    const Oklab b = farthest(p, a);
    second_group(p, a, b, split.membership);
    // Each group's sums as the three lanes of one vector, each over its own
    // pixels in pixel order, found by walking the set bits of the
    // membership and of its complement.
    typedef float Sums __attribute__((vector_size(16)));
    Sums first_sum{0.0f, 0.0f, 0.0f, 0.0f};
    Sums second_sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t w = 0; w < split.membership.size(); ++w) {
        const std::size_t base = 64 * w;
        const std::size_t in_word = std::min<std::size_t>(64, n - base);
        const std::uint64_t present = in_word == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << in_word) - 1;
        const std::uint64_t second = split.membership[w];
        for (std::uint64_t bits = present & ~second; bits != 0; bits &= bits - 1) {
            const Oklab& d = dev[base + static_cast<std::size_t>(std::countr_zero(bits))];
            first_sum += Sums{d.L, d.a, d.b, 0.0f};
        }
        for (std::uint64_t bits = second; bits != 0; bits &= bits - 1) {
            const Oklab& d = dev[base + static_cast<std::size_t>(std::countr_zero(bits))];
            second_sum += Sums{d.L, d.a, d.b, 0.0f};
        }
    }
    std::uint64_t second_count = 0;
    for (std::uint64_t word : split.membership) second_count += static_cast<std::uint64_t>(std::popcount(word));
    const Oklab t = cell_target(cell);
    split.first = group_mean(t, {first_sum[0], first_sum[1], first_sum[2]}, n - second_count);
    split.second = group_mean(t, {second_sum[0], second_sum[1], second_sum[2]}, second_count);
    return split;
}

}  // namespace

CellSplit split_cell(const CellPixels& cell) { return split_into(cell, {}); }

const CellSplit& cell_split(CellPixels& cell) {
    if (!cell.split) cell.split = split_into(cell, std::move(cell.spare.membership));
    return *cell.split;
}

CellColourLists cell_colour_lists(CellPixels& cell, std::span<const Oklab> points) {
    // The three searches in one walk over the colours.
    const CellSplit& split = cell_split(cell);
    std::array<std::uint16_t, 4> mean;
    std::array<std::uint16_t, 2> first, second;
    std::array<NearestQuery, 3> queries;
    std::size_t count = 0;
    queries[count++] = {cell_target(cell), mean.data(), mean.size(), 0};
    if (split.first) queries[count++] = {*split.first, first.data(), first.size(), 0};
    if (split.second) queries[count++] = {*split.second, second.data(), second.size(), 0};
    nearest_colours_many(points, std::span(queries.data(), count));
    auto found = [&](std::size_t q, std::vector<std::uint16_t>& storage) {
        std::vector<std::uint16_t> list = std::move(storage);
        list.assign(queries[q].into, queries[q].into + queries[q].found);
        return list;
    };
    CellColourLists lists;
    lists.around_mean = found(0, cell.spare.lists[0]);
    std::size_t q = 1;
    if (split.first) lists.around_first = found(q++, cell.spare.lists[1]);
    if (split.second) lists.around_second = found(q++, cell.spare.lists[2]);
    return lists;
}

const CellColourLists& colour_lists_for(CellPixels& cell, const PaletteTable& table, CellColourLists& once) {
    if (!cell.nearby) {
        cell.nearby = cell_colour_lists(cell, table.points);
        cell.nearby->fingerprint = table.fingerprint;
    }
    if (cell.nearby->fingerprint == table.fingerprint) return *cell.nearby;
    once = cell_colour_lists(cell, table.points);
    once.fingerprint = table.fingerprint;
    return once;
}

namespace {

// Room for up to N values written before they are read, left unset so
// that making it costs nothing; the values are made with construct_at.
template <typename T, std::size_t N>
union Unset {
    static_assert(std::is_trivially_destructible_v<T>);
    Unset() {}
    T items[N];
};

std::size_t listed(const CellColourLists& lists) {
    return lists.around_mean.size() + (lists.around_first ? lists.around_first->size() : 0) +
           (lists.around_second ? lists.around_second->size() : 0);
}

// colour_candidates into `into`, which has room for every listed colour;
// gives how many.
std::size_t candidates_into(const FitContext& context, const CellColourLists& lists, const PaletteTable& table,
                            ColourCandidate* into) {
    // around_mean in its order, then those of the groups' lists not yet
    // taken.
    std::size_t count = 0;
    auto taken = [&](std::uint16_t c) {
        for (std::size_t i = 0; i < count; ++i) {
            if (into[i].colour == c) return true;
        }
        return false;
    };
    const CellPixels& cell = *context.cell;
    const Oklab t = cell_target(cell);
    const Oklab s = deviation_sum(cell);
    auto take = [&](const std::vector<std::uint16_t>& more, bool check) {
        for (std::uint16_t c : more) {
            if (check && taken(c)) continue;
            if (c >= table.points.size()) text::fail();  // lists are made from this table
            const Oklab offset = minus(table.points[c], t);
            const float u =
                ((context.n * norm2(offset) - 2.0f * dot(offset, s)) * (context.x0 + context.x1) + context.e) /
                    context.n +
                0.0f;
            std::construct_at(into + count++, ColourCandidate{offset, u, c});
        }
    };
    take(lists.around_mean, false);
    if (lists.around_first) take(*lists.around_first, true);
    if (lists.around_second) take(*lists.around_second, true);
    return count;
}

}  // namespace

std::vector<ColourCandidate> colour_candidates(const FitContext& context, const CellColourLists& lists,
                                               const PaletteTable& table) {
    std::vector<ColourCandidate> candidates(listed(lists));
    candidates.resize(candidates_into(context, lists, table, candidates.data()));
    return candidates;
}

GlyphSystem solve_glyph(const FitContext& context, const GlyphAtlas& atlas, std::uint64_t index) {
    const CellPixels& cell = *context.cell;
    // The deviations under the glyph's ink, walking its set bits.
    Oklab o{0.0f, 0.0f, 0.0f};
    const auto words = glyph_bits(atlas, index);
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            const std::size_t pixel = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
            if (pixel >= cell.deviations.size()) text::fail();  // the atlas cell is the cell's
            const Oklab& d = cell.deviations[pixel];
            o.L += d.L;
            o.a += d.a;
            o.b += d.b;
        }
    }
    const auto& dq = atlas.quadrants[index];
    const QuadrantTerms terms = atlas.terms.size() == atlas.entries.size() && atlas.term_counts == cell.quadrant_counts
                                    ? atlas.terms[index]
                                    : quadrant_terms(dq, cell.quadrant_counts);
    const float qa = terms.a;
    const float qb = terms.b;
    const float qc = terms.c;
    const float qp = terms.p;
    Oklab g{0.0f, 0.0f, 0.0f};
    for (std::size_t q = 0; q < 4; ++q) {
        const float d = dq[q];
        g.L += d * cell.quadrant_sums[q].L;
        g.a += d * cell.quadrant_sums[q].a;
        g.b += d * cell.quadrant_sums[q].b;
    }
    const float k = static_cast<float>(atlas.entries[index].ink);
    const float n = context.n;
    const float x0 = context.x0;
    const float x1 = context.x1;
    const Oklab s = deviation_sum(cell);
    GlyphSystem sys;
    sys.a11 = x0 * k + x1 * qa;
    sys.a22 = x0 * (n - k) + x1 * qc;
    sys.a12 = x1 * qb;
    sys.b1 = {x0 * o.L + x1 * g.L, x0 * o.a + x1 * g.a, x0 * o.b + x1 * g.b};
    sys.b2 = {x0 * (s.L - o.L) + x1 * (s.L - g.L), x0 * (s.a - o.a) + x1 * (s.a - g.a),
              x0 * (s.b - o.b) + x1 * (s.b - g.b)};
    // The expanded determinant: every term is non-negative, so it never
    // cancels the way a11 a22 - a12^2 would.
    const float det = x0 * x0 * k * (n - k) + x0 * x1 * (k * qc + (n - k) * qa) + x1 * x1 * qp;
    const float scale = sys.a11 + sys.a22;
    if (det <= 1e-9f * (scale * scale)) {
        sys.fg = {0.0f, 0.0f, 0.0f};
        sys.bg = {0.0f, 0.0f, 0.0f};
        return sys;
    }
    auto solve = [&](float diagonal, float own, float other) { return (diagonal * own - sys.a12 * other) / det; };
    sys.fg = {solve(sys.a22, sys.b1.L, sys.b2.L), solve(sys.a22, sys.b1.a, sys.b2.a), solve(sys.a22, sys.b1.b, sys.b2.b)};
    sys.bg = {solve(sys.a11, sys.b2.L, sys.b1.L), solve(sys.a11, sys.b2.a, sys.b1.a), solve(sys.a11, sys.b2.b, sys.b1.b)};
    return sys;
}

float pair_error(const FitContext& context, const GlyphSystem& sys, const Oklab& fg, const Oklab& bg) {
    const float e = sys.a11 * norm2(fg) + 2.0f * sys.a12 * dot(fg, bg) + sys.a22 * norm2(bg) -
                    2.0f * (dot(fg, sys.b1) + dot(bg, sys.b2)) + context.e;
    return e / context.n + 0.0f;
}

namespace {

// Nearest first: the distance's total order, then the colour index.
std::uint64_t nearness(const ColourCandidate& c, const Oklab& point) {
    return std::uint64_t{total_order_key(norm2(minus(c.offset, point)))} << 16 | c.colour;
}

struct Nearest {
    std::uint64_t k0 = ~std::uint64_t{0};
    std::uint64_t k1 = ~std::uint64_t{0};
    std::size_t first = 0;
    std::size_t second = 0;

    // Without branches: the keys of nearby colours are a coin toss.
    void offer(std::uint64_t k, std::size_t i) {
        const bool before_first = k < k0;
        const bool before_second = k < k1;
        k1 = before_first ? k0 : (before_second ? k : k1);
        second = before_first ? first : (before_second ? i : second);
        k0 = before_first ? k : k0;
        first = before_first ? i : first;
    }
};

}  // namespace

std::pair<std::size_t, std::size_t> two_nearest(std::span<const ColourCandidate> candidates, const Oklab& point) {
    if (candidates.size() < 2) return {0, 0};
    Nearest n;
    for (std::size_t i = 0; i < candidates.size(); ++i) n.offer(nearness(candidates[i], point), i);
    return {n.first, n.second};
}

namespace {

// two_nearest of two points in one walk over the candidates.
std::array<std::pair<std::size_t, std::size_t>, 2> two_nearest_both(std::span<const ColourCandidate> candidates,
                                                                     const Oklab& p, const Oklab& q) {
    if (candidates.size() < 2) return {{{0, 0}, {0, 0}}};
    Nearest np;
    Nearest nq;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        np.offer(nearness(candidates[i], p), i);
        nq.offer(nearness(candidates[i], q), i);
    }
    return {{{np.first, np.second}, {nq.first, nq.second}}};
}

}  // namespace

ScoredEntry pair_score(const FitContext& context, const GlyphSystem& system, const GlyphAtlas& atlas,
                       std::uint64_t index, std::span<const ColourCandidate> candidates, std::span<const Rgb> colours,
                       std::size_t i, std::size_t j) {
    const ColourCandidate& f = candidates[i];
    const ColourCandidate& b = candidates[j];
    if (colours[f.colour] == colours[b.colour]) return uniform_entry(f);
    const float score = pair_error(context, system, f.offset, b.offset);
    return {index, RankedCandidate{1, atlas.entries[index].glyph, score, f.colour, b.colour}};
}

GlyphFit fit_glyph(const FitContext& context, const GlyphAtlas& atlas, std::uint64_t index,
                   std::span<const ColourCandidate> candidates, std::span<const Rgb> colours) {
    const GlyphSystem sys = solve_glyph(context, atlas, index);
    const auto nearest = two_nearest_both(candidates, sys.fg, sys.bg);
    const auto [f0, f1] = nearest[0];
    const auto [b0, b1] = nearest[1];
    const std::pair<std::size_t, std::size_t> pairs[4] = {{f0, b0}, {f0, b1}, {f1, b0}, {f1, b1}};
    std::optional<ScoredEntry> best;
    std::optional<ScoredEntry> best_glyph;
    for (const auto& [i, j] : pairs) {
        const ScoredEntry e = pair_score(context, sys, atlas, index, candidates, colours, i, j);
        if (!best || ranked_order(e, *best) < 0) best = e;
        if (e.atlas_index && (!best_glyph || ranked_order(e, *best_glyph) < 0)) best_glyph = e;
    }
    return {*best, best_glyph};
}

namespace {

// Glyphs fitted side by side, one a lane: the very steps of fit_glyph on
// each lane's glyph, so the same bits, for a fraction of the time.
using namespace lanes;
constexpr std::size_t kGroup = lanes::width;
constexpr std::size_t kLanes = 2 * kGroup;  // two groups of eight
constexpr std::size_t kMaxColours = 8;  // 4 around the mean, 2 around each group

// What the lanes share: the cell and its candidate colours.
struct BatchCell {
    const Oklab* deviations = nullptr;
    std::size_t pixels = 0;
    Oklab s;
    std::array<Oklab, 4> quadrant_sums;
    float x0 = 0;
    float x1 = 0;
    float n = 0;
    float e = 0;
    std::size_t colours = 0;
    // The candidate colours' offsets in ascending palette index, a slot
    // each; the slots past the colours are zero. Set by GlyphBatches, which
    // makes one for every cell.
    alignas(32) std::array<float, kMaxColours> cl;
    alignas(32) std::array<float, kMaxColours> ca;
    alignas(32) std::array<float, kMaxColours> cb;
    // By slot: bit t set when slot t's colour has this one's RGB; the
    // uniform score.
    alignas(32) std::int32_t same[kMaxColours];
    alignas(32) float uniform[kMaxColours];
};

// Each lane's glyph: its bitmap cut into 32-pixel halves (half h of lane l
// at h * kLanes + l), its ink and quadrant values.
struct BatchGlyphs {
    const std::uint32_t* halves = nullptr;
    alignas(64) float k[kLanes];
    alignas(64) float dq[4][kLanes];
    alignas(64) float qa[kLanes];
    alignas(64) float qb[kLanes];
    alignas(64) float qc[kLanes];
    alignas(64) float qp[kLanes];
};

// The four pairs' errors and the candidate positions of the two nearest
// colours to each solved colour.
struct BatchFits {
    alignas(64) float score[4][kLanes];
    alignas(64) std::int32_t f0[kLanes];
    alignas(64) std::int32_t f1[kLanes];
    alignas(64) std::int32_t b0[kLanes];
    alignas(64) std::int32_t b1[kLanes];
    // Each lane's best pair by ranked_order with its score's key (unsigned
    // total order), and its best pair that draws the glyph (4: none).
    alignas(64) std::uint32_t best_key[kLanes];
    alignas(64) std::int32_t best_pair[kLanes];
    alignas(64) std::int32_t glyph_pair[kLanes];
    // The best pair's slots, and all ones when it is a uniform cell: read
    // with no branch on which pair it is.
    alignas(64) std::int32_t best_fg[kLanes];
    alignas(64) std::int32_t best_bg[kLanes];
    alignas(64) std::int32_t best_uniform[kLanes];
};

// two_nearest lane by lane. The cell's colours are offered in ascending
// palette index, so that of equal distances the first offered is the one
// of the lower index: a later colour comes first or second only when
// strictly nearer. Positions are slots in that order.
struct LaneNearest {
    Ints k0 = splat_int(0);
    Ints p0 = splat_int(0);
    Ints k1 = splat_int(0);
    Ints p1 = splat_int(0);
};

[[gnu::always_inline]] inline void offer(LaneNearest& n, const Ints& key, std::int32_t slot) {
    const Ints pos = splat_int(slot);
    if (slot == 0) {
        n.k0 = key;
        return;
    }
    const Ints before_first = key < n.k0;
    const Ints before_second = slot == 1 ? splat_int(-1) : key < n.k1;
    n.k1 = pick_int(before_first, n.k0, pick_int(before_second, key, n.k1));
    n.p1 = pick_int(before_first, n.p0, pick_int(before_second, pos, n.p1));
    n.k0 = pick_int(before_first, key, n.k0);
    n.p0 = pick_int(before_first, pos, n.p0);
}

// Eight colours, one a lane.
struct Colours {
    Floats L;
    Floats a;
    Floats b;
};

// One group of eight lanes from its sums of the deviations under the ink.
// A call of its own: inlined twice beside the sums' loop, its values
// outgrow the registers and wait on the stack.
QUILLMERE_LANE_CLONES [[gnu::noinline]] void finish_group(const BatchCell& cell, const BatchGlyphs& glyphs, std::size_t g,
                                                const Floats& oL, const Floats& oa, const Floats& ob,
                                                BatchFits& out) {
    const std::size_t at = g * kGroup;
    const Floats zero = splat(0.0f);
    Floats gL = zero;
    Floats ga = zero;
    Floats gb = zero;
    for (std::size_t q = 0; q < 4; ++q) {
        const Floats d = load(glyphs.dq[q] + at);
        gL += d * splat(cell.quadrant_sums[q].L);
        ga += d * splat(cell.quadrant_sums[q].a);
        gb += d * splat(cell.quadrant_sums[q].b);
    }
    const Floats k = load(glyphs.k + at);
    const Floats qa = load(glyphs.qa + at);
    const Floats qb = load(glyphs.qb + at);
    const Floats qc = load(glyphs.qc + at);
    const Floats qp = load(glyphs.qp + at);
    const Floats n = splat(cell.n);
    const Floats x0 = splat(cell.x0);
    const Floats x1 = splat(cell.x1);
    const Floats a11 = x0 * k + x1 * qa;
    const Floats a22 = x0 * (n - k) + x1 * qc;
    const Floats a12 = x1 * qb;
    const Floats b1L = x0 * oL + x1 * gL;
    const Floats b1a = x0 * oa + x1 * ga;
    const Floats b1b = x0 * ob + x1 * gb;
    const Floats sL = splat(cell.s.L);
    const Floats sa = splat(cell.s.a);
    const Floats sb = splat(cell.s.b);
    const Floats b2L = x0 * (sL - oL) + x1 * (sL - gL);
    const Floats b2a = x0 * (sa - oa) + x1 * (sa - ga);
    const Floats b2b = x0 * (sb - ob) + x1 * (sb - gb);
    const Floats det = x0 * x0 * k * (n - k) + x0 * x1 * (k * qc + (n - k) * qa) + x1 * x1 * qp;
    const Floats scale = a11 + a22;
    const Ints singular = det <= splat(1e-9f) * (scale * scale);
    const Floats divisor = pick(singular, splat(1.0f), det);
    const Floats fL = pick(singular, zero, (a22 * b1L - a12 * b2L) / divisor);
    const Floats fa = pick(singular, zero, (a22 * b1a - a12 * b2a) / divisor);
    const Floats fb = pick(singular, zero, (a22 * b1b - a12 * b2b) / divisor);
    const Floats gfL = pick(singular, zero, (a11 * b2L - a12 * b1L) / divisor);
    const Floats gfa = pick(singular, zero, (a11 * b2a - a12 * b1a) / divisor);
    const Floats gfb = pick(singular, zero, (a11 * b2b - a12 * b1b) / divisor);

    LaneNearest near_f;
    LaneNearest near_b;
    if (cell.colours >= 2) {
        for (std::size_t c = 0; c < cell.colours; ++c) {
            const Floats cl = splat(cell.cl[c]);
            const Floats ca = splat(cell.ca[c]);
            const Floats cb = splat(cell.cb[c]);
            const Floats dfL = cl - fL, dfa = ca - fa, dfb = cb - fb;
            const Floats dbL = cl - gfL, dba = ca - gfa, dbb = cb - gfb;
            const auto slot = static_cast<std::int32_t>(c);
            offer(near_f, order_key((dfL * dfL + dfa * dfa) + dfb * dfb), slot);
            offer(near_b, order_key((dbL * dbL + dba * dba) + dbb * dbb), slot);
        }
    }
    // The offsets of the four colours, each lane's taken from its slot.
    Floats all_L, all_a, all_b;
    std::memcpy(&all_L, cell.cl.data(), sizeof all_L);
    std::memcpy(&all_a, cell.ca.data(), sizeof all_a);
    std::memcpy(&all_b, cell.cb.data(), sizeof all_b);
    auto colours_at = [&](const Ints& slot) __attribute__((always_inline)) {
        return Colours{permute(all_L, slot), permute(all_a, slot), permute(all_b, slot)};
    };
    const Colours F0 = colours_at(near_f.p0), F1 = colours_at(near_f.p1);
    const Colours B0 = colours_at(near_b.p0), B1 = colours_at(near_b.p1);
    const Floats two = splat(2.0f);
    const Floats e = splat(cell.e);
    // Inlined even unoptimised: called across the clones' instruction sets,
    // a vector return would not follow one calling convention.
    auto score = [&](const Colours& F, const Colours& B) __attribute__((always_inline)) {
        const Floats ff = (F.L * F.L + F.a * F.a) + F.b * F.b;
        const Floats fg_bg = (F.L * B.L + F.a * B.a) + F.b * B.b;
        const Floats bb = (B.L * B.L + B.a * B.a) + B.b * B.b;
        const Floats f_b1 = (F.L * b1L + F.a * b1a) + F.b * b1b;
        const Floats b_b2 = (B.L * b2L + B.a * b2a) + B.b * b2b;
        const Floats error = a11 * ff + two * a12 * fg_bg + a22 * bb - two * (f_b1 + b_b2) + e;
        return error / n + zero;
    };
    const Floats scores[4] = {score(F0, B0), score(F0, B1), score(F1, B0), score(F1, B1)};
    const Ints fgs[4] = {near_f.p0, near_f.p0, near_f.p1, near_f.p1};
    const Ints bgs[4] = {near_b.p0, near_b.p1, near_b.p0, near_b.p1};
    for (std::size_t p = 0; p < 4; ++p) store(out.score[p] + at, scores[p]);
    store_int(out.f0 + at, near_f.p0);
    store_int(out.f1 + at, near_f.p1);
    store_int(out.b0 + at, near_b.p0);
    store_int(out.b1 + at, near_b.p1);

    // ranked_order among the four pairs: the score, uniform before glyph,
    // then fg and bg, which order as their slots do. A pair of one RGB is
    // the uniform cell of its foreground.
    Ints same_rgb, uniform_key;
    std::memcpy(&same_rgb, cell.same, sizeof same_rgb);
    {
        Floats u;
        std::memcpy(&u, cell.uniform, sizeof u);
        uniform_key = order_key(u);
    }
    const Ints one = splat_int(1);
    Ints best_key{}, best_low{}, best_pair{}, best_fg{}, best_bg{}, best_uniform{};
    Ints glyph_key{}, glyph_low{}, glyph_pair = splat_int(4);
    Ints drawn = splat_int(0);  // a pair so far draws the glyph
    for (std::size_t p = 0; p < 4; ++p) {
        const Ints uniform = ((permute_int(same_rgb, fgs[p]) >> bgs[p]) & one) != 0;
        const Ints key = pick_int(uniform, permute_int(uniform_key, fgs[p]), order_key(scores[p]));
        const Ints low = (pick_int(uniform, splat_int(0), splat_int(1 << 8)) | fgs[p] << 4) |
                         pick_int(uniform, fgs[p], bgs[p]);
        const Ints pair = splat_int(static_cast<std::int32_t>(p));
        if (p == 0) {
            best_key = key;
            best_low = low;
            best_pair = pair;
            best_fg = fgs[p];
            best_bg = bgs[p];
            best_uniform = uniform;
        } else {
            const Ints better = (key < best_key) | ((key == best_key) & (low < best_low));
            best_key = pick_int(better, key, best_key);
            best_low = pick_int(better, low, best_low);
            best_pair = pick_int(better, pair, best_pair);
            best_fg = pick_int(better, fgs[p], best_fg);
            best_bg = pick_int(better, bgs[p], best_bg);
            best_uniform = pick_int(better, uniform, best_uniform);
        }
        const Ints better_glyph = ~uniform & (~drawn | (key < glyph_key) | ((key == glyph_key) & (low < glyph_low)));
        glyph_key = pick_int(better_glyph, key, glyph_key);
        glyph_low = pick_int(better_glyph, low, glyph_low);
        glyph_pair = pick_int(better_glyph, pair, glyph_pair);
        drawn |= ~uniform;
    }
    const Words unsigned_key = reinterpret_cast<Words>(best_key) ^ (Words{} + 0x8000'0000u);
    std::memcpy(out.best_key + at, &unsigned_key, sizeof unsigned_key);
    store_int(out.best_pair + at, best_pair);
    store_int(out.glyph_pair + at, glyph_pair);
    store_int(out.best_fg + at, best_fg);
    store_int(out.best_bg + at, best_bg);
    store_int(out.best_uniform + at, best_uniform);
}

QUILLMERE_LANE_CLONES void fit_lanes(const BatchCell& cell, const BatchGlyphs& glyphs,
                                                                 BatchFits& out) {
    // The deviations under each lane's ink, pixel by pixel in bit order;
    // the pixels without ink add +0, which leaves a sum that started at +0
    // as it is. Both groups at once, so that their sums overlap in time.
    // Six named sums rather than arrays of them: GCC keeps an array's
    // elements in memory, and every add would wait on a store.
    const Floats zero = splat(0.0f);
    Floats oL0 = zero, oa0 = zero, ob0 = zero;
    Floats oL1 = zero, oa1 = zero, ob1 = zero;
    for (std::size_t h = 0; 32 * h < cell.pixels; ++h) {
        Words v0, v1;
        std::memcpy(&v0, glyphs.halves + h * kLanes, sizeof v0);
        std::memcpy(&v1, glyphs.halves + h * kLanes + kGroup, sizeof v1);
        const std::size_t end = std::min<std::size_t>(32, cell.pixels - 32 * h);
        const Oklab* d = cell.deviations + 32 * h;
        for (std::size_t j = 0; j < end; ++j) {
            const Ints dL = splat_int(std::bit_cast<std::int32_t>(d[j].L));
            const Ints da = splat_int(std::bit_cast<std::int32_t>(d[j].a));
            const Ints db = splat_int(std::bit_cast<std::int32_t>(d[j].b));
            const auto up = static_cast<unsigned>(31 - j);
            const Ints ink0 = reinterpret_cast<Ints>(v0 << up) >> 31;
            const Ints ink1 = reinterpret_cast<Ints>(v1 << up) >> 31;
            oL0 += reinterpret_cast<Floats>(dL & ink0);
            oa0 += reinterpret_cast<Floats>(da & ink0);
            ob0 += reinterpret_cast<Floats>(db & ink0);
            oL1 += reinterpret_cast<Floats>(dL & ink1);
            oa1 += reinterpret_cast<Floats>(da & ink1);
            ob1 += reinterpret_cast<Floats>(db & ink1);
        }
    }
    finish_group(cell, glyphs, 0, oL0, oa0, ob0, out);
    finish_group(cell, glyphs, 1, oL1, oa1, ob1, out);
}

// A fitted glyph: its best pair with that pair's score key, and its best
// pair that draws the glyph (none when glyph_pair is 4).
struct LaneFit {
    std::uint32_t best_key = 0;
    std::uint64_t index = 0;
    std::uint8_t best_pair = 0;
    std::uint8_t glyph_pair = 4;
};

// Four rows of four floats, the rows of the glyphs at lanes[at .. at + 4)
// of a table of rows `stride` bytes apart, stored as four columns.
typedef float Four __attribute__((vector_size(16)));

void transpose_four(const float* table, std::size_t stride, std::size_t at, std::array<float*, 4> columns,
                    const std::uint64_t* lanes) {
    Four r[4];
    for (std::size_t i = 0; i < 4; ++i) {
        std::memcpy(&r[i], reinterpret_cast<const unsigned char*>(table) + lanes[at + i] * stride, sizeof r[i]);
    }
    const Four t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Four t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Four t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Four t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    const Four c[4] = {__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t0, t2, 2, 3, 6, 7),
                       __builtin_shufflevector(t1, t3, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
    for (std::size_t i = 0; i < 4; ++i) std::memcpy(columns[i], &c[i], sizeof c[i]);
}

// Fits glyphs kLanes at a time. Lanes past the last glyph repeat it.
class GlyphBatches {
public:
    GlyphBatches(const FitContext& context, const GlyphAtlas& atlas, std::span<const ColourCandidate> candidates,
                 std::span<const Rgb> colours)
        : context_(context), atlas_(atlas), candidates_(candidates) {
        const CellPixels& c = *context.cell;
        // The atlas cell is the cell's; at most 8 colours a cell; atlas
        // indices fit the 32 bits a rank number gives them.
        if (std::uint64_t{atlas.width} * atlas.height != c.deviations.size() || candidates.size() > kMaxColours ||
            atlas.entries.size() > 0xFFFF'FFFFu) {
            text::fail();
        }
        cell_.deviations = c.deviations.data();
        cell_.pixels = c.deviations.size();
        cell_.s = deviation_sum(c);
        cell_.quadrant_sums = c.quadrant_sums;
        cell_.x0 = context.x0;
        cell_.x1 = context.x1;
        cell_.n = context.n;
        cell_.e = context.e;
        cell_.colours = candidates.size();
        // Slots in ascending palette index (the lists hold each colour once).
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            std::size_t slot = 0;
            for (std::size_t j = 0; j < candidates.size(); ++j) slot += candidates[j].colour < candidates[i].colour ? 1 : 0;
            position_[slot] = static_cast<std::uint8_t>(i);
        }
        // Each slot's RGB as one number, so that comparing two takes one step.
        std::array<std::uint32_t, kMaxColours> rgb{};
        for (std::size_t t = 0; t < candidates.size(); ++t) {
            const Rgb& c = colours[candidates[position_[t]].colour];
            rgb[t] = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
        }
        for (std::size_t t = 0; t < candidates.size(); ++t) {
            const ColourCandidate& c = candidates[position_[t]];
            cell_.cl[t] = c.offset.L;
            cell_.ca[t] = c.offset.a;
            cell_.cb[t] = c.offset.b;
            cell_.uniform[t] = c.uniform_score;
            std::uint32_t same = 0;
            for (std::size_t u = 0; u < candidates.size(); ++u) same |= static_cast<std::uint32_t>(rgb[t] == rgb[u]) << u;
            cell_.same[t] = static_cast<std::int32_t>(same);
        }
        for (std::size_t t = candidates.size(); t < kMaxColours; ++t) {
            cell_.cl[t] = cell_.ca[t] = cell_.cb[t] = cell_.uniform[t] = 0.0f;
            cell_.same[t] = 0;
        }
        halves_per_glyph_ = (cell_.pixels + 31) / 32;
        if (halves_per_glyph_ * kLanes > small_.size()) large_.resize(halves_per_glyph_ * kLanes);
        glyphs_.halves = large_.empty() ? small_.data() : large_.data();
        use_terms_ = atlas.terms.size() == atlas.entries.size() && atlas.term_counts == c.quadrant_counts;
    }

    // Fits indices[0 .. n), n at most kLanes; gives the lanes below n whose
    // best pair's score key is at most `bound`, one bit a lane.
    std::uint32_t fit(std::span<const std::uint64_t> indices, std::uint32_t bound) {
        const std::size_t n = indices.size();
        std::uint32_t* halves = large_.empty() ? small_.data() : large_.data();
        for (std::size_t l = 0; l < kLanes; ++l) lanes_[l] = indices[std::min(l, n - 1)];
        if (halves_per_glyph_ == 2 && atlas_.words_per_glyph == 1) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const std::uint64_t word = atlas_.bits[lanes_[l]];
                halves[l] = static_cast<std::uint32_t>(word);
                halves[kLanes + l] = static_cast<std::uint32_t>(word >> 32);
            }
        } else {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const auto words = glyph_bits(atlas_, lanes_[l]);
                for (std::size_t h = 0; h < halves_per_glyph_; ++h) {
                    halves[h * kLanes + l] = static_cast<std::uint32_t>(words[h / 2] >> (32 * (h % 2)));
                }
            }
        }
        for (std::size_t l = 0; l < kLanes; ++l) glyphs_.k[l] = static_cast<float>(atlas_.entries[lanes_[l]].ink);
        // The four densities and four terms of four glyphs at a time, turned
        // from one row a glyph into one row a value.
        static_assert(sizeof(QuadrantTerms) == 4 * sizeof(float));
        for (std::size_t l = 0; l < kLanes; l += 4) {
            transpose_four(&atlas_.quadrants[0][0], sizeof(atlas_.quadrants[0]), l,
                           {glyphs_.dq[0] + l, glyphs_.dq[1] + l, glyphs_.dq[2] + l, glyphs_.dq[3] + l},
                           lanes_.data());
            if (use_terms_) {
                transpose_four(&atlas_.terms[0].a, sizeof(QuadrantTerms), l,
                               {glyphs_.qa + l, glyphs_.qb + l, glyphs_.qc + l, glyphs_.qp + l}, lanes_.data());
            }
        }
        if (!use_terms_) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const QuadrantTerms terms = quadrant_terms(atlas_.quadrants[lanes_[l]], context_.cell->quadrant_counts);
                glyphs_.qa[l] = terms.a;
                glyphs_.qb[l] = terms.b;
                glyphs_.qc[l] = terms.c;
                glyphs_.qp[l] = terms.p;
            }
        }
        fit_lanes(cell_, glyphs_, fits_);
        std::uint32_t passing = 0;
        for (std::size_t l = 0; l < kLanes; ++l) passing |= static_cast<std::uint32_t>(fits_.best_key[l] <= bound ? 1u : 0u) << l;
        return passing & ((std::uint32_t{1} << n) - 1);
    }

    // The fit of lane l of the last batch.
    LaneFit lane_fit(std::size_t l) const {
        LaneFit fit;
        fit.index = lanes_[l];
        fit.best_key = fits_.best_key[l];
        fit.best_pair = static_cast<std::uint8_t>(fits_.best_pair[l]);
        fit.glyph_pair = static_cast<std::uint8_t>(fits_.glyph_pair[l]);
        return fit;
    }

    // The entry of pair p of a lane's fit.
    ScoredEntry entry(const LaneFit& fit, std::size_t lane, std::uint8_t p) const {
        const std::size_t i = pair_slot(lane, p, true);
        const std::size_t j = pair_slot(lane, p, false);
        const ColourCandidate& fg = candidates_[position_[i]];
        if (((static_cast<std::uint32_t>(cell_.same[i]) >> j) & 1u) != 0) return uniform_entry(fg);
        return {fit.index, RankedCandidate{1, atlas_.entries[fit.index].glyph, fits_.score[p][lane], fg.colour,
                                           candidates_[position_[j]].colour}};
    }

    // The candidate position whose uniform cell a lane's best pair is; -1
    // when the best pair draws the glyph.
    int uniform_position(std::size_t lane) const {
        if (fits_.best_uniform[lane] == 0) return -1;
        return position_[static_cast<std::size_t>(fits_.best_fg[lane])];
    }

    // The entry of a lane's best pair.
    ScoredEntry best_entry(const LaneFit& fit, std::size_t lane) const {
        const ColourCandidate& fg = candidates_[position_[static_cast<std::size_t>(fits_.best_fg[lane])]];
        if (fits_.best_uniform[lane] != 0) return uniform_entry(fg);
        const ColourCandidate& bg = candidates_[position_[static_cast<std::size_t>(fits_.best_bg[lane])]];
        return {fit.index, RankedCandidate{1, atlas_.entries[fit.index].glyph, fits_.score[fit.best_pair][lane],
                                           fg.colour, bg.colour}};
    }

    GlyphFit glyph_fit(const LaneFit& fit, std::size_t lane) const {
        GlyphFit out{best_entry(fit, lane), std::nullopt};
        if (fit.glyph_pair < 4) out.best_glyph = entry(fit, lane, fit.glyph_pair);
        return out;
    }

private:
    // The slot of pair p's foreground (or background).
    std::size_t pair_slot(std::size_t lane, std::uint8_t p, bool foreground) const {
        if (foreground) return static_cast<std::size_t>(p / 2 == 0 ? fits_.f0[lane] : fits_.f1[lane]);
        return static_cast<std::size_t>(p % 2 == 0 ? fits_.b0[lane] : fits_.b1[lane]);
    }

    const FitContext& context_;
    const GlyphAtlas& atlas_;
    std::span<const ColourCandidate> candidates_;
    BatchCell cell_;
    BatchGlyphs glyphs_;
    BatchFits fits_;
    std::array<std::uint8_t, kMaxColours> position_{};  // the candidate position of each slot
    std::array<std::uint64_t, kLanes> lanes_;  // the atlas index of each lane, set by each batch
    std::size_t halves_per_glyph_ = 0;
    bool use_terms_ = false;
    // A cell of up to 128 pixels; each batch writes the halves it reads.
    alignas(64) std::array<std::uint32_t, 4 * kLanes> small_;
    std::vector<std::uint32_t> large_;
};

// rank_candidates' bounded list: insert_ranked's rule, on entries kept
// with one number that orders them as ranked_order does (score key, glyph
// or not, atlas index, fg, bg), so that placing one takes a few compares.
class BoundedList {
public:
    // The list keeps only the numbers: an entry is made again from its
    // number, so that placing one moves 16 bytes an entry rather than 48.
    explicit BoundedList(const GlyphAtlas& atlas) : atlas_(atlas) {}

    void insert(const ScoredEntry& e) {
        const Order key = order_number(e);
        if (size_ == max_ranked_entries && key > keys_[size_ - 1]) return;
        std::size_t at = size_;
        while (at > 0 && keys_[at - 1] > key) --at;
        if (at > 0 && keys_[at - 1] == key) return;  // a uniform cell reached through several glyphs
        if (at == max_ranked_entries) return;
        for (std::size_t i = std::min(size_, max_ranked_entries - 1); i > at; --i) keys_[i] = keys_[i - 1];
        keys_[at] = key;
        size_ = std::min(size_ + 1, max_ranked_entries);
    }

    // The score key that an entry must not pass to join the list.
    std::uint32_t eighth() const {
        return size_ == max_ranked_entries ? static_cast<std::uint32_t>(keys_[size_ - 1] >> 96) : 0xFFFF'FFFFu;
    }

    CellRanking ranking(std::uint16_t fallback) const {
        CellRanking ranking;
        ranking.entries.reserve(size_);
        for (std::size_t i = 0; i < size_; ++i) ranking.entries.push_back(entry(keys_[i]).candidate);
        ranking.fallback = fallback;
        return ranking;
    }

    std::vector<ScoredEntry> entries() const {
        std::vector<ScoredEntry> list = new_ranked_list();
        for (std::size_t i = 0; i < size_; ++i) list.push_back(entry(keys_[i]));
        return list;
    }

private:
    __extension__ typedef unsigned __int128 Order;

    static Order order_number(const ScoredEntry& e) {
        // Atlas indices are far below 2^63.
        const std::uint64_t glyph = e.atlas_index ? std::uint64_t{1} << 63 | *e.atlas_index : 0;
        const std::uint64_t high = std::uint64_t{total_order_key(e.candidate.score)} << 32 | glyph >> 32;
        const std::uint64_t low = glyph << 32 | std::uint64_t{e.candidate.fg} << 16 | e.candidate.bg;
        return Order{high} << 64 | low;
    }

    // order_number's entry: a glyph's as the fits make it, else a uniform
    // cell's.
    ScoredEntry entry(Order key) const {
        const auto high = static_cast<std::uint64_t>(key >> 64);
        const auto low = static_cast<std::uint64_t>(key);
        const auto score_key = static_cast<std::uint32_t>(high >> 32);
        // total_order_key undone.
        const std::uint32_t bits = (score_key & 0x8000'0000u) != 0 ? score_key & 0x7FFF'FFFFu : ~score_key;
        const float score = std::bit_cast<float>(bits);
        const std::uint64_t glyph = (high << 32) | (low >> 32);
        const auto fg = static_cast<std::uint16_t>(low >> 16);
        const auto bg = static_cast<std::uint16_t>(low);
        if ((glyph >> 63) == 0) return {std::nullopt, RankedCandidate{0, 0, score, fg, bg}};
        const std::uint64_t index = glyph & ~(std::uint64_t{1} << 63);
        return {index, RankedCandidate{1, atlas_.entries[index].glyph, score, fg, bg}};
    }

    const GlyphAtlas& atlas_;
    // Only the first size_ are ever read.
    std::array<Order, max_ranked_entries> keys_;
    std::size_t size_ = 0;
};

}  // namespace

void fit_glyphs(const FitContext& context, const GlyphAtlas& atlas, std::span<const std::uint64_t> indices,
                std::span<const ColourCandidate> candidates, std::span<const Rgb> colours, std::span<GlyphFit> out) {
    if (out.size() < indices.size()) text::fail();
    if (indices.empty() || candidates.empty() || candidates.size() > kMaxColours) {
        for (std::size_t i = 0; i < indices.size(); ++i) out[i] = fit_glyph(context, atlas, indices[i], candidates, colours);
        return;
    }
    GlyphBatches batches(context, atlas, candidates, colours);
    for (std::size_t i = 0; i < indices.size(); i += kLanes) {
        const std::size_t n = std::min(kLanes, indices.size() - i);
        batches.fit(indices.subspan(i, n), 0);
        for (std::size_t l = 0; l < n; ++l) out[i + l] = batches.glyph_fit(batches.lane_fit(l), l);
    }
}

CellRanking rank_candidates(CellPixels& cell, const GlyphAtlas& atlas, std::span<const std::uint64_t> candidates,
                            std::span<const std::uint64_t> favourites, const PaletteTable& table,
                            std::uint8_t texture) {
    const FitContext context = fit_context(cell, texture);
    CellColourLists once;
    const CellColourLists& lists = colour_lists_for(cell, table, once);
    // The cell's colours on the stack when they fit, as they do with the
    // lists of a ranking.
    Unset<ColourCandidate, kMaxColours> few;
    std::vector<ColourCandidate> many;
    const std::size_t most = listed(lists);
    if (most > kMaxColours) many.resize(most);
    ColourCandidate* into = most > kMaxColours ? many.data() : few.items;
    const std::span<const ColourCandidate> colours(into, candidates_into(context, lists, table, into));
    if (colours.empty()) return {};

    BoundedList ranked(atlas);
    ranked.insert(uniform_entry(colours.front()));
    const std::uint16_t fallback = colours.front().colour;

    std::vector<std::uint64_t> favs;
    for (std::uint64_t i : favourites) {
        if (drawable(atlas, i)) favs.push_back(i);
    }
    std::sort(favs.begin(), favs.end());
    favs.erase(std::unique(favs.begin(), favs.end()), favs.end());
    std::vector<std::optional<GlyphFit>> fits(favs.size());

    // The drawable candidates kLanes at a time, then the favourites not
    // among them. An entry is made only when it can join the list: the
    // list drops whatever orders after its eighth entry.
    const bool batched = colours.size() <= kMaxColours;
    std::optional<GlyphBatches> batches;
    if (batched) batches.emplace(context, atlas, colours, table.colours);
    std::array<std::uint64_t, kLanes> batch;
    std::size_t in_batch = 0;
    auto keep_favourite = [&](std::uint64_t index, auto&& make_fit) {
        const auto at = std::lower_bound(favs.begin(), favs.end(), index);
        if (at != favs.end() && *at == index) fits[static_cast<std::size_t>(at - favs.begin())] = make_fit();
    };
    // The list would keep a uniform cell reached through several glyphs
    // once anyway; offering it once spares making and placing it again.
    std::uint32_t offered_uniform = 1;  // by candidate position; the first is in the list
    auto flush = [&] {
        // The lanes whose best pair can join the list as it stands; joining
        // only ever lowers the bar.
        for (std::uint32_t passing = batches->fit(std::span(batch.data(), in_batch), ranked.eighth()); passing != 0;
             passing &= passing - 1) {
            const auto l = static_cast<std::size_t>(std::countr_zero(passing));
            const LaneFit f = batches->lane_fit(l);
            if (f.best_key > ranked.eighth()) continue;
            const int u = batches->uniform_position(l);
            if (u < 0) {
                ranked.insert(batches->best_entry(f, l));
            } else if (((offered_uniform >> u) & 1u) == 0) {
                offered_uniform |= 1u << u;
                ranked.insert(uniform_entry(colours[static_cast<std::size_t>(u)]));
            }
        }
        if (!favs.empty()) {
            for (std::size_t l = 0; l < in_batch; ++l) {
                keep_favourite(batch[l], [&] { return batches->glyph_fit(batches->lane_fit(l), l); });
            }
        }
        in_batch = 0;
    };
    auto fit_one = [&](std::uint64_t i) {
        if (!batched) {
            const GlyphFit fit = fit_glyph(context, atlas, i, colours, table.colours);
            ranked.insert(fit.best);
            keep_favourite(i, [&] { return fit; });
            return;
        }
        batch[in_batch++] = i;
        if (in_batch == kLanes) flush();
    };
    for (std::uint64_t i : candidates) {
        if (drawable(atlas, i)) fit_one(i);
    }
    if (in_batch > 0) flush();
    for (std::size_t f = 0; f < favs.size(); ++f) {
        if (!fits[f]) fit_one(favs[f]);
    }
    if (in_batch > 0) flush();

    if (favs.empty()) return ranked.ranking(fallback);
    std::vector<ScoredEntry> list = ranked.entries();
    // A favourite that can be drawn in two colours always reaches the
    // selection, even when the 8 best do not show it.
    std::vector<ScoredEntry> extras;
    for (std::size_t f = 0; f < favs.size(); ++f) {
        if (!fits[f]->best_glyph) continue;
        const bool shown = std::any_of(list.begin(), list.end(),
                                       [&](const ScoredEntry& e) { return e.atlas_index == favs[f]; });
        if (!shown) extras.push_back(*fits[f]->best_glyph);
    }
    auto order = [](const ScoredEntry& a, const ScoredEntry& b) { return ranked_order(a, b) < 0; };
    if (extras.size() > max_favourite_extras) {
        std::stable_sort(extras.begin(), extras.end(), order);
        extras.resize(max_favourite_extras);
    }
    if (!extras.empty()) {
        list.insert(list.end(), extras.begin(), extras.end());
        std::stable_sort(list.begin(), list.end(), order);
    }
    return into_cell_ranking(list, fallback);
}

}  // namespace quillmere::convert
