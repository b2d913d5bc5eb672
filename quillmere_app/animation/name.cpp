/*
 * Draws one layer's name cell each frame and turns the gestures on it into selection, renaming,
 * dragging and the layer menu. name_column is the entry for a row: when state.rename names this
 * layer it shows the edit field and nothing else, otherwise it draws the name cut to fit and hands
 * the clicks to name_gestures. The open rename lives in the shared TimelineState, so at most one
 * layer is being renamed at a time. start_layer_rename fills it, the field edits its text, and
 * rename_focus_lost ends it.
 */
#include "quillmere_app/animation/name.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/widgets/ellipsis.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

constexpr float column_end = 260.0f;
constexpr float plain_indent = 104.0f;
constexpr float group_indent = 120.0f;
constexpr float depth_indent = 14.0f;

// state.rename must be set, as it is dereferenced unchecked.
void rename_field(core::Session& session, TimelineState& state, Rect field) {
    LayerRename& rename = *state.rename;
    ImGui::SetCursorScreenPos(ImVec2(field.min.x, field.min.y));
    // Splits the spare height above and below the text so that the input fills the field: a height
    // of 24 with a 14-point font gives 5 on each side.
    const float pad = std::max(0.0f, (field.height() - ImGui::GetFontSize()) * 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad));
    ImGui::SetNextItemWidth(field.width());
    // On the field's first frame the focus is only being asked for, so the deactivation test below
    // is skipped until the next one.
    const bool asking = !rename.focus_requested;
    if (asking) {
        ImGui::SetKeyboardFocusHere();
        rename.focus_requested = true;
    }
    ImGui::PushID(static_cast<int>(area_id("timeline-rename", {rename.layer})));
    ImGui::InputText("##name", &rename.edit_text);
    ImGui::PopID();
    ImGui::PopStyleVar();
    // Must stay last: ending the rename can reset state.rename, which the local reference points
    // into.
    if (!asking && ImGui::IsItemDeactivated()) rename_focus_lost(session, state, ui::escape_pressed());
}

// Being current is tested first, so a hidden layer that is current still shows the accent.
ui::Rgba name_colour(const core::Session& session, std::uint64_t layer) {
    if (layer == session.current_layer) return ACCENT;
    return session.document.layers[layer].visible ? TEXT : WEAK_TEXT;
}

}  // namespace

void start_layer_rename(std::span<const core::Layer> layers, std::size_t count, TimelineState& state,
                        std::uint64_t layer) {
    if (layer >= layers.size()) return;
    const std::string& name = layers[layer].name;
    // The name is stored twice, once to edit and once as the old name. prepare_timeline compares
    // that and the count with the document to spot a stale rename.
    state.rename = LayerRename{name, name, layer, count, false};
}

float name_left(float left, const core::Layer& layer) {
    const float indent = core::is_group(layer.kind) ? group_indent : plain_indent;
    // A plain layer at depth 2 starts at 104 + 28 = 132; at depth 12 it would be 272 and is held
    // at 260.
    return std::min(left + indent + depth_indent * static_cast<float>(layer.depth), left + column_end);
}

void name_gestures(core::Session& session, TimelineState& state, std::uint64_t layer, const NameGestures& g) {
    if (g.double_clicked) {
        start_layer_rename(session.document.layers, session.document.layers.size(), state, layer);
        return;
    }
    if (!(g.clicked || g.drag_started || g.secondary)) return;
    state.playing.reset();
    // An open rename is committed before the selection moves to the clicked layer.
    commit_layer_rename(session, state);
    core::select_layer(session, layer);
    // The change count is read after the commit and the selection, so the payload carries the
    // count as they left it.
    if (g.drag_started) set_drag_payload(LayerDrag{layer, change_count(session)});
}

void rename_focus_lost(core::Session& session, TimelineState& state, bool escape) {
    if (escape) {
        state.rename.reset();
        return;
    }
    state.playing.reset();
    commit_layer_rename(session, state);
}

void name_column(ui::Painter& painter, core::Session& session, TimelineState& state, std::uint64_t layer,
                 Rect row, float left, float column_left, Rect clip) {
    const float right = column_left + column_end;
    if (state.rename && state.rename->layer == layer) {
        rename_field(session, state, {{left, row.min.y + 3}, {right, row.max.y - 3}});
        return;
    }
    const std::string& name = session.document.layers[layer].name;
    const AreaResponse area = sense_area(area_id("timeline-name", {layer}), {{left, row.min.y}, {right, row.max.y}},
                                         clip, true);
    const std::string shown =
        fitted_to_width(name, right - left, [](std::string_view s) { return text_width(s); });
    const bool cut = shown != name;
    const Point size = painter.text_size(shown);
    painter.text({left, row.centre().y - size.y * 0.5f}, shown, name_colour(session, layer));
    if (area.shown && cut) ui::hover_tooltip(name);
    if (area.hovered)
        painter.rect({{left - 3, row.min.y + 4}, {column_left + 263, row.max.y - 4}}, 3.0f, std::nullopt,
                     ui::Stroke{1.0f, ACCENT});
    // A drag start counts only while the primary button is down, so dragging with another button
    // does not pick up the layer.
    name_gestures(session, state, layer,
                  {area.clicked, area.secondary, area.double_clicked, area.drag_started && ui::primary_down()});
    // Comes after name_gestures because layer_menu takes no layer: the secondary click has by then
    // made this one current.
    if (area.shown && begin_area_menu(area_id("timeline-name-menu", {layer}))) {
        layer_menu(session, state);
        end_area_menu();
    }
}

}  // namespace quillmere::app
