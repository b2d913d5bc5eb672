#pragma once
// Big text while the big-text window is open: the text tool's press in its
// big-letters or big-pixels mode fixes the anchor, and every change of the
// text, font or ink is rendered again into rows of characters that become
// the Session's floating paste at that anchor. The paste is set down or
// dropped like any other; placing it for good hands it to the select tool.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Ends a live big text (dropping its paste) and, given a cell on an editable
// plain layer, starts a new one anchored there; on any other layer the
// layer-locked notice is raised and nothing is live.
void place_big_text_anchor(Session& session, std::optional<CellPos> cell);

// The ink character of big pixels in the drawing's own font: the chosen one
// when the font has it, else the full block when it has that, else '#'.
char32_t big_pixel_ink_glyph(const Session& session);

// The text as rows of big pixels drawn with the drawing's own font, at the
// cell size shown.
std::vector<std::string> big_pixels_clip(const Session& session, std::string_view text);

// While a big text is live: the rows (big pixels, or a FIGlet or TOIlet
// rendering) replace the floating paste at the anchor, glyphs in the brush
// glyph colour; the text note tells of characters the font lacks and of
// text cut at 1024 columns or rows.
void float_big_text(Session& session, std::span<const std::string> rows);

// The palette the overlay draws the floating paste with: the drawing's, with
// a pending glyph-colour pick appended while a live big text floats.
Palette live_text_palette(const Session& session);

// The big-text window's placing for good: the glyph-colour pick is settled
// and given to every glyph of the paste, the text is no longer live and the
// select tool takes over the paste.
void place_big_text(Session& session);

}  // namespace quillmere::core
