/*
 * Hosts the program's dialogs: it draws the shown one, gathers the user's answer as a command, and
 * keeps the queue of those still to come. In a frame, the host function sends menus to their own
 * drawing and everything else to one shared modal popup, whose body is found by trying each group
 * of dialog kinds in turn. Buttons inside the body speak first, and a click on the backdrop or
 * Escape counts only when they gave no command. The host does not change the shown slot itself, so
 * the caller has to act on the command. The queue functions at the end work on the app's slots and
 * draw nothing.
 */
#include "quillmere_app/dialogs/dialogs.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <format>
#include <iterator>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/dialogs/choosing.hpp"
#include "quillmere_app/dialogs/menus.hpp"
#include "quillmere_app/dialogs/recovery.hpp"
#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_app/dialogs/working.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_app/widgets/drag_field.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

// One id serves all the modal kinds, so moving from one dialog to another reuses the open popup.
// Opening, beginning and closing must all use this same string.
constexpr const char* dialog_id = "dialog";
// The heading style: the body font drawn larger.
constexpr float heading_scale = 1.3f;
// Content widths in points, without the window padding.
constexpr float narrow_width = 460;
constexpr float wide_width = 560;

// The key is what the tooltip names, while the flag decides whether Enter presses the button. The
// two are separate, so a row must set both to agree.
struct ButtonRow {
    DialogButton button;
    KeyHint key;
    bool enter;
};
// Looked up by the button's numeric code, so the rows must stay in the order of the DialogButton
// values. A row out of place would give a button another one's key, Enter answer and hint.
constexpr ButtonRow button_table[dialog_button_count] = {
    {DialogButton::Create, KeyHint::Enter, true},      {DialogButton::Cancel, KeyHint::Escape, false},
    {DialogButton::SaveChanges, KeyHint::Enter, true}, {DialogButton::DiscardChanges, KeyHint::None, false},
    {DialogButton::Ok, KeyHint::Enter, true},          {DialogButton::Recover, KeyHint::Enter, true},
    {DialogButton::DiscardBackups, KeyHint::None, false}, {DialogButton::Later, KeyHint::Escape, false},
    {DialogButton::Back, KeyHint::Escape, false},      {DialogButton::Replace, KeyHint::None, false},
    {DialogButton::SaveAs, KeyHint::None, false},      {DialogButton::Close, KeyHint::Escape, false},
};

const ButtonRow& row_of(DialogButton button) {
    const auto index = static_cast<std::size_t>(button);
    // Stops a code beyond the table before it is used as an index.
    if (index >= dialog_button_count) text::fail("a dialog button code is in the table");
    return button_table[index];
}

// These kinds are drawn as menus and not inside the modal.
bool is_menu(const Dialog& dialog) {
    return std::holds_alternative<dialog::HelpMenu>(dialog) || std::holds_alternative<dialog::SelectionMenu>(dialog);
}

// The inner width the kind is drawn at; none where its content decides.
std::optional<float> content_width(const Dialog& dialog) {
    if (is_narrow_dialog(dialog)) return narrow_width;
    if (std::holds_alternative<dialog::WhatsNew>(dialog) || std::holds_alternative<dialog::About>(dialog))
        return wide_width;
    if (const auto* sheet = std::get_if<dialog::Shortcuts>(&dialog); sheet && sheet->mouse_page) return wide_width;
    // Four fifths of the display width, at most 480: a display 500 wide gives 400, and from 600
    // upwards the cap holds.
    if (std::holds_alternative<dialog::BrowserBackups>(dialog))
        return std::min(0.8f * ImGui::GetIO().DisplaySize.x, 480.0f);
    return std::nullopt;
}

// ImGui hashes the string together with the current window and id stack, so this matches the open
// modal only when called at the same level as OpenPopup.
ImGuiID dialog_popup_id() { return ImGui::GetID(dialog_id); }

// A "dialog" modal left open by a frame that no longer shows one would keep
// blocking the windows behind it.
void close_stale_modal() {
    ImGuiContext& g = *GImGui;
    const ImGuiID id = dialog_popup_id();
    // Searches from the bottom of the stack. Closing at a level also closes the popups above it,
    // and the stack has changed afterwards, so the loop ends there. The false leaves the focus
    // where it is instead of giving it back to the window below.
    for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
        if (g.OpenPopupStack[level].PopupId == id) {
            ImGui::ClosePopupToLevel(level, false);
            return;
        }
    }
}

