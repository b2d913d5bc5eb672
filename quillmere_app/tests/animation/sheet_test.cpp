/*
 * Checks the logic beneath the timeline sheet by direct calls, without drawing a frame: which rows
 * are listed, how rows and columns map to pixels, and what actions on the header, the cels and the
 * track list do to the session and the timeline state. Sessions come from strings with one letter
 * per frame, bottom layer first, where a run of equal letters is one block. Picked frames are
 * stored with a count of frame changes, so they lapse once that count moves on.
 */
#include "quillmere_app/animation/sheet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/layer_rows.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/animation/header.hpp"
#include "quillmere_app/animation/panel.hpp"
#include "quillmere_app/animation/tracks.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::cells_op;
using core::fixtures::doc_from_blocks;
using core::fixtures::duration_op;
using core::fixtures::glyph_cell;
using core::fixtures::layer_marks;
using Frames = std::vector<std::uint64_t>;

core::Session session_of(std::vector<std::string> layers) {
    return core::new_session(doc_from_blocks(std::move(layers)));
}

// Writes straight into the document, so no undo step arises. A group's members are the layers just
// below it in index order with a greater depth, so a test has to set the group and its members to
// match.
void set_tree(core::Document& d, std::size_t i, core::LayerKind kind, std::uint8_t depth) {
    d.layers[i].kind = kind;
    d.layers[i].depth = depth;
}

// ---- Rows ------------------------------------------------------------------

TEST(AnimationRows, FoldedGroupsHideTheirMembersAtAnyDepth) {
    using K = core::LayerKind;
    struct Case {
        const char* name;
        std::vector<std::pair<K, std::uint8_t>> tree;  // bottom first
        // Top first, the reverse of the tree above.
        std::vector<TimelineRow> rows;
    };
    // In the first case layer 3 is an open group, so its members 2 and 1 show. Layer 1 is itself a
    // folded group, so layer 0, one level deeper, is left out.
    const Case cases[] = {
        {"a folded group inside an open one shows, its member does not",
         {{K::Plain, 2}, {K::ClosedGroup, 1}, {K::Plain, 1}, {K::OpenGroup, 0}},
         {LayerRow{3}, LayerRow{2}, LayerRow{1}}},
        {"an open group inside a folded one hides with its members",
         {{K::Plain, 2}, {K::OpenGroup, 1}, {K::ClosedGroup, 0}},
         {LayerRow{2}}},
        {"plain layers list from the top of the stack", {{K::Plain, 0}, {K::Plain, 0}}, {LayerRow{1}, LayerRow{0}}},
    };
    for (const Case& c : cases) {
        core::Document d = doc_from_blocks(std::vector<std::string>(c.tree.size(), "A"));
        for (std::size_t i = 0; i < c.tree.size(); ++i) set_tree(d, i, c.tree[i].first, c.tree[i].second);
        EXPECT_EQ(timeline_rows(d, {}), c.rows) << c.name;
    }
}

TEST(AnimationRows, UnfoldedTracksListMotionRowsThenKeyedParametersOnly) {
    core::Document d = doc_from_blocks({"A", "B"});
    set_tree(d, 0, core::LayerKind::Plain, 1);
    set_tree(d, 1, core::LayerKind::OpenGroup, 0);
    core::EffectInstance bare = core::default_effect_params(core::EffectKind::Hue);
    core::EffectInstance keyed = core::default_effect_params(core::EffectKind::Wave);
    ASSERT_GE(keyed.tracks.size(), 2u);
    // A single key on track 1 makes that parameter the one with a row; the tracks without keys
    // stay unlisted.
    keyed.tracks[1].keys.push_back(core::ParamKey{0, std::int32_t{3}});
    // The bare effect takes index 0 and the keyed one index 1, which shows that a row carries the
    // effect's place in the list and not a count of keyed effects.
    d.layers[0].settings.effects = {bare, keyed};

    const auto motion = [](std::uint64_t layer) {
        std::vector<TimelineRow> rows;
        for (std::uint8_t p = 0; p < 5; ++p) rows.push_back(MotionRow{static_cast<core::MotionProperty>(p), layer});
        return rows;
    };
    std::vector<TimelineRow> expected{LayerRow{1}, LayerRow{0}};
    for (const TimelineRow& r : motion(0)) expected.push_back(r);
    // Effect 1, track 1, layer 0, placed after the five motion rows.
    expected.push_back(EffectParamRow{1, 1, 0});
    EXPECT_EQ(timeline_rows(d, {0}), expected);

    // A group's tracks unfold like a layer's, right under its own row.
    std::vector<TimelineRow> group{LayerRow{1}};
    for (const TimelineRow& r : motion(1)) group.push_back(r);
    group.push_back(LayerRow{0});
    // Layer 7 does not exist and adds no row. Layer 0 is no longer unfolded, so its motion and
    // effect rows are gone too.
    EXPECT_EQ(timeline_rows(d, {1, 7}), group);
}

