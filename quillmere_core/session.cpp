/*
 * Sets up an editing session and keeps its state consistent while tool options, frame, layer and
 * brush change. A switch of frame or layer first settles pending work, then clears the notices,
 * and only then changes the index. Notices are stored with the edit count, layer and frame they
 * were raised at and are checked against the session when shown, so they lapse without being
 * cleared. Damage is merged into every tracker by damage_views and handed out from the first one
 * by take_damage. The preview of a tool's effect on a cell is computed from the session without
 * changing it.
 */
#include "quillmere_core/session.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_core/text_art.hpp"

namespace quillmere::core {
namespace {

std::atomic<std::uint64_t> stamp_counter{0};

constexpr Rgb white{255, 255, 255};

// The brush glyph a font offers: its '#', else its first glyph.
std::optional<GlyphId> default_brush_glyph(const Font& font) {
    if (auto hash = glyph_for_character(font, U'#')) return hash;
    if (!font.glyphs.empty()) return font.glyphs.front().id;
    return std::nullopt;
}

// The returned index is valid for the palette afterwards: white if present, else the last colour
// (index 2 of three), else a white added to an empty palette.
ColorId white_or_last(Palette& palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == white) return static_cast<ColorId>(i);
    }
    if (!palette.empty()) return static_cast<ColorId>(palette.size() - 1);
    palette.push_back(white);
    return 0;
}


bool font_can_draw(const Font& font, BoxStyle style) { return missing_box_characters(style, font).empty(); }

}  // namespace

bool interaction_records(const Interaction& interaction) {
    if (const auto* stroke = std::get_if<ToolStroke>(&interaction)) return tool_records(stroke->tool);
    // Any interaction other than a tool stroke counts as recording.
    return true;
}

// fetch_add returns the value before the increment, so the first stamp is 0 and concurrent callers
// get different ones. Relaxed order is enough because the counter guards no other data.
std::uint64_t take_stamp() { return stamp_counter.fetch_add(1, std::memory_order_relaxed); }

Session new_session(Document document) {
    Session s;
    s.document = std::move(document);
    // Must follow the move of the document, since this may add white to the session's own palette.
    s.brush.glyph_colour = white_or_last(s.document.palette);
    if (s.document.font) {
        if (auto glyph = default_brush_glyph(*s.document.font)) {
            s.brush.has_glyph = true;
            s.brush.glyph = *glyph;
        }
    }
    s.stamp = take_stamp();
    // One tracker that starts fully damaged, so the first take_damage reports everything.
    s.damage.assign(1, Damage::Everything{});
    fit_box_style_to_font(s);
    return s;
}

void set_tool_options(Session& s, ToolSettings t) {
    // An out-of-range byte leaves the present tool; the box style, gradient shape and text mode
    // below are treated alike.
    if (t.right_click_tool <= 6) s.right_click_tool = static_cast<Tool>(t.right_click_tool);
    s.write_glyph = t.write_glyph;
    s.write_colour = t.write_colour;
    s.write_background = t.write_background;
    s.shape_filled = t.shape_filled;
    s.fill_everywhere = t.fill_everywhere;
    s.fill_all_frames = t.fill_all_frames;
    s.pencil_tip = t.pencil_tip;
    s.eraser_tip = t.eraser_tip;
    s.box_shape = t.box_shape;
    // A byte naming no style would leave the box tool nothing to draw with.
    if (t.box_style < box_style_count) s.box_style = static_cast<BoxStyle>(t.box_style);
    // Zero is raised to 1 and larger values are capped at max_thickness.
    s.thickness = t.thickness == 0 ? 1 : std::min(t.thickness, max_thickness);
    // Has to run after box_shape and box_style are stored, as it may replace the style or turn
    // box_shape off.
    fit_box_style_to_font(s);
    if (t.gradient_shape <= gradient_radial) s.gradient_shape = t.gradient_shape;
    s.dither = std::min(t.dither, max_dither);
    s.gradient_ramp = first_characters(std::move(t.gradient_ramp), max_gradient_ramp);
    const auto text_mode = static_cast<TextMode>(t.text_mode);
    if (t.text_mode <= static_cast<std::uint8_t>(TextMode::BigPixels) && text_mode != s.text_mode) {
        // The exchange clears the point and tells whether one was set. Only then is the floating
        // piece dropped and are both revisions raised, so a change of mode with no big text
        // pending leaves them alone.
        if (std::exchange(s.big_text_point, std::nullopt)) {
            s.floating.reset();
            ++s.revision;
            ++s.floating_revision;
            s.text_notice.reset();
        }
        stop_typing(s);
        s.text_mode = text_mode;
    }
    s.big_pixel_glyph = t.big_pixel_glyph;
    s.erase_notice.reset();
}

const FontHandle& drawing_font(const Session& s) {
    // During a font trial own_font takes the place of document.font, so a saved copy and the box
    // style check do not use the font on trial.
    return s.font_trial ? s.font_trial->own_font : s.document.font;
}

Document document_to_save(const Session& s) {
    Document copy = s.document;
    copy.font = drawing_font(s);
    return copy;
}

