#include "quillmere_app/widgets/drag_field.hpp"

#include "quillmere_app/ui/sense.hpp"

namespace quillmere::app {

bool click_to_type_drag(const char* id, ImGuiDataType type, void* value, float speed, const void* min,
                        const void* max, const char* format) {
    // The toolkit's switch is global: it holds for this field only.
    ImGuiIO& io = ImGui::GetIO();
    const bool click_types = io.ConfigDragClickToInputText;
    io.ConfigDragClickToInputText = true;
    const bool changed = ImGui::DragScalar(id, type, value, speed, min, max, format, ImGuiSliderFlags_AlwaysClamp);
    io.ConfigDragClickToInputText = click_types;
    ui::report_widget(id);
    return changed;
}

}  // namespace quillmere::app
