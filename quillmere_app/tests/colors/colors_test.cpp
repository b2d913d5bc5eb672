/*
 * Exercises the colour column from plain conversions up to whole ImGui frames. A colour from the
 * picker, hex field, swatch grid or screen pick goes to the palette entry under edit if there is
 * one, otherwise to a brush slot. There it becomes a palette index, or a pending pick when the
 * palette lacks it. The tests share a four-colour session and clear its damage list first, so that
 * a redraw can be traced to the call under test. Undo steps are counted against the number at the
 * start, because live edits must add none until they are committed.
 */
#include "quillmere_app/colors/colors.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::Rgb;
using core::fixtures::cell_at;
using core::fixtures::cells_op;
using core::fixtures::glyph_cell;
using core::fixtures::small_session;

constexpr Rgb black{0, 0, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb white{255, 255, 255};
// Missing from the four-colour palette, so choosing it has to leave a pending pick or append an
// entry. The four colours above are palette indices 0 to 3 in that order.
constexpr Rgb absent{1, 2, 3};

// A session over four colours, the glyph colour red, no background.
core::Session four_colours() {
    core::Session s = small_session();
    s.document.palette = {black, red, green, white};
    s.brush.glyph_colour = 1;
    s.brush.background.reset();
    s.colour_picks = {};
    // Two views with nothing to redraw. Without this reset, damage left from building the session
    // could satisfy a later redraw check.
    s.damage.assign(2, core::Damage::None{});
    return s;
}

bool all_views_redrawn(const core::Session& s) {
    for (const core::Damage& d : s.damage)
        if (!d.is<core::Damage::Everything>()) return false;
    // An empty damage list would pass the loop without a single view having been marked, so it
    // counts as a failure.
    return !s.damage.empty();
}

// Builds a frame whose key events keep the order of the list, which matters when Enter and Escape
// arrive together.
ui::Tick key_frame(std::initializer_list<ui::Key> keys) {
    ui::Tick frame;
    for (ui::Key k : keys) frame.input.events.push_back(ui::KeyEvent{k, k, true, false, {}});
    return frame;
}

// ---------------------------------------------------------------------------

TEST(ColorConversions, HsvFromRgbAtThePrimariesAndGreys) {
    struct Case {
        Rgb rgb;
        float current_hue;
        Hsv expected;
    };
    // The hue is a fraction of a full turn, so green is 1/3 and blue 2/3. For (255, 0, 128) it is
    // 1 - (128/255)/6, about 0.91634: a little short of red at the far end.
    const Case cases[] = {
        {red, 0.5f, {0.0f, 1.0f, 1.0f}},
        {green, 0.0f, {1.0f / 3.0f, 1.0f, 1.0f}},
        {{0, 0, 255}, 0.0f, {2.0f / 3.0f, 1.0f, 1.0f}},
        {{255, 0, 128}, 0.0f, {0.91634f, 1.0f, 1.0f}},
        // Greys keep the hue they are given.
        {{128, 128, 128}, 0.4f, {0.4f, 0.0f, 128.0f / 255.0f}},
        {black, 0.7f, {0.7f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Hsv hsv = hsv_from_rgb(c.rgb, c.current_hue);
        // The red byte is widened to int so that a failure prints a number; a uint8_t would be
        // streamed as a character.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(hsv[i], c.expected[i], 1e-5f) << int{c.rgb.red} << " " << i;
    }
}

TEST(ColorConversions, RgbFromHsvWrapsTheHueAndClamps) {
    struct Case {
        Hsv hsv;
        Rgb expected;
    };
    // Only the fraction of the hue counts: 2.5 becomes 0.5, which is cyan, and -0.25 becomes 0.75.
    // Saturation and value are clamped instead, so a saturation of 2 with a value of -1 acts as 1
    // and 0 and gives black.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, red},
        {{-0.25f, 1.0f, 1.0f}, {128, 0, 255}},
        {{0.75f, 1.0f, 1.0f}, {128, 0, 255}},
        {{2.5f, 1.0f, 1.0f}, {0, 255, 255}},
        {{0.3f, 2.0f, -1.0f}, black},
        {{0.3f, 0.0f, 1.0f}, white},
        // A hue a hair below 0 wraps to 1.0f in floats: still red, not magenta.
        {{-1e-9f, 1.0f, 1.0f}, red},
        {{std::nanf(""), 1.0f, 1.0f}, red},
    };
    for (const Case& c : cases) EXPECT_EQ(rgb_from_hsv(c.hsv[0], c.hsv[1], c.hsv[2]), c.expected) << c.hsv[0];
}

TEST(ColorConversions, EveryByteColourSurvivesTheRoundTrip) {
    // The strides sample 86 x 52 x 37 = 165,464 colours, which keeps the test quick. Blue stops at
    // 252, while red and green reach 255.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
                // The 0.25 is the hue handed to greys. It cannot show in the result, since a grey
                // has no saturation for the hue to act on.
                const Hsv hsv = hsv_from_rgb(c, 0.25f);
                // An assertion rather than an expectation, so that a broken conversion stops at
                // the first bad colour instead of reporting thousands.
                ASSERT_EQ(rgb_from_hsv(hsv[0], hsv[1], hsv[2]), c) << r << " " << g << " " << b;
            }
}

TEST(ColorConversions, HexTextsAndMeshes) {
    EXPECT_EQ(hex_digits({10, 11, 12}), "0a0b0c");
    EXPECT_EQ(hex_digits({255, 128, 0}), "ff8000");
    EXPECT_EQ(color_hex_text({255, 128, 0}), "#FF8000");

    const ColorMesh square = sv_square_mesh({{0, 0}, {24, 24}}, 0.0f);
    // The grid has 25 x 25 = 625 vertices, stored row by row, so index 24 ends the top row and 624
    // the bottom one. Its 24 x 24 squares of two triangles make 1152 triangles with three indices
    // each.
    EXPECT_EQ(square.vertices.size(), 625u);
    EXPECT_EQ(square.indices.size(), 1152u * 3);
    EXPECT_EQ(square.vertices[0].colour, ui::Rgba::opaque(255, 255, 255));  // top left: no saturation, full value
    EXPECT_EQ(square.vertices[24].colour, ui::Rgba::opaque(255, 0, 0));     // top right
    EXPECT_EQ(square.vertices[624].colour, ui::Rgba::opaque(0, 0, 0));      // bottom right
    const ColorMesh strip = hue_strip_mesh({{0, 0}, {60, 14}});
    // Seven columns of two vertices bound six hue segments, and six segments of two triangles take
    // 36 indices. Vertices are stored in pairs by column: number 2 opens the second column, at 60
    // / 6 = 10, and number 12 the last.
    EXPECT_EQ(strip.vertices.size(), 14u);
    EXPECT_EQ(strip.indices.size(), 36u);
    EXPECT_EQ(strip.vertices[12].colour, ui::Rgba::opaque(255, 0, 0));  // red again at the right end
    EXPECT_EQ(strip.vertices[2].position.x, 10.0f);
}

TEST(ColorPicker, PointerBeyondTheEdgesStaysOnThem) {
    const ui::Rect r{{10, 10}, {110, 130}};
    // Saturation runs left to right and value bottom to top, so a pointer far below the square
    // gives value 0 and one above it gives 1. A drag that leaves the widget therefore still yields
    // numbers within 0 to 1.
    EXPECT_EQ(sv_at(r, {0, 500}), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(sv_at(r, {200, -5}), (std::pair{1.0f, 1.0f}));
    EXPECT_EQ(hue_at(r, {-20, 12}), 0.0f);
    // The rectangle is 100 wide and starts at 10, so x = 60 is (60 - 10) / 100 = 0.5.
    EXPECT_EQ(hue_at(r, {60, 12}), 0.5f);
}

// ---------------------------------------------------------------------------

TEST(HexField, TheEyedropperButtonNamesItsKeys) {
    install_shortcuts({});
    const ActionButtonText words = eyedropper_button_text();
    EXPECT_EQ(words.name, action_name(Action::ScreenPicker));
    EXPECT_TRUE(words.tooltip.ends_with("(Ctrl+I)")) << words.tooltip;
    assign_binding(Action::ScreenPicker, slot_a, Binding::key_binding(KeyCode::F9));
    EXPECT_TRUE(eyedropper_button_text().tooltip.ends_with("(F9)")) << eyedropper_button_text().tooltip;
    // The bindings outlive this test, so the defaults go back in; otherwise F9 would still be
    // bound for whatever runs next in the process.
    install_shortcuts({});
}

TEST(HexField, TakesSixDigitsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<Rgb> colour;
    };
    // Spaces around the text and one leading # are accepted, in either letter case. Short forms
    // such as fa0 and eight digits with an alpha are refused, not expanded or cut.
    const Case cases[] = {
        {"  #FFAA00 ", Rgb{255, 170, 0}},
        {"00ff00", green},
        {"fa0", std::nullopt},
        {"ffaa00ff", std::nullopt},
        {"gg0000", std::nullopt},
        {"##ffaa00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        core::Session s = four_colours();
        ColorColumnState state;
        // The picker starts on a known colour, so a refused text can be shown to leave it as it
        // was.
        sync_picker_to_rgb(state, red);
        state.hex_text = c.text;
        apply_hex_text(state, s);
        EXPECT_EQ(state.hex_text, c.text) << "the text stays as typed";
        EXPECT_EQ(state.hex_invalid, !c.colour) << c.text;
        if (c.colour) {
            EXPECT_EQ(state.picker_rgb, c.colour) << c.text;
            // FFAA00 is not in the palette and 00ff00 is entry 2, yet both read back here:
            // brush_color answers with the pending pick as well as with a palette index.
            EXPECT_EQ(core::brush_color(s, core::ColourSlot::Glyph), c.colour) << c.text;
            EXPECT_EQ(std::get<Rgb>(state.last_chosen), *c.colour);
        } else {
            EXPECT_EQ(state.picker_rgb, red) << c.text;
            EXPECT_EQ(s.brush.glyph_colour, 1u) << c.text;
            EXPECT_FALSE(s.colour_picks[0]) << c.text;
            EXPECT_TRUE(std::holds_alternative<std::monostate>(state.last_chosen));
        }
        EXPECT_EQ(s.document.palette.size(), 4u);
    }
}

TEST(HexField, AColourThePaletteLacksBecomesThePendingPick) {
    core::Session s = four_colours();
    ColorColumnState state;
    state.active_slot = background_slot;
    state.hex_text = "010203";
    apply_hex_text(state, s);
    EXPECT_EQ(s.colour_picks[1], absent);
    EXPECT_FALSE(s.brush.background) << "only a palette colour turns the background on";
    EXPECT_EQ(s.document.palette.size(), 4u);
    // The next frame's sync leaves the text alone: the picker already shows it.
    sync_picker_to_column(state, s);
    EXPECT_EQ(state.hex_text, "010203");

    // A palette colour takes its index and drops the pick.
    state.hex_text = "00FF00";
    apply_hex_text(state, s);
    // Matching a palette entry goes by colour, not by spelling: the upper-case 00FF00 is found as
    // entry 2, so no pick has to stay pending.
    EXPECT_EQ(s.brush.background, 2u);
    EXPECT_FALSE(s.colour_picks[1]);
}

TEST(HexField, TypingDuringASwatchEditChangesTheEntry) {
    core::Session s = four_colours();
    ColorColumnState state;
    start_swatch_edit(s, 2);
    state.hex_text = "#010203";
    apply_hex_text(state, s);
    // An open edit takes the typed colour ahead of the active slot: entry 2 changes in place,
    // while the glyph colour and its pick are untouched. The edit stays open, so the change can
    // still be cancelled.
    EXPECT_EQ(s.document.palette[2], absent);
    EXPECT_EQ(s.document.palette.size(), 4u);
    EXPECT_TRUE(s.pending_palette_edit);
    EXPECT_TRUE(all_views_redrawn(s));
    EXPECT_EQ(s.brush.glyph_colour, 1u);
    EXPECT_FALSE(s.colour_picks[0]);
}

// A headless toolkit over four colours and a fresh column state; each pass
// draws one frame of a widget of the column, noting where its content begins.
class ColumnWidgets : public ::testing::Test {
protected:
    // Wraps a widget in a callable that draws one frame, for use directly or by click_at. The
    // returned callable holds the fixture's address and a copy of the widget, whose own references
    // must stay valid for as long as it is called.
    template <class Widget>
    auto pass_of(Widget widget) {
        return [this, widget] {
            ui.frame([&] {
                // Taken before the widget draws, so it is the widget's top-left corner. It is only
                // known after a first pass, which is why tests run one before they compute a click
                // position from it.
                origin = ImGui::GetCursorScreenPos();
                widget();
            });
            return false;
        };
    }

    testing::HeadlessUi ui;
    core::Session s = four_colours();
    ColorColumnState state;
    ImVec2 origin;
};

TEST_F(ColumnWidgets, HexTypedIntoTheWidget) {
    // A fixed answer keeps the row from depending on whether the machine running the test can pick
    // from the screen.
    state.pick_available = [] { return false; };
    sync_picker_to_rgb(state, red);
    auto pass = pass_of([&] {
        ImGui::PushItemWidth(150);
        hex_color_row(state, s);
        ImGui::PopItemWidth();
    });
    pass();
    const ImVec2 field = ImGui::GetStyle().WindowPadding;
    // The field is 150 wide, so a click 140 in lands to the right of the short text and puts the
    // caret at its end, where Backspace can erase all of it.
    testing::click_at(ui, field.x + 140, field.y + 8, pass);
    const auto erase = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Press and release get a frame each, so ImGui sees n separate key presses and not one
            // key held down.
            ui.key(ImGuiKey_Backspace, true);
            pass();
            ui.key(ImGuiKey_Backspace, false);
            pass();
        }
    };
    // Eight is more than the six digits of ff0000; the extra presses find an empty field and do
    // nothing.
    erase(8);
    ui.type("gg");
    pass();
    EXPECT_EQ(state.hex_text, "gg");
    EXPECT_TRUE(state.hex_invalid);
    EXPECT_EQ(s.brush.glyph_colour, 1u);
    erase(2);
    ui.type("00ff00");
    pass();
    EXPECT_EQ(state.hex_text, "00ff00");
    EXPECT_FALSE(state.hex_invalid);
    // The colour is applied as soon as the text is complete, without Enter. The partial texts on
    // the way there were refused and left the brush on entry 1.
    EXPECT_EQ(s.brush.glyph_colour, 2u);
}

