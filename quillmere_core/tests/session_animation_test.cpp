/*
 * Checks the session edits that change frames and layers: inserting, deleting, moving, adding and
 * relinking. Each test builds a small document from strings, one per layer with one letter per
 * frame, runs the edit on a session, and reads back tags, keys, marks or cel slots. Many then undo
 * one step and compare with a clone taken beforehand, so an edit must be recorded as a single step
 * that restores the whole document. Edits that are refused or change nothing must leave the undo
 * list empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

using Span = std::pair<std::uint64_t, std::uint64_t>;

std::vector<Span> tag_spans(const Document& d) {
    std::vector<Span> out;
    for (const Tag& tag : d.tags) out.push_back({tag.first, tag.last});
    return out;
}

// Reads the position keys of the first layer only, the one that tagged_session puts keys on.
std::vector<std::uint64_t> key_frames(const Document& d) {
    std::vector<std::uint64_t> out;
    for (const auto& key : d.layers[0].settings.position.keys) out.push_back(key.frame);
    return out;
}

struct RenumberCase {
    std::string name;
    std::function<void(Session&)> edit;
    std::vector<Span> tags;
    std::vector<std::uint64_t> keys;  // frame of each position key, their values 10, 20, 30... in the old order
    // Key values in the order of the new frames, which shows which key went where even when the
    // frame numbers look unchanged.
    std::vector<std::uint64_t> values;
};

// Six frames with tags 0..1, 1..3, 2..2, 2..4, 3..5 and position keys at 1, 2 and 3.
Session tagged_session() {
    Document d = doc_from_blocks({"ABCDEF"});
    for (Span span : std::vector<Span>{{0, 1}, {1, 3}, {2, 2}, {2, 4}, {3, 5}}) {
        d.tags.push_back(Tag{"t", span.first, span.second});
    }
    for (std::uint64_t f : {1, 2, 3}) {
        // Each key's value is ten times its first frame, so a key can still be recognised after it
        // moves.
        d.layers[0].settings.position.keys.push_back(
            MotionKey<MotionPair>{f, MotionPair{static_cast<std::int32_t>(f * 10), 0}});
    }
    EXPECT_TRUE(validate_document(d));
    return new_session(std::move(d));
}

TEST(SessionAnimation, FrameEditsRenumberTagsAndKeys) {
    // A tag follows its frames and ends up spanning the lowest to the highest of their new places.
    // Moving 1 to 3 sends frames 1, 2, 3 to 3, 1, 2, so tag 1..3 stays as it is and tag 0..1 grows
    // to 0..3. Deleting frame 2 drops both the tag 2..2 and the key on that frame. Inserting at 2
    // moves a tag that starts there instead of widening it.
    const std::vector<RenumberCase> cases = {
        {"insert at 2",
         [](Session& s) { insert_frame(s, 2, 100, new_frame_column(s.document, 2)); },
         {{0, 1}, {1, 4}, {3, 3}, {3, 5}, {4, 6}},
         {1, 3, 4},
         {10, 20, 30}},
        {"delete 2",
         [](Session& s) { delete_frame(s, 2); },
         {{0, 1}, {1, 2}, {2, 3}, {2, 4}},
         {1, 2},
         {10, 30}},
        {"move 1 to 3",
         [](Session& s) { move_frame(s, 1, 3); },
         {{0, 3}, {1, 3}, {1, 1}, {1, 4}, {2, 5}},
         {1, 2, 3},
         {20, 30, 10}},
        {"move 4 to 0",
         [](Session& s) { move_frame(s, 4, 0); },
         {{1, 2}, {2, 4}, {3, 3}, {0, 4}, {0, 5}},
         {2, 3, 4},
         {10, 20, 30}},
    };
    for (const RenumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = tagged_session();
        const Document before = clone_document(s.document);
        c.edit(s);
        EXPECT_EQ(tag_spans(s.document), c.tags);
        EXPECT_EQ(key_frames(s.document), c.keys);
        std::vector<std::uint64_t> values;
        for (const auto& key : s.document.layers[0].settings.position.keys) {
            values.push_back(static_cast<std::uint64_t>(key.value.x));
        }
        EXPECT_EQ(values, c.values);
        EXPECT_TRUE(validate_document(s.document));
        // Frames, tags and keys change together, so one undo has to bring back the three of them.
        ASSERT_EQ(s.undo.size(), 1U);
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(SessionAnimation, TheLastFrameStays) {
    Session s = new_session(doc_from_blocks({"A"}));
    // The only frame cannot be deleted, and the two calls after it name a frame or a target that
    // does not exist. None of them may leave an undo step.
    delete_frame(s, 0);
    delete_frame(s, 3);
    move_frame(s, 0, 2);
    EXPECT_EQ(s.document.frames.size(), 1U);
    EXPECT_TRUE(s.undo.empty());
}

TEST(SessionAnimation, MoveOrderInsertsThePieceAmongTheRest) {
    // The result lists old frame numbers in their new order, and the destination counts places
    // among the frames that stay. With 1 and 2 taken out, 0, 3, 4, 5 remain, so destination 3 puts
    // the piece after frame 4.
    const std::vector<std::uint64_t> moved{1, 2};
    EXPECT_EQ(frame_move_order(6, moved, 3), (std::vector<std::uint64_t>{0, 3, 4, 1, 2, 5}));
    EXPECT_EQ(frame_move_order(6, moved, 0), (std::vector<std::uint64_t>{1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(frame_move_order(6, moved, 4), (std::vector<std::uint64_t>{0, 3, 4, 5, 1, 2}));
}

TEST(SessionAnimation, MoveOrderRefusesWhatTheTimelineCannotMean) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> moved;
        std::uint64_t destination;
    };
    // Moved frames must be strictly rising and below the frame count. With two of six moved, four
    // stay, so 4 is the last valid destination and 5 is refused.
    const std::vector<Case> cases = {
        {"destination past the frames not moved", {1, 2}, 5},
        {"destination far out", {0}, ~std::uint64_t{0}},
        {"a moved frame past the frames", {2, 6}, 0},
        {"moved frames out of order", {3, 1}, 0},
        {"a moved frame twice", {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_move_order(6, c.moved, c.destination), std::nullopt);
    }
    // With no frames left behind, 0 is the only destination and the order does not change.
    EXPECT_EQ(frame_move_order(3, std::vector<std::uint64_t>{0, 1, 2}, 0),
              (std::vector<std::uint64_t>{0, 1, 2}));
}

struct AddCase {
    std::string name;
    std::vector<std::string> blocks;
    std::uint64_t current;
    bool copy;
    std::vector<std::string> marks;
    std::vector<std::uint32_t> slots;
};

TEST(SessionAnimation, AddFrameAfterTheCurrentOne) {
    // Slots run frame by frame, with one entry per layer. An empty frame inside a block joins it,
    // while after a block it gets a cel of its own. A copy never joins: in AAA it splits the
    // block, giving slots 0, 0, 1, 2, where the marks still read AAAA because they show content
    // and not sharing.
    const std::vector<AddCase> cases = {
        {"empty, inside a block and after one", {"AAB", "CDD"}, 0, false, {"AAAB", "C?DD"}, {0, 1, 0, 2, 0, 3, 4, 3}},
        {"empty at the end", {"AB"}, 1, false, {"AB?"}, {0, 1, 2}},
        {"a copy inside a block", {"AAA"}, 1, true, {"AAAA"}, {0, 0, 1, 2}},
        {"a copy after a block", {"AAB"}, 1, true, {"AAAB"}, {0, 0, 1, 2}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = new_session(doc_from_blocks(c.blocks));
        s.current_frame = c.current;
        // Set directly, before the clone, so it is not an undo step. The added frame must take
        // this value over from the current one.
        s.document.frames[c.current] = 70;
        const Document before = clone_document(s.document);
        ASSERT_TRUE(add_frame(s, c.copy));
        std::vector<std::string> marks;
        for (std::uint64_t l = 0; l < s.document.layers.size(); ++l) marks.push_back(layer_marks(s.document, l));
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(s.document.cel_slots, c.slots);
        EXPECT_EQ(s.document.frames[c.current + 1], 70U);
        EXPECT_EQ(s.current_frame, c.current + 1);
        ASSERT_EQ(s.undo.size(), 1U);
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(SessionAnimation, AddingStopsAtTheCellLimit) {
    // One layer of 3 x 2 in one frame: a second frame or layer makes 12 cells.
    const std::vector<std::pair<std::string, std::function<std::expected<void, DocumentError>(Session&)>>> edits = {
        {"frame", [](Session& s) { return add_frame(s, false); }},
        {"copied frame", [](Session& s) { return add_frame(s, true); }},
        {"layer", [](Session& s) { return add_layer(s); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Session at = new_session(doc_from_blocks({"A"}));
        // The limit is inclusive: exactly 12 cells pass without a notice, and a limit of 11
        // refuses the same edit.
        at.cell_limit = 12;
        EXPECT_TRUE(edit(at));
        EXPECT_FALSE(at.notice);

        Session past = new_session(doc_from_blocks({"A"}));
        past.cell_limit = 11;
        // A selection is set to show that a refused edit leaves it alone, along with the document
        // and the undo list.
        past.selection = rect_region(0, 0, 1, 1);
        const Document before = clone_document(past.document);
        EXPECT_EQ(edit(past).error(), DocumentError::too_many_cells(12, 11));
        EXPECT_TRUE(same_document(past.document, before));
        EXPECT_TRUE(past.undo.empty());
        EXPECT_TRUE(past.selection);
        ASSERT_TRUE(past.notice);
        EXPECT_EQ(past.notice->kind, NoticeKind::TooManyCells);
        EXPECT_EQ(past.notice->cells, 12U);
    }
}

TEST(SessionAnimation, AddLayerAboveTheCurrentOne) {
    Document d = doc_from_blocks({"AB", "CD", "EF"});
    d.layers[1].depth = 1;
    // The layer above the current one is a group at depth 0. The new layer goes between the two,
    // taking its depth from the current layer but not the group's kind. Its name counts the
    // layers, 3 + 1.
    d.layers[2].kind = LayerKind::OpenGroup;
    Session s = new_session(std::move(d));
    s.current_layer = 1;
    const Document before = clone_document(s.document);
    ASSERT_TRUE(add_layer(s));
    EXPECT_EQ(s.current_layer, 2U);
    const Layer& added = s.document.layers[2];
    EXPECT_EQ(added.name, "Layer 4");
    EXPECT_EQ(added.depth, 1);
    EXPECT_EQ(added.kind, LayerKind::Plain);
    EXPECT_EQ(layer_marks(s.document, 2), "??");
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(SessionAnimation, LayerEntryWritesOnlyChanges) {
    Session s = new_session(doc_from_blocks({"A"}));
    s.selection = rect_region(0, 0, 1, 1);
    Layer entry = clone_layer(s.document.layers[0]);
    // Depth is not among the fields this edit writes, so an entry that differs only there counts
    // as no change and keeps the selection. Index 4 names no layer and is ignored too.
    entry.depth = 3;
    set_layer_entry(s, 0, clone_layer(entry));
    EXPECT_TRUE(s.selection);
    EXPECT_TRUE(s.undo.empty());
    set_layer_entry(s, 4, clone_layer(entry));
    EXPECT_TRUE(s.undo.empty());

    entry.name = "renamed";
    entry.locked = true;
    set_layer_entry(s, 0, std::move(entry));
    EXPECT_EQ(s.document.layers[0].name, "renamed");
    EXPECT_TRUE(s.document.layers[0].locked);
    EXPECT_EQ(s.document.layers[0].depth, 0);
    // A real change drops the selection and records one step, even with two fields changed.
    EXPECT_FALSE(s.selection);
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(SessionAnimation, RelinkJoinsBlocksMovedFrameByFrame) {
    // Frames 0 and 1 (one block) move one place right, last first.
    Session s = new_session(doc_from_blocks({"AABC", "DEEE"}));
    const Document before = clone_document(s.document);
    // Copied before the moves, because relinking needs to know which frames shared a cel in the
    // old order.
    const std::vector<std::uint32_t> old_slots = s.document.cel_slots;
    const std::vector<std::uint64_t> moved{0, 1};
    const auto order = frame_move_order(4, moved, 1);
    ASSERT_TRUE(order);
    // The recording wraps both moves and the relink, so they undo as one step. Frame 1 goes first;
    // moving frame 0 first would shift frame 1 to place 0 and the second move would pick up the
    // wrong frame.
    ASSERT_TRUE(record_edit(s, [&] {
        move_frame(s, 1, 2);
        move_frame(s, 0, 1);
        relink_moved_blocks(s, old_slots, *order);
    }));
    EXPECT_EQ(layer_marks(s.document, 0), "BAAC");
    EXPECT_EQ(layer_marks(s.document, 1), "EDEE");
    // Marks cannot show sharing, so the cels are compared directly. Old neighbours that are still
    // side by side share a cel again. In the second layer the E at frame 0 is now cut off by D and
    // must have its own.
    EXPECT_EQ(slot_cel(s.document, 0, 1), slot_cel(s.document, 0, 2));
    EXPECT_EQ(slot_cel(s.document, 1, 2), slot_cel(s.document, 1, 3));
    EXPECT_NE(slot_cel(s.document, 1, 0), slot_cel(s.document, 1, 2));
    EXPECT_TRUE(validate_document(s.document));
    ASSERT_EQ(s.undo.size(), 1U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

}  // namespace
}  // namespace quillmere::core
