/*
 * Lays out the transport strip on one row and carries its clicks and duration drags into the
 * session. In transport_bar_pass an action button asks for the action's state, draws itself and
 * runs the action on a click, so items further right already see the result. The duration field
 * reports its start, change and end as events, which run_duration_field turns into a DurationDrag
 * interaction, edits of the picked frames and the end of that interaction. transport_buttons
 * describes the same action buttons as plain data, without drawing.
 */
#include "quillmere_app/animation/transport.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/header.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::TimelineTextKind;

struct BarSlot {
    Icon icon;
    Action action;
};
// The action buttons left to right; play or pause is swapped in for the third.
constexpr std::array<BarSlot, 10> bar_slots{{
    {Icon::SkipStart, Action::FirstFrame},
    {Icon::StepBack, Action::PreviousFrame},
    {Icon::Play, Action::PlayPause},
    {Icon::StepForward, Action::NextFrame},
    {Icon::SkipEnd, Action::LastFrame},
    {Icon::LoopArrows, Action::LoopPlayback},
    {Icon::Onion, Action::OnionSkin},
    {Icon::FramePlus, Action::NewFrame},
    {Icon::Copies, Action::DuplicateFrame},
    {Icon::Trash, Action::DeleteFrame},
}};
constexpr BarSlot move_left_slot{Icon::ArrowOutLeft, Action::MoveFrameLeft};
constexpr BarSlot move_right_slot{Icon::ArrowOutRight, Action::MoveFrameRight};
// Must stay the position of PlayPause in bar_slots. transport_bar_pass also addresses the slots by
// number, so reordering the array means changing both.
constexpr std::size_t play_slot = 2;

bool enabled_now(const core::Session& session, const TimelineState& state, Action action) {
    return timeline_action_state(session, state, action) == TimelineActionState::Enabled;
}

TransportButton button_of(const core::Session& session, const TimelineState& state, BarSlot slot,
                          std::optional<TimelineTextKind> hint) {
    TransportButton b;
    b.icon = slot.icon;
    b.action = slot.action;
    b.name = action_name(slot.action);
    b.description = transport_description(slot.action, hint);
    b.selected = transport_selected(state, slot.action);
    b.enabled = enabled_now(session, state, slot.action);
    return b;
}

// The least height of anything that takes the pointer.
constexpr float least_interactive_height = 22.0f;

// Moves the next item of the row down so that an item `height` high sits in
// the middle of a row as high as the buttons.
void centre_in_row(float row_y, float height) {
    // An item taller than the buttons starts at the top of the row instead of above it.
    ImGui::SetCursorPosY(row_y + std::max(0.0f, (transport_button_side - height) * 0.5f));
}

const ImGuiID onion_popup_key = ImHashStr("quillmere-onion-settings-open-at-press");


}  // namespace

// ---- Buttons ---------------------------------------------------------------

std::string transport_description(Action action, std::optional<TimelineTextKind> hint) {
    // A hint that depends on the picked frames takes the place of the action's standing one.
    if (hint) return text::current_text(*hint);
    return action_hint(action);
}

bool transport_selected(const TimelineState& state, Action action) {
    if (action == Action::OnionSkin) return state.onion;
    if (action == Action::LoopPlayback) return state.looping;
    return false;
}

std::optional<TimelineTextKind> duplicate_hint(std::size_t picked) {
    if (picked >= 2) return TimelineTextKind::CopiesPickedFrames;
    return std::nullopt;
}

std::optional<TimelineTextKind> delete_hint(std::size_t picked, std::uint64_t frame_count) {
    // Tested first, because picking every frame also satisfies the next test. Of 5 frames, 5
    // picked gives KeepsOneFrame, 3 gives RemovesPickedFrames and 1 gives no hint; a single picked
    // frame that is the whole drawing gives KeepsOneFrame.
    if (picked == frame_count) return TimelineTextKind::KeepsOneFrame;
    if (picked >= 2) return TimelineTextKind::RemovesPickedFrames;
    return std::nullopt;
}

TransportButton play_pause_button(const core::Session& session, const TimelineState& state) {
    const bool playing = state.playing.has_value();
    TransportButton b;
    b.icon = playing ? Icon::Pause : Icon::Play;
    b.action = Action::PlayPause;
    b.name = text::current_text(playing ? text::DialogTextKind::Pause : text::DialogTextKind::Play);
    b.description =
        text::current_text(playing ? TimelineTextKind::PausesAnimation : TimelineTextKind::PlaysAnimation);
    b.enabled = enabled_now(session, state, Action::PlayPause);
    return b;
}

