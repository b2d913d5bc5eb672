/*
 * Tests the table that says which cel each layer shows in each frame, through moves, insertions,
 * removals and their reversal. Documents are written as one string per layer and one letter per
 * frame, where equal neighbouring letters are a block sharing one cel. After a change the tests
 * read the letters back with layer_marks and usually run table_sound for the block rule and the
 * numbering. Where a refused edit is compared with a copy made beforehand, the document must be
 * untouched.
 */
#include <gtest/gtest.h>

#include "quillmere_core/document/cel_table.hpp"
#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::doc_from_blocks;
using fixtures::layer_marks;
using fixtures::marked_grid;

// The block rule and the compacted form, the two things every change keeps.
::testing::AssertionResult table_sound(const Document& d) {
    if (auto blocks = check_blocks(d, table_frame_count(d)); !blocks) {
        return ::testing::AssertionFailure() << "block rule broken (" << int(blocks.error().kind) << ")";
    }
    if (!cels_compacted(d)) return ::testing::AssertionFailure() << "cels not compacted";
    return ::testing::AssertionSuccess();
}

// Gives a braced list a vector type and keeps its commas inside parentheses, which the EXPECT_EQ
// macro needs.
std::vector<std::uint32_t> slots(std::initializer_list<std::uint32_t> ids) { return ids; }

TEST(CelTable, MovingAFrameOutOfABlockGivesThePartACopy) {
    Document d = doc_from_blocks({"AAB"});
    Grid a = d.cels[0];
    // Moving the first A behind B splits the block into two runs, which one cel may not serve. The
    // first run keeps cel 0 and the last gets the new cel 2, whose cells are still the shared
    // buffer.
    move_frame_slots(d, 0, 2);
    EXPECT_EQ(layer_marks(d, 0), "ABA");
    EXPECT_EQ(d.cel_slots, slots({0, 1, 2}));
    EXPECT_TRUE(d.cels[2].shares_cells_with(a));  // no cell copied
    EXPECT_TRUE(table_sound(d));
}

TEST(CelTable, RecordedBlocksPutAMoveBackExactly) {
    Document d = doc_from_blocks({"AAB", "CCC", "DEF"});
    // The record has to be taken before the move, while the blocks are whole. AAB and CCC have
    // runs that a move can split; DEF has single frames only and needs no entry.
    std::vector<LayerRuns> record = blocks_across(d, 0, 2);
    // Only layers with a run longer than one frame can be cut.
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].layer, 0u);
    EXPECT_EQ(record[0].first, 0u);
    ASSERT_EQ(record[0].runs.size(), 2u);
    EXPECT_EQ(record[0].runs[0].length, 2u);
    EXPECT_EQ(record[0].runs[1].length, 1u);
    EXPECT_EQ(record[1].layer, 1u);

    move_frame_slots(d, 0, 2);
    // The positions are swapped to undo the move from 0 to 2.
    ASSERT_TRUE(restore_frame_move(d, 2, 0, std::move(record)));
    EXPECT_EQ(layer_marks(d, 0), "AAB");
    EXPECT_EQ(layer_marks(d, 1), "CCC");
    EXPECT_EQ(layer_marks(d, 2), "DEF");
    // Slots run frame by frame, one per layer, and cels are numbered in that order: frame 0 shows
    // A, C, D as 0, 1, 2; frame 1 shows A, C, E as 0, 1, 3; frame 2 shows B, C, F as 4, 1, 5.
    EXPECT_EQ(d.cel_slots, slots({0, 1, 2, 0, 1, 3, 4, 1, 5}));
    EXPECT_EQ(d.cels.size(), 6u);
    EXPECT_TRUE(table_sound(d));
}

