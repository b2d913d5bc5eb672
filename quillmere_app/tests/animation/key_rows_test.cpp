// The motion-key and effect-parameter rows: which key a cell holds and how it
// is announced, the key menu's easings, delete, copy and paste, and the start
// of a key drag.
#include <gtest/gtest.h>

#include <imgui.h>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/key_rows.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::app {
namespace {

using core::MotionProperty;

// These controls match no entry in easing_presets, so a key with them has a curve but no preset
// number and no spoken name. They also mark the key at frame 3, so a paste can be recognised by
// them.
constexpr core::BezierControls custom_controls{100, 200, 300, 400};

// Three layers over five frames: layer 1 has position keys at frames 1 and
// 3 (ease in-out, then a curve of its own) and a hue effect (integer
// parameters, eased) with a jitter after it (its seed is stepped) and a
// colour replacement; layer 2 is a group holding layers 0 and 1.
core::Session keyed_session() {
    // Each string is one layer and each letter one frame, with equal letters side by side forming
    // one block. The group comes after its members in the list: entries 0 and 1 have depth 1 and
    // entry 2 is the group.
    core::Document d = core::fixtures::doc_from_blocks({"AAAAA", "BBBBB", "CCCCC"});
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = core::LayerKind::OpenGroup;
    core::LayerSettings& s = d.layers[1].settings;
    s.position.keys = {{1, {2, 3}, core::easing_bezier, core::ease_in_out_controls},
                       {3, {5, 1}, core::easing_bezier, custom_controls}};
    s.effects.push_back(core::default_effect_params(core::EffectKind::Hue));
    s.effects.push_back(core::default_effect_params(core::EffectKind::Jitter));
    s.effects.push_back(core::default_effect_params(core::EffectKind::ReplaceColor));
    // The indices are effect first, then parameter track. The hue key sits at frame 2 and the
    // saturation key at frame 4, so a test that uses the wrong track or frame finds nothing.
    s.effects[0].tracks[0].keys = {{2, std::int32_t{40}, core::easing_bezier, core::linear_controls}};
    s.effects[0].tracks[1].keys = {{4, std::int32_t{-10}, core::easing_hold, {0, 0, 0, 0}}};
    s.effects[1].tracks[3].keys = {{2, std::int32_t{7}, core::easing_hold, {0, 0, 0, 0}}};
    s.effects[2].tracks[0].keys = {{2, core::ColorParam{3}, core::easing_hold, {0, 0, 0, 0}}};
    core::Session session = core::new_session(std::move(d));
    session.current_layer = 1;
    return session;
}

// A motion row is the property, then the layer index. An effect row is the effect index, the
// parameter index, then the layer index: seed_row reads effects[1].tracks[3] on layer 1. They must
// stay in step with the keys set in keyed_session.
const TimelineRow position_row = MotionRow{MotionProperty::Position, 1};
const TimelineRow scale_row = MotionRow{MotionProperty::Scale, 1};
const TimelineRow hue_row = EffectParamRow{0, 0, 1};
const TimelineRow saturation_row = EffectParamRow{0, 1, 1};
const TimelineRow seed_row = EffectParamRow{1, 3, 1};
const TimelineRow colour_row = EffectParamRow{2, 0, 1};

TEST(KeyRows, EasingsMatchTheirPresets) {
    // The result is an index into easing_presets, which the key menu also uses as its button
    // order: 0 is linear, 3 is ease in-out and 4 is hold.
    EXPECT_EQ(easing_preset_of({core::easing_bezier, core::ease_in_out_controls}), 3u);
    EXPECT_EQ(easing_preset_of({core::easing_bezier, core::linear_controls}), 0u);
    EXPECT_EQ(easing_preset_of({core::easing_bezier, custom_controls}), std::nullopt);
    // Any key that is not a curve holds, whatever its control values.
    EXPECT_EQ(easing_preset_of({core::easing_hold, custom_controls}), 4u);
}

TEST(KeyRows, CellsFindTheKeyOfTheirTrack) {
    const core::Session s = keyed_session();
    const core::Document& d = s.document;
    EXPECT_EQ(key_easing_at(d, position_row, 1), (core::KeyCurve{core::easing_bezier, core::ease_in_out_controls}));
    // The lookup is exact. Frame 2 lies between the keys at 1 and 3, where the position is being
    // eased, but the cell itself holds no key.
    EXPECT_FALSE(key_easing_at(d, position_row, 2));
    EXPECT_FALSE(key_easing_at(d, scale_row, 1));
    EXPECT_TRUE(key_easing_at(d, hue_row, 2));
    EXPECT_FALSE(key_easing_at(d, hue_row, 1));
    // Effects and parameters that do not exist hold no key and no easing.
    const TimelineRow missing = EffectParamRow{7, 0, 1};
    const TimelineRow past_params = EffectParamRow{0, 9, 1};
    EXPECT_FALSE(key_easing_at(d, missing, 2));
    EXPECT_FALSE(key_easing_at(d, past_params, 2));
    EXPECT_FALSE(row_has_easings(d, missing));

    // Easings depend on the kind of value a row carries, not on its keys: the scale row has no key
    // and still has easings, while the seed row has a key and has none.
    EXPECT_TRUE(row_has_easings(d, scale_row));
    EXPECT_TRUE(row_has_easings(d, hue_row));
    EXPECT_FALSE(row_has_easings(d, seed_row));
    EXPECT_FALSE(row_has_easings(d, colour_row));
    EXPECT_FALSE(row_has_easings(d, EffectParamRow{0, 3, 1}));  // a choice
}

TEST(KeyRows, CellsAnnounceLayerPropertyFrameAndEasing) {
    const core::Session s = keyed_session();
    const core::Document& d = s.document;
    // The arguments after the row are the cell's frame, the current frame and the key found there.
    // Spoken numbers count from one, so layer 1 at frame 1 reads "Layer 2" and "frame 2". The cell
    // is selected because its frame equals the current one.
    KeyCellAccess a = key_cell_access(d, position_row, 1, 1, key_easing_at(d, position_row, 1));
    EXPECT_EQ(a.role, AccessRole::Button);
    EXPECT_EQ(a.label, "Layer 2, Position key, frame 2");
    EXPECT_EQ(a.value, "Ease in-out");
    EXPECT_TRUE(a.selected);

    a = key_cell_access(d, position_row, 3, 1, key_easing_at(d, position_row, 3));
    EXPECT_EQ(a.value, std::nullopt);  // a curve of its own has no name
    EXPECT_FALSE(a.selected);

    // Without a key the cell is an item to select rather than a button, and the word "key" drops
    // out of the label.
    a = key_cell_access(d, position_row, 0, 1, std::nullopt);
    EXPECT_EQ(a.role, AccessRole::SelectableItem);
    EXPECT_EQ(a.label, "Layer 2, Position, frame 1");

    a = key_cell_access(d, seed_row, 2, 0, key_easing_at(d, seed_row, 2));
    EXPECT_EQ(a.role, AccessRole::Button);
    EXPECT_EQ(a.value, std::nullopt);  // a stepped parameter has no easings
    EXPECT_NE(a.label.find(" key, frame 3"), std::string::npos);

    EXPECT_EQ(key_cell_access(d, EffectParamRow{7, 0, 1}, 2, 0, std::nullopt).label, "");
}

TEST(KeyRows, MarksAreGreyOnLockedLayers) {
    core::Layer layer;
    EXPECT_EQ(key_mark_colour(layer, false), TEXT);
    EXPECT_EQ(key_mark_colour(layer, true), ACCENT);
    layer.visible = false;
    EXPECT_EQ(key_mark_colour(layer, false), WEAK_TEXT);
    EXPECT_EQ(key_mark_colour(layer, true), ACCENT);
    // The layer is still hidden here, so the checks give an order: the lock beats the flag, and
    // the flag beats the grey of a hidden layer.
    layer.locked = true;
    EXPECT_EQ(key_mark_colour(layer, true), WEAK_TEXT);
}

TEST(KeyMenu, EntriesFollowTheKeyTheLockAndTheClipboard) {
    core::Session s = keyed_session();
    TimelineState state;
    const std::optional<core::KeyCurve> key = key_easing_at(s.document, position_row, 1);
    KeyMenuModel m = key_menu_model(s, state, position_row, key);
    EXPECT_TRUE(m.easings);
    // One flag for each preset, in the order of easing_presets. Only index 3 is set, as the key at
    // frame 1 eases in and out.
    EXPECT_EQ(m.preset_selected, (std::array<bool, 5>{false, false, false, true, false}));
    EXPECT_TRUE(m.presets_enabled && m.delete_enabled && m.copy_enabled);
    EXPECT_FALSE(m.paste_enabled);  // nothing copied

    // An empty cell offers only a paste, and only of a key that fits.
    m = key_menu_model(s, state, position_row, std::nullopt);
    EXPECT_FALSE(m.presets_enabled || m.delete_enabled || m.copy_enabled || m.paste_enabled);

    // Rows without easings start with "Delete key".
    EXPECT_FALSE(key_menu_model(s, state, seed_row, key_easing_at(s.document, seed_row, 2)).easings);

    // Locked layer, or a locked group around it: only copying is left.
    for (std::uint64_t locked : {1u, 2u}) {
        SCOPED_TRACE(locked);
        core::Session l = keyed_session();
        // Index 1 is the row's own layer and index 2 the group around it, so the second round
        // shows that a lock reaches the members of a group.
        l.document.layers[locked].locked = true;
        // A motion key is on the clipboard so that paste would otherwise be offered on this row.
        // With an empty clipboard the check on paste_enabled would pass without the lock doing
        // anything.
        state.copied_key = CopiedMotion{MotionProperty::Scale, {std::int32_t{50}, {}}};
        m = key_menu_model(l, state, position_row, key);
        EXPECT_EQ(m.preset_selected[3], true);
        EXPECT_FALSE(m.presets_enabled || m.delete_enabled || m.paste_enabled);
        EXPECT_TRUE(m.copy_enabled);
    }
}

TEST(KeyMenu, PasteNeedsAValueOfTheParametersKind) {
    core::Session s = keyed_session();
    TimelineState state;
    copy_cell_key(s, state, hue_row, 2);  // an integer
    ASSERT_TRUE(state.copied_key);
    // Hue and saturation both hold integers, so the key fits although the parameter differs. The
    // colour row needs a colour, and a motion row does not take an effect parameter's key.
    EXPECT_TRUE(key_menu_model(s, state, saturation_row, std::nullopt).paste_enabled);
    EXPECT_FALSE(key_menu_model(s, state, colour_row, std::nullopt).paste_enabled);
    EXPECT_FALSE(key_menu_model(s, state, position_row, std::nullopt).paste_enabled);
    copy_cell_key(s, state, colour_row, 2);
    EXPECT_TRUE(key_menu_model(s, state, colour_row, std::nullopt).paste_enabled);
    // Copying where no key is empties the clipboard.
    copy_cell_key(s, state, colour_row, 0);
    EXPECT_FALSE(state.copied_key);
}

TEST(KeyMenu, EasingAndRemovalAreOneUndoStepEach) {
    core::Session s = keyed_session();
    TimelineState state;
    // Playback is set running so that the edit has something to stop. It is set again before the
    // delete below, because the first edit has already cleared it.
    state.playing = PlayClock{0, 0};
    choose_key_easing(s, state, position_row, 3, 1);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(key_easing_at(s.document, position_row, 3), easing_presets[1].curve);
    EXPECT_EQ(s.undo.size(), 1u);

    // Preset 4 is hold. The same call serves motion and effect rows, so this covers the effect
    // side.
    choose_key_easing(s, state, hue_row, 2, 4);
    EXPECT_EQ(key_easing_at(s.document, hue_row, 2)->easing, core::easing_hold);
    EXPECT_EQ(s.undo.size(), 2u);

    state.playing = PlayClock{0, 0};
    delete_cell_key(s, state, position_row, 1);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(key_easing_at(s.document, position_row, 1));
    EXPECT_TRUE(key_easing_at(s.document, position_row, 3));
    delete_cell_key(s, state, hue_row, 2);
    EXPECT_FALSE(key_easing_at(s.document, hue_row, 2));
    // Two easing changes and two deletions give four steps, one for each call.
    EXPECT_EQ(s.undo.size(), 4u);

    // The two undo steps take back the deletions in reverse order, the hue key first, then the
    // position key. The easing changes made before them stay.
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    EXPECT_TRUE(key_easing_at(s.document, position_row, 1));
    EXPECT_TRUE(key_easing_at(s.document, hue_row, 2));

    // On a locked layer nothing changes.
    s.document.layers[1].locked = true;
    // The lock above was written straight into the document, not made through an edit, so the
    // count taken here must still hold after the refused delete.
    const std::size_t steps = s.undo.size();
    delete_cell_key(s, state, position_row, 1);
    EXPECT_TRUE(key_easing_at(s.document, position_row, 1));
    EXPECT_EQ(s.undo.size(), steps);
}

TEST(KeyMenu, PastedMotionKeyLandsOnItsOwnPropertyAtTheCurrentFrame) {
    core::Session s = keyed_session();
    TimelineState state;
    // This copies the key with value {5, 1} and the custom curve. Frame 4 is the last of the five
    // frames and has no position key yet, so whatever is found there came from the paste.
    copy_cell_key(s, state, position_row, 3);
    ASSERT_TRUE(core::set_current_frame(s, 4));
    paste_copied_key(s, state, scale_row);  // an empty cell of another motion row
    // The clicked row was scale, yet the key is looked for on position: a copied motion key
    // carries its property with it, and the row only says that a motion key may be pasted.
    const auto pasted = core::motion_key_at(s.document.layers[1].settings, MotionProperty::Position, 4);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->value, core::MotionValue(core::MotionPair{5, 1}));
    EXPECT_EQ(pasted->controls, custom_controls);
    EXPECT_FALSE(core::motion_key_at(s.document.layers[1].settings, MotionProperty::Scale, 4));
    // The clipboard keeps the key for more pastes.
    ASSERT_TRUE(core::set_current_frame(s, 0));
    paste_copied_key(s, state, position_row);
    EXPECT_TRUE(core::motion_key_at(s.document.layers[1].settings, MotionProperty::Position, 0));

