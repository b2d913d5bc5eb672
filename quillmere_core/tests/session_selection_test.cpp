/*
 * Exercises the selection, the clip and the floating paste of a session, and how they end as cells
 * and undo steps. Selected cells are copied into a clip, or lifted, and then float above the
 * drawing, where they can be moved and turned without touching the document. Setting down writes
 * them together with any new glyphs as one step; dropping discards them. Small letter fonts let
 * the tests draw with strings and read the result back as rows of text. Other tests cover tool
 * changes, settling, refusals with a notice, and the overlay that shows a paste before it is
 * written.
 */
#include "quillmere_core/session/selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixtures.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// A 2 x 2 font whose glyphs, ids from 1, carry the characters and look
// different from one another.
FontHandle letters(std::u32string_view characters) {
    FontHandle font = *new_font(2, 2);
    GlyphId id = 1;
    for (char32_t c : characters) {
        // The three low bits of the identifier become pixels, so glyph 5 is {1, 0, 1, 1}. That
        // tells identifiers 1 to 7 apart; a longer list of characters would begin to repeat
        // bitmaps. The last pixel is set so that no glyph is blank.
        const Bitmap bitmap{static_cast<std::uint8_t>(id & 1), static_cast<std::uint8_t>(id >> 1 & 1),
                            static_cast<std::uint8_t>(id >> 2 & 1), 1};
        // ASSERT macros need a function that returns void, so a failed insertion is reported
        // without leaving the helper.
        if (!insert_font_glyph(font, id++, c, bitmap)) ADD_FAILURE();
    }
    return font;
}

// Identifiers 1 to 6 in this order. Both slashes are present, and '-' with '|', so that flips and
// quarter turns find their counterpart in the font.
constexpr std::u32string_view drawing_letters = U"ab/\\-|";

Session drawing(std::uint32_t width = 6, std::uint32_t height = 4) {
    return new_session(*new_document(width, height, letters(drawing_letters)));
}

// Writes the characters of the text from (x, y) into the cel, in colour 3;
// '.' leaves a cell as it is.
void write(Session& s, std::int32_t x, std::int32_t y, std::u32string_view text, std::uint64_t layer = 0) {
    for (char32_t c : text) {
        // Puts the cell straight into frame 0 without an undo step, which keeps the step counts in
        // the tests free of the setup. The character must be in the drawing's font, since the
        // lookup is dereferenced.
        if (c != U'.') put(s.document, layer, 0, x, y, glyph_of(*glyph_of_character(*s.document.font, c), 3));
        ++x;
    }
}

// The cel row by row: the glyph's character, or '.' for an empty cell.
std::vector<std::u32string> picture(const Session& s, std::uint64_t layer = 0) {
    // Reads the current frame, while write goes to frame 0. A missing cel gives no rows at all, so
    // a test that indexes a row relies on the cel being there.
    const Grid* cel = cel_at(s.document, layer, s.current_frame);
    std::vector<std::u32string> rows;
    for (std::uint32_t y = 0; cel && y < cel->height(); ++y) {
        std::u32string row;
        for (std::uint32_t x = 0; x < cel->width(); ++x) {
            const Cell c = *grid_cell(*cel, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            const Glyph* g = c.glyph() ? find_glyph(*s.document.font, c.glyph()->id) : nullptr;
            // A filled cell without a readable character, such as a bare background, shows as '?',
            // so it cannot be mistaken for an empty one.
            row += g && g->character ? *g->character : c.is_filled() ? U'?' : U'.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Dereferences the result, so it is meant only for rectangles that rect_region accepts.
Region rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) { return *rect_region(x, y, w, h); }

TEST(SessionClipboard, CopyPasteAndSetDownIsOneStepThatUndoRestores) {
    Session s = drawing();
    write(s, 0, 0, U"ab");
    const Document before = s.document;
    set_selection(s, rect(0, 0, 2, 1));
    copy_selection(s);
    ASSERT_TRUE(s.clip);
    EXPECT_EQ(s.undo.size(), 0u) << "a copy is no edit";

    s.tool = Tool::Pencil;
    const std::uint64_t floating_revision = s.floating_revision;
    paste_clip(s, 3, 2);
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->kind, FloatingKind::Pasted);
    EXPECT_EQ(s.floating->x, 3);
    EXPECT_EQ(s.floating->y, 2);
    EXPECT_FALSE(s.floating->prepared_font) << "the clip's font is the drawing's";
    EXPECT_EQ(s.tool, Tool::Select);
    // The revision goes up by one with each change of the floating content, here the paste itself.
    EXPECT_EQ(s.floating_revision, floating_revision + 1);
    // While a paste floats, the bounds are those of the paste and not of the cells it was copied
    // from.
    EXPECT_EQ(selection_bounds(s), rect(3, 2, 2, 1));
    EXPECT_TRUE(same_document(s.document, before)) << "nothing is written while it floats";

    EXPECT_EQ(set_floating_down(s), SetDown::Done);
    EXPECT_FALSE(s.floating);
    EXPECT_EQ(picture(s), (std::vector<std::u32string>{U"ab....", U"......", U"...ab.", U"......"}));
    // Setting down makes the place of the paste the new selection.
    EXPECT_EQ(s.selection, rect(3, 2, 2, 1));
    ASSERT_EQ(s.undo.size(), 1u);

    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
    // The step also holds the selection from before the paste, so undo brings back (0, 0) and redo
    // the place of the paste.
    EXPECT_EQ(s.selection, rect(0, 0, 2, 1));
    redo_step(s);
    EXPECT_EQ(picture(s)[2], U"...ab.");
    EXPECT_EQ(s.selection, rect(3, 2, 2, 1));
}

TEST(SessionClipboard, CutIsCopyThenDelete) {
    Session s = drawing();
    write(s, 1, 1, U"ab/");
    const Document before = s.document;
    set_selection(s, rect(1, 1, 2, 1));
    cut_selection(s);
    ASSERT_TRUE(s.clip);
    EXPECT_EQ(s.clip->width, 2u);
    // Only '/' at column 3 is left, since the selection covered columns 1 and 2.
    EXPECT_EQ(picture(s)[1], U".../..");
    ASSERT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.selection, rect(1, 1, 2, 1)) << "the selection stays";

    paste_clip(s, 0, 3);
    set_floating_down(s);
    EXPECT_EQ(picture(s)[3], U"ab....");
    // The first undo takes back the paste, the second the deletion made by the cut.
    undo_step(s);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));

    // Deleting only empty cells leaves no step.
    set_selection(s, rect(0, 3, 6, 1));
    delete_selected_cells(s);
    EXPECT_EQ(s.undo.size(), 0u);
}