// ---------------------------------------------------------------------------

TEST(Swatches, ClicksGiveTheColourToTheActiveSlotOrTheBackground) {
    struct Case {
        std::uint8_t active;
        bool secondary;
        core::ColorId glyph;
        std::optional<core::ColorId> background;
    };
    const Case cases[] = {
        {glyph_slot, false, 2, std::nullopt},
        {background_slot, false, 1, 2},
        {glyph_slot, true, 1, 2},  // a right-click always sets the background
    };
    for (const Case& c : cases) {
        core::Session s = four_colours();
        // Both slots start with a pick, so the test can tell a click that clears only the slot it
        // sets from one that clears both.
        s.colour_picks = {absent, absent};
        ColorColumnState state;
        if (c.secondary) swatch_secondary_click(s, state, 2);
        else swatch_primary_click(s, state, 2, c.active);
        EXPECT_EQ(s.brush.glyph_colour, c.glyph);
        EXPECT_EQ(s.brush.background, c.background);
        // Index 0 of the picks belongs to the glyph and 1 to the background. A case that expects a
        // background is one where that slot was changed, so its pick must be gone and the other
        // one kept.
        const std::size_t changed = c.background ? 1 : 0;
        EXPECT_FALSE(s.colour_picks[changed]);
        EXPECT_EQ(s.colour_picks[1 - changed], absent) << "the other slot's pick stays";
        EXPECT_EQ(std::get<core::ColorId>(state.last_chosen), 2u);
    }
}

