/*
 * Checks the layer panel: its painted signs, its folding sections, and the motion values and keys
 * it edits. Value edits go through apply_value_gesture, whose three flags say that a gesture
 * began, changed or ended; the begin opens an undo record, and the end closes it as one step or
 * drops it if nothing changed. The plain tests call such functions directly. The two Ui fixtures
 * draw the Layer section or the whole panel in headless ImGui frames and aim the pointer by the
 * panel's layout constants, so a change of layout has to be matched there.
 */
#include "quillmere_app/layer_panel/layer_panel.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <tuple>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/layer_panel/filters.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::MotionPair;
using core::MotionProperty;
using core::MotionValue;

// Three frames; layers 0 and 1 are the members of the group at 2.
core::Session grouped_session() {
    core::Document d = core::fixtures::doc_from_blocks({"AAA", "BBB", "CCC"});
    // Depth 1 places layers 0 and 1 under the open group that follows them; the group entry comes
    // after its members, not before.
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = core::LayerKind::OpenGroup;
    d.layers[2].name = "group";
    core::Session s = core::new_session(std::move(d));
    s.current_layer = 1;
    return s;
}

// One value drag: begin, a change per step, end.
void drag(core::Session& s, MotionProperty property, const std::vector<MotionValue>& steps) {
    // steps must hold at least one value, since the begin reads the first and the end reads the
    // last.
    apply_value_gesture(s, property, {true, false, false}, steps.front());
    for (const MotionValue& v : steps) apply_value_gesture(s, property, {false, true, false}, v);
    apply_value_gesture(s, property, {false, false, true}, steps.back());
}

MotionValue value_of(const core::Session& s, std::uint64_t layer, MotionProperty property) {
    // Reads at the session's current frame, so for a keyed property the result depends on where
    // current_frame stands.
    return core::motion_value_at(s.document.layers[layer].settings, property, s.current_frame);
}

class LayerPanel : public ::testing::Test {
protected:
    // The expected names are English and the UI language is set globally, so it is set again
    // before each test.
    void SetUp() override { text::set_ui_language(text::Language::English); }
};

TEST_F(LayerPanel, FoldArrowPointsRightFoldedAndDownOpen) {
    const ui::Rect rect = ui::Rect::from_size({100, 50}, fold_arrow_size);
    const ui::Point c = rect.centre();
    for (bool open : {false, true}) {
        ui::RecordingPainter painter;
        paint_fold_arrow(painter, rect, open, ACCENT);
        ASSERT_EQ(painter.calls.size(), 1u);
        const auto& path = std::get<ui::PathCall>(painter.calls[0]);
        EXPECT_TRUE(path.closed);
        EXPECT_EQ(path.fill, ACCENT);
        EXPECT_FALSE(path.stroke);
        ASSERT_EQ(path.points.size(), 3u);
        // The tip lies 2.75 from the centre, below it when open and to its right when folded. Any
        // of the three corners may be the tip, as the order of the points is not checked.
        const ui::Point tip = open ? ui::Point{c.x, c.y + 2.75f} : ui::Point{c.x + 2.75f, c.y};
        EXPECT_NE(std::find(path.points.begin(), path.points.end(), tip), path.points.end()) << open;
    }
}

