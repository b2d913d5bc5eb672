/*
 * Checks what dragging in the timeline grid does to a document: moving frames, layers, blocks and
 * keys, and stretching a block's edge. The earlier tests call the drop arithmetic and the edits
 * directly on small documents written as strings, one string per layer and one letter per frame.
 * The later ones go through the toolkit's drag slot, where a payload is set in one UI frame and
 * read by the grid in that frame or a later one. Payloads for the slot carry the session's change
 * count, which ties a drag to the document state it began on.
 */
#include "quillmere_app/animation/drag.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/panel.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::doc_from_blocks;
using core::fixtures::layer_marks;
using Frames = std::vector<std::uint64_t>;

// The strings run from the bottom layer up, so the first one is layer 0.
core::Session session_of(std::vector<std::string> layers) {
    return core::new_session(doc_from_blocks(std::move(layers)));
}

// A layer whose cels named by the letters hold nothing.
core::Session with_empty_cels(std::string layer, std::string empty) {
    // The document has this one layer, so a letter's position in the string also serves as the
    // index into cel_slots. Each letter in empty must occur in layer, since a failed find would
    // index far out of range. For a repeated letter, find gives the first position.
    core::Document d = doc_from_blocks({layer});
    for (char c : empty) {
        const auto at = layer.find(c);
        d.cels[d.cel_slots[at]] = core::new_grid(d.width, d.height);
    }
    return core::new_session(std::move(d));
}

// ---- Frames ----------------------------------------------------------------

TEST(FramesDrop, MovesThePickedFramesAsOneStepAndKeepsThemPicked) {
    struct Case {
        const char* name;
        std::string before;
        Frames frames;
        std::uint64_t gap;
        std::uint64_t current_before;
        std::string after;
        std::uint64_t current_after;
        std::optional<Frames> picked;  // none: no selection stored
    };
    // Gaps are numbered before the move, from 0 at the front to the frame count at the end. In the
    // second case gap 6 has both picked frames before it, so they land from 6 - 2 = 4 on and are
    // picked as 4 and 5. The current frame follows its drawing: in the first case E goes from 4 to
    // 1.
    const Case cases[] = {
        {"a run to the front", "ABCDEFGHIJ", {3, 4, 5}, 0, 4, "DEFABCGHIJ", 1, Frames{0, 1, 2}},
        {"frames apart to the end, the moves running from the last", "ABCDEF", {1, 4}, 6, 0, "ACDFBE", 0,
         Frames{4, 5}},
        {"one frame leaves nothing picked", "ABCD", {0}, 3, 0, "BCAD", 2, std::nullopt},
        {"a frame past the last moves nothing but is picked", "ABCDEF", {2, 12}, 0, 0, "ABCDEF", 0, Frames{0, 1}},
    };
    for (const Case& c : cases) {
        core::Session s = session_of({c.before});
        s.current_frame = c.current_before;
        TimelineState state;
        // Playback starts out running so that the check below proves the edit stopped it.
        state.playing = PlayClock{};
        const std::size_t steps = s.undo.size();
        frame_range_edit(s, state, c.frames, c.gap);
        EXPECT_EQ(layer_marks(s.document, 0), c.after) << c.name;
        EXPECT_EQ(s.current_frame, c.current_after) << c.name;
        EXPECT_FALSE(state.playing) << c.name;
        if (c.picked) {
            ASSERT_TRUE(state.selection) << c.name;
            EXPECT_EQ(state.selection->frames, *c.picked) << c.name;
        } else {
            EXPECT_FALSE(state.selection) << c.name;
        }
        // The case that moves nothing is left out, as it has no step to take back. For the others
        // a single undo must restore the whole order, however many frames moved.
        if (c.after != c.before) {
            EXPECT_EQ(s.undo.size(), steps + 1) << c.name;
            ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped) << c.name;
            EXPECT_EQ(layer_marks(s.document, 0), c.before) << c.name;
        }
    }
}

