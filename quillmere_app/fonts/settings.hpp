#pragma once
// The editor of an outline font's conversion settings, shown under the
// font list while the selected row is the library entry made from the
// outline font last imported. An edit waits 0.5 s before it converts.
#include "quillmere_app/fonts/fonts.hpp"

namespace quillmere::app {

// The rows' height: max(ceil(button text height + 4), the least control height).
float settings_row_height();
// Whether the editor shows for the window's choice.
bool settings_editor_shown(const FontsWindow& window);
// After the rows: an edit that differs from the one waiting (or the one
// last asked for) restarts the wait.
void note_settings_edit(FontsWindow& window, double now);
// The three rows in the space the body reserves (3 rows and two gaps of 4).
void import_settings_editor(FontsWindow& window, double now);

}  // namespace quillmere::app
