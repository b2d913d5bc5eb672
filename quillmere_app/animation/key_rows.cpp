/*
 * Draws the timeline rows that hold keys, for a layer's motion properties and its effect
 * parameters, and carries out what the user does to a key. key_row_cells looks up the easing at
 * each visible frame, where an empty result means no key, then paints the cell, senses the pointer
 * and passes on to activation, a key drag or the menu. The menu first builds a KeyMenuModel of
 * what is enabled, then calls the matching action, which finds its key again by row and frame.
 * Copy and paste share state.copied_key, and edits go through the Session.
 */
#include "quillmere_app/animation/key_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/layer_rows.hpp"
#include "quillmere_app/animation/panel.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::TimelineTextKind;

constexpr ui::Rgba current_column_fill = WIDGET_FILL;
constexpr ui::Rgba cell_line{22, 26, 31, 140};  // BORDER at alpha 140

// The track of an effect-parameter row, or none when it does not exist.
const core::ParamTrack* param_track(const core::Document& d, const EffectParamRow& row) {
    // Each index is checked before it leads to the next level, so a row that outlived its layer,
    // effect or parameter gives null. The returned pointer reaches into the document's vectors and
    // must not be kept across an edit.
    if (row.layer >= d.layers.size()) return nullptr;
    const std::vector<core::EffectInstance>& effects = d.layers[row.layer].settings.effects;
    if (row.effect >= effects.size()) return nullptr;
    const std::vector<core::ParamTrack>& tracks = effects[row.effect].tracks;
    if (row.parameter >= tracks.size()) return nullptr;
    return &tracks[row.parameter];
}

const core::ParamDescriptor* param_descriptor(const core::Document& d, const EffectParamRow& row) {
    // The track lookup has already checked the layer and effect indices that the next statement
    // uses. The parameter is checked again below because the descriptors are a separate list from
    // the tracks.
    if (!param_track(d, row)) return nullptr;
    const std::span<const core::ParamDescriptor> params =
        core::effect_params(d.layers[row.layer].settings.effects[row.effect].kind);
    if (row.parameter >= params.size()) return nullptr;
    return &params[row.parameter];
}

// The key stored exactly at the frame; the keys are sorted by frame.
const core::ParamKey* param_key_at(const core::ParamTrack& track, std::uint64_t frame) {
    // With keys at 2, 5 and 9, frame 5 finds its key, frame 6 lands on the key at 9 and is
    // rejected by the comparison, and frame 10 reaches the end.
    const auto at = std::lower_bound(track.keys.begin(), track.keys.end(), frame,
                                     [](const core::ParamKey& key, std::uint64_t f) { return key.frame < f; });
    if (at == track.keys.end() || at->frame != frame) return nullptr;
    return &*at;
}

text::MotionProperty text_property(core::MotionProperty p) {
    // The cast goes by number, so both enums must give the same property the same value.
    return static_cast<text::MotionProperty>(static_cast<std::uint8_t>(p));
}

bool stop_playback(TimelineState& state) {
    state.playing.reset();
    return true;
}

}  // namespace

// Bezier easings match only when their controls are equal. Easings of any other kind match each
// other whatever controls they store, because those controls are not compared.
bool easing_matches(const core::KeyCurve& easing, const EasingPreset& preset) {
    const bool curve = easing.easing == core::easing_bezier;
    const bool preset_curve = preset.curve.easing == core::easing_bezier;
    if (curve != preset_curve) return false;
    return !curve || easing.controls == preset.curve.controls;
}

// The first matching preset wins. A Bezier key whose controls equal no preset's gives none.
std::optional<std::size_t> easing_preset_of(const core::KeyCurve& easing) {
    for (std::size_t i = 0; i < easing_presets.size(); ++i)
        if (easing_matches(easing, easing_presets[i])) return i;
    return std::nullopt;
}

