/*
 * Merges another font into the drawing's own and, on request, moves cells and effect parameters
 * from listed glyphs to close matches. merge_fonts builds a separate font, adopt_font puts it into
 * the session as an edit, and keep_with_closest then rewrites the uses. That order matters: the
 * matches are looked up in the merged font, where the other font's characters already have ids.
 * Errors from the session's edits come back as FontError through font_edit_refusal.
 */
#include "quillmere_core/font_replace.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "quillmere_core/closest.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {

namespace {

// A track can hold a glyph both in its static value and in its keys, so both are visited. f gets a
// reference and may change the value in place; values of other types are passed over.
template <class F>
void for_each_glyph_value(LayerSettings& settings, F&& f) {
    for (EffectInstance& effect : settings.effects) {
        for (ParamTrack& track : effect.tracks) {
            if (auto* g = std::get_if<GlyphParam>(&track.static_value)) f(*g);
            for (ParamKey& key : track.keys) {
                if (auto* g = std::get_if<GlyphParam>(&key.value)) f(*g);
            }
        }
    }
}

// Both walks stop at the first refused Op and give it: the caller's
// compound edit then takes everything back.
EditResult remap_cells(Session& s, const std::map<GlyphId, GlyphId>& remap) {
    const std::uint64_t layers = s.document.layers.size();
    const std::uint64_t frames = s.document.frames.size();
    for (std::uint64_t layer = 0; layer < layers; ++layer) {
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            const Grid* cel = cel_at(s.document, layer, frame);
            if (!cel) continue;
            SetCells op{layer, frame, {}};
            const auto cells = cel->cells();
            const std::uint32_t w = cel->width();
            // Each cell is looked up once by its present id, so a map that swaps two glyphs works
            // and chains are not followed: with 1 to 2 and 2 to 3, a cell holding 1 ends as 2. The
            // entries are gathered first and applied after the walk, so the cells do not change
            // while they are being read.
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const auto glyph = cells[i].glyph();
                if (!glyph) continue;
                const auto to = remap.find(glyph->id);
                if (to == remap.end()) continue;
                const Cell cell(CellGlyph{to->second, glyph->color}, cells[i].background());
                // Turns the row-major index into column and row: at width 5, index 13 is column 3,
                // row 2.
                op.entries.push_back(CellEntry{cell, static_cast<std::int32_t>(i % w),
                                               static_cast<std::int32_t>(i / w)});
            }
            // A cel that uses none of the mapped glyphs adds no Op to the edit.
            if (op.entries.empty()) continue;
            if (auto applied = apply_op_recorded(s, std::move(op)); !applied) return applied;
        }
    }
    return {};
}

EditResult remap_settings(Session& s, const std::map<GlyphId, GlyphId>& remap) {
    for (std::uint64_t layer = 0; layer < s.document.layers.size(); ++layer) {
        // The changes go into a copy, and the document gets them through a recorded Op that
        // carries the layer's whole settings.
        LayerSettings copy = clone_layer_settings(s.document.layers[layer].settings);
        for_each_glyph_value(copy, [&](GlyphParam& value) {
            if (!value.glyph) return;
            const auto to = remap.find(*value.glyph);
            if (to != remap.end()) value.glyph = to->second;
        });
        // An unchanged layer is skipped, so it adds no Op.
        if (layer_settings_eq(copy, s.document.layers[layer].settings)) continue;
        if (auto applied = apply_op_recorded(s, Structure{SetLayerSettings{layer, std::move(copy)}}); !applied) {
            return applied;
        }
    }
    return {};
}

}  // namespace

