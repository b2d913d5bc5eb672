// Big text through the session: the anchor a press fixes, the rows that
// float at it, the ink of big pixels, the overlay's palette and placing the
// text for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere_core/big_pixels.hpp"
#include "quillmere_core/session/big_text.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Glyphs 1 'a', 2 'b', 3 '#' in 2 x 2 cells.
Session lettered(FontHandle font = font_with({U'a', U'b', U'#'})) {
    Session s = new_session(*new_document(20, 10, std::move(font)));
    s.tool = Tool::Text;
    s.text_mode = TextMode::BigLetters;
    return s;
}

// Taking the rows by value lets the tests write them as braced lists and still hand float_big_text
// a named vector.
void float_rows(Session& s, std::vector<std::string> rows) { float_big_text(s, rows); }

// The blank border of the rows is cut off and becomes part of the position. The empty first row
// and the two leading spaces turn the anchor (10, 5) into (12, 6), and the clip left is the 3 x 1
// text "a b".
TEST(BigText, FloatsAtTheAnchorPlusTheTextsOffset) {
    Session s = lettered();
    place_big_text_anchor(s, CellPos{10, 5});
    ASSERT_TRUE(s.big_text_point);
    const std::uint64_t revision = s.revision;
    float_rows(s, {"", "  a b"});
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->x, 12);
    EXPECT_EQ(s.floating->y, 6);
    EXPECT_EQ(s.floating->kind, FloatingKind::Pasted);
    EXPECT_TRUE(s.floating->content.font.shares_with(s.document.font));
    ASSERT_EQ(s.floating->content.width, 3u);
    ASSERT_EQ(s.floating->content.height, 1u);
    EXPECT_EQ(s.floating->content.cells[0], glyph_cell(1, s.brush.glyph_colour));
    // The space inside the text becomes an unfilled cell, so the columns after it keep their
    // distance.
    EXPECT_FALSE(s.floating->content.cells[1].is_filled());
    EXPECT_FALSE(s.text_notice);
    EXPECT_GT(s.revision, revision);

    // A new rendering replaces the paste; far offsets stay within -4096..4096.
    place_big_text_anchor(s, CellPos{4000, -4096});
    EXPECT_FALSE(s.floating) << "the old live paste is dropped";
    // The column would be 4000 + 200 = 4200 and is held at 4096. The row is -4096 + 2 = -4094,
    // already in range, so it is kept.
    float_rows(s, {"", "", std::string(200, ' ') + "a"});
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->x, 4096);
    EXPECT_EQ(s.floating->y, -4094);
}

TEST(BigText, FloatsInTheDrawingsOwnFontDuringAFontTrial) {
    Session s = lettered();
    FontHandle tried = font_with({U'q', U'#', U'a'});  // 'a' is glyph 3 here, 1 in the drawing's
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, tried));
    place_big_text_anchor(s, CellPos{0, 0});
    // 'a' must come out as glyph 1, its number in the drawing's own font. Glyph 3, its number in
    // the tried font, would name '#' once the trial ends.
    float_rows(s, {"aq"});
    ASSERT_TRUE(s.floating);
    EXPECT_TRUE(s.floating->content.font.shares_with(drawing_font(s)));
    EXPECT_EQ(s.floating->content.cells[0], glyph_cell(1, s.brush.glyph_colour));
    ASSERT_TRUE(s.text_notice);
    EXPECT_EQ(std::get<TextNote>(*s.text_notice).missing, 1u) << "'q' is only in the tried font";
}

TEST(BigText, NothingToShowLeavesNoPasteAndCountsWhatIsMissing) {
    Session s = lettered();
    // No anchor has been placed yet, so the rows have nothing to float at and the call leaves the
    // session without a paste.
    float_rows(s, {"a"});
    EXPECT_FALSE(s.floating) << "no big text is live";

    place_big_text_anchor(s, CellPos{0, 0});
    float_rows(s, {"a"});
    ASSERT_TRUE(s.floating);
    // Repeats count one by one: two 'z' and one 'q' make 3 missing characters. With no cell left
    // to show, the paste from the call before goes as well.
    float_rows(s, {"zz", "q"});
    EXPECT_FALSE(s.floating);
    EXPECT_EQ(s.text_notice, TextNotice(TextNote{false, 3}));
    // Empty rows also clear the notice, so an old count does not outlive the text it was about.
    float_rows(s, {});
    EXPECT_FALSE(s.floating);
    EXPECT_FALSE(s.text_notice);
    // 1500 columns are cut to 1024. The cut is reported by the first field of the note, while the
    // missing count stays 0 because the font has 'a'.
    float_rows(s, {std::string(1500, 'a')});
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->content.width, 1024u);
    EXPECT_EQ(s.text_notice, TextNotice(TextNote{true, 0}));
}