// The modal is the topmost popup: no pop-up of its own lies above it.
bool modal_is_topmost() {
    ImGuiContext& g = *GImGui;
    return !g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
}

using ui::backdrop_clicked;

// A write job in its first moment: the modal holds the window but is not seen.
std::optional<double> unseen_for(const Dialog& dialog) {
    // Gives the seconds still to stay hidden, such as 0.3 when the moment lies 300 ms ahead, and
    // nothing once it has passed or for other kinds. The steady clock keeps a change of the system
    // time from stretching the wait.
    const auto* working = std::get_if<dialog::Working>(&dialog);
    if (!working) return std::nullopt;
    const auto left = working->unseen_until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
    return std::chrono::duration<double>(left).count();
}

void show_modal(std::optional<DialogCommand>& command, ui::Tick& frame, Dialog& dialog) {
    // Opened only when not open yet; the popup then lasts from frame to frame.
    if (!ImGui::IsPopupOpen(dialog_id)) ImGui::OpenPopup(dialog_id);
    const ImGuiIO& io = ImGui::GetIO();
    const std::optional<double> unseen = unseen_for(dialog);
    // Asks for a frame when the hidden time runs out, so the modal can appear even if no input
    // comes.
    if (unseen) frame.repaint_after(*unseen);
    // Written into the style instead of pushed, because ImGui draws the backdrop at the end of the
    // frame, when a pushed colour would already be popped. It is set anew on each draw, so a
    // hidden modal's clear colour does not linger for the next dialog.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] =
        unseen ? ImVec4(0, 0, 0, 0) : ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(MODAL_DIM));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, unseen ? 0.0f : ImGui::GetStyle().Alpha);
    // Pops the alpha on both ways out: the early return when the popup does not begin, and the
    // normal end.
    struct PopAlpha {
        ~PopAlpha() { ImGui::PopStyleVar(); }
    } pop_alpha;
    // Placed by its centre on each frame, so the dialog stays centred when its size or the display
    // changes.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    // Has to come before the modal begins, since it applies to the next window. The height of 0
    // leaves that side to the contents.
    if (auto width = content_width(dialog)) ImGui::SetNextWindowContentSize(ImVec2(*width, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    // When this returns false, EndPopup must not be called.
    if (!ImGui::BeginPopupModal(dialog_id, nullptr, flags)) return;
    dialog_window_contents(is_narrow_dialog(dialog), command, dialog, frame);
    // The order of the tests matters. A button's command is not overwritten, and Escape is
    // consumed only when no popup lies above the modal, so an open pop-up inside the dialog can
    // use the key first.
    if (!command && modal_is_topmost() && (backdrop_clicked() || frame.consume_key(ui::Key::Escape)))
        command = close_request_command(dialog);
    // The modal stays open after a command: one that opens a dialog again
    // (Settings after a language change) keeps it on screen without a gap;
    // the next frame closes it when slot 1 is left empty.
    ImGui::EndPopup();
}

}  // namespace

// ---- Texts and buttons ------------------------------------------------------

std::string dialog_button_label(DialogButton button) {
    const text::Language language = text::current_language();
    // There is no default case, so a compiler can warn when a new button lacks a label. A code
    // outside the enumeration falls through to the failure below.
    switch (button) {
    case DialogButton::Create: return text::current_text(DialogTextKind::Create);
    case DialogButton::Cancel: return std::string(text::cancel_label(language));
    case DialogButton::SaveChanges: return text::current_text(DialogTextKind::SaveChanges);
    case DialogButton::DiscardChanges: return text::current_text(DialogTextKind::DiscardChanges);
    case DialogButton::Ok: return std::string(text::ok_label(language));
    case DialogButton::Recover: return text::current_text(DialogTextKind::Recover);
    case DialogButton::DiscardBackups: return text::current_text(DialogTextKind::DiscardBackups);
    case DialogButton::Later: return text::current_text(DialogTextKind::Later);
    case DialogButton::Back: return text::current_text(DialogTextKind::Back);
    case DialogButton::Replace: return text::current_text(DialogTextKind::Replace);
    case DialogButton::SaveAs: return text::current_text(DialogTextKind::SaveAs);
    case DialogButton::Close: return std::string(text::close_label(language));
    }
    text::fail("a dialog button code is in the table");
}

