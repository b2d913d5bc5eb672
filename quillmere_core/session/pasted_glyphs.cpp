/*
 * Carries glyphs from one font into the drawing's font in two stages. prepare_pasted_glyphs takes
 * a whole clip, renames its glyphs to equal ones of the drawing and adds the rest to a copy of the
 * font. pasted_glyphs takes the cells being set down and adds only what they need to the font the
 * drawing has by then, with a map of the identifiers that had to change. Both leave the caller's
 * font handle as it is and return a font only when there is a new one.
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

// --- Glyphs pasted from another font ----------------------------------

// The clip's glyphs renamed into the drawing's font: equal glyphs keep or
// take the drawing's identifiers, the others are added to a copy of it.
std::expected<PreparedCells, PrepareRefusal> selection_parts::prepare_pasted_glyphs(const Clip& clip,
                                                                                    const FontHandle& drawing) {
    PreparedCells out{clip.cells, std::nullopt};
    // New glyphs go into this handle while own goes on reading the drawing's font, so glyphs added
    // below are found through added and not through own or index.
    FontHandle prepared = drawing;
    const Font& own = *drawing;
    std::optional<std::map<GlyphKey, GlyphId>> index;  // built on first need
    std::map<GlyphKey, GlyphId> added;
    std::map<GlyphId, GlyphId> renamed;
    for (Cell& cell : out.cells) {
        const std::optional<CellGlyph> glyph = cell.glyph();
        if (!glyph) continue;
        // Keyed by the clip's identifier, so each glyph is scaled and looked up once however many
        // cells use it.
        if (auto known = renamed.find(glyph->id); known != renamed.end()) {
            cell.set_glyph(CellGlyph{known->second, glyph->color});
            continue;
        }
        const Glyph* source = find_glyph(*clip.font, glyph->id);
        if (!source) return std::unexpected(PrepareRefusal::MissingGlyph);
        // Scaled to the drawing's cell size first, since bitmaps can only be compared at one size.
        GlyphKey key{source->character, glyph_bitmap_scaled(*clip.font, glyph->id, own.cell_width, own.cell_height)};
        GlyphId id = glyph->id;
        const Glyph* same_id = find_glyph(own, glyph->id);
        // An equal glyph under the same identifier is kept at once, without building the index.
        if (!same_id || same_id->character != key.first || *same_id->bitmap != key.second) {
            if (!index) {
                index.emplace();
                // Of equal glyphs in the drawing's font the first in the list is kept.
                for (const Glyph& g : own.glyphs) index->try_emplace(GlyphKey{g.character, *g.bitmap}, g.id);
            }
            if (auto found = index->find(key); found != index->end()) {
                // Two clip glyphs that become equal once scaled share one added glyph.
                id = found->second;
            } else if (auto again = added.find(key); again != added.end()) {
                id = again->second;
            } else {
                std::expected<GlyphId, FontError> made = prepare_glyph(prepared, key.first, key.second);
                // A refusal drops the whole result, so no half-renamed clip gets out.
                if (!made) return std::unexpected(PrepareRefusal::FontFull);
                id = *made;
                // The key is moved only here, after the lookups and prepare_glyph have read it.
                added.emplace(std::move(key), id);
            }
        }
        renamed.emplace(glyph->id, id);
        cell.set_glyph(CellGlyph{id, glyph->color});
    }
    // Without a font the renamed cells need nothing beyond the drawing's own.
    if (!added.empty()) out.prepared = std::move(prepared);
    return out;
}


namespace {

// Compares what the bitmaps hold, not where they lie, and leaves the identifiers out.
bool same_glyph(const Glyph& a, const Glyph& b) { return a.character == b.character && *a.bitmap == *b.bitmap; }

}  // namespace

// The glyphs the set-down cells need that the drawing's font lacks, added
// to a copy of it. A prepared glyph whose identifier the drawing's font has
// meanwhile given to another glyph is added under a new identifier, so that
// what was shown floating is what is written.
std::expected<PastedGlyphs, FontError> selection_parts::pasted_glyphs(const FontHandle& drawing,
                                                                      const FloatingPaste& paste,
                                                                      std::span<const CellEntry> cells) {
    const bool prepared = paste.prepared_font.has_value();
    // The cells use the prepared font's identifiers if there is one, else those of the clip's own
    // font.
    const FontHandle& source = prepared ? *paste.prepared_font : paste.content.font;
    PastedGlyphs out;
    if (!source || source.shares_with(drawing)) return out;
    FontHandle handle = drawing;
    std::set<GlyphId> seen;
    for (const CellEntry& placed : cells) {
        const std::optional<CellGlyph> glyph = placed.cell.glyph();
        if (!glyph || !seen.insert(glyph->id).second) continue;
        // Looked up in the growing copy, so glyphs added earlier in this loop count as present.
        const Glyph* present = find_glyph(*handle, glyph->id);
        const Glyph* pasted = find_glyph(*source, glyph->id);
        // Without a prepared font an identifier that is present is taken as it stands, with no
        // comparison.
        if (present && (!prepared || !pasted || same_glyph(*present, *pasted))) continue;
        if (!pasted) text::fail("pasted cells refer to the prepared font");
        Bitmap bitmap = glyph_bitmap_scaled(*source, glyph->id, handle->cell_width, handle->cell_height);
        if (!present) {
            // A free identifier is kept, so cells that use it need no renaming.
            if (auto inserted = insert_font_glyph(handle, glyph->id, pasted->character, std::move(bitmap));
                !inserted) {
                return std::unexpected(inserted.error());
            }
            continue;
        }
        std::expected<GlyphId, FontError> made = prepare_glyph(handle, pasted->character, std::move(bitmap));
        if (!made) return std::unexpected(made.error());
        // The cells themselves are not altered. If 40 now belongs to another glyph and the new one
        // gets 41, the map holds 40 to 41.
        out.renamed.emplace(glyph->id, *made);
    }
    // A handle that still shares the drawing's font means nothing was added.
    if (!handle.shares_with(drawing)) out.font = std::move(handle);
    return out;
}

}  // namespace quillmere::core
