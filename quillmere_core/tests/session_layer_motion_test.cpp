/*
 * Checks layer motion, meaning position, scale and rotation held either as one static value or as
 * keys on frames, and the move-layer strokes that change them by pointer. The setters work at the
 * session's current_frame, so the tests move that field before a call to choose which key is made
 * or changed. They return an optional notice: an empty result says that no notice was raised, not
 * that anything changed, which is why the undo count is compared as well. Drags run from
 * begin_interaction until they are ended or settled and must leave one step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

constexpr MotionProperty position = MotionProperty::Position;
constexpr MotionProperty scale = MotionProperty::Scale;
constexpr MotionProperty rotation = MotionProperty::Rotation;

// One layer over six frames.
Session motion_session() { return new_session(doc_from_blocks({"ABCDEF"})); }

// Refers into the session's document, so the tests call it again for each check and do not hold
// the result across an edit.
const LayerSettings& settings_of(const Session& s) { return s.document.layers[0].settings; }

// Lists frames in stored order, so a comparison covers the number of keys and their order too.
std::vector<std::uint64_t> rotation_key_frames(const Session& s) {
    std::vector<std::uint64_t> out;
    for (const auto& key : settings_of(s).rotation.keys) out.push_back(key.frame);
    return out;
}

TEST(SessionLayerMotion, ValuesGoToTheKeyOfTheCurrentFrame) {
    Session s = motion_session();
    ASSERT_FALSE(set_layer_motion_value(s, rotation, std::int32_t{30}));
    EXPECT_EQ(settings_of(s).rotation.static_value, 30);
    EXPECT_TRUE(settings_of(s).rotation.keys.empty());

    s.current_frame = 1;
    // Animating a property turns its static value into the first key: the 30 set before now sits
    // on frame 1.
    ASSERT_FALSE(set_layer_motion_animated(s, rotation, true));
    ASSERT_EQ(rotation_key_frames(s), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(settings_of(s).rotation.keys[0].value, 30);

    s.current_frame = 5;
    // Frame 5 has no key yet, so the value creates one with linear controls. The 100 that follows
    // finds that key and replaces its value, leaving the key on frame 1 at 30.
    ASSERT_FALSE(set_layer_motion_value(s, rotation, std::int32_t{90}));
    EXPECT_EQ(rotation_key_frames(s), (std::vector<std::uint64_t>{1, 5}));
    EXPECT_EQ(settings_of(s).rotation.keys[1].controls, linear_controls);
    ASSERT_FALSE(set_layer_motion_value(s, rotation, std::int32_t{100}));
    EXPECT_EQ(settings_of(s).rotation.keys[0].value, 30);
    EXPECT_EQ(settings_of(s).rotation.keys[1].value, 100);

    // A wrong shape, or an already animated property, changes nothing.
    const std::size_t steps = s.undo.size();
    ASSERT_FALSE(set_layer_motion_value(s, rotation, MotionPair{1, 2}));
    ASSERT_FALSE(set_layer_motion_animated(s, rotation, true));
    EXPECT_EQ(s.undo.size(), steps);

    // Stopping between the keys keeps the value shown there: 30 + 70 x 2 / 4.
    s.current_frame = 3;
    ASSERT_FALSE(set_layer_motion_animated(s, rotation, false));
    EXPECT_TRUE(settings_of(s).rotation.keys.empty());
    EXPECT_EQ(settings_of(s).rotation.static_value, 65);
}

TEST(SessionLayerMotion, KeyEditsAndTheirUndo) {
    Session s = motion_session();
    for (std::uint64_t f : {1, 3}) {
        s.current_frame = f;
        ASSERT_FALSE(set_layer_motion_value(s, position, MotionPair{0, 0}));
        if (f == 1) {
            ASSERT_FALSE(set_layer_motion_animated(s, position, true));
        }
        // On frame 1 this changes the key that animating has just made, on frame 3 the key that
        // the (0, 0) above made. The loop ends with (1, 7) on frame 1 and (3, 7) on frame 3.
        ASSERT_FALSE(set_layer_motion_value(s, position, MotionPair{static_cast<std::int32_t>(f), 7}));
    }
    ASSERT_EQ(settings_of(s).position.keys.size(), 2U);
    // No key sits on frame 0, so the edits below must find their key by the frame they are given
    // and not by the current one.
    s.current_frame = 0;
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();

    // Onto the neighbour stops one short; past the end stops at the last frame.
    ASSERT_FALSE(move_layer_motion_key(s, 0, position, 1, 3));
    EXPECT_EQ(settings_of(s).position.keys[0].frame, 2U);
    ASSERT_FALSE(move_layer_motion_key(s, 0, position, 3, 40));
    EXPECT_EQ(settings_of(s).position.keys[1].frame, 5U);
    ASSERT_FALSE(move_layer_motion_key(s, 0, position, 4, 1));  // no key there
    // Only the two moves that found a key count as steps.
    EXPECT_EQ(s.undo.size(), steps + 2);

    ASSERT_FALSE(set_layer_motion_key_curve(s, 0, position, 2, KeyCurve{easing_bezier, ease_in_controls}));
    EXPECT_EQ(settings_of(s).position.keys[0].controls, ease_in_controls);

    // The key with (3, 7) now lies on frame 5 and is deleted last. Its value stays behind as the
    // static one, so the layer keeps its place when the keys are gone.
    ASSERT_FALSE(delete_layer_motion_key(s, 0, position, 2));
    ASSERT_FALSE(delete_layer_motion_key(s, 0, position, 5));
    EXPECT_TRUE(settings_of(s).position.keys.empty());
    EXPECT_EQ(settings_of(s).position.static_value, (MotionPair{3, 7}));
    EXPECT_EQ(s.undo.size(), steps + 5);

    // Undo brings back the layer and frame of the step.
    s.current_frame = 4;
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    // The step undone is the deletion on frame 5, so the view goes there although the current
    // frame was 4 now and 0 during the edit.
    EXPECT_EQ(s.current_frame, 5U);
    while (s.undo.size() > steps) ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(SessionLayerMotion, PasteMakesAKeyOfTheRightShape) {
    Session s = motion_session();
    s.current_frame = 2;
    const CopiedMotionKey pair_key{MotionPair{4, 5}, KeyCurve{easing_bezier, ease_out_controls}};
    // Scale holds one number and the copied key a pair, so the paste is ignored without a notice
    // or a step.
    ASSERT_FALSE(paste_layer_motion_key(s, scale, pair_key));
    EXPECT_TRUE(s.undo.empty());
    // Position had no keys before. The paste alone makes one on the current frame, with the copied
    // value and curve, in a single step.
    ASSERT_FALSE(paste_layer_motion_key(s, position, pair_key));
    ASSERT_EQ(settings_of(s).position.keys.size(), 1U);
    EXPECT_EQ(settings_of(s).position.keys[0].frame, 2U);
    EXPECT_EQ(settings_of(s).position.keys[0].value, (MotionPair{4, 5}));
    EXPECT_EQ(settings_of(s).position.keys[0].controls, ease_out_controls);
    EXPECT_EQ(s.undo.size(), 1U);
}

TEST(SessionLayerMotion, LockedLayersRaiseTheNotice) {
    Document d = doc_from_blocks({"AB", "CD"});
    d.layers[0].depth = 1;
    // The group is locked and the layer at depth 1 is not, so a refusal for that layer has to come
    // from the group's lock.
    d.layers[1].kind = LayerKind::OpenGroup;
    d.layers[1].locked = true;
    Session s = new_session(std::move(d));
    s.selection = rect_region(0, 0, 1, 1);
    const Document before = clone_document(s.document);
    EXPECT_EQ(set_layer_motion_value(s, rotation, std::int32_t{5}), NoticeKind::LayerLocked);
    EXPECT_EQ(set_layer_motion_animated(s, rotation, true), NoticeKind::LayerLocked);
    // There is no key on frame 0 either, yet the lock is what gets reported.
    EXPECT_EQ(delete_layer_motion_key(s, 1, rotation, 0), NoticeKind::LayerLocked);
    // Layer 7 does not exist, which gives an empty result and leaves the earlier notice standing.
    EXPECT_FALSE(delete_layer_motion_key(s, 7, rotation, 0));
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, NoticeKind::LayerLocked);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_TRUE(s.undo.empty());
    EXPECT_TRUE(s.selection);
}

TEST(SessionLayerMotion, AValueDragIsOneUndoStep) {
    Session s = motion_session();
    const Document before = clone_document(s.document);
    begin_interaction(s, LayerSettingDrag{});
    for (std::int32_t v = 1; v <= 20; ++v) {
        // The changes wander over frames 0 to 2, and the last one, 20 % 3, falls on frame 2. Undo
        // has to return there from frame 5.
        s.current_frame = static_cast<std::uint64_t>(v % 3);
        ASSERT_FALSE(set_layer_motion_value(s, rotation, v));
    }
    settle_pending(s);
    ASSERT_EQ(s.undo.size(), 1U);
    s.current_frame = 5;
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_EQ(s.current_frame, 2U);  // where the last change happened
}

// A move-layer stroke pressed with the pointer on the pivot's right.
ToolStroke layer_stroke(LayerToolMode mode, PixelPoint pivot, PixelPoint press) {
    ToolStroke stroke;
    stroke.tool = Tool::MoveLayer;
    stroke.layer_tool_mode = mode;
    stroke.pivot = pivot;
    stroke.pointer_at_press = press;
    stroke.angle_state = LayerAngle::Absent;
    // Strokes work from these values at the press and not from what the layer holds, so the
    // expected results below build on rotation 10, scale 100 and position (3, -2).
    stroke.rotation_at_press = 10;
    stroke.scale_at_press = 100;
    stroke.layer_position_at_press = {3, -2};
    stroke.press = {1, 1};
    return stroke;
}

void point_at(Session& s, double x, double y) {
    // The exact pointer position in cells, for a 2 x 2 pixel cell.
    s.pointer = PointerPosition{static_cast<float>(x / 2.0), static_cast<float>(y / 2.0)};
    move_layer_by(s, static_cast<std::int32_t>(std::floor(x / 2.0)), static_cast<std::int32_t>(std::floor(y / 2.0)));
}

TEST(SessionLayerMotion, MoveLayerStrokeSteps) {
    {
        Session s = motion_session();
        begin_interaction(s, layer_stroke(LayerToolMode::Move, {}, {}));
        // The offset is counted from the press cell (1, 1): 3 + (4 - 1) = 6 and -2 + (-3 - 1) =
        // -6.
        move_layer_by(s, 4, -3);
        EXPECT_EQ(settings_of(s).position.static_value, (MotionPair{6, -6}));
    }
    {
        // Once round the pivot in eight steps, starting and ending on the
        // ±180° line; then a small step back across it.
        Session s = motion_session();
        begin_interaction(s, layer_stroke(LayerToolMode::Turn, {16, 16}, {8, 16}));
        const std::vector<PixelPoint> round = {{8, 16},  {8, 8},   {16, 8}, {24, 8}, {24, 16},
                                               {24, 24}, {16, 24}, {8, 24}, {8, 16}};
        for (PixelPoint p : round) point_at(s, p.x, p.y);
        // Eight turns of 45 degrees add 360 to the 10 at the press. Comparing only the first and
        // last angle would give 10, so each small turn has to be added up, also across the line
        // where the angle changes sign. The step back then takes off 45 and gives 325.
        EXPECT_EQ(settings_of(s).rotation.static_value, 370);
        point_at(s, 8, 24);
        EXPECT_EQ(settings_of(s).rotation.static_value, 325);
        end_interaction(s);
        EXPECT_EQ(s.undo.size(), 1U);
    }
    {
        Session s = motion_session();
        begin_interaction(s, layer_stroke(LayerToolMode::Scale, {16, 16}, {20, 16}));
        // Scale follows the distance to the pivot: 8 pixels now against 4 at the press gives 100 x
        // 8 / 4 = 200.
        point_at(s, 24, 16);
        EXPECT_EQ(settings_of(s).scale.static_value, 200);
        // A distance of 0.01 pixels would come to 0.25, which is held at the lower bound of 1. The
        // 80 pixels further down would come to 2000 and are held at 1600.
        point_at(s, 16.0, 16.01);
        EXPECT_EQ(settings_of(s).scale.static_value, 1);
        point_at(s, 16 + 4 * 20, 16);
        EXPECT_EQ(settings_of(s).scale.static_value, 1600);
        end_interaction(s);
        EXPECT_EQ(s.undo.size(), 1U);
    }
    {
        // Square cells of a 6 x 12 font are 12 x 12 pixels: the pointer at
        // (2, 0) lies 24 pixels right of the pivot, twice the press point.
        for (const bool square : {false, true}) {
            Document d = doc_from_blocks({"A"});
            d.font = *new_font(6, 12);
            d.cell_shape = square ? cell_shape_square : cell_shape_native;
            Session sq = new_session(std::move(d));
            begin_interaction(sq, layer_stroke(LayerToolMode::Scale, {0, 0}, {12, 0}));
            // Set by hand because point_at assumes cells of 2 x 2 pixels. With native cells 6
            // pixels wide the pointer is 12 pixels away, just as at the press, so the scale stays
            // 100.
            sq.pointer = PointerPosition{2.0F, 0.0F};
            move_layer_by(sq, 2, 0);
            EXPECT_EQ(settings_of(sq).scale.static_value, square ? 200 : 100);
        }
    }
    {
        // Pressed on the pivot: no scale to compare with.
        Session s = motion_session();
        // The distance at the press is 0 and cannot serve as a divisor, so moving the pointer must
        // leave the scale at 100.
        begin_interaction(s, layer_stroke(LayerToolMode::Scale, {16, 16}, {16, 16}));
        point_at(s, 24, 16);
        EXPECT_EQ(settings_of(s).scale.static_value, 100);
    }
}

}  // namespace
}  // namespace quillmere::core
