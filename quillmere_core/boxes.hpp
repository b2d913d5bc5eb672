#pragma once
// Box-drawing characters read as four arms (up, right, down, left), each
// with a weight, and the walk that gives each cell of a box stroke the glyph
// that joins the new line to the lines already in the cel, within what the
// drawing's font can show.
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

// The box tool's style.
enum class BoxStyle : std::uint8_t { Single = 0, Double = 1, Heavy = 2, Rounded = 3, Ascii = 4 };
inline constexpr std::uint8_t box_style_count = 5;

inline constexpr std::uint8_t box_none = 0;
inline constexpr std::uint8_t box_light = 1;
inline constexpr std::uint8_t box_heavy = 2;
inline constexpr std::uint8_t box_double = 3;

// Weights 0 to 3 each.
struct BoxArms {
    std::uint8_t up = box_none;
    std::uint8_t right = box_none;
    std::uint8_t down = box_none;
    std::uint8_t left = box_none;
    friend constexpr bool operator==(const BoxArms&, const BoxArms&) = default;
};

inline constexpr char32_t box_block_first = 0x2500;
inline constexpr char32_t box_block_last = 0x257F;

constexpr bool in_box_block(char32_t c) { return c >= box_block_first && c <= box_block_last; }

// The arms the character's name describes; none for every character outside
// the block and for the dashed lines, the arcs and the diagonals.
std::optional<BoxArms> box_arms(char32_t c);

// The character with exactly these arms, or none (nothing at all, a double
// arm alone, heavy mixed with double, a weight above 3).
std::optional<char32_t> box_character(BoxArms arms);

// Between a rounded corner and the square light corner it stands for; none
// for any other character.
std::optional<char32_t> square_corner_of_arc(char32_t arc);
std::optional<char32_t> arc_of_square_corner(char32_t corner);

// 1 for single and rounded, 3 for double, 2 for heavy; 0 for ASCII, which
// draws with "+", "-" and "|" instead.
std::uint8_t box_style_weight(BoxStyle style);

// A stroke's arms at a cell: byte 0 up, byte 1 right, byte 2 down, byte 3
// left; an arm is there when bit 0 of its byte is set.
using BoxArmFlags = std::uint32_t;
using BoxStrokeArms = std::map<CellPos, BoxArmFlags>;

// A cell of a box stroke, with a byte the walk hands on unchanged.
struct BoxStrokeCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t tag = 0;
    friend constexpr bool operator==(const BoxStrokeCell&, const BoxStrokeCell&) = default;
};

struct BoxGlyphCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t tag = 0;
    std::optional<GlyphId> glyph;  // none: the stroke gives this cell no arms
    friend constexpr bool operator==(const BoxGlyphCell&, const BoxGlyphCell&) = default;
};

// The character a stroke with these arms draws over the existing character
// (none when the cell holds no glyph with a character).
char32_t box_stroke_character(std::optional<char32_t> existing, BoxArmFlags stroke,
                              const Font& font, BoxStyle style);

// The walk of box_line_glyphs. The cells, the arms, the cel and the font
// must outlive it.
class BoxLineGlyphs {
public:
    BoxLineGlyphs(std::span<const BoxStrokeCell> cells, const BoxStrokeArms& arms, const Grid* cel,
                  const Font& font, BoxStyle style);

    // The next cell of the stroke; cells whose character the font lacks are
    // left out. None at the end.
    std::optional<BoxGlyphCell> next();

private:
    std::optional<char32_t> existing_character(std::int32_t x, std::int32_t y) const;

    std::span<const BoxStrokeCell> cells_;
    const BoxStrokeArms* arms_;
    const Grid* cel_;
    const Font* font_;
    BoxStyle style_;
    std::size_t at_ = 0;
};

BoxLineGlyphs box_line_glyphs(std::span<const BoxStrokeCell> cells, const BoxStrokeArms& arms,
                              const Grid* cel, const Font& font, BoxStyle style);

}  // namespace quillmere::core