// ---- Geometry --------------------------------------------------------------

TEST(AnimationGeometry, ColumnWidthIsTheWiderSamplePlusTwelveRoundedUp) {
    // 33.4 + 12 = 45.4, which rounds up to 46. The wider sample counts whichever argument it comes
    // in, as the next line shows.
    EXPECT_EQ(column_width_from(33.4f, 30.0f), 46.0f);
    EXPECT_EQ(column_width_from(30.0f, 34.0f), 46.0f);
    // 28.01 + 12 = 40.01 still goes up to 41, so a text is not squeezed by a fraction of a pixel.
    EXPECT_EQ(column_width_from(28.01f, 20.0f), 41.0f);
    // 266 for the track list plus 138 for three columns makes 404; 40 for the header plus 60 for
    // two rows makes 100.
    EXPECT_EQ(content_size(46.0f, 3, 2), (ui::Point{266 + 3 * 46, 40 + 2 * 30}));
    EXPECT_EQ(content_size(46.0f, 0, 1), (ui::Point{266, 70}));
}

TEST(AnimationGeometry, VisibleRangesCountTheStickyPartsOnlyAtTheFarEdge) {
    GridLayout layout;
    // The ten rows are alike because the ranges depend on their number and not on what they show.
    layout.rows.assign(10, LayerRow{0});
    layout.frames = 20;
    layout.column_width = 40;
    layout.viewport = {{100, 35}, {500, 200}};
    // Columns: floor(100 / 40) to ceil((500 - 266) / 40); rows: floor(35 / 30) to ceil((200 - 40) / 30).
    EXPECT_EQ(visible_columns(layout), (VisibleRange{2, 6}));
    EXPECT_EQ(visible_rows(layout), (VisibleRange{1, 6}));
    // A view larger than the sheet is cut to the 20 frames and 10 rows there are.
    layout.viewport = {{0, 0}, {5000, 5000}};
    EXPECT_EQ(visible_columns(layout), (VisibleRange{0, 20}));
    EXPECT_EQ(visible_rows(layout), (VisibleRange{0, 10}));
    layout.frames = 0;  // the band folded: only the track list
    EXPECT_TRUE(visible_columns(layout).empty());
}

// ---- Frame header ----------------------------------------------------------

TEST(FrameHeader, ClicksPickFramesAndTheLapseMeasuresFromTheCurrentFrame) {
    core::Session s = session_of({"ABCDEFGH"});
    TimelineState state;
    state.playing = PlayClock{};
    s.current_frame = 1;
    // Nothing is picked yet, so current frame 1 serves as the anchor and the run is 1 to 5.
    header_click(s, state, 5, true, false);  // Shift: a run from the current frame
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(s.current_frame, 5u);
    EXPECT_EQ(picked_frames(state, s), (Frames{1, 2, 3, 4, 5}));
    // The anchor is still 1 although frame 5 is current, so the new run is 0 to 1 and replaces the
    // old one.
    header_click(s, state, 0, true, true);  // Shift wins over Ctrl; the anchor stays
    EXPECT_EQ(picked_frames(state, s), (Frames{0, 1}));
    EXPECT_EQ(s.current_frame, 0u);
    header_click(s, state, 6, false, true);  // Ctrl adds a frame apart
    EXPECT_EQ(picked_frames(state, s), (Frames{0, 1, 6}));
    EXPECT_EQ(s.current_frame, 6u);
    header_click(s, state, 3, false, false);  // a plain click picks nothing more
    // With no stored pick the current frame alone counts as picked, so the list is not empty here.
    EXPECT_EQ(picked_frames(state, s), (Frames{3}));

    header_click(s, state, 5, true, false);
    ASSERT_EQ(picked_frames(state, s), (Frames{3, 4, 5}));
    // The edit touches frame 0, outside the run, yet it moves the frame change count. The stored
    // run 3 to 5 no longer matches that count, and the answer falls back to current frame 5.
    ASSERT_TRUE(core::apply_edit(s, duration_op(0, 50)));  // a frame change elsewhere
    EXPECT_EQ(picked_frames(state, s), (Frames{5}));
    header_click(s, state, 7, true, false);
    EXPECT_EQ(picked_frames(state, s), (Frames{5, 6, 7})) << "measured from the current frame, not the old anchor";
}

