#pragma once
// Offering the work a crashed instance left behind: the recovery question,
// the discard question and the browser build's backups.
#include <optional>

#include "quillmere_app/dialogs/dialogs.hpp"

namespace quillmere::app {

// Draws a recovery kind; false when the dialog is of another kind.
bool recovery_dialog(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame);

}  // namespace quillmere::app
