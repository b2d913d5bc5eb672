/*
 * Checks the edits on a layer's effect stack and the baking of an effect into the drawing. A test
 * builds a session from the fixtures, calls the edits and reads the outcome back from the
 * document, the undo list and the notice. The edits return a NoticeKind when they refuse and
 * nullopt otherwise, so a call that had nothing to do also gives nullopt and shows only in an
 * unchanged undo count. The calls that name no layer act on current_layer, which the group tests
 * switch between the group and its members.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// The reference points into the session's own document, so the tests fetch it afresh after an
// edit. The layer index is not checked and has to exist.
const std::vector<EffectInstance>& effects_of(const Session& s, std::size_t layer = 0) {
    return s.document.layers[layer].settings.effects;
}

TEST(EffectEdits, StackEditsAreOneStepEachAndUndoToTheSame) {
    Session s = small_session();
    const Document before = clone_document(s.document);
    EXPECT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    EXPECT_EQ(add_layer_effect(s, EffectKind::Wave), std::nullopt);
    EXPECT_EQ(add_layer_effect(s, EffectKind::Jitter), std::nullopt);
    // Row 99 lies past the end and is cut to the last row, so Hue, Wave, Jitter becomes Wave,
    // Jitter, Hue. The removal of row 1 below therefore takes out Jitter.
    EXPECT_EQ(move_layer_effect(s, 0, 99), std::nullopt);
    EXPECT_EQ(move_layer_effect(s, 7, 0), std::nullopt);  // no such row: nothing
    EXPECT_EQ(set_layer_effect_enabled(s, 0, false), std::nullopt);
    EXPECT_EQ(remove_layer_effect(s, 1), std::nullopt);
    ASSERT_EQ(effects_of(s).size(), 2u);
    EXPECT_EQ(effects_of(s)[0].kind, EffectKind::Wave);
    EXPECT_FALSE(effects_of(s)[0].enabled);
    EXPECT_EQ(effects_of(s)[1].kind, EffectKind::Hue);
    // Three adds, one move, one switch and one removal make six. The move from row 7 gave no
    // notice and must not be counted as a step.
    EXPECT_EQ(s.undo.size(), 6u);
    while (!s.undo.empty()) undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(EffectEdits, TheLimitAndTheLockRefuse) {
    Session s = small_session();
    for (std::size_t i = 0; i < max_layer_effects; ++i) ASSERT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    EXPECT_EQ(add_layer_effect(s, EffectKind::Hue), NoticeKind::EffectLimit);
    // The 8 is written out here and not taken from max_layer_effects, so a change of the limit has
    // to be carried over to this line.
    EXPECT_EQ(shown_notice(s), text::ErrorMessage::effect_limit(8));
    EXPECT_EQ(effects_of(s).size(), max_layer_effects);

    Layer locked = clone_layer(s.document.layers[0]);
    locked.locked = true;
    // The lock goes in as an ordinary edit. The step count is read after it, so that the
    // comparison below sees only what the refused calls might add.
    apply_ok(s, Structure{SetLayerEntry{0, std::move(locked)}});
    const std::size_t steps = s.undo.size();
    // The stack is still full at this point, so this also fixes the order of the checks: the lock
    // is reported before the limit.
    EXPECT_EQ(add_layer_effect(s, EffectKind::Hue), NoticeKind::LayerLocked);
    EXPECT_EQ(set_layer_effect_enabled(s, 0, false), NoticeKind::LayerLocked);
    EXPECT_EQ(s.undo.size(), steps);
}

TEST(EffectEdits, CurvesOnlyOnInterpolatedIntegers) {
    Session s = small_session();
    ASSERT_EQ(add_layer_effect(s, EffectKind::Jitter), std::nullopt);
    ASSERT_EQ(add_layer_effect(s, EffectKind::Wave), std::nullopt);
    const KeyCurve ease{easing_bezier, ease_in_controls};
    // Jitter's Seed holds from key to key; Wave's Amplitude eases.
    ASSERT_EQ(set_layer_effect_param_animated(s, 0, 3, true), std::nullopt);
    // Turning animation on places a key at the current frame, here 0. That is the key the curve
    // calls below address by layer, effect, parameter and frame.
    ASSERT_EQ(set_layer_effect_param_animated(s, 1, 1, true), std::nullopt);
    const std::size_t steps = s.undo.size();
    // A curve on a parameter that holds its value is passed over quietly: no notice, but no undo
    // step either.
    EXPECT_EQ(set_layer_effect_key_curve(s, 0, 0, 3, 0, ease), std::nullopt);
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_EQ(set_layer_effect_key_curve(s, 0, 1, 1, 0, ease), std::nullopt);
    EXPECT_EQ(s.undo.size(), steps + 1);
    EXPECT_EQ(effects_of(s)[1].tracks[1].keys[0].controls, ease_in_controls);
}

// Follows one track over six frames, 0 to 5. The keys start at frames 0 and 4 and end at 3 and 5,
// because a move to 99 is cut to the frame before the next key, or to the last frame when no key
// follows.
TEST(EffectEdits, KeysMoveBetweenNeighboursAndUnanimateToTheShownValue) {
    Session s = new_session(doc_from_blocks({"ABCDEF"}));
    ASSERT_EQ(add_layer_effect(s, EffectKind::Wave), std::nullopt);
    ASSERT_EQ(set_layer_effect_param_animated(s, 0, 1, true), std::nullopt);  // key at 0: 2
    s.current_frame = 4;
    // On an animated parameter, setting a value at a frame without a key adds a key there and
    // leaves the first key alone.
    ASSERT_EQ(set_layer_effect_param(s, 0, 1, 10), std::nullopt);  // key at 4: 10
    EXPECT_EQ(move_layer_effect_key(s, 0, 0, 1, 0, 99), std::nullopt);
    EXPECT_EQ(effects_of(s)[0].tracks[1].keys[0].frame, 3u);  // held below the next key
    EXPECT_EQ(move_layer_effect_key(s, 0, 0, 1, 4, 99), std::nullopt);
    EXPECT_EQ(effects_of(s)[0].tracks[1].keys[1].frame, 5u);  // the last frame

    s.current_frame = 4;
    // Frame 4 now lies between the two keys, so the value is a blend and not one of the stored
    // ones. It has to be taken before animation is turned off, which empties the keys.
    const auto shown = effect_param_at(effects_of(s)[0], 1, 4);
    ASSERT_TRUE(shown);
    ASSERT_EQ(set_layer_effect_param_animated(s, 0, 1, false), std::nullopt);
    EXPECT_TRUE(effects_of(s)[0].tracks[1].keys.empty());
    EXPECT_EQ(effects_of(s)[0].tracks[1].static_value, *shown);

    // Pasting onto a parameter without keys animates it again, with its key at the current frame,
    // 4. Deleting that last key must leave its value, 7, as the static one instead of going back
    // to the earlier value.
    ASSERT_EQ(paste_layer_effect_key(s, 0, 1, CopiedParamKey{std::int32_t{7}, {easing_hold, linear_controls}}),
              std::nullopt);
    ASSERT_EQ(delete_layer_effect_key(s, 0, 0, 1, 4), std::nullopt);
    EXPECT_EQ(effects_of(s)[0].tracks[1].static_value, ParamValue(std::int32_t{7}));
}

// A group (2) over two plain members (0, 1).
Session group_session() {
    Document d = doc_from_blocks({"AB", "CD", "EF"});
    // Members come before their group in the layer list, and depth 1 ties both of them to the
    // group at index 2.
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = LayerKind::OpenGroup;
    Session s = new_session(std::move(d));
    s.current_layer = 2;
    return s;
}

// Adds one obstacle after another while the earlier ones stay, so each expected notice also shows
// which check wins. A missing row, 5, is no refusal at all.
TEST(ApplyEffect, RefusalsComeInTheirOrder) {
    Session s = group_session();
    ASSERT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    ASSERT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    EXPECT_EQ(check_effect_apply(s, 5), std::nullopt);
    EXPECT_EQ(check_effect_apply(s, 1), NoticeKind::ApplyEffectNotFirst);
    ASSERT_EQ(set_layer_effect_enabled(s, 1, false), std::nullopt);
    // Row 1 is now both off and not first, and being off is what gets reported.
    EXPECT_EQ(check_effect_apply(s, 1), NoticeKind::ApplyEffectOff);

    // The effect edits work on the current layer, so the test steps into member 0 to give it an
    // effect and back to the group for the check.
    s.current_layer = 0;
    ASSERT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    ASSERT_EQ(set_layer_effect_enabled(s, 0, false), std::nullopt);
    s.current_layer = 2;
    EXPECT_EQ(check_effect_apply(s, 0), std::nullopt);  // a member's effect that is off
    s.current_layer = 0;
    ASSERT_EQ(set_layer_effect_enabled(s, 0, true), std::nullopt);
    s.current_layer = 2;
    EXPECT_EQ(check_effect_apply(s, 0), NoticeKind::ApplyGroupHasEffects);

    Layer locked = clone_layer(s.document.layers[1]);
    locked.locked = true;
    apply_ok(s, Structure{SetLayerEntry{1, std::move(locked)}});
    // Member 0 still has its enabled effect, yet the lock on member 1 is what gets reported.
    EXPECT_EQ(check_effect_apply(s, 0), NoticeKind::ApplyLayerLocked);
    begin_font_trial(s);
    // The lock and the member's effect are both still there, so the font trial comes ahead of
    // them. The call is apply and not check because the shown notice is tested next.
    EXPECT_EQ(apply_layer_effect(s, 0), NoticeKind::ApplyFontTrial);
    EXPECT_EQ(shown_notice(s), text::ErrorMessage(text::ErrorMessageKind::ApplyFontTrial));
}

TEST(ApplyEffect, BakesEveryPlainMemberInOneStep) {
    Session s = group_session();
    ASSERT_EQ(add_layer_effect(s, EffectKind::ReplaceColor), std::nullopt);
    ASSERT_EQ(set_layer_effect_param(s, 0, 0, ColorParam{0}), std::nullopt);  // A's mark
    ASSERT_EQ(set_layer_effect_param(s, 0, 1, ColorParam{9}), std::nullopt);
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();
    // The bake is started from frame 1, while the cells compared below are in frame 0, so frames
    // other than the current one have to be covered too.
    s.current_frame = 1;

    EXPECT_EQ(apply_layer_effect(s, 0), std::nullopt);
    EXPECT_TRUE(effects_of(s, 2).empty());
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), back_cell(9));
    // Member 1 has colour 2 here, which the replacement of 0 by 9 does not match, so it stays as
    // it was.
    EXPECT_EQ(cell_at(s, 1, 0, 0, 0), back_cell(2));
    EXPECT_EQ(s.undo.size(), steps + 1);

    // Moves away from the frame where the effect was applied, to show that undo brings the session
    // back to frame 1.
    s.current_frame = 0;
    undo_step(s);
    EXPECT_EQ(s.current_frame, 1u);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(ApplyEffect, AnEffectThatChangesNothingStillComesOff) {
    Session s = small_session();
    ASSERT_EQ(add_layer_effect(s, EffectKind::Hue), std::nullopt);
    EXPECT_EQ(apply_layer_effect(s, 0), std::nullopt);
    EXPECT_TRUE(effects_of(s).empty());
    // A freshly added Hue leaves the cells as they are, so the step holds a single Op, the one
    // that takes the effect off, and no cel writes.
    EXPECT_EQ(s.undo.back().ops.size(), 1u);
}

}  // namespace
}  // namespace quillmere::core