TEST(SessionClipboard, CopyTakesTheFloatingPasteAndKeepsAClipWhenNothingIsThere) {
    Session s = drawing();
    write(s, 0, 0, U"ab");
    set_selection(s, rect(0, 0, 1, 1));
    copy_selection(s);
    paste_clip(s, 4, 0);
    set_selection(s, rect(1, 0, 1, 1));  // over "b"
    copy_selection(s);
    ASSERT_TRUE(s.floating) << "copying leaves the paste floating";
    // The new selection covers "b", so reading "b" here would mean that the copy had looked below
    // the paste.
    EXPECT_EQ(clipboard_text(s), "a") << "the paste, not the cells under the selection";

    drop_floating_paste(s);
    set_selection(s, std::nullopt);
    copy_selection(s);
    // Without a selection and without a paste there is no source, and the old clip must survive
    // such a copy.
    EXPECT_EQ(clipboard_text(s), "a") << "nothing to copy keeps the clip";
}

TEST(SessionClipboard, PastingTwiceReplacesAndOffsetsStayInRange) {
    Session s = drawing();
    write(s, 0, 0, U"a");
    set_selection(s, rect(0, 0, 1, 1));
    copy_selection(s);
    paste_clip(s, 5000, -5000);
    ASSERT_TRUE(s.floating);
    // Offsets are clamped to 4096 in both directions, and not refused.
    EXPECT_EQ(s.floating->x, 4096);
    EXPECT_EQ(s.floating->y, -4096);
    paste_clip(s, 1, 1);
    EXPECT_EQ(s.floating->x, 1);
    EXPECT_TRUE(s.undo.empty()) << "the first paste was not set down";
    // 1 + 5000 is clamped again: a move obeys the same range as a paste.
    move_floating_paste(s, 5000, 0);
    EXPECT_EQ(s.floating->x, 4096);

    // The select tool's grab moves the paste only from outside it.
    move_floating_paste(s, -4096 + 1, 0);
    // (1, 1) is on the one-cell paste, so the press grabs it where it is. (3, 0) is outside, and
    // the paste's corner jumps there.
    place_floating_paste_at(s, 1, 1);
    EXPECT_EQ(s.floating->x, 1);
    place_floating_paste_at(s, 3, 0);
    EXPECT_EQ(s.floating->x, 3);
    EXPECT_EQ(s.floating->y, 0);
}

TEST(SessionSelection, TheWandTakesConnectedOrEveryMatchingCell) {
    Session s = drawing();
    write(s, 0, 0, U"aa.a");
    ToolStroke wand;
    wand.tool = Tool::Select;
    wand.select_mode = SelectMode::MagicWand;
    begin_interaction(s, wand);
    // The wand reads its mode from the open stroke, so the interaction has to begin before the
    // press.
    select_press(s, 0, 0);
    EXPECT_EQ(s.selection, rect(0, 0, 2, 1));
    s.fill_everywhere = true;
    select_press(s, 0, 0);
    // The lowest bit is column 0, so 0b1011 stands for columns 0, 1 and 3: the separate 'a' is
    // included and the gap at column 2 is not.
    EXPECT_EQ(s.selection, region_from_bits(0, 0, 4, 1, RegionBits{0b1011}));
    select_press(s, 9, 9);
    EXPECT_FALSE(s.selection) << "outside the cel nothing is found";
}

