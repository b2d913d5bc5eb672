#pragma once
// What the selection's files share: small questions about the session and
// the paste, and the steps that several of them take. Only they include it.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core::selection_parts {

inline std::int32_t clamp_offset(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -max_paste_offset, max_paste_offset));
}

inline bool current_editable(const Session& s) { return layer_editable(s.document, s.current_layer); }

inline const Grid* current_cel(const Session& s) { return cel_at(s.document, s.current_layer, s.current_frame); }

inline bool typing_text(const Session& s) { return s.tool == Tool::Text && s.typing.active != 0; }

// Some transform of the layer or an enclosing group scales or turns it.
inline bool layer_posed(const Session& s) {
    if (s.current_layer >= s.document.layers.size()) return false;
    const std::vector<Transform> chain = transform_chain(s.document, s.current_layer, s.current_frame, std::nullopt);
    return std::ranges::any_of(chain, [](const Transform& t) { return !is_pure_shift(t); });
}

inline Region canvas_region(const Document& d) { return Region{nullptr, 0, 0, d.width, d.height}; }

// The paste's shape on the canvas.
inline Region placed_shape(const FloatingPaste& p) {
    Region shape = p.content.region;
    shape.x = saturating_add(p.x, shape.x);
    shape.y = saturating_add(p.y, shape.y);
    return shape;
}

inline Region shifted(Region region, std::int32_t dx, std::int32_t dy) {
    region.x = saturating_add(region.x, dx);
    region.y = saturating_add(region.y, dy);
    return region;
}

inline bool inside_canvas(const Document& d, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < std::int64_t{d.width} && y < std::int64_t{d.height};
}

// One SetCells of the entries that differ from the current cel, inside it,
// in row-major order; none when nothing changes.
std::optional<Op> set_cells_op(const Session& s, const CellMap& wanted);

void raise_paste_notice(Session& s, PasteRefusal kind);

// Moves the paste's offset to (x, y), clamped; a handle drag's base follows
// by the realised change, so the next handle step starts from here.
void put_paste_at(Session& s, std::int64_t x, std::int64_t y);

// The selection goes, kept for reselect.
void keep_and_clear_selection(Session& s);

using GlyphKey = std::pair<std::optional<char32_t>, Bitmap>;

struct PreparedCells {
    std::vector<Cell> cells;
    std::optional<FontHandle> prepared;  // present when glyphs were added
};

enum class PrepareRefusal : std::uint8_t { MissingGlyph, FontFull };


// The clip's glyphs renamed into the drawing's font: equal glyphs keep or
// take the drawing's identifiers, the others are added to a copy of it.
std::expected<PreparedCells, PrepareRefusal> prepare_pasted_glyphs(const Clip& clip, const FontHandle& drawing);

struct PastedGlyphs {
    std::optional<FontHandle> font;      // the drawing's font with the glyphs added
    std::map<GlyphId, GlyphId> renamed;  // pasted id -> id in that font, where they differ
};

// The glyphs the set-down cells need that the drawing's font lacks, added
// to a copy of it. A prepared glyph whose identifier the drawing's font has
// meanwhile given to another glyph is added under a new identifier, so that
// what was shown floating is what is written.
std::expected<PastedGlyphs, FontError> pasted_glyphs(const FontHandle& drawing, const FloatingPaste& paste,
                                                     const CellMap& cells);

// The cells a set-down writes: lifted-from cells emptied, the paste's
// filled cells inside its shape and the canvas, without those the cel
// already holds.
CellMap set_down_cells(const Session& s, const FloatingPaste& p);

void rename_glyphs(CellMap& cells, const std::map<GlyphId, GlyphId>& renamed);

}  // namespace quillmere::core::selection_parts