TEST(FrameHeader, PressOutsideThePickedFramesMakesThatFrameCurrentAndAlone) {
    core::Session s = session_of({"ABCDEF"});
    TimelineState state;
    // The current frame starts at 0, so this Shift click picks 0 to 3.
    header_click(s, state, 3, true, false);
    const Frames picked = picked_frames(state, s);
    // Keeping the run on a press inside it lets several frames be handled together; reducing it to
    // the pressed frame at once would lose them.
    EXPECT_EQ(header_press(s, state, 2, picked), picked) << "inside the run the run is kept";
    EXPECT_EQ(header_press(s, state, 5, picked), (Frames{5}));
    EXPECT_EQ(s.current_frame, 5u);
    // Frame 5 is picked by being current, so no stored selection is needed.
    EXPECT_FALSE(state.selection);
}

TEST(FrameHeader, DurationTextsAndLabels) {
    text::set_ui_language(text::Language::English);
    struct Case {
        std::uint32_t ms;
        const char* rate;
        const char* tooltip_fps;
    };
    // Rates keep three significant digits: 1000 / 33 gives 30.3 and 1000 / 3000 gives 0.333. A
    // duration of 0 counts as 1 ms, which avoids a division by zero. At 100001 ms the short label
    // still reads 0.01, while the longer text says the rate lies below that.
    const Case cases[] = {{1000, "1", "1 fps"},     {40, "25", "25 fps"},         {33, "30.3", "30.3 fps"},
                          {32, "31.2", "31.2 fps"}, {3000, "0.333", "0.333 fps"}, {1, "1000", "1000 fps"},
                          {0, "1000", "1000 fps"},  {100001, "0.01", "< 0.01 fps"}, {100000, "0.01", "0.01 fps"}};
    for (const Case& c : cases) {
        EXPECT_EQ(frame_rate_text(frame_rate(c.ms)), c.rate) << c.ms;
        EXPECT_EQ(duration_label(c.ms, true), c.rate) << c.ms;
        EXPECT_EQ(duration_text(c.ms, true), c.tooltip_fps) << c.ms;
    }
    EXPECT_EQ(duration_text(80, false), "80 ms");
    EXPECT_EQ(duration_label(80, false), "80");
    const std::vector<std::uint32_t> durations{100, 100, 80, 80, 100};
    std::vector<std::uint64_t> shown;
    for (std::uint64_t k = 0; k < durations.size(); ++k)
        if (shows_duration(durations, k)) shown.push_back(k);
    // A duration is shown on the first frame and wherever it differs from the frame before: 100 at
    // 0, 80 at 2 and 100 again at 4.
    EXPECT_EQ(shown, (Frames{0, 2, 4}));
}

// ---- Cels ------------------------------------------------------------------

TEST(GridCells, BlocksKeepTheirTrueStartAndLengthOutsideTheView) {
    const core::Document d = doc_from_blocks({"AAABBCCCC"});
    // The view covers frames 1 to 5, as its end is exclusive. It cuts the first and last blocks,
    // yet they come back whole: the A block still starts at 0 and the C block still has length 4.
    EXPECT_EQ(blocks_in_view(d, 0, 1, 6), (std::vector<CelBlock>{{0, 3}, {3, 2}, {5, 4}}));
    EXPECT_EQ(blocks_in_view(d, 0, 4, 5), (std::vector<CelBlock>{{3, 2}}));
    EXPECT_TRUE(blocks_in_view(d, 3, 0, 9).empty()) << "no such layer";
}