TEST(SessionClipboard, PasteRefusalsOnLockedTurnedAndEmpty) {
    Session s = drawing();
    write(s, 0, 0, U"a");
    set_selection(s, rect(0, 0, 1, 1));
    copy_selection(s);

    s.document.layers[0].locked = true;
    paste_clip(s, 0, 0);
    EXPECT_FALSE(s.floating);
    // A locked layer refuses the paste without a word, whereas the turned layer below leaves a
    // notice.
    EXPECT_FALSE(s.notice);

    s.document.layers[0].locked = false;
    s.document.layers[0].settings.rotation.static_value = 90;
    paste_clip(s, 0, 0);
    EXPECT_FALSE(s.floating);
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::PosedLayer);

    s.document.layers[0].settings.rotation.static_value = 360;  // a whole turn is straight
    paste_clip(s, 0, 0);
    EXPECT_TRUE(s.floating);

    drop_floating_paste(s);
    set_selection(s, rect(3, 3, 1, 1));
    // Here there is a selection, so the copy does replace the clip, with one empty cell. That
    // differs from a copy without a selection, which keeps the old clip.
    copy_selection(s);
    paste_clip(s, 0, 0);
    EXPECT_FALSE(s.floating) << "a clip of empty cells pastes nothing";
}

TEST(SessionSelection, ToolChangesSetDownDropOrKeepThePaste) {
    struct Case {
        Tool from;
        Tool to;
        bool written;
        bool floating;
        bool selection_kept;
    };
    // Going to a drawing tool writes the paste and clears the selection. Fill can work inside a
    // selection, so the selection stays and the paste is dropped unwritten. Choosing the same tool
    // again changes nothing.
    const std::vector<Case> cases{
        {Tool::Select, Tool::Pencil, true, false, false},
        {Tool::Select, Tool::Fill, false, false, true},
        {Tool::Select, Tool::Select, false, true, true},
    };
    for (const Case& c : cases) {
        Session s = drawing();
        write(s, 0, 0, U"a");
        set_selection(s, rect(0, 0, 1, 1));
        copy_selection(s);
        paste_clip(s, 2, 2);
        // Pasting has switched to the select tool already; the assignment sets the tool the case
        // starts from without running set_tool.
        s.tool = c.from;
        set_tool(s, c.to);
        EXPECT_EQ(s.tool, c.to);
        EXPECT_EQ(picture(s)[2] == U"..a...", c.written);
        EXPECT_EQ(s.floating.has_value(), c.floating);
        EXPECT_EQ(s.selection.has_value(), c.selection_kept);
    }
}

TEST(SessionSelection, DeselectAndToolChangesKeepTheSelectionForReselect) {
    Session s = drawing();
    s.tool = Tool::Select;
    set_selection(s, rect(1, 1, 2, 2));
    set_tool(s, Tool::Pencil);
    EXPECT_FALSE(s.selection);
    // Clearing a selection remembers it, also when a tool change did the clearing.
    reselect(s);
    EXPECT_EQ(s.selection, rect(1, 1, 2, 2));

    // Deselect with a paste only drops the paste; a second one deselects.
    write(s, 1, 1, U"a");
    // The selection (1, 1) 2 x 2 still stands, so the clip is two cells wide and high, with one
    // 'a' in it.
    copy_selection(s);
    paste_clip(s, 0, 0);
    deselect(s);
    EXPECT_FALSE(s.floating);
    EXPECT_EQ(s.selection, rect(1, 1, 2, 2));
    deselect(s);
    EXPECT_FALSE(s.selection);

    // Reselect with a floating paste cancels the paste.
    paste_clip(s, 0, 0);
    reselect(s);
    EXPECT_FALSE(s.floating);
    EXPECT_EQ(s.selection, rect(1, 1, 2, 2));

    // Inverting everything deselects; inverting nothing selects the canvas.
    select_all(s);
    // The inverse of the full canvas is empty, and an empty result is stored as no selection, not
    // as a region without cells.
    invert_selection(s);
    EXPECT_FALSE(s.selection);
    reselect(s);
    EXPECT_EQ(s.selection, rect(0, 0, 6, 4));
    set_selection(s, std::nullopt);
    invert_selection(s);
    EXPECT_EQ(s.selection, rect(0, 0, 6, 4));
}

