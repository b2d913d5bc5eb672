/*
 * Lays out the timeline panel and keeps its scroll position, reveal requests and drags in step
 * with the session. show_timeline runs once a frame: it clears stale state, builds the rows, works
 * out scroll targets, draws the grid in a child window and then closes finished drags. The scroll
 * targets rest on the offset, viewport size and shown frame that the previous frame left in
 * TimelineState, so these are saved again at the end. The reveal functions only compute; they
 * neither scroll nor change state.
 */
#include "quillmere_app/animation/panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/animation/transport.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_core/core_text.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/session/interaction.hpp"

namespace quillmere::app {
namespace {

const ImVec2 panel_spacing{6, 4};
const ImVec2 panel_padding{7, 4};
constexpr float scrollbar_width = 6.0f;
constexpr float scrollbar_least_handle = 12.0f;
constexpr float least_reveal_height = 70.0f;
constexpr ui::Rgba area_fill = WINDOW_FILL;

// False for a request that names no key, and for a row of another kind than the key's, since
// get_if then gives null.
bool row_matches(const TimelineRow& row, const core::KeyTarget& request) {
    if (const auto* key = std::get_if<core::MotionKeyRef>(&request)) {
        const auto* motion = std::get_if<MotionRow>(&row);
        return motion && motion->layer == key->layer && motion->property == key->property;
    }
    if (const auto* key = std::get_if<core::EffectKeyRef>(&request)) {
        const auto* effect = std::get_if<EffectParamRow>(&row);
        return effect && effect->layer == key->layer && effect->effect == key->effect &&
               effect->parameter == key->param;
    }
    return false;
}

std::optional<std::uint64_t> request_layer(const core::KeyTarget& request) {
    if (const auto* key = std::get_if<core::MotionKeyRef>(&request)) return key->layer;
    if (const auto* key = std::get_if<core::EffectKeyRef>(&request)) return key->layer;
    return std::nullopt;
}

void transport_strip(core::Session& session, TimelineState& state) {
    // At least a button's height; the strip grows to hold the bar's 32-point buttons.
    const float height = std::max(ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().FramePadding.y,
                                  transport_button_side);
    ImGui::BeginChild("timeline-transport", ImVec2(ImGui::GetContentRegionAvail().x, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    transport_bar(session, state);
    ImGui::EndChild();
}

// Pushed before BeginChild, which reads the scrollbar size and the background as the child opens.
// The three variables and three colours must match the counts in pop_area_style.
void push_area_style() {
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, scrollbar_width);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, scrollbar_least_handle);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::to_imgui_colour(area_fill));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ui::to_imgui_colour(WEAK_TEXT));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(TEXT));
}

void pop_area_style() {
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

}  // namespace

float measure_text(std::string_view text, TextStyle style) {
    return style == TextStyle::Small ? small_text_width(text) : text_width(text);
}

std::optional<std::pair<std::string, std::string>> effect_key_label(std::span<const core::Layer> layers,
                                                                    std::uint64_t layer, const TimelineRow& row) {
    const auto* effect_row = std::get_if<EffectParamRow>(&row);
    // Each index is checked before it is used, as a row may name an effect or parameter the layer
    // no longer has. The effect is looked up in the layer passed in; the row's own layer is not
    // read.
    if (!effect_row || layer >= layers.size()) return std::nullopt;
    const auto& effects = layers[layer].settings.effects;
    if (effect_row->effect >= effects.size()) return std::nullopt;
    const core::EffectKindInfo* info = core::effect_kind_info(effects[effect_row->effect].kind);
    if (!info || effect_row->parameter >= info->params.size()) return std::nullopt;
    return std::pair{core::core_text_string(info->label), core::core_text_string(info->params[effect_row->parameter].label)};
}

core::KeyTarget prepare_timeline(core::Session& session, TimelineState& state) {
    // Taking the request also clears it, so a key is revealed once and the user can scroll away
    // afterwards.
    const core::KeyTarget request = std::exchange(session.key_selection, core::KeyTarget{});
    // Unfolding comes before the pruning, so a request for a layer that is gone is inserted and
    // erased again at once.
    if (const auto layer = request_layer(request)) state.unfolded_tracks.insert(*layer);
    const std::uint64_t layers = session.document.layers.size();
    std::erase_if(state.unfolded_tracks, [layers](std::uint64_t i) { return i >= layers; });
    if (state.rename) {
        const LayerRename& r = *state.rename;
        // A rename holds a layer index, which may mean another layer once layers are added,
        // removed or moved; a changed count or name gives that away. The range test must come
        // before the name is read.
        if (r.layer_count != layers || r.layer >= layers || session.document.layers[r.layer].name != r.old_name)
            state.rename.reset();
    }
    return request;
}

