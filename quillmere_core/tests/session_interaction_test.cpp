/*
 * Checks how a running drag, a floating paste, a live palette edit and the undo history give way
 * to one another within a session. The tests put these states in place with begin_interaction or
 * by setting the fields directly, then end, drop, settle, undo or redo and look at what is left.
 * Edits made during a recording drag gather in open_record and reach the undo list as one step
 * when the drag is over. Undo has to deal with whatever is still live before it touches older
 * steps, so the return values matter as much as the document.
 */
#include <gtest/gtest.h>

#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Moves the given region into selection_at_press, the copy a cancelled Select drag goes back to.
ToolStroke stroke_of(Tool tool, std::optional<Region> selection = std::nullopt) {
    ToolStroke stroke;
    stroke.tool = tool;
    stroke.selection_at_press = std::move(selection);
    return stroke;
}

// For a tool stroke it is the tool that decides whether begin_interaction opens a record.
// take_interaction returns true either way and must clear the interaction together with its
// record.
TEST(SessionInteraction, OnlyRecordingKindsOpenARecord) {
    struct Case {
        const char* name;
        Interaction interaction;
        bool records;
    };
    const Case cases[] = {
        {"pencil", stroke_of(Tool::Pencil), true},       {"eraser", stroke_of(Tool::Eraser), true},
        {"fill", stroke_of(Tool::Fill), true},           {"move layer", stroke_of(Tool::MoveLayer), true},
        {"rectangle", stroke_of(Tool::Rectangle), false}, {"gradient", stroke_of(Tool::Gradient), false},
        {"select", stroke_of(Tool::Select), false},      {"text", stroke_of(Tool::Text), false},
        {"glyph stroke", GlyphStroke{}, true},           {"duration drag", DurationDrag{}, true},
        {"block drag", BlockDrag{}, true},               {"reference drag", ReferenceDrag{}, true},
        {"layer-setting drag", LayerSettingDrag{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case keeps leftovers of one kind from deciding the result of the
        // next.
        Session s = small_session();
        begin_interaction(s, c.interaction);
        EXPECT_EQ(s.open_record.has_value(), c.records);
        EXPECT_TRUE(take_interaction(s));
        EXPECT_FALSE(s.interaction);
        EXPECT_FALSE(s.open_record);
    }
}

TEST(SessionInteraction, EndingLeavesTimelineDragsRunning) {
    Session s = small_session();
    for (Interaction drag : {Interaction{DurationDrag{}}, Interaction{BlockDrag{}}, Interaction{LayerSettingDrag{}}}) {
        // From the second pass on, the new drag starts while the previous one is still running,
        // since end_interaction left it alone.
        begin_interaction(s, drag);
        EXPECT_FALSE(end_interaction(s));
        EXPECT_TRUE(s.interaction);
    }
    for (Interaction ended : {Interaction{ReferenceDrag{}}, Interaction{GlyphStroke{}}, Interaction{stroke_of(Tool::Ellipse)}}) {
        begin_interaction(s, ended);
        EXPECT_TRUE(end_interaction(s));
        EXPECT_FALSE(s.interaction);
    }
    // With nothing running the call returns false. No drag above changed the document, so their
    // empty records must not have become undo steps.
    EXPECT_FALSE(end_interaction(s));
    EXPECT_TRUE(s.undo.empty());
}

TEST(SessionInteraction, EndingWithAFloatingPasteOnlyDropsThePaste) {
    Session s = small_session();
    begin_interaction(s, stroke_of(Tool::Pencil));
    ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{0, 0, glyph_cell(1, 1)}})));
    // The stroke below already holds an edit in its open record, so the first end_interaction has
    // two things it could finish and must take the paste alone.
    s.floating = FloatingPaste{};
    s.text_notice = TextNote{true, 0};

    EXPECT_TRUE(end_interaction(s));
    EXPECT_FALSE(s.floating);
    EXPECT_FALSE(s.text_notice);
    // The count still stands at 1 from the recorded cell edit, because dropping a paste does not
    // change the document.
    EXPECT_EQ(s.revision, 1u);
    EXPECT_TRUE(s.interaction) << "the stroke ends at the next call";
    EXPECT_TRUE(end_interaction(s));
    EXPECT_EQ(s.undo.size(), 1u);
}

TEST(SessionInteraction, DroppingCancelsASelectDragBackToItsPress) {
    Session s = small_session();
    const Region pressed = *rect_region(0, 0, 2, 2);
    set_selection(s, pressed);
    begin_interaction(s, stroke_of(Tool::Select, pressed));
    set_selection(s, rect_region(1, 1, 3, 2));
    s.text_notice = NothingToPaste{};

    EXPECT_TRUE(drop_floating_paste(s));
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(s.selection, pressed);
    EXPECT_FALSE(s.text_notice) << "the nothing-to-paste note goes without a paste too";
    EXPECT_FALSE(drop_floating_paste(s));
}

