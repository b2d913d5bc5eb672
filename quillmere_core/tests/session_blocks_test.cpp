/*
 * Checks the edits on a layer's timeline, where neighbouring frames that share one cel form a
 * block. A layer is written as a string with one letter per frame, built into a session by
 * blocks_session and read back by block_shape, so a case is a string before, an edit and a string
 * after. An applied edit must clear the selection and be undone in one step; a refused one must
 * leave document, selection and undo list as they were. Further tests cover locked layers, merging
 * by content, frames inserted by extending, and drags that gather several edits.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// As doc_from_blocks, but a lower-case letter names an empty cel.
Session blocks_session(const std::vector<std::string>& layers) {
    Document d = doc_from_blocks(layers);
    for (std::uint64_t l = 0; l < layers.size(); ++l) {
        for (std::uint64_t f = 0; f < layers[l].size(); ++f) {
            // The new grid replaces the content of the cel, not the frame's link to it. "aa"
            // therefore stays one block of two frames, with its shared cel emptied twice.
            if (std::islower(static_cast<unsigned char>(layers[l][f]))) *cel_at_mut(d, l, f) = new_grid(d.width, d.height);
        }
    }
    return new_session(std::move(d));
}

// The layer's marks ('?' for an empty cel) with a bar between blocks.
std::string block_shape(const Document& d, std::uint64_t layer) {
    const std::string marks = layer_marks(d, layer);
    std::string out;
    for (std::uint64_t f = 0; f < marks.size(); ++f) {
        // The bar follows the cel a frame points to, not its mark. Three frames sharing one cel
        // give "AAA", while three separate copies of the same drawing give "A|A|A".
        if (f > 0 && slot_cel(d, layer, f) != slot_cel(d, layer, f - 1)) out += '|';
        out += marks[f];
    }
    return out;
}

// One edit on a single layer. The edit returns whether it changed anything, and that must agree
// with whether a result is given.
struct BlockCase {
    std::string name;
    std::string layer;
    std::function<bool(Session&)> edit;
    std::string after;  // empty: refused
};

TEST(SessionBlocks, EditsOfOneLayersBlocks) {
    // The numbers after the layer are a frame inside the block and then the block's new first
    // frame; stretch_block adds the new length and move_block a flag for copying. Moving "AAb" to
    // start 1 covers frames 1 and 2 and leaves frame 0 empty. Start 2 would need a fourth frame
    // and is refused. Frames with content are not overwritten, but empty ones give way.
    const std::vector<BlockCase> cases = {
        {"move one right onto an empty frame", "AAb", [](Session& s) { return move_block(s, 0, 1, 1, false); }, "?|AA"},
        {"move back left", "aBB", [](Session& s) { return move_block(s, 0, 2, 0, false); }, "BB|?"},
        {"move onto content", "AAB", [](Session& s) { return move_block(s, 0, 0, 1, false); }, ""},
        {"move past the end", "AAb", [](Session& s) { return move_block(s, 0, 0, 2, false); }, ""},
        {"move to where it is", "AAb", [](Session& s) { return move_block(s, 0, 0, 0, false); }, ""},
        {"copy onto itself", "AAbc", [](Session& s) { return move_block(s, 0, 0, 1, true); }, ""},
        {"copy elsewhere", "AAbc", [](Session& s) { return move_block(s, 0, 0, 2, true); }, "AA|AA"},
        {"stretch shorter", "AAA", [](Session& s) { return stretch_block(s, 0, 1, 0, 1); }, "A|?|?"},
        {"stretch over an empty frame", "Ab", [](Session& s) { return stretch_block(s, 0, 0, 0, 2); }, "AA"},
        {"stretch to nothing", "AA", [](Session& s) { return stretch_block(s, 0, 0, 0, 0); }, ""},
        {"stretch to itself", "AAb", [](Session& s) { return stretch_block(s, 0, 0, 0, 2); }, ""},
        {"clear three frames", "AAAB", [](Session& s) { return clear_block(s, 0, 2); }, "?|?|?|B"},
        {"clear an empty frame", "aB", [](Session& s) { return clear_block(s, 0, 0); }, ""},
        {"clear two empty frames", "aaB", [](Session& s) { return clear_block(s, 0, 0); }, "?|?|B"},
        {"split at the first frame", "AAA", [](Session& s) { return split_block(s, 0, 0); }, ""},
        {"split at the third of five", "AAAAA", [](Session& s) { return split_block(s, 0, 2); }, "AA|AAA"},
        {"unique in the middle", "AAA", [](Session& s) { return make_frame_unique(s, 0, 1); }, "A|A|A"},
        {"unique at the first", "AAA", [](Session& s) { return make_frame_unique(s, 0, 0); }, "A|AA"},
        {"unique at the last", "AAA", [](Session& s) { return make_frame_unique(s, 0, 2); }, "AA|A"},
        {"unique alone", "AB", [](Session& s) { return make_frame_unique(s, 0, 0); }, ""},
        {"extend over an empty frame", "Ab", [](Session& s) { return *extend_block(s, 0, 0); }, "AA"},
        {"merge with no identical neighbours", "AAB", [](Session& s) { return merge_identical_frames(s, 0); }, ""},
        {"empty cels never merge", "abC", [](Session& s) { return merge_identical_frames(s, 0); }, ""},
        {"outside the drawing", "AA", [](Session& s) { return move_block(s, 0, 5, 0, false); }, ""},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = blocks_session({c.layer});
        // The selection is here to be watched: it must be gone after an applied edit and still
        // there after a refused one.
        s.selection = rect_region(0, 0, 1, 1);
        const Document before = clone_document(s.document);
        const bool changed = c.edit(s);
        if (c.after.empty()) {
            EXPECT_FALSE(changed);
            EXPECT_TRUE(same_document(s.document, before));
            EXPECT_TRUE(s.undo.empty());
            EXPECT_TRUE(s.selection);
            continue;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(block_shape(s.document, 0), c.after);
        EXPECT_FALSE(s.selection);
        ASSERT_EQ(s.undo.size(), 1U);
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(SessionBlocks, LockedLayersAndGroupsAreLeftAlone) {
    Session s = blocks_session({"AAb", "CCd", "EEf"});
    s.document.layers[0].locked = true;
    // Layer 1 is not locked itself. Its depth puts it inside the group at layer 2, and that
    // group's lock has to reach it.
    s.document.layers[1].depth = 1;
    s.document.layers[2].kind = LayerKind::OpenGroup;
    s.document.layers[2].locked = true;
    const Document before = clone_document(s.document);
    for (std::uint64_t layer : {0U, 1U, 2U}) {
        SCOPED_TRACE(layer);
        EXPECT_FALSE(editable_block_at(s.document, layer, 0));
        // The block is still found for reading; what the lock takes away is the right to edit it.
        EXPECT_TRUE(block_at(s.document, layer, 0));
        // On a free layer this same move succeeds, as in the first case of the table, so the
        // refusal comes from the lock or the group.
        EXPECT_FALSE(move_block(s, layer, 0, 1, false));
        EXPECT_FALSE(split_block(s, layer, 1));
        // Being locked is not an error: the result holds a value, and that value is false.
        EXPECT_FALSE(*extend_block(s, layer, 0));
        EXPECT_FALSE(merge_identical_frames(s, layer));
    }
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_TRUE(s.undo.empty());
}

TEST(SessionBlocks, MergeJoinsIdenticalDrawings) {
    Session s = blocks_session({"ABCD"});
    // B and D get A's drawing, D in a buffer of its own.
    *cel_at_mut(s.document, 0, 1) = *cel_at(s.document, 0, 0);
    *cel_at_mut(s.document, 0, 3) = marked_grid(3, 2, 0);
    *cel_at_mut(s.document, 0, 2) = marked_grid(3, 2, 0);
    const Document before = clone_document(s.document);
    // All four frames now hold equal drawings in separate cels, frame 1 by assignment and frames 2
    // and 3 as grids built anew. Merging must compare the content, since comparing buffers would
    // leave some of them apart.
    EXPECT_TRUE(merge_identical_frames(s, 0));
    EXPECT_EQ(block_shape(s.document, 0), "AAAA");
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));

    // The two equal drawings at frames 0 and 3 have the A block between them. Merging joins
    // neighbours, so there is nothing to do.
    Session apart = blocks_session({"BAAB"});
    *cel_at_mut(apart.document, 0, 3) = marked_grid(3, 2, 1);
    EXPECT_FALSE(merge_identical_frames(apart, 0));
}

TEST(SessionBlocks, ExtendAtTheEndInsertsAFrame) {
    Session s = blocks_session({"AA", "BC", "DD"});
    // Unequal durations show where the inserted frame gets its own: it repeats the 80 of the last
    // frame of the extended block.
    s.document.frames = {100, 80};
    s.current_frame = 1;
    const Document before = clone_document(s.document);
    ASSERT_EQ(extend_block(s, 0, 0), true);
    EXPECT_EQ(block_shape(s.document, 0), "AAA");
    // The new frame belongs to the whole drawing, so the other layers get an empty cel there
    // instead of a longer block.
    EXPECT_EQ(block_shape(s.document, 1), "B|C|?");
    EXPECT_EQ(block_shape(s.document, 2), "DD|?");
    EXPECT_EQ(s.document.frames, (std::vector<std::uint32_t>{100, 80, 80}));
    // The insertion is at index 2, behind the current frame 1, so that index stays.
    EXPECT_EQ(s.current_frame, 1U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));

    // Inside the drawing, a frame at or after the insertion moves with it.
    Session mid = blocks_session({"AAB"});
    // The insertion is again at index 2. The current frame stood there showing B, and must become
    // 3 to go on showing it.
    mid.current_frame = 2;
    ASSERT_EQ(extend_block(mid, 0, 0), true);
    EXPECT_EQ(block_shape(mid.document, 0), "AAA|B");
    EXPECT_EQ(mid.current_frame, 3U);

    Session past = blocks_session({"AA"});
    past.cell_limit = 12;  // 1 x 3 frames x 3 x 2 = 18
    const Document unchanged = clone_document(past.document);
    // Here the refusal is an error and not a plain false, because the block could be edited but
    // the drawing would grow past its limit.
    EXPECT_EQ(extend_block(past, 0, 0).error(), DocumentError::too_many_cells(18, 12));
    EXPECT_TRUE(same_document(past.document, unchanged));
    ASSERT_TRUE(past.notice);
    EXPECT_EQ(past.notice->kind, NoticeKind::TooManyCells);
}

TEST(SessionBlocks, ADragIsOneUndoStep) {
    Session s = blocks_session({"AAbcd"});
    const Document before = clone_document(s.document);
    begin_block_drag(s);
    // The block goes from frames 0 and 1 to 1 and 2, then to 2 and 3, and the stretch to length 3
    // from start 2 takes in frame 4. Each call has to name a frame the block covers at that
    // moment.
    EXPECT_TRUE(move_block(s, 0, 0, 1, false));
    EXPECT_TRUE(move_block(s, 0, 1, 2, false));
    EXPECT_TRUE(stretch_block(s, 0, 2, 2, 3));
    EXPECT_EQ(block_shape(s.document, 0), "?|?|AAA");
    // The changes already show in the document, but the undo step is held back until the drag is
    // settled.
    EXPECT_TRUE(s.undo.empty());
    settle_pending(s);
    ASSERT_EQ(s.undo.size(), 1U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

}  // namespace
}  // namespace quillmere::core
