#include "quillmere_core/document/glyph_uses.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "quillmere_core/numbers.hpp"

namespace quillmere::core {
namespace {

// Runs of one glyph (a fill, an empty stretch) reach the table once.
class Tally {
public:
    explicit Tally(GlyphUses& uses) : uses_(uses) {}
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    ~Tally() { flush(); }

    void add(const Cell& cell) {
        const auto glyph = cell.glyph();
        if (!glyph) return;
        if (run_ != 0 && glyph->id != glyph_) flush();
        glyph_ = glyph->id;
        ++run_;
    }

private:
    void flush() {
        if (run_ != 0) uses_.counts[glyph_] += run_;
        run_ = 0;
    }

    GlyphUses& uses_;
    GlyphId glyph_ = 0;
    std::uint64_t run_ = 0;
};

// Glyphs below this are counted in a table of their own: in a busy drawing
// the glyph changes at almost every cell, and a hash update for each made
// counting 400,000 cells take the window a twentieth of a second.
constexpr GlyphId counted_in_table = GlyphId{1} << 17;

// Counts cells into the uses once it goes; the table serves long lists
// only, a stroke's few cells go straight to the uses.
class GlyphCounter {
public:
    GlyphCounter(GlyphUses& uses, std::size_t cells) : uses_(uses), tally_(uses), tabled_(cells >= 4096) {}
    GlyphCounter(const GlyphCounter&) = delete;
    GlyphCounter& operator=(const GlyphCounter&) = delete;
    ~GlyphCounter() {
        for (std::size_t id = 0; id < table_.size(); ++id)
            if (table_[id] != 0) uses_.counts[static_cast<GlyphId>(id)] += table_[id];
    }

    void add(const Cell& cell) {
        const auto glyph = cell.glyph();
        if (!glyph) return;
        const GlyphId id = glyph->id;
        if (!tabled_ || id >= counted_in_table) {
            tally_.add(cell);
            return;
        }
        if (id >= table_.size()) table_.resize(grown_table_size(table_.size(), id, counted_in_table));
        ++table_[id];
    }

private:
    GlyphUses& uses_;
    Tally tally_;
    bool tabled_;
    std::vector<std::uint64_t> table_;
};

void add_cells(GlyphUses& uses, std::span<const Cell> cells) {
    GlyphCounter counter(uses, cells.size());
    for (const Cell& cell : cells) counter.add(cell);
}

// Many cels through one counter, so that its table is made and read once;
// the cels `skipped` marks are left out.
void add_grids(GlyphUses& uses, std::span<const Grid> grids, const std::vector<bool>* skipped = nullptr) {
    const auto counted = [&](std::size_t i) { return !skipped || !(*skipped)[i]; };
    std::size_t cells = 0;
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (counted(i)) cells += grids[i].cells().size();
    GlyphCounter counter(uses, cells);
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (counted(i))
            for (const Cell& cell : grids[i].cells()) counter.add(cell);
}

void add_entries(GlyphUses& uses, std::span<const CellEntry> entries) {
    GlyphCounter counter(uses, entries.size());
    for (const CellEntry& entry : entries) counter.add(entry.cell);
}

void add_all(GlyphUses& into, const GlyphUses& from) {
    for (const auto& [glyph, count] : from.counts) into.counts[glyph] += count;
}

// Every glyph taken away was counted before: the counts stay whole.
void take_all(GlyphUses& from, const GlyphUses& taken) {
    for (const auto& [glyph, count] : taken.counts) {
        auto it = from.counts.find(glyph);
        if (it == from.counts.end()) continue;
        it->second -= std::min(it->second, count);
        if (it->second == 0) from.counts.erase(it);
    }
}

GlyphUses uses_of_cells(std::span<const Cell> cells) {
    GlyphUses uses;
    add_cells(uses, cells);
    return uses;
}

// The cels that went and the cels that came, matched by the buffers they share.
void follow_cels(GlyphUses& uses, const std::vector<Grid>& before, const std::vector<Grid>& after) {
    std::vector<bool> kept(before.size(), false);
    std::vector<bool> found(after.size(), false);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i].shares_cells_with(after[i])) kept[i] = found[i] = true;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (found[i]) continue;
        for (std::size_t j = 0; j < before.size(); ++j)
            if (!kept[j] && before[j].shares_cells_with(after[i])) {
                kept[j] = found[i] = true;
                break;
            }
    }
    GlyphUses came;
    add_grids(came, after, &found);
    GlyphUses went;
    add_grids(went, before, &kept);
    add_all(uses, came);
    take_all(uses, went);
}

}  // namespace

GlyphUses count_all_glyph_uses(const Document& document) {
    GlyphUses uses;
    add_grids(uses, document.cels);
    return uses;
}

CelsCount count_cels(std::vector<Grid> cels) {
    CelsCount counted{std::move(cels), {}};
    add_grids(counted.uses, counted.cels);
    return counted;
}

GlyphUses uses_now(CelsCount counted, const Document& document) {
    follow_cels(counted.uses, counted.cels, document.cels);
    return std::move(counted.uses);
}

std::uint64_t glyph_uses_of(const GlyphUses& uses, GlyphId glyph) {
    const auto it = uses.counts.find(glyph);
    return it == uses.counts.end() ? 0 : it->second;
}

PendingUses uses_before_op(const Document& document, const Op& op) {
    if (const auto* set = std::get_if<SetCells>(&op)) {
        GlyphUses written;
        add_entries(written, set->entries);
        return {std::move(written)};
    }
    if (const auto* replace = std::get_if<ReplaceCel>(&op)) return {uses_of_cells(replace->grid.cells())};
    // Copies share their cells: this holds the cels, it copies none.
    return {document.cels};
}

void uses_after_op(GlyphUses& uses, PendingUses pending, const Document& document, const Op& inverse) {
    if (auto* before = std::get_if<std::vector<Grid>>(&pending.before)) {
        follow_cels(uses, *before, document.cels);
        return;
    }
    // Each written cell replaced the one the inverse gives back, in turn.
    add_all(uses, std::get<GlyphUses>(pending.before));
    GlyphUses replaced;
    if (const auto* set = std::get_if<SetCells>(&inverse)) {
        add_entries(replaced, set->entries);
    } else if (const auto* replace = std::get_if<ReplaceCel>(&inverse)) {
        add_cells(replaced, replace->grid.cells());
    }
    take_all(uses, replaced);
}

}  // namespace quillmere::core
