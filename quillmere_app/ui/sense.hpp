#pragma once
// What the widgets ask ImGui about the item just added and this frame's input.
#include <string_view>
#include <vector>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app::ui {

// The last item's rectangle in screen points.
Rect last_item_rect();

// The pointer is over the last item and nothing holds it elsewhere; an item
// disabled or not. (ImGui also calls the item under keyboard navigation
// hovered; that is the keyboard focus, not the pointer.)
bool item_pointer_hovered();

// The last item holds the keyboard focus and ImGui shows it: focus reached by
// keyboard navigation, not the focus a mouse click leaves behind.
bool item_has_keyboard_focus();

// Enter, keypad Enter or Space is held down.
bool activation_key_down();
// An Enter, keypad Enter or Space press that is not a key repeat arrived this frame.
bool activation_key_pressed();
// An Escape press (repeats too) arrived this frame.
bool escape_pressed();

// A toolkit pop-up (a menu, a chip's pop-up, a modal window) that was shown
// in the last pass is still open. False outside a toolkit frame.
bool toolkit_popup_open();

// The primary pointer button is down / went down this frame.
bool primary_down();
bool primary_pressed();

// Shows the text as the hover tooltip of the last item when it is hovered,
// whether it is enabled or not.
void hover_tooltip(std::string_view text);

// Asks for the pointing hand while the pointer is over the last item.
void pointing_hand();

// The tests' state report: while the host points the toolkit context at a
// list (only when the report is on), the widgets add themselves to it.
void collect_reported_widgets(std::vector<ReportedWidget>* widgets);
// Names the last item in the report, with what it holds; nothing when the
// report is off or the item's window is not shown yet.
void report_widget(std::string_view name, std::string_view value = {});
// Names a rectangle of the screen, in points, likewise.
void report_widget(std::string_view name, Rect rect, std::string_view value);

}  // namespace quillmere::app::ui