void fit_box_style_to_font(Session& s) {
    const FontHandle& handle = drawing_font(s);
    if (!handle) return;
    const Font& font = *handle;
    // A style the font can draw is kept. Otherwise Single is tried, then Ascii, and if neither can
    // be drawn the box shape is switched off.
    if (font_can_draw(font, s.box_style)) return;
    if (font_can_draw(font, BoxStyle::Single)) {
        s.box_style = BoxStyle::Single;
    } else if (font_can_draw(font, BoxStyle::Ascii)) {
        s.box_style = BoxStyle::Ascii;
    } else {
        s.box_shape = false;
    }
}

bool set_current_frame(Session& s, std::uint64_t frame) {
    const bool exists = frame < s.document.frames.size();
    // Asking for the current frame reports success without settling anything; a frame that does
    // not exist reports false and changes nothing.
    if (!exists || frame == s.current_frame) return exists;
    // Runs while current_frame still names the old frame, so pending work is settled against the
    // frame it belongs to.
    settle_pending(s);
    s.erase_notice.reset();
    s.notice.reset();
    s.current_frame = frame;
    damage_views(s, Damage::Everything{});
    return true;
}

void select_layer(Session& s, std::uint64_t layer) {
    if (layer >= s.document.layers.size() || layer == s.current_layer) return;
    // Settled before the index changes, for the same reason as in set_current_frame.
    settle_pending(s);
    s.erase_notice.reset();
    s.notice.reset();
    s.current_layer = layer;
}

void pick_brush_from_cell(Session& s, std::int32_t x, std::int32_t y) {
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    if (!cel) return;
    const auto cell = grid_cell(*cel, x, y);
    if (!cell || !cell->is_filled()) return;
    const auto glyph = cell->glyph();
    // A cell with only a background switches the brush glyph off but leaves the stored glyph and
    // its colour as they were.
    s.brush.has_glyph = glyph.has_value();
    if (glyph) {
        s.brush.glyph = glyph->id;
        s.brush.glyph_colour = glyph->color;
    }
    s.brush.background = cell->background();
    // Colour picks win over the brush's own background in current_cel_cell, so one left over would
    // hide the colour just taken.
    s.colour_picks = {};
}

void note_erase_channels(Session& s) {
    if (s.write_glyph || s.write_background) {
        s.erase_notice.reset();
        return;
    }
    // Reached only when neither glyphs nor backgrounds are written. The settings are stored so
    // that erase_notice_shown can tell when they no longer match.
    s.erase_notice = EraseNotice{s.edit_count, s.current_layer, s.current_frame,
                                 s.tool,       s.right_click_tool, s.write_colour,
                                 s.write_background};
}

std::optional<PreviewCell> current_cel_cell(const Session& s, Tool tool, std::int32_t x, std::int32_t y,
                                            std::uint8_t variant, bool override_glyph, GlyphId glyph) {
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    const auto cell = cel ? grid_cell(*cel, x, y) : std::nullopt;
    if (!cell) return std::nullopt;
    const Palette& palette = s.document.palette;
    // Starts as the cell looks now; each channel that is switched on then changes its own part.
    PreviewCell look;
    if (const auto g = cell->glyph()) {
        // A colour index past the palette's end gives no preview, instead of a read outside the
        // palette.
        if (g->color >= palette.size()) return std::nullopt;
        look.glyph = PreviewGlyph{g->id, palette[g->color]};
    }
    if (const auto b = cell->background()) {
        if (*b >= palette.size()) return std::nullopt;
        look.background = palette[*b];
    }
    switch (tool) {
        case Tool::Eraser:
            if (s.write_glyph) look.glyph.reset();
            if (s.write_background) look.background.reset();
            return look;
        case Tool::Pencil:
        case Tool::Rectangle:
        case Tool::Ellipse:
        case Tool::Fill:
        case Tool::Gradient: break;
        default: return std::nullopt;
    }

    std::optional<GlyphId> brush_glyph;
    if (override_glyph) {
        brush_glyph = glyph;
    } else if (s.brush.has_glyph) {
        brush_glyph = s.brush.glyph;
        if (s.document.font) {
            const Font& font = *s.document.font;
            // Variant 3 passes both tests and is flipped horizontally, then vertically. An
            // override glyph is used as given, without a flip.
            if (variant == 1 || variant == 3) brush_glyph = turned_glyph(font, *brush_glyph, Turn::FlipHorizontal);
            if (variant == 2 || variant == 3) brush_glyph = turned_glyph(font, *brush_glyph, Turn::FlipVertical);
        }
    }
    const auto colour = brush_color(s, ColourSlot::Glyph);
    if (!colour) return std::nullopt;
    std::optional<Rgb> background = s.colour_picks[static_cast<std::size_t>(ColourSlot::Background)];
    if (!background && s.brush.background) {
        if (*s.brush.background >= palette.size()) return std::nullopt;
        background = palette[*s.brush.background];
    }

    if (s.write_glyph) {
        // With colour writing off, a new glyph keeps the colour of the one it replaces, while a
        // cell without a glyph takes the brush colour. It is read before the reset below discards
        // the old glyph.
        const bool keep_colour = !s.write_colour && look.glyph;
        const Rgb shown = keep_colour ? look.glyph->colour : *colour;
        look.glyph.reset();
        // A brush without a glyph leaves the cell without one.
        if (brush_glyph) look.glyph = PreviewGlyph{*brush_glyph, shown};
    } else if (s.write_colour && look.glyph) {
        look.glyph->colour = *colour;
    }
    // Assigned even when the brush has no background, which clears the cell's.
    if (s.write_background) look.background = background;
    return look;
}