TEST(SessionSelection, MovingALiftedPasteEmptiesWhereItWas) {
    Session s = drawing();
    write(s, 0, 0, U"ab");
    write(s, 0, 1, U"-.");
    const Document before = s.document;
    set_selection(s, rect(0, 0, 2, 2));

    // Not moved: setting down changes nothing and leaves no step.
    place_floating_paste_at(s, 0, 0);
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->kind, FloatingKind::Lifted);
    set_floating_down(s);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_TRUE(same_document(s.document, before));

    place_floating_paste_at(s, 0, 0);
    move_floating_paste(s, 1, 0);
    set_floating_down(s);
    // The old cells are emptied before the paste is written. 'b' leaves column 1 and 'a' arrives
    // there; in the other order the emptying would wipe out the new 'a'.
    EXPECT_EQ(picture(s)[0], U".ab...");
    EXPECT_EQ(picture(s)[1], U".-....") << "an empty paste cell does not erase";
    EXPECT_EQ(s.selection, rect(1, 0, 2, 2));
    ASSERT_EQ(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));

    // Lifts, moves and sets down in one call. The step before was undone, so the count of 1
    // belongs to the nudge alone.
    nudge_selection(s, 0, 2);
    EXPECT_EQ(picture(s)[2], U"ab....");
    EXPECT_EQ(picture(s)[0], U"......");
    EXPECT_EQ(s.selection, rect(0, 2, 2, 2));
    EXPECT_EQ(s.undo.size(), 1u) << "a nudge is one step";
}

TEST(SessionSelection, SetDownOnALayerThatCannotTakeCellsKeepsThePaste) {
    // Locked, a group, a member of a locked group: the paste stays floating
    // with a notice. A hidden layer takes the cells.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::uint64_t current;
        bool lock_current;
        bool lock_group;
        bool hide_current;
        bool written;
    };
    // The group comes after its member in the list: layer 0 is the member at depth 1 and layer 1
    // its group. That is why lock_group can use layers.back().
    const std::vector<Case> cases{
        {"locked", {{0, false}}, 0, true, false, false, false},
        {"in a locked group", {{1, false}, {0, true}}, 0, false, true, false, false},
        {"group", {{1, false}, {0, true}}, 1, false, false, false, false},
        {"hidden", {{0, false}}, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = new_session(layered_document(4, 3, letters(drawing_letters), c.entries));
        s.current_layer = 0;
        write(s, 0, 0, U"a");
        set_selection(s, rect(0, 0, 1, 1));
        copy_selection(s);
        paste_clip(s, 2, 1);
        ASSERT_TRUE(s.floating);
        // The layer is changed and locked only after the paste floats, because paste_clip would
        // refuse a locked layer and there would be nothing to set down.
        s.current_layer = c.current;
        if (c.lock_current) s.document.layers[c.current].locked = true;
        if (c.lock_group) s.document.layers.back().locked = true;
        if (c.hide_current) s.document.layers[c.current].visible = false;
        // Taken after the locks are set, so that the comparison below sees only what the set-down
        // did.
        const Document before = s.document;

        const SetDown result = set_floating_down(s);
        if (c.written) {
            EXPECT_EQ(result, SetDown::Done);
            EXPECT_EQ(picture(s)[1], U"..a.");
            EXPECT_FALSE(shown_paste_notice(s));
            continue;
        }
        // Kept tells the caller that the paste still floats, so pasted work is not lost through a
        // refusal.
        EXPECT_EQ(result, SetDown::Kept);
        ASSERT_TRUE(s.floating);
        EXPECT_TRUE(same_document(s.document, before));
        EXPECT_TRUE(s.undo.empty());
        ASSERT_TRUE(shown_paste_notice(s));
        EXPECT_EQ(shown_paste_notice(s)->kind, text::StatusTextKind::PasteLayerRefuses);

        // Settling keeps it too; once the layer can take it, it is set down.
        settle_pending(s);
        ASSERT_TRUE(s.floating);
        s.current_layer = 0;
        for (Layer& layer : s.document.layers) layer.locked = false;
        settle_pending(s);
        EXPECT_FALSE(s.floating);
        EXPECT_EQ(picture(s)[1], U"..a.");
        EXPECT_FALSE(shown_paste_notice(s));
    }
}

TEST(SessionSelection, SettlingSetsPastedWorkDownAndDropsAnUnmovedLift) {
    Session s = drawing();
    write(s, 0, 0, U"ab");
    set_selection(s, rect(0, 0, 2, 1));
    const Document before = s.document;

    place_floating_paste_at(s, 0, 0);
    // The lift is dropped, not written: its cells are still in the document until it is set down
    // elsewhere.
    settle_pending(s);
    EXPECT_FALSE(s.floating);
    EXPECT_TRUE(s.undo.empty()) << "a lift that did not move leaves nothing";
    EXPECT_TRUE(same_document(s.document, before));

    copy_selection(s);
    paste_clip(s, 0, 2);
    // The paste is floating, so only its content turns: "ab" becomes 'a' above 'b', with the
    // corner still at (0, 2).
    transform_selection(s, Turn::RotateRight);
    // An open interaction of another kind has to be ended by settling too, along with the paste.
    begin_interaction(s, DurationDrag{});
    settle_pending(s);
    EXPECT_FALSE(s.floating);
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(picture(s)[2], U"a.....") << "turned a quarter in place";
    EXPECT_EQ(picture(s)[3], U"b.....");
    // Pasting and turning leave one step in total, because the turn happened before anything was
    // written.
    EXPECT_EQ(s.undo.size(), 1u);

    // A live big text is placed, not floated a second time.
    s.big_text_point = CellPos{3, 0};
    paste_clip(s, 3, 0);
    settle_pending(s);
    EXPECT_FALSE(s.floating);
    EXPECT_FALSE(s.big_text_point);
    EXPECT_EQ(picture(s)[0], U"ab.ab.");
}

