/*
 * Picks one shade for each cell of a ranked frame and then runs the replacement rules over it.
 * start_selection checks the rules, cell_shade decides a cell through chosen_entry, and
 * finish_selection packs shades and rule counts together. select_frame does a whole frame at once,
 * over a pool if it is large enough, while run_select_task goes cell by cell under a budget and
 * keeps its SelectionPass between calls. Both give the same shades, because a cell depends only on
 * its ranking, the options and its place.
 */
#include "quillmere_convert/select.hpp"

#include <algorithm>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

constexpr std::uint64_t kGamma = 0x9e3779b97f4a7c15ull;

// Every step can be undone (a shifted xor, a product with an odd number), so different inputs give
// different results. Zero maps to zero, which is why callers add kGamma first.
std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The draw of one cell: the seed and the cell's place only, so a frame
// selected again, in any order, draws the same.
std::uint64_t cell_draw(std::uint32_t seed, std::uint32_t column, std::uint32_t row) {
    const std::uint64_t z1 = mix(static_cast<std::uint64_t>(seed) + kGamma);
    // Column in the high half and row in the low, so no two cells share a value: column 2, row 3
    // gives 0x200000003.
    const std::uint64_t place = (static_cast<std::uint64_t>(column) << 32) | row;
    return mix((z1 ^ place) + kGamma);
}

// Only glyph entries, kind 1, can be banned; others stay eligible whatever their glyph field
// holds.
bool eligible(const RankedCandidate& entry, const GlyphSet& banned) {
    return entry.kind != 1 || !banned.contains(entry.glyph);
}

bool colours_inside(const Shade& shade, std::uint64_t colours) {
    return shade.background < colours && (shade.kind == ShadeKind::background || shade.ink < colours);
}

// Gives a background the one form background_shade makes, with ink equal to background.
// shade_cells compares the ink as well and would miss a rule's result left in another form.
Shade normalised(const Shade& shade) {
    return shade.kind == ShadeKind::background ? background_shade(shade.background) : shade;
}

Shade entry_shade(const RankedCandidate& entry) {
    if (entry.kind == 1) return glyph_shade(entry.glyph, entry.fg, entry.bg);
    return background_shade(entry.bg);
}

// Lower scores are better, and the first eligible entry is taken as the best. A favourite close to
// it wins, then a draw among near entries if variants are on, then the first itself. The pointer
// leads into ranking.entries, and null means that nothing was eligible.
const RankedCandidate* chosen_entry(const CellRanking& ranking, const SelectOptions& options, std::uint32_t column,
                                    std::uint32_t row) {
    const auto& entries = ranking.entries;
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [&](const RankedCandidate& e) { return eligible(e, options.banned); });
    if (first == entries.end()) return nullptr;
    // Raised to 0 so that the limits below cannot fall under the first entry's own score, as 1.15
    // times a negative score would.
    const float best = std::max(0.0f, first->score);

    // A best of 0.2 lets a favourite in up to 0.2301; the small constant leaves some room when the
    // best is 0.
    const float favourite_limit = 1.15f * best + 0.0001f;
    for (const RankedCandidate& e : entries) {
        if (e.kind == 1 && eligible(e, options.banned) && options.favourites.contains(e.glyph) &&
            e.score <= favourite_limit) {
            return &e;
        }
    }
    if (options.variants > 0) {
        const float l = static_cast<float>(std::min<std::uint8_t>(options.variants, 100)) / 100.0f;
        // Variants of 50 give l = 0.5, so a best of 0.2 admits scores up to 0.2 x 1.25 + 0.0005 =
        // 0.2505. At 100, the cap, it is 0.301.
        const float limit = best * (0.5f * l + 1.0f) + 0.001f * l;
        std::vector<const RankedCandidate*> near;
        for (const RankedCandidate& e : entries) {
            if (eligible(e, options.banned) && e.score <= limit) near.push_back(&e);
        }
        // The first entry is within its own limit, so a single near entry is that one and needs no
        // draw.
        if (near.size() >= 2) return near[cell_draw(options.seed, column, row) % near.size()];
    }
    return &*first;
}

