/*
 * Checks layer motion from the easing curve up to whole settings. bezier_ease turns progress
 * through a segment into eased progress, value_at and value_pair_at use it between two keys, and
 * motion_value_at rounds the result for a whole frame. The editing functions then change keys or
 * static values on a LayerSettings, clamping what they store. settings_valid judges the finished
 * settings against a frame count.
 */
#include <gtest/gtest.h>

#include "quillmere_core/motion/motion.hpp"

namespace quillmere::core {
namespace {

// Reference values solved with exact rational bisection, outside this code.
struct EaseCase {
    const char* name;
    BezierControls controls;
    double t;
    double expected;
};

TEST(BezierEase, NamedCurvesAndSolverPaths) {
    // The rows can be checked against each other: ease-in at 0.75 and ease-out at 0.25 add up to
    // 1, as do the two overshooting rows. Those two also show that y may leave 0 to 1 while x may
    // not fold back.
    const EaseCase cases[] = {
        {"linear quarter", linear_controls, 0.25, 0.25},
        {"linear middle", linear_controls, 0.5, 0.5},
        {"ease-in quarter", ease_in_controls, 0.25, 0.09346465071882486},
        {"ease-in middle", ease_in_controls, 0.5, 0.3153568125725393},
        {"ease-in three quarters", ease_in_controls, 0.75, 0.6218618691748902},
        {"ease-out quarter", ease_out_controls, 0.25, 0.3781381308251098},
        {"ease-out middle", ease_out_controls, 0.5, 0.6846431874274607},
        {"ease-in-out quarter", ease_in_out_controls, 0.25, 0.12916193104731982},
        {"ease-in-out middle", ease_in_out_controls, 0.5, 0.5},
        {"ease-in-out three quarters", ease_in_out_controls, 0.75, 0.8708380689526802},
        {"overshooting", {900, -300, 100, 1300}, 0.25, -0.03361289842641441},
        {"overshooting high", {900, -300, 100, 1300}, 0.75, 1.0336128984264144},
        {"flat start", {0, 1000, 0, 1000}, 0.25, 0.9493307858661602},
        // The slope vanishes near the end: Newton gives up, bisection lands.
        {"flat end", {1000, 0, 1000, 1000}, 0.9999, 0.9937366959299043},
        {"flat end middle", {1000, 0, 1000, 1000}, 0.5, 0.11011842515769026},
    };
    for (const EaseCase& c : cases) {
        EXPECT_NEAR(bezier_ease(c.controls, c.t), c.expected, 1e-8) << c.name;
    }
}

// Exact comparison is meant here: a track must land on its key values with no solver error, and
// progress outside 0 to 1 must not extrapolate, even on a curve that overshoots inside.
TEST(BezierEase, EndsAreExactAndOutsideIsClamped) {
    for (const BezierControls& c : {linear_controls, ease_in_controls, ease_out_controls,
                                    ease_in_out_controls, BezierControls{900, -300, 100, 1300}}) {
        EXPECT_EQ(bezier_ease(c, 0.0), 0.0);
        EXPECT_EQ(bezier_ease(c, 1.0), 1.0);
        EXPECT_EQ(bezier_ease(c, -0.3), 0.0);
        EXPECT_EQ(bezier_ease(c, 1.7), 1.0);
    }
}

// Runs from 0 at frame 0 to 100 at frame 10. Only the first key's easing is a parameter because a
// segment is shaped by the key it starts from.
SingleTrack two_keys(std::uint16_t first_easing) {
    SingleTrack t;
    t.keys = {{0, 0, first_easing, linear_controls}, {10, 100, easing_bezier, linear_controls}};
    return t;
}

TEST(TrackValue, InterpolatesHoldsAndClampsToEnds) {
    SingleTrack linear = two_keys(easing_bezier);
    EXPECT_NEAR(value_at(linear, 5.0), 50.0, 1e-7);
    EXPECT_NEAR(value_at(linear, 2.5), 25.0, 1e-7);
    EXPECT_EQ(value_at(linear, -3.0), 0.0);
    EXPECT_EQ(value_at(linear, 40.0), 100.0);

    SingleTrack hold = two_keys(easing_hold);
    EXPECT_EQ(value_at(hold, 0.0), 0.0);
    // A hold keeps the earlier value right up to the next key, then jumps to 100 at frame 10
    // itself.
    EXPECT_EQ(value_at(hold, 9.999), 0.0);
    EXPECT_EQ(value_at(hold, 10.0), 100.0);

    SingleTrack one;
    one.keys = {{4, 7, easing_bezier, linear_controls}};
    EXPECT_EQ(value_at(one, 0.0), 7.0);
    EXPECT_EQ(value_at(one, 100.0), 7.0);

    PairTrack pair;
    pair.keys = {{0, {0, 10}, easing_bezier, linear_controls}, {4, {8, -10}, easing_bezier, linear_controls}};
    // Frame 1 of 4 is a quarter of the way: x goes from 0 to 8 and gives 2, y goes from 10 to -10
    // and gives 5.
    PairAt mid = value_pair_at(pair, 1.0);
    EXPECT_NEAR(mid.x, 2.0, 1e-7);
    EXPECT_NEAR(mid.y, 5.0, 1e-7);
}

TEST(TrackValue, WholeFrameValuesRoundHalfAwayFromZero) {
    LayerSettings s;
    s.rotation.keys = {{0, 0, easing_bezier, linear_controls}, {2, -3, easing_bezier, linear_controls}};
    // -1.5 at frame 1 rounds away from zero.
    EXPECT_EQ(std::get<std::int32_t>(motion_value_at(s, MotionProperty::Rotation, 1)), -2);
    s.position.keys = {{0, {0, 0}, easing_bezier, linear_controls}, {2, {3, 5}, easing_bezier, linear_controls}};
    // The exact middle is (1.5, 2.5). The second number matters, since rounding half to even would
    // give 2 and not 3.
    EXPECT_EQ(std::get<MotionPair>(motion_value_at(s, MotionProperty::Position, 1)), (MotionPair{2, 3}));
    // A track without keys falls back to its static value, which is 100 for a default scale.
    EXPECT_EQ(std::get<std::int32_t>(motion_value_at(s, MotionProperty::Scale, 1)), 100);
}

// A number out of range is still accepted and stored at the nearest limit, but a value of the
// wrong shape, a pair for opacity or a single number for position, is refused without touching the
// track.
TEST(TrackEdits, SetValueClampsAndRefusesWrongShape) {
    LayerSettings s;
    EXPECT_TRUE(set_track_value(s, MotionProperty::Scale, std::nullopt, 0));
    EXPECT_EQ(s.scale.static_value, 1);
    EXPECT_TRUE(set_track_value(s, MotionProperty::Rotation, std::nullopt, 50000));
    EXPECT_EQ(s.rotation.static_value, 36000);
    EXPECT_TRUE(set_track_value(s, MotionProperty::Anchor, std::nullopt, MotionPair{-5000, 12}));
    EXPECT_EQ(s.anchor.static_value, (MotionPair{-4096, 12}));

    LayerSettings before = s;
    EXPECT_FALSE(set_track_value(s, MotionProperty::Opacity, std::uint64_t{3}, MotionPair{1, 1}));
    EXPECT_FALSE(set_track_value(s, MotionProperty::Position, std::nullopt, 5));
    EXPECT_TRUE(track_eq(s.opacity, before.opacity));
    EXPECT_TRUE(track_eq(s.position, before.position));
}

TEST(TrackEdits, KeysAreInsertedInOrderAndReplacedInPlace) {
    LayerSettings s;
    ASSERT_TRUE(set_track_value(s, MotionProperty::Opacity, std::uint64_t{5}, 50));
    ASSERT_TRUE(set_track_value(s, MotionProperty::Opacity, std::uint64_t{1}, 10));
    ASSERT_TRUE(set_key_easing(s, MotionProperty::Opacity, 1, easing_hold, ease_in_controls));
    // Writing to a frame that already has a key replaces only the value, clamped from 500 to 100.
    // The hold set just before has to survive, and no second key may appear.
    ASSERT_TRUE(set_track_value(s, MotionProperty::Opacity, std::uint64_t{1}, 500));
    ASSERT_EQ(s.opacity.keys.size(), 2u);
    EXPECT_EQ(s.opacity.keys[0].frame, 1u);
    EXPECT_EQ(s.opacity.keys[0].value, 100);
    EXPECT_EQ(s.opacity.keys[0].easing, easing_hold);  // the easing stays
    EXPECT_EQ(s.opacity.keys[1].frame, 5u);
    EXPECT_EQ(s.opacity.keys[1].easing, easing_bezier);
    EXPECT_EQ(s.opacity.keys[1].controls, linear_controls);
    // Easing belongs to an existing key, so asking for frame 3, which has none, fails and creates
    // nothing.
    EXPECT_FALSE(set_key_easing(s, MotionProperty::Opacity, 3, easing_hold, linear_controls));

    auto key = motion_key_at(s, MotionProperty::Opacity, 5);
    ASSERT_TRUE(key);
    EXPECT_EQ(std::get<std::int32_t>(key->value), 50);
    EXPECT_FALSE(motion_key_at(s, MotionProperty::Opacity, 4));
}

// When the last key goes, its value moves into static_value, so the layer does not jump back to
// the default scale.
TEST(TrackEdits, RemovingTheLastKeyKeepsItsValue) {
    LayerSettings s;
    ASSERT_TRUE(set_track_value(s, MotionProperty::Scale, std::uint64_t{4}, 7));
    EXPECT_FALSE(remove_motion_key(s, MotionProperty::Scale, 3));
    auto removed = remove_motion_key(s, MotionProperty::Scale, 4);
    ASSERT_TRUE(removed);
    EXPECT_EQ(std::get<std::int32_t>(removed->value), 7);
    EXPECT_TRUE(s.scale.keys.empty());
    EXPECT_EQ(s.scale.static_value, 7);
}

TEST(TrackEdits, MovedKeysStayBetweenTheirNeighbours) {
    struct Case {
        std::uint64_t from, to, landed;
    };
    // The keys are at 3, 5 and 8. A moved key stops one frame short of its neighbour, so 5 sent to
    // 20 lands on 7 and 5 sent to 0 lands on 4. The last key has no upper neighbour and may go to
    // 1000.
    const Case cases[] = {{5, 20, 7}, {5, 0, 4}, {8, 1000, 1000}, {3, 0, 0}, {3, 6, 4}};
    for (const Case& c : cases) {
        LayerSettings s;
        for (std::uint64_t f : {3u, 5u, 8u}) {
            ASSERT_TRUE(set_track_value(s, MotionProperty::Position, f, MotionPair{1, 1}));
        }
        EXPECT_EQ(move_track_key(s, MotionProperty::Position, c.from, c.to), c.landed)
            << c.from << " -> " << c.to;
    }
    LayerSettings s;
    EXPECT_FALSE(move_track_key(s, MotionProperty::Rotation, 2, 3));
}

TEST(TrackEdits, FreezeKeepsTheRoundedValueAtTheFrame) {
    LayerSettings s;
    s.rotation = two_keys(easing_bezier);
    freeze_motion_track(s, MotionProperty::Rotation, 3);
    EXPECT_TRUE(s.rotation.keys.empty());
    // Frame 3 of 10 on the way to 100 is 30. The solver only comes close to it, and the rounding
    // makes the stored integer exact.
    EXPECT_EQ(s.rotation.static_value, 30);
}

TEST(SettingsValid, KeysMustFitTheFramesAndValuesTheirRanges) {
    LayerSettings s;
    EXPECT_TRUE(settings_valid(s, 1));
    ASSERT_TRUE(set_track_value(s, MotionProperty::Anchor, std::uint64_t{12}, MotionPair{0, 0}));
    // Frames count from 0, so a key at frame 12 needs at least 13 frames.
    EXPECT_FALSE(settings_valid(s, 12));
    EXPECT_TRUE(settings_valid(s, 13));

    LayerSettings bad_static;
    bad_static.opacity.static_value = 101;
    EXPECT_FALSE(settings_valid(bad_static, 5));

    LayerSettings unordered;
    // Two keys on the same frame are refused as well: frames must strictly increase.
    unordered.scale.keys = {{2, 100, easing_bezier, linear_controls}, {2, 90, easing_bezier, linear_controls}};
    EXPECT_FALSE(settings_valid(unordered, 5));

    LayerSettings bad_key;
    bad_key.position.keys = {{0, {0, 5000}, easing_bezier, linear_controls}};
    EXPECT_FALSE(settings_valid(bad_key, 5));
    // Fitting pulls the key's y from 5000 to 4096, the nearest allowed value, and keeps the key.
    fit_layer_settings(bad_key);
    EXPECT_TRUE(settings_valid(bad_key, 5));
    EXPECT_EQ(bad_key.position.keys[0].value.y, 4096);

    LayerSettings crowded;
    // Eight effects are the most a layer may hold; the ninth alone makes the settings invalid.
    crowded.effects.assign(9, default_effect_params(EffectKind::Wave));
    EXPECT_FALSE(settings_valid(crowded, 5));
    crowded.effects.pop_back();
    EXPECT_TRUE(settings_valid(crowded, 5));
    crowded.effects[3].tracks[1].static_value = 17;  // wave amplitude is 0..16
    EXPECT_FALSE(settings_valid(crowded, 5));
}

}  // namespace
}  // namespace quillmere::core