TEST_F(LayerPanel, KeyToggleLooks) {
    const auto grey = WEAK_TEXT;
    // animated, hovered, disabled, key here -> colour, filled
    const std::vector<std::tuple<bool, bool, bool, bool, ui::Rgba, bool>> cases{
        {false, false, false, false, grey, false},   // outlined grey
        {false, true, false, false, ACCENT, false},  // hovered
        {true, false, false, false, ACCENT, false},  // animated, no key here: accent outline
        {true, false, false, true, ACCENT, true},    // key here: filled accent
        {true, true, true, true, BORDER, true},      // disabled whatever its state
        {false, false, true, false, BORDER, false},
    };
    const ui::Rect square = ui::Rect::from_size({0, 0}, {key_toggle_side, key_toggle_side});
    // Colour and fill come from different inputs: the fill follows key_here alone, so a disabled
    // toggle with a key here takes the BORDER colour and is still filled.
    for (const auto& [animated, hovered, disabled, key_here, colour, filled] : cases) {
        const ui::Rgba c = key_toggle_colour(animated, hovered, disabled);
        EXPECT_EQ(c, colour);
        ui::RecordingPainter painter;
        paint_key_toggle(painter, square, c, key_here, false);
        ASSERT_EQ(painter.calls.size(), 1u);
        const auto& diamond = std::get<ui::PathCall>(painter.calls[0]);
        // The first point is the top of the diamond: the square's centre is at 9, and the corner
        // lies 6.84 above it.
        EXPECT_EQ(diamond.points.front(), (ui::Point{9, 9 - 6.84f}));
        EXPECT_EQ(diamond.stroke, (ui::Stroke{1.5f, c}));
        EXPECT_EQ(diamond.fill.has_value(), filled);
    }
    ui::RecordingPainter focused;
    paint_key_toggle(focused, square, ACCENT, false, true);
    ASSERT_EQ(focused.calls.size(), 2u);
    const auto& outline = std::get<ui::RectCall>(focused.calls[0]);
    EXPECT_EQ(outline.radius, 2.0f);
    EXPECT_EQ(outline.stroke, (ui::Stroke{1.0f, ACCENT}));
}

TEST_F(LayerPanel, SectionsFoldAndKeepTheirChoice) {
    LayerPanelState state;
    EXPECT_FALSE(state.section_open);
    EXPECT_EQ(state.section, LayerSection::Motion);
    EXPECT_FALSE(layer_button_selected(state));
    EXPECT_FALSE(apply_section_clicks(state, {}));

    EXPECT_TRUE(apply_section_clicks(state, {.effects = true}));
    EXPECT_TRUE(effects_button_selected(state));
    // A second click on the button of the open section folds it, while the chosen section is kept,
    // because the arrow needs it for reopening.
    apply_section_clicks(state, {.effects = true});
    EXPECT_FALSE(state.section_open);
    // The arrow reopens the section last shown.
    apply_section_clicks(state, {.arrow = true});
    EXPECT_TRUE(effects_button_selected(state));
    // "Layer" switches while open, then folds.
    apply_section_clicks(state, {.layer = true});
    EXPECT_TRUE(layer_button_selected(state));
    apply_section_clicks(state, {.layer = true});
    EXPECT_FALSE(state.section_open);
    EXPECT_EQ(state.section, LayerSection::Motion);
    apply_section_clicks(state, {.arrow = true});
    EXPECT_TRUE(layer_button_selected(state));
}

TEST_F(LayerPanel, FieldsEditTheCurrentLayerOrGroup) {
    struct Case {
        MotionProperty property;
        MotionValue typed;
        MotionValue stored;
    };
    const std::vector<Case> cases{
        {MotionProperty::Position, MotionPair{3, -2}, MotionPair{3, -2}},
        {MotionProperty::Anchor, MotionPair{5000, -5000}, MotionPair{4096, -4096}},
        {MotionProperty::Scale, std::int32_t{2000}, std::int32_t{1600}},
        {MotionProperty::Rotation, std::int32_t{-36000}, std::int32_t{-36000}},
        {MotionProperty::Opacity, std::int32_t{-5}, std::int32_t{0}},
    };
    for (std::uint64_t entry : {1u, 2u}) {  // a plain layer, then the group
        for (const Case& c : cases) {
            core::Session s = grouped_session();
            s.current_layer = entry;
            // The limits hold in the gesture itself and not just in the widget: an anchor of 5000
            // is stored as 4096, a scale of 2000 as 1600 and an opacity of -5 as 0.
            drag(s, c.property, {c.typed});
            EXPECT_EQ(value_of(s, entry, c.property), c.stored) << entry;
            // The other entry must keep its defaults: editing the group does not write into its
            // member, nor the member into its group.
            EXPECT_EQ(value_of(s, entry == 1 ? 2 : 1, c.property),
                      core::motion_value_at(core::LayerSettings{}, c.property, 0));
            EXPECT_EQ(s.undo.size(), 1u);
        }
    }
}