// Scrolls only when the current frame differs from the one last shown, so scrolling by hand is
// left alone while the frame stays put.
std::optional<float> horizontal_reveal(std::optional<std::uint64_t> shown_frame, std::uint64_t current,
                                       float column_width, float scroll_x, float viewport_width) {
    if (!shown_frame || *shown_frame == current || !(viewport_width > track_list_width)) return std::nullopt;
    const float x = static_cast<float>(current) * column_width + track_list_width;
    // The track list covers the left track_list_width of the viewport, so a column is hidden once
    // it slides under it. With 20-wide columns and a scroll of 240, frame 10 lies at 200 past the
    // list and the target is 200.
    if (x < scroll_x + track_list_width) return x - track_list_width;
    // Puts the column's right edge at the viewport's. With 300 visible beside the track list and
    // no scroll, frame 20 ends at 420 and the target is 120.
    if (x + column_width > scroll_x + viewport_width) return x + column_width - viewport_width;
    return std::nullopt;
}

// Looks for the requested key's row among the rows shown; if its track is folded or gone there is
// no match and no scroll. prepare_timeline must therefore unfold the layer before the rows are
// built.
std::optional<float> vertical_reveal(const core::KeyTarget& request, const std::vector<TimelineRow>& rows,
                                     float scroll_y, float viewport_height) {
    if (std::holds_alternative<std::monostate>(request) || rows.empty()) return std::nullopt;
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const TimelineRow& r) { return row_matches(r, request); });
    if (at == rows.end() || viewport_height <= least_reveal_height) return std::nullopt;
    const float top = timeline_row_height * static_cast<float>(at - rows.begin());
    if (scroll_y > top) return top;
    // The header takes its height from the viewport, leaving this much for rows. If that were 200
    // with rows 24 high, row 10 would end at 264 and the target from the top would be 64.
    const float shown = viewport_height - timeline_header_height;
    if (top + timeline_row_height > scroll_y + shown) return top + timeline_row_height - shown;
    return std::nullopt;
}

void end_released_drags(core::Session& session, TimelineState& state, bool payload_block, bool payload_key,
                        bool released) {
    // The interaction is taken only if it is still of the drag's own kind, so another one that has
    // replaced it stays open. The flag is cleared either way, which keeps a later frame from
    // ending the same drag twice.
    if (state.block_drag_open && (!payload_block || released)) {
        if (session.interaction && std::holds_alternative<core::BlockDrag>(*session.interaction))
            core::take_interaction(session);
        state.block_drag_open = false;
    }
    if (state.key_drag_open && (!payload_key || released)) {
        if (session.interaction && std::holds_alternative<core::LayerSettingDrag>(*session.interaction))
            core::take_interaction(session);
        state.key_drag_open = false;
    }
}

void show_timeline(ui::Tick& frame, core::Session& session, TimelineState& state) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, panel_spacing);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, panel_padding);
    // Drawn before the bookkeeping, so whatever the bar changes in the session already counts for
    // this frame's rows and scroll.
    if (state.animate) transport_strip(session, state);

    const core::KeyTarget request = prepare_timeline(session, state);
    const std::vector<TimelineRow> rows = timeline_rows(session.document, state.unfolded_tracks);
    const float w = column_width();
    // With the frames hidden the grid gets a count of 0 and the content is sized for the rows
    // without frame columns.
    const std::uint64_t frames = state.animate ? session.document.frames.size() : 0;
    const ui::Point content = content_size(w, frames, rows.size());

    const auto x = horizontal_reveal(state.shown_frame, session.current_frame, w, state.scroll_offset.x,
                                     state.viewport_size.width);
    const auto y = vertical_reveal(request, rows, state.scroll_offset.y, state.viewport_size.height);
    // A negative value leaves that axis as it is, so revealing a row does not disturb the
    // horizontal scroll. It must be set before the BeginChild it applies to.
    if (x || y) ImGui::SetNextWindowScroll(ImVec2(x.value_or(-1.0f), y.value_or(-1.0f)));

    push_area_style();
    ImGui::BeginChild("timeline-cels", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    const ImVec2 scroll{ImGui::GetScrollX(), ImGui::GetScrollY()};
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    // The inner rectangle leaves out the scrollbars, so a revealed column or row does not end up
    // behind one.
    const ImVec2 visible{area->InnerRect.GetWidth(), area->InnerRect.GetHeight()};
    timeline_grid(GridInputs{content, w, frames, &rows}, session, state);
    ImGui::EndChild();
    pop_area_style();

    const auto payload = drag_payload();
    // Runs after the grid, so whatever the grid does with a drag on the frame of the release comes
    // before its interaction is closed.
    end_released_drags(session, state, payload && std::holds_alternative<BlockDrag>(*payload),
                       payload && std::holds_alternative<KeyDrag>(*payload), any_button_released());
    state.scroll_offset = {scroll.x, scroll.y};
    state.viewport_size = {visible.x, visible.y};
    // Read after the grid, so a frame change made while drawing the sheet counts as shown and
    // causes no scroll on the next frame.
    state.shown_frame = session.current_frame;
    ImGui::PopStyleVar(2);
    if (take_repaint_request()) frame.repaint_after(0);
}

}  // namespace quillmere::app
