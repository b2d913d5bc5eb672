// The per-frame update and the default dialog host.
#include <imgui.h>

#include <format>

#include "quillmere_app/app.hpp"
#include "quillmere_app/helpers.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

// The word in the current language, fetched anew at each call, so a change of language shows in
// the next frame.
std::string dialog_word(const DialogText& id) { return text::dialog_text(id, text::current_is_french()).into_string(); }

// True only for an unsaved-changes question that leads to quitting; the same question asked before
// another follow-up gives false, as does an empty slot.
bool holds_quit_question(const std::optional<Dialog>& slot) {
    if (!slot) return false;
    const auto* question = std::get_if<dialog::UnsavedChanges>(&*slot);
    return question && question->follow_up.kind == FollowUpKind::Quit;
}

void keep_title(App& app, ui::Frame& frame) {
    std::string title =
        text::shell_text(text::ShellText::window_title(window_title(app)), text::current_is_french()).into_string();
    // The title is built every frame but handed to the host only when it differs from the last one
    // handed over.
    if (title != app.window_title) {
        frame.output.title = title;
        app.window_title = std::move(title);
    }
}

void fit_to_monitor(App& app, ui::Frame& frame) {
    const ui::Viewport& v = frame.input.viewport;
    // An unknown minimised or maximised state counts as true here, so a window is resized only
    // when both are known to be false and both sizes are known.
    if (v.minimised.value_or(true) || v.maximised.value_or(true) || !v.inner || !v.monitor) return;
    ui::Size decoration{0, 0};
    if (v.outer) decoration = {v.outer->width - v.inner->width, v.outer->height - v.inner->height};
    // A monitor of 1920 x 1080 with decoration of 16 x 40 gives a limit of 1904 x 1040. On a small
    // monitor the floor of 880 x 560 wins, even if the window then overhangs it.
    const ui::Size limit{std::max(v.monitor->width - decoration.width, 880.0f),
                         std::max(v.monitor->height - decoration.height, 560.0f)};
    const ui::Size inner{v.inner->width, v.inner->height};
    if (inner.width <= limit.width + 0.5f && inner.height <= limit.height + 0.5f) return;
    // Each oversized size is answered once: if the request changes nothing and the same size is
    // reported again, no second request follows. So the size stored below is the one reported, not
    // the one asked for.
    if (app.last_fitted_size && *app.last_fitted_size == inner) return;
    frame.output.inner_size = ui::Size{std::min(inner.width, limit.width), std::min(inner.height, limit.height)};
    app.last_fitted_size = inner;
}

// True when the window is to close in this frame.
bool handle_close(App& app, ui::Frame& frame) {
    if (app.quit_requested) return true;
    if (!frame.input.viewport.close_requested) return false;
    const bool busy = app.slot1 && (std::holds_alternative<dialog::FileDialogWait>(*app.slot1) ||
                                    std::holds_alternative<dialog::Working>(*app.slot1));
    // The job or file dialog keeps slot1, so the question waits in slot2 until run_dialog_command
    // moves it up. It is put there without a look at is_saved, which is tested at that point.
    if (busy) {
        app.slot2 = dialog::UnsavedChanges{document_display_name(app), FollowUp{FollowUpKind::Quit, {}}};
        return false;
    }
    if (!is_saved(app)) {
        // A quit question already showing is left alone when close is requested again; another
        // dialog in slot1 gives way to it.
        if (!holds_quit_question(app.slot1))
            app.slot1 = dialog::UnsavedChanges{document_display_name(app), FollowUp{FollowUpKind::Quit, {}}};
        return false;
    }
    return true;
}

void dialog_host(App& app, ui::Frame& frame) {
    if (!app.slot1) return;
    // Copied while the dialog still exists: the command that ends it empties slot1, and its fields
    // go with it.
    if (auto* exporting = std::get_if<dialog::Export>(&*app.slot1))
        app.export_choices = ExportChoices{exporting->format, exporting->scale, exporting->loop};
    std::optional<DialogCommand> command = dialog_body(*app.slot1, frame);
    if (!command) return;
    run_dialog_command(app, std::move(*command));
    // The command may have put another dialog in slot1 or changed the document, so a new frame is
    // asked for without delay.
    frame.repaint_after(0);
}

}  // namespace