std::vector<TransportButton> transport_buttons(const core::Session& session, const TimelineState& state,
                                               std::size_t picked) {
    const std::uint64_t frames = session.document.frames.size();
    std::vector<TransportButton> out;
    for (std::size_t i = 0; i < bar_slots.size(); ++i) {
        std::optional<TimelineTextKind> hint;
        if (bar_slots[i].action == Action::DuplicateFrame) hint = duplicate_hint(picked);
        if (bar_slots[i].action == Action::DeleteFrame) hint = delete_hint(picked, frames);
        // The play slot is described from the playback state, so its entry in bar_slots merely
        // holds the place.
        out.push_back(i == play_slot ? play_pause_button(session, state) : button_of(session, state, bar_slots[i], hint));
    }
    out.push_back(button_of(session, state, move_left_slot, std::nullopt));
    out.push_back(button_of(session, state, move_right_slot, std::nullopt));
    return out;
}

// ---- Frame duration field --------------------------------------------------

std::uint32_t duration_for_rate(double rate) {
    // Rounds to whole milliseconds: 24 frames per second give 41.67, hence 42. A NaN rate has to
    // be caught before the integer conversion. A rate of zero gives infinity, which passes that
    // test and is left to the saturating cast and the clamp.
    const double ms = std::round(1000.0 / rate);
    if (std::isnan(ms)) return shortest_duration;
    return std::clamp(core::saturating_cast<std::uint32_t>(ms), shortest_duration, longest_duration);
}

int rate_decimals(double rate) {
    // Counts the decimals in the rate as it is written out: "23.81" has 5 characters and its point
    // at 2, so 5 - 2 - 1 = 2.
    const std::string written = frame_rate_text(rate);
    const std::size_t point = written.find('.');
    if (point == std::string::npos) return 0;
    return static_cast<int>(written.size() - point - 1);
}

std::string duration_format(bool fps, double rate) {
    // The suffixes become part of a printf format, so a percent sign in one of them would have to
    // be doubled. For rates the precision comes from the current value, and ImGui also rounds a
    // dragged value to the precision of its format.
    if (!fps) return "%u" + text::current_text(TimelineTextKind::MillisecondsSuffix);
    return "%." + std::to_string(rate_decimals(rate)) + "f" + text::current_text(TimelineTextKind::FpsSuffix);
}

// The duration field is made as wide as the widest of these, so a longer reading needs a sample of
// its own here.
std::vector<std::string> duration_width_samples() {
    return {
        text::current_text(TimelineTextKind::WidestDuration),
        text::current_text(text::TimelineText::frames_per_second(1000.0, 0)),
        text::current_text(text::TimelineText::frames_per_second(0.0123, 4)),
        text::current_text(TimelineTextKind::BelowLowestRate),
    };
}

std::string duration_field_tooltip(std::size_t picked) {
    if (picked >= 2) return text::current_text(text::TimelineText::picked_frames_duration(picked));
    return text::current_text(TimelineTextKind::FrameDuration);
}

std::vector<core::Op> duration_ops(const core::Document& document, std::span<const std::uint64_t> frames,
                                   std::uint32_t duration) {
    std::vector<core::Op> ops;
    for (std::uint64_t f : frames) {
        // text::fail must not return, since the next line indexes with f. change_picked_durations
        // passes its frames through normalized_frames with the frame count first.
        if (f >= document.frames.size()) text::fail("the picked frames lie within the drawing");
        // Frames that already have the duration add no op, so an unchanged value yields an empty
        // list and no edit.
        if (document.frames[f] != duration) ops.push_back(core::Structure{core::SetDuration{f, duration}});
    }
    return ops;
}

void apply_duration_ops(std::vector<core::Op> ops, core::Session& session) {
    // Applies the ops one by one without grouping them. The caller provides the frame around them:
    // a running duration drag or record_edit.
    for (core::Op& op : ops) (void)core::apply_edit(session, std::move(op));
}

namespace {

bool duration_drag_runs(const core::Session& session) {
    return session.interaction && std::holds_alternative<core::DurationDrag>(*session.interaction);
}

}  // namespace

void begin_duration_edit(core::Session& session) {
    // A second start during a drag is ignored; otherwise it would settle the very drag that is
    // running.
    if (duration_drag_runs(session)) return;
    // Pending work is settled and the selection dropped before the drag opens, so neither becomes
    // part of it.
    core::settle_pending(session);
    core::set_selection(session, std::nullopt);
    core::begin_interaction(session, core::DurationDrag{});
}

