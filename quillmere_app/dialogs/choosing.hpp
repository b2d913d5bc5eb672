#pragma once
// The small dialogs in which the user chooses or acknowledges something:
// settings, new drawing, unsaved changes, save name, error and message,
// paste image, file changed on disk, replace file.
#include <optional>

#include "quillmere_app/dialogs/dialogs.hpp"

namespace quillmere::app {

// Draws a choosing kind; false when the dialog is of another kind.
bool choosing_dialog(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, const ui::Tick& frame);

// The Settings rows, each writing its command when clicked.
void language_row(std::optional<DialogCommand>& command);
void duration_row(std::optional<DialogCommand>& command, std::uint8_t unit);
void shortcuts_row(std::optional<DialogCommand>& command);
void settings_close(std::optional<DialogCommand>& command);

// The browser build's save-drawing rows.
void save_name_field(dialog::SaveDrawing& save, bool& enter_in_field);
void download_row(std::optional<DialogCommand>& command, const dialog::SaveDrawing& save, bool enter_in_field);

}  // namespace quillmere::app