// Callers use the result both as the easing and as the test for a key in the cell. It is a copy,
// so it stays valid after the document is edited; a layer row or a row that no longer exists gives
// none.
std::optional<core::KeyCurve> key_easing_at(const core::Document& d, const TimelineRow& row, std::uint64_t frame) {
    if (const auto* motion = std::get_if<MotionRow>(&row)) {
        if (motion->layer >= d.layers.size()) return std::nullopt;
        const auto key = core::motion_key_at(d.layers[motion->layer].settings, motion->property, frame);
        if (!key) return std::nullopt;
        return core::KeyCurve{key->easing, key->controls};
    }
    if (const auto* param = std::get_if<EffectParamRow>(&row)) {
        const core::ParamTrack* track = param_track(d, *param);
        const core::ParamKey* key = track ? param_key_at(*track, frame) : nullptr;
        if (!key) return std::nullopt;
        return core::KeyCurve{key->easing, key->controls};
    }
    return std::nullopt;
}

// Motion rows qualify without a look at the document. A parameter qualifies only if it is an
// interpolated integer, so other kinds get no easing entries in the menu and no easing in the
// cell's access value.
bool row_has_easings(const core::Document& d, const TimelineRow& row) {
    if (std::holds_alternative<MotionRow>(row)) return true;
    if (const auto* param = std::get_if<EffectParamRow>(&row)) {
        const core::ParamDescriptor* descriptor = param_descriptor(d, *param);
        return descriptor && descriptor->kind == core::ParamKind::Integer && core::param_interpolated(*descriptor);
    }
    return false;
}

bool key_layer_editable(const core::Document& d, std::uint64_t layer) {
    // The range check must come first, as the lock query is given the layer as an index.
    return layer < d.layers.size() && !core::locked_in_the_way(d, layer);
}

// The order decides: a locked layer's mark stays weak even under the pointer, while a hidden but
// unlocked layer's mark still takes the accent when hovered.
ui::Rgba key_mark_colour(const core::Layer& layer, bool hovered) {
    if (layer.locked) return WEAK_TEXT;
    if (hovered) return ACCENT;
    return layer.visible ? TEXT : WEAK_TEXT;
}

KeyCellAccess key_cell_access(const core::Document& d, const TimelineRow& row, std::uint64_t frame,
                              std::uint64_t current_frame, const std::optional<core::KeyCurve>& key) {
    KeyCellAccess access;
    access.role = key ? AccessRole::Button : AccessRole::SelectableItem;
    access.selected = frame == current_frame;
    // Labels count layers and frames from 1, so layer 0 at frame 4 is announced as layer 1, frame
    // 5.
    const std::uint64_t layer = row_layer(row) + 1;
    if (const auto* motion = std::get_if<MotionRow>(&row)) {
        const text::MotionProperty p = text_property(motion->property);
        access.label = text::current_text(key ? text::TimelineText::layer_property_key(layer, p, frame + 1)
                                           : text::TimelineText::layer_property_frame(layer, p, frame + 1));
    } else if (std::holds_alternative<EffectParamRow>(row)) {
        if (auto names = effect_key_label(d.layers, row_layer(row), row)) {
            // Only one branch of the conditional below runs, so the two names are moved from once.
            // When no names are found the label keeps its default.
            auto [effect, param] = std::move(*names);
            access.label = text::current_text(
                key ? text::TimelineText::layer_named_row_key(layer, std::move(effect), std::move(param), frame + 1)
                    : text::TimelineText::layer_named_row_frame(layer, std::move(effect), std::move(param),
                                                                frame + 1));
        }
    }
    if (key && row_has_easings(d, row)) {
        // An easing that matches no preset has no name to announce, so the value is left as it
        // was.
        if (const std::optional<std::size_t> preset = easing_preset_of(*key))
            access.value = text::current_text(text::TimelineText::easing_name(easing_presets[*preset].name));
    }
    return access;
}

// ---- Key menu --------------------------------------------------------------