TEST(Swatches, AnIndexPastThePaletteLeavesTheBrush) {
    core::Session s = four_colours();
    ColorColumnState state;
    swatch_primary_click(s, state, 9, glyph_slot);
    swatch_secondary_click(s, state, 9);
    EXPECT_EQ(s.brush.glyph_colour, 1u);
    EXPECT_FALSE(s.brush.background);
    // The clicked index is recorded even though the brush refused it. A reader of last_chosen can
    // therefore meet an index the palette does not have.
    EXPECT_EQ(std::get<core::ColorId>(state.last_chosen), 9u);
}

TEST(Swatches, AddColorFindsOrAppendsThePickerColour) {
    core::Session s = four_colours();
    ColorColumnState state;
    // Green is already entry 2, so it is reused and the palette does not grow. The next call
    // brings a missing colour, which is appended as entry 4 and given to the background slot.
    add_color_click(s, state, hsv_from_rgb(green, 0), glyph_slot);
    EXPECT_EQ(s.document.palette.size(), 4u);
    EXPECT_EQ(s.brush.glyph_colour, 2u);

    add_color_click(s, state, hsv_from_rgb(absent, 0), background_slot);
    ASSERT_EQ(s.document.palette.size(), 5u);
    EXPECT_EQ(s.document.palette[4], absent);
    EXPECT_EQ(s.brush.background, 4u);
    EXPECT_EQ(std::get<core::ColorId>(state.last_chosen), 4u);
    EXPECT_TRUE(s.undo.empty()) << "the append is not an undo step";

    core::Session empty = four_colours();
    // With no entries at all, the first added colour becomes index 0, the lowest valid one.
    empty.document.palette.clear();
    add_color_click(empty, state, hsv_from_rgb(red, 0), glyph_slot);
    EXPECT_EQ(empty.document.palette, (core::Palette{red}));
    EXPECT_EQ(empty.brush.glyph_colour, 0u);
}

