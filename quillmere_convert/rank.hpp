#pragma once
// The ranking stage: the glyphs worth trying, one cell's gathered pixels,
// the one order every candidate list is kept in, and the task that ranks
// every cell of a frame within the step's budget.
#include <array>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_convert/adjust.hpp"
#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/glyphs.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_convert/work_budget.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;

// The glyphs the methods score, shared by every frame ranked with one choice.
struct CandidateSet {
    std::vector<std::uint64_t> candidates;  // atlas indices
    std::vector<std::uint64_t> favourites;  // atlas indices, ascending
    GlyphChoice choice;
    std::uint64_t total_ink = 0;  // of the candidates
    std::vector<float> inks{};    // of the candidates, as the preselection reads them
    std::vector<std::uint64_t> bits{};  // the candidates' bitmaps one after the other, likewise
};
using SharedCandidateSet = std::shared_ptr<const CandidateSet>;

// A cell's two-colour split.
struct CellSplit {
    std::vector<std::uint64_t> membership;  // bit set: the pixel is in the second group
    std::optional<Oklab> first;
    std::optional<Oklab> second;
};

// Palette colours near a cell's colours, for one palette.
struct CellColourLists {
    std::vector<std::uint16_t> around_mean;  // up to 4
    std::optional<std::vector<std::uint16_t>> around_first;
    std::optional<std::vector<std::uint16_t>> around_second;
    std::uint64_t fingerprint = 0;  // of the table they were made for
};

// One character cell's pixels and what is computed from them.
struct CellPixels {
    std::vector<Oklab> pixels;      // row-major, blended toward the cell colour
    std::vector<Oklab> deviations;  // each pixel minus mean
    std::array<Oklab, 4> quadrant_sums{};
    std::array<std::uint32_t, 4> quadrant_counts{};
    std::optional<CellSplit> split;         // filled on first use
    std::optional<CellColourLists> nearby;  // filled on first use
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Oklab mean;
    float dither_offset = 0;
    std::array<float, 4> totals{};  // deviation sums, then the sum of squared lengths
    // The storage of the split and the colour lists of the cell gathered
    // before into this one, so that filling them again allocates nothing.
    struct Spare {
        std::vector<std::uint64_t> membership;
        std::array<std::vector<std::uint16_t>, 3> lists;
    } spare;
};

struct RankedCandidate {
    std::uint32_t kind = 0;  // 0 no glyph, 1 a glyph
    GlyphId glyph = 0;
    float score = 0;
    std::uint16_t fg = 0;
    std::uint16_t bg = 0;
};

// A cell's ranked entries, best first. The bounded list's eight sit in
// place, so that a frame's tens of thousands of cells take no list of their
// own (made on the pool's threads, they took milliseconds to free); only
// favourites beyond the eight move the whole list to the heap.
class RankedEntries {
public:
    static constexpr std::size_t in_place = 8;

