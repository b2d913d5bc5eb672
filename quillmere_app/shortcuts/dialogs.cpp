/*
 * Draws the two shortcut dialogs, the searchable sheet with its page of mouse gestures and the
 * editor, once per frame with ImGui. shortcut_dialog picks the drawing function from the dialog's
 * variant type and passes on a reference to its payload, so page and search changes last into
 * later frames. Closing or opening a dialog is not done here: the functions only place a command
 * in the caller's optional. The gesture lists are built as text first, then filtered, then drawn
 * as one table.
 */
#include "quillmere_app/shortcuts/dialogs.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/shortcuts/shortcut_editor.hpp"
#include "quillmere_app/shortcuts/shortcut_sheet.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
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

// In ImGui units; the gesture page scrolls once its rows need more than this.
constexpr float gesture_scroll_height = 320;

// Needs an open table with at least two columns. TextUnformatted prints the text as it is, so a
// percent sign is not taken as a format.
void gesture_rows(const std::vector<HelpRow>& rows) {
    for (const HelpRow& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(row.name.c_str());
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(row.text.c_str());
    }
}

// Takes a table row of its own with the second column left blank. The pushed colour must be popped
// here, or the gesture rows after it would be coloured too.
void heading_row(const std::string& heading) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(TEXT)));
    ImGui::TextUnformatted(heading.c_str());
    ImGui::PopStyleColor();
}

// The second page of the shortcut sheet, filtered by the same search text as the first.
void mouse_page(std::optional<DialogCommand>& command, dialog::Shortcuts& payload) {
    dialog_heading(text::current_text(text::ActionTextKind::Mouse));
    const GestureLists lists = mouse_gestures();
    // The scroll area is as tall as the grid, at most 320 points.
    const std::size_t lines = 2 + matching_gestures(payload.search, lists.canvas).size() +
                              matching_gestures(payload.search, lists.timeline).size();
    // A row is the text plus the cell padding above and below it. If all 21 gestures match, there
    // are 23 rows with the two headings; at 20 units each that is 462, cut to 320. A single match
    // gives 3 rows and a height of 62.
    const float line = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
    const float height = std::min(gesture_scroll_height, static_cast<float>(lines) * line + 2);
    ImGui::BeginChild("gestures-scroll", ImVec2(0, height));
    gesture_grid(payload.search, lists);
    // ImGui requires EndChild whatever BeginChild returned, so it is called without a test.
    ImGui::EndChild();
    ImGui::Separator();
    const std::string back = text::current_text(text::ActionTextKind::Back);
    // Only the flag changes, as this frame's page is already drawn; the sheet returns on the next
    // frame.
    if (ImGui::Button(back.c_str())) payload.mouse_page = false;
    ui::hover_tooltip(hint_text(back, text::current_text(text::ActionTextKind::HintBackToList), std::nullopt));
    ImGui::SameLine();
    const std::string close(text::close_label(text::current_language()));
    if (dialog_button(close, DialogTextKind::HintCloseWindow, KeyHint::Escape, true)) command = command::Close{};
}

}  // namespace

