/*
 * Works out what a filter does to cels, to show it or to write it. The session holds the one
 * filter in filter_preview: start_filter sets it, set_filter_params changes its values, and
 * cancel_filter or an accepted apply_filter clears it. Preview and Apply both pass
 * check_filter_target, build a ColourOp from the values and run filtered_cells, so both find the
 * changed cells the same way. The preview covers a rectangle of the current cel, while Apply takes
 * whole cels and records them as one edit.
 */
#include "quillmere_core/session/filters.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"

namespace quillmere::core {
namespace {

bool is_filter_kind(EffectKind kind) {
    return kind == EffectKind::Hue || kind == EffectKind::Levels || kind == EffectKind::ReplaceColor ||
           kind == EffectKind::ReplaceGlyph;
}

bool values_fit(const EffectValues& values, EffectKind kind) {
    const auto params = effect_params(kind);
    // The counts must agree before the loop, which uses one index for both lists; values are
    // matched to parameters by position.
    if (values.kind != kind || values.values.size() != params.size()) return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (!param_matches(params[i], values.values[i])) return false;
    }
    return true;
}

// Needs a filter in preview and a drawing with a font, as both are dereferenced. Callers test for
// them first.
ColourOp filter_colour_op(const Session& s) {
    const FilterPreview& filter = *s.filter_preview;
    return colour_op_for_effect(filter.values.kind, filter.values, s.document.palette, *drawing_font(s));
}

// The rectangle of a cel the filter reaches: the cells of the rectangle inside
// the cel and inside the selection's rectangle; the mask is tested per cell.
struct Reach {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;   // exclusive
    std::int64_t bottom = 0;  // exclusive
};

Reach filter_reach(const Session& s, const Grid& cel, CellRect rect) {
    // Sums are taken in 64 bits, so a rectangle near the 32-bit limit does not wrap. In a cel 10
    // wide, a rectangle at x -2 of width 6 gives 0 to 4; a selection at x 3 of width 20 narrows
    // that to the single column 3. Where nothing overlaps, an end is not above its start and the
    // loops over the reach do not run.
    Reach r{std::max<std::int64_t>(rect.x, 0), std::max<std::int64_t>(rect.y, 0),
            std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, cel.width()),
            std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, cel.height())};
    if (const std::optional<Region>& sel = s.selection) {
        r.left = std::max<std::int64_t>(r.left, sel->x);
        r.top = std::max<std::int64_t>(r.top, sel->y);
        r.right = std::min<std::int64_t>(r.right, std::int64_t{sel->x} + sel->width);
        r.bottom = std::min<std::int64_t>(r.bottom, std::int64_t{sel->y} + sel->height);
    }
    return r;
}

CellRect whole_cel(const Grid& cel) { return {0, 0, cel.width(), cel.height()}; }

// The changed cells of the cel within the reach, row by row.
std::vector<PlacedCell> filtered_cells(const Session& s, const ColourOp& op, const Grid& cel, CellRect rect) {
    std::vector<PlacedCell> out;
    if (!colour_op_changes(op)) return out;
    const Reach r = filter_reach(s, cel, rect);
    const std::span<const Cell> cells = cel.cells();
    for (std::int64_t y = r.top; y < r.bottom; ++y) {
        for (std::int64_t x = r.left; x < r.right; ++x) {
            const auto cx = static_cast<std::int32_t>(x);
            const auto cy = static_cast<std::int32_t>(y);
            if (s.selection && !region_contains(*s.selection, cx, cy)) continue;
            const Cell& old = cells[static_cast<std::size_t>(y) * cel.width() + static_cast<std::size_t>(x)];
            const Cell changed = apply_colour_op(op, old);
            if (!(changed == old)) out.push_back({cx, cy, changed});
        }
    }
    return out;
}

// Many changed cells cost less as a whole new cel than as a list.
Op cel_filter_op(std::uint64_t layer, std::uint64_t frame, const Grid& cel, std::vector<PlacedCell> changed) {
    const std::uint64_t count = std::uint64_t{cel.width()} * cel.height();
    // Whole-number division: a cel of 10 by 10 gives 500 / 7 = 71, so 71 changed cells are still
    // written as a list and 72 replace the cel. The new cel starts as a copy, which keeps the
    // unchanged cells.
    if (changed.size() > 5 * count / 7) {
        std::vector<Cell> cells(cel.cells().begin(), cel.cells().end());
        for (const PlacedCell& c : changed) {
            cells[static_cast<std::size_t>(c.y) * cel.width() + static_cast<std::size_t>(c.x)] = c.cell;
        }
        return ReplaceCel{layer, frame, grid_from_cells(cel.width(), cel.height(), std::move(cells))};
    }
    SetCells op{layer, frame, {}};
    op.entries.reserve(changed.size());
    for (const PlacedCell& c : changed) op.entries.push_back(CellEntry{c.cell, c.x, c.y});
    return op;
}

