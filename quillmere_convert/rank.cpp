#include "quillmere_convert/rank.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "quillmere_core/numbers.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/methods.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

std::uint64_t ceil_hundredths(std::uint64_t x) { return x / 100 + (x % 100 != 0 ? 1 : 0); }

using core::saturating_mul;

bool same_entry(const ScoredEntry& a, const ScoredEntry& b) {
    return total_order_key(a.candidate.score) == total_order_key(b.candidate.score) &&
           a.atlas_index == b.atlas_index && a.candidate.fg == b.candidate.fg && a.candidate.bg == b.candidate.bg;
}

bool has_ramp_glyph(const std::vector<GlyphId>& ramp, GlyphId glyph) {
    return std::binary_search(ramp.begin(), ramp.end(), glyph);
}

// The candidate set the engine holds, rebuilt when the key's glyph choice
// differs from the one it was built for. False when the budget stopped it.
bool ensure_candidate_set(Engine& engine, const StageKey& key, WorkBudget& budget) {
    if (engine.candidate_set && engine.candidate_set->choice == glyph_choice(key)) return true;
    if (!budget.charge(candidate_set_charge(engine.atlas))) return false;
    engine.candidate_set = std::make_shared<const CandidateSet>(build_candidate_set(engine.atlas, key));
    return true;
}

SharedPalette ranking_palette(const Engine& engine, const StageKey& key) {
    if (!key.image_colours) return engine.palette;
    if (!engine.image_colours || engine.image_colours->key != colour_key(*key.image_colours)) {
        engine_failure("the colours are ready before a frame is ranked");
    }
    return engine.image_colours->table;
}

RankProgress start_progress(const Engine& engine, const StageKey& key, SharedPalette palette) {
    const CandidateSet& set = *engine.candidate_set;
    const std::uint64_t area = std::uint64_t{engine.atlas.width} * engine.atlas.height;
    const auto d = static_cast<std::uint32_t>(area);
    RankProgress p;
    p.key = key;
    p.cell_charge = 100 * rank_cell_cost(key, set.candidates.size(), set.favourites.size(), set.total_ink, d,
                                         palette->colours.size());
    p.empty_charge = 100 * std::max<std::uint64_t>(1, ceil_hundredths(70 * area));
    p.weak_edge_charge = 100 * ceil_hundredths(125 * area + 500);
    const std::uint64_t cells = std::uint64_t{engine.columns} * engine.rows;
    // Brought in over the pool now: otherwise the cells' rankings (some 6 MB
    // for a photo) are made room for on the stepping thread while the
    // workers wait, a page fault each 4 KiB.
    reserve_large(p.results, cells, engine.pool.get());
    reserve_large(p.costs, cells, engine.pool.get());
    p.palette = std::move(palette);
    p.candidates = engine.candidate_set;
    return p;
}

// Gives back what cells cost less than their charges, always leaving one
// unit spent so that the step counts as having done something. The same as
// giving back cell by cell: each gives back what it can until one unit is
// left, so together they give back their sum up to that.
void refund(WorkBudget& budget, std::uint64_t unused) {
    const std::uint64_t back = budget.spent == 0 ? 0 : std::min(unused, budget.spent - 1);
    budget.spent -= back;
    budget.remaining = core::saturating_add(budget.remaining, back);
}

}  // namespace

std::vector<ScoredEntry> new_ranked_list() {
    std::vector<ScoredEntry> list;
    list.reserve(max_ranked_entries + 1);
    return list;
}

void insert_ranked(std::vector<ScoredEntry>& list, const ScoredEntry& entry) {
    // Most entries come after a full list's last one.
    if (list.size() >= max_ranked_entries && ranked_order(entry, list[max_ranked_entries - 1]) > 0) return;
    const auto at = std::lower_bound(list.begin(), list.end(), entry,
                                     [](const ScoredEntry& x, const ScoredEntry& y) { return ranked_order(x, y) < 0; });
    const auto before = static_cast<std::size_t>(at - list.begin());
    if (before >= max_ranked_entries) return;
    if (at != list.end() && same_entry(*at, entry)) return;  // a uniform cell reached through several glyphs
    list.insert(at, entry);
    if (list.size() > max_ranked_entries) list.pop_back();
}

