#include "quillmere_app/shortcuts/dialogs.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/shortcuts/shortcut_editor.hpp"
#include "quillmere_app/shortcuts/shortcut_sheet.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_text/timeline_text.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shortcuts/search.hpp"

namespace quillmere::app {
namespace {

using text::DialogTextKind;
using text::LayerTextKind;
using text::TextIdKind;
using text::TimelineTextKind;

std::string id_string(TextIdKind kind) {
    return (text::current_is_french() ? text::french_text(kind) : text::english_text(kind)).into_string();
}
std::string layer_string(LayerTextKind kind) {
    return text::layer_text(kind, text::current_is_french()).into_string();
}
std::string timeline_string(TimelineTextKind kind) {
    return text::timeline_text(kind, text::current_is_french()).into_string();
}
std::string action_string(text::ActionTextKind kind) {
    return text::action_text(kind, text::current_is_french()).into_string();
}

constexpr float gesture_scroll_height = 320;

void gesture_rows(const std::vector<HelpRow>& rows) {
    for (const HelpRow& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(row.name.c_str());
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(row.text.c_str());
    }
}

void heading_row(const std::string& heading) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(TEXT)));
    ImGui::TextUnformatted(heading.c_str());
    ImGui::PopStyleColor();
}

void mouse_page(std::optional<DialogCommand>& command, dialog::Shortcuts& payload) {
    dialog_heading(action_string(text::ActionTextKind::Mouse));
    const GestureLists lists = mouse_gestures();
    // The scroll area is as tall as the grid, at most 320 points.
    const std::size_t lines = 2 + matching_gestures(payload.search, lists.canvas).size() +
                              matching_gestures(payload.search, lists.timeline).size();
    const float line = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
    const float height = std::min(gesture_scroll_height, static_cast<float>(lines) * line + 2);
    ImGui::BeginChild("gestures-scroll", ImVec2(0, height));
    gesture_grid(payload.search, lists);
    ImGui::EndChild();
    ImGui::Separator();
    const std::string back = action_string(text::ActionTextKind::Back);
    if (ImGui::Button(back.c_str())) payload.mouse_page = false;
    ui::hover_tooltip(hint_text(back, action_string(text::ActionTextKind::HintBackToList), std::nullopt));
    ImGui::SameLine();
    const std::string close(text::close_label(text::current_is_french()));
    if (dialog_button(close, DialogTextKind::HintCloseWindow, KeyHint::Escape, true)) command = command::Close{};
}

}  // namespace

GestureLists mouse_gestures() {
    GestureLists lists;
    lists.canvas = {
        {dialog_string(DialogTextKind::RightButtonOnCanvas), dialog_string(DialogTextKind::DrawsWithRightClickTool)},
        {dialog_string(DialogTextKind::RightClickOnTool), dialog_string(DialogTextKind::MakesRightClickTool)},
        {id_string(TextIdKind::Zoom), id_string(TextIdKind::Wheel)},
        {id_string(TextIdKind::Pan), id_string(TextIdKind::SpaceDragMiddleDrag)},
        {id_string(TextIdKind::MoveTheSelection), id_string(TextIdKind::DragInsideIt)},
        {id_string(TextIdKind::AddToTheSelection), id_string(TextIdKind::ShiftDragWithSelect)},
        {id_string(TextIdKind::RemoveFromTheSelection), id_string(TextIdKind::AltDragWithSelect)},
        {id_string(TextIdKind::StraightLineFromLastPoint), id_string(TextIdKind::ShiftClickWithPencilOrEraser)},
        {id_string(TextIdKind::DrawOnlyAcrossOrDown), id_string(TextIdKind::ShiftDragWithPencilOrEraser)},
        {id_string(TextIdKind::SquareOrCircle), id_string(TextIdKind::ShiftDragWithRectangleOrEllipse)},
        {id_string(TextIdKind::CancelShapeOrSelection), id_string(TextIdKind::EscWhileDragging)},
        {id_string(TextIdKind::NewLineOfText), id_string(TextIdKind::Enter)},
        {id_string(TextIdKind::StopTyping), id_string(TextIdKind::EscWhileTyping)},
        {layer_string(LayerTextKind::MoveTheLayer), layer_string(LayerTextKind::DragWithMoveLayer)},
        {layer_string(LayerTextKind::TurnTheLayer), layer_string(LayerTextKind::ShiftDragWithMoveLayer)},
        {layer_string(LayerTextKind::ScaleTheLayer), layer_string(LayerTextKind::CtrlDragWithMoveLayer)},
    };
    lists.timeline = {
        {timeline_string(TimelineTextKind::SelectFramesInRow), timeline_string(TimelineTextKind::ShiftClickFrameNumber)},
        {timeline_string(TimelineTextKind::SelectFramesApart), timeline_string(TimelineTextKind::CtrlClickFrameNumbers)},
        {timeline_string(TimelineTextKind::RenameALayer), timeline_string(TimelineTextKind::DoubleClickName)},
        {timeline_string(TimelineTextKind::MoveFrameOrLayer), timeline_string(TimelineTextKind::DragIt)},
        {timeline_string(TimelineTextKind::MoreActions), timeline_string(TimelineTextKind::RightClickFrameOrLayer)},
    };
    return lists;
}

std::vector<HelpRow> matching_gestures(std::string_view query, const std::vector<HelpRow>& rows) {
    std::vector<HelpRow> out;
    for (const HelpRow& row : rows) {
        if (matches_filter(query, row.name, row.text)) out.push_back(row);
    }
    return out;
}

void gesture_grid(std::string_view query, const GestureLists& lists) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("gestures", 2, flags)) return;
    heading_row(dialog_string(DialogTextKind::MouseAndCanvas));
    gesture_rows(matching_gestures(query, lists.canvas));
    heading_row(dialog_string(DialogTextKind::Timeline));
    gesture_rows(matching_gestures(query, lists.timeline));
    ImGui::EndTable();
}

void shortcuts_dialog(std::optional<DialogCommand>& command, dialog::Shortcuts& payload, ui::Frame&) {
    const ShortcutContext context = shortcut_context();
    if (payload.mouse_page) {
        mouse_page(command, payload);
        return;
    }
    switch (show_shortcut_sheet(context.in_page, context.mac, payload.search, payload.focus_search)) {
    case SheetChoice::Customize: command = command::OpenCustomizeShortcuts{}; break;
    case SheetChoice::MousePage: payload.mouse_page = true; break;
    case SheetChoice::Close: command = command::Close{}; break;
    case SheetChoice::None: break;
    }
}

std::optional<DialogCommand> shortcut_editor_dialog(ui::Frame& frame, ShortcutEditorState& state,
                                                    const ShortcutContext& context) {
    if (shortcut_editor_body(frame, state, context)) return command::Close{};
    return std::nullopt;
}

void customize_shortcuts_dialog(std::optional<DialogCommand>& command, dialog::CustomizeShortcuts& payload,
                                ui::Frame& frame) {
    command = shortcut_editor_dialog(frame, payload.state, shortcut_context());
}

bool shortcut_dialog(std::optional<DialogCommand>& command, Dialog& dialog, ui::Frame& frame) {
    if (auto* sheet = std::get_if<dialog::Shortcuts>(&dialog)) {
        shortcuts_dialog(command, *sheet, frame);
        return true;
    }
    if (auto* editor = std::get_if<dialog::CustomizeShortcuts>(&dialog)) {
        customize_shortcuts_dialog(command, *editor, frame);
        return true;
    }
    return false;
}

}  // namespace quillmere::app
