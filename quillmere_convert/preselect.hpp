#pragma once
// The Shape method's cheap first pass: every candidate scored by how far its
// bitmap is from the cell's two-colour split and how far its ink is from the
// cell's share of ink, keeping the K best for the exact ranking.
#include <cstdint>
#include <span>
#include <vector>

#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/glyphs.hpp"
#include "quillmere_convert/rank.hpp"

namespace quillmere::convert {

// At most k atlas indices, best score first; x weighs ink balance against
// shape mismatch.
std::vector<std::uint64_t> preselect(CellPixels& cell, std::span<const std::uint64_t> candidates, std::uint64_t k,
                                     const PaletteTable& palette, const GlyphAtlas& atlas, float x);

// The same with the candidates' inks as floats, worked out once for a
// candidate list rather than for every cell.
std::vector<std::uint64_t> preselect(CellPixels& cell, std::span<const std::uint64_t> candidates,
                                     std::span<const float> inks, std::uint64_t k, const PaletteTable& palette,
                                     const GlyphAtlas& atlas, float x);
std::vector<float> candidate_inks(const GlyphAtlas& atlas, std::span<const std::uint64_t> candidates);

// Room for one cell's preselection that whoever ranks many cells keeps from
// cell to cell, so that preselecting allocates nothing once it has grown.
struct PreselectRoom {
    std::vector<std::uint32_t> mismatches;
    std::vector<std::uint32_t> scores;  // total order keys
    std::vector<std::uint8_t> buckets;  // of the scores, as the selection spreads them
    std::vector<std::uint64_t> drawable;
    std::vector<std::uint32_t> below;  // positions of the buckets before the k-th pair's
    std::vector<std::uint32_t> edge;   // positions in the k-th pair's bucket
    std::vector<std::uint64_t> best;  // (score, atlas index) pair keys, the first `chosen` of them
    std::size_t chosen = 0;
    std::vector<std::uint64_t> kept;
};

// The atlas indices preselect gives, in no particular order (the exact
// ranking does not depend on it), held by the room. `bits` may hold the
// candidates' bitmaps one after the other, in their order, as a candidate
// set keeps them.
std::span<const std::uint64_t> preselect_set(CellPixels& cell, std::span<const std::uint64_t> candidates,
                                             std::span<const float> inks, std::uint64_t k,
                                             const PaletteTable& palette, const GlyphAtlas& atlas, float x,
                                             PreselectRoom& room, std::span<const std::uint64_t> bits = {});

}  // namespace quillmere::convert
