/*
 * Draws the dialogs that offer backups for recovery and turns the pressed button into a command
 * for the host. RecoverWork and DiscardBackups are two separate dialogs, linked by commands that
 * carry the backup list back and forth. BrowserBackups holds both the offer and the question in
 * one payload and switches between them with its confirming flag, without a command.
 */
#include "quillmere_app/dialogs/recovery.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

void recover_work(std::optional<DialogCommand>& command, const dialog::RecoverWork& payload, bool narrow,
                  const ui::Tick& frame) {
    dialog_heading(text::current_text(DialogTextKind::RecoverUnsavedWork));
    dialog_label(text::current_text(DialogTextKind::ClosedBeforeSaved), narrow);
    if (payload.backups.size() > 1) dialog_weak_label(text::current_text(DialogText::backups_found(payload.backups.size())), narrow);
    const auto chosen =
        dialog_buttons(frame, {DialogButton::Recover, DialogButton::DiscardBackups, DialogButton::Later});
    // The last entry of the list is the one recovered. The empty check comes first because back()
    // on an empty vector is undefined; with no backups the button does nothing.
    if (chosen == DialogButton::Recover && !payload.backups.empty())
        command = command::RecoverBackup{payload.backups.back()};
    // This leads to the question and discards nothing yet. The list goes along because the
    // question needs it for its wording and for its own commands.
    if (chosen == DialogButton::DiscardBackups) command = command::AskDiscardBackups{payload.backups};
    if (chosen == DialogButton::Later) command = command::Close{};
}

void discard_question(std::optional<DialogCommand>& command, const dialog::DiscardBackups& payload, bool narrow,
                      const ui::Tick& frame) {
    // The singular texts are for exactly one backup; other counts, zero included, use the wording
    // with a number.
    const bool one = payload.backups.size() == 1;
    dialog_heading(one ? text::current_text(DialogTextKind::DiscardBackupQuestion)
                       : text::current_text(DialogText::discard_backups_question(payload.backups.size())));
    dialog_label(text::current_text(one ? DialogTextKind::CannotRecoverIt : DialogTextKind::CannotRecoverThem), narrow);
    const auto chosen = dialog_buttons(frame, {DialogButton::DiscardBackups, DialogButton::Back});
    if (chosen == DialogButton::DiscardBackups) command = command::ConfirmDiscardBackups{payload.backups};
    // Going back hands over the same list, so the offer can be shown again with its backups.
    if (chosen == DialogButton::Back) command = command::BackToRecovery{payload.backups};
}

void browser_backups(std::optional<DialogCommand>& command, dialog::BrowserBackups& payload, ui::Tick& frame) {
    // Escape in the question goes back to the offer, in this same frame.
    if (payload.confirming && frame.consume_key(ui::Key::Escape)) payload.confirming = false;
    // Four fifths of the display up to 480 points: a 500-point display gives 400, a 1000-point one
    // gives 480.
    const float width = std::min(0.8f * ImGui::GetIO().DisplaySize.x, 480.0f);
    const std::size_t count = payload.backups.size();
    // Both forms are built in each frame, whichever is shown, because their heights are compared
    // below.
    const BackupTexts offer = browser_backup_texts(count, false);
    const BackupTexts question = browser_backup_texts(count, true);
    // Both forms reserve the taller body, so switching keeps the size.
    const float body = std::max(stacked_text_height(offer.lines, width), stacked_text_height(question.lines, width));
    const BackupTexts& shown = payload.confirming ? question : offer;
    dialog_heading(shown.title);
    const float start = ImGui::GetCursorPosY();
    for (std::size_t i = 0; i < shown.lines.size(); ++i) {
        if (i == 0) dialog_label(shown.lines[i], true);
        else dialog_weak_label(shown.lines[i], true);
    }
    // The buttons start below the taller of the two bodies.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // With start 40, bodies of 60 and 90 and a spacing of 8, the buttons begin at 138 in both
    // forms. The cursor is only ever moved down, so a body taller than measured does not get
    // buttons drawn over it.
    const float bottom = start + body + spacing;
    if (ImGui::GetCursorPosY() < bottom) ImGui::SetCursorPosY(bottom);
    if (!payload.confirming) {
        const auto chosen =
            dialog_buttons(frame, {DialogButton::Recover, DialogButton::DiscardBackups, DialogButton::Later});
        if (chosen == DialogButton::Recover && !payload.backups.empty())
            command = command::RecoverBrowserBackup{payload.backups.back().key};
        // The flag changes after this frame's text was drawn, so the question appears with the
        // next frame.
        if (chosen == DialogButton::DiscardBackups) payload.confirming = true;
        if (chosen == DialogButton::Later) command = command::Close{};
    } else {
        const auto chosen = dialog_buttons(frame, {DialogButton::DiscardBackups, DialogButton::Back});
        if (chosen == DialogButton::DiscardBackups) {
            // The command carries the key of each listed backup, while recovery above uses the key
            // of the last one alone.
            command::DiscardBrowserBackups discard;
            for (const BrowserBackupEntry& entry : payload.backups) discard.keys.push_back(entry.key);
            command = std::move(discard);
        }
        if (chosen == DialogButton::Back) payload.confirming = false;
    }
}

}  // namespace

// The first matching kind draws and the chain ends, so at most one dialog is drawn per call. The
// payload is reached through a reference into the variant, which lets browser_backups keep its
// confirming flag between frames.
bool recovery_dialog(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame) {
    if (auto* d = std::get_if<dialog::RecoverWork>(&dialog)) recover_work(command, *d, narrow, frame);
    else if (auto* d = std::get_if<dialog::DiscardBackups>(&dialog)) discard_question(command, *d, narrow, frame);
    else if (auto* d = std::get_if<dialog::BrowserBackups>(&dialog)) browser_backups(command, *d, frame);
    else return false;
    return true;
}

}  // namespace quillmere::app