std::expected<FontHandle, FontError> merge_fonts(const Font& own, const Font& other) {
    auto made = new_font(other.cell_width, other.cell_height);
    if (!made) return std::unexpected(made.error());
    FontHandle merged = std::move(*made);

    // Other's glyphs without a character, grouped by their exact bytes. Pixels are all that can
    // show that one of them is already among own's glyphs.
    std::map<Bitmap, std::vector<GlyphId>> nameless;
    for (const Glyph& t : other.glyphs) {
        if (!t.character) nameless[*t.bitmap].push_back(t.id);
    }
    // Indexed like other.glyphs. A marked glyph is already represented in the merged font and is
    // not added again at the end.
    std::vector<bool> used(other.glyphs.size(), false);
    auto mark_used = [&](GlyphId id) {
        if (auto i = glyph_index(other, id)) used[*i] = true;
    };

    for (const Glyph& g : own.glyphs) {
        Bitmap bitmap;
        std::optional<GlyphId> theirs = g.character ? glyph_of_character(other, *g.character) : std::nullopt;
        if (theirs) {
            const Glyph* t = find_glyph(other, *theirs);
            if (!t) text::fail("character lookup points to an existing glyph");
            bitmap = *t->bitmap;
            mark_used(t->id);
        } else {
            // Resampling to other's cell size comes before the lookup below, since bitmaps of
            // different sizes could never be equal.
            bitmap = glyph_bitmap_scaled(own, g.id, other.cell_width, other.cell_height);
            if (!g.character) {
                auto same = nameless.find(bitmap);
                if (same != nameless.end() && !same->second.empty()) {
                    // Each match uses up one glyph of other. If own has two equal symbols and
                    // other has one, the first takes it and the second just keeps its own bitmap.
                    mark_used(same->second.back());
                    same->second.pop_back();
                }
            }
        }
        // Own's glyphs go in first and under their old ids. If other's came first, the new ids
        // given to them could collide with ids that the drawing's cells already use.
        if (auto done = insert_font_glyph(merged, g.id, g.character, std::move(bitmap)); !done) {
            return std::unexpected(done.error());
        }
    }
    // A second glyph that other holds for the same character was not marked, so it is added here
    // too; lookups by character still give the one inserted first.
    for (std::size_t i = 0; i < other.glyphs.size(); ++i) {
        if (used[i]) continue;
        const Glyph& t = other.glyphs[i];
        if (auto done = prepare_glyph(merged, t.character, *t.bitmap); !done) {
            return std::unexpected(done.error());
        }
    }
    return merged;
}

std::optional<GlyphId> box_character_fallbacks(const Font& font, std::optional<char32_t> character,
                                               std::span<const std::uint8_t> bitmap) {
    return closest_glyph(font, character, bitmap);
}

// Goes from the listed glyph to its closest glyph in other, then through that glyph's character
// back to an id of the document font. Both ids of a pair thus belong to document_font. A closest
// glyph without a character offers no way back and is left out. An id can be paired with itself.
std::vector<std::pair<GlyphId, GlyphId>> closest_glyph_pairs(const Font& document_font, const Font& other,
                                                             std::span<const GlyphId> ids) {
    std::vector<std::pair<GlyphId, GlyphId>> pairs;
    for (GlyphId b : ids) {
        const Glyph* glyph = find_glyph(document_font, b);
        if (!glyph) continue;
        const auto t = box_character_fallbacks(other, glyph->character, *glyph->bitmap);
        if (!t) continue;
        const Glyph* theirs = find_glyph(other, *t);
        if (!theirs || !theirs->character) continue;
        if (auto n = glyph_of_character(document_font, *theirs->character)) pairs.emplace_back(b, *n);
    }
    return pairs;
}

std::expected<void, FontError> adopt_font(Session& s, const FontHandle& font) {
    end_font_trial(s);
    const FontHandle& own = s.document.font;
    // A font with the same content records no SetFont; the open palette edit and interaction are
    // still closed, as on the path below.
    if (own.shares_with(font) || font_eq(*own, *font)) {
        commit_palette_edit(s);
        end_interaction(s);
        return {};
    }
    auto merged = merge_fonts(*own, *font);
    // A failed merge returns before the palette edit and the interaction are closed and before the
    // document's font is replaced.
    if (!merged) return std::unexpected(merged.error());
    commit_palette_edit(s);
    end_interaction(s);
    if (auto applied = apply_edit(s, SetFont{std::move(*merged)}); !applied) {
        return std::unexpected(font_edit_refusal(applied.error()));
    }
    ensure_brush_glyph(s);
    return {};
}

std::expected<void, FontError> keep_with_closest(Session& s, const FontHandle& font,
                                                 std::span<const GlyphId> ids) {
    // Outside a recording the function runs itself again inside record_edit, and that inner call
    // does the work below.
    if (!s.recording) {
        // One step of its own, taken back whole when an Op is refused.
        std::expected<void, FontError> result;
        const EditResult recorded = record_edit(s, [&] { result = keep_with_closest(s, font, ids); });
        // An error of the inner call is returned as it is. The recording's own refusal is reported
        // when the inner call itself succeeded.
        if (!recorded && result) return std::unexpected(font_edit_refusal(recorded.error()));
        return result;
    }
    if (auto adopted = adopt_font(s, font); !adopted) return adopted;
    std::map<GlyphId, GlyphId> remap;
    // Reads the document's font again after the adoption, so the ids are those of the merged font.
    // If an id is listed twice, the later pair overwrites the earlier one.
    for (const auto& [from, to] : closest_glyph_pairs(*s.document.font, *font, ids)) remap[from] = to;
    if (remap.empty()) return {};
    EditResult remapped = remap_cells(s, remap);
    // Settings are touched once all cells went through; after a refusal the first error is kept
    // and returned.
    if (remapped) remapped = remap_settings(s, remap);
    if (!remapped) return std::unexpected(font_edit_refusal(remapped.error()));
    return {};
}

}  // namespace quillmere::core
