/*
 * Works out what the canvas shows while a paste floats over the current layer.
 * floating_paste_layer_view gathers the layer items or effects once, and floating_paste_cell then
 * answers for one canvas cell at a time, with none where the paste changes nothing. The view
 * points to the session and holds what was true when it was built, so it must not outlive the
 * session and has to be built anew after the document, frame or layer changes.
 */
#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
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

// --- Overlay ------------------------------------------------------------

std::optional<FloatingPasteView> floating_paste_layer_view(const Session& s) {
    if (!s.floating) return std::nullopt;
    FloatingPasteView view;
    view.session = &s;
    // While a layer is edited live, a paste on that layer gets only the layer's own effects; on
    // another layer it gives no cells at all.
    if (s.live_edit_layer) {
        // Live effects are not run under a floating paste.
        if (*s.live_edit_layer == s.current_layer) {
            view.kind = PasteViewKind::EffectsOnly;
            view.effects = layer_cell_effects(s.document, s.current_layer, s.current_frame, std::nullopt);
        } else {
            view.kind = PasteViewKind::Nothing;
        }
        return view;
    }
    view.kind = PasteViewKind::Composed;
    view.items = layer_items(s.document, s.current_frame, std::nullopt, s.current_layer, nullptr);
    return view;
}

std::optional<Cell> floating_paste_cell(const FloatingPasteView& view, std::int32_t x, std::int32_t y) {
    // The paste is tested again, as it may have ended since the view was built.
    if (!view.session || !view.session->floating) return std::nullopt;
    const Session& s = *view.session;
    const FloatingPaste& p = *s.floating;
    if (!inside_canvas(s.document, x, y)) return std::nullopt;
    const CellOffset shift = layer_offset(s);
    std::int32_t lx = 0;
    std::int32_t ly = 0;
    // From canvas to layer coordinates: at a shift of 5, canvas x 12 is layer x 7. A result
    // outside 32 bits has no cell.
    if (__builtin_sub_overflow(x, shift.dx, &lx) || __builtin_sub_overflow(y, shift.dy, &ly)) return std::nullopt;
    const Grid* cel = current_cel(s);
    const std::optional<Cell> under = cel ? grid_cell(*cel, lx, ly) : std::nullopt;
    // Where the cel has no cell the paste is not shown either.
    if (!under) return std::nullopt;

    std::optional<Cell> answer;
    bool covered = false;
    // From layer to clip coordinates, in 64 bits because the difference of two 32-bit values may
    // not fit in 32: layer x 7 with the paste at 4 is clip column 3.
    const std::int64_t gx = std::int64_t{lx} - p.x;
    const std::int64_t gy = std::int64_t{ly} - p.y;
    const Clip& clip = p.content;
    if (gx >= 0 && gy >= 0 && gx < std::int64_t{clip.width} && gy < std::int64_t{clip.height} &&
        region_contains(clip.region, static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy))) {
        const std::size_t i = static_cast<std::size_t>(gy) * clip.width + static_cast<std::size_t>(gx);
        Cell cell = i < clip.cells.size() ? clip.cells[i] : Cell{};
        if (const std::optional<CellGlyph> glyph = cell.glyph();
            glyph && s.big_text_point && s.colour_picks[static_cast<std::size_t>(ColourSlot::Glyph)]) {
            // The pending pick will take the next palette index.
            cell.set_glyph(CellGlyph{glyph->id, static_cast<ColorId>(s.document.palette.size())});
        }
        // Empty clip cells are see-through and do not count as covering.
        if (cell.is_filled()) {
            covered = true;
            if (cell == *under) return std::nullopt;
            answer = cell;
        }
    }
    // A lifted piece leaves a hole: filled cells at its old place show as empty unless the paste
    // covers them. lifted_from is in layer coordinates, unlike the clip's region.
    if (!covered && p.kind == FloatingKind::Lifted && p.lifted_from && region_contains(*p.lifted_from, lx, ly) &&
        under->is_filled()) {
        answer = Cell{};
    }
    if (!answer) return std::nullopt;
    switch (view.kind) {
        case PasteViewKind::Composed:
            // The answer stands in for the current layer's cell, and the frame's layers are
            // composed around it.
            return compose_cell(s.document, view.items, s.current_frame, CellPos{x, y},
                                CellOverride{s.current_layer, *answer});
        case PasteViewKind::EffectsOnly: return view.effects ? apply_cell_effects(*view.effects, *answer) : *answer;
        case PasteViewKind::Nothing: return std::nullopt;
    }
    text::fail();
}

}  // namespace quillmere::core