TEST(SessionSelection, TurningTheSelectionLiftsTurnsAndSetsDown) {
    Session s = drawing(20, 20);
    for (std::int32_t row = 10; row < 13; ++row) write(s, 10, row, U"ab/\\-");
    set_selection(s, rect(10, 10, 5, 3));
    transform_selection(s, Turn::RotateRight);
    EXPECT_FALSE(s.floating);
    // The turned shape keeps its centre: 5 x 3 becomes 3 x 5, so the corner moves by (5 - 3) / 2 =
    // 1 to the right and (3 - 5) / 2 = -1 down, from (10, 10) to (11, 9).
    EXPECT_EQ(s.selection, rect(11, 9, 3, 5));
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(picture(s)[9].substr(11, 3), U"aaa");
    EXPECT_EQ(picture(s)[11].substr(11, 3), U"\\\\\\") << "'/' turns a quarter into '\\'";
    EXPECT_EQ(picture(s)[13].substr(11, 3), U"|||") << "'-' turns a quarter into '|'";
    EXPECT_EQ(picture(s)[10].substr(10, 5), U".bbb.");

    undo_step(s);
    set_selection(s, rect(10, 10, 4, 3));
    transform_selection(s, Turn::RotateRight);
    // 4 x 3 to 3 x 4 would move the corner by half a cell. Both halves are cut towards zero, so
    // the corner stays at (10, 10).
    EXPECT_EQ(s.selection, rect(10, 10, 3, 4));
}

TEST(SessionSelection, FlippingAFloatingPasteTurnsItsGlyphs) {
    Session s = drawing();
    write(s, 0, 0, U"/a");
    set_selection(s, rect(0, 0, 2, 1));
    copy_selection(s);
    paste_clip(s, 0, 2);
    const std::uint64_t floating_revision = s.floating_revision;
    transform_selection(s, Turn::FlipHorizontal);
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating_revision, floating_revision + 1);
    EXPECT_EQ(clipboard_text(s), "/a") << "the clip is not touched";
    copy_selection(s);
    // The order of the cells is reversed and '/' becomes '\'. Reversing the cells alone would give
    // "a/".
    EXPECT_EQ(clipboard_text(s), "a\\");
    transform_selection(s, Turn::FlipVertical);
    copy_selection(s);
    // Flipping top to bottom leaves a single row in its order, but the glyph still turns, from '\'
    // back to '/'.
    EXPECT_EQ(clipboard_text(s), "a/");
}

TEST(TurnClip, TurnsCellsShapeAndGlyphs) {
    const FontHandle font = letters(U"abcdef");
    const auto cell = [](GlyphId id) { return glyph_of(id, 0); };
    // a b c
    // d e f
    const Clip clip{{cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)}, font, rect(0, 0, 3, 2), 3, 2};
    const Clip right = turn_clip(clip, Turn::RotateRight);
    EXPECT_EQ(right.width, 2u);
    EXPECT_EQ(right.height, 3u);
    // Cell (x, y) moves to (1 - y, x) in the new grid: 'd', identifier 4, goes from (0, 1) to the
    // top left, with 'a' beside it.
    EXPECT_EQ(right.cells, (std::vector<Cell>{cell(4), cell(1), cell(5), cell(2), cell(6), cell(3)}))
        << "the top row is the old left column read bottom to top";
    EXPECT_EQ(right.region, rect(0, 0, 2, 3));
    // A right turn followed by a left turn must give the cells back in their first order.
    EXPECT_EQ(turn_clip(right, Turn::RotateLeft).cells, clip.cells);

    // A shape that leaves the grid's last column free stays on its cells.
    Clip narrow = clip;
    narrow.region = rect(0, 0, 2, 2);
    // The region turns within the whole 3 x 2 grid and not about itself: columns 0 and 1 mirror to
    // 1 and 2. Turned left, the free last column becomes the free top row, so the region starts at
    // row 1.
    EXPECT_EQ(turn_clip(narrow, Turn::FlipHorizontal).region, rect(1, 0, 2, 2));
    EXPECT_EQ(turn_clip(narrow, Turn::RotateRight).region, rect(0, 0, 2, 2));
    EXPECT_EQ(turn_clip(narrow, Turn::RotateLeft).region, rect(0, 1, 2, 2));
}

