#pragma once
// The two shortcut dialogs as the host shows them: the Shortcuts dialog with
// the key sheet or its page of mouse gestures, and the shortcut editor.
#include <optional>
#include <string_view>
#include <vector>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shortcuts/search.hpp"
#include "quillmere_app/shortcuts/shortcut_editor.hpp"

namespace quillmere::app {

// The gestures no key can express, in the current language: the mouse and
// canvas list, then the timeline list.
struct GestureLists {
    std::vector<HelpRow> canvas;
    std::vector<HelpRow> timeline;
};
GestureLists mouse_gestures();

// The grid "gestures": each list under its heading, only the rows the
// search text matches; the headings stay when nothing matches.
void gesture_grid(std::string_view query, const GestureLists& lists);

// The rows of one list that the query matches, in order.
std::vector<HelpRow> matching_gestures(std::string_view query, const std::vector<HelpRow>& rows);

// Draws the kind when it is one of the two shortcut dialogs; false otherwise.
bool shortcut_dialog(std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame);

// The editor's body with the dialog's command: close when "Done" is clicked.
std::optional<DialogCommand> shortcut_editor_dialog(ui::Tick& frame, ShortcutEditorState& state,
                                                    const ShortcutContext& context);

void shortcuts_dialog(std::optional<DialogCommand>& command, dialog::Shortcuts& payload, ui::Tick& frame);
void customize_shortcuts_dialog(std::optional<DialogCommand>& command, dialog::CustomizeShortcuts& payload,
                                ui::Tick& frame);

}  // namespace quillmere::app
