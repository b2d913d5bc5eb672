#pragma once
// The per-frame update: the dialog host, the main window, autosave and preferences.
#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

void update_frame(App& app, ui::Tick& frame);
// What the dialog host does with a dialog's command: the shown dialog closed, the
// command run, then the waiting dialog moves up.
void run_dialog_command(App& app, DialogCommand command);

}  // namespace quillmere::app