TEST(FramesDrop, ADropInPlaceChangesNothingAtAll) {
    // Frames 3 to 5 have gap 3 at their left edge and gap 6 at their right, with 4 and 5 inside
    // the run. Each of these gives landing frame 3 once the picked frames before the gap are taken
    // off, for example 6 - 3. The selection and the playback must survive too, not just the
    // drawings.
    for (std::uint64_t gap = 3; gap <= 6; ++gap) {
        core::Session s = session_of({"ABCDEFGHIJ"});
        s.current_frame = 5;
        TimelineState state;
        state.playing = PlayClock{};
        set_picked_frames(state.selection, {3, 4, 5}, 5, frame_change_count(s));
        const auto before = state.selection;
        EXPECT_TRUE(drop_in_place(Frames{3, 4, 5}, gap));
        frame_range_edit(s, state, {3, 4, 5}, gap);
        EXPECT_EQ(layer_marks(s.document, 0), "ABCDEFGHIJ") << gap;
        EXPECT_EQ(state.selection, before) << gap;
        EXPECT_TRUE(state.playing) << gap;
    }
    EXPECT_FALSE(drop_in_place(Frames{3, 5}, 4)) << "frames with a hole close it";
}

TEST(FramesDrop, GapsAndFramesUnderThePointer) {
    GridLayout layout;
    layout.origin = {10, 0};
    layout.frames = 6;
    layout.column_width = 40;
    // Columns begin 266 points right of the layout's origin. A gap is the nearest column edge: 59
    // / 40 = 1.475 gives 1 and 60 / 40 = 1.5 gives 2. The frame under the pointer is rounded down
    // instead, so 79 / 40 = 1.975 is still frame 1.
    EXPECT_EQ(frame_gap(layout, 10 + 266 + 59), 1u);
    EXPECT_EQ(frame_gap(layout, 10 + 266 + 60), 2u) << "halves away from zero";
    EXPECT_EQ(frame_gap(layout, 0), 0u);
    // Far to the right the gap stops at 6, the count of frames, while the frame stops at 5, the
    // last index.
    EXPECT_EQ(frame_gap(layout, 5000), 6u);
    EXPECT_EQ(frame_under(layout, 10 + 266 + 79), 1u);
    EXPECT_EQ(frame_under(layout, 5000), 5u);
    EXPECT_EQ(frame_under(layout, 0), 0u);
    EXPECT_EQ(drop_destination(Frames{1, 4}, 6), 4u);
}

// ---- Layers ----------------------------------------------------------------

TEST(LayerDrop, TheNearestGapWinsWithTiesToTheUpperEdge) {
    const core::Document d = doc_from_blocks({"A", "B", "C"});
    GridLayout layout;
    // Rows run from the top layer down while gaps count from the bottom, so the top edge is gap 3
    // and the bottom edge gap 0.
    layout.rows = {LayerRow{2}, LayerRow{1}, LayerRow{0}};
    struct Case {
        float y;
        std::uint64_t gap;
        float line;
    };
    // The edges lie at 40, 70, 100 and 130. A pointer at 85 is 15 from both 70 and 100 and takes
    // the upper one, as 115 does between 100 and 130. Past the last row the bottom edge still
    // applies.
    const Case cases[] = {{41, 3, 40}, {85, 2, 70}, {115, 1, 100}, {124, 0, 130}, {500, 0, 130}};
    for (const Case& c : cases) {
        const auto [gap, line] = layer_drop_gap(layout, d.layers, c.y);
        EXPECT_EQ(gap, c.gap) << c.y;
        EXPECT_EQ(line, c.line) << c.y;
    }
    // With no rows there is still an answer: gap 0, with its line where the first row would begin.
    layout.rows.clear();
    EXPECT_EQ(layer_drop_gap(layout, d.layers, 80), (std::pair<std::uint64_t, float>{0, 40}));
}

TEST(LayerDrop, TheBottomGapGoesUnderTheLastShownSubtree) {
    core::Document d = doc_from_blocks({"A", "B", "C"});
    d.layers[0].depth = 1;
    d.layers[1].kind = core::LayerKind::ClosedGroup;
    GridLayout layout;
    // Layer 0 is a member of the closed group 1 and has no row. The gap under the last row must be
    // 0, since 1 would put the dropped layer between the group and its hidden member.
    layout.rows = {LayerRow{2}, LayerRow{1}};
    EXPECT_EQ(layer_drop_gap(layout, d.layers, 200).first, 0u);
}

