#pragma once
// What the dialogs ask about their text fields.
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

// Enter pressed this frame, no widget focused now, and none focused as the frame began.
bool enter_pressed_outside_text(const ui::Tick& frame);

}  // namespace quillmere::app