TEST(BigText, APressOnALockedLayerStartsNothing) {
    Session s = lettered();
    place_big_text_anchor(s, CellPos{1, 1});
    float_rows(s, {"ab"});
    s.document.layers[0].locked = true;
    // The refused press still ends the big text that was live: both the anchor and its paste are
    // gone, and the notice tells why.
    place_big_text_anchor(s, CellPos{3, 3});
    EXPECT_FALSE(s.big_text_point);
    EXPECT_FALSE(s.floating);
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::LayerLocked);
}

TEST(BigText, StaysLiveWhenThePasteIsDroppedOtherwise) {
    Session s = lettered();
    place_big_text_anchor(s, CellPos{2, 2});
    float_rows(s, {"ab"});
    // Dropping the paste leaves the anchor in place, so the next rendering floats at column 2
    // again without a new press.
    drop_floating_paste(s);
    EXPECT_TRUE(s.big_text_point);
    float_rows(s, {"ab"});
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->x, 2);
}

TEST(BigTextPixels, InkIsTheChosenCharacterTheFullBlockOrHash) {
    // The ink falls back in a fixed order: the chosen character, then the full block, each if the
    // font has it, then '#'. The last step does not depend on the font, as the final case shows.
    struct Case {
        const char* what;
        std::initializer_list<char32_t> font;
        char32_t chosen;
        char32_t ink;
    };
    const Case cases[] = {
        {"chosen and there", {U'a', U'\u2588'}, U'a', U'a'},
        {"chosen but missing", {U'a', U'\u2588'}, U'q', U'\u2588'},
        {"none chosen", {U'a', U'\u2588'}, 0xFFFF'FFFF, U'\u2588'},
        {"no full block", {U'a', U'#'}, U'q', U'#'},
        {"not even a hash", {U'a'}, U'q', U'#'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = lettered(font_with(c.font));
        s.big_pixel_glyph = c.chosen;
        EXPECT_EQ(big_pixel_ink_glyph(s), c.ink);
    }
}

TEST(BigTextPixels, DrawsTheOwnFontsGlyphsAtTheShownCellSize) {
    Session s = lettered();
    // The handle is taken before the document's font is swapped below. During a trial the
    // drawing's own font is the one held in font_trial.
    const FontHandle own = s.document.font;
    // A tried font of tall cells: glyphs still come from the drawing's own.
    s.font_trial = FontTrial{own, std::nullopt, {}, false};
    FontHandle tall = *new_font(2, 6);
    ASSERT_TRUE(insert_font_glyph(tall, 1, U'a', Bitmap(12, 1)));
    s.document.font = tall;
    const std::vector<std::string> rows = big_pixels_clip(s, "a");
    // The expected rows combine both fonts: the shape of 'a' from the own font, and the 2 x 6 cell
    // size from the tried one.
    EXPECT_EQ(rows, big_pixels(*own, 2, 6, "a", U'#'));
    EXPECT_FALSE(rows.empty());
}

TEST(LiveTextPalette, AppendsAPendingPickOnlyWhileABigTextFloats) {
    Session s = lettered();
    EXPECT_EQ(live_text_palette(s), s.document.palette);
    // The default palette lacks this colour, so it waits in colour_picks and the document's
    // palette does not grow yet.
    pick_palette_color(s, ColourSlot::Glyph, Rgb{1, 2, 3});
    ASSERT_TRUE(s.colour_picks[0]);
    EXPECT_EQ(live_text_palette(s), s.document.palette) << "nothing floats";
    place_big_text_anchor(s, CellPos{0, 0});
    float_rows(s, {"a"});
    Palette expected = s.document.palette;
    expected.push_back(Rgb{1, 2, 3});
    EXPECT_EQ(live_text_palette(s), expected);
}

TEST(PlaceBigText, SettlesThePickAndHandsThePasteToTheSelectTool) {
    Session s = lettered();
    pick_palette_color(s, ColourSlot::Glyph, Rgb{1, 2, 3});
    place_big_text_anchor(s, CellPos{1, 1});
    float_rows(s, {"ab"});
    // Read before placing, the palette size is also the index that the appended colour will get,
    // so it serves for the brush and the cells below.
    const std::size_t colours = s.document.palette.size();
    place_big_text(s);
    EXPECT_EQ(s.document.palette.size(), colours + 1);
    EXPECT_EQ(s.brush.glyph_colour, colours);
    EXPECT_FALSE(s.big_text_point);
    EXPECT_EQ(s.tool, Tool::Select);
    ASSERT_TRUE(s.floating);
    // The text was floated before its colour had a place in the palette, so its cells must end up
    // with the index the pick was settled at.
    for (const Cell& cell : s.floating->content.cells) EXPECT_EQ(cell.glyph()->color, colours);

    EXPECT_EQ(set_floating_down(s), SetDown::Done);
    // The text starts at (1, 1), which puts 'b', glyph 2, at column 2 of row 1.
    EXPECT_EQ(cell_at(s, 0, 0, 2, 1), glyph_cell(2, static_cast<ColorId>(colours)));
}

}  // namespace
}  // namespace quillmere::core