TEST(LayerDrop, TargetsCountWithoutTheDraggedSubtree) {
    core::Session s = session_of({"A", "B", "C", "D"});
    s.document.layers[0].depth = 1;
    s.document.layers[1].kind = core::LayerKind::OpenGroup;
    // The group 1 with its member 0 dropped into its own subtree lands in place.
    const auto inside = layer_drop_target(s, 1, 1, 0);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->gap, 0u);
    // The dragged subtree is layers 0 and 1, both below gap 4, so the target is 4 - 2 = 2. The
    // wanted depth of 7 is more than that place allows.
    const auto top = layer_drop_target(s, 1, 4, 7);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->gap, 2u);
    const auto range = core::drop_depth_range(s.document, 1, 2);
    ASSERT_TRUE(range);
    EXPECT_EQ(top->depth, range->second) << "the depth clamped into what the drawing allows";
    EXPECT_EQ(drop_depth_at(113, 0), 0u);
    EXPECT_EQ(drop_depth_at(132, 0), 2u);
    EXPECT_EQ(drop_depth_at(50, 0), 0u);
}

TEST(LayerDrop, TheDroppedLayerBecomesCurrentAndKeepsItsUnfoldedTracks) {
    core::Session s = session_of({"A", "B", "C"});
    TimelineState state;
    state.unfolded_tracks = {0};
    state.playing = PlayClock{};
    // Gap 3 is counted with the dragged layer still in place and becomes 2 without it. drop_layer
    // takes this second count, so the target's gap is passed on and not the raw one.
    const auto target = layer_drop_target(s, 0, 3, 0);
    ASSERT_TRUE(target);
    drop_layer(s, state, 0, target->gap, target->depth);
    EXPECT_EQ(layer_marks(s.document, 2), "A");
    EXPECT_EQ(s.current_layer, 2u);
    // Unfolded tracks are stored by layer index, so the entry must move from 0 to 2 or another
    // layer would appear unfolded.
    EXPECT_EQ(state.unfolded_tracks, (std::set<std::uint64_t>{2}));
    EXPECT_FALSE(state.playing);
}

// ---- Blocks and keys -------------------------------------------------------

