/*
 * Checks how edits become undo records and how undo and redo replay them. apply_edit_list and
 * record_edit gather ops into one record, and an interaction keeps a record open until it is
 * taken, ended or interrupted. Finished records go onto the undo list, undo and redo pass them
 * between the two lists, and a byte budget trims the oldest undo records. Many tests compare
 * history_bytes with a fresh sum over the records. The refusal tests make an op fail partway and
 * expect the drawing to return to where it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Differs from the blank Cell{}, so writing it into an empty cell is a real change and gets
// recorded.
const Cell ink = glyph_cell(1, 3);

ToolStroke stroke_of(Tool tool) {
    ToolStroke stroke;
    stroke.tool = tool;
    return stroke;
}

// Starts from the present settings of layer 0, so the opacity is the only value the op can change.
Op opacity_op(const Session& s, std::int32_t percent) {
    LayerSettings settings = clone_layer_settings(s.document.layers[0].settings);
    settings.opacity.static_value = percent;
    return Structure{SetLayerSettings{0, std::move(settings)}};
}

// steps is the number of undo records the edit must leave behind, not the number of ops it
// applies.
struct StepCase {
    std::string name;
    std::function<void(Session&)> edit;
    std::size_t steps;
};

// Every case starts with one record waiting on the redo history: an edit
// that adds a step empties it, one that adds none leaves it.
TEST(SessionHistory, EditsMakeTheirNumberOfUndoSteps) {
    const std::vector<StepCase> cases = {
        {"one op", [](Session& s) { apply_ok(s, colour_op(0, 1)); }, 1},
        {"an op that changes nothing",
         [](Session& s) {
             // Reads the colour already there and sets it again. An op without effect adds no step
             // and must also leave the redo history alone.
             const Rgb c = s.document.palette[0];
             apply_ok(s, SetColor{0, c.red, c.green, c.blue});
         },
         0},
        {"a list of ops",
         [](Session& s) { ASSERT_TRUE(apply_edit_list(s, {colour_op(0, 1), colour_op(1, 1), duration_op(0, 7)})); },
         1},
        {"a list with a refused op",
         [](Session& s) { EXPECT_FALSE(apply_edit_list(s, {colour_op(0, 1), colour_op(9999, 1)})); },
         0},
        {"a compound edit inside another",
         [](Session& s) {
             // The inner calls join the record that is already open, so three ops from two edits
             // become one step.
             auto outer = record_edit(s, [&] {
                 apply_ok(s, colour_op(0, 1));
                 EXPECT_TRUE(apply_edit_list(s, {colour_op(1, 1), duration_op(0, 7)}));
             });
             EXPECT_TRUE(outer);
         },
         1},
        {"a pencil drag",
         [](Session& s) {
             begin_interaction(s, stroke_of(Tool::Pencil));
             // Ops applied this way go into the stroke's open record, and take_interaction closes
             // it into one step.
             for (std::int32_t x = 0; x < 3; ++x) ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{x, 0, ink}})));
             take_interaction(s);
         },
         1},
        {"a pencil drag that writes nothing",
         [](Session& s) {
             begin_interaction(s, stroke_of(Tool::Pencil));
             take_interaction(s);
         },
         0},
        {"an edit in the middle of a pencil drag",
         [](Session& s) {
             begin_interaction(s, stroke_of(Tool::Pencil));
             ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{0, 0, ink}})));
             // The colour edit closes the record of the first cell and gets a step of its own. The
             // pencil stays down, so the next cell opens a third record.
             apply_ok(s, colour_op(0, 1));
             ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{1, 0, ink}})));
             take_interaction(s);
         },
         3},
        {"a second press before the release",
         [](Session& s) {
             begin_interaction(s, stroke_of(Tool::Pencil));
             ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{0, 0, ink}})));
             // A new press closes the record of the stroke before it, as if that one had been
             // released.
             begin_interaction(s, stroke_of(Tool::Pencil));
             ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{1, 0, ink}})));
             take_interaction(s);
         },
         2},
        {"a rectangle drag ended before its release",
         [](Session& s) {
             begin_interaction(s, stroke_of(Tool::Rectangle));
             EXPECT_TRUE(end_interaction(s));
         },
         0},
        {"a duration drag",
         [](Session& s) {
             begin_interaction(s, DurationDrag{});
             // Four values of one drag merge into a single step. No release follows here; the
             // settle_pending call in the loop below closes what is still open.
             for (std::uint32_t ms = 1; ms <= 4; ++ms) apply_ok(s, duration_op(0, ms));
         },
         1},
        {"a palette edit during a layer-setting drag",
         [](Session& s) {
             begin_interaction(s, LayerSettingDrag{});
             // The five opacity values merge, the colour edit cuts the run, and the next five form
             // a new run: three steps in all.
             for (std::int32_t p = 10; p < 15; ++p) apply_ok(s, opacity_op(s, p));
             apply_ok(s, colour_op(0, 1));
             for (std::int32_t p = 20; p < 25; ++p) apply_ok(s, opacity_op(s, p));
         },
         3},
        {"a glyph-editor stroke ended by an edit",
         [](Session& s) {
             begin_interaction(s, GlyphStroke{});
             ASSERT_TRUE(apply_op_recorded(s, SetGlyph{0, {{0, 1}}, nullptr}));
             // Unlike a pencil drag, a glyph-editor stroke does not survive a foreign edit. The
             // interaction ends here, leaving one step for the stroke and one for the colour.
             apply_ok(s, colour_op(0, 1));
             EXPECT_FALSE(s.interaction);
         },
         2},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = small_session();
        // Made and undone at once, which leaves the one redo record that each case starts with.
        apply_ok(s, duration_op(0, 500));
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        ASSERT_EQ(s.redo.size(), 1u);

        c.edit(s);
        // Drags without a release still hold an open record at this point. It has to be closed
        // before the steps are counted.
        settle_pending(s);
        EXPECT_EQ(s.undo.size(), c.steps);
        EXPECT_EQ(s.redo.size(), c.steps == 0 ? 1u : 0u);
        EXPECT_FALSE(s.open_record);
        // history_bytes is kept up to date as records come and go, so it has to agree with a sum
        // made from scratch.
        EXPECT_EQ(s.history_bytes, summed_sizes(s));
    }
}

// Snapshots of the drawing and its state identifier after every edit.
struct Snapshot {
    Document document;
    std::uint64_t state_id;
};

TEST(SessionHistory, UndoAndRedoBringBackEveryStateExactly) {
    Session s = small_session();
    // Entry 0 is the state before any edit and entry i the state after i edits, so there is always
    // one snapshot more than there are undo steps.
    std::vector<Snapshot> seen{{clone_document(s.document), s.state_id}};
    auto edit = [&](std::vector<Op> ops) {
        ASSERT_TRUE(apply_edit_list(s, std::move(ops)));
        seen.push_back({clone_document(s.document), s.state_id});
    };
    edit({colour_op(2, 9)});
    // Cell (0, 0) is written twice in one op. Undo has to bring back the blank it held before the
    // first write and not the ink written in between.
    edit({cells_op(0, 0, {{0, 0, ink}, {1, 1, back_cell(4)}, {0, 0, glyph_cell(2, 5)}})});
    // The second op draws on the layer the first one inserts, so undo must run the ops backwards
    // and redo must run them forwards.
    edit({layer_op(s.document, 1), cells_op(1, 0, {{3, 2, ink}})});
    edit({duration_op(0, 40), Structure{InsertFrame{1, true, 60, {NewFrameCel::with_previous(),
                                                                  NewFrameCel::fresh(new_grid(4, 3))},
                                                    {}, std::nullopt}}});
    // The palette starts with 64 colours, so the two new ones get ids 64 and 65. The cell uses 65
    // and depends on the op before it.
    edit({AddColors{{{1, 2, 3}, {4, 5, 6}}}, cells_op(0, 1, {{2, 2, back_cell(65)}})});
    // Shrinks 4 x 3 cels to 2 x 2. The cells that are cut off exist only in the record afterwards,
    // and undo has to restore them from there.
    edit({Resize{2, 2, {new_grid(2, 2), new_grid(2, 2), new_grid(2, 2)}}});
    ASSERT_EQ(s.undo.size(), seen.size() - 1);

    // The decrement happens in the test, so with six edits the body sees 5 down to 0, each being
    // the state reached by that undo.
    for (std::size_t i = seen.size() - 1; i-- > 0;) {
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, seen[i].document)) << "after undo to " << i;
        EXPECT_EQ(s.state_id, seen[i].state_id);
    }
    EXPECT_EQ(undo_step(s), HistoryStep::Nothing);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        ASSERT_EQ(redo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, seen[i].document)) << "after redo to " << i;
        EXPECT_EQ(s.state_id, seen[i].state_id);
    }
    EXPECT_EQ(s.history_bytes, summed_sizes(s));
}

// Undo and redo give a state its old identifier back, so equal identifiers mean the same drawing.
// A new edit after an undo must not reuse the identifier of the redo state it discards.
TEST(SessionHistory, StateIdentifiersNameOneStateEach) {
    Session s = small_session();
    const std::uint64_t start = s.state_id;
    apply_ok(s, colour_op(0, 1));
    const std::uint64_t first = s.state_id;
    apply_ok(s, colour_op(0, 2));
    const std::uint64_t second = s.state_id;
    EXPECT_NE(first, start);
    EXPECT_NE(second, first);

    undo_step(s);
    EXPECT_EQ(s.state_id, first);
    undo_step(s);
    EXPECT_EQ(s.state_id, start);
    redo_step(s);
    EXPECT_EQ(s.state_id, first);
    EXPECT_EQ(s.redo.size(), 1u);

    // A different third state gets an identifier never seen before.
    apply_ok(s, colour_op(0, 3));
    EXPECT_TRUE(s.redo.empty());
    EXPECT_NE(s.state_id, start);
    EXPECT_NE(s.state_id, first);
    EXPECT_NE(s.state_id, second);
}

TEST(SessionHistory, CountersMoveOnlyWhenTheDrawingChanges) {
    Session s = small_session();
    const std::uint64_t stamp = s.stamp;
    apply_ok(s, cells_op(0, 0, {{0, 0, ink}}));
    EXPECT_EQ(s.edit_count, 1u);
    EXPECT_EQ(s.stamp, stamp) << "plain cell edits keep composed-frame caches";
    apply_ok(s, duration_op(0, 30));
    EXPECT_EQ(s.frame_changes, 1u);
    EXPECT_NE(s.stamp, stamp);
    const std::uint64_t counted = s.edit_count;
    // The same duration again changes nothing, so no counter moves.
    apply_ok(s, duration_op(0, 30));
    EXPECT_EQ(s.edit_count, counted);
    undo_step(s);
    // Undo changes the drawing as well, so the counters go on rising and do not return to their
    // earlier values.
    EXPECT_EQ(s.edit_count, counted + 1);
    EXPECT_EQ(s.frame_changes, 2u);
}

TEST(SessionHistory, ARefusedCompoundEditLeavesEverythingAsItWas) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    apply_ok(s, colour_op(0, 2));
    // Leaves one record on each list, so a loss on either side would show below.
    undo_step(s);
    const Document before = clone_document(s.document);
    const std::uint64_t state = s.state_id;
    const std::uint64_t edits = s.edit_count;
    const std::uint64_t bytes = s.history_bytes;

    // Cell (9, 9) lies outside the 4 x 3 grid. The three ops before it were fine on their own and
    // have to be taken back, the inserted layer included.
    auto result = apply_edit_list(s, {layer_op(s.document, 1), cells_op(1, 0, {{0, 0, ink}}), colour_op(3, 3),
                                      cells_op(0, 0, {{9, 9, ink}}), colour_op(4, 4)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, OpErrorKind::OutOfBounds);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_EQ(s.state_id, state);
    EXPECT_EQ(s.edit_count, edits);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.redo.size(), 1u);
    EXPECT_EQ(s.history_bytes, bytes);
    // Flags left over from the failed edit would spoil the next one, so both have to be cleared.
    EXPECT_FALSE(s.recording);
    EXPECT_FALSE(s.refusal);

    // The drawing and history still work on.
    EXPECT_EQ(redo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(s.document.palette[0].red, 2);
}

TEST(SessionHistory, ARefusalInsideAJoinedEditKeepsTheStrokesEarlierCells) {
    Session s = small_session();
    begin_interaction(s, stroke_of(Tool::Fill));
    ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{0, 0, ink}})));
    // The first op of this list is accepted, then x = -1 is refused. Only this list is taken back;
    // the cell at (0, 0) belongs to the stroke before it and stays in the open record.
    auto fill = record_ops_with_view(s, {cells_op(0, 0, {{1, 0, ink}}), cells_op(0, 0, {{-1, 0, ink}})}, 0, 0);
    EXPECT_FALSE(fill);
    EXPECT_EQ(cell_at(s, 0, 0, 1, 0), Cell{});
    ASSERT_TRUE(s.open_record);
    EXPECT_EQ(s.open_record->ops.size(), 1u);
    take_interaction(s);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), ink);
}

// A record whose Ops no longer fit the drawing: the palette was cut short
// behind the history's back.
TEST(SessionHistory, ARefusedUndoLeavesTheDrawingAsItWas) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    // Undone, the cell comes back first, then the colour cannot be set.
    ASSERT_TRUE(apply_edit_list(s, {colour_op(20, 5), cells_op(0, 0, {{0, 0, ink}})}));
    apply_ok(s, cells_op(0, 0, {{1, 0, ink}}));
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    // Cuts the palette from 64 colours to 16, so colour 20, which the next undo has to restore, no
    // longer exists.
    s.document.palette.resize(16);
    const Document before = clone_document(s.document);
    const std::uint64_t state = s.state_id;

    // Undo runs the ops in reverse, so the cell is already blank again when the colour fails. The
    // ink must be put back for the drawing to count as untouched.
    EXPECT_EQ(undo_step(s), HistoryStep::Refused);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), ink);
    EXPECT_EQ(s.state_id, state);
    EXPECT_TRUE(s.undo.empty()) << "older records stood on the refused one";
    EXPECT_EQ(s.redo.size(), 1u) << "the redo history still fits the drawing";
    EXPECT_EQ(s.history_bytes, summed_sizes(s));
    EXPECT_EQ(redo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(cell_at(s, 0, 0, 1, 0), ink);
}

TEST(SessionHistory, ARefusedRedoLeavesTheDrawingAsItWas) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    // The order is the reverse of the undo test's, because redo runs forwards: the cell is written
    // first, and then the colour fails.
    ASSERT_TRUE(apply_edit_list(s, {cells_op(0, 0, {{0, 0, ink}}), colour_op(20, 5)}));
    undo_step(s);
    s.document.palette.resize(16);
    const Document before = clone_document(s.document);

    EXPECT_EQ(redo_step(s), HistoryStep::Refused);
    EXPECT_TRUE(same_document(s.document, before));
    // The refused redo record is dropped, while the undo record beneath it still fits the drawing
    // and goes on working.
    EXPECT_TRUE(s.redo.empty());
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_EQ(s.document.palette[0], default_palette()[0]);
}

EditRecord colours_record(std::size_t count) {
    AddColors add;
    // Asking for the exact room first, here and for the one op, keeps vector growth from leaving
    // spare slots that would blur the size compared below.
    add.colors.reserve(count);
    add.colors.resize(count);
    EditRecord r;
    r.ops.reserve(1);
    r.ops.emplace_back(std::move(add));
    return r;
}

TEST(SessionHistory, TheBudgetDropsTheOldestRecordsButKeepsTheNewest) {
    Session s = small_session();
    const std::uint64_t one = edit_record_size(colours_record(100), s.document);
    EXPECT_EQ(one, sizeof(Op) + 100 * sizeof(Rgb));
    // Room for two and a half records: two fit, and the third pushes out the oldest, leaving a
    // total of 2 * one.
    s.history_budget = one * 5 / 2;

    push_undo_record(s, colours_record(100));
    push_undo_record(s, colours_record(100));
    EXPECT_EQ(s.undo.size(), 2u);
    push_undo_record(s, colours_record(100));
    EXPECT_EQ(s.undo.size(), 2u);
    EXPECT_EQ(s.history_bytes, 2 * one);

    // A record larger than the whole budget stays, alone.
    push_undo_record(s, colours_record(1000));
    ASSERT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.undo.back().ops.size(), 1u);
    EXPECT_GT(s.history_bytes, s.history_budget);
    EXPECT_EQ(s.history_bytes, summed_sizes(s));

    // A record without changes never becomes a step.
    push_undo_record(s, EditRecord{});
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.history_bytes, summed_sizes(s));
}

TEST(SessionHistory, TheBudgetNeverDropsRedoRecords) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    apply_ok(s, colour_op(0, 2));
    undo_step(s);
    undo_step(s);
    // A budget of one byte is too small for any record. The undo list shrinks to its newest
    // record, while both redo records stay and still count in history_bytes.
    s.history_budget = 1;
    push_undo_record(s, colours_record(10));
    push_undo_record(s, colours_record(10));
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.redo.size(), 2u);
    EXPECT_EQ(s.history_bytes, summed_sizes(s));
}

TEST(SessionHistory, ARecordCountsOnlyTheBuffersTheDocumentDoesNotHold) {
    Session s = small_session();
    auto size_of = [&](Op op) {
        EditRecord r;
        r.ops.reserve(1);
        r.ops.push_back(std::move(op));
        return edit_record_size(r, s.document);
    };
    const std::uint64_t slot = sizeof(Op);
    // The document holds this cel itself, so the record costs only the slot of its op. The fresh 4
    // x 3 grid on the next line adds its 12 cells.
    EXPECT_EQ(size_of(ReplaceCel{0, 0, s.document.cels[0]}), slot);
    EXPECT_EQ(size_of(ReplaceCel{0, 0, new_grid(4, 3)}), slot + 12 * sizeof(Cell));

    EXPECT_EQ(size_of(SetFont{s.document.font}), slot);
    // A font edit shares every glyph it leaves alone.
    FontHandle edited = s.document.font;
    (*glyph_bitmap_mut(edited, 1))[0] = 9;
    const std::uint64_t edited_size = size_of(SetFont{edited});
    FontHandle fresh = test_font();
    const std::uint64_t fresh_size = size_of(SetFont{fresh});
    // The fresh font shares nothing, so it costs more by the bitmaps that the edited font still
    // shares, 12 bytes together.
    EXPECT_EQ(fresh_size - edited_size, 3 * 4u);
}

TEST(SessionHistory, AddingAColourDropsRedoRecordsThatAppendColours) {
    Session s = small_session();
    apply_ok(s, colour_op(0, 1));
    apply_ok(s, AddColors{{{1, 1, 1}}});
    apply_ok(s, colour_op(0, 2));
    // The next redo is now the first colour change, followed by the record that adds a colour and
    // then the last colour change.
    for (int i = 0; i < 3; ++i) undo_step(s);
    ASSERT_EQ(s.redo.size(), 3u);
    const std::uint64_t state = s.state_id;
    const std::uint64_t edits = s.edit_count;

    const Rgb held = s.document.palette[7];
    EXPECT_EQ(s.document.palette[find_or_add_color(s, held)], held);
    EXPECT_EQ(s.document.palette.size(), 64u);
    EXPECT_EQ(s.redo.size(), 3u);
    // The new colour takes id 64, the very place the waiting AddColors record would have filled.
    // That record no longer fits, nor does the one that builds on it, so only the first colour
    // change can still be redone.
    const ColorId added = find_or_add_color(s, {9, 8, 7});
    EXPECT_EQ(added, 64u);
    EXPECT_EQ(s.document.palette.size(), 65u);
    EXPECT_EQ(s.redo.size(), 1u) << "the appending record and the one after it go";
    // The colour is added outside the undo history: the edit count rises, but the state keeps its
    // identifier.
    EXPECT_EQ(s.state_id, state);
    EXPECT_EQ(s.edit_count, edits + 1);
    EXPECT_EQ(s.palette_additions, 1u);
    EXPECT_EQ(s.history_bytes, summed_sizes(s));
}

TEST(SessionHistory, TheTrackedLayerFollowsStructureOps) {
    Session s = small_session();
    apply_ok(s, layer_op(s.document, 1));
    apply_ok(s, layer_op(s.document, 2));
    s.tracked_layer = 1;
    // An insertion below the tracked layer shifts it from index 1 to 2. The move that follows
    // takes the tracked layer itself to 0.
    apply_ok(s, layer_op(s.document, 0));
    EXPECT_EQ(s.tracked_layer, 2u);
    apply_ok(s, Structure{MoveLayer{2, 0}});
    EXPECT_EQ(s.tracked_layer, 0u);
    undo_step(s);
    EXPECT_EQ(s.tracked_layer, 2u);
    undo_step(s);
    EXPECT_EQ(s.tracked_layer, 1u);
    // Undoes the insertion at index 2, which lies above the tracked layer, so the index stays 1.
    undo_step(s);
    EXPECT_EQ(s.tracked_layer, 1u);
    undo_step(s);  // the layer's own insertion
    EXPECT_EQ(s.tracked_layer, std::nullopt);
}

TEST(SessionHistory, UndoTakesTheInterfaceToTheRecordsCel) {
    Session s = small_session();
    ASSERT_TRUE(apply_edit_list(s, {layer_op(s.document, 1)}));
    apply_ok(s, cells_op(1, 0, {{0, 0, ink}}));
    // The user has gone to another layer since the edit. Undo must bring layer 1 back into view,
    // so that the change can be seen.
    s.current_layer = 0;
    undo_step(s);
    EXPECT_EQ(s.current_layer, 1u);

    // A colour change names no cel to show, so the edit passes its own view target. Undo then goes
    // to layer 0 and points at effect 3 there.
    ASSERT_TRUE(apply_edit_list(s, {colour_op(0, 1)}, ViewTarget{EffectView{0, 0, 3}}));
    undo_step(s);
    EXPECT_EQ(s.current_layer, 0u);
    EXPECT_EQ(s.effect_reveal, (EffectRef{0, 3}));
}

}  // namespace
}  // namespace quillmere::core