void run_dialog_command(App& app, DialogCommand command) {
    // Emptied before the command runs, not after, or a dialog that the command opens would be
    // wiped out. The command is held by value and so outlives the dialog it came from.
    app.slot1.reset();
    run_command(app, std::move(command));
    if (!app.slot1 && app.slot2) {
        app.slot1 = std::move(app.slot2);
        app.slot2.reset();
        // The document may be saved by now, or was when the question was parked; then there is
        // nothing to ask and quitting goes ahead.
        if (holds_quit_question(app.slot1) && is_saved(app)) {
            app.slot1.reset();
            run_follow_up(app, FollowUp{FollowUpKind::Quit, {}});
        }
    }
}

namespace {

// The window as the preferences keep it, in window logical units.
void remember_window(App& app, const ui::FrameInput& input) {
    const ui::Viewport& v = input.viewport;
    // A minimised window leaves the last record as it is. Unlike in fit_to_monitor, an unknown
    // state counts as false.
    if (v.minimised.value_or(false)) return;
    if (v.maximised.value_or(false)) {
        // Only the flag changes, so the size and position from before maximising are kept; the
        // fixed size serves when nothing was saved yet.
        SavedWindow saved = app.saved_window.value_or(SavedWindow{1240, 820, std::nullopt, false});
        saved.maximised = true;
        app.saved_window = saved;
        return;
    }
    if (!v.inner) return;
    // Multiplying takes the zoom out again: a width of 800 at zoom 1.25 is saved as 1000. Without
    // an outer rectangle the position is dropped, not carried over from the last record.
    SavedWindow saved{v.inner->width * input.zoom, v.inner->height * input.zoom, std::nullopt, false};
    if (v.outer) saved.position = std::make_pair(v.outer->x * input.zoom, v.outer->y * input.zoom);
    app.saved_window = saved;
}

// Running and finished both give nullopt, so the caller has to look at the message to tell them
// apart.
template <class Result>
std::optional<DialogCommand> finished_or_stopped(Poll<Result>& poll) {
    if (poll.state == Poll<Result>::State::Running) return std::nullopt;
    if (poll.state == Poll<Result>::State::Stopped) return command::Closed{};
    return std::nullopt;
}

}  // namespace

// The result type of the handle picks the command, not working.kind. The branches are `if
// constexpr` because each one uses members that the other result types lack.
std::optional<DialogCommand> poll_working(dialog::Working& working, ui::Frame* frame) {
    return std::visit(
        [&](auto& handle) -> std::optional<DialogCommand> {
            auto poll = handle.poll(frame);
            if (auto ended = finished_or_stopped(poll)) return ended;
            if (!poll.message) return std::nullopt;
            auto& result = *poll.message;
            // A message is either a result or an error; it is moved out, so one poll's message
            // makes one command.
            if (!result) return command::JobFailed{std::move(result.error())};
            using T = std::decay_t<decltype(*result)>;
            if constexpr (std::is_same_v<T, std::shared_ptr<const std::string>>) {
                return command::PngExported{std::move(*result), working.target, working.file_name};
            } else if constexpr (std::is_same_v<T, OpenedProject>) {
                return command::ProjectOpened{std::move(*result)};
            } else {
                if (working.destination == PictureDestination::Workshop)
                    return command::WorkshopPicture{std::move(result->picture), std::nullopt};
                return command::ReferencePicture{std::move(result->picture), result->reduced};
            }
        },
        working.handle);
}