TEST(GridCells, WhatACellCanStart) {
    struct Case {
        const char* name;
        bool locked;
        // Start frame and length: {2, 3} covers frames 2, 3 and 4.
        CelBlock block;
        std::uint64_t frame;
        bool drawn;
        float x;  // the cell spans 100 .. 140
        std::optional<BlockDragStart> start;
    };
    // In the expected starts the first number is 0 for a stretch and 1 for a move. A stretch then
    // gives the edge, 0 for start and 1 for end, and the block's first frame; a move ends with the
    // offset of the grabbed frame inside the block. Frame 3 of block {2, 3} thus moves with offset
    // 1. At x = 104 it does not stretch although it is near the cell's side, because a middle
    // frame holds neither end of the block.
    const Case cases[] = {
        {"a drawn single frame: end edge", false, {4, 1}, 4, true, 137, BlockDragStart{0, 1, 4}},
        {"a drawn single frame: start edge", false, {4, 1}, 4, true, 103, BlockDragStart{0, 0, 4}},
        {"a drawn single frame: middle moves", false, {4, 1}, 4, true, 120, BlockDragStart{1, 1, 0}},
        {"an empty single frame starts nothing", false, {4, 1}, 4, false, 137, std::nullopt},
        {"an empty block stretches from its last frame", false, {2, 3}, 4, false, 138, BlockDragStart{0, 1, 2}},
        {"an empty block does not move", false, {2, 3}, 2, false, 120, std::nullopt},
        {"a drawn block's middle frame moves with its offset", false, {2, 3}, 3, true, 104,
         BlockDragStart{1, 1, 1}},
        {"a locked layer starts nothing", true, {4, 1}, 4, true, 120, std::nullopt},
    };
    for (const Case& c : cases) {
        // The flags settle which drags the cell permits from lock, block and content; the
        // pointer's x then chooses among them.
        const CellFlags flags = cell_flags(c.locked, c.block, c.frame, c.drawn);
        EXPECT_EQ(block_drag_start(flags, c.block, c.frame, c.x, 100, 140), c.start) << c.name;
    }
}

TEST(GridCells, FillsOfTheCurrentLayerAndThePickedFrames) {
    const ui::Rgba row{28, 35, 44, 255};
    const ui::Rgba cel{36, 46, 60, 255};
    const ui::Rgba tint{9, 17, 26, 26};
    // With the first two flags set, the cel colour wins and the picked tint is dropped. On the
    // current layer the tint lies as a second fill over the row colour, while on other layers it
    // is the one fill.
    EXPECT_EQ(cell_fills(true, true, true), (CellFills{cel, std::nullopt}));
    EXPECT_EQ(cell_fills(true, false, true), (CellFills{row, tint}));
    EXPECT_EQ(cell_fills(true, false, false), (CellFills{row, std::nullopt}));
    EXPECT_EQ(cell_fills(false, true, true), (CellFills{row, std::nullopt}));
    EXPECT_EQ(cell_fills(false, false, true), (CellFills{tint, std::nullopt}));
    EXPECT_EQ(cell_fills(false, false, false), (CellFills{}));
}

TEST(GridCells, CelsDescribeTheirBlock) {
    text::set_ui_language(text::Language::English);
    core::Session s = session_of({"AAAB"});
    // The slot of frame 3 gets a new grid without glyphs, so the block is there but reads as
    // empty.
    s.document.cels[s.document.cel_slots[3]] = core::new_grid(3, 2);
    s.current_frame = 1;
    // Indices count from 0 and texts from 1: layer 0 and frame 1 become "Layer 1, frame 2", and
    // block {0, 3} is held from 1 to 3. The flag is true here because frame 1 is current.
    EXPECT_EQ(cel_access(s, 0, {0, 3}, 1), (CelAccess{"Layer 1, frame 2", "held from frame 1 to 3", true}));
    EXPECT_EQ(cel_access(s, 0, {3, 1}, 3), (CelAccess{"Layer 1, frame 4", "empty", false}));
    core::Session drawn = session_of({"AB"});
    EXPECT_EQ(cel_access(drawn, 0, {1, 1}, 1).state, "drawn");
}

TEST(GridCells, ActivationMakesTheCelCurrentAndDropsThePickedFrames) {
    core::Session s = session_of({"ABC", "DEF"});
    TimelineState state;
    state.playing = PlayClock{};
    // Stored with the present change count, so the pick is valid and its removal below is the work
    // of the activation.
    set_picked_frames(state.selection, {0, 1}, 0, frame_change_count(s));
    activate_cell(s, state, 1, 2);
    EXPECT_EQ(s.current_layer, 1u);
    EXPECT_EQ(s.current_frame, 2u);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.selection);
    activate_cell(s, state, 9, 1);  // the layer does not exist; the frame still changes
    EXPECT_EQ(s.current_layer, 1u);
    EXPECT_EQ(s.current_frame, 1u);
}

