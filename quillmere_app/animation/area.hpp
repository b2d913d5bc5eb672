#pragma once
// The interactive areas of the timeline sheet: a rectangle clipped to the
// part of the sheet where it may take the pointer, with a fixed identity
// built from a name and numbers, sensing clicks and optionally drags.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

struct AreaResponse {
    bool shown = false;        // the clipped rectangle is not empty: the area exists this frame
    bool hovered = false;      // the pointer is over it
    bool clicked = false;      // primary click (not the end of a drag) or keyboard activation
    bool secondary = false;    // secondary click
    bool double_clicked = false;  // primary double click
    bool drag_started = false;    // a primary drag began on it this frame
    bool held = false;            // the primary button went down on it and is still down
    ui::Point press;              // where the primary button went down
    ui::Rect rect;                // the clipped rectangle
};

// The identity of an area from its name and numbers.
std::uint32_t area_id(std::string_view name, std::initializer_list<std::uint64_t> numbers);

// Registers rect (screen) clipped to clip as one focusable area. Drags are
// sensed only when `drags` is set. (ImGui 1.86 has no accessibility output:
// the roles and names the sheet describes have nowhere to go.)
AreaResponse sense_area(std::uint32_t id, ui::Rect rect, ui::Rect clip, bool drags);

using ui::intersect;
bool is_empty(ui::Rect r);

// Opens the area's context menu on a secondary click; true while it is open,
// and then the caller draws its content and calls end_area_menu.
bool begin_area_menu(std::uint32_t id);
void end_area_menu();

// The pointer's position when the toolkit knows it.
bool pointer_position(ui::Point& out);
// The primary button was released in this frame.
bool primary_released();
// Any pointer button was released in this frame.
bool any_button_released();
// Shift / the command modifier / Alt held in this frame.
bool shift_held();
bool command_held();
bool alt_held();

// Asks for another frame at once: a flag in the panel window's frame
// memory, turned into the repaint request by the panel.
void repaint_now();
bool take_repaint_request();

// A rectangle outline of the given width lying inside the rectangle.
void stroke_inside(ui::Painter& painter, ui::Rect rect, float radius, float width, ui::Rgba colour);

// Clips the current window's painting to a rectangle while it lives.
class ClipScope {
public:
    explicit ClipScope(ui::Rect rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};

// Pointer shapes for this frame.
void grabbing_cursor();
void resize_horizontal_cursor();

}  // namespace quillmere::app