TEST(Swatches, MarksAndOutlines) {
    core::Session s = four_colours();
    // Both slots now use entry 1, so the two marks fall on the same swatch.
    s.brush.background = 1;
    const SwatchSnapshot both = swatch_snapshot(s, glyph_slot);
    EXPECT_EQ(both.glyph_mark, 1u);
    EXPECT_EQ(both.background_mark, 1u);
    const ui::Rect cell{{0, 0}, {18, 18}};
    const std::vector<SwatchOutline> outlines = swatch_outlines(cell, 1, both.glyph_mark, both.background_mark);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].rect, cell);
    EXPECT_EQ(outlines[0].colour, ui::Rgba::opaque(230, 237, 243));
    // The background's outline is inset by 2 on each side, making it 14 x 14 inside the glyph's 18
    // x 18. Drawn on the same rectangle, the second would cover the first.
    EXPECT_EQ(outlines[1].rect, (ui::Rect{{2, 2}, {16, 16}}));
    EXPECT_EQ(outlines[1].colour, ui::Rgba::opaque(88, 166, 255));

    s.colour_picks = {absent, absent};
    const SwatchSnapshot picked = swatch_snapshot(s, glyph_slot);
    // A pending pick hides the index beneath it. The brush still holds entry 1 in both slots, but
    // neither would paint with it, so no swatch is marked.
    EXPECT_FALSE(picked.glyph_mark);
    EXPECT_FALSE(picked.background_mark);

    // Swatches go eight to a row, rounded up: 64 fill eight rows and the 65th opens a ninth.
    EXPECT_EQ(swatch_rows(65), 9u);
    EXPECT_EQ(swatch_rows(1), 1u);
    EXPECT_EQ(swatch_tooltip_text({0, 255, 127}).substr(0, 7), "#00ff7f");
    EXPECT_EQ(color_label_text(0), "Color 0");
    EXPECT_EQ(color_label_text(63), "Color 63");
}

// ---------------------------------------------------------------------------

// A cel whose cells use colour 2 in two places.
core::Session painted() {
    // The painting may leave undo steps and damage behind. The damage is cleared here; tests that
    // count steps read the number first and compare against it.
    core::Session s = four_colours();
    core::fixtures::apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(1, 2)}, {2, 1, glyph_cell(1, 2)}}));
    s.damage.assign(2, core::Damage::None{});
    return s;
}

TEST(SwatchEdit, LiveEditIsOneUndoStepOnCommit) {
    core::Session s = painted();
    const std::size_t steps = s.undo.size();
    start_swatch_edit(s, 2);
    EXPECT_EQ(s.undo.size(), steps) << "starting is no step";
    ColorColumnState state;
    for (const Rgb c : {Rgb{9, 9, 9}, Rgb{40, 50, 60}, absent}) {
        // The current hue is passed along because (9, 9, 9) is a grey and has none of its own.
        // Without it the hue slider would jump while the user drags through grey.
        state.picker_hsv = hsv_from_rgb(c, state.picker_hsv[0]);
        apply_picker_color(state, s);
    }
    EXPECT_TRUE(all_views_redrawn(s));
    EXPECT_EQ(s.document.palette[2], absent) << "every cell of colour 2 shows it";
    // Cells store the index 2, not a colour. That is why an edit recolours the drawing without
    // touching a cell, and why all views have to be redrawn.
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(1, 2));
    EXPECT_EQ(s.brush.glyph_colour, 1u) << "the brush does not follow an edit";
    EXPECT_EQ(s.undo.size(), steps);

    core::commit_palette_edit(s);
    EXPECT_FALSE(s.pending_palette_edit);
    ASSERT_EQ(s.undo.size(), steps + 1);
    EXPECT_EQ(s.document.palette[2], absent);
    core::undo_step(s);
    // One undo goes straight back to green. The two colours passed on the way, (9, 9, 9) and (40,
    // 50, 60), were never steps of their own.
    EXPECT_EQ(s.document.palette[2], green);
    core::redo_step(s);
    EXPECT_EQ(s.document.palette[2], absent);
}

