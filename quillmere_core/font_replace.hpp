#pragma once
// Giving a drawing another font. Cells, effects and the history name glyphs
// by id, and ids mean something only in the drawing's own font, so the other
// font is merged into it: every id the drawing has keeps standing, taking the
// other font's look where that font has its character.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// A font of other's cell size holding every glyph of own under its id (with
// other's look where other has its character, else its own look resampled),
// then other's remaining glyphs under new ids.
std::expected<FontHandle, FontError> merge_fonts(const Font& own, const Font& other);

// The glyph of font closest to a character and look: a box-drawing stand-in
// of the same arms first, else the nearest blurred bitmap.
std::optional<GlyphId> box_character_fallbacks(const Font& font, std::optional<char32_t> character,
                                               std::span<const std::uint8_t> bitmap);

// For each listed glyph of the document font, the document glyph of the
// character of other that is closest to it; glyphs without one are left out.
std::vector<std::pair<GlyphId, GlyphId>> closest_glyph_pairs(const Font& document_font, const Font& other,
                                                             std::span<const GlyphId> ids);

// The drawing takes the font as one recorded SetFont edit.
std::expected<void, FontError> adopt_font(Session& session, const FontHandle& font);

// adopt_font, then the uses of the listed glyphs go to the glyph of their
// closest character. Its Ops join the compound edit being recorded, or make
// one step of their own; a refused Op takes the whole edit back and is given.
std::expected<void, FontError> keep_with_closest(Session& session, const FontHandle& font,
                                                 std::span<const GlyphId> ids);

}  // namespace quillmere::core