KeyMenuModel key_menu_model(const core::Session& session, const TimelineState& state, const TimelineRow& row,
                            const std::optional<core::KeyCurve>& key) {
    const core::Document& d = session.document;
    const bool editable = key_layer_editable(d, row_layer(row));
    KeyMenuModel m;
    m.easings = row_has_easings(d, row);
    if (m.easings && key) {
        // Each preset is tested separately, so several can be ticked at once, unlike
        // easing_preset_of, which stops at the first match.
        for (std::size_t i = 0; i < easing_presets.size(); ++i) m.preset_selected[i] = easing_matches(*key, easing_presets[i]);
    }
    m.presets_enabled = m.easings && key && editable;
    m.delete_enabled = key && editable;
    // Copying only reads the key, so it stays available on a layer that cannot be edited.
    m.copy_enabled = key.has_value();
    if (editable && state.copied_key) {
        if (std::holds_alternative<CopiedMotion>(*state.copied_key)) {
            // A copied motion key is accepted on any motion row, since pasting uses the property
            // stored with the key and not the row's.
            m.paste_enabled = std::holds_alternative<MotionRow>(row);
        } else if (const auto* param = std::get_if<EffectParamRow>(&row)) {
            // A value of another kind never reaches the parameter.
            const core::ParamDescriptor* descriptor = param_descriptor(d, *param);
            const auto& copied = std::get<core::CopiedParamKey>(*state.copied_key);
            m.paste_enabled = descriptor && core::param_value_kind(copied.value) == descriptor->kind;
        }
    }
    return m;
}

void choose_key_easing(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame,
                       std::size_t preset) {
    // An unknown preset returns before playback is stopped. After that the edit goes to the given
    // row and frame, whichever frame is current, and a refusal by the Session is ignored.
    if (preset >= easing_presets.size()) return;
    stop_playback(state);
    const core::KeyCurve curve = easing_presets[preset].curve;
    if (const auto* motion = std::get_if<MotionRow>(&row))
        (void)core::set_layer_motion_key_curve(session, motion->layer, motion->property, frame, curve);
    else if (const auto* param = std::get_if<EffectParamRow>(&row))
        (void)core::set_layer_effect_key_curve(session, param->layer, param->effect, param->parameter, frame, curve);
}

// On a layer row neither branch applies, so only playback stops.
void delete_cell_key(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame) {
    stop_playback(state);
    if (const auto* motion = std::get_if<MotionRow>(&row))
        (void)core::delete_layer_motion_key(session, motion->layer, motion->property, frame);
    else if (const auto* param = std::get_if<EffectParamRow>(&row))
        (void)core::delete_layer_effect_key(session, param->layer, param->effect, param->parameter, frame);
}

void copy_cell_key(const core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame) {
    const core::Document& d = session.document;
    // Cleared before the lookup, so copying from a cell without a key leaves nothing to paste
    // instead of keeping an older key.
    state.copied_key.reset();
    if (const auto* motion = std::get_if<MotionRow>(&row)) {
        if (motion->layer >= d.layers.size()) return;
        const auto key = core::motion_key_at(d.layers[motion->layer].settings, motion->property, frame);
        // The property is stored with the value and easing because the paste later needs it to
        // choose its target.
        if (key)
            state.copied_key = CopiedMotion{motion->property, {key->value, core::KeyCurve{key->easing, key->controls}}};
    } else if (const auto* param = std::get_if<EffectParamRow>(&row)) {
        const core::ParamTrack* track = param_track(d, *param);
        const core::ParamKey* key = track ? param_key_at(*track, frame) : nullptr;
        if (key) state.copied_key = core::CopiedParamKey{key->value, core::KeyCurve{key->easing, key->controls}};
    }
}