// The shade of cell p with the rules applied, each rule counted where it
// changed the cell.
Shade cell_shade(const FrameRanking& ranking, std::uint64_t p, const SelectOptions& options,
                 std::span<const std::uint8_t> valid, std::span<std::uint32_t> counts) {
    const auto column = static_cast<std::uint32_t>(p % ranking.columns);
    const auto row = static_cast<std::uint32_t>(p / ranking.columns);
    const std::optional<CellRanking>& cell = ranking.cells[p];
    if (!cell) return Shade{};  // transparent: stays empty whatever the rules say
    const RankedCandidate* chosen = chosen_entry(*cell, options, column, row);
    // With every entry banned, or none ranked, the cell still gets its fallback colour.
    Shade shade = chosen ? entry_shade(*chosen) : background_shade(cell->fallback);
    if (options.replacements.size() != valid.size()) text::fail();  // the pass was started with these rules
    // Rules run in list order, each on the result of the one before: A to B followed by B to C
    // turns A into C and counts once for both.
    for (std::size_t i = 0; i < options.replacements.size(); ++i) {
        if (valid[i] == 0) continue;
        const Replacement& rule = options.replacements[i];
        if (shade == rule.from) {
            shade = normalised(rule.to);
            counts[i] += 1;
        }
    }
    return shade;
}

// Cells a piece of a frame selected over a pool.
constexpr std::size_t kSelectGrain = 4096;

}  // namespace

// For backgrounds the glyph and ink are ignored; kinds other than glyph and background are equal
// by kind alone.
bool operator==(const Shade& a, const Shade& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == ShadeKind::background) return a.background == b.background;
    if (a.kind == ShadeKind::glyph) return a.glyph == b.glyph && a.ink == b.ink && a.background == b.background;
    return true;
}

Shade background_shade(std::uint16_t background) { return {ShadeKind::background, 0, background, background}; }

Shade glyph_shade(GlyphId glyph, std::uint16_t ink, std::uint16_t background) {
    return {ShadeKind::glyph, glyph, ink, background};
}

// valid and counts run parallel to the rules. A rule that takes no part keeps its place with a 0,
// so that index i means the same rule everywhere.
SelectionPass start_selection(const FrameRanking& ranking, std::span<const Replacement> replacements) {
    const std::uint64_t colours = ranking.colour_count;
    SelectionPass pass;
    pass.valid.reserve(replacements.size());
    for (const Replacement& r : replacements) {
        // A rule that changes nothing or names a colour the table lacks takes no part.
        const bool valid = !(r.from == r.to) && colours_inside(r.from, colours) && colours_inside(r.to, colours);
        pass.valid.push_back(valid ? 1 : 0);
    }
    pass.shades.reserve(ranking.cells.size());
    pass.counts.assign(replacements.size(), 0);
    return pass;
}

// The number of shades so far is also the index of the next cell, so shades must grow only by one
// for each cell in order. Once all cells are done a call does nothing.
void select_cell(SelectionPass& pass, const FrameRanking& ranking, const SelectOptions& options) {
    const std::uint64_t p = pass.shades.size();
    if (p >= ranking.cells.size()) return;
    if (ranking.columns == 0) text::fail();  // a ranking with cells has columns
    pass.shades.push_back(cell_shade(ranking, p, options, pass.valid, pass.counts));
}

FrameShades finish_selection(SelectionPass pass, const FrameRanking& ranking) {
    return {std::move(pass.shades), std::move(pass.counts), ranking.columns, ranking.rows};
}

