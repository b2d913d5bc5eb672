/*
 * Draws the dialogs that put a choice or a notice before the user, and turns the answer into a
 * command. The dispatcher at the end finds the kind held in the dialog variant and calls its
 * drawing function with the payload. Payloads that are edited, such as the size of a new document
 * or the name of a drawing, change in place and so keep their values from one frame to the next.
 * The command is an output that stays as the caller left it until something is chosen, so the
 * caller clears it before each draw. Carrying the command out is left to the caller.
 */
#include "quillmere_app/dialogs/choosing.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using text::ActionTextKind;
using text::DialogText;
using text::DialogTextKind;

// ImGui adds its item spacing around the empty item, so the gap seen is larger than the points
// given.
void gap(float points) { ImGui::Dummy(ImVec2(0, points)); }

// A selectable label as wide as its text; true when clicked.
bool option(const std::string& label, bool selected, const std::string& hover) {
    // Without the flag, a click on a Selectable inside a popup closes the popup, here the dialog
    // itself. The explicit width matters too: at width 0 the label would stretch over the rest of
    // the row and leave no room for the option beside it.
    const bool clicked = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_DontClosePopups,
                                           ImVec2(ImGui::CalcTextSize(label.c_str()).x, 0));
    ui::hover_tooltip(hover);
    return clicked;
}

// Takes no frame, so nothing here answers Enter; the rows react to clicks and write their own
// commands.
void settings(std::optional<DialogCommand>& command, const dialog::Settings& payload) {
    dialog_heading(text::current_text(ActionTextKind::Settings));
    gap(4);
    language_row(command);
    duration_row(command, payload.duration_unit);
    gap(4);
    shortcuts_row(command);
    gap(8);
    settings_close(command);
}

// The number rows clamp both values to 1 to 1024 before the buttons are read, so Create carries
// sizes in that range: a stored 0 becomes 1 and 5000 becomes 1024. Enter pressed outside a text
// field counts as Create.
void new_document(std::optional<DialogCommand>& command, dialog::NewDocument& payload, const ui::Tick& frame) {
    dialog_heading(text::current_text(DialogTextKind::NewDocument));
    dialog_number_row(text::current_text(DialogTextKind::Columns), payload.columns, 1024);
    dialog_number_row(text::current_text(DialogTextKind::Rows), payload.rows, 1024);
    const auto chosen = dialog_buttons(frame, {DialogButton::Create, DialogButton::Cancel});
    if (chosen == DialogButton::Create) command = command::CreateDocument{payload.columns, payload.rows};
    if (chosen == DialogButton::Cancel) command = command::Close{};
}

// The follow-up is what the user was about to do when the question came up. Saving and discarding
// both carry it on, while Cancel drops it and only closes. Enter means save, and discarding takes
// a click.
void unsaved_changes(std::optional<DialogCommand>& command, const dialog::UnsavedChanges& payload,
                     const ui::Tick& frame) {
    dialog_heading(text::current_text(DialogTextKind::UnsavedChanges));
    dialog_label(text::current_text(DialogText::save_changes_question(payload.name)), false);
    const auto chosen =
        dialog_buttons(frame, {DialogButton::SaveChanges, DialogButton::DiscardChanges, DialogButton::Cancel});
    if (chosen == DialogButton::SaveChanges) command = command::SaveThenContinue{payload.follow_up};
    if (chosen == DialogButton::DiscardChanges) command = command::ContinueWithoutSaving{payload.follow_up};
    if (chosen == DialogButton::Cancel) command = command::Close{};
}

// The error line keeps the height of the tallest of its three texts, so the
// dialog does not change size while the user types.
void name_error_line(const std::optional<text::ShellTextKind>& error) {
    // The width must be read before anything is drawn on the line, as it is also the wrap width
    // for measuring. The label below wraps at the same edge, so measured and drawn heights agree.
    const float width = ImGui::GetContentRegionAvail().x;
    float tallest = 0;
    for (auto kind : {text::ShellTextKind::EnterName, text::ShellTextKind::NameForbiddenCharacters,
                      text::ShellTextKind::NameReserved})
        tallest = std::max(tallest, ImGui::CalcTextSize(text::current_text(kind).c_str(), nullptr, false, width).y);
    const float start = ImGui::GetCursorPosY();
    if (error) dialog_label(text::current_text(*error), true);
    const float used = ImGui::GetCursorPosY() - start;
    // Fills what the error text left free. With a tallest text of 36 and an error that moved the
    // cursor by 22, spacing included, 14 remain; with no error the full 36 are filled. The cursor
    // move can exceed the tallest text by the spacing, so the result is held at 0 or more.
    ImGui::Dummy(ImVec2(width, std::max(0.0f, tallest - used)));
}