TEST(SwatchEdit, CancelGivesTheOldColourBackWithoutAStep) {
    core::Session s = painted();
    const std::size_t steps = s.undo.size();
    ColorColumnState state;
    start_swatch_edit(s, 2);
    for (int i = 0; i < 20; ++i) set_edited_entry(s, Rgb{static_cast<std::uint8_t>(i), 7, 7});
    // The twenty live changes have marked the views already. Clearing that here proves that the
    // cancel asks for its own redraw.
    s.damage.assign(2, core::Damage::None{});
    cancel_swatch_edit(s);
    EXPECT_EQ(s.document.palette[2], green);
    EXPECT_FALSE(s.pending_palette_edit);
    EXPECT_EQ(s.undo.size(), steps);
    EXPECT_TRUE(all_views_redrawn(s));

    // An index gone from the palette writes nothing but still redraws.
    start_swatch_edit(s, 3);
    s.document.palette.resize(3);
    s.damage.assign(2, core::Damage::None{});
    cancel_swatch_edit(s);
    EXPECT_EQ(s.document.palette.size(), 3u);
    EXPECT_TRUE(all_views_redrawn(s));
}

TEST(SwatchEdit, StartingAnotherCommitsTheFirst) {
    core::Session s = painted();
    const std::size_t steps = s.undo.size();
    start_swatch_edit(s, 2);
    set_edited_entry(s, absent);
    start_swatch_edit(s, 0);
    // The change to entry 2 is kept as one step before the edit of entry 0 opens. Only one edit
    // can be pending, so the first has to be settled or its original colour would be lost.
    EXPECT_EQ(s.undo.size(), steps + 1);
    EXPECT_EQ(s.pending_palette_edit->index, 0u);
    EXPECT_EQ(s.pending_palette_edit->original, black);

    ColorColumnState state;
    // True only on the first call that sees an edit, then false while the same entry stays under
    // edit. This lets the caller do its opening work once and not on each frame.
    EXPECT_TRUE(track_swatch_edit(state, s));
    EXPECT_FALSE(track_swatch_edit(state, s));
    start_swatch_edit(s, 3);
    EXPECT_TRUE(track_swatch_edit(state, s)) << "a new index starts again";
}

TEST(SwatchEdit, EditTargetFollowsTheActiveSlot) {
    core::Session s = four_colours();
    // Editing needs a palette entry to write to. A slot is therefore disabled when it has no
    // colour, like the background here, and also while a pending pick covers its index.
    EXPECT_EQ(edit_target(s, glyph_slot).index, 1u);
    EXPECT_TRUE(edit_target(s, glyph_slot).enabled);
    EXPECT_FALSE(edit_target(s, background_slot).enabled);
    s.brush.background = 3;
    EXPECT_TRUE(edit_target(s, background_slot).enabled);
    s.colour_picks[1] = absent;
    EXPECT_FALSE(edit_target(s, background_slot).enabled);
    s.colour_picks[0] = absent;
    EXPECT_FALSE(edit_target(s, glyph_slot).enabled);
}

TEST(SwatchEdit, EnterCommitsAndEscapeCancels) {
    struct Case {
        std::initializer_list<ui::Key> keys;
        bool enter_outside_text;
        bool committed;
        bool cancelled;
    };
    // With both keys in one frame Enter wins: the edit is committed, and Escape finds nothing left
    // to cancel.
    const Case cases[] = {
        {{ui::Key::Enter}, true, true, false},
        {{ui::Key::Enter}, false, false, false},  // Enter typed into a text field
        {{ui::Key::Escape}, false, false, true},  // Escape counts even in a text field
        {{ui::Key::Enter, ui::Key::Escape}, true, true, false},
    };
    for (const Case& c : cases) {
        core::Session s = painted();
        const std::size_t steps = s.undo.size();
        start_swatch_edit(s, 2);
        set_edited_entry(s, absent);
        const ui::Tick frame = key_frame(c.keys);
        swatch_edit_keys(frame, c.enter_outside_text, s);
        EXPECT_EQ(s.undo.size(), steps + (c.committed ? 1 : 0));
        EXPECT_EQ(s.pending_palette_edit.has_value(), !c.committed && !c.cancelled);
        // Committed and still open edits both show the new colour, so this value alone cannot tell
        // them apart; the step count and the pending edit do. Only a cancel brings green back.
        EXPECT_EQ(s.document.palette[2], c.cancelled ? green : absent);
    }
}

// ---------------------------------------------------------------------------

TEST(BrushRow, SwapAndNoBackground) {
    core::Session s = four_colours();
    swap_brush_colors(s);
    EXPECT_EQ(s.brush.glyph_colour, 1u) << "nothing to swap without a background";
    EXPECT_FALSE(s.brush.background);

    s.brush.background = 3;
    // The glyph slot holds entry 1 with a pick over it, the background entry 3 without one. The
    // swap must move index and pick together, or the pick would end up covering the wrong slot.
    s.colour_picks = {absent, std::nullopt};
    swap_brush_colors(s);
    EXPECT_EQ(s.brush.glyph_colour, 3u);
    EXPECT_EQ(s.brush.background, 1u);
    EXPECT_EQ(s.colour_picks[1], absent);
    EXPECT_FALSE(s.colour_picks[0]);

    no_background_click(s);
    // Both the index and the pick have to go, since a pick left behind would still count as a
    // background colour.
    EXPECT_FALSE(s.brush.background);
    EXPECT_FALSE(s.colour_picks[1]);
    no_background_click(s);
    EXPECT_FALSE(s.brush.background) << "no toggle";

    // A background pick alone swaps too, and turns the background on.
    s.colour_picks = {std::nullopt, absent};
    swap_brush_colors(s);
    EXPECT_EQ(s.brush.background, 3u);
    EXPECT_EQ(s.colour_picks[0], absent);
}

