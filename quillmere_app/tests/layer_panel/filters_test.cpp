/*
 * Checks the filter window from choosing a filter to applying or cancelling it. choose_filter puts
 * a preview on the session; finish_filters_window takes one frame's outcome (changed values, the
 * all-frames switch, apply, cancel) and keeps the values in FiltersState for the next time the
 * filter is chosen. Cancelling leaves the cells as they were, applying writes them as one undo
 * step. The Filters tests call these functions directly, while the FiltersWindow tests draw the
 * window in headless frames and send key events.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/layer_panel/filters.hpp"
#include "quillmere_app/layer_panel/effect_stack.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_core/session/filters.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"

namespace quillmere::app {
namespace {

using core::ChoiceParam;
using core::ColorParam;
using core::EffectKind;
using core::GlyphParam;
using core::ParamValue;

// Every cell of the one cel holds glyph 1 in colour 7.
core::Session filled_session() {
    core::Session s = core::fixtures::small_session();
    core::Grid& cel = s.document.cels[0];
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(cel.height()); ++y)
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(cel.width()); ++x)
            core::set_grid_cell(cel, x, y, core::Cell(core::CellGlyph{1, 7}, std::nullopt));
    return s;
}

std::optional<core::CellGlyph> glyph_at(const core::Session& s, std::int32_t x, std::int32_t y) {
    return core::fixtures::cell_at(s, 0, 0, x, y)->glyph();
}

class Filters : public ::testing::Test {
protected:
    FiltersState state;
    core::Session s = filled_session();

    // Reads the preview, so it may be called only while one is there; after a cancel or a
    // successful apply there is none.
    const std::vector<ParamValue>& values() const { return s.filter_preview->values.values; }
    void finish(FilterWindowOutcome outcome) { finish_filters_window(state, s, outcome); }
};

TEST_F(Filters, TheListOffersTheFourCellFilters) {
    EXPECT_EQ(filter_list_kinds(),
              (std::vector{EffectKind::Hue, EffectKind::Levels, EffectKind::ReplaceColor, EffectKind::ReplaceGlyph}));
}

TEST_F(Filters, ChoosingStartsFromDefaultsThenTheRememberedValues) {
    // Stands for leftovers of earlier use: choosing a filter has to close both the list and a
    // popup that was open in a field.
    state.list_open = true;
    state.field_state.open_popup = 5;
    choose_filter(state, s, EffectKind::Levels);
    EXPECT_FALSE(state.list_open);
    EXPECT_EQ(state.field_state.open_popup, 0u);
    ASSERT_TRUE(s.filter_preview);
    EXPECT_EQ(values()[1], ParamValue(std::int32_t{255}));
    EXPECT_FALSE(s.filter_preview->all_frames);

    // Remembered values that no longer fit are fitted: a gamma past its
    // range is held at the bound, a value of another kind takes the default.
    state.remembered = {FilterSetting{EffectKind::Levels, {std::int32_t{3}, FilterColour{2}, std::int32_t{5000}}}};
    choose_filter(state, s, EffectKind::Levels);
    // Four parameters come from three remembered values: 3 is kept, the colour in an integer's
    // place falls back to 255, 5000 is held at 990, and the fourth, which was not remembered,
    // takes its default.
    EXPECT_EQ(values(), (std::vector<ParamValue>{std::int32_t{3}, std::int32_t{255}, std::int32_t{990},
                                                 ChoiceParam{2}}));
}

TEST_F(Filters, GlyphsAreRememberedByTheirCharacters) {
    s.document.font = core::fixtures::font_with({U'a', U'b'});
    choose_filter(state, s, EffectKind::ReplaceGlyph);
    // In this font glyph 2 is 'b' and glyph 1 is 'a'. The same numbers can mean other characters
    // in another font, so the characters are what is stored.
    finish({{{0, GlyphParam{2}}, {1, GlyphParam{1}}}, std::nullopt, false, true});
    ASSERT_EQ(state.remembered.size(), 1u);
    EXPECT_EQ(state.remembered[0].values,
              (std::vector<FilterValue>{FilterGlyph{U'b'}, FilterGlyph{U'a'}}));

    // Another font: 'b' is glyph 1 there now, 'a' it lacks.
    s.document.font = core::fixtures::font_with({U'b', U'c'});
    choose_filter(state, s, EffectKind::ReplaceGlyph);
    // A character the font lacks becomes the default glyph, and this does not stop the filter from
    // being applied.
    EXPECT_EQ(values(), (std::vector<ParamValue>{GlyphParam{1}, GlyphParam{}}));
    EXPECT_EQ(core::check_filter_target(s), std::nullopt);
}

TEST_F(Filters, ChangesThatDoNotFitAreIgnored) {
    choose_filter(state, s, EffectKind::Hue);
    // Each change is judged by itself, so -20 still arrives after four refused ones. 500 is
    // ignored and not held at the bound, as a remembered value would be, so the 90 before it
    // stays.
    finish({{{0, std::int32_t{90}},
             {0, std::int32_t{500}},         // past the range
             {1, ColorParam{1}},            // another kind
             {3, ChoiceParam{7}},           // past the options
             {9, std::int32_t{1}},          // past the parameters
             {2, std::int32_t{-20}}},
            true,
            false,
            false});
    EXPECT_EQ(values(), (std::vector<ParamValue>{std::int32_t{90}, std::int32_t{0}, std::int32_t{-20},
                                                 ChoiceParam{2}}));
    EXPECT_TRUE(s.filter_preview->all_frames);
    // Remembered although the window is still open, with neither apply nor cancel.
    EXPECT_EQ(state.remembered.size(), 1u);

    choose_filter(state, s, EffectKind::ReplaceColor);
    // Colour ids count from 0, so the palette's size is the first id past its end.
    finish({{{0, ColorParam{static_cast<core::ColorId>(s.document.palette.size())}}}, std::nullopt, false, false});
    EXPECT_EQ(values()[0], ParamValue(ColorParam{0}));
}

TEST_F(Filters, CancelLeavesTheDrawingButKeepsTheValues) {
    const std::size_t steps = s.undo.size();
    const std::uint64_t state_id = s.state_id;
    choose_filter(state, s, EffectKind::ReplaceColor);
    finish({{{0, ColorParam{7}}, {1, ColorParam{9}}}, std::nullopt, true, true});  // Cancel wins
    EXPECT_FALSE(s.filter_preview);
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_EQ(s.state_id, state_id);
    EXPECT_EQ(glyph_at(s, 0, 0), (core::CellGlyph{1, 7}));
    choose_filter(state, s, EffectKind::ReplaceColor);
    EXPECT_EQ(values()[1], ParamValue(ColorParam{9}));
}

TEST_F(Filters, ApplyWritesOneUndoStep) {
    const std::size_t steps = s.undo.size();
    choose_filter(state, s, EffectKind::ReplaceColor);
    finish({{{0, ColorParam{7}}, {1, ColorParam{9}}}, std::nullopt, true, false});
    EXPECT_FALSE(s.filter_preview);
    EXPECT_EQ(s.undo.size(), steps + 1);
    // Each cell started with glyph 1 in colour 7, so any position would show the new colour; the
    // glyph itself stays.
    EXPECT_EQ(glyph_at(s, 3, 2), (core::CellGlyph{1, 9}));
    core::undo_step(s);
    EXPECT_EQ(glyph_at(s, 3, 2), (core::CellGlyph{1, 7}));
}

TEST_F(Filters, ALockedLayerIsRefusedWithItsMessage) {
    s.document.layers[0].locked = true;
    // The lock does not prevent choosing a filter. The refusal takes effect on apply, and the
    // preview then stays, so the chosen values are not lost while the layer is unlocked.
    choose_filter(state, s, EffectKind::ReplaceColor);
    const core::FilterRefusal refusal = core::check_filter_target(s);
    ASSERT_EQ(refusal, core::NoticeKind::FilterLayerLocked);
    EXPECT_EQ(refusal_text(*refusal), "Layer locked or a group: pick an unlocked layer to apply a filter");
    const std::size_t steps = s.undo.size();
    finish({{{0, ColorParam{7}}, {1, ColorParam{9}}}, std::nullopt, true, false});
    EXPECT_TRUE(s.filter_preview);  // still previewed
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_EQ(glyph_at(s, 0, 0), (core::CellGlyph{1, 7}));
}

TEST_F(Filters, AGlyphEditorStrokeIsClosedFirst) {
    // The choice has to end an open stroke before the preview starts; otherwise the stroke's undo
    // record would still be open under the preview.
    core::begin_interaction(s, core::GlyphStroke{});
    choose_filter(state, s, EffectKind::Hue);
    EXPECT_FALSE(s.interaction);
    EXPECT_FALSE(s.open_record);
    EXPECT_TRUE(s.filter_preview);
}

TEST(FilterReach, FollowsTheSelectionAndAllFrames) {
    using K = text::FilterTextKind;
    EXPECT_EQ(filter_reach_kind(false, false), K::OnThisFrame);
    EXPECT_EQ(filter_reach_kind(true, false), K::OnSelection);
    EXPECT_EQ(filter_reach_kind(false, true), K::OnEveryFrame);
    EXPECT_EQ(filter_reach_kind(true, true), K::OnSelectionEveryFrame);
    EXPECT_NE(filter_field_id(0), 0u);
    EXPECT_NE(filter_field_id(0), filter_field_id(1));
}

// ---- Through the toolkit ----

class FiltersWindow : public ::testing::Test {
protected:
    testing::HeadlessUi ui;
    App app = new_app();
    ui::Tick frame;

    void run_frame() {
        ui.frame([&] { show_filters_window(app.filters, frame, app); });
        // Input is used up by one frame. Without the reset, a single Escape would act again in the
        // next frame.
        frame = ui::Tick{};
    }
    void press(ui::Key key) {
        ui::KeyEvent event;
        event.key = event.physical = key;
        frame.input.events.push_back(event);
    }
};

TEST_F(FiltersWindow, EscapeCancelsOnlyWhileTheWindowIsDrawn) {
    core::Session& s = app.editor.session;
    choose_filter(app.filters, s, EffectKind::Hue);
    app.filters.column_rect = ui::Rect{{500, 40}, {780, 18 + 40}};  // 18 high: not drawn
    run_frame();
    press(ui::Key::Escape);
    run_frame();
    EXPECT_TRUE(s.filter_preview);

    app.filters.column_rect = ui::Rect{{500, 40}, {780, 560}};
    run_frame();
    press(ui::Key::Escape);
    run_frame();
    EXPECT_FALSE(s.filter_preview);
    ASSERT_EQ(app.filters.remembered.size(), 1u);
    EXPECT_EQ(app.filters.remembered[0].kind, EffectKind::Hue);
}

TEST_F(FiltersWindow, TheListShowsOnlyWhenTheButtonWasDrawn) {
    app.filters.list_open = true;
    run_frame();
    // With AnyPopupId, ImGui ignores the name and asks whether any popup is open.
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    // The request to show the list outlives a frame without the button, and is met once an anchor
    // is given.
    EXPECT_TRUE(app.filters.list_open);
    // The Filters button drawn: the list opens under it; Escape closes it.
    app.filters.list_anchor = ui::Rect{{700, 500}, {719, 519}};
    app.filters.list_anchor_layer = 1;
    run_frame();
    EXPECT_FALSE(app.filters.list_anchor_layer);
    // The frame before used up the mark, so it is set again here, in place of the panel that would
    // draw the button.
    app.filters.list_anchor_layer = 1;
    press(ui::Key::Escape);
    run_frame();
    EXPECT_FALSE(app.filters.list_open);
}

}  // namespace
}  // namespace quillmere::app

namespace quillmere::app {
namespace {

TEST(FiltersAction, TogglesTheList) {
    App app = new_app();
    // The action flips the list_open flag, the same one the button uses, so a second run closes
    // the list.
    run_action(app, Action::Filters);
    EXPECT_TRUE(app.filters.list_open);
    run_action(app, Action::Filters);
    EXPECT_FALSE(app.filters.list_open);
}

}  // namespace
}  // namespace quillmere::app