// The field comes first because it may change the name; the error line and the Download button
// then judge the text as it stands in this frame. Enter typed in the field travels to the button
// row through the local flag.
void save_drawing(std::optional<DialogCommand>& command, dialog::SaveDrawing& payload) {
    dialog_heading(text::current_text(DialogTextKind::SaveDrawing));
    bool enter_in_field = false;
    save_name_field(payload, enter_in_field);
    name_error_line(check_name(payload.name));
    download_row(command, payload, enter_in_field);
}

// Serves both the error dialog, with a heading, and the plain message, without one. The message is
// not wrapped, so its longest line decides the width of the dialog.
void notice(std::optional<DialogCommand>& command, const std::string& message, bool with_heading,
            const ui::Tick& frame) {
    if (with_heading) dialog_heading(text::current_text(DialogTextKind::SomethingWentWrong));
    dialog_label(message, false);
    if (dialog_buttons(frame, {DialogButton::Ok}) == DialogButton::Ok) command = command::Close{};
}

void paste_image(std::optional<DialogCommand>& command, const ui::Tick& frame) {
    const text::Language language = text::current_language();
    // The text object is kept in a local because the label reads a view into it.
    const auto prompt = text::id_text(text::TextIdKind::PressCtrlVToPaste, language);
    dialog_label(prompt.view(), false);
    // Cancel does not answer Enter, so the prompt stays until it is clicked or the host closes it.
    if (dialog_buttons(frame, {DialogButton::Cancel}) == DialogButton::Cancel) command = command::Close{};
}

// None of the three buttons answers Enter, so writing over the other program's changes takes a
// deliberate click. Replace and Save as both carry the follow-up on; Cancel drops it.
void file_changed(std::optional<DialogCommand>& command, const dialog::FileChanged& payload, const ui::Tick& frame) {
    dialog_heading(text::current_text(DialogTextKind::FileChangedOnDisk));
    dialog_label(text::current_text(DialogText::another_program_changed(payload.file_name)), true);
    const auto chosen = dialog_buttons(frame, {DialogButton::Replace, DialogButton::SaveAs, DialogButton::Cancel});
    if (chosen == DialogButton::Replace) command = command::OverwriteFile{payload.follow_up};
    if (chosen == DialogButton::SaveAs) command = command::SaveAsThenContinue{payload.follow_up};
    if (chosen == DialogButton::Cancel) command = command::Close{};
}

// The request and path go back unchanged with the confirmation, so the file replaced is the one
// named in the heading. As in the file-changed question, Enter does not confirm.
void replace_file(std::optional<DialogCommand>& command, const dialog::ReplaceFile& payload, const ui::Tick& frame) {
    dialog_heading(text::current_text(DialogText::replace_question(file_name_text(payload.path))));
    dialog_label(text::current_text(DialogTextKind::FileExists), true);
    const auto chosen = dialog_buttons(frame, {DialogButton::Replace, DialogButton::Cancel});
    if (chosen == DialogButton::Replace) command = command::ConfirmReplace{payload.request, payload.path};
    if (chosen == DialogButton::Cancel) command = command::Close{};
}

}  // namespace

void language_row(std::optional<DialogCommand>& command) {
    // The language's number is compared with the index into the names below, so the names must
    // stay in the order of the Language values.
    const auto shown = static_cast<std::uint8_t>(text::current_language());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text::current_text(DialogTextKind::Language).c_str());
    const std::string description = text::current_text(DialogTextKind::HintLanguage);
    // Each language is named in itself and not translated, so users can find their own whatever
    // the interface shows now.
    const std::string names[2] = {"English", "Français"};
    for (std::uint8_t language = 0; language < 2; ++language) {
        ImGui::SameLine();
        const bool selected = language == shown;
        // A click on the language already in use writes no command. The names differ from each
        // other, so they serve as ImGui ids without a pushed one.
        if (option(names[language], selected, hint_text(names[language], description, std::nullopt)) && !selected)
            command = command::SetLanguage{language};
    }
}

// Unit 0 is milliseconds and unit 1 frames per second; the command carries the same number back.
// Any other value shows neither as selected.
void duration_row(std::optional<DialogCommand>& command, std::uint8_t unit) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text::current_text(DialogTextKind::FrameDuration).c_str());
    const std::string description = text::current_text(DialogTextKind::HintDurationUnit);
    const std::string names[2] = {text::current_text(DialogTextKind::Milliseconds),
                                  text::current_text(DialogTextKind::FramesPerSecond)};
    for (std::uint8_t option_unit = 0; option_unit < 2; ++option_unit) {
        ImGui::SameLine();
        const bool selected = option_unit == unit;
        // The labels are translated, and ImGui derives ids from labels. The pushed index keeps the
        // two options apart even if their words were to match in some language.
        ImGui::PushID(option_unit);
        if (option(names[option_unit], selected, hint_text(names[option_unit], description, std::nullopt)) &&
            !selected)
            command = command::SetDurationUnit{option_unit};
        ImGui::PopID();
    }
}