TEST(BrushRow, GlyphButtonScale) {
    struct Case {
        std::uint32_t w, h;
        bool square;
        float ppp;
        float scale;
        ui::Point box;
        float glyph_left;  // from the cell box's left edge
    };
    // The cell is fitted into 56 of the button's 64 points, in whole device pixels. At 1.25 pixels
    // per point that is 70 pixels: 70 / 8 rounds down to 8, and 8 / 1.25 gives a scale of 6.4
    // points. A 64-pixel glyph is too large for a whole step and shrinks to 56 / 64 = 0.875. With
    // square cells an 8 x 16 glyph gets a 16 x 16 cell at scale 3, and its 24 points sit (48 - 24)
    // / 2 = 12 from the left.
    const Case cases[] = {
        {8, 8, false, 1.0f, 7.0f, {56, 56}, 0},
        {8, 8, false, 1.25f, 6.4f, {51.2f, 51.2f}, 0},
        {64, 64, false, 1.0f, 0.875f, {56, 56}, 0},
        {8, 16, true, 1.0f, 3.0f, {48, 48}, 12},
    };
    for (const Case& c : cases) {
        const core::FontHandle font = *core::new_font(c.w, c.h);
        const ui::Rect button{{100, 100}, {164, 164}};
        const GlyphButtonLayout l = glyph_button_layout(button, *font, c.square, c.ppp);
        EXPECT_NEAR(l.scale, c.scale, 1e-5f) << c.w;
        EXPECT_NEAR(l.cell_box.width(), c.box.x, 1e-4f) << c.w;
        EXPECT_NEAR(l.cell_box.height(), c.box.y, 1e-4f) << c.w;
        EXPECT_NEAR(l.cell_box.centre().x, 132.0f, 1e-4f);
        EXPECT_NEAR(l.glyph.min.x - l.cell_box.min.x, c.glyph_left, 1e-4f) << c.w;
    }
}

TEST(BrushRow, GlyphButtonPaintsBackgroundAndTintedGlyph) {
    core::Session s = four_colours();
    // Without a glyph no image might be painted, and the tint checks below would fail for a reason
    // that has nothing to do with colour.
    ASSERT_TRUE(s.brush.has_glyph);
    ui::CountingTextures textures;
    GlyphCache cache;
    const ui::Rect button{{0, 0}, {64, 64}};
    // Collects the filled rectangles in paint order and skips those with only a border, so the
    // lists below also pin what lies on top of what.
    const auto fills = [](const ui::RecordingPainter& p) {
        std::vector<ui::Rgba> out;
        for (const ui::PaintCall& call : p.calls)
            if (const auto* r = std::get_if<ui::RectCall>(&call); r && r->fill) out.push_back(*r->fill);
        return out;
    };
    const auto tint = [](const ui::RecordingPainter& p) -> std::optional<ui::Rgba> {
        for (const ui::PaintCall& call : p.calls)
            if (const auto* image = std::get_if<ui::ImageCall>(&call)) return image->tint;
        return std::nullopt;
    };

    ui::RecordingPainter checkered;
    paint_glyph_button(checkered, button, s, cache, GlyphPass{&textures, 1}, 1.0f, false);
    const ui::Rgba faint = ui::Rgba::opaque(22, 27, 34);
    const ui::Rgba chosen = ui::Rgba::opaque(28, 35, 44);
    // The first fill is the button's own ground, the same as in the filled case further down. The
    // other four are a two-by-two checker that stands for no background.
    EXPECT_EQ(fills(checkered), (std::vector<ui::Rgba>{faint, faint, chosen, chosen, faint}));
    EXPECT_EQ(tint(checkered), ui::Rgba::opaque(255, 0, 0));

    s.brush.background = 2;
    s.colour_picks[0] = absent;
    ui::RecordingPainter filled;
    paint_glyph_button(filled, button, s, cache, GlyphPass{&textures, 2}, 1.0f, true);
    EXPECT_EQ(fills(filled), (std::vector<ui::Rgba>{faint, ui::Rgba::opaque(0, 255, 0)}));
    EXPECT_EQ(tint(filled), ui::Rgba::opaque(1, 2, 3)) << "the pending pick paints the glyph";

    s.colour_picks[0].reset();
    s.brush.glyph_colour = 40;  // past the palette
    ui::RecordingPainter lost;
    paint_glyph_button(lost, button, s, cache, GlyphPass{&textures, 3}, 1.0f, true);
    // An index past the palette must not be looked up. The glyph is painted in a fixed light tint
    // instead, so it stays visible.
    EXPECT_EQ(tint(lost), ui::Rgba::opaque(230, 237, 243));
}

TEST(BrushRow, PickerFollowsTheEditedEntryThenTheActiveSlot) {
    core::Session s = four_colours();
    ColorColumnState state;
    sync_picker_to_column(state, s);
    EXPECT_EQ(state.picker_rgb, red);
    EXPECT_EQ(state.hex_text, "ff0000");
    state.active_slot = background_slot;
    // With no source the sync leaves the picker alone. Resetting it would lose the colour the user
    // may want to give to the empty slot.
    EXPECT_EQ(picker_source(s, background_slot), std::nullopt) << "no background, no source";
    sync_picker_to_column(state, s);
    EXPECT_EQ(state.picker_rgb, red) << "the picker keeps its colour";
    start_swatch_edit(s, 3);
    sync_picker_to_column(state, s);
    // The background slot is still active and empty, yet the picker shows white: the entry under
    // edit comes before the slot.
    EXPECT_EQ(state.picker_rgb, white);
}

