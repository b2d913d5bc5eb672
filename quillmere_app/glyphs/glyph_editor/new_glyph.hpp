#pragma once
// The new-glyph window: a modal that adds a blank glyph to the drawing's
// font, for one unassigned printable character or for none, and makes it
// the brush glyph. It keeps its field and message in the GlyphEditorState.
#include <optional>
#include <string_view>

#include "quillmere_app/glyphs/glyph_editor/glyph_editor.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float new_glyph_width = 460.0f;

// Whether the field may become the glyph's character: empty (no character),
// or one printable character the font has no glyph for.
bool new_glyph_text_valid(std::string_view text, const core::Font& font);

// "Create glyph": true when the glyph was made (it is now the brush glyph and
// the window is to close); a refusal becomes the message instead.
bool create_new_glyph(GlyphEditorState& state, core::Session& session);

// One pass, while new_glyph_open is set; closes itself on success, Cancel, a
// click on the backdrop or Escape.
void show_new_glyph_window(GlyphEditorState& state, ui::Tick& frame, core::Session& session);

}  // namespace quillmere::app
