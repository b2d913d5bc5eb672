// Plain-text export: characters per cell, "?" for glyphs without a usable
// character, trailing blanks and empty trailing lines dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere_core/tests/layer_fixtures.hpp"
#include "quillmere_io/export_text.hpp"

namespace quillmere::io {
namespace {

using core::Cell;
using core::CellGlyph;
using core::GlyphId;

// Glyphs 1 "a", 2 "b", 3 "x", 4 without a character, 5 a control
// character, 6 a zero-width joiner, 7 a character outside the basic plane,
// 8 a no-break space.
core::FontHandle export_font() {
    // The fixture gives the three listed characters the ids 1 to 3. The insertions below must not
    // be dropped, since the cases refer to glyphs by id; 99 is left undefined for the
    // missing-glyph case.
    core::FontHandle font = core::fixtures::char_font(1, 1, {U'a', U'b', U'x'});
    EXPECT_TRUE(core::insert_font_glyph(font, 4, std::nullopt, {1}));
    EXPECT_TRUE(core::insert_font_glyph(font, 5, U'\x07', {1}));
    EXPECT_TRUE(core::insert_font_glyph(font, 6, U'\u200D', {1}));
    EXPECT_TRUE(core::insert_font_glyph(font, 7, U'\U0001F600', {1}));
    EXPECT_TRUE(core::insert_font_glyph(font, 8, U'\u00A0', {1}));
    return font;
}

Cell glyph(GlyphId id) { return core::fixtures::glyph_of(id); }
Cell background() { return core::fixtures::background_of(2); }

// One frame and its expected export. The height is not stored but follows from the number of
// cells, which must therefore be a multiple of the width.
struct Case {
    const char* what;
    std::uint32_t width;
    std::vector<Cell> cells;  // row-major
    std::string text;
    // Counts the "?" characters written in place of a glyph, one for each cell concerned.
    std::uint64_t substitutions;
};

TEST(ExportPlainText, WritesLinesOfCharacters) {
    const Cell e;
    const Case cases[] = {
        {"only backgrounds", 2, {background(), background(), background(), background()}, "", 0},
        {"an empty frame", 3, {e, e, e}, "", 0},
        {"blank inside a line stays, empty last line goes", 3, {glyph(1), e, glyph(2), e, e, e}, "a b\n", 0},
        {"an empty first line stays", 1, {e, glyph(3)}, "\nx\n", 0},
        {"empty lines between stay", 1, {glyph(1), e, e, glyph(2), e}, "a\n\n\nb\n", 0},
        {"trailing blanks and backgrounds go", 4, {glyph(1), background(), e, background()}, "a\n", 0},
        {"a glyph on a background is its character", 1, {Cell(CellGlyph{3, 1}, 5)}, "x\n", 0},
        {"a glyph without a character", 2, {glyph(4), glyph(1)}, "?a\n", 1},
        {"a control character", 2, {glyph(5), e}, "?\n", 1},
        {"a zero-width joiner", 1, {glyph(6)}, "?\n", 1},
        {"a glyph the font lacks", 3, {glyph(1), glyph(99), glyph(99)}, "a??\n", 2},
        {"outside the basic plane", 1, {glyph(7)}, "\xF0\x9F\x98\x80\n", 0},
        {"a no-break space is not a blank", 2, {glyph(8), e}, "\xC2\xA0\n", 0},
        {"substitutions count on every line", 1, {glyph(4), e, glyph(4)}, "?\n\n?\n", 2},
    };
    for (const Case& c : cases) {
        // Five cells of width 1 make five rows; six cells of width 3 make two.
        const auto height = static_cast<std::uint32_t>(c.cells.size() / c.width);
        core::Document d = core::fixtures::layered_document(c.width, height, export_font(), {{}});
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            // The index becomes a column and a row: with width 3, cell 4 lands at column 1, row 1.
            core::fixtures::put(d, 0, 0, static_cast<std::int32_t>(i % c.width), static_cast<std::int32_t>(i / c.width),
                                c.cells[i]);
        }
        const std::optional<PlainText> text = export_plain_text(d, 0);
        // Stops before the result is dereferenced if there is none. An empty frame still has a
        // result, whose text is "".
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(text->text, c.text) << c.what;
        EXPECT_EQ(text->substitutions, c.substitutions) << c.what;
    }
}

TEST(ExportPlainText, ComposesVisibleLayersAndTheChosenFrame) {
    // Two frames of two layers; the top layer's glyph hides the one below,
    // a hidden layer plays no part and translucent layers still count.
    core::Document d = core::fixtures::layered_document(2, 1, export_font(), {{}, {}}, 2);
    // The first two numbers are layer and frame, then come column and row. Frame 0 thus has "a"
    // under "b" in the same cell, and frame 1 has "x" in its second column.
    core::fixtures::put(d, 0, 0, 0, 0, glyph(1));
    core::fixtures::put(d, 1, 0, 0, 0, glyph(2));
    core::fixtures::put(d, 0, 1, 1, 0, glyph(3));
    // At opacity 30 the top glyph still replaces the lower one, because text has no partial
    // characters.
    d.layers[1].settings.opacity.static_value = 30;
    EXPECT_EQ(export_plain_text(d, 0)->text, "b\n");
    // The blank before "x" is kept, as only trailing blanks are dropped.
    EXPECT_EQ(export_plain_text(d, 1)->text, " x\n");
    // With the top layer hidden, the "a" beneath it comes through.
    d.layers[1].visible = false;
    EXPECT_EQ(export_plain_text(d, 0)->text, "a\n");
}

// Frame 1 does not exist here, and the answer is no value at all rather than an empty text, so a
// caller can tell it from a blank frame.
TEST(ExportPlainText, GivesNothingForAFrameItCannotCompose) {
    const core::Document d = core::fixtures::layered_document(2, 1, export_font(), {{}});
    EXPECT_FALSE(export_plain_text(d, 1));
}

}  // namespace
}  // namespace quillmere::io