TEST(BrushRow, APickerColourThePaletteLacksStaysPending) {
    core::Session s = four_colours();
    ColorColumnState state;
    sync_picker_to_column(state, s);
    state.picker_hsv = hsv_from_rgb(absent, state.picker_hsv[0]);
    apply_picker_color(state, s);
    EXPECT_EQ(s.colour_picks[0], absent);
    EXPECT_EQ(s.document.palette.size(), 4u) << "the palette gains it only when the brush paints";
    EXPECT_EQ(state.hex_text, "010203");
    EXPECT_EQ(std::get<Rgb>(state.last_chosen), absent);

    // The brush's first stroke settles the pick into the palette.
    core::settle_colour_picks(s, true, false);
    ASSERT_EQ(s.document.palette.size(), 5u);
    // The settled colour is appended after the four existing ones, so the slot changes from a pick
    // to index 4 and no older index shifts.
    EXPECT_EQ(s.brush.glyph_colour, 4u);
    EXPECT_FALSE(s.colour_picks[0]);
}

// ---------------------------------------------------------------------------

TEST_F(ColumnWidgets, SwatchClicksInTheGrid) {
    auto pass = pass_of([&] {
        // Cleared before the grid draws in each pass, so the hover check below sees this frame's
        // answer and not one left from an earlier position.
        state.hovered_swatch.reset();
        // A width of 144 holds eight swatches of 18, so the five cells clicked here share the
        // first row.
        swatch_grid(144, swatch_snapshot(s, state.active_slot), s, state);
    });
    pass();
    const float y = origin.y + 9;
    // The middle of a cell in the first row: cell 2 is at 36 + 9 = 45 from the origin.
    const auto x = [&](int cell) { return origin.x + 18.0f * static_cast<float>(cell) + 9; };

    testing::click_at(ui, x(2), y, pass);
    EXPECT_EQ(s.brush.glyph_colour, 2u);
    EXPECT_EQ(state.hovered_swatch, 2u);

    state.active_slot = background_slot;
    ui.step_seconds(1.0f);  // far from the last click: no double click
    pass();
    // The long step has been used up by the pass above. From here frames are 10 ms apart, short
    // enough for two clicks in a row to count as a double click.
    ui.step_seconds(0.01f);
    testing::click_at(ui, x(3), y, pass);
    EXPECT_EQ(s.brush.background, 3u);
    EXPECT_EQ(s.brush.glyph_colour, 2u);

    state.active_slot = glyph_slot;
    ui.step_seconds(1.0f);
    pass();
    ui.step_seconds(0.01f);
    testing::click_at(ui, x(0), y, pass, 1);
    EXPECT_EQ(s.brush.background, 0u) << "right-click";
    EXPECT_EQ(s.brush.glyph_colour, 2u);

    // A double click: the first release picks, the second starts the edit.
    ui.step_seconds(1.0f);
    pass();
    ui.step_seconds(0.01f);
    testing::click_at(ui, x(1), y, pass);
    EXPECT_EQ(s.brush.glyph_colour, 1u);
    EXPECT_FALSE(s.pending_palette_edit);
    // No long step comes before this click, so together with the last one it makes a double click
    // on entry 1.
    testing::click_at(ui, x(1), y, pass);
    ASSERT_TRUE(s.pending_palette_edit);
    EXPECT_EQ(s.pending_palette_edit->index, 1u);

    // "Add color" sits after the last swatch.
    ui.step_seconds(1.0f);
    pass();
    ui.step_seconds(0.01f);
    state.picker_hsv = hsv_from_rgb(absent, 0);
    testing::click_at(ui, x(4), y, pass);
    EXPECT_FALSE(s.pending_palette_edit) << "committed first";
    // The order shows in the result: the open edit of entry 1 is settled, and only then is the
    // picker colour appended as entry 4. Otherwise the colour could have gone into the entry under
    // edit.
    EXPECT_EQ(s.document.palette.size(), 5u);
    EXPECT_EQ(s.brush.glyph_colour, 4u);
}

TEST_F(ColumnWidgets, TheGlyphSlotWinsWhereTheSlotsOverlap) {
    auto pass = pass_of([&] { color_slots(s, state); });
    pass();
    state.active_slot = background_slot;
    // Point (21, 21) lies in both slots, (38, 38) only in the background's and (5, 5) only in the
    // glyph's. The background is made active first, so the overlap click has to change something
    // to pass.
    testing::click_at(ui, origin.x + 21, origin.y + 21, pass);
    EXPECT_EQ(state.active_slot, glyph_slot);
    testing::click_at(ui, origin.x + 38, origin.y + 38, pass);
    EXPECT_EQ(state.active_slot, background_slot);
    testing::click_at(ui, origin.x + 5, origin.y + 5, pass);
    EXPECT_EQ(state.active_slot, glyph_slot);
}

TEST_F(ColumnWidgets, TheWholeColumnRecordsItsRectangles) {
    GlyphCache cache;
    // The rectangles stay empty until the column has been drawn once, so code that reads them must
    // expect none before the first frame.
    EXPECT_FALSE(state.glyph_button_rect);
    EXPECT_FALSE(state.brush_row_rect);
    ui::Tick frame;
    ui.frame([&] { show_color_column(frame, s, state, cache, GlyphPass{}); });
    ASSERT_TRUE(state.glyph_button_rect);
    ASSERT_TRUE(state.brush_row_rect);
    EXPECT_EQ(state.glyph_button_rect->width(), 64.0f);
    EXPECT_GE(state.brush_row_rect->height(), 64.0f);
    EXPECT_EQ(state.picker_rgb, red) << "synced to the glyph colour";
    EXPECT_EQ(s.brush.glyph_colour, 1u) << "drawing alone changes nothing";
}

// ---------------------------------------------------------------------------

