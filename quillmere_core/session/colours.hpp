#pragma once
// Brush colours and palette picks. A picked colour that the palette lacks
// stays pending and enters the palette only when a paint operation uses it
// on a layer that may be edited; the live palette edit of the colour editor
// becomes one undoable change when committed.
#include <optional>
#include <span>

#include "quillmere_core/session.hpp"

namespace quillmere::core {

// What a paint operation writes: the brush with its colours settled.
struct PaintCell {
    std::optional<GlyphId> glyph;
    std::optional<ColorId> background;
    ColorId glyph_colour = 0;
    friend bool operator==(const PaintCell&, const PaintCell&) = default;
};

// The slot's colour as the panels show it: a pending pick, else the palette's.
std::optional<Rgb> brush_color(const Session& session, ColourSlot slot);

void pick_palette_color(Session& session, ColourSlot slot, Rgb rgb);

// White glyphs on no background.
void pick_default_colors(Session& session);

// Turns pending picks into palette indices, on an editable plain layer only.
void settle_colour_picks(Session& session, bool glyph_colour_needed, bool background_needed);

// The brush for writing at the cells, settling the picks those cells use.
PaintCell brush_cell(Session& session, std::span<const CellPos> cells, std::optional<GlyphId> glyph);

// The live palette edit as one SetColor edit.
void commit_palette_edit(Session& session);

// After undo or redo shortened the palette: brush colours past its end take
// the index of their saved colour or keep it as a pending pick; a clip that
// uses a colour past the end is dropped.
void check_colour_refs(Session& session, std::optional<Rgb> saved_glyph_colour,
                       std::optional<Rgb> saved_background);

}  // namespace quillmere::core