TEST(HandleTransform, MirrorsTurnsAndResamples) {
    Session s = drawing(8, 8);
    write(s, 0, 0, U"/ab");
    set_selection(s, rect(0, 0, 3, 1));
    copy_selection(s);
    paste_clip(s, 2, 2);

    // The step holds the horizontal scale, the vertical scale and the degrees. A negative scale
    // mirrors, and the width stays 3, so the corner does not move.
    transform_floating_paste(s, {-1.0, 1.0, 0.0}, 0, 0);
    copy_selection(s);
    EXPECT_EQ(clipboard_text(s), "ba\\") << "mirrored, and '/' through the left-right flip";
    EXPECT_EQ(s.floating->x, 2);

    // Steps work from the base, not from the last result.
    transform_floating_paste(s, {1.0, 1.0, 90.0}, 0, 0);
    copy_selection(s);
    EXPECT_EQ(clipboard_text(s), "\\\na\nb");
    // 3 x 1 becomes 1 x 3 about the same centre: the corner goes from (2, 2) by (3 - 1) / 2 = 1
    // right and 1 up.
    EXPECT_EQ(s.floating->x, 3);
    EXPECT_EQ(s.floating->y, 1);

    transform_floating_paste(s, {1.0, 1.0, 45.0}, 0, 0);
    copy_selection(s);
    const std::string upright = *clipboard_text(s);
    EXPECT_EQ(upright.find('\\'), std::string::npos) << "at 45 degrees characters stay upright";
    EXPECT_NE(upright.find('a'), std::string::npos);

    // Refused steps leave the paste as it was.
    const Clip kept = s.floating->content;
    transform_floating_paste(s, {0.0, 1.0, 0.0}, 0, 0);
    transform_floating_paste(s, {1.0, 1.0, std::numeric_limits<double>::infinity()}, 0, 0);
    transform_floating_paste(s, {1e7, 1e7, 0.0}, 0, 0);
    EXPECT_EQ(s.floating->content.cells, kept.cells);

    // Halving samples 2 x 2 points per new cell: the most common cell wins,
    // the earlier one on a tie.
    write(s, 0, 5, U"aab/");
    set_selection(s, rect(0, 5, 4, 1));
    // The old paste has to go first, because a copy takes a floating paste before it looks at the
    // selection.
    drop_floating_paste(s);
    copy_selection(s);
    paste_clip(s, 0, 5);
    transform_floating_paste(s, {0.5, 1.0, 0.0}, 0, 0);
    // "aa" gives 'a', and "b/" is a tie that goes to 'b'. The width drops from 4 to 2, and the
    // centre is kept by moving the corner (4 - 2) / 2 = 1 to the right.
    EXPECT_EQ(s.floating->content.width, 2u);
    EXPECT_EQ(s.floating->x, 1);
    copy_selection(s);
    EXPECT_EQ(clipboard_text(s), "ab");
}

TEST(TurnSteps, WholeQuarterTurnsOnly) {
    EXPECT_EQ(turn_steps({-1.0, -1.0, 0.0}), (std::vector<Turn>{Turn::FlipHorizontal, Turn::FlipVertical}));
    // Quarter turns are counted to the right only, so -90 degrees becomes three of them.
    EXPECT_EQ(turn_steps({1.0, 1.0, -90.0}),
              (std::vector<Turn>{Turn::RotateRight, Turn::RotateRight, Turn::RotateRight}));
    // An empty list means that nothing needs turning, which is a valid answer; no list at all
    // means that the step cannot be made of flips and quarter turns.
    EXPECT_EQ(turn_steps({1.0, 1.0, 360.0}), std::vector<Turn>{});
    EXPECT_FALSE(turn_steps({1.0, 1.0, 45.0}));
    EXPECT_FALSE(turn_steps({1.0, 1.0, std::numeric_limits<double>::quiet_NaN()}));
}

TEST(SessionClipboard, ClipTextOutAndBack) {
    Session s = new_session(*new_document(4, 3, letters(U"ab")));
    ASSERT_TRUE(insert_font_glyph(s.document.font, 9, std::nullopt, Bitmap(4, 1)));
    put(s.document, 0, 0, 0, 0, glyph_of(1, 5));
    put(s.document, 0, 0, 1, 0, glyph_of(9, 5));  // no character
    put(s.document, 0, 0, 0, 1, background_of(2));
    set_selection(s, rect(0, 0, 3, 2));
    copy_selection(s);
    // A glyph without a character is written as '?', while a bare background is a blank like an
    // empty cell. Blanks at the end of a row are kept, so the text has the full 3 x 2 shape.
    EXPECT_EQ(clipboard_text(s), "a? \n   ");

    // The clip's own text, even with CR LF, pastes the clip with its colours.
    paste_text(s, "a? \r\n   ", 1, 1);
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->content.cells, s.clip->cells);

    // Other text is laid out in the brush colour.
    s.brush.glyph_colour = 7;
    // CR LF counts as one line end and the lone CR as another, which makes three lines: "b", an
    // empty one and "ab". The longest gives the width of 2.
    paste_text(s, "b\r\n\rab", 0, 0);
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->content.width, 2u);
    EXPECT_EQ(s.floating->content.height, 3u);
    // 'b' is the second character of the font, so its identifier is 2.
    EXPECT_EQ(s.floating->content.cells[0], glyph_of(1 + 1, 7));
    EXPECT_FALSE(s.text_notice);

    drop_floating_paste(s);
    paste_text(s, "", 0, 0);
    EXPECT_EQ(s.text_notice, TextNotice{NothingToPaste{}});
    // The font has 'a' but no 'Z', and the note reports the one character that is missing.
    paste_text(s, "aZ", 0, 0);
    EXPECT_EQ(s.text_notice, TextNotice(TextNote{false, 1}));

    // A masked-out cell is a blank.
    drop_floating_paste(s);
    // 0b101 takes columns 0 and 2 and leaves out column 1. The glyph there read '?' before and
    // must now be a blank, so that the later columns keep their place.
    set_selection(s, region_from_bits(0, 0, 3, 1, RegionBits{0b101}));
    copy_selection(s);
    EXPECT_EQ(clipboard_text(s), "a  ");
    EXPECT_EQ(normalise_line_ends("a\r\nb\rc\n"), "a\nb\nc\n");
}