FrameShades select_frame(const FrameRanking& ranking, const SelectOptions& options, core::WorkerPool* pool) {
    SelectionPass pass = start_selection(ranking, options.replacements);
    const std::uint64_t cells = ranking.cells.size();
    // With one thread, or cells for a single piece only, the plain loop does.
    if (!pool || pool->size() < 2 || cells <= kSelectGrain) {
        while (pass.shades.size() < cells) select_cell(pass, ranking, options);
        return finish_selection(std::move(pass), ranking);
    }
    if (ranking.columns == 0) text::fail();  // a ranking with cells has columns
    // Each cell on its own, each piece counting the rules' changes apart.
    const std::size_t rules = pass.counts.size();
    // One row of counters for each piece, so threads never add to the same one: 10000 cells and 3
    // rules make 3 pieces and 9 counters.
    std::vector<std::uint32_t> piece_counts((cells + kSelectGrain - 1) / kSelectGrain * rules, 0);
    // Sized up front, so that each thread writes its own elements and the vector does not move.
    pass.shades.resize(cells);
    pool->run(cells, kSelectGrain, [&](std::size_t from, std::size_t to) {
        // Relies on pieces starting at multiples of kSelectGrain: from = 8192 is piece 2, whose
        // counters start at 6 when there are 3 rules.
        const auto counts = std::span(piece_counts).subspan(from / kSelectGrain * rules, rules);
        for (std::size_t p = from; p < to; ++p) pass.shades[p] = cell_shade(ranking, p, options, pass.valid, counts);
    });
    // Without rules piece_counts is empty, so the remainder by zero is not reached.
    for (std::size_t i = 0; i < piece_counts.size(); ++i) pass.counts[i % rules] += piece_counts[i];
    return finish_selection(std::move(pass), ranking);
}

// Lists matching cells as column and row pairs, row by row. A shade that is neither glyph nor
// background matches nothing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> shade_cells(const FrameShades& selection, const Shade& shade) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    if (selection.columns == 0) return cells;
    for (std::size_t i = 0; i < selection.shades.size(); ++i) {
        const Shade& s = selection.shades[i];
        bool match = false;
        if (shade.kind == ShadeKind::glyph) {
            match = s.kind == ShadeKind::glyph && s.glyph == shade.glyph && s.ink == shade.ink &&
                    s.background == shade.background;
        } else if (shade.kind == ShadeKind::background) {
            match = s.kind == ShadeKind::background && s.ink == shade.background && s.background == shade.background;
        }
        if (match) {
            cells.emplace_back(static_cast<std::uint32_t>(i % selection.columns),
                               static_cast<std::uint32_t>(i / selection.columns));
        }
    }
    return cells;
}

// Works on a copy and leaves the given list alone. Only a repeat of the last rule is dropped; an
// earlier one may come again, since order matters: after A to B and B to A, a new A to B has an
// effect.
std::vector<Replacement> push_replacement(const std::vector<Replacement>& list, const Replacement& rule) {
    std::vector<Replacement> next = list;
    if (rule.from == rule.to) return next;
    if (!next.empty() && next.back() == rule) return next;
    next.push_back(rule);
    return next;
}

// Returns false when the budget runs out, with the pass kept in the apply work for the next call,
// and true once the frame's shades are in results.
bool run_select_task(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    if (frame >= engine.frames.size()) text::fail();
    FrameState& state = engine.frames[frame];
    if (!state.ranking) engine_failure("a frame is ranked before it is selected");
    if (!engine.apply) engine_failure("only the apply work selects");
    ApplyWork& work = *engine.apply;
    // Results are stored by push_back alone, so a frame's index has to equal the number already
    // there.
    if (work.results.size() != frame) text::fail();  // frames are selected in order
    const FrameRanking& ranking = *state.ranking->ranking;
    if (!work.pass) {
        if (!budget.charge(100)) return false;
        work.pass = start_selection(ranking, work.replacements);
        if (!work.pass) engine_failure("the selection was just started");
    }
    const SelectOptions options{work.banned, work.favourite, work.replacements, work.seed, work.variants};
    while (work.pass->shades.size() < ranking.cells.size()) {
        // Paid before the cell is selected, so a refusal leaves the pass at the same cell and
        // nothing is counted twice.
        if (!budget.charge(300)) return false;
        select_cell(*work.pass, ranking, options);
    }
    work.results.push_back(finish_selection(std::move(*work.pass), ranking));
    // Cleared so that the next frame starts a pass of its own.
    work.pass.reset();
    // The first frame selected sets the palette; later ones leave it.
    if (!work.colours) work.colours = state.ranking->palette;
    // The frame is done with: its sample-level data and rankings go.
    state.sampling = std::monostate{};
    state.adjusted = std::monostate{};
    state.edges = std::monostate{};
    state.rank_progress.reset();
    // Dropped only now, after finish_selection has read the columns and rows and the palette has
    // been taken.
    state.ranking.reset();
    return true;
}

}  // namespace quillmere::convert
