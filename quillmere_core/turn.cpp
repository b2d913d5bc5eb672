/*
 * Finds the character that looks like a given one after a flip or quarter turn, and applies that
 * to a font's glyphs. The code point's range picks the rule: box drawing goes through its four
 * arms, block elements through quadrants or edges, and the rest through small tables of pairs. A
 * rule without an answer leaves the character as it was. Glyphs go from glyph to character and
 * back, and keep their identity when either step fails. The box style lists at the end serve to
 * tell which characters a font lacks.
 */
#include "quillmere_core/turn.hpp"

#include <array>
#include <utility>

#include "quillmere_core/boxes.hpp"

namespace quillmere::core {
namespace {

using CharPair = std::pair<char32_t, char32_t>;

constexpr CharPair flip_left_right_pairs[] = {
    {U'/', U'\\'}, {U'(', U')'}, {U'[', U']'}, {U'{', U'}'},
    {U'<', U'>'},  {U'«', U'»'}, {U'`', U'´'},
};
constexpr CharPair flip_top_bottom_pairs[] = {{U'/', U'\\'}, {U'_', U'¯'}, {U'!', U'¡'}};
constexpr CharPair quarter_turn_pairs[] = {{U'-', U'|'}, {U'/', U'\\'}};

std::span<const CharPair> pairs_of(Turn turn) {
    switch (turn) {
        case Turn::FlipHorizontal: return flip_left_right_pairs;
        case Turn::FlipVertical: return flip_top_bottom_pairs;
        case Turn::RotateRight:
        case Turn::RotateLeft: return quarter_turn_pairs;
    }
    // Reached for a value that no case names; the empty list then leaves the character unchanged.
    return {};
}

// Searches both ways, so a pair is listed once per table. The first match wins, so a character
// must not stand in two pairs of one table.
std::optional<char32_t> other_of_pair(std::span<const CharPair> pairs, char32_t c) {
    for (const CharPair& p : pairs) {
        if (p.first == c) return p.second;
        if (p.second == c) return p.first;
    }
    return std::nullopt;
}

// ---- Box-drawing block ----

BoxArms turn_arms(BoxArms a, Turn turn) {
    // The arms are given in the order up, right, down, left. Turning "┌" (right and down)
    // clockwise puts its right arm down and its down arm left, which makes "┐".
    switch (turn) {
        case Turn::FlipHorizontal: return {a.up, a.left, a.down, a.right};
        case Turn::FlipVertical: return {a.down, a.right, a.up, a.left};
        case Turn::RotateRight: return {a.left, a.up, a.right, a.down};
        case Turn::RotateLeft: return {a.right, a.down, a.left, a.up};
    }
    return a;
}

bool is_quarter_turn(Turn turn) { return turn == Turn::RotateRight || turn == Turn::RotateLeft; }

// Each dashed line and its twin of the other direction, same weight and dashes.
constexpr CharPair dashed_pairs[] = {
    {0x2504, 0x2506}, {0x2505, 0x2507}, {0x2508, 0x250A},
    {0x2509, 0x250B}, {0x254C, 0x254E}, {0x254D, 0x254F},
};
// Both flips and both quarter turns swap the two diagonals, so this lookup needs no turn.
constexpr CharPair diagonal_pairs[] = {{0x2571, 0x2572}};

std::optional<char32_t> turn_by_arms(char32_t c, Turn turn) {
    std::optional<BoxArms> arms = box_arms(c);
    if (!arms) return std::nullopt;
    return box_character(turn_arms(*arms, turn));
}

// ---- Block elements ----

// Quadrant bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
constexpr std::array<char32_t, 16> quadrant_characters{
    0,      0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
    0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588,
};

std::optional<unsigned> quadrants_of(char32_t c) {
    // Starts at 1 because entry 0 is a filler for the empty mask, not a character to match. Half
    // blocks and the full block are in the table too, so they turn by the same rule.
    for (unsigned mask = 1; mask < quadrant_characters.size(); ++mask) {
        if (quadrant_characters[mask] == c) return mask;
    }
    return std::nullopt;
}

unsigned move_quadrants(unsigned mask, Turn turn) {
    constexpr unsigned ul = 1, ur = 2, ll = 4, lr = 8;
    // Where each quadrant goes, in the order ul, ur, ll, lr.
    std::array<unsigned, 4> to{ul, ur, ll, lr};
    // Each row is a permutation, so a mask that is not 0 cannot become 0 and reach the filler
    // entry. Turning the upper half clockwise takes mask 3 (ul, ur) to ur and lr, mask 10, which
    // is the right half 0x2590.
    switch (turn) {
        case Turn::FlipHorizontal: to = {ur, ul, lr, ll}; break;
        case Turn::FlipVertical: to = {ll, lr, ul, ur}; break;
        case Turn::RotateRight: to = {ur, lr, ul, ll}; break;
        case Turn::RotateLeft: to = {ll, ul, lr, ur}; break;
    }
    unsigned out = 0;
    for (unsigned q = 0; q < 4; ++q) {
        if (mask & (1u << q)) out |= to[q];
    }
    return out;
}

// Edge eighths: top, right, bottom, left.
constexpr std::array<char32_t, 4> edge_characters{0x2594, 0x2595, 0x2581, 0x258F};

std::optional<unsigned> edge_of(char32_t c) {
    for (unsigned e = 0; e < edge_characters.size(); ++e) {
        if (edge_characters[e] == c) return e;
    }
    return std::nullopt;
}

unsigned move_edge(unsigned edge, Turn turn) {
    constexpr unsigned top = 0, right = 1, bottom = 2, left = 3;
    switch (turn) {
        case Turn::FlipHorizontal: return edge == left ? right : edge == right ? left : edge;
        case Turn::FlipVertical: return edge == top ? bottom : edge == bottom ? top : edge;
        // The edges are numbered clockwise, so one step on is a right turn: left 3 becomes top 0.
        // The left turn adds 3 rather than subtracting 1, which keeps the unsigned value from
        // wrapping at top 0.
        case Turn::RotateRight: return (edge + 1) % 4;
        case Turn::RotateLeft: return (edge + 3) % 4;
    }
    return edge;
}

constexpr bool in_block_elements(char32_t c) { return c >= 0x2580 && c <= 0x259F; }

char32_t turn_block_element(char32_t c, Turn turn) {
    // The quadrant and edge tables share no character, so the order of these two lookups does not
    // matter.
    if (std::optional<unsigned> mask = quadrants_of(c)) return quadrant_characters[move_quadrants(*mask, turn)];
    if (std::optional<unsigned> edge = edge_of(c)) return edge_characters[move_edge(*edge, turn)];
    return c;  // the other fractional blocks and the shades
}

// ---- Box styles ----

constexpr char32_t single_characters[] = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518,
                                          0x251C, 0x2524, 0x252C, 0x2534, 0x253C};
// Same shapes in the same order as the single list: the two lines, four corners, four tees and the
// cross.
constexpr char32_t double_characters[] = {0x2550, 0x2551, 0x2554, 0x2557, 0x255A, 0x255D,
                                          0x2560, 0x2563, 0x2566, 0x2569, 0x256C};
constexpr char32_t heavy_characters[] = {0x2501, 0x2503, 0x250F, 0x2513, 0x2517, 0x251B,
                                         0x2523, 0x252B, 0x2533, 0x253B, 0x254B};
// Holds the square corners as well as the arcs 0x256D to 0x2570, so a font lacking either kind is
// reported as incomplete for this style.
constexpr char32_t rounded_characters[] = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514,
                                           0x2518, 0x251C, 0x2524, 0x252C, 0x2534,
                                           0x253C, 0x256D, 0x256E, 0x256F, 0x2570};
