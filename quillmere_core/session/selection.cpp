/*
 * Changes the selection and runs the commands that work on the cells under it. Commands that write
 * cells collect the wanted cells first, reduce them to one Op and hand it to apply_edit, so
 * nothing is recorded when no Op results. A floating paste takes precedence over the selection:
 * depending on the command it is dropped, set down, moved or copied before the selection itself is
 * looked at. Changes to the selection raise the session's revision, and lifting also raises
 * floating_revision.
 */
#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <span>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_copy.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection_parts.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {

using namespace selection_parts;

// Cells outside the cel, or equal to what it already holds, are left out, so callers need not clip
// or compare. None, rather than an empty Op, tells them that there is nothing to apply.
std::optional<Op> selection_parts::set_cells_op(const Session& s, std::span<const PlacedCell> wanted) {
    const Grid* cel = current_cel(s);
    if (!cel) return std::nullopt;
    SetCells op{s.current_layer, s.current_frame, {}};
    const std::span<const Cell> cells = cel->cells();
    for (const PlacedCell& want : wanted) {
        if (want.x < 0 || want.y < 0 || std::uint32_t(want.x) >= cel->width() || std::uint32_t(want.y) >= cel->height())
            continue;
        if (cells[std::size_t(want.y) * cel->width() + std::size_t(want.x)] == want.cell) continue;
        op.entries.push_back(CellEntry{want.cell, want.x, want.y});
    }
    if (op.entries.empty()) return std::nullopt;
    return op;
}

// The selection goes, kept for reselect.
void selection_parts::keep_and_clear_selection(Session& s) {
    // Returning early keeps the earlier previous_selection; otherwise a second deselect would
    // overwrite it with none.
    if (!s.selection) return;
    s.previous_selection = std::exchange(s.selection, std::nullopt);
    ++s.revision;
}

void set_selection(Session& s, std::optional<Region> region) {
    if (region) {
        // Summed in 64 bits, since x plus width may not fit in 32. On a canvas 80 wide, x = 70
        // with width 20 gives right = 90, so the region is clipped; one wholly inside is stored as
        // given.
        const std::int64_t right = std::int64_t{region->x} + region->width;
        const std::int64_t bottom = std::int64_t{region->y} + region->height;
        if (region->x < 0 || region->y < 0 || right > s.document.width || bottom > s.document.height) {
            region = clip_region(*region, s.document.width, s.document.height);
        }
    }
    s.selection = std::move(region);
    ++s.revision;
}

// --- Selection commands -------------------------------------------------

void select_all(Session& s) {
    drop_floating_paste(s);
    set_selection(s, canvas_region(s.document));
}


void deselect(Session& s) {
    if (drop_floating_paste(s)) return;
    keep_and_clear_selection(s);
}

void invert_selection(Session& s) {
    drop_floating_paste(s);
    const Region canvas = canvas_region(s.document);
    // No selection counts as an empty one, so its inverse is the whole canvas.
    if (!s.selection) {
        set_selection(s, canvas);
        return;
    }
    std::optional<Region> rest = region_without(canvas, *s.selection);
    // The whole canvas was selected, so nothing remains; the old selection stays available to
    // reselect.
    if (!rest) {
        keep_and_clear_selection(s);
        return;
    }
    set_selection(s, std::move(rest));
}

void reselect(Session& s) {
    if (!s.previous_selection) return;
    // Copied before the paste is dropped, so the region to restore does not depend on what the
    // drop does to the session. previous_selection is not cleared here.
    std::optional<Region> kept = s.previous_selection;
    drop_floating_paste(s);
    set_selection(s, std::move(kept));
}

void delete_selected_cells(Session& s) {
    // Deleting while a paste floats discards the paste.
    if (drop_floating_paste(s)) return;
    // The selection stays after its cells are emptied. Cells that are already empty produce no
    // entries, so deleting over a blank area adds no undo step.
    if (!s.selection || !current_editable(s) || !current_cel(s)) return;
    std::vector<PlacedCell> emptied;
    RegionPointWalk walk = region_points(*s.selection);
    while (std::optional<CellPos> at = next_region_point(walk)) emptied.push_back(PlacedCell{at->x, at->y, Cell{}});
    if (std::optional<Op> op = set_cells_op(s, emptied)) (void)apply_edit(s, std::move(*op));
}

void fill_selection(Session& s) {
    // A paste the layer refused keeps floating over the selection: no fill under it.
    if (set_floating_down(s) != SetDown::Nothing && s.floating) return;
    // Checked after the set-down, because that makes the paste's shape the selection, which is
    // then what gets filled.
    if (!current_editable(s) || !s.selection) return;
    commit_palette_edit(s);
    std::vector<StrokeCell> cells;
    RegionPointWalk walk = region_points(*s.selection);
    while (std::optional<CellPos> at = next_region_point(walk)) cells.push_back(StrokeCell{*at, 0});
    const BrushVariants brush = brush_variants(s, cells);
    if (std::optional<Op> op = paint_cells(s, s.current_frame, cells, brush)) (void)apply_edit(s, std::move(*op));
}

