#pragma once
// The four ways of ranking a cell's glyphs: Shape (the split of the cell
// into two colours, preselected then ranked exactly), Density (ink as dark
// as the cell), Edges (ink along the strong edges) and Blocks (block
// elements ranked exactly).
#include <cstdint>

#include "quillmere_convert/adjust.hpp"
#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/glyphs.hpp"
#include "quillmere_convert/preselect.hpp"
#include "quillmere_convert/rank.hpp"
#include "quillmere_convert/settings.hpp"

namespace quillmere::convert {

struct MethodRanking {
    CellRanking ranking;
    bool weak = false;  // an Edges cell below the edge threshold
};

struct CellPlace {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    std::uint32_t columns = 0;
};

// The rankings may change the cell (its dither offset, split and colour
// lists). Room kept from cell to cell saves the preselection's allocations.
MethodRanking rank_shape(CellPixels& cell, const CandidateSet& set, const StageKey& key, const PaletteTable& palette,
                         const GlyphAtlas& atlas, CellPlace place, PreselectRoom* room = nullptr);
MethodRanking rank_density(CellPixels& cell, const CandidateSet& set, const StageKey& key,
                           const PaletteTable& palette, const GlyphAtlas& atlas, CellPlace place);
// The edge map must be done.
MethodRanking rank_edges(const CellPixels& cell, const CandidateSet& set, const StageKey& key,
                         const PaletteTable& palette, const GlyphAtlas& atlas, const EdgeMap* edges, CellPlace place);
MethodRanking rank_blocks(CellPixels& cell, const CandidateSet& set, const StageKey& key, const PaletteTable& palette,
                          const GlyphAtlas& atlas, CellPlace place);

// The ranking of the key's method.
MethodRanking rank_cell_by_method(CellPixels& cell, const CandidateSet& set, const StageKey& key,
                                  const PaletteTable& palette, const GlyphAtlas& atlas, const EdgeMap* edges,
                                  std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                                  PreselectRoom* room = nullptr);

}  // namespace quillmere::convert
