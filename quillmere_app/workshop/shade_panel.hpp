#pragma once
// The shade panel at the top of the footer: the selected shade, the glyphs
// and colours that could replace it everywhere at once, its glyph's ban and
// favourite toggles, and the replacement rules with a remove button each. It
// changes nothing itself: at most one edit a frame goes to the frame update.
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/workshop/workshop.hpp"

namespace quillmere::app {

struct App;

// The glyph's character, or "#" and its number.
std::string glyph_label(const core::Font& font, core::GlyphId glyph);
// Six lower-case hexadecimal digits of the table's colour, "??????" without one.
std::string colour_hex(const convert::PaletteTable* table, std::uint16_t colour);

// The shade's own glyph first, then favourites and other glyphs of the
// candidates and nearby shapes; at most 8, banned ones left out.
std::vector<core::GlyphId> glyph_choices(const Workshop& workshop);
// The shade with its glyph replaced by g.
convert::Shade glyph_choice_shade(const Workshop& workshop, const convert::Shade& shade, core::GlyphId glyph);
// The shade with its ink, or its background, set to the colour.
convert::Shade colour_choice_shade(const convert::Shade& shade, bool background, std::uint16_t colour);

// The scroll area "workshop-shade" with the panel in it; its edit.
std::optional<WorkshopEdit> shade_area(bool apply_pending, Workshop& workshop, App& app);

}  // namespace quillmere::app
