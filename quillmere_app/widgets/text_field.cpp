/*
 * Lets a dialog act on Enter only when no widget could have wanted that same key press.
 */
#include "quillmere_app/widgets/text_field.hpp"

#include <imgui.h>

namespace quillmere::app {

bool enter_pressed_outside_text(const ui::Tick& frame) {
    // GetIO needs a context; without one nothing counts as focused now.
    const bool focused_now = ImGui::GetCurrentContext() && (ImGui::GetIO().WantTextInput || ImGui::IsAnyItemFocused());
    return frame.has_key_press(ui::Key::Enter) && !focused_now && !frame.input.focus_live;
}

}  // namespace quillmere::app
