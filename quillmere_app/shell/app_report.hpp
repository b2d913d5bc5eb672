#pragma once
// What the App tells the tests' state report about itself each frame: the
// drawing on screen and the state a test waits on.
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

// Adds the drawing's rectangle as the widget "drawing" (its value the
// columns and rows) and the state lines to the frame's output, when the
// report is on.
void report_app_state(const App& app, ui::Tick& frame);

}  // namespace quillmere::app
