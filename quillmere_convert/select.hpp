#pragma once
// The final selection: one shade per cell from its ranked candidates,
// skipping banned glyphs, letting a favourite win when nearly as good,
// spreading near-equal candidates by a deterministic draw per cell, then
// applying the user's replacement rules in order.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/rank.hpp"
#include "quillmere_convert/settings.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;

// What a cell shows: its background only, a glyph on its background, or
// nothing (a transparent cell that stays empty).
enum class ShadeKind : std::uint32_t { background = 0, glyph = 1, nothing = 2 };

// Colours are indices into the table the frame was ranked with.
struct Shade {
    ShadeKind kind = ShadeKind::nothing;
    GlyphId glyph = 0;
    std::uint16_t ink = 0;
    std::uint16_t background = 0;

    // Only what the kind shows counts.
    friend bool operator==(const Shade& a, const Shade& b);
};

Shade background_shade(std::uint16_t background);
Shade glyph_shade(GlyphId glyph, std::uint16_t ink, std::uint16_t background);

// Turns every cell of one shade into another; neither is ShadeKind::nothing.
struct Replacement {
    Shade from;
    Shade to;
    friend bool operator==(const Replacement&, const Replacement&) = default;
};

struct SelectionPass {
    std::vector<std::uint8_t> valid;  // one per replacement
    std::vector<Shade> shades;        // row-major, chosen so far
    std::vector<std::uint32_t> counts;
};

struct FrameShades {
    std::vector<Shade> shades;
    std::vector<std::uint32_t> counts;  // cells changed by each replacement
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

// What the selection takes from the settings; it refers to the caller's
// sets and list.
struct SelectOptions {
    const GlyphSet& banned;
    const GlyphSet& favourites;
    std::span<const Replacement> replacements;
    std::uint32_t seed = 0;
    std::uint8_t variants = 0;  // above 100 counts as 100
};

SelectionPass start_selection(const FrameRanking& ranking, std::span<const Replacement> replacements);

// Appends the shade of the next cell; does nothing once every cell has one.
void select_cell(SelectionPass& pass, const FrameRanking& ranking, const SelectOptions& options);

FrameShades finish_selection(SelectionPass pass, const FrameRanking& ranking);

// A whole frame in one go, as the preview does it; the cells shared out
// over the pool when one is given.
FrameShades select_frame(const FrameRanking& ranking, const SelectOptions& options,
                         core::WorkerPool* pool = nullptr);

// The (column, row) of every cell showing the shade, row-major.
std::vector<std::pair<std::uint32_t, std::uint32_t>> shade_cells(const FrameShades& selection, const Shade& shade);

// The list with the rule appended, unless it changes nothing or repeats the
// last rule.
std::vector<Replacement> push_replacement(const std::vector<Replacement>& list, const Replacement& rule);

// The select task of one frame during the apply.
bool run_select_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
