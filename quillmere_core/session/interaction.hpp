#pragma once
// The gesture in progress: a tool stroke, a glyph-editor stroke, or a drag
// in the timeline, the layer panels or the reference window. A recording
// interaction keeps one open record from its start to its end, so that one
// gesture is one undo step.
#include <optional>
#include <variant>

#include "quillmere_core/session.hpp"

namespace quillmere::core {

// The stroke a tool is drawing, if any.
inline const ToolStroke* running_stroke(const Session& s) {
    return s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
}
inline ToolStroke* running_stroke(Session& s) {
    return s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
}

// Installs a new interaction, finishing the running one first.
void begin_interaction(Session& session, Interaction interaction);

// The running interaction, leaving none; its record is closed.
std::optional<Interaction> take_interaction(Session& session);

// Cancels a floating paste, or finishes a tool stroke, glyph-editor stroke
// or reference drag. Drags of the timeline and panels keep running.
bool end_interaction(Session& session);

// Drops the floating paste without writing it and cancels a select stroke.
bool drop_floating_paste(Session& session);

// Ends a glyph-editor stroke, closing its record.
void end_glyph_stroke(Session& session);

// Before a save, an export, the fonts window or a swatch edit: whatever runs
// becomes at most one undo step. A glyph-editor stroke ends into its record
// (none when it changed nothing); a tool stroke or drag keeps its open record,
// so that the rest of the gesture joins the same step.
void settle_interaction(Session& session);

// Ends a duration, block or layer-setting drag or a glyph-editor stroke,
// closing its record.
void end_recording_drag(Session& session);

// Brings everything half done to an end before an edit from the interface:
// drags and their records, the live palette edit, the floating paste, the
// stroke, typing.
void settle_pending(Session& session);

// settle_pending, then no selection.
void settle_and_deselect(Session& session);

}  // namespace quillmere::core