TEST_F(LayerPanel, FieldBoundsAndText) {
    EXPECT_EQ(clamp_field_value(2000, layer_field_bounds(MotionProperty::Scale)), 1600);
    EXPECT_EQ(clamp_field_value(-5, layer_field_bounds(MotionProperty::Opacity)), 0);
    // 36000 degrees are 100 full turns, and they are not folded back into one.
    EXPECT_EQ(clamp_field_value(36000, layer_field_bounds(MotionProperty::Rotation)), 36000);
    // The optional label goes in front and the unit behind; the percent suffix brings its own
    // space, the degree sign none.
    EXPECT_EQ(layer_field_text(std::nullopt, 50, layer_field_suffix(MotionProperty::Opacity)), "50 %");
    EXPECT_EQ(layer_field_text(std::nullopt, -90, layer_field_suffix(MotionProperty::Rotation)), "-90°");
    EXPECT_EQ(layer_field_text("X", 7, layer_field_suffix(MotionProperty::Position)), "X 7");
}

TEST_F(LayerPanel, ADragIsOneUndoStepAndClearsTheSelection) {
    core::Session s = grouped_session();
    core::set_selection(s, core::rect_region(0, 0, 1, 1));
    ASSERT_TRUE(s.selection);
    apply_value_gesture(s, MotionProperty::Position, {true, false, false}, MotionPair{0, 0});
    EXPECT_FALSE(s.selection);
    for (std::int32_t x = 1; x <= 6; ++x)
        apply_value_gesture(s, MotionProperty::Position, {false, true, false}, MotionPair{x, 0});
    EXPECT_TRUE(s.undo.empty());  // still one open record
    apply_value_gesture(s, MotionProperty::Position, {false, false, true}, MotionPair{6, 0});
    EXPECT_FALSE(s.interaction);
    ASSERT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(value_of(s, 1, MotionProperty::Position), (MotionValue{MotionPair{6, 0}}));
    // Undo jumps over the values 1 to 5 between and lands on the pair from before the drag.
    core::undo_step(s);
    EXPECT_EQ(value_of(s, 1, MotionProperty::Position), (MotionValue{MotionPair{0, 0}}));

    // Pressed and released without a change: nothing recorded.
    core::Session quiet = grouped_session();
    // Begin and end arrive in the same call with the changed flag off. The record opened by the
    // begin must be dropped, or the next edit would find it still open.
    apply_value_gesture(quiet, MotionProperty::Scale, {true, false, true}, std::int32_t{100});
    EXPECT_TRUE(quiet.undo.empty());
    EXPECT_FALSE(quiet.interaction);
    EXPECT_FALSE(quiet.open_record);
}