TEST(CelTable, RestoreRefusesRunsThatWouldCutABlock) {
    Document d = doc_from_blocks({"AAA"});
    Document before = d;
    // A separate one-frame run in the middle of AAA would leave A on both sides of it.
    std::vector<LayerRuns> cut{{{CelRun{marked_grid(3, 2, 5), 1}}, 0, 1}};
    EXPECT_FALSE(restore_frame_move(d, 1, 1, std::move(cut)));
    EXPECT_TRUE(fixtures::same_document(d, before));

    // Two records name the same layer, which is refused even though each covers the three frames.
    std::vector<LayerRuns> unordered{{{CelRun{marked_grid(3, 2, 5), 3}}, 0, 0},
                                     {{CelRun{marked_grid(3, 2, 5), 3}}, 0, 0}};
    EXPECT_FALSE(restore_frame_move(d, 0, 2, std::move(unordered)));
    // One frame of runs cannot cover a move that spans frames 0 to 2.
    std::vector<LayerRuns> short_of_the_move{{{CelRun{marked_grid(3, 2, 5), 1}}, 0, 0}};
    EXPECT_FALSE(restore_frame_move(d, 0, 2, std::move(short_of_the_move)));
    EXPECT_TRUE(fixtures::same_document(d, before));
}

TEST(CelTable, InsertedFramesJoinBlocksOrStandAlone) {
    struct Case {
        const char* blocks;
        std::uint64_t at;
        NewFrameCelKind kind;
        const char* after;  // nullptr: refused
    };
    // A position equal to the frame count appends, and one beyond it is refused. Joining needs a
    // neighbour on the named side, so WithPrevious fails at 0 and WithNext fails at the end.
    const Case cases[] = {
        {"AA", 1, NewFrameCelKind::New, nullptr},  // would cut the block
        {"AA", 1, NewFrameCelKind::WithPrevious, "AAA"},
        {"AA", 1, NewFrameCelKind::WithNext, "AAA"},
        {"AB", 1, NewFrameCelKind::New, "AZB"},
        {"AB", 1, NewFrameCelKind::WithNext, "ABB"},
        {"AB", 0, NewFrameCelKind::WithPrevious, nullptr},
        {"AB", 2, NewFrameCelKind::WithNext, nullptr},
        {"AB", 2, NewFrameCelKind::WithPrevious, "ABB"},
        {"AB", 0, NewFrameCelKind::WithNext, "AAB"},
        {"AB", 3, NewFrameCelKind::New, nullptr},
    };
    for (const Case& c : cases) {
        Document d = doc_from_blocks({c.blocks});
        Document before = d;
        std::vector<NewFrameCel> entries;
        // The mark 'Z' - 'A' is read back as the letter Z. An entry that joins a block takes its
        // neighbour's cel and so carries an empty grid.
        if (c.kind == NewFrameCelKind::New) entries.push_back(NewFrameCel::fresh(marked_grid(3, 2, 'Z' - 'A')));
        else entries.push_back({c.kind, Grid{}});
        bool done = insert_frame_slots(d, c.at, std::move(entries));
        EXPECT_EQ(done, c.after != nullptr) << c.blocks << " at " << c.at;
        if (!done) {
            EXPECT_TRUE(fixtures::same_document(d, before)) << c.blocks;
            continue;
        }
        // The test keeps the frame list in step with the slots itself, at the same index.
        d.frames.insert(d.frames.begin() + static_cast<std::ptrdiff_t>(c.at), 100);
        EXPECT_EQ(layer_marks(d, 0), c.after);
        EXPECT_TRUE(table_sound(d));
    }
    Document two = doc_from_blocks({"AB", "CD"});
    EXPECT_FALSE(insert_frame_slots(two, 1, {NewFrameCel::with_next()}));  // one entry short
}

TEST(CelTable, RemovedFramesSayHowToComeBack) {
    struct Case {
        const char* blocks;
        std::uint64_t at;
        NewFrameCelKind entry;
        const char* after;
    };
    // The returned entry describes how the frame stood: New for a cel of its own, otherwise the
    // neighbour it shared with. In the middle of AAA both neighbours match and the previous one is
    // named.
    const Case cases[] = {
        {"ABC", 1, NewFrameCelKind::New, "AC"},
        {"AAA", 1, NewFrameCelKind::WithPrevious, "AA"},
        {"AAB", 0, NewFrameCelKind::WithNext, "AB"},
    };
    for (const Case& c : cases) {
        Document d = doc_from_blocks({c.blocks});
        auto entries = remove_frame_slots(d, c.at);
        ASSERT_TRUE(entries) << c.blocks;
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].kind, c.entry) << c.blocks;
        d.frames.erase(d.frames.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(layer_marks(d, 0), c.after);
        EXPECT_TRUE(table_sound(d));
        // Put back where it was, the frame shows what it showed.
        ASSERT_TRUE(insert_frame_slots(d, c.at, std::move(*entries)));
        d.frames.insert(d.frames.begin() + static_cast<std::ptrdiff_t>(c.at), 100);
        EXPECT_EQ(layer_marks(d, 0), c.blocks);
        EXPECT_TRUE(table_sound(d));
    }
    Document d = doc_from_blocks({"AB"});
    EXPECT_FALSE(remove_frame_slots(d, 2));
}