void change_picked_durations(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked,
                             std::uint32_t duration) {
    state.playing.reset();
    // Read before the edits, to tell afterwards whether the frame selection was current. If it was
    // made at count 12 and 12 is noted here, it is moved on to the new count; a selection made at
    // an older count keeps its old mark.
    const std::uint64_t noted = frame_change_count(session);
    // Without a usable list of frames no edit is made, although playback has been stopped by then.
    const std::optional<std::vector<std::uint64_t>> frames =
        normalized_frames(std::vector<std::uint64_t>(picked.begin(), picked.end()), session.document.frames.size());
    if (frames) {
        std::vector<core::Op> ops = duration_ops(session.document, *frames, duration);
        // Tested before a step is opened, so setting the duration the frames already have leaves
        // nothing in the history.
        if (!ops.empty()) {
            if (duration_drag_runs(session)) {
                apply_duration_ops(std::move(ops), session);
            } else {
                core::settle_pending(session);
                core::set_selection(session, std::nullopt);
                // One step of its own, or part of the compound edit already open.
                (void)core::record_edit(session, [&] { apply_duration_ops(std::move(ops), session); });
            }
        }
    }
    // A duration change raises the count: the picked frames stay picked.
    if (state.selection && state.selection->made_at_count == noted)
        state.selection->made_at_count = frame_change_count(session);
}

void end_duration_edit(core::Session& session) {
    // Takes nothing but a duration drag, so an end event that arrives during some other
    // interaction leaves that one alone.
    if (!duration_drag_runs(session)) return;
    (void)core::take_interaction(session);
}

void run_duration_field(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked,
                        const DurationFieldEvents& events) {
    // The order matters when several events fall in one pass: the drag has to be open before the
    // change is applied, and the last change must land before the drag closes.
    if (events.started) begin_duration_edit(session);
    if (events.changed) change_picked_durations(session, state, picked, *events.changed);
    if (events.ended) end_duration_edit(session);
}

// ---- ImGui -----------------------------------------------------------------

bool timeline_action_button(core::Session& session, TimelineState& state, Icon icon, Action action,
                            std::string_view name, std::string_view description, bool selected) {
    // Asked as the button is drawn, so an action run by a button further left in the same pass
    // already counts.
    const bool enabled = enabled_now(session, state, action);
    const ShortcutContext context = shortcut_context();
    const std::string tooltip = keyed_tooltip(context, action, name, description);
    const ButtonResponse response = icon_button(icon, transport_button_side, name, tooltip, selected, enabled);
    // The clock of the playback tick, written earlier in this frame.
    if (response.clicked) (void)run_timeline_action(session, state, action, state.now);
    return response.clicked;
}

bool transport_button(core::Session& session, TimelineState& state, Icon icon, Action action,
                      std::optional<TimelineTextKind> hint) {
    // Serves the buttons whose texts follow from the action alone or from a hint. Play or pause
    // calls timeline_action_button directly, because its name and icon change with the playback.
    const std::string description = transport_description(action, hint);
    const std::string name = action_name(action);
    return timeline_action_button(session, state, icon, action, name, description, transport_selected(state, action));
}

void onion_settings_popup(std::uint8_t& before, std::uint8_t& after) {
    // EndTable may be called only after BeginTable has returned true, hence the early return.
    if (!ImGui::BeginTable("onion-span", 2, ImGuiTableFlags_SizingFixedFit)) return;
    struct Row {
        TimelineTextKind label;
        TimelineTextKind accessible;
        std::uint8_t* value;
    };
    const std::array<Row, 2> rows{{
        {TimelineTextKind::Before, TimelineTextKind::OnionFramesBefore, &before},
        {TimelineTextKind::After, TimelineTextKind::OnionFramesAfter, &after},
    }};
    // DragScalar reads the bounds through untyped pointers as the data type it is given, so they
    // must be 8-bit variables like the value.
    const std::uint8_t least = 0;
    const std::uint8_t most = max_onion_frames;
    for (const Row& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        const std::string label = text::current_text(row.label);
        ImGui::TextUnformatted(label.c_str());
        ImGui::TableSetColumnIndex(1);
        const std::string id = "##" + text::current_text(row.accessible);
        ImGui::SetNextItemWidth(sample_text_width("5"));
        // Writes straight into the caller's value. At a speed of 0.25 it takes 4 pixels of
        // dragging to move by one, and AlwaysClamp holds typed numbers to the bounds too.
        ImGui::DragScalar(id.c_str(), ImGuiDataType_U8, row.value, 0.25f, &least, &most, "%u",
                          ImGuiSliderFlags_AlwaysClamp);
    }
    ImGui::EndTable();
}