TEST_F(LayerPanel, KeyToggleKeysAndUnkeysAtTheCurrentFrame) {
    core::Session s = grouped_session();
    s.current_frame = 1;
    // Scale is not animated yet, so the drag stores 150 as its one value, which the first key then
    // takes over.
    drag(s, MotionProperty::Scale, {std::int32_t{150}});
    const auto settings = [&s]() -> const core::LayerSettings& { return s.document.layers[1].settings; };

    KeyToggleState k = key_toggle_state(settings(), MotionProperty::Scale, 1);
    EXPECT_FALSE(k.animated);
    KeyToggleTexts t = key_toggle_texts(MotionProperty::Scale, k.animated, k.key_here);
    EXPECT_EQ(t.name, "Animate Scale");
    EXPECT_EQ(t.description, "lets the value change from frame to frame");

    // The third argument is whether the property is animated now: false adds a key at the current
    // frame, true ends the animation. An empty result means the change was not refused.
    EXPECT_FALSE(toggle_motion_key(s, MotionProperty::Scale, k.animated));
    ASSERT_EQ(settings().scale.keys.size(), 1u);
    EXPECT_EQ(settings().scale.keys[0].frame, 1u);
    EXPECT_EQ(settings().scale.keys[0].value, 150);
    k = key_toggle_state(settings(), MotionProperty::Scale, 1);
    EXPECT_TRUE(k.animated && k.key_here);
    t = key_toggle_texts(MotionProperty::Scale, k.animated, k.key_here);
    EXPECT_EQ(t.name, "Stop animating Scale (key at this frame)");
    EXPECT_EQ(t.description, "keeps one value for every frame");

    // Another frame: animated, no key there; an edit there adds one.
    s.current_frame = 2;
    k = key_toggle_state(settings(), MotionProperty::Scale, 2);
    EXPECT_TRUE(k.animated);
    EXPECT_FALSE(k.key_here);
    EXPECT_EQ(key_toggle_texts(MotionProperty::Scale, true, false).name, "Stop animating Scale (animated)");
    // On an animated property an edit writes a key at the current frame, so 300 at frame 2 joins
    // 150 at frame 1.
    drag(s, MotionProperty::Scale, {std::int32_t{300}});
    EXPECT_EQ(settings().scale.keys.size(), 2u);
    EXPECT_TRUE(key_toggle_state(settings(), MotionProperty::Scale, 2).key_here);

    // Off: the value at this frame stays as the one value.
    EXPECT_FALSE(toggle_motion_key(s, MotionProperty::Scale, true));
    EXPECT_TRUE(settings().scale.keys.empty());
    EXPECT_EQ(value_of(s, 1, MotionProperty::Scale), MotionValue{std::int32_t{300}});
    // The four steps are the drag to 150, the first key, the drag to 300 and the end of the
    // animation.
    EXPECT_EQ(s.undo.size(), 4u);
}

TEST_F(LayerPanel, AnEntryInALockedGroupIsRefused) {
    core::Session s = grouped_session();
    s.document.layers[2].locked = true;
    // Layer 1 is not locked itself; it counts as locked through the group it belongs to.
    EXPECT_TRUE(entry_locked(s.document, 1));
    EXPECT_TRUE(entry_locked(s.document, 2));
    EXPECT_FALSE(entry_locked(s.document, 9));  // no entry there
    const core::Document before = s.document;
    drag(s, MotionProperty::Opacity, {std::int32_t{40}});
    EXPECT_EQ(toggle_motion_key(s, MotionProperty::Opacity, false), core::NoticeKind::LayerLocked);
    EXPECT_TRUE(core::fixtures::same_document(before, s.document));
    EXPECT_TRUE(s.undo.empty());
    // The refusal is returned to the caller and also left on the session as a notice.
    ASSERT_TRUE(s.notice);
    EXPECT_EQ(s.notice->kind, core::NoticeKind::LayerLocked);
}

TEST_F(LayerPanel, NoCurrentEntry) {
    core::Session s = grouped_session();
    // The document has three entries, so index 7 names none. The lookups answer with null and 0,
    // and a drag does nothing.
    s.current_layer = 7;
    EXPECT_EQ(current_entry(s), nullptr);
    EXPECT_EQ(current_effect_count(s), 0u);
    drag(s, MotionProperty::Position, {MotionPair{1, 1}});
    EXPECT_TRUE(s.undo.empty());
}