TEST(CelTable, LayerColumnsComeAndGoWithTheirBlocks) {
    Document d = doc_from_blocks({"AAB", "CDD"});
    // The removed column comes back as runs, A for 2 frames and B for 1, in the form
    // insert_layer_slots takes.
    auto runs = remove_layer_slots(d, 0);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].length, 2u);
    EXPECT_EQ((*runs)[1].length, 1u);
    EXPECT_EQ(d.slot_stride, 1u);
    EXPECT_TRUE(table_sound(d));
    ASSERT_TRUE(insert_layer_slots(d, 0, std::move(*runs)));
    d.layers.resize(2);
    EXPECT_EQ(layer_marks(d, 0), "AAB");
    EXPECT_EQ(layer_marks(d, 1), "CDD");
    EXPECT_TRUE(table_sound(d));

    Document one = doc_from_blocks({"AB"});
    EXPECT_FALSE(remove_layer_slots(one, 0));  // the last layer stays

    Document three = doc_from_blocks({"ABC"});
    // The runs must add up to the three frames exactly, and 2 + 2 is 4. Below, 3 + 0 adds up but
    // an empty run is refused too, as are a position past the end and a list without runs.
    EXPECT_FALSE(insert_layer_slots(three, 0, {CelRun{marked_grid(3, 2, 9), 2}, CelRun{marked_grid(3, 2, 9), 2}}));
    EXPECT_FALSE(insert_layer_slots(three, 0, {CelRun{marked_grid(3, 2, 9), 3}, CelRun{marked_grid(3, 2, 9), 0}}));
    EXPECT_FALSE(insert_layer_slots(three, 2, {CelRun{marked_grid(3, 2, 9), 3}}));
    EXPECT_FALSE(insert_layer_slots(three, 0, {}));
    // Position 1 is just after the only layer, so this appends, and 2 + 1 fills the three frames.
    EXPECT_TRUE(insert_layer_slots(three, 1, {CelRun{marked_grid(3, 2, 9), 2}, CelRun{marked_grid(3, 2, 10), 1}}));
    EXPECT_TRUE(table_sound(three));
}

TEST(CelTable, BlockCheckFindsEveryBreak) {
    struct Case {
        std::vector<std::string> layers;
        std::optional<DocumentErrorKind> error;
    };
    const Case cases[] = {
        {{"AAB", "CCD"}, std::nullopt},
        {{"ABA"}, DocumentErrorKind::BadBlocks},        // a cel in two runs of a layer
        {{"AB", "AC"}, DocumentErrorKind::BadBlocks},   // one cel in two layers
    };
    for (const Case& c : cases) {
        Document d = doc_from_blocks(c.layers);
        auto result = check_blocks(d, d.frames.size());
        EXPECT_EQ(result.has_value(), !c.error);
        if (c.error && !result) {
            EXPECT_EQ(result.error().kind, *c.error);
        }
    }
    // A cel that no slot uses breaks the rule, and so does a slot that names a cel beyond the
    // list. A table too short for the asked frame count is reported as CelCount instead.
    Document unused = doc_from_blocks({"AB"});
    unused.cels.push_back(marked_grid(3, 2, 7));
    EXPECT_EQ(check_blocks(unused, 2).error().kind, DocumentErrorKind::BadBlocks);
    Document missing = doc_from_blocks({"AB"});
    missing.cel_slots[1] = 9;
    EXPECT_EQ(check_blocks(missing, 2).error().kind, DocumentErrorKind::BadBlocks);
    Document short_table = doc_from_blocks({"AB"});
    EXPECT_EQ(check_blocks(short_table, 3).error().kind, DocumentErrorKind::CelCount);
}

