/*
 * Joins a new box stroke to the lines already in a cel by treating a character as a code of four
 * 2-bit arm weights. One table maps characters to codes, and its inverse, built at compile time,
 * maps codes back. For each stroke cell the walk reads the character now in the cel, merges the
 * stroke's arms into that character's arms, and looks up the result, falling back step by step
 * when no such character exists. ASCII strokes skip the tables and join by direction alone.
 */
#include "quillmere_core/boxes.hpp"

#include <array>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

// One entry per character of the block: up + 4 x right + 16 x down + 64 x
// left, the weights read from the character's name; 0 for the characters
// without arms (no character with arms has all four at 0).
constexpr std::array<std::uint8_t, 128> arm_codes{
    68,  136, 17,  34,  0,   0,   0,   0,    // U+2500
    0,   0,   0,   0,   20,  24,  36,  40,   // U+2508
    80,  144, 96,  160, 5,   9,   6,   10,   // U+2510
    65,  129, 66,  130, 21,  25,  22,  37,   // U+2518
    38,  26,  41,  42,  81,  145, 82,  97,   // U+2520
    98,  146, 161, 162, 84,  148, 88,  152,  // U+2528
    100, 164, 104, 168, 69,  133, 73,  137,  // U+2530
    70,  134, 74,  138, 85,  149, 89,  153,  // U+2538
    86,  101, 102, 150, 90,  165, 105, 154,  // U+2540
    169, 166, 106, 170, 0,   0,   0,   0,    // U+2548
    204, 51,  28,  52,  60,  208, 112, 240,  // U+2550
    13,  7,   15,  193, 67,  195, 29,  55,   // U+2558
    63,  209, 115, 243, 220, 116, 252, 205,  // U+2560
    71,  207, 221, 119, 255, 0,   0,   0,    // U+2568
    0,   0,   0,   0,   64,  1,   4,   16,   // U+2570
    128, 2,   8,   32,  72,  33,  132, 18,   // U+2578
};

// Index arm code -> offset of the character in the block, plus one; 0: none.
constexpr std::array<std::uint8_t, 256> character_codes = [] {
    std::array<std::uint8_t, 256> out{};
    for (std::size_t i = 0; i < arm_codes.size(); ++i) {
        // Offset 0 is a real character, hence the plus one that leaves 0 free for "none". The
        // first entry, 68 = 4 x 1 + 64 x 1 (right and left light), gives out[68] = 1. Each nonzero
        // code must stand once in the table, or the later offset would replace the earlier.
        if (arm_codes[i] != 0) out[arm_codes[i]] = static_cast<std::uint8_t>(i + 1);
    }
    return out;
}();

// Undoes the weighting two bits at a time: 68 gives up 0, right 1, down 0, left 1.
constexpr BoxArms arms_of_code(std::uint8_t code) {
    return BoxArms{static_cast<std::uint8_t>(code & 3), static_cast<std::uint8_t>(code >> 2 & 3),
                   static_cast<std::uint8_t>(code >> 4 & 3), static_cast<std::uint8_t>(code >> 6 & 3)};
}

struct ArcPair {
    char32_t arc;
    char32_t corner;
};
constexpr std::array<ArcPair, 4> arcs{{
    {0x256D, 0x250C},  // down and right
    {0x256E, 0x2510},  // down and left
    {0x256F, 0x2518},  // up and left
    {0x2570, 0x2514},  // up and right
}};

// Arms count 0 to 3 in the field order of BoxArms; flags 0x0100 hold just arm 1, right. The other
// bits of a byte are ignored.
bool arm_present(BoxArmFlags flags, int arm) { return (flags >> (8 * arm) & 1u) != 0; }

// Styles 0 to 3: the new line joins the old one, each keeping its own
// weight on its own arms, falling back on what the table and font allow.
char32_t line_character(std::optional<char32_t> existing, BoxArmFlags stroke, const Font& font,
                        BoxStyle style) {
    const std::uint8_t g = box_style_weight(style);
    BoxArms old;
    if (existing) {
        // Arcs have code 0 in the table, so an arc is read as its square corner; otherwise a line
        // joining a rounded corner would lose the corner's arms. A character without arms counts
        // as an empty cell.
        char32_t read = square_corner_of_arc(*existing).value_or(*existing);
        old = box_arms(read).value_or(BoxArms{});
    }
    auto merge = [&](int arm, std::uint8_t weight) { return arm_present(stroke, arm) ? g : weight; };
    // A double horizontal stroke over a light vertical line gives 1 + 4 x 3 + 16 x 1 + 64 x 3 =
    // 221, which is U+256A.
    const BoxArms merged{merge(0, old.up), merge(1, old.right), merge(2, old.down), merge(3, old.left)};
    auto all_in_g = [&](BoxArms a) {
        auto lift = [&](std::uint8_t w) { return w != box_none ? g : box_none; };
        return BoxArms{lift(a.up), lift(a.right), lift(a.down), lift(a.left)};
    };
    const BoxArms own{merge(0, box_none), merge(1, box_none), merge(2, box_none), merge(3, box_none)};

    std::optional<char32_t> chosen = box_character(merged);
    if (chosen && !font.characters.contains(*chosen)) chosen.reset();
    // Keeps the joined shape but gives it one weight. A heavy horizontal stroke over a double
    // vertical line merges to 187, which has no character; lifted to heavy it is 170, U+254B.
    if (!chosen) chosen = box_character(all_in_g(merged));
    // Here the old line is given up and the stroke's own arms stand alone. The font was asked
    // about the merged character alone; from here on the table decides, and BoxLineGlyphs::next
    // drops the cell if the font lacks the result.
    if (!chosen) chosen = box_character(own);
    // Reached for instance by a double stroke with a single arm, which has no character; it draws
    // as U+2550.
    if (!chosen) chosen = box_character(BoxArms{box_none, g, box_none, g});
    // The horizontal codes 68, 136 and 204 are all in the table, so weights 1 to 3 never get here.
    // Weight 0 would, and box_stroke_character keeps it out.
    if (!chosen) text::fail("a horizontal line");
    if (style == BoxStyle::Rounded) {
        // Junctions and straight lines have no arc and stay as they are, as does a corner whose
        // arc the font lacks.
        if (auto arc = arc_of_square_corner(*chosen); arc && font.characters.contains(*arc)) return *arc;
    }
    return *chosen;
}

