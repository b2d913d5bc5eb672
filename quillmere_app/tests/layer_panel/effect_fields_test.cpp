/*
 * Checks the fields that edit one effect parameter. The first tests call plain helpers: number
 * text to stored integer and back, fitting to bounds and steps, turning widget events into an
 * outcome, and the popup and chip helpers. The FieldsUi tests then draw a field in headless ImGui
 * frames, with EffectFieldsState carrying the open popup from one frame to the next. The field
 * gets its parameter as const and returns a FieldOutcome, so the caller has to put a new value
 * back before the next frame.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/layer_panel/effect_fields.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::ParamUnit;
using core::ParamValue;

// The descriptor of row `row` of a kind's table.
const core::ParamDescriptor& param(core::EffectKind kind, std::size_t row) { return core::effect_params(kind)[row]; }

TEST(EffectFieldNumbers, ShowAndReadEachUnit) {
    struct Case {
        std::int32_t value;
        ParamUnit unit;
        const char* shown;
    };
    for (const Case& c : {Case{100, ParamUnit::Hundredths, "1.00"}, Case{-400, ParamUnit::Hundredths, "-4.00"},
                          Case{50, ParamUnit::Hundredths, "0.50"}, Case{0, ParamUnit::Degrees, "0°"},
                          Case{-100, ParamUnit::Percent, "-100%"}, Case{12, ParamUnit::None, "12"}})
        EXPECT_EQ(int_field_text(c.value, c.unit), c.shown) << c.shown;

    struct Typed {
        const char* text;
        ParamUnit unit;
        std::optional<std::int64_t> read;
    };
    // Blanks around a number are accepted, a comma as decimal point is not. Hundredths are stored
    // as whole numbers, and a third decimal is rounded half away from zero: 0.125 is 12.5
    // hundredths and becomes 13, -0.125 becomes -13. A unit without decimals refuses "4.5" instead
    // of cutting it to 4.
    for (const Typed& t : {Typed{"2.5", ParamUnit::Hundredths, 250}, Typed{"  2.5 ", ParamUnit::Hundredths, 250},
                           Typed{"2,5", ParamUnit::Hundredths, std::nullopt},
                           Typed{"abc", ParamUnit::Hundredths, std::nullopt}, Typed{"0.125", ParamUnit::Hundredths, 13},
                           Typed{"-0.125", ParamUnit::Hundredths, -13}, Typed{" -40 ", ParamUnit::Degrees, -40},
                           Typed{"4.5", ParamUnit::None, std::nullopt}, Typed{"", ParamUnit::None, std::nullopt}})
        EXPECT_EQ(parse_int_field_text(t.text, t.unit), t.read) << t.text;
}

TEST(EffectFieldNumbers, TypedValuesAreHeldAtTheBoundsAndSteps) {
    const core::ParamDescriptor& gamma = param(core::EffectKind::Levels, 2);
    // Reading and fitting are separate steps: "20" parses to 2000 hundredths, far past the range,
    // and the fit then brings it to 990, shown as 9.90.
    EXPECT_EQ(fit_int_value(*parse_int_field_text("20", gamma.unit), gamma), 990);
    EXPECT_EQ(fit_int_value(-5, gamma), 10);
    EXPECT_EQ(fit_int_value(250, gamma), 250);

    core::ParamDescriptor stepped = gamma;
    stepped.min = 1;
    stepped.max = 22;
    stepped.step = 5;
    // The nearest step wins: 8 lies 7 above min, which is 1.4 steps of 5, so it goes to 6, while 9
    // lies 1.6 steps above and goes to 11.
    EXPECT_EQ(fit_int_value(8, stepped), 6);    // 1, 6, 11, ... counted from min
    EXPECT_EQ(fit_int_value(9, stepped), 11);
    // Holding at max alone would give 22, which is no step from 1; the step after 21 would be 26.
    EXPECT_EQ(fit_int_value(100, stepped), 21);  // the last step within max
    stepped.step = 0;
    EXPECT_EQ(fit_int_value(8, stepped), 8);

    EXPECT_EQ(int_slider_width(300), 220);
    EXPECT_EQ(int_slider_width(50), 24);
}

TEST(EffectFieldOutcome, IntegerReportsOnlyAChangedValue) {
    // The events hold began, ended and the number the widget has now. As 5 equals the stored 5, no
    // value is reported, yet the start of the gesture still passes through.
    const FieldOutcome same = int_field_outcome(5, IntFieldEvents{true, false, 5});
    EXPECT_FALSE(same.new_value);
    EXPECT_TRUE(same.began);
    const FieldOutcome moved = int_field_outcome(5, IntFieldEvents{false, true, 7});
    EXPECT_EQ(moved.new_value, ParamValue(std::int32_t{7}));
    EXPECT_TRUE(moved.ended);
    EXPECT_EQ(choice_clicked(2, 2), std::nullopt);
    EXPECT_EQ(choice_clicked(2, 0), ParamValue(core::ChoiceParam{0}));
}

TEST(ChipPopup, OneFieldAtATime) {
    EffectFieldsState state;
    // The state holds a single field id, with 0 for no open popup, so opening a second chip
    // replaces the first without a separate close. A field's own id must therefore not be 0.
    toggle_chip_popup(state, 7);
    EXPECT_EQ(state.open_popup, 7u);
    toggle_chip_popup(state, 9);  // another chip takes the popup
    EXPECT_EQ(state.open_popup, 9u);
    // The id has to match the open one for a close to count. Without that check, field 7 closing
    // late would shut the popup that field 9 has just opened.
    settle_chip_popup(state, 7, true, false);  // the old field's close leaves the new one
    EXPECT_EQ(state.open_popup, 9u);
    toggle_chip_popup(state, 9);
    EXPECT_EQ(state.open_popup, 0u);
    toggle_chip_popup(state, 9);
    settle_chip_popup(state, 9, false, true);  // a choice closes it
    EXPECT_EQ(state.open_popup, 0u);
}

TEST(ChipPopup, GridRowsAndTheirVisiblePart) {
    EXPECT_EQ(popup_grid_rows(64), 8u);
    EXPECT_LE(popup_grid_height(8), popup_grid_max_height);  // the default palette does not scroll
    EXPECT_EQ(popup_grid_rows(65), 9u);
    EXPECT_GT(popup_grid_height(9), popup_grid_max_height);
    // A row takes 26 with its gap of 2, and the last row has no gap after it: 9 rows need 232 and
    // 8 rows 206, so the maximum height lies between these.
    EXPECT_EQ(popup_grid_height(9), 9 * 26 - 2);

    EXPECT_EQ(popup_visible_rows(0, 208, 9), (PopupRows{0, 9}));
    // Offset 30 lies in row 1, but the bottom at 238 reaches past the nine rows, so the window
    // slides back and its start stops at 0. The second number of the pair is one past the last
    // row.
    EXPECT_EQ(popup_visible_rows(30, 238, 9), (PopupRows{0, 9}));
    // A long list: from the row under the top to one past the row at the bottom.
    EXPECT_EQ(popup_visible_rows(260, 468, 1000), (PopupRows{10, 19}));
    // At the end the window moves back by what passes the row count.
    EXPECT_EQ(popup_visible_rows(26 * 995, 26 * 995 + 208, 1000), (PopupRows{991, 1000}));
}

TEST(ChipLook, SwatchFilledOnlyWithinThePalette) {
    const core::Palette palette{core::Rgb{10, 20, 30}};
    const ui::Rect chip{{0, 0}, {44, 28}};
    ui::RecordingPainter inside;
    // The swatch is the chip drawn in by 4 on each side, so 44 by 28 becomes (4, 4) to (40, 24).
    // The fill has to be the first of the two calls.
    paint_colour_chip_swatch(inside, chip, palette, 0);
    ASSERT_EQ(inside.calls.size(), 2u);
    const auto& fill = std::get<ui::RectCall>(inside.calls[0]);
    EXPECT_EQ(fill.rect, (ui::Rect{{4, 4}, {40, 24}}));
    EXPECT_EQ(fill.fill, ui::Rgba::opaque(10, 20, 30));

    ui::RecordingPainter beyond;
    // The palette has one colour, so index 5 has none to show, and a single outline without fill
    // is left.
    paint_colour_chip_swatch(beyond, chip, palette, 5);
    ASSERT_EQ(beyond.calls.size(), 1u);
    EXPECT_FALSE(std::get<ui::RectCall>(beyond.calls[0]).fill);
    EXPECT_EQ(std::get<ui::RectCall>(beyond.calls[0]).stroke->colour, ui::Rgba::opaque(40, 48, 57));
}

TEST(GlyphChip, TextOnlyForAGlyphTheFontHas) {
    const core::FontHandle font = core::fixtures::font_with({U'a'});
    EXPECT_EQ(glyph_chip_text(*font, core::GlyphParam{}), "");
    EXPECT_EQ(glyph_chip_text(*font, core::GlyphParam{99}), "");
    EXPECT_FALSE(glyph_chip_text(*font, core::GlyphParam{1}).empty());
}

// ---- Through the toolkit ----

class FieldsUi : public ::testing::Test {
protected:
    testing::HeadlessUi ui;
    EffectFieldsState state;
    core::Session session = core::fixtures::small_session();
    GlyphPass pass;  // no textures: glyphs are not painted
    FieldOutcome last;

    // Draws one frame with the field in it. The value is not updated here, so a test that follows
    // a drag must store new_value itself. Keep the id the same across the frames of one gesture,
    // since the open popup is matched by it. The outcome is also kept in last, whose widget rect
    // tells the tests where to aim the pointer.
    FieldOutcome pass_of(const core::ParamDescriptor& d, const ParamValue& v, std::uint64_t id = 11,
                         bool enabled = true) {
        FieldOutcome out;
        ui.frame([&] {
            ImGui::BeginDisabled(!enabled);
            out = show_effect_fields(state, pass, id, "field", d, v, session.document);
            ImGui::EndDisabled();
        });
        last = out;
        return out;
    }
};

TEST_F(FieldsUi, SliderDragIsOneGesture) {
    const core::ParamDescriptor& amount = param(core::EffectKind::Scatter, 0);  // 0..100 percent
    ParamValue value = std::int32_t{50};
    pass_of(amount, value);
    const ui::Rect r = last.widget.rect;
    const float y = (r.min.y + r.max.y) / 2;
    const float x0 = r.min.x + 100;
    ui.pointer(x0, y);
    // A frame with the pointer already over the slider comes before the press, so that ImGui knows
    // what is hovered when the button goes down.
    pass_of(amount, value);
    ui.primary(true);
    const FieldOutcome pressed = pass_of(amount, value);
    EXPECT_TRUE(pressed.began);
    EXPECT_FALSE(pressed.ended);
    // The press itself may move the value to the pointer, so the final comparison starts from the
    // value after the press, not from 50.
    if (pressed.new_value) value = *pressed.new_value;
    const std::int32_t at_press = std::get<std::int32_t>(value);
    bool changed = false;
    for (int step = 1; step <= 4; ++step) {
        ui.pointer(x0 + 20.0f * static_cast<float>(step), y);
        const FieldOutcome moved = pass_of(amount, value);
        EXPECT_FALSE(moved.began);
        EXPECT_FALSE(moved.ended);
        if (moved.new_value) {
            changed = true;
            value = *moved.new_value;
        }
    }
    EXPECT_TRUE(changed);
    ui.primary(false);
    const FieldOutcome released = pass_of(amount, value);
    EXPECT_TRUE(released.ended);
    EXPECT_GT(std::get<std::int32_t>(value), at_press);
}

TEST_F(FieldsUi, TypedNumberCountsWhenTheBoxIsLeft) {
    const core::ParamDescriptor& gamma = param(core::EffectKind::Levels, 2);
    struct Case {
        const char* typed;
        std::optional<std::int32_t> result;
    };
    for (const Case& c : {Case{"2.5", 250}, Case{"2,5", std::nullopt}, Case{"20", 990}}) {
        SCOPED_TRACE(c.typed);
        const ParamValue value = std::int32_t{100};
        pass_of(gamma, value);
        const ui::Rect r = last.widget.rect;
        const float box_x = r.max.x - 10, y = (r.min.y + r.max.y) / 2;
        // If no frame reports a start, the empty outcome makes the next check fail instead of
        // reading a missing value.
        const FieldOutcome entered = testing::click_at(ui, box_x, y, [&] {
            const FieldOutcome out = pass_of(gamma, value);
            return out.began ? std::optional<FieldOutcome>(out) : std::nullopt;
        }).value_or(FieldOutcome{});
        EXPECT_TRUE(entered.began);
        ui.type(c.typed);
        EXPECT_FALSE(pass_of(gamma, value).new_value);  // nothing counts while typing
        // A click elsewhere leaves the box.
        ui.pointer(700, 500);
        ui.primary(true);
        const FieldOutcome left = pass_of(gamma, value);
        ui.primary(false);
        pass_of(gamma, value);
        // The press outside ends the gesture, before the button comes up again, and it does so
        // even for refused text such as "2,5", where no new value is reported.
        EXPECT_TRUE(left.ended);
        if (c.result) EXPECT_EQ(left.new_value, ParamValue(*c.result));
        else EXPECT_FALSE(left.new_value);
    }
}

TEST_F(FieldsUi, ChoiceButtonsAndTheDisabledRegion) {
    const core::ParamDescriptor& writes = param(core::EffectKind::Hue, 3);  // Color, Background, Both
    const ParamValue both = core::ChoiceParam{2};
    pass_of(writes, both);
    const ui::Rect row = last.widget.rect;
    const float y = (row.min.y + row.max.y) / 2;
    auto click = [&](float x, bool enabled) {
        std::optional<ParamValue> got;
        testing::click_at(ui, x, y, [&] {
            const FieldOutcome out = pass_of(writes, both, 11, enabled);
            if (out.new_value) got = out.new_value;
            return out.new_value.has_value();
        });
        return got;
    };
    EXPECT_EQ(click(row.min.x + 5, true), ParamValue(core::ChoiceParam{0}));
    EXPECT_EQ(click(row.max.x - 5, true), std::nullopt);  // the current option
    EXPECT_EQ(click(row.min.x + 5, false), std::nullopt);
}

TEST_F(FieldsUi, ValueOfAnotherKindShowsNothing) {
    // Row 0 of Hue holds an integer, so the field has to test which kind of value it was given
    // before reading it.
    const FieldOutcome out = pass_of(param(core::EffectKind::Hue, 0), core::ColorParam{1});
    EXPECT_FALSE(out.new_value);
    EXPECT_FALSE(out.began);
}

TEST_F(FieldsUi, PaletteChipOpensPicksAndCloses) {
    const core::ParamDescriptor& from = param(core::EffectKind::ReplaceColor, 0);
    const ParamValue current = core::ColorParam{3};
    pass_of(from, current, 21);
    const ui::Rect chip = last.widget.rect;
    const ui::Point centre = chip.centre();
    testing::click_at(ui, centre.x, centre.y, [&] { return pass_of(from, current, 21).new_value.has_value(); });
    EXPECT_EQ(state.open_popup, 21u);
    // The popup hangs under the chip: colour 3 is the fourth cell of the first row.
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    const float cell_x = chip.min.x + pad.x + 3 * popup_row_pitch + small_chip_side / 2;
    const float cell_y = chip.max.y + pad.y + small_chip_side / 2;
    std::optional<ParamValue> chosen;
    testing::click_at(ui, cell_x, cell_y, [&] {
        const FieldOutcome out = pass_of(from, current, 21);
        if (out.new_value) chosen = out.new_value;
        return out.new_value.has_value();
    });
    EXPECT_EQ(chosen, ParamValue(core::ColorParam{3}));  // the current colour still counts
    EXPECT_EQ(state.open_popup, 0u);

    // Clicking the chip of the open popup closes it.
    testing::click_at(ui, centre.x, centre.y, [&] { return pass_of(from, current, 21).new_value.has_value(); });
    ASSERT_EQ(state.open_popup, 21u);
    // The press on the chip also lies outside the popup. Whichever of the two closes it, the chip
    // must not open it again within the same click; the extra frame afterwards lets the closing
    // settle before the check.
    testing::click_at(ui, centre.x, centre.y, [&] { return pass_of(from, current, 21).new_value.has_value(); });
    pass_of(from, current, 21);
    EXPECT_EQ(state.open_popup, 0u);
}

}  // namespace
}  // namespace quillmere::app
