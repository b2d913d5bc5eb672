/*
 * Drives the text tool of a session through typing, backspace, cursor keys and a font trial, and
 * checks the cells, the cursor and the undo history after each call. typing_session sets the
 * stage: a small canvas, the tool on and the cursor placed, so that s.typing holds the column, the
 * row and the line start that later calls read and change. glyph_at reads the result back as a
 * glyph id.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/text.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Glyph ids of the typing font: a 1, b 2, c 3, x 4.
constexpr GlyphId glyph_a = 1;
constexpr GlyphId glyph_b = 2;
constexpr GlyphId glyph_c = 3;
constexpr GlyphId glyph_x = 4;

// An 8 x 8 canvas in a font with a, b, c and x, the text tool on, typing
// from the cell.
Session typing_session(std::int32_t x, std::int32_t y, std::uint32_t width = 8, std::uint32_t height = 8) {
    // The results are dereferenced unchecked, so pass a size that new_document accepts.
    Session s = new_session(*new_document(width, height, font_with({U'a', U'b', U'c', U'x'})));
    s.tool = Tool::Text;
    place_text_cursor(s, x, y);
    return s;
}

std::optional<GlyphId> glyph_at(const Session& s, std::int32_t x, std::int32_t y) {
    const auto cell = cell_at(s, 0, 0, x, y);
    // Empty both for a position without a cell and for a cell without a glyph; a background alone
    // also reads as no glyph.
    if (!cell || !cell->glyph()) return std::nullopt;
    return cell->glyph()->id;
}

TEST(Typing, TextAcrossLinesIsOneUndoStep) {
    Session s = typing_session(3, 5);
    ASSERT_EQ(s.typing.active, 1u);
    const Document before = clone_document(s.document);

    // From column 3, row 5: a and b take columns 3 and 4, the CR returns to column 3 on row 6, c
    // lands there and the cursor stops at column 4.
    type_text(s, "ab\rc");
    EXPECT_EQ(glyph_at(s, 3, 5), glyph_a);
    EXPECT_EQ(glyph_at(s, 4, 5), glyph_b);
    EXPECT_EQ(glyph_at(s, 3, 6), glyph_c);
    EXPECT_EQ(cell_at(s, 0, 0, 3, 5)->glyph()->color, s.brush.glyph_colour);
    EXPECT_EQ(s.typing.column, 4);
    EXPECT_EQ(s.typing.row, 6);
    EXPECT_EQ(s.undo.size(), 1u);

    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(Typing, EachLineBreakIsOneNewLineUnderTheLineStart) {
    struct Case {
        const char* name;
        std::string text;
        // The row b must land on. The a is on row 2, so 3 means one line break was counted and 4
        // means two.
        std::int32_t b_row;
    };
    const std::vector<Case> cases = {
        {"LF", "a\nb", 3},
        {"CR", "a\rb", 3},
        {"CR LF counted once", "a\r\nb", 3},
        {"LF LF leaves an empty row", "a\n\nb", 4},
        {"LF CR is two lines", "a\n\rb", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = typing_session(2, 2);
        type_text(s, c.text);
        EXPECT_EQ(glyph_at(s, 2, 2), glyph_a);
        EXPECT_EQ(glyph_at(s, 2, c.b_row), glyph_b);
        // The line start at column 2 plus the one step for b.
        EXPECT_EQ(s.typing.column, 3);
        EXPECT_EQ(s.typing.row, c.b_row);
        EXPECT_EQ(s.undo.size(), 1u);
    }
}

TEST(Typing, TheCursorRunsPastTheRightEdgeWithoutWriting) {
    Session s = typing_session(6, 0);
    type_text(s, "abc");
    EXPECT_EQ(glyph_at(s, 6, 0), glyph_a);
    EXPECT_EQ(glyph_at(s, 7, 0), glyph_b);
    // a and b fill columns 6 and 7; c falls on column 8 of an 8-wide canvas, so no cell changes
    // but the cursor still advances to 9.
    EXPECT_EQ(s.typing.column, 9);
    EXPECT_EQ(s.undo.size(), 1u);

    // Backspace comes back over the column written to nowhere first.
    type_backspace(s);
    EXPECT_EQ(s.typing.column, 8);
    EXPECT_EQ(glyph_at(s, 7, 0), glyph_b);
    type_backspace(s);
    EXPECT_EQ(s.typing.column, 7);
    EXPECT_EQ(glyph_at(s, 7, 0), std::nullopt);

    // Lines below the canvas write nothing either.
    Session low = typing_session(0, 7);
    type_text(low, "a\nb");
    // Row 7 is the last one, so b goes to row 8: the cursor follows, the drawing does not.
    EXPECT_EQ(low.typing.row, 8);
    EXPECT_EQ(glyph_at(low, 0, 7), glyph_a);
    EXPECT_EQ(low.undo.size(), 1u);
}

TEST(Typing, BackspaceErasesTheCellBeforeTheCursor) {
    Session s = typing_session(0, 1);
    type_backspace(s);  // at column 0: nothing
    EXPECT_EQ(s.typing.column, 0);
    EXPECT_TRUE(s.undo.empty());

    Session mid = typing_session(3, 1);
    apply_ok(mid, cells_op(0, 0, {{2, 1, Cell(CellGlyph{glyph_x, 1}, 5)}}));
    type_backspace(mid);  // at the line start, the cell left of it goes
    // Glyph and background both go, since all channels are on by default.
    EXPECT_EQ(cell_at(mid, 0, 0, 2, 1), Cell{});
    EXPECT_EQ(mid.typing.column, 2);
    // Backspace may take the cursor left of the line start, and the line start itself stays put.
    EXPECT_EQ(mid.typing.line_start, 3);
    // The setup edit is one step and the backspace the other.
    EXPECT_EQ(mid.undo.size(), 2u);

    // Only the glyph channel: the background stays.
    Session glyph_only = typing_session(1, 0);
    apply_ok(glyph_only, cells_op(0, 0, {{0, 0, Cell(CellGlyph{glyph_x, 1}, 5)}}));
    glyph_only.write_background = false;
    type_backspace(glyph_only);
    EXPECT_EQ(cell_at(glyph_only, 0, 0, 0, 0), back_cell(5));
}

TEST(Typing, OnlyTheColourChannelRecoloursAndBackspaceErasesNothing) {
    Session s = typing_session(0, 0);
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(glyph_x, 1)}}));
    s.write_glyph = false;
    s.write_background = false;
    s.brush.glyph_colour = 9;
    type_text(s, "a");
    // The typed a does not replace the x; just the colour of the glyph already there goes from 1
    // to 9.
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(glyph_x, 9));
    EXPECT_EQ(s.typing.column, 1);

    const std::uint64_t steps = s.undo.size();
    type_backspace(s);
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(glyph_x, 9));
    EXPECT_EQ(s.undo.size(), steps);
    // The cursor steps back even though nothing could be erased; the notice tells the user why the
    // glyph is still there.
    EXPECT_EQ(s.typing.column, 0);
    EXPECT_TRUE(erase_notice_shown(s));

    // The next typed character clears the notice.
    type_text(s, "b");
    EXPECT_FALSE(s.erase_notice);
}

TEST(Typing, TheGlyphChannelKeepsTheOldColourWithoutTheColourChannel) {
    Session s = typing_session(0, 0);
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(glyph_x, 3)}}));
    s.write_colour = false;
    s.brush.glyph_colour = 9;
    s.brush.background = 6;
    type_text(s, "ab");
    // The first cell had a glyph, so its colour 3 is kept under the new id. The second was empty
    // and had no colour to keep, so it takes the brush colour 9.
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), Cell(CellGlyph{glyph_a, 3}, 6));
    EXPECT_EQ(cell_at(s, 0, 0, 1, 0), Cell(CellGlyph{glyph_b, 9}, 6));
}

TEST(Typing, MissingCharactersAndRefusalsChangeNothing) {
    Session s = typing_session(2, 2);
    const Document before = clone_document(s.document);
    type_text(s, "z\xC3");  // the font lacks z; a broken byte reads as U+FFFD, also lacking
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_EQ(s.typing.column, 2);
    EXPECT_TRUE(s.undo.empty());

    s.document.layers[0].locked = true;
    // Copied after the lock is set, so that the comparison below covers just what typing and
    // backspace do.
    const Document locked = clone_document(s.document);
    type_text(s, "a");
    EXPECT_EQ(shown_notice(s), text::ErrorMessage(text::ErrorMessageKind::LayerLocked));
    // A refused character leaves the cursor where it was, unlike one typed past the right edge.
    EXPECT_EQ(s.typing.column, 2);
    type_backspace(s);
    EXPECT_EQ(s.typing.column, 2);
    EXPECT_TRUE(same_document(s.document, locked));
    EXPECT_TRUE(s.undo.empty());

    // Another tool, or a cursor placed off the cel, types nothing.
    Session other = typing_session(2, 2);
    other.tool = Tool::Pencil;
    type_text(other, "a");
    EXPECT_EQ(glyph_at(other, 2, 2), std::nullopt);
    Session outside = typing_session(9, 2);
    EXPECT_EQ(outside.typing.active, 0u);
    type_text(outside, "a");
    EXPECT_TRUE(outside.undo.empty());
}

TEST(Typing, ARunningGlyphStrokeIsItsOwnStep) {
    Session s = typing_session(0, 0);
    // Leaves a glyph stroke running. type_text has to close it as a step of its own before it
    // writes, which makes two steps in all.
    ASSERT_TRUE(set_glyph_pixel(s, glyph_b, 0, 1, 1));
    s.tool = Tool::Text;
    type_text(s, "ab");
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(s.undo.size(), 2u);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(glyph_at(s, 0, 0), std::nullopt);
    // The undo took back the typing alone, so the pixel edit is still in the font.
    EXPECT_EQ((*find_glyph(*s.document.font, glyph_b)->bitmap)[2], 1);
}

TEST(Typing, TypingDuringAFontTrialUsesTheDrawingsOwnFont) {
    Session s = typing_session(0, 0);
    FontHandle tried = *new_font(2, 2);
    ASSERT_TRUE(insert_font_glyph(tried, 1, U'q', Bitmap{1, 1, 1, 1}));
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, tried));
    s.tool = Tool::Text;
    place_text_cursor(s, 0, 0);

    // The cursor stays at 0 because the character is looked up in the drawing's font, not in the
    // one on trial.
    type_text(s, "q");  // only the tried font has it
    EXPECT_EQ(s.typing.column, 0);
    EXPECT_TRUE(s.undo.empty());
    type_text(s, "a");
    EXPECT_FALSE(s.font_trial);
    EXPECT_EQ(glyph_at(s, 0, 0), glyph_a);
    // Ending the trial by typing must not carry the tried font's glyph over into the drawing.
    EXPECT_FALSE(glyph_of_character(*s.document.font, U'q'));
}

TEST(Typing, CursorKeysStayOnTheCanvas) {
    Session s = typing_session(7, 0);
    move_text_cursor(s, 1, 0);
    EXPECT_EQ(s.typing.column, 8);  // one past the last column
    move_text_cursor(s, 1, 0);
    EXPECT_EQ(s.typing.column, 8);
    move_text_cursor(s, 0, -1);
    EXPECT_EQ(s.typing.row, 0);
    // The extreme steps check that the sum is clamped and does not overflow: from column 8, row 0
    // the cursor ends at column 0, row 7.
    move_text_cursor(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(s.typing.column, 0);
    EXPECT_EQ(s.typing.row, 7);

    text_cursor_new_line(s);
    // A new line may go one row below the canvas, where the cursor keys stop at row 7.
    EXPECT_EQ(s.typing.row, 8);
    EXPECT_EQ(s.typing.column, 7);  // back under the line start
    s.typing.column = 2;
    text_cursor_to_line_start(s);
    EXPECT_EQ(s.typing.column, 7);
}

TEST(Typing, EndGoesPastTheLastFilledCellOfTheRow) {
    Session s = typing_session(2, 1);
    text_cursor_to_line_end(s);  // empty row
    EXPECT_EQ(s.typing.column, 2);

    apply_ok(s, cells_op(0, 0, {{4, 1, back_cell(3)}, {1, 1, glyph_cell(glyph_a, 1)}}));
    s.typing.column = 0;
    text_cursor_to_line_end(s);
    // The background alone at column 4 counts as filled, so the cursor goes to 5, past the glyph
    // at column 1.
    EXPECT_EQ(s.typing.column, 5);

    apply_ok(s, cells_op(0, 0, {{7, 1, glyph_cell(glyph_b, 1)}}));
    text_cursor_to_line_end(s);
    EXPECT_EQ(s.typing.column, 8);

    s.typing.row = 9;  // below the cel: back to the line start
    text_cursor_to_line_end(s);
    EXPECT_EQ(s.typing.column, 2);
}

}  // namespace
}  // namespace quillmere::core