void frame_duration_field(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked) {
    // As wide as the widest sample whatever the value, so the row keeps still.
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0;
    float text_height = 0;
    for (const std::string& sample : duration_width_samples()) {
        const ImVec2 size = ImGui::CalcTextSize(sample.c_str());
        width = std::max(width, size.x);
        text_height = std::max(text_height, size.y);
    }
    // Padding is added on both sides of the widest sample. With text 13 high and a vertical
    // padding of 3 the height would be 19, so the least height of 22 applies.
    const ImVec2 slot(width + 2.0f * style.FramePadding.x,
                      std::max(text_height + 2.0f * style.FramePadding.y, least_interactive_height));

    centre_in_row(ImGui::GetCursorPosY(), slot.y);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool open = ImGui::BeginChild("duration-slot", slot, false,
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                            ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NavFlattened);
    // Popped as soon as BeginChild has read it, so the tooltip opened inside the slot keeps its
    // normal padding.
    ImGui::PopStyleVar();
    const std::uint64_t current = session.current_frame;
    if (open && current < session.document.frames.size()) {
        // The field shows the duration of the current frame, while a change goes to the picked
        // frames.
        const std::uint32_t d = session.document.frames[current];
        DurationFieldEvents events;
        ImGui::SetCursorPosY(std::max(0.0f, (slot.y - ImGui::GetFrameHeight()) * 0.5f));
        ImGui::SetNextItemWidth(slot.x);
        if (!state.fps_durations) {
            std::uint32_t value = d;
            const std::uint32_t least = shortest_duration;
            const std::uint32_t most = longest_duration;
            const std::string format = duration_format(false, 0);
            // The widget works on a copy; the document changes through run_duration_field alone.
            // Comparing with d drops reports that leave the value as it was.
            if (ImGui::DragScalar("##frame-duration", ImGuiDataType_U32, &value, duration_drag_speed, &least, &most,
                                  format.c_str(), ImGuiSliderFlags_AlwaysClamp) &&
                value != d) {
                events.changed = value;
            }
        } else {
            const double rate = frame_rate(d);
            double value = rate;
            const double least = lowest_field_rate;
            const double most = highest_field_rate;
            const std::string format = duration_format(true, rate);
            if (ImGui::DragScalar("##frame-duration", ImGuiDataType_Double, &value, rate_drag_speed, &least, &most,
                                  format.c_str(), ImGuiSliderFlags_AlwaysClamp) &&
                value != rate) {
                // The rate is turned back into whole milliseconds, so small moves can come to
                // nothing: at 42 ms a drag to 23.9 gives 41.84 and rounds to 42 again, and
                // duration_ops finds no change for that frame. A drag to 24.3 gives 41.15, hence
                // 41.
                events.changed = duration_for_rate(value);
            }
        }
        // These two queries refer to the last item, so they have to come right after the field,
        // before anything else is submitted.
        events.started = ImGui::IsItemActivated();
        events.ended = ImGui::IsItemDeactivated();
        ui::hover_tooltip(duration_field_tooltip(picked.size()));
        run_duration_field(session, state, picked, events);
    }
    // ImGui wants EndChild after BeginChild even when that returned false.
    ImGui::EndChild();
}

