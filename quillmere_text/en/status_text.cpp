/*
 * Supplies the English status texts as constant rows looked up by index, plus one counted wording
 * kept outside the table.
 */
#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// Row 11 uses {0} twice, so a single value of 64 gives "Cut to 64 × 64".
const std::array<std::string_view, status_text_count> status_texts_en{
    /* 0 */ "Color alone erases nothing: turn on Glyph or Background",
    /* 1 */ "Writes: Glyph only",
    /* 2 */ "Writes: Color only",
    /* 3 */ "Writes: Background only",
    /* 4 */ "Writes: Glyph and Color",
    /* 5 */ "Writes: Glyph and Background",
    /* 6 */ "Writes: Color and Background",
    /* 7 */ "Fill: everywhere in this frame",
    /* 8 */ "Fill: everywhere in every frame",
    /* 9 */ "Nothing to paste from this text",
    /* 10 */ "1 character not in the font: left empty",
    /* 11 */ "Cut to {0} × {0}",
    /* 12 */ "Cropped · {0} restores",
    /* 13 */ "Grid",
    /* 14 */ "Transparency",
    /* 15 */ "Fonts…",
    /* 16 */ "sets the floating paste down",
    /* 17 */ "drops the floating paste",
    /* 18 */ "Untitled",
    /* 19 */ "This layer cannot take cells: the paste stays floating",
    /* 20 */ "The font is full: the paste stays floating",
    /* 21 */ "The font is full: nothing was pasted",
};

// Row 10 has its 1 written out, while this wording takes the number: 3 gives "3 characters not in
// the font: left empty". Being outside the array, it uses up no index.
const std::string_view characters_not_in_font_other_en{"{0} characters not in the font: left empty"};

}  // namespace quillmere::text
