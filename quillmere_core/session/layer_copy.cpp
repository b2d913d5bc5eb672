#include "quillmere_core/session/layer_copy.hpp"

#include <optional>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"

namespace quillmere::core {
namespace {

// The entries inside the current layer's cel at the current frame, with the
// cell each one writes; none on a layer that may not be edited or without a
// cel. A later entry of a position wins.
std::optional<Op> write_cells(const Session& s, std::span<const PlacedCell> cells, bool empty) {
    const Document& d = s.document;
    if (s.current_layer >= d.layers.size() || !layer_editable(d, s.current_layer)) return std::nullopt;
    const Grid* cel = cel_at(d, s.current_layer, s.current_frame);
    if (!cel) return std::nullopt;
    CellMap wanted;
    for (const PlacedCell& c : cells) {
        if (c.x < 0 || c.y < 0 || std::uint32_t(c.x) >= cel->width() || std::uint32_t(c.y) >= cel->height()) {
            continue;
        }
        wanted[CellPos{c.x, c.y}] = empty ? Cell{} : c.cell;
    }
    SetCells op{s.current_layer, s.current_frame, {}};
    ChangedCellWalk walk = changed_cells(wanted, *cel);
    while (std::optional<PlacedCell> changed = next_changed_cell(walk)) {
        op.entries.push_back(CellEntry{changed->cell, changed->x, changed->y});
    }
    if (op.entries.empty()) return std::nullopt;
    return op;
}

}  // namespace

void cells_to_new_layer(Session& s, bool cut, std::span<const PlacedCell> cells) {
    // A refused layer would put the cut cells straight back: then nothing is
    // emptied, so that no step of two cancelling Ops is left.
    const Document& d = s.document;
    const bool layer_fits = canvas_cells(d.layers.size() + 1, d.frames.size(), d.width, d.height) <= s.cell_limit;
    // Emptying, the new layer and the writing are one step: undo gives back
    // the source and drops the layer at once.
    (void)record_edit(s, [&] {
        if (cut && layer_fits) {
            if (std::optional<Op> emptied = write_cells(s, cells, true))
                (void)apply_edit(s, std::move(*emptied));
        }
        (void)add_layer(s);
        if (std::optional<Op> written = write_cells(s, cells, false))
            (void)apply_edit(s, std::move(*written));
    });
}

}  // namespace quillmere::core