// ---- Track list ------------------------------------------------------------

TEST(TrackList, SoloVeilsEverythingOutsideTheSoloedSubtree) {
    core::Session s = session_of({"A", "B", "C", "D"});
    // Layer 1 becomes the member of group 2, while layers 0 and 3 stay outside at depth 0.
    set_tree(s.document, 1, core::LayerKind::Plain, 1);
    set_tree(s.document, 2, core::LayerKind::OpenGroup, 0);
    TimelineState state;
    // Solo also makes the layer current. The second call on the same layer below turns solo off
    // again.
    toggle_solo(s, state, 2);
    EXPECT_EQ(s.current_layer, 2u);
    EXPECT_EQ(s.solo, 2u);
    std::vector<bool> veiled;
    for (std::uint64_t i = 0; i < 4; ++i) veiled.push_back(row_veiled(s, i));
    // The group and its member stay clear; the layers below and above them are veiled.
    EXPECT_EQ(veiled, (std::vector<bool>{true, false, false, true}));
    toggle_solo(s, state, 2);
    EXPECT_FALSE(s.solo);
    EXPECT_FALSE(row_veiled(s, 0));
    s.solo = 9;  // a layer that went away veils nothing
    EXPECT_FALSE(row_veiled(s, 0));
}

TEST(TrackList, ShowAndLockTogglesAreUndoableAndKeepPlaybackGoing) {
    core::Session s = session_of({"A"});
    TimelineState state;
    // Start with the count already seen, so a difference at the end could come only from the
    // toggles.
    state.seen_change_count = change_count(s);
    // The last argument chooses the flag: false for visibility, true for the lock.
    toggle_layer_flag(s, state, 0, false);
    EXPECT_FALSE(s.document.layers[0].visible);
    toggle_layer_flag(s, state, 0, true);
    EXPECT_TRUE(s.document.layers[0].locked);
    // Both toggles are edits and raise the change count, so the seen count must be carried along
    // with it. Otherwise playback would take them for a change of the drawing.
    EXPECT_EQ(state.seen_change_count, change_count(s)) << "the clock does not see a change of the drawing";
    EXPECT_EQ(s.undo.size(), 2u);
}

TEST(TrackList, FoldingAGroupKeepsANameBeingTyped) {
    core::Session s = session_of({"A", "B"});
    set_tree(s.document, 0, core::LayerKind::Plain, 1);
    set_tree(s.document, 1, core::LayerKind::OpenGroup, 0);
    TimelineState state;
    // Layer 1 was called L1 when the typing began, and Sky is typed but not yet written to the
    // document.
    state.rename = LayerRename{"L1", "Sky", 1, 2, true};
    // The typed name is written as part of the fold, so it is not lost when the group changes.
    toggle_group_fold(s, state, 1);
    EXPECT_EQ(s.document.layers[1].kind, core::LayerKind::ClosedGroup);
    EXPECT_EQ(s.document.layers[1].name, "Sky");
    EXPECT_EQ(timeline_rows(s.document, {}), (std::vector<TimelineRow>{LayerRow{1}}));
}

TEST(TrackList, TrackRowTexts) {
    text::set_ui_language(text::Language::English);
    core::Document d = doc_from_blocks({"A"});
    d.layers[0].settings.effects = {core::default_effect_params(core::EffectKind::Wave)};
    const TrackRowText motion = track_row_text(d, MotionRow{core::MotionProperty::Scale, 0});
    EXPECT_EQ(motion.label, "Scale");
    EXPECT_EQ(motion.accessible, "Layer 1, Scale");
    const auto names = effect_key_label(d.layers, 0, EffectParamRow{0, 1, 0});
    ASSERT_TRUE(names);
    const TrackRowText effect = track_row_text(d, EffectParamRow{0, 1, 0});
    EXPECT_EQ(effect.label, names->first + ": " + names->second);
    EXPECT_EQ(effect.accessible, "Layer 1, " + names->first + ": " + names->second);
    // A row can refer to an effect that is gone; its text is then empty, and a missing track below
    // yields no label pair.
    EXPECT_EQ(track_row_text(d, EffectParamRow{3, 0, 0}).label, "") << "no such effect";
    EXPECT_FALSE(effect_key_label(d.layers, 0, EffectParamRow{0, 9, 0}));
}