void nudge_selection(Session& s, std::int32_t dx, std::int32_t dy) {
    if (!current_editable(s) || (dx == 0 && dy == 0)) return;
    // Moving a paste only changes its offset; the cel is not written until the paste is set down.
    if (s.floating) {
        move_floating_paste(s, dx, dy);
        return;
    }
    if (!s.selection) return;
    // Lifted, moved and set down at once: one undo step, and the selection
    // follows the cells.
    place_floating_paste_at(s, s.selection->x, s.selection->y);
    // Nothing was lifted, for example because there is no cel here, so there is nothing to move.
    if (!s.floating) return;
    move_floating_paste(s, dx, dy);
    // If the set-down is refused, the lifted cells keep floating at the moved position.
    set_floating_down(s);
}

void copy_selection(Session& s) {
    std::optional<Clip> copied;
    if (s.floating) {
        copied = s.floating->content;
    } else {
        copied = lift_selected_cells(s);
    }
    if (copied) s.clip = std::move(copied);
}

void cut_selection(Session& s) {
    // With a floating paste, its content is copied and the delete then only drops the paste,
    // leaving the cel alone. On a locked layer the copy still happens and the delete does nothing.
    copy_selection(s);
    delete_selected_cells(s);
}

std::expected<void, DocumentError> layer_via_copy(Session& s, bool cut) {
    // Set down first, so that the pasted cells are in the cel and their shape is the selection
    // that gets copied.
    set_floating_down(s);
    if (!s.selection) return {};
    const Region region = *s.selection;
    // Only cutting changes the source, so a plain copy also works from a layer that cannot be
    // edited. This and the other early exits report success with nothing copied.
    if (cut && !current_editable(s)) return {};
    const Grid* cel = current_cel(s);
    if (!cel) return {};
    std::vector<PlacedCell> cells;
    RegionCellWalk walk = region_cells(*cel, region);
    while (std::optional<PlacedCell> cell = next_region_grid_cell(walk)) cells.push_back(*cell);

    const Document& d = s.document;
    // Counted as if the new layer existed: 3 layers are checked as 4. Reaching the limit exactly
    // is allowed, and a refusal comes before the layer is made or the source is emptied.
    const std::uint64_t needed = canvas_cells(d.layers.size() + 1, d.frames.size(), d.width, d.height);
    if (needed > s.cell_limit) {
        raise_notice(s, NoticeKind::TooManyCells, needed, s.cell_limit);
        return std::unexpected(DocumentError::too_many_cells(needed, s.cell_limit));
    }
    cells_to_new_layer(s, cut, cells);
    // Puts back the region copied at the start, so the same cells are selected whatever making the
    // layer did to the selection.
    set_selection(s, region);
    return {};
}

std::optional<Clip> lift_selected_cells(const Session& s) {
    if (!s.selection) return std::nullopt;
    const Grid* cel = current_cel(s);
    if (!cel) return std::nullopt;
    const Region& sel = *s.selection;
    Clip clip;
    clip.cells.reserve(std::size_t{sel.width} * sel.height);
    // Every cell under the rectangle, masked or not: the shape says which belong.
    if (sel.x >= 0 && sel.y >= 0 && std::uint64_t{static_cast<std::uint32_t>(sel.x)} + sel.width <= cel->width() &&
        std::uint64_t{static_cast<std::uint32_t>(sel.y)} + sel.height <= cel->height()) {
        // Inside the cel, as a selection always is: whole rows at a time,
        // for a selection of a million cells is lifted while the pointer waits.
        const std::span<const Cell> cells = cel->cells();
        for (std::uint32_t r = 0; r < sel.height; ++r) {
            // The row's first cell in the row-major cel: for a cel 80 wide and a selection at (10,
            // 2), row r = 1 starts at (2 + 1) * 80 + 10 = 250.
            const auto row = cells.begin() + static_cast<std::ptrdiff_t>(
                                                 (std::size_t{static_cast<std::uint32_t>(sel.y)} + r) * cel->width() +
                                                 static_cast<std::uint32_t>(sel.x));
            clip.cells.insert(clip.cells.end(), row, row + sel.width);
        }
    } else {
        // The null mask makes the walk cover the full rectangle; the selection's own mask goes
        // into clip.region instead.
        RegionCutWalk walk = region_cut(*cel, Region{nullptr, sel.x, sel.y, sel.width, sel.height}, sel.width,
                                        sel.height, sel.x, sel.y);
        while (std::optional<Cell> cell = next_region_cell(walk)) clip.cells.push_back(*cell);
    }
    clip.font = drawing_font(s);
    // The shape is stored relative to the clip's top-left, so placed_shape only has to add the
    // paste's offset to find it on the canvas.
    clip.region = Region{sel.mask, 0, 0, sel.width, sel.height};
    clip.width = sel.width;
    clip.height = sel.height;
    return clip;
}