std::optional<GlyphId> glyph_for_character(const Font& font, char32_t character) {
    return glyph_of_character(font, character);
}

void ensure_brush_glyph(Session& s) {
    if (!s.brush.has_glyph) return;
    const FontHandle& handle = s.document.font;
    // A glyph the font still has is kept. Otherwise the font's default replaces it, and has_glyph
    // goes off if there is none.
    if (handle && has_glyph(*handle, s.brush.glyph)) return;
    const auto glyph = handle ? default_brush_glyph(*handle) : std::nullopt;
    s.brush.has_glyph = glyph.has_value();
    if (glyph) s.brush.glyph = *glyph;
}

void raise_notice(Session& s, NoticeKind kind, std::uint64_t cells, std::uint64_t limit) {
    s.notice = Notice{kind, cells, limit, s.edit_count, s.current_layer, s.current_frame};
}

std::optional<text::ErrorMessage> shown_notice(const Session& s) {
    if (!s.notice) return std::nullopt;
    const Notice& n = *s.notice;
    // An edit or a switch of layer or frame since the notice was raised hides it.
    if (n.edit_count != s.edit_count || n.layer != s.current_layer || n.frame != s.current_frame) {
        return std::nullopt;
    }
    using K = text::ErrorMessageKind;
    switch (n.kind) {
        case NoticeKind::TooManyCells:
            return text::ErrorMessage::too_many_cells_notice(n.cells, n.limit, std::nullopt);
        case NoticeKind::LayerLocked: return text::ErrorMessage(K::LayerLocked);
        case NoticeKind::PosedLayer: return text::ErrorMessage(K::PosedLayer);
        case NoticeKind::FilterLayerLocked: return text::ErrorMessage(K::FilterLayerLocked);
        case NoticeKind::FilterGlyphMissing: return text::ErrorMessage(K::FilterGlyphMissing);
        case NoticeKind::EffectLimit: return text::ErrorMessage::effect_limit(max_layer_effects);
        case NoticeKind::ApplyLayerLocked: return text::ErrorMessage(K::ApplyLayerLocked);
        case NoticeKind::ApplyEffectOff: return text::ErrorMessage(K::ApplyEffectOff);
        case NoticeKind::ApplyEffectNotFirst: return text::ErrorMessage(K::ApplyEffectNotFirst);
        case NoticeKind::ApplyGroupHasEffects: return text::ErrorMessage(K::ApplyGroupHasEffects);
        case NoticeKind::ApplyFontTrial: return text::ErrorMessage(K::ApplyFontTrial);
    }
    // Each kind listed above returns, so this is reached only by a value outside them.
    text::fail();
}

bool erase_notice_shown(const Session& s) {
    if (!s.erase_notice || s.write_glyph) return false;
    const EraseNotice& n = *s.erase_notice;
    return n.edit_count == s.edit_count && n.layer == s.current_layer && n.frame == s.current_frame &&
           n.tool == s.tool && n.right_click_tool == s.right_click_tool && n.write_colour == s.write_colour &&
           n.write_background == s.write_background;
}

void stop_typing(Session& s) { s.typing.active = 0; }

bool overlay_active(const Session& s) {
    const bool stroke = s.interaction && std::holds_alternative<ToolStroke>(*s.interaction);
    // Typing counts only while the Text tool is selected, even if its active mark is still set.
    const bool typing = s.tool == Tool::Text && s.typing.active != 0;
    return stroke || s.floating || s.big_text_point || typing;
}

void damage_views(Session& s, Damage damage) {
    for (Damage& tracker : s.damage) tracker = merge_damage(tracker, damage);
}

Damage take_damage(Session& s) {
    // An empty tracker list gets one marked as everything, so front() below is valid and the
    // caller redraws in full.
    if (s.damage.empty()) s.damage.emplace_back(Damage::Everything{});
    Damage taken = std::exchange(s.damage.front(), Damage::None{});
    if (!s.live_edit_layer) return taken;
    // The live edit goes on only while an overlay is active on the same layer and that layer has a
    // live effect. Once this fails, the mark is dropped and one full damage replaces what was
    // gathered; later calls report gathered damage again.
    const bool still_live = overlay_active(s) && *s.live_edit_layer == s.current_layer &&
                            has_live_effect(s.document, s.current_layer, std::nullopt);
    if (still_live) return taken;
    s.live_edit_layer.reset();
    return Damage::Everything{};
}

}  // namespace quillmere::core