// One Op per distinct cel of the current layer in the frames reached, at the
// first frame that shows it.
std::vector<Op> filter_ops(const Session& s, const ColourOp& op) {
    std::vector<Op> ops;
    if (!colour_op_changes(op)) return ops;
    const Document& d = s.document;
    const std::uint64_t layer = s.current_layer;
    const bool every_frame = s.filter_preview->all_frames;
    const std::uint64_t first = every_frame ? 0 : s.current_frame;
    // A current frame past the end gives an empty range: with 5 frames and current frame 7, it
    // runs from 7 to 5 and no Op is made.
    const std::uint64_t end =
        every_frame ? d.frames.size() : std::min<std::uint64_t>(s.current_frame + 1, d.frames.size());
    std::set<std::uint32_t> visited;
    for (std::uint64_t frame = first; frame < end; ++frame) {
        const std::optional<std::uint32_t> id = slot_cel(d, layer, frame);
        // Cels are told apart by id over the whole range, not only between neighbours: ids 3, 3,
        // 5, 3 are filtered at frames 0 and 2.
        if (!id || !visited.insert(*id).second) continue;
        const Grid* cel = cel_at(d, layer, frame);
        if (!cel) continue;
        std::vector<PlacedCell> changed = filtered_cells(s, op, *cel, whole_cel(*cel));
        if (!changed.empty()) ops.push_back(cel_filter_op(layer, frame, *cel, std::move(changed)));
    }
    return ops;
}

FilterRefusal refuse(Session& s, FilterRefusal refusal) {
    if (refusal) raise_notice(s, *refusal);
    return refusal;
}

}  // namespace

bool start_filter(Session& s, EffectKind kind) {
    if (!is_filter_kind(kind)) return false;
    EffectValues values;
    values.kind = kind;
    // Defaults go in by parameter order, the order values_fit later checks against. A filter
    // already in preview is replaced.
    for (const ParamDescriptor& d : effect_params(kind)) values.values.push_back(param_default(d));
    s.filter_preview = FilterPreview{std::move(values), false};
    return true;
}

void cancel_filter(Session& s) { s.filter_preview.reset(); }

bool set_filter_params(Session& s, const EffectValues& values) {
    // The kind is compared with the previewed one, so new values cannot switch the filter to
    // another kind. Refused values leave the preview as it was.
    if (!s.filter_preview || !values_fit(values, s.filter_preview->values.kind)) return false;
    EffectValues accepted = values;
    for (ParamValue& value : accepted.values) {
        // With a palette of 16 colours, index 15 stays and 16 becomes 0.
        if (auto* colour = std::get_if<ColorParam>(&value);
            colour && colour->color >= s.document.palette.size()) {
            colour->color = 0;
        }
    }
    s.filter_preview->values = std::move(accepted);
    return true;
}

FilterRefusal check_filter_target(const Session& s) {
    // No filter gives no refusal, so an empty result alone does not mean there is something to
    // apply.
    if (!s.filter_preview) return std::nullopt;
    const Document& d = s.document;
    if (s.current_layer >= d.layers.size() || !layer_editable(d, s.current_layer)) {
        return NoticeKind::FilterLayerLocked;
    }
    const FontHandle& font = drawing_font(s);
    for (const ParamValue& value : s.filter_preview->values.values) {
        const auto* glyph = std::get_if<GlyphParam>(&value);
        // A glyph parameter left unset passes. With a glyph chosen, a missing font counts as a
        // missing glyph; without one, a drawing lacking a font gets through, which is why callers
        // test the font themselves.
        if (glyph && glyph->glyph && !(font && has_glyph(*font, *glyph->glyph))) {
            return NoticeKind::FilterGlyphMissing;
        }
    }
    return std::nullopt;
}

std::vector<PlacedCell> filter_preview_cells(const Session& s, CellRect rect) {
    // A refusal only empties the preview here; the notice is left to apply_filter.
    if (!s.filter_preview || check_filter_target(s) || !drawing_font(s)) return {};
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    if (!cel) return {};
    return filtered_cells(s, filter_colour_op(s), *cel, rect);
}

FilterRefusal apply_filter(Session& s) {
    if (!s.filter_preview) return std::nullopt;
    // Checked before settling, so a refused filter leaves pending work pending, and again after
    // it, since settling can change the drawing the first check looked at.
    if (FilterRefusal refusal = check_filter_target(s)) return refuse(s, refusal);
    settle_pending(s);
    if (FilterRefusal refusal = check_filter_target(s)) return refuse(s, refusal);
    if (!drawing_font(s)) text::fail("a drawing without a font");

    // The Ops are built while the preview still exists, because both calls read it. A filter that
    // changes no cell ends the preview without recording an edit.
    std::vector<Op> ops = filter_ops(s, filter_colour_op(s));
    s.filter_preview.reset();
    if (ops.empty()) return std::nullopt;
    const ViewTarget view = CelView{s.current_layer, s.current_frame};
    (void)record_edit(
        s,
        [&] {
            // The first Op refused stops the rest. The Ops are moved out of the list, so this body
            // can run only once.
            for (Op& op : ops) {
                if (!apply_op_recorded(s, std::move(op))) break;
            }
        },
        view);
    return std::nullopt;
}

}  // namespace quillmere::core