// A paste from another font prepares its glyphs; the set-down adds them.
struct ForeignPaste {
    Session s = new_session(*new_document(4, 2, letters(U"ab")));
    // 'x' has identifier 2 here and so the same pixels as the drawing's 'b'. Only the character
    // tells them apart, which means that neither identifier nor bitmap is enough to call two
    // glyphs equal.
    FontHandle other = letters(U"ax");  // 'a' as in the drawing; 'x' new

    void paste() {
        // The clip is built by hand because copying from the session would give it the drawing's
        // own font. Glyph 2 occurs twice, to show that it is added only once.
        s.clip = Clip{{glyph_of(1, 0), glyph_of(2, 0), glyph_of(2, 0)}, other, rect(0, 0, 3, 1), 3, 1};
        paste_clip(s, 0, 0);
    }
};

TEST(ForeignGlyphs, AreAddedOnceAndUndoneWithTheCells) {
    ForeignPaste f;
    const Document before = f.s.document;
    f.paste();
    ASSERT_TRUE(f.s.floating);
    ASSERT_TRUE(f.s.floating->prepared_font);
    EXPECT_EQ(f.s.document.font->glyphs.size(), 2u) << "the drawing's font waits for the set-down";
    const std::vector<Cell>& cells = f.s.floating->content.cells;
    EXPECT_EQ(cells[0].glyph()->id, 1u) << "an equal glyph keeps the drawing's";
    EXPECT_EQ(cells[1].glyph()->id, 3u) << "a new glyph takes the next identifier";
    EXPECT_EQ(cells[2].glyph()->id, 3u) << "and is added once";

    set_floating_down(f.s);
    ASSERT_EQ(f.s.undo.size(), 1u);
    EXPECT_EQ(f.s.document.font->glyphs.size(), 3u);
    EXPECT_EQ(find_glyph(*f.s.document.font, 3)->character, U'x');
    undo_step(f.s);
    // Undoing takes out the added glyph as well, so the font is back to two glyphs and the next
    // part starts from the same drawing.
    EXPECT_TRUE(same_document(f.s.document, before));

    // Every glyph already in the drawing: no prepared font.
    f.s.clip = Clip{{glyph_of(1, 0)}, f.other, rect(0, 0, 1, 1), 1, 1};
    paste_clip(f.s, 0, 0);
    ASSERT_TRUE(f.s.floating);
    // 'a' is found in the drawing's font, so setting down has nothing to add to it.
    EXPECT_FALSE(f.s.floating->prepared_font);
}

TEST(ForeignGlyphs, AnIdentifierTakenMeanwhileGetsANewOne) {
    ForeignPaste f;
    f.paste();
    // The drawing's font gives glyph 3 to something else while the paste floats.
    ASSERT_TRUE(insert_font_glyph(f.s.document.font, 3, U'y', Bitmap{1, 1, 1, 1}));
    // The paste was prepared with 'x' as glyph 3. Setting down has to check again, give 'x' the
    // next free identifier 4 and rewrite the cells; otherwise they would show 'y'.
    set_floating_down(f.s);
    const Grid* cel = cel_at(f.s.document, 0, 0);
    const GlyphId written = grid_cell(*cel, 1, 0)->glyph()->id;
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(find_glyph(*f.s.document.font, written)->character, U'x');
    EXPECT_EQ(find_glyph(*f.s.document.font, 3)->character, U'y');
}