    copy_cell_key(s, state, hue_row, 2);
    // An effect key, unlike a motion key, lands on the clicked row's parameter. The value 40 was
    // copied from hue at frame 2 and goes to saturation at the current frame, 0.
    paste_copied_key(s, state, saturation_row);
    const auto& keys = s.document.layers[1].settings.effects[0].tracks[1].keys;
    ASSERT_EQ(keys.size(), 2u);
    // Saturation already had a key at frame 4. The new one at frame 0 comes before it, so the
    // track stays in frame order.
    EXPECT_EQ(keys[0].frame, 0u);
    EXPECT_EQ(keys[0].value, core::ParamValue(std::int32_t{40}));
}

TEST(KeyDrag, StartsOneLayerSettingDragAndClearsTheSelection) {
    core::Session s = keyed_session();
    TimelineState state;
    // A selection, running playback and a half-typed rename are all set up first, because starting
    // a drag must end each of them. The rename is committed rather than dropped, so layer 1 ends
    // up named "Ink".
    s.selection = core::Region{};
    state.playing = PlayClock{0, 0};
    state.rename = LayerRename{"L1", "Ink", 1, 3, true};
    const KeyDrag drag = begin_key_drag(s, state, hue_row, 2);
    // change_count is read after the call, so the drag must carry the count as it stands once
    // begin_key_drag is done, with the rename already committed.
    EXPECT_EQ(drag, (KeyDrag{effect_key_drag, 0, 0, 0, 1, 2, change_count(s)}));
    EXPECT_FALSE(s.selection);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.rename);
    EXPECT_EQ(s.document.layers[1].name, "Ink");
    EXPECT_TRUE(state.key_drag_open);
    ASSERT_TRUE(s.interaction);
    EXPECT_TRUE(std::holds_alternative<core::LayerSettingDrag>(*s.interaction));

    // A drag that starts while one runs keeps it and the selection alone.
    s.selection = core::Region{};
    const KeyDrag motion = begin_key_drag(s, state, position_row, 3);
    // The returned value still describes the second key, position being property 0 at frame 3,
    // even though the interaction already running is left in place.
    EXPECT_EQ(motion.kind, motion_key_drag);
    EXPECT_EQ(motion.property, 0);
    EXPECT_EQ(motion.frame, 3u);
    EXPECT_TRUE(s.selection);
}