    RankedEntries() = default;
    RankedEntries(std::initializer_list<RankedCandidate> list) : RankedEntries(std::span(list.begin(), list.size())) {}
    RankedEntries(const std::vector<RankedCandidate>& list) : RankedEntries(std::span(list)) {}
    explicit RankedEntries(std::span<const RankedCandidate> list) {
        reserve(list.size());
        for (const RankedCandidate& e : list) push_back(e);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const RankedCandidate* data() const { return size_ <= in_place ? place_.data() : heap_.data(); }
    const RankedCandidate* begin() const { return data(); }
    const RankedCandidate* end() const { return data() + size_; }
    const RankedCandidate& operator[](std::size_t i) const { return data()[i]; }
    const RankedCandidate& front() const { return data()[0]; }
    const RankedCandidate& back() const { return data()[size_ - 1]; }

    void reserve(std::size_t n) {
        if (n > in_place) heap_.reserve(n);
    }
    void push_back(const RankedCandidate& e) {
        if (size_ < in_place) {
            place_[size_++] = e;
            return;
        }
        if (size_ == in_place) heap_.assign(place_.begin(), place_.end());
        heap_.push_back(e);
        ++size_;
    }

private:
    std::array<RankedCandidate, in_place> place_{};
    std::uint32_t size_ = 0;
    std::vector<RankedCandidate> heap_;  // all of them, past in_place
};

struct CellRanking {
    RankedEntries entries;
    std::uint16_t fallback = 0;
};

// A ranking under way; the cells ranked so far, `ranked`, grow by one cell
// at a time.
struct RankProgress {
    StageKey key;
    // The first `ranked` are paid for; with a pool, those after them were
    // ranked ahead, each where it stays, so that paying for a cell moves
    // nothing that another thread wrote.
    std::vector<std::optional<CellRanking>> results;
    SharedPalette palette;
    SharedCandidateSet candidates;
    std::uint64_t cell_charge = 0;
    std::uint64_t empty_charge = 0;
    std::uint64_t weak_edge_charge = 0;
    std::uint64_t ranked = 0;
    // What each cell of results costs once it is paid for.
    std::vector<std::uint64_t> costs{};
};

struct FrameRanking {
    std::vector<std::optional<CellRanking>> cells;  // row-major; absent is transparent
    std::uint64_t colour_count = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};
using SharedFrameRanking = std::shared_ptr<const FrameRanking>;

// A frame's finished ranking as its frame record keeps it.
struct RankedFrame {
    StageKey key;
    SharedFrameRanking ranking;
    SharedPalette palette;
};

// A ranked candidate with the glyph's atlas index; none for a uniform cell.
struct ScoredEntry {
    std::optional<std::uint64_t> atlas_index;
    RankedCandidate candidate;
};

// The bounded list every method fills.
inline constexpr std::size_t max_ranked_entries = 8;
// Favourites the bounded list does not show join it beyond the 8, at most
// this many of them, the best first: with many favourites a ranking would
// otherwise hold one entry per favourite in every cell.
inline constexpr std::size_t max_favourite_extras = 8;

// Score by IEEE total order, uniform cells first, then atlas index, fg, bg.
// Inline: the ranking compares entries for every candidate of every cell.
inline std::strong_ordering ranked_order(const ScoredEntry& a, const ScoredEntry& b) {
    if (auto c = total_order_key(a.candidate.score) <=> total_order_key(b.candidate.score); c != 0) return c;
    if (auto c = a.atlas_index.has_value() <=> b.atlas_index.has_value(); c != 0) return c;
    if (a.atlas_index) {
        if (auto c = *a.atlas_index <=> *b.atlas_index; c != 0) return c;
    }
    if (auto c = a.candidate.fg <=> b.candidate.fg; c != 0) return c;
    return a.candidate.bg <=> b.candidate.bg;
}

// Keeps the list in ranked order with at most 8 entries and no exact
// duplicates.
void insert_ranked(std::vector<ScoredEntry>& list, const ScoredEntry& entry);

std::vector<ScoredEntry> new_ranked_list();

CellRanking into_cell_ranking(std::span<const ScoredEntry> list, std::uint16_t fallback);

// The cost of ranking one cell, in hundreds of work units, rounded up: a
// candidates, b favourites, c candidate ink, d samples per cell, e colours.
std::uint64_t rank_cell_cost(const StageKey& key, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                             std::uint32_t d, std::uint64_t e);

// What building a candidate set costs for an atlas of this size.
std::uint64_t candidate_set_charge(const GlyphAtlas& atlas);

CandidateSet build_candidate_set(const GlyphAtlas& atlas, const StageKey& key);

// The cell's pixels from the adjusted samples; none for a transparent cell.
std::optional<CellPixels> gather_cell(const AdjustedGrid& adjusted, std::uint32_t column, std::uint32_t row,
                                      std::uint32_t columns, std::uint32_t width, std::uint32_t height);
// The same into a cell gathered before, whose storage it reuses; false for a
// transparent cell, which leaves the cell unfit for use.
bool gather_cell_into(const AdjustedGrid& adjusted, std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                      std::uint32_t width, std::uint32_t height, CellPixels& cell);

// The rank task of one frame: true when its ranking is finished and stored,
// false when the budget stopped it before a cell (it resumes there).
bool rank_frame(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