CellRanking into_cell_ranking(std::span<const ScoredEntry> list, std::uint16_t fallback) {
    CellRanking ranking;
    ranking.entries.reserve(list.size());
    for (const ScoredEntry& e : list) ranking.entries.push_back(e.candidate);
    ranking.fallback = fallback;
    return ranking;
}

std::uint64_t rank_cell_cost(const StageKey& key, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                             std::uint32_t d, std::uint64_t e) {
    const std::uint64_t p = key.candidate_limit ? std::min(a, *key.candidate_limit) : a;
    const std::uint64_t k = 2 * static_cast<std::uint64_t>(d) + 1150;
    switch (static_cast<ConvertMethod>(key.method)) {
        case ConvertMethod::Density:
            return ceil_hundredths(70 * static_cast<std::uint64_t>(d) + 17 * e + 12'000);
        case ConvertMethod::Edges:
            return ceil_hundredths(180 * a + 5 * c + 125 * static_cast<std::uint64_t>(d) + 17 * e + 500);
        case ConvertMethod::Blocks:
            return ceil_hundredths(a * k + 150 * static_cast<std::uint64_t>(d) + 50 * e + 25'000) +
                   ceil_hundredths(b * k);
        case ConvertMethod::Shape:
        default: {
            std::uint64_t t = 150 * static_cast<std::uint64_t>(d) + 50 * e + p * k + 25'000;
            if (p < a) t += 1000 * p + (26 * ((static_cast<std::uint64_t>(d) + 63) / 64) + 60) * a;
            return ceil_hundredths(t) + ceil_hundredths(b * k);
        }
    }
}

std::uint64_t candidate_set_charge(const GlyphAtlas& atlas) {
    const std::uint64_t g = atlas.entries.size();
    const std::uint64_t bits = static_cast<std::uint64_t>(std::bit_width(g));
    return 100 + saturating_mul(saturating_mul(60 * g, bits), atlas.words_per_glyph);
}

CandidateSet build_candidate_set(const GlyphAtlas& atlas, const StageKey& key) {
    const std::uint64_t area = std::uint64_t{atlas.width} * atlas.height;
    const auto method = static_cast<ConvertMethod>(key.method);
    auto drawable = [&](std::uint64_t i) {
        const std::uint64_t ink = atlas.entries[i].ink;
        return ink > 0 && ink < area;
    };
    std::vector<std::uint64_t> kept;
    for (std::uint64_t i = 0; i < atlas.entries.size(); ++i) {
        const AtlasEntry& entry = atlas.entries[i];
        if (key.banned.contains(entry.glyph)) continue;
        bool keep = false;
        switch (method) {
            case ConvertMethod::Density:
                keep = (!key.ramp || has_ramp_glyph(*key.ramp, entry.glyph)) && entry.ink > 0;
                break;
            case ConvertMethod::Blocks:
                keep = atlas.block[i] != 0 && drawable(i);
                break;
            case ConvertMethod::Shape:
            case ConvertMethod::Edges:
            default:
                keep = drawable(i);
                break;
        }
        if (keep) kept.push_back(i);
    }
    // Glyphs of one shape are scored once, under the lowest atlas index.
    if (kept.size() >= 2) {
        std::sort(kept.begin(), kept.end(),
                  [&](std::uint64_t i, std::uint64_t j) { return bitmap_order(atlas, i, j) < 0; });
        std::vector<std::uint64_t> distinct;
        distinct.reserve(kept.size());
        for (std::uint64_t i : kept) {
            if (!distinct.empty()) {
                const auto a = glyph_bits(atlas, distinct.back());
                const auto b = glyph_bits(atlas, i);
                if (std::equal(a.begin(), a.end(), b.begin(), b.end())) continue;
            }
            distinct.push_back(i);
        }
        kept = std::move(distinct);
    }
    std::sort(kept.begin(), kept.end());
    if (method == ConvertMethod::Density) {
        std::stable_sort(kept.begin(), kept.end(), [&](std::uint64_t i, std::uint64_t j) {
            return atlas.entries[i].ink < atlas.entries[j].ink;
        });
    }

    CandidateSet set;
    for (std::uint64_t i = 0; i < atlas.entries.size(); ++i) {
        if (!key.favourite.contains(atlas.entries[i].glyph) || !drawable(i)) continue;
        if (method == ConvertMethod::Blocks && atlas.block[i] == 0) continue;
        set.favourites.push_back(i);
    }
    for (std::uint64_t i : kept) {
        set.total_ink += atlas.entries[i].ink;
        set.inks.push_back(static_cast<float>(atlas.entries[i].ink));
        const auto words = glyph_bits(atlas, i);
        set.bits.insert(set.bits.end(), words.begin(), words.end());
    }
    set.candidates = std::move(kept);
    set.choice = glyph_choice(key);
    return set;
}

namespace {

// A colour's three components in the first three lanes of a vector, the
// fourth free: one vector step does the scalar step of each component.
typedef float Four __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Four four(const Oklab& p, float last = 0.0f) { return Four{p.L, p.a, p.b, last}; }
[[gnu::always_inline]] inline Oklab colour(const Four& v) { return {v[0], v[1], v[2]}; }

// The grid position of the first sample of row y of a cell.
[[gnu::always_inline]] inline std::uint64_t cell_row_first(std::uint32_t column, std::uint32_t row, std::uint32_t y,
                                                          std::uint32_t columns, std::uint32_t width,
                                                          std::uint32_t height) {
    return ((std::uint64_t{row} * height + y) * columns + column) * std::uint64_t{width};
}

// Asks for a cell's rows of samples and weights ahead of its gathering.
// The grid is far larger than the caches by the time it is ranked, and a
// cell's rows lie a whole grid row apart, so without this the gathering
// waits on memory for most of its pixels. Inlined: as a call of its own
// the compiler finds it without effect and drops it.
[[gnu::always_inline]] inline void prefetch_cell(const AdjustedGrid& adjusted, std::uint32_t column,
                                                 std::uint32_t row, std::uint32_t columns, std::uint32_t width,
                                                 std::uint32_t height) {
    const std::uint64_t size = std::min<std::uint64_t>(adjusted.samples.size(), adjusted.weights.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t first = cell_row_first(column, row, y, columns, width, height);
        if (first + width > size) return;
        const char* samples = reinterpret_cast<const char*>(adjusted.samples.data() + first);
        for (std::uint64_t b = 0; b < std::uint64_t{width} * sizeof(Oklab); b += 64) __builtin_prefetch(samples + b);
        __builtin_prefetch(samples + std::uint64_t{width} * sizeof(Oklab) - 1);
        __builtin_prefetch(adjusted.weights.data() + first);
        __builtin_prefetch(adjusted.weights.data() + first + width - 1);
    }
}

}  // namespace

std::optional<CellPixels> gather_cell(const AdjustedGrid& adjusted, std::uint32_t column, std::uint32_t row,
                                      std::uint32_t columns, std::uint32_t width, std::uint32_t height) {
    CellPixels cell;
    if (!gather_cell_into(adjusted, column, row, columns, width, height, cell)) return std::nullopt;
    return cell;
}

bool gather_cell_into(const AdjustedGrid& adjusted, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                      std::uint32_t width, std::uint32_t height, CellPixels& cell) {
    const std::uint64_t n = std::uint64_t{width} * height;
    if (cell.split) cell.spare.membership = std::move(cell.split->membership);
    if (cell.nearby) {
        cell.spare.lists[0] = std::move(cell.nearby->around_mean);
        if (cell.nearby->around_first) cell.spare.lists[1] = std::move(*cell.nearby->around_first);
        if (cell.nearby->around_second) cell.spare.lists[2] = std::move(*cell.nearby->around_second);
    }
    cell.split.reset();
    cell.nearby.reset();
    cell.dither_offset = 0;
    cell.width = width;
    cell.height = height;
    cell.pixels.resize(n);
    auto first_of_row = [&](std::uint32_t y) { return cell_row_first(column, row, y, columns, width, height); };
    // The rows copied and summed in one pass, in pixel order: the weight's
    // sum in the fourth lane beside the components'. The least weight
    // tells whether a pixel is partly covered (a weight below 1).
    Four sums{0.0f, 0.0f, 0.0f, 0.0f};
    float least = std::numeric_limits<float>::infinity();
    Oklab* gathered = cell.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t first = first_of_row(y);
        if (first + width > adjusted.samples.size() || first + width > adjusted.weights.size()) text::fail();
        const Oklab* from = adjusted.samples.data() + first;
        const float* weighed = adjusted.weights.data() + first;
        Oklab* to = gathered + std::uint64_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Oklab p = from[x];
            const float w = weighed[x];
            to[x] = p;
            sums += four(p, w);
            least = std::min(least, w);
        }
    }
    const float weight_sum = sums[3];
    Oklab sum = colour(sums);  // of the pixels as gathered, the mean's when none is partial
    const auto count = static_cast<float>(n);
    if (weight_sum / count < 0.5f) return false;

    if (least < 1.0f) {
        // The weights read again from the grid, in pixel order.
        auto weight_at = [&](std::uint64_t i) {
            return adjusted.weights[first_of_row(static_cast<std::uint32_t>(i / width)) + i % width];
        };
        Oklab weighted{0.0f, 0.0f, 0.0f};
        for (std::uint64_t i = 0; i < n; ++i) {
            const float w = weight_at(i);
            weighted.L += w * cell.pixels[i].L;
            weighted.a += w * cell.pixels[i].a;
            weighted.b += w * cell.pixels[i].b;
        }
        const Oklab m_w{weighted.L / weight_sum, weighted.a / weight_sum, weighted.b / weight_sum};
        // Partly covered pixels lean toward the cell's own colour, so that the
        // transparency around a shape does not read as a dark outline.
        for (std::uint64_t i = 0; i < n; ++i) {
            const float w = weight_at(i);
            if (!(w < 1.0f)) continue;
            Oklab& p = cell.pixels[i];
            p = {w * p.L + (1.0f - w) * m_w.L, w * p.a + (1.0f - w) * m_w.a, w * p.b + (1.0f - w) * m_w.b};
        }
        sum = {0.0f, 0.0f, 0.0f};
        for (const Oklab& p : cell.pixels) {
            sum.L += p.L;
            sum.a += p.a;
            sum.b += p.b;
        }
    }
    cell.mean = {sum.L / count, sum.a / count, sum.b / count};

    const std::uint32_t w2 = width / 2;
    const std::uint32_t h2 = height / 2;
    cell.quadrant_counts = {h2 * w2, h2 * (width - w2), (height - h2) * w2, (height - h2) * (width - w2)};
    cell.deviations.resize(n);
    // Each sum in pixel order, the three components of a sum in one vector:
    // a quadrant's, the cell's, and beside them the sum of squared lengths.
    const Four mean = four(cell.mean);
    const Oklab* pixels = cell.pixels.data();
    Oklab* deviations = cell.deviations.data();
    Four quadrants[4] = {};
    Four total{0.0f, 0.0f, 0.0f, 0.0f};
    float squares = 0.0f;
    auto add_run = [&](std::uint64_t from, std::uint64_t to, Four& sum) {
        Four q = sum;
        for (std::uint64_t i = from; i < to; ++i) {
            const Four d = four(pixels[i]) - mean;
            deviations[i] = colour(d);
            q += d;
            total += d;
            const Four dd = d * d;
            squares += (dd[0] + dd[1]) + dd[2];
        }
        sum = q;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t row = std::uint64_t{y} * width;
        Four* left = y >= h2 ? &quadrants[2] : &quadrants[0];
        add_run(row, row + w2, *left);
        add_run(row + w2, row + width, *(left + 1));
    }
    for (std::size_t q = 0; q < 4; ++q) cell.quadrant_sums[q] = colour(quadrants[q]);
    cell.totals = {total[0], total[1], total[2], squares};
    return true;
}