// Looks the texts up on each call and keeps nothing, so the lists follow the current language.
GestureLists mouse_gestures() {
    GestureLists lists;
    lists.canvas = {
        {text::current_text(DialogTextKind::RightButtonOnCanvas), text::current_text(DialogTextKind::DrawsWithRightClickTool)},
        {text::current_text(DialogTextKind::RightClickOnTool), text::current_text(DialogTextKind::MakesRightClickTool)},
        {text::current_text(TextIdKind::Zoom), text::current_text(TextIdKind::Wheel)},
        {text::current_text(TextIdKind::Pan), text::current_text(TextIdKind::SpaceDragMiddleDrag)},
        {text::current_text(TextIdKind::MoveTheSelection), text::current_text(TextIdKind::DragInsideIt)},
        {text::current_text(TextIdKind::AddToTheSelection), text::current_text(TextIdKind::ShiftDragWithSelect)},
        {text::current_text(TextIdKind::RemoveFromTheSelection), text::current_text(TextIdKind::AltDragWithSelect)},
        {text::current_text(TextIdKind::StraightLineFromLastPoint), text::current_text(TextIdKind::ShiftClickWithPencilOrEraser)},
        {text::current_text(TextIdKind::DrawOnlyAcrossOrDown), text::current_text(TextIdKind::ShiftDragWithPencilOrEraser)},
        {text::current_text(TextIdKind::SquareOrCircle), text::current_text(TextIdKind::ShiftDragWithRectangleOrEllipse)},
        {text::current_text(TextIdKind::CancelShapeOrSelection), text::current_text(TextIdKind::EscWhileDragging)},
        {text::current_text(TextIdKind::NewLineOfText), text::current_text(TextIdKind::Enter)},
        {text::current_text(TextIdKind::StopTyping), text::current_text(TextIdKind::EscWhileTyping)},
        {text::current_text(LayerTextKind::MoveTheLayer), text::current_text(LayerTextKind::DragWithMoveLayer)},
        {text::current_text(LayerTextKind::TurnTheLayer), text::current_text(LayerTextKind::ShiftDragWithMoveLayer)},
        {text::current_text(LayerTextKind::ScaleTheLayer), text::current_text(LayerTextKind::CtrlDragWithMoveLayer)},
    };
    lists.timeline = {
        {text::current_text(TimelineTextKind::SelectFramesInRow), text::current_text(TimelineTextKind::ShiftClickFrameNumber)},
        {text::current_text(TimelineTextKind::SelectFramesApart), text::current_text(TimelineTextKind::CtrlClickFrameNumbers)},
        {text::current_text(TimelineTextKind::RenameALayer), text::current_text(TimelineTextKind::DoubleClickName)},
        {text::current_text(TimelineTextKind::MoveFrameOrLayer), text::current_text(TimelineTextKind::DragIt)},
        {text::current_text(TimelineTextKind::MoreActions), text::current_text(TimelineTextKind::RightClickFrameOrLayer)},
    };
    return lists;
}

// Keeps the order of the rows and returns copies, so the result does not depend on the list passed
// in.
std::vector<HelpRow> matching_gestures(std::string_view query, const std::vector<HelpRow>& rows) {
    std::vector<HelpRow> out;
    for (const HelpRow& row : rows) {
        if (matches_filter(query, row.name, row.text)) out.push_back(row);
    }
    return out;
}

// Both headings are drawn even when no gesture under them matches, which is why mouse_page starts
// its row count at 2. A change to the rows drawn here must be made in that count as well.
void gesture_grid(std::string_view query, const GestureLists& lists) {
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    // EndTable may be called only after BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("gestures", 2, flags)) return;
    heading_row(text::current_text(DialogTextKind::MouseAndCanvas));
    gesture_rows(matching_gestures(query, lists.canvas));
    heading_row(text::current_text(DialogTextKind::Timeline));
    gesture_rows(matching_gestures(query, lists.timeline));
    ImGui::EndTable();
}

// One dialog with two pages, chosen by payload.mouse_page. Changing page issues no command, so the
// dialog stays open and keeps its search text.
void shortcuts_dialog(std::optional<DialogCommand>& command, dialog::Shortcuts& payload, ui::Tick&) {
    const ShortcutContext context = shortcut_context();
    if (payload.mouse_page) {
        mouse_page(command, payload);
        return;
    }
    switch (show_shortcut_sheet(context, payload.search, payload.focus_search)) {
    case SheetChoice::Customize: command = command::OpenCustomizeShortcuts{}; break;
    case SheetChoice::MousePage: payload.mouse_page = true; break;
    case SheetChoice::Close: command = command::Close{}; break;
    // Leaves the command as the caller passed it.
    case SheetChoice::None: break;
    }
}

// A true result from the editor body becomes a Close command; otherwise the dialog stays open. The
// edits live in the caller's state, which must therefore outlast the frame.
std::optional<DialogCommand> shortcut_editor_dialog(ui::Tick& frame, ShortcutEditorState& state,
                                                    const ShortcutContext& context) {
    if (shortcut_editor_body(frame, state, context)) return command::Close{};
    return std::nullopt;
}

void customize_shortcuts_dialog(std::optional<DialogCommand>& command, dialog::CustomizeShortcuts& payload,
                                ui::Tick& frame) {
    // Assigned on every frame, so a command already in the optional is replaced, by none while the
    // editor stays open.
    command = shortcut_editor_dialog(frame, payload.state, shortcut_context());
}

// The result tells whether the dialog was one of these two and has been drawn, not whether it gave
// a command. On false, neither the command nor the dialog has been touched, so the caller can try
// other kinds.
bool shortcut_dialog(std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame) {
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
