#include "quillmere_convert/pick.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

float dot(const Oklab& u, const Oklab& v) { return (u.L * v.L + u.a * v.a) + u.b * v.b; }
float norm2(const Oklab& u) { return dot(u, u); }
Oklab minus(const Oklab& u, const Oklab& v) { return {u.L - v.L, u.a - v.a, u.b - v.b}; }

Oklab deviation_sum(const CellPixels& cell) { return {cell.totals[0], cell.totals[1], cell.totals[2]}; }

// The first deviation farthest from `from`; a later one wins only when
// strictly farther.
Oklab farthest(const std::vector<Oklab>& deviations, const Oklab& from) {
    std::size_t best = 0;
    std::uint32_t best_key = total_order_key(norm2(minus(deviations.front(), from)));
    for (std::size_t i = 1; i < deviations.size(); ++i) {
        const std::uint32_t k = total_order_key(norm2(minus(deviations[i], from)));
        const bool farther = k > best_key;
        best_key = farther ? k : best_key;
        best = farther ? i : best;
    }
    return deviations[best];
}

std::optional<Oklab> group_mean(const Oklab& target, const Oklab& sum, std::uint64_t count) {
    if (count == 0) return std::nullopt;
    const auto n = static_cast<float>(count);
    return Oklab{target.L + sum.L / n, target.a + sum.a / n, target.b + sum.b / n};
}

void append_new(std::vector<std::uint16_t>& colours, const std::vector<std::uint16_t>& more) {
    for (std::uint16_t c : more) {
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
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

CellSplit split_cell(const CellPixels& cell) {
    const std::vector<Oklab>& dev = cell.deviations;
    CellSplit split;
    split.membership.assign((dev.size() + 63) / 64, 0);
    if (dev.empty()) return split;
    const Oklab a = farthest(dev, dev.front());
    const Oklab b = farthest(dev, a);
    Oklab first_sum{0.0f, 0.0f, 0.0f};
    Oklab second_sum{0.0f, 0.0f, 0.0f};
    std::uint64_t first_count = 0;
    std::uint64_t second_count = 0;
    for (std::size_t i = 0; i < dev.size(); ++i) {
        const Oklab& d = dev[i];
        const bool second = total_order_key(norm2(minus(d, a))) > total_order_key(norm2(minus(d, b)));
        // Without branches: adding +0 to a sum that started at +0 changes
        // nothing, so each group's sum is that of its own pixels.
        first_sum.L += second ? 0.0f : d.L;
        first_sum.a += second ? 0.0f : d.a;
        first_sum.b += second ? 0.0f : d.b;
        second_sum.L += second ? d.L : 0.0f;
        second_sum.a += second ? d.a : 0.0f;
        second_sum.b += second ? d.b : 0.0f;
        split.membership[i / 64] |= std::uint64_t{second} << (i % 64);
        second_count += second ? 1 : 0;
        first_count += second ? 0 : 1;
    }
    const Oklab t = cell_target(cell);
    split.first = group_mean(t, first_sum, first_count);
    split.second = group_mean(t, second_sum, second_count);
    return split;
}

const CellSplit& cell_split(CellPixels& cell) {
    if (!cell.split) cell.split = split_cell(cell);
    return *cell.split;
}

CellColourLists cell_colour_lists(CellPixels& cell, std::span<const Oklab> points) {
    CellColourLists lists;
    lists.around_mean = nearest_colours(points, cell_target(cell), 4, std::nullopt);
    const CellSplit& split = cell_split(cell);
    if (split.first) lists.around_first = nearest_colours(points, *split.first, 2, std::nullopt);
    if (split.second) lists.around_second = nearest_colours(points, *split.second, 2, std::nullopt);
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

std::vector<ColourCandidate> colour_candidates(const FitContext& context, const CellColourLists& lists,
                                               const PaletteTable& table) {
    std::vector<std::uint16_t> colours = lists.around_mean;
    if (lists.around_first) append_new(colours, *lists.around_first);
    if (lists.around_second) append_new(colours, *lists.around_second);
    const CellPixels& cell = *context.cell;
    const Oklab t = cell_target(cell);
    const Oklab s = deviation_sum(cell);
    std::vector<ColourCandidate> candidates;
    candidates.reserve(colours.size());
    for (std::uint16_t c : colours) {
        if (c >= table.points.size()) text::fail();  // lists are made from this table
        const Oklab offset = minus(table.points[c], t);
        const float u = ((context.n * norm2(offset) - 2.0f * dot(offset, s)) * (context.x0 + context.x1) + context.e) /
                            context.n +
                        0.0f;
        candidates.push_back({offset, u, c});
    }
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

CellRanking rank_candidates(CellPixels& cell, const GlyphAtlas& atlas, std::span<const std::uint64_t> candidates,
                            std::span<const std::uint64_t> favourites, const PaletteTable& table,
                            std::uint8_t texture) {
    const FitContext context = fit_context(cell, texture);
    CellColourLists once;
    const CellColourLists& lists = colour_lists_for(cell, table, once);
    const std::vector<ColourCandidate> colours = colour_candidates(context, lists, table);
    if (colours.empty()) return {};

    std::vector<ScoredEntry> list = new_ranked_list();
    list.push_back(uniform_entry(colours.front()));
    const std::uint16_t fallback = colours.front().colour;

    std::vector<std::uint64_t> favs;
    for (std::uint64_t i : favourites) {
        if (drawable(atlas, i)) favs.push_back(i);
    }
    std::sort(favs.begin(), favs.end());
    favs.erase(std::unique(favs.begin(), favs.end()), favs.end());
    std::vector<std::optional<GlyphFit>> fits(favs.size());

    for (std::uint64_t i : candidates) {
        if (!drawable(atlas, i)) continue;
        GlyphFit fit = fit_glyph(context, atlas, i, colours, table.colours);
        insert_ranked(list, fit.best);
        const auto at = std::lower_bound(favs.begin(), favs.end(), i);
        if (at != favs.end() && *at == i) fits[static_cast<std::size_t>(at - favs.begin())] = std::move(fit);
    }
    for (std::size_t f = 0; f < favs.size(); ++f) {
        if (fits[f]) continue;
        fits[f] = fit_glyph(context, atlas, favs[f], colours, table.colours);
        insert_ranked(list, fits[f]->best);
    }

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