// Adds the button's code to the first hint text, so the hint texts must follow HintCreate in the
// same order as the buttons: Create, at index 0, gives HintCreate itself, and Cancel, at index 1,
// the text after it. Going through the table lookup makes a bad code fail instead of picking an
// unrelated text.
DialogTextKind dialog_button_description(DialogButton button) {
    return static_cast<DialogTextKind>(static_cast<std::uint16_t>(DialogTextKind::HintCreate) +
                                       static_cast<std::uint16_t>(row_of(button).button));
}

KeyHint dialog_button_key(DialogButton button) { return row_of(button).key; }
bool answers_enter(DialogButton button) { return row_of(button).enter; }

std::string dialog_button_hint(std::string_view label, DialogTextKind description, KeyHint key) {
    // Kept as a local string because the hint takes only a view of it. It stays empty for a button
    // without a key, and the hint is then built without one.
    std::optional<std::string> key_name;
    if (key == KeyHint::Enter) key_name = text::current_text(text::ActionTextKind::KeyEnter);
    if (key == KeyHint::Escape) key_name = text::current_text(text::ActionTextKind::KeyEscape);
    return hint_text(label, text::current_text(description), key_name ? std::optional<std::string_view>(*key_name)
                                                                 : std::nullopt);
}

// The kinds named here are drawn at the fixed narrow width, and their bodies are told to wrap. A
// kind with long file names or sentences belongs in this list, or its text can widen the window.
bool is_narrow_dialog(const Dialog& dialog) {
    return std::holds_alternative<dialog::Export>(dialog) || std::holds_alternative<dialog::SaveDrawing>(dialog) ||
           std::holds_alternative<dialog::RecoverWork>(dialog) ||
           std::holds_alternative<dialog::DiscardBackups>(dialog) ||
           std::holds_alternative<dialog::FileChanged>(dialog) || std::holds_alternative<dialog::ReplaceFile>(dialog) ||
           std::holds_alternative<dialog::FileDialogWait>(dialog);
}

// Copies the label because ImGui needs a string ending in a zero byte. A disabled button still
// takes its place in the row, and the final test makes sure it cannot report a click.
bool dialog_button(std::string_view label, DialogTextKind description, KeyHint key, bool enabled) {
    const std::string text(label);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(text.c_str());
    ImGui::EndDisabled();
    ui::hover_tooltip(dialog_button_hint(label, description, key));
    return clicked && enabled;
}

std::optional<DialogButton> dialog_buttons(const ui::Tick& frame, std::initializer_list<DialogButton> buttons) {
    std::optional<DialogButton> result;
    bool first = true;
    for (DialogButton button : buttons) {
        if (!first) ImGui::SameLine();
        first = false;
        // The code serves as id, so buttons stay distinct even if two labels read the same in some
        // language.
        ImGui::PushID(static_cast<int>(button));
        // The loop goes on after a click, as the remaining buttons must still be drawn in this
        // frame.
        if (dialog_button(dialog_button_label(button), dialog_button_description(button), dialog_button_key(button),
                          true))
            result = button;
        ImGui::PopID();
    }
    // Enter is looked at only when nothing was clicked, and not while it belongs to a text field.
    // The first button that answers it wins: save, discard and cancel gives save, while replace,
    // save as and cancel gives nothing.
    if (!result && enter_pressed_outside_text(frame)) {
        std::size_t seen = 0;
        for (DialogButton button : buttons) {
            // Only the first three buttons can answer Enter; the search stops at the fourth.
            if (seen++ == 3) break;
            if (answers_enter(button)) {
                result = button;
                break;
            }
        }
    }
    return result;
}

void dialog_number_row(std::string_view label, std::uint32_t& value, std::uint32_t maximum) {
    const std::string text(label);
    // The drag field below has the same hidden label in each row, so the row's own label must make
    // the id unique. Two rows in one dialog therefore need different labels.
    ImGui::PushID(text.c_str());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.c_str());
    ImGui::SameLine();
    // As wide as the largest value needs, whatever the value now.
    const std::string widest = std::to_string(maximum);
    const float width = ImGui::CalcTextSize(widest.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextItemWidth(width);
    const std::uint32_t low = 1;
    // Brings a value from outside into range before it is shown. The inner max keeps the bounds in
    // order when the maximum is 0, as clamp requires; the value is then 1.
    value = std::clamp<std::uint32_t>(value, low, std::max(low, maximum));
    // A click without moving starts typing with the number selected, as in
    // every other number field; dragging still changes it.
    click_to_type_drag("##value", ImGuiDataType_U32, &value, 0.25f, &low, &maximum, "%u");
    // Clamped again because a typed number may lie outside the limits; callers can rely on 1 up to
    // the maximum.
    value = std::clamp<std::uint32_t>(value, low, std::max(low, maximum));
    ImGui::PopID();
}

