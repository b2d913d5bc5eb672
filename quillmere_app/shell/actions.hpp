#pragma once
// The action runner: what each action does to the App.
#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

// Actions from keys, buttons and menus.
void toggle_selection_menu(App& app, float x, float y);
std::pair<float, float> selection_menu_position(App& app);
void run_action(App& app, Action action, double now = 0);
void run_other_action(App& app, Action action);
// The cell where a paste lands.
std::pair<std::int32_t, std::int32_t> paste_position(const App& app);

}  // namespace quillmere::app
