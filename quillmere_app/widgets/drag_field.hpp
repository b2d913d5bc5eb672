#pragma once
// Number fields that a click without moving opens for typing, the number
// selected so that typing replaces it; dragging still changes the value.
#include <imgui.h>

namespace quillmere::app {

// ImGui's DragScalar, clamped to its bounds, with that click.
bool click_to_type_drag(const char* id, ImGuiDataType type, void* value, float speed, const void* min,
                        const void* max, const char* format);

}  // namespace quillmere::app
