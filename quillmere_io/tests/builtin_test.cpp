/*
 * Checks the fonts that ship inside the library: their table of names, cell sizes and credits, the
 * characters they cover, and the pixels of their line and block characters. Most tests walk the
 * table from builtin_fonts(), and several refer to its entries by index, so the order of that
 * table is part of what is tested. The drawing tests turn a character into a glyph with glyph_of,
 * then read its bitmap through ink, either directly or as a whole cell edge through edge. They
 * compare glyphs with each other or with a small table of expected edges, not with stored images.
 */
#include "quillmere_io/builtin.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quillmere::io {
namespace {

using core::Font;
using core::Glyph;

// Both ends are included, so range(0x20, 0x7E) holds 95 characters. The loop stops only once c
// exceeds last, so last must be below the largest char32_t value.
std::set<char32_t> range(char32_t first, char32_t last) {
    std::set<char32_t> out;
    for (char32_t c = first; c <= last; ++c) out.insert(c);
    return out;
}

bool ink(const Font& font, const Glyph& glyph, std::uint32_t x, std::uint32_t y) {
    // The bitmap is read row by row with one entry per pixel: in an 8-wide cell, x = 3, y = 2 is
    // entry 19. The font must be the glyph's own, since its width is the stride, and nothing here
    // checks x and y against the cell.
    return (*glyph.bitmap)[std::size_t{y} * font.cell_width + x] != 0;
}

const Glyph& glyph_of(const Font& font, char32_t c) {
    // The lookup result is dereferenced unchecked, so callers must know that the font covers c.
    // Tests over fonts with differing coverage ask glyph_of_character first.
    const Glyph* glyph = core::find_glyph(font, *core::glyph_of_character(font, c));
    if (!glyph) text::fail();
    return *glyph;
}

TEST(BuiltinFonts, TenFontsWithTheirCellSizesAndNames) {
    struct Expected {
        const char* name;
        std::uint32_t width, height;
    };
    // Row i describes entry i of builtin_fonts(). Later tests use the same positions, for example
    // 3, 5, 7 and 8 for the VGA fonts, so reordering means changing those indices too.
    const Expected expected[] = {
        {"Font8x8", 8, 8},       {"Fixed 5×8", 5, 8},    {"Sixtyfour", 8, 8},   {"VGA 8×8", 8, 8},
        {"Fixed 6×13", 6, 13},   {"VGA 8×14", 8, 14},    {"Spleen 8×16", 8, 16}, {"VGA 8×16", 8, 16},
        {"VGA 9×16", 9, 16},     {"Spleen 12×24", 12, 24},
    };
    const std::vector<BuiltinFont>& fonts = builtin_fonts();
    // This has to stop the test on a mismatch, because the loop below indexes expected by the
    // position in fonts.
    ASSERT_EQ(fonts.size(), std::size(expected));
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(fonts[i].name, expected[i].name);
        EXPECT_EQ(fonts[i].font->cell_width, expected[i].width) << fonts[i].name;
        EXPECT_EQ(fonts[i].font->cell_height, expected[i].height) << fonts[i].name;
        EXPECT_NE(fonts[i].credit.find(fonts[i].name), std::string::npos) << "the credit names " << fonts[i].name;
    }
    // Built once and shared.
    EXPECT_EQ(&builtin_fonts(), &fonts);
    EXPECT_TRUE(builtin_fonts()[0].font.shares_with(fonts[0].font));
}

