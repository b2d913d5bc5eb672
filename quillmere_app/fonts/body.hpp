#pragma once
// Everything inside the fonts window's frame: the heading, the font list,
// the outline-import settings, the coverage of the tried font, the choice
// of replacing what it lacks, the notice line, and Import…, Apply and
// Cancel (or the question of a deletion). The frame's requests of the list
// are carried out here.
#include <cstdint>

#include "quillmere_app/fonts/fonts.hpp"
#include "quillmere_app/fonts/list.hpp"

namespace quillmere::app {

// What the session's trial finds: glyphs the tried font lacks and their cells.
struct TrialCoverage {
    std::uint64_t glyphs = 0;
    std::uint64_t cells = 0;
};
TrialCoverage trial_coverage(const core::Session& session);

void carry_out_list_request(FontsWindow& window, EditorState& editor, const FontListRequest& request,
                            FontsRequest& slot);
void carry_out_rename(FontsWindow& window, RenameOutcome outcome, const core::Session& session);
// The check box changed: the trial is recomputed with the new choice.
void change_replace_choice(FontsWindow& window, core::Session& session, bool replace);
// Delete confirmed: the file goes first, then the entry.
void delete_confirmed(FontsWindow& window, const core::Session& session);
// Apply: true when the trial was kept for the drawing.
bool apply_font_trial(FontsWindow& window, EditorState& editor);
// Apply may be used: a font chosen, no job, no edit waiting.
bool apply_enabled(const FontsWindow& window);

struct BodyOutcome {
    bool kept = false;
    bool closed = false;
};
BodyOutcome fonts_window_body(float max_width, float max_height, FontsWindow& window, EditorState& editor,
                              FontsRequest& slot, double now, ui::Tick& frame, const GlyphPass& pass);

}  // namespace quillmere::app
