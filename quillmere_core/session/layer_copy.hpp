#pragma once
// Layer via copy and layer via cut: the selected cells of the current cel
// go onto a new layer above the current one; a cut also empties them in the
// source. The whole move is one undo step.
#include <span>

#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Positions are canvas cells; those outside the cel are skipped. With cut,
// the cells are emptied first, on an editable source only. When the cell
// limit refuses the new layer, the cells are written back into the current
// layer, which is still the source.
void cells_to_new_layer(Session& session, bool cut, std::span<const PlacedCell> cells);

}  // namespace quillmere::core