void shortcuts_row(std::optional<DialogCommand>& command) {
    // The hover text names the action and its hint; its keys come with the
    // shortcut table.
    const std::string sheet = text::current_text(ActionTextKind::KeyboardShortcuts);
    // Opening either shortcut dialog is only asked for here, like the other Settings changes.
    if (ImGui::Button(sheet.c_str())) command = command::OpenShortcuts{};
    ui::hover_tooltip(hint_text(sheet, text::current_text(ActionTextKind::HintShortcuts), std::nullopt));
    ImGui::SameLine();
    const std::string editor = text::current_text(ActionTextKind::CustomizeShortcuts);
    if (ImGui::Button(editor.c_str())) command = command::OpenCustomizeShortcuts{};
    ui::hover_tooltip(hint_text(editor, text::current_text(ActionTextKind::HintCustomizeShortcuts), std::nullopt));
}

// Centres a lone Close button. The width is the label plus the padding on both sides, as ImGui
// sizes a button, so 400 points of room and a width of 60 move the cursor 170 to the right. When
// the room is no larger than the button, it stays at the left.
void settings_close(std::optional<DialogCommand>& command) {
    const std::string label(text::close_label(text::current_language()));
    const float width = ImGui::CalcTextSize(label.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - width) * 0.5f);
    if (dialog_button(label, DialogTextKind::HintCloseWindow, KeyHint::Escape, true)) command = command::Close{};
}

void save_name_field(dialog::SaveDrawing& save, bool& enter_in_field) {
    const text::Language language = text::current_language();
    // Judges the name as it was before this frame's typing; the Enter test below needs it beside
    // the new state.
    const bool has_error = check_name(save.name).has_value();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(text::name_label(language)).c_str());
    ImGui::SameLine();
    // Focus is asked for once, on the first draw. Asking each frame would pull the focus back
    // whenever the user went to a button.
    if (save.focus_once) {
        ImGui::SetKeyboardFocusHere();  // the cursor goes after the name's last character
        save.focus_once = false;
    }
    ImGui::SetNextItemWidth(-1);
    // The hidden label gives the field its id, as the visible one is drawn separately. With this
    // flag the call returns true on Enter, not on each edit.
    const bool entered = ImGui::InputText("##name", &save.name, ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered) {
        // Enter counts only when the name was valid before this frame and still is. Otherwise the
        // focus is put back, since Enter ends the editing; the offset -1 means the item just
        // drawn, so nothing may be drawn in between.
        if (has_error || check_name(save.name))
            ImGui::SetKeyboardFocusHere(-1);  // back into the field
        else
            enter_in_field = true;
    }
}

void download_row(std::optional<DialogCommand>& command, const dialog::SaveDrawing& save, bool enter_in_field) {
    // Checked again here because the field may have changed the name since the last draw. It greys
    // out the button and also guards the Enter path.
    const bool valid = !check_name(save.name).has_value();
    const bool download =
        dialog_button(text::current_text(DialogTextKind::Download), DialogTextKind::HintDownload, KeyHint::Enter, valid);
    ImGui::SameLine();
    const bool cancel = dialog_button(text::cancel_label(text::current_language()), DialogTextKind::HintCancel,
                                      KeyHint::Escape, true);
    // Cancel is tested first, so it wins over an Enter from the same frame. The key hints passed
    // above only name the keys in the tooltips; they do not listen for them.
    if (cancel)
        command = command::Close{};
    else if ((download || enter_in_field) && valid)
        command = command::DownloadDrawing{save.follow_up, strip_project_extension(save.name)};
}

// The result tells whether the kind belongs here, not whether the user chose something: a dialog
// still waiting for an answer gives true with no command. On false nothing has been drawn, and the
// caller can try the next group.
bool choosing_dialog(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, const ui::Tick& frame) {
    (void)narrow;
    if (auto* d = std::get_if<dialog::Settings>(&dialog)) settings(command, *d);
    else if (auto* d = std::get_if<dialog::NewDocument>(&dialog)) new_document(command, *d, frame);
    else if (auto* d = std::get_if<dialog::UnsavedChanges>(&dialog)) unsaved_changes(command, *d, frame);
    else if (auto* d = std::get_if<dialog::SaveDrawing>(&dialog)) save_drawing(command, *d);
    else if (auto* d = std::get_if<dialog::Error>(&dialog)) notice(command, d->text, true, frame);
    else if (auto* d = std::get_if<dialog::Message>(&dialog)) notice(command, d->text, false, frame);
    else if (std::holds_alternative<dialog::PasteImage>(dialog)) paste_image(command, frame);
    else if (auto* d = std::get_if<dialog::FileChanged>(&dialog)) file_changed(command, *d, frame);
    else if (auto* d = std::get_if<dialog::ReplaceFile>(&dialog)) replace_file(command, *d, frame);
    else return false;
    return true;
}

}  // namespace quillmere::app
