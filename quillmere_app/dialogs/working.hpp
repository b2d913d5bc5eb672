#pragma once
// The dialogs that keep the user waiting: for the native file dialog's
// answer, and for a background job with its progress and Cancel.
#include <optional>

#include "quillmere_app/dialogs/dialogs.hpp"

namespace quillmere::app {

// One non-blocking look at the file dialog's channel.
std::optional<DialogCommand> poll_file_answer(dialog::FileDialogWait& wait, ui::Tick& frame);
void file_dialog_wait(std::optional<DialogCommand>& command, dialog::FileDialogWait& wait, ui::Tick& frame);
void working_dialog(std::optional<DialogCommand>& command, dialog::Working& working, ui::Tick& frame);

// The bar's fill: done / total, a total of 0 counting as 1, at most 1.
float progress_fraction(Progress progress);
// The runner's progress as it stands.
Progress runner_progress(const JobRunner& runner);
// One poll of the runner: the command of its outcome, or none while it runs.
std::optional<DialogCommand> poll_runner(dialog::Working& working, ui::Tick* frame);

}  // namespace quillmere::app