// The Layer section in real ImGui frames, at (10, 10) of the test window.
class LayerSectionUi : public LayerPanel {
protected:
    void frame() {
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(10, 10));
            show_layer_section(session, 260, layer_section_area_height);
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The centre of a row's field (0 the first, 1 the second).
    ImVec2 field(MotionProperty property, int which) const {
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const float left = 10 + layer_name_column_width + spacing + key_toggle_side + spacing;
        const float x = left + which * (layer_value_field_width + spacing) + layer_value_field_width * 0.5f;
        // The property's enum value serves as its row number, so the order of MotionProperty must
        // match the order of the rows. Adding 9.5 moves from the row's top edge into the row.
        return {x, 10 + static_cast<float>(property) * (layer_panel_row_height + layer_panel_spacing_y) + 9.5f};
    }
    ImVec2 toggle(MotionProperty property) const {
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        return {10 + layer_name_column_width + spacing + key_toggle_side * 0.5f, field(property, 0).y};
    }
    void click(ImVec2 at) {
        // Move, press and release each get a frame of their own, because ImGui has to see the
        // pointer over the widget before the press, and the press before the release.
        ui.pointer(at.x, at.y);
        frame();
        ui.primary(true);
        frame();
        ui.primary(false);
        frame();
    }
    void tap(ImGuiKey key) {
        ui.key(key, true);
        frame();
        ui.key(key, false);
        frame();
    }

    // Without the panel's spacing the rows would be drawn at other heights than field() computes
    // from the constants.
    void SetUp() override {
        LayerPanel::SetUp();
        // The panel's style, as show_layer_panel sets it.
        ImGui::GetStyle().ItemSpacing.y = layer_panel_spacing_y;
        ImGui::GetStyle().FramePadding = ImVec2(layer_panel_padding_x, layer_panel_padding_y);
    }

    testing::HeadlessUi ui;
    core::Session session = grouped_session();
};

TEST_F(LayerSectionUi, DraggingXOverManyFramesIsOneStep) {
    core::set_selection(session, core::rect_region(0, 0, 1, 1));
    const ImVec2 at = field(MotionProperty::Position, 0);
    ui.pointer(at.x, at.y);
    frames(2);
    ui.primary(true);
    frame();
    // The press alone is enough to clear the selection; the pointer has not moved yet.
    EXPECT_FALSE(session.selection);
    // Ten frames of 4 each move the pointer by 40. How much the value gains per pixel is left
    // open: the test asks for more than 5.
    for (int i = 1; i <= 10; ++i) {
        ui.pointer(at.x + 4.0f * static_cast<float>(i), at.y);
        frame();
    }
    ui.primary(false);
    frames(2);
    EXPECT_FALSE(session.interaction);
    ASSERT_EQ(session.undo.size(), 1u);
    const auto moved = std::get<MotionPair>(value_of(session, 1, MotionProperty::Position));
    EXPECT_GT(moved.x, 5);
    EXPECT_EQ(moved.y, 0);
    core::undo_step(session);
    EXPECT_EQ(value_of(session, 1, MotionProperty::Position), (MotionValue{MotionPair{0, 0}}));
}

TEST_F(LayerSectionUi, TypedValuesAreKeptWithinBounds) {
    click(field(MotionProperty::Scale, 0));  // a click without a drag types
    // Ctrl+A selects the number already in the box, so the typed one replaces it. Ctrl has to be
    // released before typing, since ImGui's text box ignores characters while it is held.
    ui.key(ImGuiKey_A, true);
    ImGui::GetIO().KeyCtrl = true;
    frame();
    ui.key(ImGuiKey_A, false);
    ImGui::GetIO().KeyCtrl = false;
    ui.type("2000");
    frame();
    tap(ImGuiKey_Enter);
    frames(2);
    EXPECT_EQ(value_of(session, 1, MotionProperty::Scale), MotionValue{std::int32_t{1600}});
    EXPECT_EQ(session.undo.size(), 1u);
    EXPECT_FALSE(session.interaction);
}

