#pragma once
// The glyphs of the drawing's font as the user edits them (new glyphs,
// duplicates, pixel strokes in the glyph editor), and the font trial that
// previews another font on the drawing outside the history. Every recorded
// edit, undo and redo ends a running trial first.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "quillmere_core/font.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// A font edit whose Op the drawing refused: nothing of the edit stays.
FontError font_edit_refusal(const OpError& error);

// One glyph more in the document font, as one undo step.
std::expected<GlyphId, FontError> add_document_glyph(Session& session, std::optional<char32_t> character,
                                                     Bitmap bitmap);
// A blank glyph, with the character or none.
std::expected<GlyphId, FontError> create_glyph(Session& session, std::optional<char32_t> character);
// A copy of the glyph's pixels under a new id, without a character.
std::expected<GlyphId, FontError> duplicate_glyph(Session& session, GlyphId id);

// The glyph editor's press: begins a stroke when the pixel lies in the cell.
bool set_glyph_pixel(Session& session, GlyphId id, std::int32_t x, std::int32_t y, std::uint8_t value);
// A drag step of the stroke: the pixel line from (x0, y0) to (x1, y1).
void set_glyph_pixels(Session& session, GlyphId id, const Damage& damage, std::int32_t x0, std::int32_t y0,
                      std::int32_t x1, std::int32_t y1, std::uint8_t value);

// A fresh trial on the drawing's own font.
void begin_font_trial(Session& session);
// Shows the drawing in the font, starting a trial when none runs.
std::expected<void, FontError> try_font(Session& session, const FontHandle& font);
// The tried font becomes the drawing's, as one undo step.
std::expected<void, FontError> keep_font_trial(Session& session);
// The trial ends and the drawing shows its own font again. A floating paste
// made while the preview showed is brought over to the drawing's own font.
void end_font_trial(Session& session);
// The trial ends, then a glyph-editor stroke is closed and a palette edit committed.
void cancel_font_trial(Session& session);

}  // namespace quillmere::core