TEST(CelTable, BlockQueriesNeedWholeRuns) {
    Document d = doc_from_blocks({"AAAB"});
    // The range widens to the whole blocks it touches: frame 1 lies in AAA, so 1..1 becomes 0..2.
    // A layer that does not exist leaves the range as given.
    EXPECT_EQ(block_span(d, 0, 1, 1), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
    EXPECT_EQ(block_span(d, 0, 3, 3), (std::pair<std::uint64_t, std::uint64_t>{3, 3}));
    EXPECT_EQ(block_span(d, 5, 1, 2), (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
    // Refused in turn: a range that starts inside the A block, a reversed one, and one past the
    // last frame.
    EXPECT_FALSE(block_cels(d, 0, 1, 2));
    EXPECT_FALSE(block_cels(d, 0, 2, 1));
    EXPECT_FALSE(block_cels(d, 0, 0, 4));
    auto whole = block_cels(d, 0, 0, 2);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 1u);
    EXPECT_EQ((*whole)[0].length, 3u);
    EXPECT_TRUE((*whole)[0].grid.shares_cells_with(d.cels[0]));
    // Each pair is a run's length and its cel: A for three frames with cel 0, then B for one with
    // cel 1.
    EXPECT_EQ(layer_runs(d, 0, 0, 3), (std::vector<RunPair>{{3, 0}, {1, 1}}));
}

TEST(CelTable, CompactionNumbersCelsByFirstAppearance) {
    Document d = doc_from_blocks({"AB"});
    std::swap(d.cel_slots[0], d.cel_slots[1]);  // slots [B, A]
    // The result is indexed by the old cel numbers and holds a value only where a cel was dropped.
    // Both cels are in use here, so they are just renumbered.
    ReleasedCels released = compact_cels(d);
    EXPECT_EQ(d.cel_slots, slots({0, 1}));
    EXPECT_EQ(layer_marks(d, 0), "BA");
    EXPECT_TRUE(std::none_of(released.begin(), released.end(), [](const auto& c) { return c.has_value(); }));

    Document extra = doc_from_blocks({"AB"});
    extra.cels.push_back(marked_grid(3, 2, 7));
    released = compact_cels(extra);
    ASSERT_EQ(released.size(), 3u);
    EXPECT_TRUE(released[2].has_value());  // the unused cel comes back
    EXPECT_TRUE(table_sound(extra));
}

TEST(CelTable, ColumnMovesAndPermutationsKeepTheRule) {
    Document d = doc_from_blocks({"AAB", "CDD", "EEE"});
    move_layer_slots(d, 0, 2);
    EXPECT_EQ(layer_marks(d, 0), "CDD");
    EXPECT_EQ(layer_marks(d, 2), "AAB");
    EXPECT_TRUE(table_sound(d));
    // Entry i names the old column that goes to place i: the columns CDD, EEE, AAB become EEE,
    // AAB, CDD. A cycle of three is used because reading the order the other way round would give
    // a different result.
    const std::uint64_t order[] = {1, 2, 0};
    permute_layer_slots(d, order);
    EXPECT_EQ(layer_marks(d, 0), "EEE");
    EXPECT_EQ(layer_marks(d, 1), "AAB");
    EXPECT_EQ(layer_marks(d, 2), "CDD");
    EXPECT_TRUE(table_sound(d));
}

TEST(CelTable, CelLookupStaysInsideTheTable) {
    Document d = doc_from_blocks({"AB", "CD"});
    EXPECT_NE(cel_at(d, 1, 1), nullptr);
    // Both indices need their own bound: layer 2 of frame 0 would be flat slot 0 * 2 + 2, which
    // exists but belongs to frame 1.
    EXPECT_EQ(cel_at(d, 2, 0), nullptr);
    EXPECT_EQ(cel_at(d, 0, 2), nullptr);
    // Slot 3 is layer 1 of frame 1. The lookup must give null both when it names a cel beyond the
    // list and when the slot itself is gone.
    d.cel_slots[3] = 40;
    EXPECT_EQ(cel_at(d, 1, 1), nullptr);
    d.cel_slots.pop_back();
    EXPECT_EQ(cel_at(d, 1, 1), nullptr);
}

}  // namespace
}  // namespace quillmere::core
