#pragma once
// The popups that buttons open and close.
#include <cstdint>

namespace quillmere::app::ui {

// Closes the popup and any opened from it, wherever the caller stands; with
// restore_focus the window under it takes the keyboard focus back.
void close_popup(std::uint32_t popup_id, bool restore_focus = false);

// ImGui closes an open popup at a press outside it, before the click on the
// button that toggles it lands. The popup's state is noted under `key` at
// each press the caller counts; the answer is whether the popup is open or
// was open at that press. It is forgotten at the click and once the mouse
// button is up (a key activation has no press).
bool popup_open_at_press(std::uint32_t popup_id, std::uint32_t key, bool press, bool click);

// The backdrop of the current window was clicked: a press outside it, as
// closes a modal or a menu.
bool backdrop_clicked();

}  // namespace quillmere::app::ui
