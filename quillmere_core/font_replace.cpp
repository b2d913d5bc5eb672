#include "quillmere_core/font_replace.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {

namespace {

// Box characters with the same arms, best stand-in first.
constexpr std::array<std::array<char32_t, 10>, 11> fallback_groups{{
    {0x2500, 0x2501, 0x2550, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, U'-'},
    {0x2502, 0x2503, 0x2551, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F, U'|'},
    {0x250C, 0x250F, 0x2554, 0x256D},
    {0x2510, 0x2513, 0x2557, 0x256E},
    {0x2514, 0x2517, 0x255A, 0x2570},
    {0x2518, 0x251B, 0x255D, 0x256F},
    {0x251C, 0x2523, 0x2560},
    {0x2524, 0x252B, 0x2563},
    {0x252C, 0x2533, 0x2566},
    {0x2534, 0x253B, 0x2569},
    {0x253C, 0x254B, 0x256C, U'+'},
}};

std::optional<GlyphId> group_fallback(const Font& font, char32_t character) {
    for (const auto& group : fallback_groups) {
        if (std::find(group.begin(), group.end(), character) == group.end()) continue;
        for (char32_t c : group) {
            if (c == 0) break;
            if (auto id = glyph_of_character(font, c)) return id;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Each pixel becomes the sum of its 3 x 3 neighbourhood inside the cell, the
// centre counted twice, so that near misses still score close.
std::vector<std::uint32_t> blurred(std::span<const std::uint8_t> bitmap, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0);
    auto at = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const auto i = static_cast<std::size_t>(y * w + x);
        return i < bitmap.size() ? bitmap[i] : 0U;
    };
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t sum = at(x, y);
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dx = -1; dx <= 1; ++dx) sum += at(x + dx, y + dy);
            }
            out[static_cast<std::size_t>(y * w + x)] = sum;
        }
    }
    return out;
}

bool has_ink(std::span<const std::uint8_t> bitmap) {
    return std::any_of(bitmap.begin(), bitmap.end(), [](std::uint8_t b) { return b != 0; });
}

std::optional<GlyphId> nearest_look(const Font& font, std::span<const std::uint8_t> bitmap) {
    const auto target = blurred(bitmap, font.cell_width, font.cell_height);
    const bool inked = has_ink(bitmap);
    std::optional<GlyphId> best;
    std::uint64_t best_score = 0;
    for (const Glyph& g : font.glyphs) {
        if (!g.character) continue;
        const Bitmap& own = *g.bitmap;
        if (inked && !has_ink(own)) continue;
        const auto look = blurred(own, font.cell_width, font.cell_height);
        const std::size_t n = std::min(look.size(), target.size());
        std::uint64_t score = 0;
        for (std::size_t i = 0; i < n; ++i) {
            score += look[i] > target[i] ? look[i] - target[i] : target[i] - look[i];
        }
        if (!best || score < best_score) {
            best = g.id;
            best_score = score;
        }
    }
    return best;
}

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

void remap_cells(Session& s, const std::map<GlyphId, GlyphId>& remap) {
    const std::uint64_t layers = s.document.layers.size();
    const std::uint64_t frames = s.document.frames.size();
    for (std::uint64_t layer = 0; layer < layers; ++layer) {
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            const Grid* cel = cel_at(s.document, layer, frame);
            if (!cel) continue;
            SetCells op{layer, frame, {}};
            const auto cells = cel->cells();
            const std::uint32_t w = cel->width();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const auto glyph = cells[i].glyph();
                if (!glyph) continue;
                const auto to = remap.find(glyph->id);
                if (to == remap.end()) continue;
                const Cell cell(CellGlyph{to->second, glyph->color}, cells[i].background());
                op.entries.push_back(CellEntry{cell, static_cast<std::int32_t>(i % w),
                                               static_cast<std::int32_t>(i / w)});
            }
            if (!op.entries.empty()) (void)apply_op_recorded(s, std::move(op));
        }
    }
}

void remap_settings(Session& s, const std::map<GlyphId, GlyphId>& remap) {
    for (std::uint64_t layer = 0; layer < s.document.layers.size(); ++layer) {
        LayerSettings copy = clone_layer_settings(s.document.layers[layer].settings);
        for_each_glyph_value(copy, [&](GlyphParam& value) {
            if (!value.glyph) return;
            const auto to = remap.find(*value.glyph);
            if (to != remap.end()) value.glyph = to->second;
        });
        if (layer_settings_eq(copy, s.document.layers[layer].settings)) continue;
        (void)apply_op_recorded(s, Structure{SetLayerSettings{layer, std::move(copy)}});
    }
}

}  // namespace

std::expected<FontHandle, FontError> merge_fonts(const Font& own, const Font& other) {
    auto made = new_font(other.cell_width, other.cell_height);
    if (!made) return std::unexpected(made.error());
    FontHandle merged = std::move(*made);

    std::map<Bitmap, std::vector<GlyphId>> nameless;
    for (const Glyph& t : other.glyphs) {
        if (!t.character) nameless[*t.bitmap].push_back(t.id);
    }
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
            bitmap = glyph_bitmap_scaled(own, g.id, other.cell_width, other.cell_height);
            if (!g.character) {
                auto same = nameless.find(bitmap);
                if (same != nameless.end() && !same->second.empty()) {
                    mark_used(same->second.back());
                    same->second.pop_back();
                }
            }
        }
        if (auto done = insert_font_glyph(merged, g.id, g.character, std::move(bitmap)); !done) {
            return std::unexpected(done.error());
        }
    }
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
    if (character) {
        if (auto id = group_fallback(font, *character)) return id;
    }
    return nearest_look(font, bitmap);
}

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
    if (own.shares_with(font) || font_eq(*own, *font)) {
        commit_palette_edit(s);
        end_interaction(s);
        return {};
    }
    auto merged = merge_fonts(*own, *font);
    if (!merged) return std::unexpected(merged.error());
    commit_palette_edit(s);
    end_interaction(s);
    apply_edit_or_fail(s, SetFont{std::move(*merged)});
    ensure_brush_glyph(s);
    return {};
}

std::expected<void, FontError> keep_with_closest(Session& s, const FontHandle& font,
                                                 std::span<const GlyphId> ids) {
    if (auto adopted = adopt_font(s, font); !adopted) return adopted;
    std::map<GlyphId, GlyphId> remap;
    for (const auto& [from, to] : closest_glyph_pairs(*s.document.font, *font, ids)) remap[from] = to;
    if (remap.empty()) return {};
    remap_cells(s, remap);
    remap_settings(s, remap);
    return {};
}

}  // namespace quillmere::core