// The Session gets neither the row's layer nor a frame from here, so the cell must have been
// activated first; key_row_cells does that on the secondary click that opens the menu. A motion
// key copied from one property and pasted on another property's row still goes to the property it
// came from.
void paste_copied_key(core::Session& session, TimelineState& state, const TimelineRow& row) {
    if (!state.copied_key) return;
    stop_playback(state);
    if (const auto* motion = std::get_if<CopiedMotion>(&*state.copied_key)) {
        if (std::holds_alternative<MotionRow>(row))
            (void)core::paste_layer_motion_key(session, motion->property, motion->key);
    } else if (const auto* param = std::get_if<EffectParamRow>(&row)) {
        const core::ParamDescriptor* descriptor = param_descriptor(session.document, *param);
        const auto& copied = std::get<core::CopiedParamKey>(*state.copied_key);
        // Repeats the menu's kind check, so a direct call cannot give a parameter a value of
        // another kind either.
        if (descriptor && core::param_value_kind(copied.value) == descriptor->kind)
            (void)core::paste_layer_effect_key(session, param->effect, param->parameter, copied);
    }
}

// Prepares the Session for a live drag and returns the payload describing the key. The rename is
// committed before the interaction opens, which keeps it apart from the drag's own changes.
KeyDrag begin_key_drag(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame) {
    stop_playback(state);
    commit_layer_rename(session, state);
    const bool setting_drag =
        session.interaction && std::holds_alternative<core::LayerSettingDrag>(*session.interaction);
    // A layer setting drag that is already open is continued; opening another would split the
    // work.
    if (!setting_drag) {
        // Every move of the drag lands in one undo step.
        core::settle_pending(session);
        core::set_selection(session, std::nullopt);
        core::begin_interaction(session, core::LayerSettingDrag{});
    }
    state.key_drag_open = true;
    KeyDrag drag;
    // Only the fields of the matching kind are filled in. The others keep their defaults, which
    // matters because payloads are compared field by field.
    if (const auto* motion = std::get_if<MotionRow>(&row)) {
        drag.kind = motion_key_drag;
        drag.property = static_cast<std::uint8_t>(motion->property);
    } else if (const auto* param = std::get_if<EffectParamRow>(&row)) {
        drag.kind = effect_key_drag;
        drag.effect = param->effect;
        drag.parameter = param->parameter;
    }
    drag.layer = row_layer(row);
    drag.frame = frame;
    // Read last, after the rename and the settling above, so a change they make does not leave the
    // payload stale from the start.
    drag.change_count = change_count(session);
    return drag;
}

// ---- ImGui -----------------------------------------------------------------

void key_menu(core::Session& session, TimelineState& state, const TimelineRow& row, std::uint64_t frame,
              const std::optional<core::KeyCurve>& key) {
    // Built once per pass, so the entries below a chosen one keep the state they had before its
    // action ran.
    const KeyMenuModel m = key_menu_model(session, state, row, key);
    auto entry = [](const std::string& label, bool selected, bool enabled) {
        // MenuItem does not report a disabled entry as activated, so the flags in the model are
        // what keep the actions from running.
        if (!ImGui::MenuItem(label.c_str(), nullptr, selected, enabled)) return false;
        ImGui::CloseCurrentPopup();
        return true;
    };
    if (m.easings) {
        for (std::size_t i = 0; i < easing_presets.size(); ++i) {
            const std::string name = text::current_text(text::TimelineText::easing_name(easing_presets[i].name));
            if (entry(name, m.preset_selected[i], m.presets_enabled)) choose_key_easing(session, state, row, frame, i);
        }
        // Kept inside the condition so that a row without easings does not start its menu with a
        // separator.
        ImGui::Separator();
    }
    if (entry(text::current_text(TimelineTextKind::DeleteKey), false, m.delete_enabled))
        delete_cell_key(session, state, row, frame);
    if (entry(text::current_text(TimelineTextKind::CopyKey), false, m.copy_enabled))
        copy_cell_key(session, state, row, frame);
    if (entry(text::current_text(TimelineTextKind::PasteKey), false, m.paste_enabled))
        paste_copied_key(session, state, row);
}