// The position row under layer 1's row, five columns 40 points wide.
struct KeyGrid {
    testing::HeadlessUi ui;
    core::Session session = keyed_session();
    TimelineState state;
    // The width is 266 points beside the columns plus 5 * 40, so 466, and the height is 40 + 2 *
    // 30, so 100. Row index 1 in this list is the position row, the one that pass and centre use.
    GridLayout layout{{LayerRow{1}, position_row}, {0, 0}, {{0, 0}, {266 + 5 * 40, 40 + 2 * 30}}, 5, 40};
    ui::RecordingPainter painter;

    bool pass() {
        ui.frame([&] {
            // Clearing inside the frame keeps only the calls of the latest pass, so marks never
            // counts a diamond from an earlier one.
            painter.calls.clear();
            key_row_cells(painter, session, state, layout, 1);
        });
        return false;
    }
    ui::Point centre(std::uint64_t frame) const { return cell_rect(layout, 1, frame).centre(); }
    // The diamonds painted in the last pass, by centre x.
    std::vector<const ui::PathCall*> marks() const {
        // The pointers lead into painter.calls and are good only until the next pass, which clears
        // that list. Call marks again after each pass.
        std::vector<const ui::PathCall*> out;
        for (const ui::PaintCall& call : painter.calls)
            if (const auto* path = std::get_if<ui::PathCall>(&call)) out.push_back(path);
        return out;
    }
};

