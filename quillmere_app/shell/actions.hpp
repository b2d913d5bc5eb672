#pragma once
// The action runner: what each action does to the App, and the frame's keys.
#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

// Actions from keys, buttons and menus.
void toggle_selection_menu(App& app, float x, float y);
std::pair<float, float> selection_menu_position(App& app);
void run_action(App& app, Action action, double now = 0);
// The frame's clipboard events, typed text and the text cursor's keys, handed
// to the session while no dialog or window is open and no field has the focus.
void run_frame_keys(App& app, ui::Frame& frame);
void run_other_action(App& app, Action action);
// The cell where a paste lands.
std::pair<std::int32_t, std::int32_t> paste_position(const App& app);

}  // namespace quillmere::app