TEST(SessionInteraction, UndoFirstCancelsAPasteOrASelectDrag) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    s.floating = FloatingPaste{};
    // Cancelling the paste uses up this undo: the colour step stays on the list and its red value
    // of 1 stays in the palette.
    EXPECT_EQ(undo_step(s), HistoryStep::Cancelled);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.document.palette[0].red, 1);

    const Region pressed = *rect_region(0, 0, 1, 1);
    // This region was not set as the session's selection in this test, so getting it back below
    // shows that it comes from the stroke's own copy.
    begin_interaction(s, stroke_of(Tool::Select, pressed));
    set_selection(s, std::nullopt);
    EXPECT_EQ(undo_step(s), HistoryStep::Cancelled);
    EXPECT_EQ(s.selection, pressed);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
}

TEST(SessionInteraction, UndoWithNothingToUndoStillSettles) {
    Session s = small_session();
    const Document before = clone_document(s.document);
    begin_interaction(s, DurationDrag{});
    // The stored original equals the current colour, so settling this edit adds no step. A real
    // difference would give undo something to step back over.
    s.pending_palette_edit = PendingPaletteEdit{3, s.document.palette[3]};
    EXPECT_EQ(undo_step(s), HistoryStep::Nothing);
    EXPECT_FALSE(s.interaction);
    EXPECT_FALSE(s.pending_palette_edit);

    begin_interaction(s, stroke_of(Tool::Eraser));
    EXPECT_EQ(undo_step(s), HistoryStep::Nothing);
    EXPECT_FALSE(s.interaction);
    EXPECT_TRUE(s.undo.empty() && s.redo.empty());
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(SessionInteraction, UndoTakesBackALivePaletteEditFirst) {
    Session s = small_session();
    apply_ok(s, duration_op(0, 9));
    const Rgb original = s.document.palette[3];
    s.pending_palette_edit = PendingPaletteEdit{3, original};
    // A live palette edit changes the document directly and keeps only the old colour aside. Undo
    // must first turn it into a step of its own, then take that step back, leaving the earlier
    // duration of 9 in place and the new colour ready for redo.
    s.document.palette[3] = {7, 7, 7};
    EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(s.document.palette[3], original);
    EXPECT_EQ(s.document.frames[0], 9u);
    EXPECT_EQ(redo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(s.document.palette[3], (Rgb{7, 7, 7}));
}

TEST(SessionInteraction, RedoWaitsForALivePaletteEdit) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    undo_step(s);
    s.pending_palette_edit = PendingPaletteEdit{5, s.document.palette[5]};
    s.document.palette[5] = {1, 2, 3};
    EXPECT_EQ(redo_step(s), HistoryStep::Nothing);
    EXPECT_EQ(s.redo.size(), 1u);
    EXPECT_TRUE(s.pending_palette_edit);

    // Once the colour is back at its original the edit amounts to nothing, so redo may clear it
    // and go ahead.
    s.document.palette[5] = s.pending_palette_edit->original;
    EXPECT_EQ(redo_step(s), HistoryStep::Stepped);
    EXPECT_FALSE(s.pending_palette_edit);
}

TEST(SessionInteraction, SettlingPushesTheDragBeforeThePaletteEdit) {
    Session s = small_session();
    settle_pending(s);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_EQ(s.revision, 0u);

    const Rgb original = s.document.palette[2];
    begin_interaction(s, BlockDrag{});
    // Starting a second drag closes the first one. The block drag recorded no edit, so only the
    // duration drag and the palette edit are left to become steps.
    begin_interaction(s, DurationDrag{});
    apply_ok(s, duration_op(0, 9));
    s.pending_palette_edit = PendingPaletteEdit{2, original};
    s.document.palette[2] = {9, 9, 9};
    s.typing.active = 1;
    settle_pending(s);
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(s.typing.active, 0u);
    ASSERT_EQ(s.undo.size(), 2u) << "the empty block drag left nothing";

    // Steps come off in reverse order: the palette edit was pushed last and goes first, while the
    // duration stays 9 until the second undo returns it to 100.
    undo_step(s);
    EXPECT_EQ(s.document.palette[2], original);
    EXPECT_EQ(s.document.frames[0], 9u);
    undo_step(s);
    EXPECT_EQ(s.document.frames[0], 100u);
}

TEST(SessionInteraction, AnEditDuringADragBecomesItsOwnStep) {
    Session s = small_session();
    begin_interaction(s, DurationDrag{});
    apply_ok(s, duration_op(0, 1));
    // A colour change is not part of the duration drag, so the drag's record is pushed first and
    // the colour becomes the second step. The drag goes on with a new record, which takes duration
    // 2 and becomes the third step on settling. Undoing that one gives duration 1 again and keeps
    // the colour.
    apply_ok(s, colour_op(0, 1));
    apply_ok(s, duration_op(0, 2));
    ASSERT_TRUE(s.open_record);
    EXPECT_EQ(s.undo.size(), 2u);
    settle_pending(s);
    ASSERT_EQ(s.undo.size(), 3u);
    undo_step(s);
    EXPECT_EQ(s.document.frames[0], 1u);
    EXPECT_EQ(s.document.palette[0].red, 1);
}

}  // namespace
}  // namespace quillmere::core