TEST(ForeignGlyphs, AFullFontRefusesWithANotice) {
    FontHandle font = letters(U"ab");
    // Stops one glyph short of the limit. Identifiers start at 10 to keep clear of the letters 1
    // and 2.
    for (GlyphId id = 10; font->glyphs.size() + 1 < max_font_glyphs; ++id) {
        ASSERT_TRUE(insert_font_glyph(font, id, std::nullopt, Bitmap(4, 0)));
    }
    ForeignPaste f;
    // Only the session is replaced; the other font stays, so f.paste() still brings one new glyph,
    // 'x'.
    f.s = new_session(*new_document(4, 2, std::move(font)));
    f.paste();
    ASSERT_TRUE(f.s.floating) << "the prepared font takes the last place";

    // The drawing's font fills up while the paste floats.
    ASSERT_TRUE(prepare_glyph(f.s.document.font, std::nullopt, Bitmap(4, 1)));
    const Document before = f.s.document;
    // The refusal must come before any cell is written, or part of the paste would be left in the
    // document without an undo step.
    EXPECT_EQ(set_floating_down(f.s), SetDown::FontFull);
    EXPECT_TRUE(f.s.floating);
    EXPECT_TRUE(same_document(f.s.document, before));
    EXPECT_TRUE(f.s.undo.empty());
    ASSERT_TRUE(shown_paste_notice(f.s));
    EXPECT_EQ(shown_paste_notice(f.s)->kind, text::StatusTextKind::PasteFontFull);

    // Pasting into a full font makes no paste and says so.
    drop_floating_paste(f.s);
    f.paste();
    EXPECT_FALSE(f.s.floating);
    ASSERT_TRUE(shown_paste_notice(f.s));
    EXPECT_EQ(shown_paste_notice(f.s)->kind, text::StatusTextKind::PasteFontFullNothingPasted);
}

TEST(SessionSelection, LayerViaCopyAndCut) {
    Session s = drawing(4, 3);
    write(s, 0, 0, U"ab");
    set_selection(s, rect(0, 0, 1, 1));
    const Document before = s.document;

    // With true the cells are also cleared from the source layer. Both changes share one step, so
    // a single undo brings back the cell and removes the layer.
    ASSERT_TRUE(layer_via_copy(s, true));
    EXPECT_EQ(s.document.layers.size(), 2u);
    EXPECT_EQ(s.current_layer, 1u);
    EXPECT_EQ(picture(s, 0)[0], U".b..");
    EXPECT_EQ(picture(s, 1)[0], U"a...");
    EXPECT_EQ(s.selection, rect(0, 0, 1, 1));
    ASSERT_EQ(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));

    // Locked: copy makes the layer, cut does nothing.
    s.current_layer = 0;
    s.document.layers[0].locked = true;
    set_selection(s, rect(0, 0, 1, 1));
    // The cut on a locked layer reports success although it does nothing, so callers cannot take
    // success as proof of a new layer.
    ASSERT_TRUE(layer_via_copy(s, true));
    EXPECT_EQ(s.document.layers.size(), 1u);
    ASSERT_TRUE(layer_via_copy(s, false));
    EXPECT_EQ(s.document.layers.size(), 2u);
    EXPECT_EQ(picture(s, 0)[0], U"ab..");

    // Over the cell limit: refused with the numbers, nothing changes.
    s.cell_limit = 35;
    const Document held = s.document;
    const std::expected<void, DocumentError> refused = layer_via_copy(s, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), DocumentError::too_many_cells(36, 35));
    EXPECT_TRUE(same_document(s.document, held));
    // The refusal is both returned and set as the session's notice, with the same two numbers.
    EXPECT_EQ(shown_notice(s), text::ErrorMessage::too_many_cells_notice(36, 35, std::nullopt));
}

TEST(FloatingOverlay, ShowsWhatChangesOnTheCurrentLayer) {
    Session s = drawing(12, 12);
    // The layer stands 3 to the right and 2 down, so the view's coordinates differ from the
    // layer's: layer (0, 0) is asked for as (3, 2).
    s.document.layers[0].settings.position.static_value = MotionPair{3, 2};
    write(s, 7, 8, U"ab");
    write(s, 0, 0, U"a.");
    set_selection(s, rect(7, 8, 2, 1));
    lift_selection(s);
    // The paste now lies at layer (0, 0), with its 'a' over an equal 'a' in colour 3 and its 'b'
    // over an empty cell.
    move_floating_paste(s, -7, -8);  // over "a." at (0, 0)

    const std::optional<FloatingPasteView> view = floating_paste_layer_view(s);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->kind, PasteViewKind::Composed);
    const GlyphId b = *glyph_of_character(*s.document.font, U'b');
    EXPECT_FALSE(floating_paste_cell(*view, 3, 2)) << "over an equal cell: nothing";
    EXPECT_EQ(floating_paste_cell(*view, 4, 2), glyph_of(b, 3));
    // 7 + 3 and 8 + 2 give (10, 10). An empty Cell means that the place is drawn as emptied, while
    // no value means that the drawing below is left as it is.
    EXPECT_EQ(floating_paste_cell(*view, 10, 10), Cell{}) << "the lifted cell at layer (7, 8) shows emptied";
    // View (0, 0) would be layer (-3, -2), which is off the layer, so the overlay has nothing to
    // show there.
    EXPECT_FALSE(floating_paste_cell(*view, 0, 0));
    EXPECT_FALSE(floating_paste_cell(*view, -1, 0));

    drop_floating_paste(s);
    EXPECT_FALSE(floating_paste_layer_view(s));
}

}  // namespace
}  // namespace quillmere::core