TEST_F(LayerSectionUi, TheKeyToggleKeysTheValue) {
    frames(2);
    click(toggle(MotionProperty::Opacity));
    frames(1);
    const auto& keys = session.document.layers[1].settings.opacity.keys;
    ASSERT_EQ(keys.size(), 1u);
    // A new key takes the value in force, here the default of 100, so keying by itself does not
    // change the opacity.
    EXPECT_EQ(keys[0].value, 100);
    click(toggle(MotionProperty::Opacity));
    EXPECT_TRUE(session.document.layers[1].settings.opacity.keys.empty());
}

TEST_F(LayerSectionUi, ALockedEntryIsInert) {
    // Locks the group and not the current layer 1, so the section has to look at the enclosing
    // group too.
    session.document.layers[2].locked = true;
    frames(2);
    click(toggle(MotionProperty::Opacity));
    const ImVec2 at = field(MotionProperty::Position, 0);
    ui.pointer(at.x, at.y);
    ui.primary(true);
    frame();
    ui.pointer(at.x + 40, at.y);
    frame();
    ui.primary(false);
    frames(2);
    EXPECT_TRUE(session.undo.empty());
    EXPECT_FALSE(session.interaction);
    EXPECT_TRUE(session.document.layers[1].settings.opacity.keys.empty());
}


// The whole panel at (10, 10): the header row, and the Layer section above it.
class LayerPanelUi : public LayerPanel {
protected:
    void frame() {
        // Fresh for each frame, so the checks on out see just what the last frame asked for.
        out = ui::Tick{};
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(10, 10));
            show_layer_panel(state, out, session, filters, GlyphPass{});
            bottom = ImGui::GetCursorScreenPos().y;
        });
    }
    void click(float x, float y) {
        testing::click_at(ui, x, y, [&] {
            frame();
            return false;
        });
    }

    void tap_escape() {
        ui.key(ImGuiKey_Escape, true);
        frame();
        ui.key(ImGuiKey_Escape, false);
        frame();
    }

    testing::HeadlessUi ui;
    core::Session session = grouped_session();
    LayerPanelState state;
    FiltersState filters;
    ui::Tick out;
    float bottom = 0;
};

TEST_F(LayerPanelUi, TheHeaderRowFoldsAndOpensTheLayerSection) {
    frame();
    EXPECT_EQ(state.section_height, 0.0f);
    const float folded_bottom = bottom;
    click(10 + fold_arrow_size.x * 0.5f, 10 + 9.5f);
    EXPECT_TRUE(layer_button_selected(state));
    EXPECT_EQ(out.output.repaint_after, 0.0);  // the new height shows at once
    frame();
    EXPECT_EQ(state.section_height, 100.0f);
    EXPECT_EQ(bottom - folded_bottom, 100.0f);  // the section and its spacing above the header row
    // The section's first field now sits where the header row was.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float x_field = 10 + layer_name_column_width + spacing + key_toggle_side + spacing + 30;
    click(x_field, 10 + 9.5f);
    EXPECT_TRUE(session.interaction);  // typing into Position X
    // Escape gives up the typing: the interaction opened by the click ends without an undo step.
    tap_escape();
    EXPECT_FALSE(session.interaction);
    EXPECT_TRUE(session.undo.empty());
}

TEST_F(LayerPanelUi, TheFiltersButtonTogglesTheListAndAnchorsIt) {
    frame();
    ASSERT_TRUE(filters.list_anchor_layer);
    // Copied before the clicks, since these draw further frames that may set the anchor again.
    const ui::Rect anchor = filters.list_anchor;
    EXPECT_EQ(anchor.width(), layer_panel_row_height);  // measured in the panel's style
    click(anchor.centre().x, anchor.centre().y);
    EXPECT_TRUE(filters.list_open);
    click(anchor.centre().x, anchor.centre().y);
    EXPECT_FALSE(filters.list_open);
    // The Filters button toggles its own list and must leave the sections folded.
    EXPECT_FALSE(state.section_open);
}

}  // namespace
}  // namespace quillmere::app
