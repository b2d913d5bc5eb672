/*
 * Starts, ends and settles the one gesture held in s.interaction, and keeps the history's open
 * record in step with it. A gesture that records gets an open record at its start, and ending it
 * clears s.interaction before the record is closed. A floating paste is separate state that can
 * exist beside a gesture, so the settling code handles both, and in a fixed order.
 */
#include "quillmere_core/session/interaction.hpp"

#include <utility>

#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {
namespace {

bool is_tool_stroke(const Session& s) {
    return s.interaction && std::holds_alternative<ToolStroke>(*s.interaction);
}

// Drags of the timeline and panels, and glyph-editor strokes, which a tool
// press, undo, redo or a settle ends.
bool is_recording_drag(const Interaction& interaction) {
    return std::holds_alternative<DurationDrag>(interaction) || std::holds_alternative<BlockDrag>(interaction) ||
           std::holds_alternative<LayerSettingDrag>(interaction) ||
           std::holds_alternative<GlyphStroke>(interaction);
}

}  // namespace

void begin_interaction(Session& s, Interaction interaction) {
    // The old record has to be closed before the new one is asked for: open_empty_record does
    // nothing while one is open, so both gestures would otherwise share an undo step.
    if (std::optional<Interaction> running = std::exchange(s.interaction, std::nullopt)) {
        if (interaction_records(*running)) close_pending_record(s);
    }
    if (interaction_records(interaction)) open_empty_record(s);
    s.interaction = std::move(interaction);
}

std::optional<Interaction> take_interaction(Session& s) {
    std::optional<Interaction> running = std::exchange(s.interaction, std::nullopt);
    if (running && interaction_records(*running)) close_pending_record(s);
    return running;
}

bool end_interaction(Session& s) {
    // A dropped paste or cancelled select stroke uses up the call, so another kind of stroke
    // beneath a paste keeps running until the next call.
    if (drop_floating_paste(s)) return true;
    if (!s.interaction) return false;
    const bool ends = std::holds_alternative<ToolStroke>(*s.interaction) ||
                      std::holds_alternative<GlyphStroke>(*s.interaction) ||
                      std::holds_alternative<ReferenceDrag>(*s.interaction);
    if (!ends) return false;
    take_interaction(s);
    return true;
}

bool drop_floating_paste(Session& s) {
    bool dropped = false;
    if (s.floating) {
        s.floating.reset();
        ++s.revision;
        s.text_notice.reset();
        dropped = true;
    } else if (s.text_notice && std::holds_alternative<NothingToPaste>(*s.text_notice)) {
        // Clearing this notice alone does not count as a drop, so end_interaction still goes on to
        // the gesture.
        s.text_notice.reset();
    }
    if (is_tool_stroke(s) && std::get<ToolStroke>(*s.interaction).tool == Tool::Select) {
        // The earlier selection lives inside the stroke, so it is moved out before the reset
        // destroys it.
        set_selection(s, std::move(std::get<ToolStroke>(*s.interaction).selection_at_press));
        s.interaction.reset();
        dropped = true;
    }
    return dropped;
}

void end_glyph_stroke(Session& s) {
    if (!s.interaction || !std::holds_alternative<GlyphStroke>(*s.interaction)) return;
    s.interaction.reset();
    close_pending_record(s);
}

void settle_interaction(Session& s) {
    if (s.recording) return;
    if (s.interaction && std::holds_alternative<GlyphStroke>(*s.interaction)) {
        end_glyph_stroke(s);
        return;
    }
    if (s.interaction && interaction_records(*s.interaction)) return;
    close_pending_record(s);  // a record left open by nothing that runs
}

void end_recording_drag(Session& s) {
    if (!s.interaction || !is_recording_drag(*s.interaction)) return;
    s.interaction.reset();
    close_pending_record(s);
}

void settle_pending(Session& s) {
    end_recording_drag(s);
    commit_palette_edit(s);
    // Pasted work is set down rather than lost; a paste the current layer
    // cannot take keeps floating, and only the gesture ends.
    settle_floating_paste(s);
    // end_interaction would drop the paste that is still floating, so here the gesture is taken
    // directly.
    if (s.floating) {
        (void)take_interaction(s);
    } else {
        drop_floating_paste(s);
        end_interaction(s);
    }
    stop_typing(s);
}

void settle_and_deselect(Session& s) {
    settle_pending(s);
    // Deselecting comes last because cancelling a select stroke during the settle puts its earlier
    // selection back.
    set_selection(s, std::nullopt);
}

}  // namespace quillmere::core