void lift_selection(Session& s) {
    if (!s.selection) return;
    const Region selection = *s.selection;
    std::optional<Clip> clip = lift_selected_cells(s);
    if (!clip) return;
    if (s.floating) s.text_notice.reset();
    // The source region is kept beside the content, and the offset starts at the selection's
    // corner, so an unmoved lift lies exactly over the cells it came from. A paste that was
    // already floating is replaced.
    s.floating = FloatingPaste{FloatingKind::Lifted, selection, std::move(*clip), std::nullopt, selection.x,
                               selection.y, std::nullopt};
    ++s.revision;
    ++s.floating_revision;
}

void select_press(Session& s, std::int32_t x, std::int32_t y) {
    const ToolStroke* stroke = running_stroke(s);
    if (!stroke) return;
    const SelectCombine combine = stroke->combine;
    switch (stroke->select_mode) {
        case SelectMode::MagicWand: {
            std::optional<Region> found;
            const Grid* cel = current_cel(s);
            // Without a cel, or where the press hits no cell of it, nothing is found, but the
            // combination below still runs with an empty result.
            const std::optional<Cell> start = cel ? grid_cell(*cel, x, y) : std::nullopt;
            // Only the channels switched on for writing take part in the match, so the wand
            // follows the same switches as the brush.
            if (start) {
                const MatchChannels channels = match_channels(s.write_glyph, s.write_colour, s.write_background);
                found = s.fill_everywhere ? matching_region(*cel, *start, channels)
                                          : flood_region(*cel, x, y, channels);
            }
            set_selection(s, combine_regions(s.selection, std::move(found), combine));
            return;
        }
        case SelectMode::Rectangle:
        case SelectMode::Lasso:
            if (combine == SelectCombine::Replace) {
                // Clears through set_selection rather than keep_and_clear_selection, so a press
                // that starts a new selection does not change what reselect brings back.
                set_selection(s, std::nullopt);
            } else if (stroke->select_mode == SelectMode::Rectangle) {
                update_rect_selection_preview(s);
            }
            return;
    }
}

// Answers from the first that applies: the floating paste, the select gesture in progress, the
// stored selection. The session is not changed, so a gesture can be shown before it takes effect.
std::optional<Region> selection_bounds(const Session& s) {
    if (s.floating) return placed_shape(*s.floating);
    const ToolStroke* stroke = running_stroke(s);
    if (!stroke || stroke->tool != Tool::Select) return s.selection;
    if (stroke->selection_move) {
        if (!s.selection || !current_editable(s)) return s.selection;
        // Shows the selection shifted by the pointer's travel: a press at (5, 5) now at (8, 4)
        // shifts it by (3, -1). The subtraction saturates instead of overflowing.
        return shifted(*s.selection, saturating_sub(stroke->last_point.x, stroke->press.x),
                       saturating_sub(stroke->last_point.y, stroke->press.y));
    }
    if (stroke->select_mode != SelectMode::Rectangle) return s.selection;
    if (stroke->combine != SelectCombine::Replace) return stroke->selection_preview;
    const CellPos a = stroke->press;
    const CellPos b = stroke->last_point;
    // Both corners belong to the rectangle, in whichever direction the drag went. From (12, 3) to
    // (-2, 7) on an 80x25 canvas, the columns are 0 to 12 and the rows 3 to 7, so the region is 13
    // by 5.
    const std::int64_t left = std::max<std::int64_t>(std::min(a.x, b.x), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(a.x, b.x), std::int64_t{s.document.width} - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(a.y, b.y), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(a.y, b.y), std::int64_t{s.document.height} - 1);
    // A drag that lies wholly beyond one edge crosses over after limiting: columns -5 to -2 give
    // left = 0 and right = -2, hence no region.
    if (right < left || bottom < top) return std::nullopt;
    return rect_region(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                       static_cast<std::uint32_t>(right - left + 1), static_cast<std::uint32_t>(bottom - top + 1));
}

bool can_transform_selection(const Session& s) {
    // A running stroke or text being typed rules out a transform even when there is something to
    // turn.
    return (s.selection || s.floating) && current_editable(s) && !running_stroke(s) && !typing_text(s);
}

}  // namespace quillmere::core
