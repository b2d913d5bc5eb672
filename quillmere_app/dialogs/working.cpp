/*
 * Draws the two waiting dialogs each frame and turns what they wait for into at most one
 * DialogCommand. working_dialog shows the heading, bar and Cancel, then hands over to poll_runner,
 * which looks at the variant in working.handle: a worker is polled without blocking, while an
 * in-place job is stepped here until its budget is used. When either delivers a result, it is
 * moved out, working.handle is overwritten with a plain Progress, and the outcome_command overload
 * for that result type builds the command. file_dialog_wait follows the same pattern with a
 * channel in place of a runner.
 */
#include "quillmere_app/dialogs/working.hpp"

#include <imgui.h>

#include <algorithm>
#include <format>
#include <limits>

#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using text::DialogTextKind;

// While the channel is empty, a repaint is asked for after this many seconds, so the poll is
// repeated even when no input arrives.
constexpr double file_dialog_repaint_seconds = 0.050;

std::string title_of(dialog::JobKind kind) {
    switch (kind) {
    case dialog::JobKind::PngExport: return text::current_text(DialogTextKind::ExportingPng);
    case dialog::JobKind::ProjectOpen: return text::current_text(DialogTextKind::OpeningProject);
    case dialog::JobKind::ProjectSave: return text::current_text(DialogTextKind::SavingProject);
    case dialog::JobKind::FileWrite: return text::current_text(DialogTextKind::WritingFile);
    // Leaves the switch for the return below, which also gives the function a value for a kind
    // outside the enumerators.
    case dialog::JobKind::PictureImport: break;
    }
    return text::current_text(text::TextIdKind::ImportingImage);
}

// The command of a job's outcome.
std::optional<DialogCommand> outcome_command(const dialog::Working& working, PngJobResult&& result) {
    if (!result) return command::ShowError{std::move(result.error())};
    return command::PngReady{std::move(*result), working.target, working.file_name};
}
std::optional<DialogCommand> outcome_command(const dialog::Working&, OpenJobResult&& result) {
    // The job's error already names the file.
    if (!result) return command::ShowError{std::move(result.error())};
    return command::ProjectOpened{std::move(*result)};
}
std::optional<DialogCommand> outcome_command(const dialog::Working& working, WriteJobResult&& result) {
    if (!result) return command::ShowError{std::move(result.error())};
    return command::FileWritten{std::move(*result), working.save};
}
std::optional<DialogCommand> outcome_command(const dialog::Working& working, PictureJobResult&& result) {
    // Unlike the other jobs, this one's error is not passed on as it is: the message is built from
    // it and the file name.
    if (!result) return command::ShowError{picture_failure_text(working.file_name, result.error())};
    if (working.destination == PictureDestination::Workshop) {
        std::optional<std::filesystem::path> source;
        // An empty name leaves source unset, so the receiver sees no path rather than an empty
        // one.
        if (!working.file_name.empty()) source = working.file_name;
        return command::WorkshopPictureReady{std::move(result->frames), std::move(source), std::move(result->lists)};
    }
    return command::ReferencePictureReady{std::move(result->picture), result->reduced};
}

// A worker polled here was never told to stop: it ended without its result
// because it failed, and the user hears of it.
DialogCommand stopped_command(const dialog::Working& working) {
    std::string message = text::current_text(DialogTextKind::WorkStopped);
    if (!working.file_name.empty()) message = std::format("{}: {}", working.file_name, message);
    return command::ShowError{std::move(message)};
}

template <class Result>
std::optional<DialogCommand> poll_worker(dialog::Working& working, WorkHandle<Result>& handle, ui::Tick* frame) {
    auto poll = handle.poll(frame);
    switch (poll.state) {
    case Poll<Result>::State::Running: return std::nullopt;
    case Poll<Result>::State::Stopped: return stopped_command(working);
    case Poll<Result>::State::Finished: break;
    }
    Result result = std::move(*poll.message);
    // handle refers to the alternative inside working.handle, so this assignment destroys it and
    // handle must not be touched afterwards. The Progress put in its place keeps the bar readable.
    working.handle = poll.progress;
    return outcome_command(working, std::move(result));
}