bool rank_frame(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    if (!engine.key) engine_failure("a task comes from a plan");
    if (frame >= engine.frames.size()) text::fail();
    const StageKey& key = *engine.key;
    FrameState& state = engine.frames[frame];
    const bool resume = state.rank_progress && settings_equal(state.rank_progress->key, key);
    if (!resume) {
        if (!ensure_candidate_set(engine, key, budget)) return false;
        if (!budget.charge(100)) return false;
        SharedPalette palette = ranking_palette(engine, key);
        state.rank_progress = start_progress(engine, key, std::move(palette));
        if (!state.rank_progress) engine_failure("the ranking was just started");
    }
    RankProgress& progress = *state.rank_progress;
    const std::uint64_t cells = std::uint64_t{engine.columns} * engine.rows;
    if (progress.palette->colours.empty() && progress.ranked < cells) {
        // Nothing can be painted without colours: every cell stays empty.
        if (!budget.charge(cells)) return false;
        progress.results.assign(cells, std::nullopt);
        progress.costs.assign(cells, 0);
        progress.ranked = cells;
    }
    if (!std::holds_alternative<AdjustedGrid>(state.adjusted)) engine_failure("a frame is adjusted before it is ranked");
    const AdjustedGrid& adjusted = std::get<AdjustedGrid>(state.adjusted);
    const EdgeMap* edges = std::get_if<EdgeMap>(&state.edges);
    const std::uint32_t width = engine.atlas.width;
    const std::uint32_t height = engine.atlas.height;
    // With a pool many cells are ranked ahead when the first of them are
    // paid for, in one meeting of the threads: each meeting waits for the
    // slowest of them, and a busy system holds some back. The cells are then
    // paid for step by step as before; a cell's refund only ever leaves more
    // budget for the cells after it, so the budget stands where ranking them
    // one at a time would leave it.
    const std::uint64_t lookahead = pieces_ahead(engine.pool.get(), cells, cells_ahead_per_thread);
    auto rank_cells = [&](std::uint64_t from, std::uint64_t to) {
        // Each piece a share of the cells still left, so that the pieces
        // shrink toward the end and the threads finish close together
        // however the cells' costs vary.
        core::parallel_for_guided(engine.pool.get(), to - from, 8, [&](std::size_t a, std::size_t b) {
            // Kept from cell to cell, so that a cell's ranking allocates
            // only what it gives.
            PreselectRoom room;
            CellPixels cell;
            for (std::uint64_t p = from + a; p < from + b; ++p) {
                const auto column = static_cast<std::uint32_t>(p % engine.columns);
                const auto row = static_cast<std::uint32_t>(p / engine.columns);
                progress.costs[p] = progress.empty_charge;
                if (p + 1 < from + b) {
                    prefetch_cell(adjusted, static_cast<std::uint32_t>((p + 1) % engine.columns),
                                  static_cast<std::uint32_t>((p + 1) / engine.columns), engine.columns, width, height);
                }
                if (!gather_cell_into(adjusted, column, row, engine.columns, width, height, cell)) continue;
                MethodRanking r = rank_cell_by_method(cell, *progress.candidates, progress.key,
                                                      *progress.palette, engine.atlas, edges, column, row,
                                                      engine.columns, &room);
                progress.results[p] = std::move(r.ranking);
                progress.costs[p] = r.weak ? progress.weak_edge_charge : progress.cell_charge;
            }
        });
    };
    if (progress.results.size() > cells || progress.costs.size() != progress.results.size() ||
        progress.ranked > progress.results.size()) {
        engine_failure("one ranking a cell");
    }
    while (progress.ranked < cells) {
        const std::uint64_t first = progress.ranked;
        const std::uint64_t charge = progress.cell_charge;
        const std::uint64_t end = pay_pieces(
            budget, first, cells, cells, [&](std::uint64_t a, std::uint64_t b) { return WorkSum{charge} * (b - a); },
            [&](std::uint64_t) { return charge; });
        if (end == first) return false;
        fill_ahead(progress.results.size(), end, cells, lookahead, [&](std::uint64_t from, std::uint64_t to) {
            progress.results.resize(to);
            progress.costs.resize(to);
            rank_cells(from, to);
        });
        std::uint64_t unused = 0;
        for (std::uint64_t p = first; p < end; ++p) {
            const std::uint64_t cost = progress.costs[p];
            unused = core::saturating_add(unused, charge > cost ? charge - cost : 0);
        }
        progress.ranked = end;
        refund(budget, unused);
    }

    RankProgress done = std::move(*state.rank_progress);
    state.rank_progress.reset();
    if (done.results.size() != cells || done.ranked != cells) engine_failure("one ranking a cell");
    auto ranking = std::make_shared<FrameRanking>();
    ranking->cells = std::move(done.results);
    ranking->colour_count = done.palette->colours.size();
    ranking->columns = engine.columns;
    ranking->rows = engine.rows;
    state.ranking = RankedFrame{std::move(done.key), std::move(ranking), std::move(done.palette)};
    return true;
}

}  // namespace quillmere::convert
