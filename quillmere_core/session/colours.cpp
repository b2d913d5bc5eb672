/*
 * Keeps the brush colours in step with the palette. A slot holds a palette index in the brush and
 * perhaps a pending pick, which takes precedence until it is settled. Painting goes through
 * brush_cell, which works out which picks the cells would use and has just those turned into
 * indices. The live palette edit is committed through the history, and after the palette shrinks
 * the indices past its end are mended from saved colours.
 */
#include "quillmere_core/session/colours.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/history.hpp"

namespace quillmere::core {
namespace {

std::optional<Rgb>& pick(Session& s, ColourSlot slot) { return s.colour_picks[static_cast<std::size_t>(slot)]; }

bool cell_past_palette(const Cell& cell, std::size_t length) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    return (glyph && glyph->color >= length) || (background && *background >= length);
}

}  // namespace

// None stands for an index past the palette as well as for a brush without background.
std::optional<Rgb> brush_color(const Session& s, ColourSlot slot) {
    if (const auto& picked = s.colour_picks[static_cast<std::size_t>(slot)]) return picked;
    const Palette& palette = s.document.palette;
    if (slot == ColourSlot::Glyph) {
        if (s.brush.glyph_colour >= palette.size()) return std::nullopt;
        return palette[s.brush.glyph_colour];
    }
    if (!s.brush.background || *s.brush.background >= palette.size()) return std::nullopt;
    return palette[*s.brush.background];
}

void pick_palette_color(Session& s, ColourSlot slot, Rgb rgb) {
    const auto index = palette_index(s.document.palette, rgb);
    if (!index) {
        pick(s, slot) = rgb;
        return;
    }
    if (slot == ColourSlot::Glyph) s.brush.glyph_colour = *index;
    else s.brush.background = *index;
    // A pick left here would go on hiding the index just chosen.
    pick(s, slot).reset();
}

void pick_default_colors(Session& s) {
    constexpr Rgb white{255, 255, 255};
    if (const auto index = palette_index(s.document.palette, white)) {
        s.brush.glyph_colour = *index;
        pick(s, ColourSlot::Glyph).reset();
    } else {
        pick(s, ColourSlot::Glyph) = white;
    }
    s.brush.background.reset();
    pick(s, ColourSlot::Background).reset();
}

void settle_colour_picks(Session& s, bool glyph_colour_needed, bool background_needed) {
    // On a layer that may not be edited the picks stay pending, so the palette does not grow for a
    // stroke that cannot land.
    if (!layer_editable(s.document, s.current_layer)) return;
    if (glyph_colour_needed) {
        if (const auto rgb = std::exchange(pick(s, ColourSlot::Glyph), std::nullopt)) {
            s.brush.glyph_colour = find_or_add_color(s, *rgb);
        }
    }
    if (background_needed) {
        if (const auto rgb = std::exchange(pick(s, ColourSlot::Background), std::nullopt)) {
            s.brush.background = find_or_add_color(s, *rgb);
        }
    }
}

// Positions outside the cel, or a missing cel, leave the picks pending. The result then still
// carries the old brush indices.
PaintCell brush_cell(Session& s, std::span<const CellPos> cells, std::optional<GlyphId> glyph) {
    bool glyph_colour_needed = false;
    bool background_needed = false;
    if (const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame)) {
        for (const CellPos& at : cells) {
            const auto cell = grid_cell(*cel, at.x, at.y);
            if (!cell) continue;
            background_needed = background_needed || s.write_background;
            // With colour writing on, the glyph colour counts when a glyph is written or, with
            // glyph writing off, when the cell already has one. With it off, only a new glyph in
            // an empty cell needs a colour, as it has none to keep.
            const bool recolours = s.write_glyph ? glyph.has_value() : cell->has_glyph();
            const bool new_glyph = s.write_glyph && glyph && !cell->has_glyph();
            if (s.write_colour ? recolours : new_glyph) glyph_colour_needed = true;
        }
    }
    settle_colour_picks(s, glyph_colour_needed, background_needed);
    return PaintCell{glyph, s.brush.background, s.brush.glyph_colour};
}

void commit_palette_edit(Session& s) {
    // A compound edit being rolled back takes nothing more; the edit stays live.
    if (s.recording && s.refusal) return;
    const std::optional<PendingPaletteEdit> edit = std::exchange(s.pending_palette_edit, std::nullopt);
    if (!edit || edit->index >= s.document.palette.size()) return;
    Rgb& entry = s.document.palette[edit->index];
    // The entry already shows the edited colour. The original goes back first so that SetColor
    // starts from it: an entry dragged from red 255 to 200 returns to 255, then the edit sets 200
    // and undo has 255 to return to.
    const Rgb edited = std::exchange(entry, edit->original);
    // The index was just checked: the palette cannot refuse it.
    apply_edit_or_fail(s, SetColor{edit->index, edited.red, edited.green, edited.blue});
}

// Saved colours come as RGB because an index past the end no longer names anything. If the palette
// shrinks from 16 to 12 and the brush held 14, the saved colour is looked up among the 12, and
// becomes a pending pick when it is not there. Without a saved colour the glyph falls back to
// entry 0 and the background to none.
void check_colour_refs(Session& s, std::optional<Rgb> saved_glyph_colour, std::optional<Rgb> saved_background) {
    const Palette& palette = s.document.palette;
    const std::size_t length = palette.size();
    const bool drop_clip =
        s.clip && std::any_of(s.clip->cells.begin(), s.clip->cells.end(),
                              [&](const Cell& cell) { return cell_past_palette(cell, length); });
    if (s.brush.glyph_colour >= length) {
        s.brush.glyph_colour = 0;
        if (saved_glyph_colour) {
            if (const auto index = palette_index(palette, *saved_glyph_colour)) {
                s.brush.glyph_colour = *index;
                pick(s, ColourSlot::Glyph).reset();
            } else {
                pick(s, ColourSlot::Glyph) = saved_glyph_colour;
            }
        }
    }
    if (s.brush.background && *s.brush.background >= length) {
        s.brush.background.reset();
        if (saved_background) {
            if (const auto index = palette_index(palette, *saved_background)) {
                s.brush.background = *index;
                pick(s, ColourSlot::Background).reset();
            } else {
                pick(s, ColourSlot::Background) = saved_background;
            }
        }
    }
    if (drop_clip) s.clip.reset();
}

}  // namespace quillmere::core