// Runs steps until one yields an outcome or their summed cost reaches job.budget. The check comes
// after the step, so at least one step runs per call: with a budget of 100 and steps costing 40,
// three run (40, 80, 120) before control goes back to the frame.
template <class Result>
std::optional<DialogCommand> step_in_place(dialog::Working& working, InPlaceJob<Result>& job, ui::Tick* frame) {
    std::uint64_t spent = 0;
    for (;;) {
        InPlaceStep<Result> step = job.step();
        if (step.outcome) {
            // Read before working.handle is assigned, because job lives inside it. A job may have
            // no progress function.
            const Progress last = job.progress ? job.progress() : Progress{};
            Result result = std::move(*step.outcome);
            working.handle = last;  // the job's state is released here
            return outcome_command(working, std::move(result));
        }
        // The sum stops at the maximum instead of wrapping: with spent 5 below it, a cost of 10
        // gives the maximum, where plain addition would give 4 and let the loop run on.
        spent = step.cost > std::numeric_limits<std::uint64_t>::max() - spent ? std::numeric_limits<std::uint64_t>::max()
                                                                             : spent + step.cost;
        if (spent >= job.budget) {
            // Work is left, so the next frame is wanted at once; a caller that passes no frame has
            // to call again by itself.
            if (frame) frame->repaint_after(0);
            return std::nullopt;
        }
    }
}

}  // namespace

float progress_fraction(Progress progress) {
    // With a total of 0, done 0 gives an empty bar and done 1 a full one; 5 of 4 is held at 1.
    const double total = progress.total == 0 ? 1.0 : static_cast<double>(progress.total);
    return static_cast<float>(std::min(1.0, static_cast<double>(progress.done) / total));
}

Progress runner_progress(const JobRunner& runner) {
    return std::visit(
        [](const auto& r) -> Progress {
            using T = std::decay_t<decltype(r)>;
            // The alternatives are told apart by shape: a type with running() is a worker, whose
            // progress is a method, and the remaining one is an in-place job, whose progress is a
            // callable that may be empty. poll_runner makes the same distinction.
            if constexpr (std::is_same_v<T, Progress>) return r;
            else if constexpr (requires { r.running(); }) return r.progress();
            else return r.progress ? r.progress() : Progress{};
        },
        runner);
}

std::optional<DialogCommand> poll_runner(dialog::Working& working, ui::Tick* frame) {
    return std::visit(
        [&](auto& r) -> std::optional<DialogCommand> {
            using T = std::decay_t<decltype(r)>;
            // A runner reduced to Progress has already delivered its command, so another poll only
            // closes the dialog.
            if constexpr (std::is_same_v<T, Progress>) return command::Close{};
            else if constexpr (requires { r.running(); }) return poll_worker(working, r, frame);
            else return step_in_place(working, r, frame);
        },
        working.handle);
}

std::optional<DialogCommand> poll_file_answer(dialog::FileDialogWait& wait, ui::Tick& frame) {
    FileAnswer answer;
    // Without a channel the wait ends on the first poll, with the same default answer that a
    // vanished sender leaves.
    if (wait.answers) {
        auto received = wait.answers->try_receive();
        if (std::holds_alternative<ChannelEmpty>(received)) {
            frame.repaint_after(file_dialog_repaint_seconds);
            return std::nullopt;
        }
        // A sender gone without answering counts as a cancelled dialog.
        if (auto* path = std::get_if<FileAnswer>(&received)) answer = std::move(*path);
    }
    frame.repaint_after(0);
    return command::FileDialogDone{wait.request, std::move(answer)};
}

void file_dialog_wait(std::optional<DialogCommand>& command, dialog::FileDialogWait& wait, ui::Tick& frame) {
    dialog_heading(text::current_text(DialogTextKind::WaitingForFileDialog));
    command = poll_file_answer(wait, frame);
}

void working_dialog(std::optional<DialogCommand>& command, dialog::Working& working, ui::Tick& frame) {
    dialog_heading(title_of(working.kind));
    // Drawn before the poll below, so the bar shows the progress reached by earlier frames.
    ImGui::ProgressBar(progress_fraction(runner_progress(working.handle)), ImVec2(-1, 0), "");
    // A file half written is worth nothing: a write has no Cancel.
    if (!dialog::is_write_job(working.kind) &&
        dialog_button(text::cancel_label(text::current_language()), DialogTextKind::HintCancel, KeyHint::Escape,
                      true)) {
        command = command::Close{};  // dropping the dialog stops the job
        // Leaving before poll_runner means that Cancel wins over a result arriving in the same
        // frame.
        return;
    }
    if (working.kind == dialog::JobKind::PictureImport) {
        // Decoding starts only once the dialog has been seen whole.
        const int now = ImGui::GetFrameCount();
        if (!working.shown && ImGui::GetStyle().Alpha >= 1.0f) {
            working.shown = true;
            working.shown_frame = now;
        }
        // The frame that first reaches full alpha is only recorded: if that is frame 10, it
        // returns here and asks for another, and frame 11 is the first to poll.
        if (!working.shown || now <= working.shown_frame) {
            frame.repaint_after(0);
            return;
        }
    }
    command = poll_runner(working, &frame);
}

}  // namespace quillmere::app