TEST(BlockDrop, MovesAndCopiesGoOnlyOverEmptyCels) {
    const core::Session s = with_empty_cels("ABBCDE", "CD");
    struct Case {
        const char* name;
        std::uint64_t start, length, to;
        bool copy, allowed;
    };
    // Frames 3 and 4 are empty, 1 and 2 are the block B, and 0 and 5 are drawn. Moving B to 2
    // covers 2 and 3, which is fine because the move vacates frame 2. A copy leaves the original
    // there, so the same target is refused.
    const Case cases[] = {
        {"a move over empty cels", 1, 2, 2, false, true},
        {"a move onto a drawn frame", 1, 2, 4, false, false},
        {"a copy over its own frames", 1, 2, 2, true, false},
        {"a copy over empty cels", 0, 1, 3, true, true},
        {"past the last frame", 4, 2, 5, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block_move_allowed(s.document, 0, c.start, c.length, c.to, c.copy), c.allowed) << c.name;
    // The start is the pointer's frame less the offset at which the block was grabbed, here 7 - 2
    // = 5. It is held between 0 and the last start that fits, 10 - 3 = 7 for a block of three in
    // ten frames.
    EXPECT_EQ(moved_block_start(7, 2, 10, 3), 5u);
    EXPECT_EQ(moved_block_start(1, 2, 10, 3), 0u);
    EXPECT_EQ(moved_block_start(9, 0, 10, 3), 7u);
}

TEST(BlockDrop, AStretchStopsBeforeADrawnFrameAndNeverShrinksPastOne) {
    const core::Session s = with_empty_cels("ABCDEF", "BCE");
    using Reach = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    // Results are a start and a length. Frame 3 is drawn, so stretching the end of block 0 towards
    // 5 covers frames 0 to 2. Pulling the start of block 3 towards 0 stops at 1, after drawn frame
    // 0, giving frames 1 to 3. Dragging an edge past the other one leaves a single frame, and a
    // start beyond the last frame gives no block.
    EXPECT_EQ(stretched_block(s.document, 0, end_edge, 0, 5), (Reach{{0, 3}}));
    EXPECT_EQ(stretched_block(s.document, 0, end_edge, 0, 0), (Reach{{0, 1}}));
    EXPECT_EQ(stretched_block(s.document, 0, start_edge, 3, 0), (Reach{{1, 3}}));
    EXPECT_EQ(stretched_block(s.document, 0, start_edge, 3, 5), (Reach{{3, 1}}));
    EXPECT_EQ(stretched_block(s.document, 0, end_edge, 9, 5), std::nullopt);
}

TEST(KeyDrop, AKeyStopsShortOfItsNeighbours) {
    const std::vector<core::ParamKey> keys{{2, std::int32_t{0}}, {5, std::int32_t{1}}, {9, std::int32_t{2}}};
    // Keys must keep their order and never share a frame, so the key at 5 stays within 3 to 8,
    // between its neighbours at 2 and 9. The first and last keys are bounded by 0 and the given
    // last frame, 20. A frame that holds no key gives nothing to drag.
    EXPECT_EQ(key_drag_frame(keys, 5, 12, 20), 8u);
    EXPECT_EQ(key_drag_frame(keys, 5, 0, 20), 3u);
    EXPECT_EQ(key_drag_frame(keys, 9, 40, 20), 20u);
    EXPECT_EQ(key_drag_frame(keys, 2, 0, 20), 0u);
    EXPECT_EQ(key_drag_frame(keys, 4, 0, 20), std::nullopt);
}

TEST(Payloads, EveryPayloadReadsBackAsItself) {
    // The numbers within each payload differ from one another, so two swapped fields would show up
    // in the comparison.
    const TimelinePayload payloads[] = {FramesDrag{{1, 2, 7}, 9}, LayerDrag{3, 4},
                                        BlockDrag{block_stretch, start_edge, 1, 2, 3, 4, 5},
                                        KeyDrag{effect_key_drag, 2, 1, 3, 4, 5, 6}};
    for (const TimelinePayload& p : payloads) EXPECT_EQ(decode_payload(encode_payload(p)), p);
    EXPECT_FALSE(decode_payload(std::vector<std::uint64_t>{2, 300, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(decode_payload(std::vector<std::uint64_t>{9}));
}

// ---- The drops in the toolkit's slot ------------------------------------------

// A sheet of ten 40-point columns at the screen's corner.
GridLayout sheet(std::size_t layers) {
    GridLayout layout;
    // The index is tested before it is lowered, so the unsigned counter ends after 0 and zero
    // layers give no rows.
    for (std::size_t i = layers; i-- > 0;) layout.rows.push_back(LayerRow{i});
    layout.viewport = {{0, 0}, {800, 600}};
    layout.frames = 10;
    layout.column_width = 40;
    return layout;
}

// Sets the payload with the button down, then releases it at (x, y).
void drop_at(testing::HeadlessUi& ui, const TimelinePayload& payload, float x, float y, core::Session& s,
             TimelineState& state, const GridLayout& layout) {
    ui.pointer(x, y);
    ui.primary(true);
    ui.frame([&] { set_drag_payload(payload); });
    // The button goes up between the two frames, so the second one sees the release with the
    // payload already in the slot.
    ui.primary(false);
    ui::RecordingPainter painter;
    ui.frame([&] { grid_drags(painter, layout, s, state); });
}

TEST(SlotDrops, AStalePayloadDropsNothing) {
    testing::HeadlessUi ui;
    const GridLayout layout = sheet(1);
    const float gap_zero = 266;
    {
        core::Session s = session_of({"ABCDEFGHIJ"});
        TimelineState state;
        // A count one off from the session's stands for a document that changed during the drag.
        // The same drop with the matching count follows each time, which shows that the count
        // alone held the first one back.
        drop_at(ui, FramesDrag{{3, 4, 5}, change_count(s) + 1}, gap_zero, 50, s, state, layout);
        EXPECT_EQ(layer_marks(s.document, 0), "ABCDEFGHIJ");
        drop_at(ui, FramesDrag{{3, 4, 5}, change_count(s)}, gap_zero, 50, s, state, layout);
        EXPECT_EQ(layer_marks(s.document, 0), "DEFABCGHIJ");
    }
    {
        core::Session s = session_of({"A", "B", "C"});
        TimelineState state;
        drop_at(ui, LayerDrag{0, change_count(s) + 1}, 150, 41, s, state, sheet(3));
        EXPECT_EQ(layer_marks(s.document, 0), "A");
        drop_at(ui, LayerDrag{0, change_count(s)}, 150, 41, s, state, sheet(3));
        EXPECT_EQ(layer_marks(s.document, 2), "A");
    }
    {
        core::Session s = with_empty_cels("ABCDEFGHIJ", "CDEFGHIJ");
        TimelineState state;
        // The middle of column 4, so rounding at a column's edge cannot affect the result.
        const float frame_four = 266 + 4 * 40 + 20;
        drop_at(ui, BlockDrag{block_move, end_edge, 0, 0, change_count(s) + 1, 0, 1}, frame_four, 50, s, state,
                layout);
        EXPECT_TRUE(core::fixtures::cell_at(s, 0, 0, 0, 0)->is_filled());
        drop_at(ui, BlockDrag{block_move, end_edge, 0, 0, change_count(s), 0, 1}, frame_four, 50, s, state, layout);
        EXPECT_FALSE(core::fixtures::cell_at(s, 0, 0, 0, 0)->is_filled());
        EXPECT_TRUE(core::fixtures::cell_at(s, 0, 4, 0, 0)->is_filled());
    }
}

TEST(SlotDrops, AStretchGrowsLiveAndAStaleOneEnds) {
    testing::HeadlessUi ui;
    core::Session s = with_empty_cels("ABCDEFGHIJ", "BC");
    TimelineState state;
    const GridLayout layout = sheet(1);
    ui::RecordingPainter painter;
    // The pointer is over frame 8, but the stretch may cover just the empty frames 1 and 2.
    ui.pointer(266 + 8 * 40 + 20, 50);
    ui.primary(true);
    ui.frame([&] {
        set_drag_payload(BlockDrag{block_stretch, end_edge, 0, 0, change_count(s), 0, 1});
        grid_drags(painter, layout, s, state);
    });
    EXPECT_EQ(core::block_at(s.document, 0, 0), (core::Block{0, 3})) << "stops before the drawn frame 3";
    EXPECT_TRUE(state.block_drag_open);
    const auto back = drag_payload();
    ASSERT_TRUE(back);
    // The stretch edits the document and so raises the change count itself. The payload must be
    // renewed with the new count, or the next frame would take the drag for a stale one.
    EXPECT_EQ(payload_change_count(*back), change_count(s));
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);  // an undo during the drag ends it
    // The undo altered the count behind the payload's back, so this frame must clear the slot
    // although the button is still down.
    ui.frame([&] { grid_drags(painter, layout, s, state); });
    EXPECT_FALSE(drag_payload());
    ui.primary(false);
    ui.frame([] {});
}

TEST(SlotDrops, ReleasingAStretchEndsItAsOneUndoStep) {
    testing::HeadlessUi ui;
    core::Session s = with_empty_cels("ABCDEFGHIJ", "BCDE");
    TimelineState state;
    const GridLayout layout = sheet(1);
    ui::RecordingPainter painter;
    const auto drag_frame = [&] {
        grid_drags(painter, layout, s, state);
        // The slot is read after grid_drags, which may have renewed or cleared the payload in this
        // same frame.
        const auto payload = drag_payload();
        end_released_drags(s, state, payload && std::holds_alternative<BlockDrag>(*payload), false,
                           any_button_released());
    };
    ui.primary(true);
    ui.pointer(266 + 2 * 40 + 20, 50);
    ui.frame([&] {
        set_drag_payload(BlockDrag{block_stretch, end_edge, 0, 0, change_count(s), 0, 1});
        drag_frame();
    });
    // A second step of the same drag, growing the block from frames 0 to 2 to frames 0 to 4. It
    // must join the first in the undo history.
    ui.pointer(266 + 4 * 40 + 20, 50);
    ui.frame(drag_frame);
    ui.primary(false);
    ui.frame(drag_frame);
    // The checks come after one more frame past the release, when the slot has emptied and the
    // interaction is closed.
    ui.frame(drag_frame);
    EXPECT_FALSE(drag_payload()) << "the slot empties with the release";
    EXPECT_FALSE(state.block_drag_open);
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(core::block_at(s.document, 0, 0), (core::Block{0, 5}));
    EXPECT_EQ(s.undo.size(), 1u) << "both steps of the stretch are one undo step";
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    // One undo goes back past both steps to the single frame the block had before the drag.
    EXPECT_EQ(core::block_at(s.document, 0, 0), (core::Block{0, 1}));
}

}  // namespace
}  // namespace quillmere::app