TEST(BuiltinFonts, GlyphsAreTheirCharactersInOrderAndCoverLatinOne) {
    // The gap from 0x7F to 0x9F is left out on purpose: those are control characters, with nothing
    // to draw.
    const std::set<char32_t> latin = [] {
        std::set<char32_t> s = range(0x20, 0x7E);
        s.merge(range(0xA0, 0xFF));
        return s;
    }();
    for (const BuiltinFont& entry : builtin_fonts()) {
        const Font& font = *entry.font;
        std::set<char32_t> covered;
        core::GlyphId previous = 0;
        for (const Glyph& glyph : font.glyphs) {
            ASSERT_TRUE(glyph.character) << entry.name << " glyph " << glyph.id;
            EXPECT_EQ(glyph.id, static_cast<core::GlyphId>(*glyph.character)) << entry.name;
            // The first glyph has no predecessor. From the second on, ids must strictly rise,
            // which also rules out duplicates.
            if (&glyph != &font.glyphs.front()) {
                EXPECT_GT(glyph.id, previous) << entry.name;
            }
            previous = glyph.id;
            covered.insert(*glyph.character);
        }
        // This is a lower bound: a font may cover more than Latin-1 without failing here.
        for (char32_t c : latin) EXPECT_TRUE(covered.contains(c)) << entry.name << " lacks U+" << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(BuiltinFonts, TheDefaultFontHasExactlyItsCoverage) {
    std::set<char32_t> expected = range(0x20, 0x7E);
    expected.merge(range(0xA0, 0xFF));
    expected.merge(range(0x2500, 0x259F));
    const Font& font = *builtin_fonts()[0].font;
    std::set<char32_t> covered;
    for (const Glyph& glyph : font.glyphs) covered.insert(*glyph.character);
    // 95 + 96 + 160 characters from the three ranges make 351. The set comparison alone would miss
    // a character that appears twice, since a set keeps it once; the count catches that.
    EXPECT_EQ(font.glyphs.size(), 351u);
    EXPECT_EQ(covered, expected);
    EXPECT_EQ(core::glyph_of_character(font, U'A'), 65u);
    EXPECT_FALSE(core::glyph_of_character(font, 0x100));

    EXPECT_TRUE(builtin_font_text().starts_with("quillface 1\nfont 8 8 351\n"));
    EXPECT_TRUE(core::font_eq(*default_builtin_font(), font));
}

TEST(BuiltinFonts, CreditsOnceEachInTableOrder) {
    const std::vector<std::string_view> credits = builtin_font_credits();
    ASSERT_EQ(credits.size(), 6u);
    // The VGA sentence stands for four fonts and the Spleen one for two.
    const std::vector<BuiltinFont>& fonts = builtin_fonts();
    // Position of the first font carrying each distinct credit. Fonts 5, 7 and 8 repeat the credit
    // of 3, and 9 repeats that of 6, so those indices are absent.
    const std::size_t first_of_each[] = {0, 1, 2, 3, 4, 6};
    for (std::size_t i = 0; i < credits.size(); ++i) EXPECT_EQ(credits[i], fonts[first_of_each[i]].credit);
    EXPECT_EQ(credits[1], "Fixed 5×8 comes from the misc-fixed fonts of X11, in the public domain.");
    for (std::size_t i : {5, 7, 8}) EXPECT_EQ(fonts[i].credit, fonts[3].credit);
    EXPECT_EQ(fonts[9].credit, fonts[6].credit);
}

// Which edges each line character reaches: up, right, down, left.
struct Arms {
    char32_t c;
    const char* edges;  // "urdl" with '.' for an edge it leaves blank
};

// The half blocks count as reaching the sides too: '▀' has ink in the upper part of both side
// columns, hence "ur.l".
constexpr Arms line_characters[] = {
    {U'─', ".r.l"}, {U'│', "u.d."}, {U'┌', ".rd."}, {U'┐', "..dl"}, {U'└', "ur.."}, {U'┘', "u..l"},
    {U'├', "urd."}, {U'┤', "u.dl"}, {U'┬', ".rdl"}, {U'┴', "ur.l"}, {U'┼', "urdl"}, {U'━', ".r.l"},
    {U'┃', "u.d."}, {U'┏', ".rd."}, {U'╋', "urdl"}, {U'┿', "urdl"}, {U'═', ".r.l"}, {U'║', "u.d."},
    {U'╔', ".rd."}, {U'╗', "..dl"}, {U'╚', "ur.."}, {U'╝', "u..l"}, {U'╠', "urd."}, {U'╣', "u.dl"},
    {U'╦', ".rdl"}, {U'╩', "ur.l"}, {U'╬', "urdl"}, {U'╒', ".rd."}, {U'╓', ".rd."}, {U'╪', "urdl"},
    {U'╫', "urdl"}, {U'╴', "...l"}, {U'╵', "u..."}, {U'╶', ".r.."}, {U'╷', "..d."}, {U'╭', ".rd."},
    {U'╮', "..dl"}, {U'╯', "u..l"}, {U'╰', "ur.."}, {U'▀', "ur.l"}, {U'▄', ".rdl"}, {U'█', "urdl"},
};

// The ink along one edge: a column's worth for the top and bottom, a row's
// for the sides.
std::vector<bool> edge(const Font& font, const Glyph& glyph, char side) {
    std::vector<bool> out;
    const std::uint32_t w = font.cell_width, h = font.cell_height;
    // Corner pixels belong to two edges, so ink in a corner counts for both.
    if (side == 'u' || side == 'd') {
        for (std::uint32_t x = 0; x < w; ++x) out.push_back(ink(font, glyph, x, side == 'u' ? 0 : h - 1));
    } else {
        // Pixels run from top to bottom here and from left to right above, so edges of the same
        // side can be compared element by element.
        for (std::uint32_t y = 0; y < h; ++y) out.push_back(ink(font, glyph, side == 'l' ? 0 : w - 1, y));
    }
    return out;
}

bool any(const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); }

TEST(BuiltinFonts, LineCharactersReachTheEdgesTheyJoinAt) {
    for (const BuiltinFont& entry : builtin_fonts()) {
        const Font& font = *entry.font;
        for (const Arms& arms : line_characters) {
            // Not every font has every line character; skipping also keeps glyph_of from
            // dereferencing an empty result.
            if (!core::glyph_of_character(font, arms.c)) continue;
            const Glyph& glyph = glyph_of(font, arms.c);
            for (int i = 0; i < 4; ++i) {
                const char side = "urdl"[i];
                // The check works both ways: a marked edge needs at least one inked pixel, and a
                // '.' edge must be entirely blank. For '┌' with ".rd.", ink in the top row or left
                // column fails.
                EXPECT_EQ(any(edge(font, glyph, side)), arms.edges[i] != '.')
                    << entry.name << " U+" << std::hex << static_cast<std::uint32_t>(arms.c) << " edge " << side;
            }
        }
    }
}

TEST(BuiltinFonts, DrawnLinesMeetTheFontsOwnLines) {
    // In the fonts whose missing line characters were drawn, an arm meets the
    // edge exactly where the straight line of its weight does, so that any
    // two neighbours join.
    for (std::size_t index : {0, 3, 5, 7, 8}) {
        const BuiltinFont& entry = builtin_fonts()[index];
        const Font& font = *entry.font;
        const auto straight = [&](char32_t c, char side) { return edge(font, glyph_of(font, c), side); };
        for (char32_t c = 0x2500; c <= 0x257F; ++c) {
            if (c >= 0x2504 && c <= 0x250B) continue;  // dashes
            if (c >= 0x254C && c <= 0x254F) continue;
            if (c >= 0x2571 && c <= 0x2573) continue;  // diagonals
            // There is no coverage check here, so the five fonts listed must hold all 113
            // characters left after the skips.
            const Glyph& glyph = glyph_of(font, c);
            for (char side : {'u', 'r', 'd', 'l'}) {
                const std::vector<bool> here = edge(font, glyph, side);
                if (!any(here)) continue;
                // The top and bottom edges are crossed by vertical lines and the sides by
                // horizontal ones, which decides the straight line to compare with.
                const bool across = side == 'u' || side == 'd';
                const std::vector<bool> light = straight(across ? U'│' : U'─', side);
                const std::vector<bool> heavy = straight(across ? U'┃' : U'━', side);
                const std::vector<bool> doubled = straight(across ? U'║' : U'═', side);
                // The whole edge must match, so an arm that is one pixel off or one pixel too
                // thick fails.
                EXPECT_TRUE(here == light || here == heavy || here == doubled)
                    << entry.name << " U+" << std::hex << static_cast<std::uint32_t>(c) << " edge " << side;
            }
        }
    }
}

TEST(BuiltinFonts, HalfBlocksTileTheCell) {
    for (const BuiltinFont& entry : builtin_fonts()) {
        // The source of these two draws its own upper and lower halves with
        // a blank row between them; they are kept as drawn.
        if (entry.name == "VGA 8×16" || entry.name == "VGA 9×16") continue;
        const Font& font = *entry.font;
        for (auto [a, b] : {std::pair{U'▀', U'▄'}, std::pair{U'▌', U'▐'}}) {
            // A pair is compared only when the font has both halves.
            if (!core::glyph_of_character(font, a) || !core::glyph_of_character(font, b)) continue;
            const Glyph& first = glyph_of(font, a);
            const Glyph& second = glyph_of(font, b);
            for (std::uint32_t y = 0; y < font.cell_height; ++y) {
                for (std::uint32_t x = 0; x < font.cell_width; ++x) {
                    // Exactly one of the two glyphs must have ink at each pixel, so both a gap and
                    // an overlap fail.
                    EXPECT_NE(ink(font, first, x, y), ink(font, second, x, y))
                        << entry.name << " " << static_cast<std::uint32_t>(a) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(BuiltinFonts, AnInvalidTextNamesTheFontAndTheLine) {
    // The header announces one glyph but none follows.
    EXPECT_FALSE(parse_builtin_font_text("quillface 1\nfont 8 8 1\n"));
    // This error is made by hand and does not come from the parse above; it tests only how the
    // message is put together from name, line and kind.
    const text::FormatError error{3, text::ErrorMessageKind::FileTrailing};
    EXPECT_EQ(invalid_builtin_bitmap_font_message("VGA 8×8", error),
              "the built-in font VGA 8×8 is invalid: line 3: unexpected content at the end of the file");
}

}  // namespace
}  // namespace quillmere::io