// ---- Panel -----------------------------------------------------------------

TEST(AnimationPanel, RevealTargets) {
    // The current frame's column scrolls just right of the track list or to the right edge.
    EXPECT_EQ(horizontal_reveal(3, 1, 40, 200, 600), std::optional<float>(306 - 266));
    // Column 12 ends at 266 + 13 * 40 = 786, so a view 600 wide has to scroll to 186 to show it
    // whole.
    EXPECT_EQ(horizontal_reveal(1, 12, 40, 0, 600), std::optional<float>(266 + 13 * 40 - 600));
    EXPECT_EQ(horizontal_reveal(1, 5, 40, 0, 600), std::nullopt) << "already in view";
    EXPECT_EQ(horizontal_reveal(5, 5, 40, 900, 600), std::nullopt) << "the frame did not change";
    EXPECT_EQ(horizontal_reveal(std::nullopt, 5, 40, 900, 600), std::nullopt);
    EXPECT_EQ(horizontal_reveal(1, 5, 40, 900, 266), std::nullopt) << "no room beside the track list";

    const std::vector<TimelineRow> rows{LayerRow{0}, MotionRow{core::MotionProperty::Position, 0},
                                        MotionRow{core::MotionProperty::Anchor, 0}};
    const core::KeyTarget anchor = core::MotionKeyRef{0, core::MotionProperty::Anchor};
    // The anchor row is row 2, with its top at 40 + 60 = 100. At scroll 90 the sticky header hides
    // it down to 130, so the sheet goes back to 60, where the row meets the header's lower edge.
    EXPECT_EQ(vertical_reveal(anchor, rows, 90, 200), std::optional<float>(60));
    // The row ends at 130, so an area 100 high needs a scroll of 30.
    EXPECT_EQ(vertical_reveal(anchor, rows, 0, 100), std::optional<float>(90 - 60));
    // 70 is the header and one row exactly, and even that gives no scroll.
    EXPECT_EQ(vertical_reveal(anchor, rows, 0, 70), std::nullopt) << "too low an area";
    EXPECT_EQ(vertical_reveal(core::EffectKeyRef{0, 0, 0}, rows, 0, 100), std::nullopt) << "no such row";
}

TEST(AnimationPanel, PreparationUnfoldsTheRevealedLayerAndDropsStaleEntries) {
    core::Session s = session_of({"A", "B"});
    TimelineState state;
    // Layer 5 does not exist, so its entry has to go, while the entry for layer 0 stays.
    state.unfolded_tracks = {0, 5};
    // A selected key on layer 1 asks for its row to be shown, which needs that layer's tracks
    // unfolded.
    s.key_selection = core::MotionKeyRef{1, core::MotionProperty::Opacity};
    state.rename = LayerRename{"L0", "x", 0, 2, false};
    // The rename remembers L0 as the old name. Once the document's name differs, the typed text
    // belongs to a state that is gone, and the rename is dropped without being written.
    s.document.layers[0].name = "renamed by undo";
    prepare_timeline(s, state);
    EXPECT_EQ(state.unfolded_tracks, (std::set<std::uint64_t>{0, 1}));
    // Clearing the request keeps the next frame from unfolding the layer again after the user
    // folds it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.key_selection)) << "the request is taken";
    EXPECT_FALSE(state.rename);
}

TEST(AnimationPanel, EndingAStretchClosesItsInteractionAsOneStep) {
    core::Session s = session_of({"AB"});
    TimelineState state;
    // This opens the interaction in the session, and the flag below records that the timeline has
    // a block drag to close. The two have to be set and cleared together.
    core::begin_block_drag(s);
    state.block_drag_open = true;
    end_released_drags(s, state, true, false, false);
    EXPECT_TRUE(state.block_drag_open) << "still dragging";
    end_released_drags(s, state, true, false, true);
    EXPECT_FALSE(state.block_drag_open);
    // The flag and the session's interaction end in the same call; one left open would outlive the
    // drag.
    EXPECT_FALSE(s.interaction);
}

}  // namespace
}  // namespace quillmere::app