TEST(KeyRowCells, KeysAreDiamondsFilledOnlyOnTheCurrentFrame) {
    KeyGrid grid;
    // Frame 1 is one of the two frames with a position key, so one diamond is on the current frame
    // and the other, at frame 3, is not.
    ASSERT_TRUE(core::set_current_frame(grid.session, 1));
    grid.pass();
    const auto marks = grid.marks();
    ASSERT_EQ(marks.size(), 2u);
    // The outline starts at the top corner: y grows downwards, so it is the centre's y less the
    // radius.
    EXPECT_EQ(marks[0]->points[0], (ui::Point{grid.centre(1).x, grid.centre(1).y - key_mark_radius}));
    EXPECT_TRUE(marks[0]->closed);
    EXPECT_EQ(marks[0]->fill, TEXT);
    EXPECT_FALSE(marks[1]->fill);
    EXPECT_EQ(marks[1]->stroke, (ui::Stroke{key_mark_stroke, TEXT}));
}

TEST(KeyRowCells, ClickMakesTheCelCurrentAndADragCarriesTheKey) {
    KeyGrid grid;
    // Starting on layer 0 makes the change visible: the click must set both the frame and the
    // layer of the row.
    grid.session.current_layer = 0;
    const ui::Point empty = grid.centre(4);
    testing::click_at(grid.ui, empty.x, empty.y, [&] { return grid.pass(); });
    EXPECT_EQ(grid.session.current_frame, 4u);
    EXPECT_EQ(grid.session.current_layer, 1u);

    const ui::Point key = grid.centre(3);
    // The order matters: a pass with the pointer over the cell, a pass with the button down, then
    // the move. ImGui works from what it saw in earlier frames. Twenty points is half a column,
    // far enough to count as a drag.
    grid.ui.pointer(key.x, key.y);
    grid.pass();
    grid.ui.primary(true);
    grid.pass();
    grid.ui.pointer(key.x + 20, key.y);
    grid.pass();
    grid.pass();
    EXPECT_TRUE(grid.state.key_drag_open);
    // The payload is read through a free function, not from the grid, so it can outlast one
    // gesture. That is why it is cleared before the second half of the test.
    const std::optional<TimelinePayload> payload = drag_payload();
    ASSERT_TRUE(payload);
    ASSERT_TRUE(std::holds_alternative<KeyDrag>(*payload));
    EXPECT_EQ(std::get<KeyDrag>(*payload).frame, 3u);
    grid.ui.primary(false);
    grid.pass();

    // A locked layer's keys do not drag.
    clear_drag_payload();
    // Reset by hand, so the check at the end can be made true only by a new drag and not by the
    // one above.
    grid.state.key_drag_open = false;
    grid.session.document.layers[1].locked = true;
    grid.ui.pointer(key.x, key.y);
    grid.pass();
    grid.ui.primary(true);
    grid.pass();
    grid.ui.pointer(key.x + 20, key.y);
    grid.pass();
    grid.pass();
    EXPECT_FALSE(grid.state.key_drag_open);
    grid.ui.primary(false);
    grid.pass();
}

}  // namespace
}  // namespace quillmere::app