std::optional<DialogCommand> dialog_body(Dialog& dialog, ui::Frame& frame) {
    if (auto* working = std::get_if<dialog::Working>(&dialog)) {
        if (auto answer = poll_working(*working, &frame)) return answer;
    }
    // The desktop answers file dialogs at once; nothing waits here.
    if (std::holds_alternative<dialog::FileDialogWait>(dialog)) return command::Closed{};
    // Finished jobs and file dialogs are answered above, so they need no ImGui context; the
    // dialogs below do.
    if (!ImGui::GetCurrentContext()) return std::nullopt;
    const bool french = text::current_is_french();
    std::optional<DialogCommand> chosen;
    // Placed by its middle in every frame, since the window resizes itself to its contents.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("dialog", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoTitleBar);
    if (auto* error = std::get_if<dialog::Error>(&dialog)) {
        ImGui::TextUnformatted(error->text.c_str());
        if (ImGui::Button(text::ok_label(french).data()) || enter_pressed_outside_text(frame)) chosen = command::Closed{};
    } else if (auto* message = std::get_if<dialog::Message>(&dialog)) {
        ImGui::TextUnformatted(message->text.c_str());
        if (ImGui::Button(text::ok_label(french).data()) || enter_pressed_outside_text(frame)) chosen = command::Closed{};
    } else if (auto* question = std::get_if<dialog::UnsavedChanges>(&dialog)) {
        // Saving and discarding both carry the follow-up along, so that the command can go on with
        // it; cancelling drops it.
        ImGui::TextUnformatted(dialog_word(DialogText::save_changes_question(question->name)).c_str());
        if (ImGui::Button(dialog_word(DialogTextKind::SaveChanges).c_str()))
            chosen = command::SaveThenContinue{question->follow_up};
        ImGui::SameLine();
        if (ImGui::Button(dialog_word(DialogTextKind::DiscardChanges).c_str()))
            chosen = command::DiscardThenContinue{question->follow_up};
        ImGui::SameLine();
        if (ImGui::Button(text::cancel_label(french).data())) chosen = command::Closed{};
    } else if (auto* working = std::get_if<dialog::Working>(&dialog)) {
        const Progress p = std::visit([](auto& h) { return h.progress(); }, working->handle);
        std::string title;
        if (working->kind == dialog::JobKind::PngExport) title = dialog_word(DialogTextKind::ExportingPng);
        else if (working->kind == dialog::JobKind::ProjectOpen) title = dialog_word(DialogTextKind::OpeningProject);
        else
            title = (french ? text::french_text(text::TextIdKind::ImportingImage)
                            : text::english_text(text::TextIdKind::ImportingImage))
                        .into_string();
        ImGui::TextUnformatted(title.c_str());
        // The lower bound of 1 avoids dividing by zero while the total is still 0; 3 of 12 shows
        // as 0.25.
        ImGui::ProgressBar(static_cast<float>(p.done) / static_cast<float>(std::max<std::uint32_t>(1, p.total)));
        if (ImGui::Button(text::cancel_label(french).data())) chosen = command::Closed{};
    } else {
        // The other dialogs arrive with the dialogs module.
        if (ImGui::Button(text::close_label(french).data())) chosen = command::Closed{};
    }
    // A choice is returned only after this call, since each Begin needs its End.
    ImGui::End();
    return chosen;
}

void update_frame(App& app, ui::Frame& frame) {
    keep_title(app, frame);
    fit_to_monitor(app, frame);
    // Closing ends the frame here: no dialog is drawn, and the saved window stays as an earlier
    // frame left it.
    if (handle_close(app, frame)) {
        frame.output.close = true;
        return;
    }
    // Escape ends a running interaction when no dialog is open.
    if (!any_window_open(app) && !frame.input.focus_live && frame.consume_key(ui::Key::Escape))
        core::end_interaction(app.editor.session);
    dialog_host(app, frame);
    if (app.web_page_requested) {
        // Cleared first, so that one request opens the page once.
        app.web_page_requested = false;
        frame.output.open_links.emplace_back(program_web_page);
    }
    remember_window(app, frame.input);
    // Tested again because a dialog command in this frame may have set it after handle_close
    // looked.
    if (app.quit_requested) frame.output.close = true;
}

}  // namespace quillmere::app