TEST(ScreenPick, ResultsGoToTheSlotOrTheSwatchUnderEdit) {
    {
        core::Session s = painted();
        ColorColumnState state;
        ui::Tick frame;
        state.active_slot = background_slot;
        apply_screen_pick(frame, s, state, screen_pick_word(screen_pick_clicked, green));
        // Green is entry 2, so the background takes the index and no pick is left. The clipboard
        // gets the upper-case text with #, unlike the lower-case digits of the hex field.
        EXPECT_EQ(s.brush.background, 2u);
        EXPECT_EQ(state.picker_rgb, green);
        EXPECT_EQ(frame.output.clipboard_text, "#00FF00");
        EXPECT_EQ(std::get<Rgb>(state.last_chosen), green);
    }
    {
        // A click during a swatch edit changes the swatch; the edit stays.
        core::Session s = painted();
        ColorColumnState state;
        ui::Tick frame;
        start_swatch_edit(s, 2);
        apply_screen_pick(frame, s, state, screen_pick_word(screen_pick_clicked, absent));
        EXPECT_EQ(s.document.palette[2], absent);
        EXPECT_TRUE(s.pending_palette_edit);
        EXPECT_EQ(frame.output.clipboard_text, "#010203");
    }
    {
        // The background key commits the edit first, then sets the background.
        core::Session s = painted();
        const std::size_t steps = s.undo.size();
        ColorColumnState state;
        ui::Tick frame;
        start_swatch_edit(s, 2);
        set_edited_entry(s, absent);
        apply_screen_pick(frame, s, state, screen_pick_word(screen_pick_to_background, red));
        EXPECT_FALSE(s.pending_palette_edit);
        // This one step holds the colour set before the pick. The picked red goes to the
        // background slot as entry 1 and does not overwrite entry 2.
        EXPECT_EQ(s.undo.size(), steps + 1);
        EXPECT_EQ(s.brush.background, 1u);
        EXPECT_FALSE(state.picker_rgb) << "the picker follows at the next sync";
    }
    {
        core::Session s = four_colours();
        ColorColumnState state;
        ui::Tick frame;
        // A cancel, an empty poll and an unknown code must all be ignored, even though the word
        // carries a colour. That colour is one the palette lacks, so using it would show up as a
        // pick.
        for (const std::uint8_t code : {screen_pick_cancelled, screen_pick_nothing_yet, std::uint8_t{7}})
            apply_screen_pick(frame, s, state, screen_pick_word(code, absent));
        EXPECT_EQ(s.brush.glyph_colour, 1u);
        EXPECT_FALSE(s.colour_picks[0]);
        EXPECT_FALSE(frame.output.clipboard_text);
        EXPECT_FALSE(frame.output.repaint_after) << "nothing runs";
    }
}

TEST(ScreenPick, TheChannelStepStartsPollsAndCloses) {
    core::Session s = four_colours();
    ColorColumnState state;
    // Kept outside the start function because the channel counts as closed once its sender is
    // gone. A sender local to that function would end the pick on the first poll.
    std::optional<Sender<ScreenPickResult>> sender;
    std::vector<std::string> lines;
    int starts = 0;
    state.pick_start = [&](std::vector<std::string> given) -> std::optional<ScreenPickReceiver> {
        ++starts;
        lines = std::move(given);
        auto [tx, rx] = make_channel<ScreenPickResult>();
        sender.emplace(std::move(tx));
        // A structured binding is not moved implicitly on return, so the move has to be written
        // out.
        return std::move(rx);
    };
    ui::Tick frame;
    poll_screen_pick(frame, s, state);
    EXPECT_EQ(starts, 0);

    state.pick_requested = true;
    poll_screen_pick(frame, s, state);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(state.pick_requested);
    ASSERT_TRUE(state.pick_channel);
    // While a pick runs, a repaint is requested every quarter of a second. The result arrives over
    // the channel and not as input, so an idle window would otherwise not poll for it.
    EXPECT_EQ(frame.output.repaint_after, 0.25);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Click to pick · Esc to cancel");

    state.pick_requested = true;  // dropped while one runs
    poll_screen_pick(frame, s, state);
    EXPECT_EQ(starts, 1);

    sender->send(screen_pick_word(screen_pick_to_glyph, green));
    poll_screen_pick(frame, s, state);
    // The channel is dropped along with its one result, which frees the state for the next
    // request.
    EXPECT_FALSE(state.pick_channel);
    EXPECT_EQ(s.brush.glyph_colour, 2u);

    // A sender gone without a word ends the pick with nothing.
    state.pick_requested = true;
    EXPECT_EQ(screen_pick_channel_step(state), screen_pick_nothing_yet);
    // Destroying the sender closes the channel. The step reports that as a cancel; if it kept
    // answering that nothing had come yet, the pick would stay open and block later requests.
    sender.reset();
    EXPECT_EQ(screen_pick_channel_step(state), screen_pick_cancelled);
    EXPECT_FALSE(state.pick_channel);

    // The stand-in eyedropper ends at once without a colour.
    ColorColumnState standin;
    standin.pick_requested = true;
    // No start function is set on this state, so the default one answers. The pick opens and ends
    // within a single step, and no channel is left to poll.
    EXPECT_EQ(screen_pick_code(screen_pick_channel_step(standin)), screen_pick_cancelled);
    EXPECT_FALSE(standin.pick_channel);
}

TEST(ColorTexts, SlotNamesInBothLanguages) {
    EXPECT_EQ(slot_name_text(glyph_slot), "Glyph color");
    EXPECT_EQ(slot_name_text(background_slot), "Background color");
    text::language_override = text::Language::French;
    // Only a difference from the English text is checked, so the French wording can change without
    // breaking the test.
    EXPECT_NE(slot_name_text(glyph_slot), "Glyph color");
    EXPECT_NE(color_label_text(3), "Color 3");
    // The override is global, so it has to be lifted or later tests that compare English texts
    // would see French.
    text::language_override.reset();
}

}  // namespace
}  // namespace quillmere::app