// Reduces both the old character and the stroke to two directions and draws their union: a stroke
// going right over "|" gives "+". Old characters other than "+", "|" and "-" are ignored, and a
// stroke without arms over them gives "-".
char32_t ascii_character(std::optional<char32_t> existing, BoxArmFlags stroke) {
    bool vertical = arm_present(stroke, 0) || arm_present(stroke, 2);
    bool horizontal = arm_present(stroke, 1) || arm_present(stroke, 3);
    if (existing == U'+') vertical = horizontal = true;
    if (existing == U'|') vertical = true;
    if (existing == U'-') horizontal = true;
    if (vertical && horizontal) return U'+';
    if (vertical) return U'|';
    return U'-';
}

}  // namespace

std::optional<BoxArms> box_arms(char32_t c) {
    if (!in_box_block(c)) return std::nullopt;
    std::uint8_t code = arm_codes[c - box_block_first];
    if (code == 0) return std::nullopt;
    return arms_of_code(code);
}

std::optional<char32_t> box_character(BoxArms arms) {
    // A larger weight would spill into the next arm's bits: up 4 would read as right 1.
    if (arms.up > 3 || arms.right > 3 || arms.down > 3 || arms.left > 3) return std::nullopt;
    const std::size_t index = arms.up + 4u * arms.right + 16u * arms.down + 64u * arms.left;
    const std::uint8_t code = character_codes[index];
    if (code == 0) return std::nullopt;
    return box_block_first + code - 1;
}

std::optional<char32_t> square_corner_of_arc(char32_t arc) {
    for (const ArcPair& p : arcs) {
        if (p.arc == arc) return p.corner;
    }
    return std::nullopt;
}

std::optional<char32_t> arc_of_square_corner(char32_t corner) {
    for (const ArcPair& p : arcs) {
        if (p.corner == corner) return p.arc;
    }
    return std::nullopt;
}

std::uint8_t box_style_weight(BoxStyle style) {
    switch (style) {
        case BoxStyle::Single:
        case BoxStyle::Rounded: return box_light;
        case BoxStyle::Double: return box_double;
        case BoxStyle::Heavy: return box_heavy;
        case BoxStyle::Ascii: break;
    }
    return box_none;
}

char32_t box_stroke_character(std::optional<char32_t> existing, BoxArmFlags stroke, const Font& font,
                              BoxStyle style) {
    // ASCII has to leave before the weight test below, since its weight is 0 too and it would turn
    // into single.
    if (style == BoxStyle::Ascii) return ascii_character(existing, stroke);
    // A byte that names no style draws as single.
    if (box_style_weight(style) == box_none) style = BoxStyle::Single;
    return line_character(existing, stroke, font, style);
}

BoxLineGlyphs::BoxLineGlyphs(std::span<const BoxStrokeCell> cells, const BoxStrokeArms& arms,
                             const Grid* cel, const Font& font, BoxStyle style)
    : cells_(cells), arms_(&arms), cel_(cel), font_(&font), style_(style) {}

// Each missing step ends in none: no cel, a position without a cell, a cell without a glyph, or a
// glyph the font does not know or gives no character.
std::optional<char32_t> BoxLineGlyphs::existing_character(std::int32_t x, std::int32_t y) const {
    if (!cel_) return std::nullopt;
    const std::optional<Cell> cell = grid_cell(*cel_, x, y);
    if (!cell) return std::nullopt;
    const std::optional<CellGlyph> glyph = cell->glyph();
    if (!glyph) return std::nullopt;
    const Glyph* found = find_glyph(*font_, glyph->id);
    return found ? found->character : std::nullopt;
}

std::optional<BoxGlyphCell> BoxLineGlyphs::next() {
    while (at_ < cells_.size()) {
        // The position moves on before any return, so the next call starts at the following cell
        // even when this one is skipped.
        const BoxStrokeCell& cell = cells_[at_++];
        auto arms = arms_->find(CellPos{cell.x, cell.y});
        // A cell without an entry is still handed out, with no glyph, so that the caller can tell
        // it from a cell left out because of the font.
        if (arms == arms_->end()) return BoxGlyphCell{cell.x, cell.y, cell.tag, std::nullopt};
        // The cel is read at this moment, not when the walk is made, so changes to it between
        // calls affect the joins of later cells.
        char32_t c = box_stroke_character(existing_character(cell.x, cell.y), arms->second, *font_, style_);
        if (std::optional<GlyphId> glyph = glyph_of_character(*font_, c)) {
            return BoxGlyphCell{cell.x, cell.y, cell.tag, glyph};
        }
    }
    return std::nullopt;
}

BoxLineGlyphs box_line_glyphs(std::span<const BoxStrokeCell> cells, const BoxStrokeArms& arms,
                              const Grid* cel, const Font& font, BoxStyle style) {
    return BoxLineGlyphs(cells, arms, cel, font, style);
}

}  // namespace quillmere::core
