#pragma once
// The font trial's end, which every recorded edit, undo and redo runs first
// so that the drawing has its own font back before anything applies.
#include "quillmere_core/session.hpp"

namespace quillmere::core {

void end_font_trial(Session& session);

}  // namespace quillmere::core