constexpr char32_t ascii_characters[] = {U'-', U'|', U'+'};

}  // namespace

std::optional<char32_t> turn_box_character(char32_t c, Turn turn) {
    if (std::optional<char32_t> turned = turn_by_arms(c, turn)) return turned;
    // An arc is turned as its square corner and the answer is changed back into an arc; if the
    // corner has no answer, neither does the arc.
    if (std::optional<char32_t> corner = square_corner_of_arc(c)) {
        std::optional<char32_t> turned = turn_by_arms(*corner, turn);
        return turned ? arc_of_square_corner(*turned) : std::nullopt;
    }
    if (std::optional<char32_t> twin = other_of_pair(dashed_pairs, c)) {
        // A flip leaves a dashed line looking the same, so it gets no answer and turn_character
        // keeps the character.
        if (is_quarter_turn(turn)) return twin;
        return std::nullopt;
    }
    return other_of_pair(diagonal_pairs, c);
}

char32_t turn_character(char32_t c, Turn turn) {
    if (in_box_block(c)) return turn_box_character(c, turn).value_or(c);
    if (in_block_elements(c)) return turn_block_element(c, turn);
    // The table depends on the turn: "-" becomes "|" on a quarter turn but stays under a flip,
    // while "(" does the reverse and changes only when flipped left to right.
    return other_of_pair(pairs_of(turn), c).value_or(c);
}

GlyphId turned_glyph(const Font& font, GlyphId glyph, Turn turn) {
    const Glyph* found = find_glyph(font, glyph);
    if (!found || !found->character) return glyph;
    // A glyph that only shares its character with the mapped one stays.
    if (glyph_of_character(font, *found->character) != glyph) return glyph;
    // If the font does not map the turned character, the cell keeps its old glyph instead of going
    // empty.
    return glyph_of_character(font, turn_character(*found->character, turn)).value_or(glyph);
}

// The spans view constant arrays of this namespace, so they stay valid after the call.
std::span<const char32_t> box_style_characters(BoxStyle style) {
    switch (style) {
        case BoxStyle::Single: return single_characters;
        case BoxStyle::Double: return double_characters;
        case BoxStyle::Heavy: return heavy_characters;
        case BoxStyle::Rounded: return rounded_characters;
        case BoxStyle::Ascii: return ascii_characters;
    }
    // An unnamed style has an empty list, so missing_box_characters then returns an empty result
    // as well.
    return {};
}

std::vector<char32_t> missing_box_characters(BoxStyle style, const Font& font) {
    std::vector<char32_t> missing;
    for (char32_t c : box_style_characters(style)) {
        if (!font.characters.contains(c)) missing.push_back(c);
    }
    return missing;
}

}  // namespace quillmere::core