namespace {

std::uint32_t key_cell_id(const TimelineRow& row, std::uint64_t frame) {
    // The row code comes first in the id, which keeps motion and effect cells apart even when
    // their other numbers agree. A layer row must not get here, as std::get would throw;
    // key_row_cells returns early for it.
    if (const auto* motion = std::get_if<MotionRow>(&row))
        return area_id("timeline-key", {motion_row_code, motion->layer, static_cast<std::uint64_t>(motion->property),
                                        frame});
    const auto& param = std::get<EffectParamRow>(row);
    return area_id("timeline-key", {effect_param_row_code, param.layer, param.effect, param.parameter, frame});
}

void paint_key_mark(ui::Painter& painter, ui::Point c, ui::Rgba colour, bool filled) {
    const std::array<ui::Point, 4> diamond{{
        {c.x, c.y - key_mark_radius},
        {c.x + key_mark_radius, c.y},
        {c.x, c.y + key_mark_radius},
        {c.x - key_mark_radius, c.y},
    }};
    // The outline is drawn in both cases; the fill marks the key on the current frame.
    painter.path(diamond, true, filled ? std::optional<ui::Rgba>(colour) : std::nullopt,
                 ui::Stroke{key_mark_stroke, colour});
}

}  // namespace

void key_row_cells(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout,
                   std::size_t row_number) {
    if (row_number >= layout.rows.size()) return;
    const TimelineRow row = layout.rows[row_number];
    if (std::holds_alternative<LayerRow>(row)) return;
    const std::uint64_t layer = row_layer(row);
    // The layout may name a layer the document does not have, and the loop below indexes the
    // layers without a further check.
    if (layer >= session.document.layers.size()) return;
    const VisibleRange columns = visible_columns(layout);
    const ui::Rect clip = cells_area(layout);
    for (std::size_t f = columns.first; f < columns.end; ++f) {
        const ui::Rect cell = cell_rect(layout, row_number, f);
        const ui::Point c = cell.centre();
        // Looked up afresh for each cell on each pass, so an open menu follows the document as it
        // is now.
        const std::optional<core::KeyCurve> key = key_easing_at(session.document, row, f);
        // This reference points into the document and is used only before the actions further
        // down, which may edit it.
        const core::Layer& entry = session.document.layers[layer];
        const bool current = f == session.current_frame;

        // The background and grid lines come before the shown test, so they are painted even for a
        // cell that then skips its mark and input.
        if (current) painter.rect(cell, 0, current_column_fill, std::nullopt);
        painter.line({cell.min.x, cell.max.y - 0.5f}, {cell.max.x, cell.max.y - 0.5f}, {1.0f, cell_line});
        painter.line({cell.max.x - 0.5f, cell.min.y}, {cell.max.x - 0.5f, cell.max.y}, {1.0f, cell_line});

        const std::uint32_t id = key_cell_id(row, f);
        const AreaResponse response = sense_area(id, cell, clip, key && !entry.locked);
        if (!response.shown) continue;

        if (key) paint_key_mark(painter, c, key_mark_colour(entry, response.hovered), current);
        if (response.hovered)
            painter.rect({{cell.min.x + 1.5f, cell.min.y + 1.5f}, {cell.max.x - 1.5f, cell.max.y - 1.5f}}, 3.0f,
                         std::nullopt, ui::Stroke{1.0f, ACCENT});

        if (response.clicked || response.secondary) activate_cell(session, state, layer, f);
        // begin_key_drag runs before the payload is stored, so the slot receives the change count
        // left by its preparations.
        if (key && response.drag_started) set_drag_payload(begin_key_drag(session, state, row, f));
        // The activation of the same secondary click has made this cel current.
        if (begin_area_menu(id)) {
            key_menu(session, state, row, f, key);
            end_area_menu();
        }
    }
}

}  // namespace quillmere::app