void dialog_heading(std::string_view text) {
    // The scale belongs to the whole current window and not to one text, so it must be put back to
    // 1 or everything after the heading would be enlarged too.
    ImGui::SetWindowFontScale(heading_scale);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::SetWindowFontScale(1.0f);
}

// A narrow label wraps at the right edge of the content. Otherwise each line keeps its full
// length, and in a dialog without a fixed width it decides how wide the window grows.
void dialog_label(std::string_view text, bool narrow) {
    if (narrow) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
    } else {
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
}

void dialog_weak_label(std::string_view text, bool narrow) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
    dialog_label(text, narrow);
    ImGui::PopStyleColor();
}

float stacked_text_height(const std::vector<std::string>& texts, float wrap_width) {
    float height = 0;
    for (const std::string& t : texts) height += ImGui::CalcTextSize(t.c_str(), nullptr, false, wrap_width).y;
    // Spacing lies between texts, not after the last: three texts 18 high with a spacing of 4 give
    // 54 + 8 = 62. The test also keeps an empty list, whose height is 0, from subtracting 1 from
    // an unsigned 0.
    if (texts.size() > 1) height += static_cast<float>(texts.size() - 1) * ImGui::GetStyle().ItemSpacing.y;
    return height;
}

// Chooses between the recovery offer, with two lines, and the question before discarding, with
// one. Only a count of exactly 1 takes the singular wording, so 0 would read as a plural.
BackupTexts browser_backup_texts(std::size_t count, bool question) {
    BackupTexts out;
    if (!question) {
        out.title = text::current_text(DialogTextKind::RecoverUnsavedWork);
        out.lines.push_back(count == 1 ? text::current_text(DialogTextKind::BrowserKeptBackup)
                                       : text::current_text(DialogText::browser_kept_backups(count)));
        out.lines.push_back(text::current_text(DialogTextKind::BackupIsSafetyNet));
    } else {
        out.title = count == 1 ? text::current_text(DialogTextKind::DiscardBackupQuestion)
                               : text::current_text(DialogText::discard_backups_question(count));
        out.lines.push_back(count == 1 ? text::current_text(DialogTextKind::CannotRecoverIt)
                                       : text::current_text(DialogTextKind::CannotRecoverThem));
    }
    return out;
}

// Gives for example "cat.png: reason", or the reason alone when there is no file name, so that no
// stray colon leads the text.
std::string picture_failure_text(std::string_view file_name, std::string_view error) {
    if (file_name.empty()) return std::string(error);
    return std::format("{}: {}", file_name, error);
}

// ---- The host -------------------------------------------------------------------

void dialog_body(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame) {
    // Cleared first because the drawing functions write a command only when the user acts. An old
    // one left here would be carried out again.
    command.reset();
    // The width itself is fixed by the host before the modal begins (its
    // content size); the narrow kinds wrap their labels at it.
    if (choosing_dialog(narrow, command, dialog, frame)) return;
    if (recovery_dialog(narrow, command, dialog, frame)) return;
    if (shortcut_dialog(command, dialog, frame)) return;
    // From here on the kinds are handled one by one. A new kind that none of the groups above
    // takes needs a branch here, or its modal would come up empty.
    if (auto* wait = std::get_if<dialog::FileDialogWait>(&dialog)) {
        file_dialog_wait(command, *wait, frame);
        return;
    }
    if (auto* working = std::get_if<dialog::Working>(&dialog)) {
        working_dialog(command, *working, frame);
        return;
    }
    if (auto* exporting = std::get_if<dialog::Export>(&dialog)) {
        command = export_dialog_body(frame, *exporting);
        return;
    }
    if (std::holds_alternative<dialog::WhatsNew>(dialog)) {
        command = whats_new_dialog(frame);
        return;
    }
    if (std::holds_alternative<dialog::About>(dialog)) {
        command = about_dialog(frame);
        return;
    }
    // The menus never come here.
}

void dialog_window_contents(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame) {
    // The group is opened and closed outside the body, so the body's many early returns cannot
    // leave it unbalanced.
    ImGui::BeginGroup();
    dialog_body(narrow, command, dialog, frame);
    ImGui::EndGroup();
}