TransportPass transport_bar_pass(core::Session& session, TimelineState& state) {
    TransportPass pass;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float row_y = ImGui::GetCursorPosY();
    const bool playing = state.playing.has_value();
    // Each item joins the row, except right after a separator, which has
    // placed the cursor itself.
    bool joined = true;
    auto next_item = [&] {
        if (!joined) ImGui::SameLine();
        joined = false;
        // SameLine goes back to the height of the previous item, which centre_in_row may have
        // lowered, so the row's own height is set again.
        ImGui::SetCursorPosY(row_y);
    };
    auto separator = [&] {
        upright_separator(transport_button_side, spacing, 4.0f);
        ImGui::SetCursorPosY(row_y);
        joined = true;
    };
    auto slot_button = [&](BarSlot slot, std::optional<TimelineTextKind> hint) {
        next_item();
        ImGui::PushID(static_cast<int>(action_code(slot.action)));
        transport_button(session, state, slot.icon, slot.action, hint);
        // Has to be read before another item is submitted.
        pass.buttons.push_back(ui::last_item_rect());
        ImGui::PopID();
    };

    slot_button(bar_slots[0], std::nullopt);
    slot_button(bar_slots[1], std::nullopt);
    {
        // Stopped or playing as the bar starts.
        next_item();
        ImGui::PushID(static_cast<int>(action_code(Action::PlayPause)));
        const std::string name = text::current_text(playing ? text::DialogTextKind::Pause : text::DialogTextKind::Play);
        const std::string description =
            text::current_text(playing ? TimelineTextKind::PausesAnimation : TimelineTextKind::PlaysAnimation);
        // The playback state was read as the bar started, so after a click this pass still shows
        // the old face. The repaint brings the other one.
        if (timeline_action_button(session, state, playing ? Icon::Pause : Icon::Play, Action::PlayPause, name,
                                   description, false))
            repaint_now();
        pass.buttons.push_back(ui::last_item_rect());
        ImGui::PopID();
    }
    slot_button(bar_slots[3], std::nullopt);
    slot_button(bar_slots[4], std::nullopt);
    separator();
    slot_button(bar_slots[5], std::nullopt);
    slot_button(bar_slots[6], std::nullopt);

    {
        // The onion settings: a popup above its button that clicks inside leave open.
        next_item();
        centre_in_row(row_y, onion_settings_side);
        const std::string name = text::current_text(TimelineTextKind::OnionSkinSettings);
        const std::string tip = hint_text(name, text::current_text(TimelineTextKind::OnionFramesHint), std::nullopt);
        // The id is made here in the bar's own scope. OpenPopupEx and BeginPopupEx take it as it
        // is, so both mean the same popup.
        const ImGuiID popup = ImGui::GetID("onion-settings");
        const ButtonResponse response = icon_button(Icon::Chevron, onion_settings_side, name, tip, false, true);
        pass.onion_settings = response.rect;
        // Its state is noted as the press on the button itself begins.
        const bool was_open =
            ui::popup_open_at_press(popup, onion_popup_key, ImGui::IsItemActivated(), response.clicked);
        // ImGui closes a popup when the mouse is pressed outside it, so by the time the click is
        // reported this one may already be gone. Going by its present state would open it again,
        // and the button could not close it; the state noted at the press decides instead.
        if (response.clicked) {
            if (was_open) ui::close_popup(popup, true);
            else ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
        }
        // The pivot (0, 1) puts the popup's bottom-left corner on the button's top-left, so it
        // grows upwards. The position applies to the next window begun, so it has to be set just
        // before.
        ImGui::SetNextWindowPos(ImVec2(response.rect.min.x, response.rect.min.y), ImGuiCond_Always, ImVec2(0, 1));
        if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                           ImGuiWindowFlags_NoSavedSettings)) {
            onion_settings_popup(state.onion_before, state.onion_after);
            ImGui::EndPopup();
        }
    }
    separator();

    {
        // The duration icon in a slot of its own, then the field.
        next_item();
        // Read before the Dummy, which reserves the room and moves the cursor on.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(duration_icon_width, duration_icon_height));
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_icon(painter, ui::Rect::from_size({at.x, at.y}, {duration_icon_width, duration_icon_height}),
                   Icon::Clock, WEAK_TEXT);
        next_item();
        // Held here while the field runs, since the field gets no more than a span into this list.
        const std::vector<std::uint64_t> picked = picked_frames(state, session);
        frame_duration_field(session, state, picked);
        // After EndChild the last item is the child window, so this is the rectangle of the whole
        // slot.
        pass.duration_field = ui::last_item_rect();
    }
    separator();

    {
        next_item();
        centre_in_row(row_y, ImGui::GetTextLineHeight());
        const std::string frames = text::current_text(TimelineTextKind::Frames);
        ImGui::TextUnformatted(frames.c_str());
    }
    // The picked frames after the field, which may have changed the durations.
    const std::size_t picked = picked_frames(state, session).size();
    // Both counts are taken before the frame buttons below. A click on one of those changes the
    // hints from the next pass on.
    const std::uint64_t frame_count = session.document.frames.size();
    slot_button(bar_slots[7], std::nullopt);
    slot_button(bar_slots[8], duplicate_hint(picked));
    slot_button(bar_slots[9], delete_hint(picked, frame_count));
    slot_button(move_left_slot, std::nullopt);
    slot_button(move_right_slot, std::nullopt);
    return pass;
}

void transport_bar(core::Session& session, TimelineState& state) { (void)transport_bar_pass(session, state); }

}  // namespace quillmere::app
