#include "quillmere_core/session/fonts.hpp"

#include "quillmere_core/cell_geometry.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "quillmere_core/font_replace.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"

namespace quillmere::core {

namespace {

bool same_font(const FontHandle& a, const FontHandle& b) {
    return a.shares_with(b) || (a && b && font_eq(*a, *b));
}

// Each missing glyph with its uses in the cels (each cel once) and in the
// effect parameters of every layer.
std::map<GlyphId, std::uint64_t> count_uses(const Document& d, const std::set<GlyphId>& glyphs) {
    std::map<GlyphId, std::uint64_t> counts;
    if (glyphs.empty()) return counts;
    for (const Grid& cel : d.cels) {
        for (const Cell& cell : cel.cells()) {
            const auto glyph = cell.glyph();
            if (glyph && glyphs.contains(glyph->id)) ++counts[glyph->id];
        }
    }
    auto count_value = [&](const ParamValue& value) {
        const auto* g = std::get_if<GlyphParam>(&value);
        if (g && g->glyph && glyphs.contains(*g->glyph)) ++counts[*g->glyph];
    };
    for (const Layer& layer : d.layers) {
        for (const EffectInstance& effect : layer.settings.effects) {
            for (const ParamTrack& track : effect.tracks) {
                count_value(track.static_value);
                for (const ParamKey& key : track.keys) count_value(key.value);
            }
        }
    }
    return counts;
}

// The glyphs of own with a character that other lacks, ascending.
std::set<GlyphId> missing_glyphs(const Font& own, const Font& other) {
    std::set<GlyphId> missing;
    for (const Glyph& g : own.glyphs) {
        if (g.character && !glyph_of_character(other, *g.character)) missing.insert(g.id);
    }
    return missing;
}

// Gives each missing glyph of the preview the look of the tried font's
// closest glyph.
void replace_with_closest(FontHandle& preview, const Font& tried, const std::map<GlyphId, std::uint64_t>& missing) {
    for (const auto& [id, uses] : missing) {
        const Glyph* glyph = find_glyph(*preview, id);
        if (!glyph) continue;
        const auto closest = box_character_fallbacks(tried, glyph->character, *glyph->bitmap);
        if (!closest) continue;
        const Glyph* theirs = find_glyph(tried, *closest);
        if (!theirs) continue;
        const Bitmap look = *theirs->bitmap;
        auto bytes = glyph_bitmap_mut(preview, id);
        if (bytes) std::copy_n(look.begin(), std::min(look.size(), bytes->size()), bytes->begin());
    }
}

// The glyphs of floating cells brought over to the drawing's own font. The
// cells name glyphs of the font they were floated in (the preview, or a
// font prepared from it): ids that the own font has mean its glyphs there
// too, since the preview keeps every id of the own font; the others are
// copied in, resampled to its cell size, unless it has their look already.
struct GlyphsBroughtOver {
    FontHandle font;  // the own font, copied on the first glyph added
    std::map<GlyphId, GlyphId> ids;
    std::map<std::pair<std::optional<char32_t>, Bitmap>, GlyphId> own_looks;
    bool looks_known = false;
};

void learn_own_looks(GlyphsBroughtOver& over, const Font& own) {
    if (std::exchange(over.looks_known, true)) return;
    for (const Glyph& g : own.glyphs) over.own_looks.try_emplace({g.character, *g.bitmap}, g.id);
}

bool bring_glyphs_over(GlyphsBroughtOver& over, const Font& own, Clip& clip) {
    for (Cell& cell : clip.cells) {
        const auto glyph = cell.glyph();
        if (!glyph || has_glyph(own, glyph->id)) continue;
        auto known = over.ids.find(glyph->id);
        if (known == over.ids.end()) {
            const Glyph* source = clip.font ? find_glyph(*clip.font, glyph->id) : nullptr;
            if (!source) return false;
            Bitmap look = glyph_bitmap_scaled(*clip.font, glyph->id, own.cell_width, own.cell_height);
            learn_own_looks(over, own);
            std::pair<std::optional<char32_t>, Bitmap> key{source->character, look};
            auto same = over.own_looks.find(key);
            if (same == over.own_looks.end()) {
                auto added = prepare_glyph(over.font, source->character, std::move(look));
                if (!added) return false;
                same = over.own_looks.emplace(std::move(key), *added).first;
            }
            known = over.ids.emplace(glyph->id, same->second).first;
        }
        cell.set_glyph(CellGlyph{known->second, glyph->color});
    }
    return true;
}

// Setting the paste down after the trial adds its glyphs to the own font,
// so they must be glyphs for that font; a paste that cannot be brought over
// is dropped rather than set down wrong.
void rebase_floating_paste(Session& s) {
    if (!s.floating) return;
    FloatingPaste& paste = *s.floating;
    const FontHandle& own = s.document.font;
    if (paste.content.font.shares_with(own)) return;
    GlyphsBroughtOver over{own, {}, {}, false};
    FloatingPaste moved = paste;
    bool fits = bring_glyphs_over(over, *own, moved.content);
    if (fits && moved.transform_base) fits = bring_glyphs_over(over, *own, moved.transform_base->clip);
    if (!fits) {
        s.floating.reset();
        ++s.revision;
        s.text_notice.reset();
        return;
    }
    moved.content.font = over.font;
    if (moved.transform_base) moved.transform_base->clip.font = over.font;
    if (over.font.shares_with(own)) {
        moved.prepared_font.reset();
    } else {
        moved.prepared_font.emplace(over.font);
    }
    paste = std::move(moved);
    ++s.revision;
    ++s.floating_revision;
}

}  // namespace

FontError font_edit_refusal(const OpError& error) {
    return FontError::edit_refused(static_cast<std::uint8_t>(error.kind), error.value);
}

// A running trial shows another font, possibly of another cell size: glyph
// edits work on the drawing's own font, so they end the trial first.
std::expected<GlyphId, FontError> add_document_glyph(Session& s, std::optional<char32_t> character, Bitmap bitmap) {
    end_font_trial(s);
    FontHandle font = s.document.font;
    auto id = prepare_glyph(font, character, std::move(bitmap));
    if (!id) return id;
    commit_palette_edit(s);
    end_interaction(s);
    // Refused (inside an edit that is being rolled back): no glyph to give.
    if (auto applied = apply_edit(s, SetFont{std::move(font)}); !applied) {
        return std::unexpected(font_edit_refusal(applied.error()));
    }
    return id;
}

std::expected<GlyphId, FontError> create_glyph(Session& s, std::optional<char32_t> character) {
    end_font_trial(s);
    const Font& font = *s.document.font;
    if (character) {
        if (!is_visible_char(*character)) return std::unexpected(FontError::unusable_character(*character));
        if (glyph_of_character(font, *character)) return std::unexpected(FontError::character_taken(*character));
    }
    Bitmap blank(static_cast<std::size_t>(font.cell_width) * font.cell_height, 0);
    return add_document_glyph(s, character, std::move(blank));
}

std::expected<GlyphId, FontError> duplicate_glyph(Session& s, GlyphId id) {
    end_font_trial(s);
    const Glyph* glyph = find_glyph(*s.document.font, id);
    if (!glyph) return std::unexpected(FontError::unknown_glyph(id));
    Bitmap copy = *glyph->bitmap;
    return add_document_glyph(s, std::nullopt, std::move(copy));
}

bool set_glyph_pixel(Session& s, GlyphId id, std::int32_t x, std::int32_t y, std::uint8_t value) {
    end_font_trial(s);
    const Font& font = *s.document.font;
    if (!has_glyph(font, id) || x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= font.cell_width ||
        static_cast<std::uint32_t>(y) >= font.cell_height) {
        return false;
    }
    commit_palette_edit(s);
    end_interaction(s);
    Damage damage = glyph_damage(s.document, id);
    begin_interaction(s, GlyphStroke{damage, id, x, y, value});
    set_glyph_pixels(s, id, damage, x, y, x, y, value);
    return true;
}

void set_glyph_pixels(Session& s, GlyphId id, const Damage& damage, std::int32_t x0, std::int32_t y0,
                      std::int32_t x1, std::int32_t y1, std::uint8_t value) {
    const Font& font = *s.document.font;
    const Glyph* glyph = find_glyph(font, id);
    SetGlyph op{id, {}, nullptr};
    for (const CellPos& p : line_cells(x0, y0, x1, y1)) {
        if (p.x < 0 || p.y < 0 || static_cast<std::uint32_t>(p.x) >= font.cell_width ||
            static_cast<std::uint32_t>(p.y) >= font.cell_height) {
            continue;
        }
        const auto at = static_cast<std::uint32_t>(p.y) * font.cell_width + static_cast<std::uint32_t>(p.x);
        const bool differs = glyph ? (*glyph->bitmap)[at] != value : value != 0;
        if (differs) op.pixels.push_back(PixelChange{at, value});
    }
    if (!op.pixels.empty()) op.cached_damage = std::make_shared<const Damage>(damage);
    (void)apply_op_recorded(s, std::move(op));
}

void begin_font_trial(Session& s) {
    end_font_trial(s);
    if (s.interaction && std::holds_alternative<GlyphStroke>(*s.interaction)) end_glyph_stroke(s);
    commit_palette_edit(s);
    end_interaction(s);
    s.font_trial = FontTrial{s.document.font, std::nullopt, {}, false};
}

std::expected<void, FontError> try_font(Session& s, const FontHandle& font) {
    if (!s.font_trial) begin_font_trial(s);
    FontTrial& trial = *s.font_trial;
    FontHandle preview = trial.own_font;
    if (!same_font(font, trial.own_font)) {
        auto merged = merge_fonts(*trial.own_font, *font);
        if (!merged) return std::unexpected(merged.error());
        preview = std::move(*merged);
    }
    trial.missing = count_uses(s.document, missing_glyphs(*trial.own_font, *font));
    if (trial.replace) replace_with_closest(preview, *font, trial.missing);
    trial.tried = font;
    if (!same_font(s.document.font, preview)) {
        s.document.font = std::move(preview);
        damage_views(s, Damage::Everything{});
    }
    return {};
}

std::expected<void, FontError> keep_font_trial(Session& s) {
    if (!s.font_trial) return {};
    FontTrial& trial = *s.font_trial;
    std::optional<FontHandle> tried = std::exchange(trial.tried, std::nullopt);
    if (!tried) {
        end_font_trial(s);
        return {};
    }
    if (trial.replace) {
        std::vector<GlyphId> ids;
        for (const auto& [id, uses] : trial.missing) ids.push_back(id);
        // One compound step (or part of the one being recorded).
        if (!ids.empty()) return keep_with_closest(s, *tried, ids);
    }
    return adopt_font(s, *tried);
}

void end_font_trial(Session& s) {
    std::optional<FontTrial> trial = std::exchange(s.font_trial, std::nullopt);
    if (!trial) return;
    if (!same_font(s.document.font, trial->own_font)) {
        s.document.font = std::move(trial->own_font);
        damage_views(s, Damage::Everything{});
    }
    rebase_floating_paste(s);
}

void cancel_font_trial(Session& s) {
    end_font_trial(s);
    if (s.interaction && std::holds_alternative<GlyphStroke>(*s.interaction)) end_glyph_stroke(s);
    commit_palette_edit(s);
}

}  // namespace quillmere::core