// Decides what Escape or a backdrop click means. A wait for the system's file dialog and a job
// that is writing cannot be dismissed this way, so they give no command, though the Escape is
// already consumed. The discard question goes back to the recovery dialog with its backups instead
// of closing, and other kinds, including jobs that do not write, simply close.
std::optional<DialogCommand> close_request_command(const Dialog& dialog) {
    if (std::holds_alternative<dialog::FileDialogWait>(dialog)) return std::nullopt;
    if (const auto* working = std::get_if<dialog::Working>(&dialog); working && dialog::is_write_job(working->kind))
        return std::nullopt;
    if (const auto* discard = std::get_if<dialog::DiscardBackups>(&dialog))
        return command::BackToRecovery{discard->backups};
    return command::Close{};
}

void show_dialog_host(std::optional<DialogCommand>& command, ui::Tick& frame, std::optional<Dialog>& shown_dialog) {
    command.reset();
    // Without an ImGui context nothing can be drawn, but running jobs and file answers must still
    // be polled, or they would not finish. A dialog holds one kind at a time, so the second poll
    // cannot overwrite the command of the first.
    if (!ImGui::GetCurrentContext()) {
        if (!shown_dialog) return;
        if (auto* working = std::get_if<dialog::Working>(&*shown_dialog)) command = poll_runner(*working, &frame);
        if (auto* wait = std::get_if<dialog::FileDialogWait>(&*shown_dialog)) command = poll_file_answer(*wait, frame);
        return;
    }
    // Must come before both returns below: an empty slot and a menu each mean that the modal of an
    // earlier frame has to go.
    if (!shown_dialog || is_menu(*shown_dialog)) close_stale_modal();
    if (!shown_dialog) return;
    if (is_menu(*shown_dialog)) {
        show_menu(command, frame, *shown_dialog);
        return;
    }
    show_modal(command, frame, *shown_dialog);
}

// ---- The two slots ------------------------------------------------------------------

namespace {

// Recognised by its follow-up, since the same question is also asked before other actions.
bool is_quit_question(const Dialog& dialog) {
    const auto* question = std::get_if<dialog::UnsavedChanges>(&dialog);
    return question && question->follow_up.kind == FollowUpKind::Quit;
}

}  // namespace

// Adds a dialog to the queue while keeping the question about quitting last. The next slot and the
// waiting list are joined into one line, changed there and split again, so the waiting list holds
// something only when the next slot is filled.
void put_waiting(App& app, Dialog dialog) {
    std::vector<Dialog> line;
    if (app.next_dialog) line.push_back(std::move(*app.next_dialog));
    for (Dialog& d : app.waiting) line.push_back(std::move(d));
    // A moved-from optional still counts as filled, so the slot is emptied explicitly.
    app.next_dialog.reset();
    app.waiting.clear();
    const auto quit = std::find_if(line.begin(), line.end(), is_quit_question);
    if (is_quit_question(dialog)) {
        if (quit == line.end()) line.push_back(std::move(dialog));  // asked once is enough
    } else {
        // Goes in before the quit question, or at the end when there is none: with A and the quit
        // question waiting, adding B gives A, B, quit.
        line.insert(quit, std::move(dialog));
    }
    // The line has at least one entry here, as the new dialog is dropped only when a quit question
    // is already in it.
    auto it = line.begin();
    app.next_dialog = std::move(*it++);
    app.waiting.assign(std::make_move_iterator(it), std::make_move_iterator(line.end()));
}

// Fills an empty shown slot from the next one and draws the first waiting dialog up behind it, so
// order is kept. With a dialog already shown, or nothing queued, it does nothing.
void move_waiting_up(App& app) {
    while (!app.shown_dialog && app.next_dialog) {
        app.shown_dialog = std::move(app.next_dialog);
        app.next_dialog.reset();
        if (!app.waiting.empty()) {
            app.next_dialog = std::move(app.waiting.front());
            app.waiting.erase(app.waiting.begin());
        }
        // The work may have been saved since the question was queued. Asking would then be
        // pointless, so the question is dropped and quitting goes ahead; the function returns at
        // once and leaves any remaining dialogs queued.
        if (is_quit_question(*app.shown_dialog) && is_saved(app)) {
            app.shown_dialog.reset();
            run_follow_up(app, FollowUp{FollowUpKind::Quit, {}});
            return;
        }
    }
}

}  // namespace quillmere::app
