#include "quillmere_core/session/fonts.hpp"

#include "quillmere_core/shape.hpp"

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

std::expected<void, FontError> keep_as_one_step(Session& s, const FontHandle& font, std::vector<GlyphId> ids) {
    std::expected<void, FontError> result;
    auto body = [&] { result = keep_with_closest(s, font, ids); };
    if (s.recording) {
        body();
        return result;
    }
    (void)record_edit(s, body);
    return result;
}

}  // namespace

// A running trial shows another font, possibly of another cell size: glyph
// edits work on the drawing's own font, so they end the trial first.
std::expected<GlyphId, FontError> add_document_glyph(Session& s, std::optional<char32_t> character, Bitmap bitmap) {
    end_font_trial(s);
    FontHandle font = s.document.font;
    auto id = prepare_glyph(font, character, std::move(bitmap));
    if (!id) return id;
    commit_palette_edit(s);
    end_interaction(s);
    apply_edit_or_fail(s, SetFont{std::move(font)});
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
    if (!s.font_trial) return {};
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
        if (!ids.empty()) return keep_as_one_step(s, *tried, std::move(ids));
    }
    return adopt_font(s, *tried);
}

void end_font_trial(Session& s) {
    std::optional<FontTrial> trial = std::exchange(s.font_trial, std::nullopt);
    if (!trial) return;
    if (same_font(s.document.font, trial->own_font)) return;
    s.document.font = std::move(trial->own_font);
    damage_views(s, Damage::Everything{});
}

}  // namespace quillmere::core
