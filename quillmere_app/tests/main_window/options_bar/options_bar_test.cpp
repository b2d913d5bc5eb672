// The options bar: what it shows for each pair of tools, where its rows
// break, and its controls driven through a headless ImGui context: the brush
// and thickness chips with their popups and wheel, the Writes, Fill reach,
// Filled and Mirror toggles, and the gradient popup.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/main_window/options_bar/options_bar.hpp"
#include "quillmere_app/main_window/options_bar/brush.hpp"
#include "quillmere_app/main_window/options_bar/gradient_popup.hpp"
#include "quillmere_app/main_window/options_bar/writes.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::Tool;
using text::TextIdKind;
using ui::Point;

// Tests the options bar in two ways: its plan, layout, widths, labels and tooltips as plain calls
// on a session, and its controls by clicking in a bar drawn without a window. The Bar fixture
// works out the section places from the same width functions in each pass, and its clicks and
// wheel turns aim at those places. A pass therefore has to run before a place is read. Results are
// read from the session, which keeps the settings, and from the options state, which keeps what
// belongs to the popups. The interface language is shared by all tests, so those that depend on it
// set it themselves.
core::Session drawing(std::uint32_t columns = 80, std::uint32_t rows = 25) {
    return core::new_session(*core::new_document(columns, rows, io::default_builtin_font()));
}

// The bar drawn at the top left of the headless window, 780 points wide.
struct Bar {
    // The section widths are measured from translated texts, so the language has to be fixed
    // before the first pass or the clicks would land elsewhere.
    Bar() { text::set_ui_language(text::Language::English); }

    // Comes first among the members, so the toolkit exists for as long as the rest of the bar
    // does.
    testing::HeadlessUi ui;
    core::Session session = drawing();
    ToolOptionsState state;
    ImVec2 origin;
    OptionsBarLayout layout;
    // Width of two digits in the current font, measured in each pass because the stepper's plus
    // button lies to the right of a box sized by it.
    float two_digits = 0;

    // The cursor position is read before the bar is drawn, since drawing moves it. The layout is
    // the test's own copy: its width of 780 and its section sizes must agree with what
    // show_options_bar uses, or the offsets given to at() miss their controls.
    void pass() {
        ui.frame([&] {
            origin = ImGui::GetCursorScreenPos();
            two_digits = ImGui::CalcTextSize("00").x;
            const float row = option_row_height();
            layout = options_bar_layout(780, 12, 10,
                                        {Point{value_chip_width(), row}, Point{writes_width(), row},
                                         Point{fill_reach_width(), 30}, Point{30, 30}, Point{63, 30}});
            show_options_bar(session, state, nullptr, 780);
        });
    }
    // The layout counts from the bar's own corner, so the origin is added to get a screen point.
    // Sections are numbered 0 size chip, 1 Writes, 2 Fill reach, 3 Filled, 4 Mirror; at(4, {48,
    // 15}) is the middle of the second mirror button.
    Point at(std::size_t section, Point offset) const {
        const ui::Rect r = layout.sections[section];
        return {origin.x + r.min.x + offset.x, origin.y + r.min.y + offset.y};
    }
    Point chip() const { return at(0, {10, 10}); }
    void click(Point p) {
        testing::click_at(ui, p.x, p.y, [&] {
            pass();
            return false;
        });
    }
    // The first pass lets the toolkit learn what the pointer is over; only then is the wheel
    // turned. The toolkit clears the wheel at the end of a frame, so the steps count for one pass.
    void wheel(Point p, float steps) {
        ui.pointer(p.x, p.y);
        pass();
        ImGui::GetIO().MouseWheel = steps;
        pass();
    }
    bool popup_open() const { return GImGui->OpenPopupStack.Size > 0; }
    // The popup's first content point.
    Point popup_origin() const {
        // Needs an open popup that has been drawn at least once: back() on an empty stack is not
        // allowed, and the window is only known after drawing.
        const ImGuiWindow* w = GImGui->OpenPopupStack.back().Window;
        return {w->Pos.x + w->WindowPadding.x, w->Pos.y + w->WindowPadding.y};
    }
    // The stepper of a popup whose row begins at `top`: minus, box, plus.
    Point minus(float top) const { return {popup_origin().x + 7, top + 11}; }
    Point box(float top) const { return {popup_origin().x + 19, top + 11}; }
    // Counts from the popup's left edge: the minus button of 14, the box of two digits with its
    // gaps, then 7 to the middle of the plus button. With digits 14 wide that is 14 + 2 + 14 + 2 +
    // 2 + 7 = 41. Here top is a screen height, while the x offset is relative to the popup.
    Point plus(float top) const { return {popup_origin().x + 14 + 2 + two_digits + 2 + 2 + 7, top + 11}; }
    // Press and release fall in separate passes, so a second tap of the same key counts as a new
    // press and not as one key held down.
    void tap(ImGuiKey key) {
        ui.key(key, true);
        pass();
        ui.key(key, false);
        pass();
    }
};

// One row of the plan table: the tools on the two buttons with the box and select modes, then what
// the bar should show for them. An empty size_hint means that the size section is enabled.
struct ToolsCase {
    const char* name;
    Tool tool;
    Tool right_click;
    bool box = false;
    core::SelectMode mode = core::SelectMode::Rectangle;
    // Compared as a whole, tool included. The tool tells whose tip a Brush chip edits; for the
    // other kinds the plan leaves it at Pencil.
    SizeSection size;
    std::optional<TextIdKind> size_hint;
    bool reach;
    bool fill_on_button;
    // Checked only where the reach is enabled and neither button fills; in the other rows it is
    // just a filler.
    TextIdKind note;
    bool filled;
};

TEST(OptionsBarPlan, WhatEachPairOfToolsShows) {
    using K = SizeSectionKind;
    const TextIdKind wand = TextIdKind::FramesIsForFillWand;
    const TextIdKind gradient = TextIdKind::FramesIsForFillGradient;
    // The left tool decides the size section if it has one, and otherwise the right one does:
    // pencil with ellipse shows the pencil's brush, while picker with eraser shows the eraser's.
    // Filled needs a shape on either button, so pencil with ellipse enables it as well.
    const ToolsCase cases[] = {
        {"pencil, eraser", Tool::Pencil, Tool::Eraser, false, {}, {K::Brush, Tool::Pencil}, {}, false, false, wand,
         false},
        {"picker, eraser", Tool::Picker, Tool::Eraser, false, {}, {K::Brush, Tool::Eraser}, {}, false, false, wand,
         false},
        {"text, fill", Tool::Text, Tool::Fill, false, {}, {K::Nothing, Tool::Pencil}, TextIdKind::ChooseToolForSize,
         true, true, wand, false},
        {"wand, pencil", Tool::Select, Tool::Pencil, false, core::SelectMode::MagicWand, {K::Brush, Tool::Pencil}, {},
         true, false, wand, false},
        {"lasso, gradient", Tool::Select, Tool::Gradient, false, core::SelectMode::Lasso, {K::Gradient, Tool::Pencil},
         {}, true, false, gradient, false},
        {"box, pencil", Tool::Rectangle, Tool::Pencil, true, {}, {K::Box, Tool::Pencil},
         TextIdKind::BoxLinesOneCellThick, false, false, wand, true},
        {"rectangle, eraser", Tool::Rectangle, Tool::Eraser, false, {}, {K::Thickness, Tool::Pencil}, {}, false, false,
         wand, true},
        {"pencil, ellipse", Tool::Pencil, Tool::Ellipse, false, {}, {K::Brush, Tool::Pencil}, {}, false, false, wand,
         true},
        {"picker, box", Tool::Picker, Tool::Rectangle, true, {}, {K::Box, Tool::Pencil},
         TextIdKind::BoxLinesOneCellThick, false, false, wand, true},
        {"gradient, fill", Tool::Gradient, Tool::Fill, false, {}, {K::Gradient, Tool::Pencil}, {}, true, true, gradient,
         false},
    };
    for (const ToolsCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::Session s = drawing();
        s.tool = c.tool;
        s.right_click_tool = c.right_click;
        s.box_shape = c.box;
        s.select_mode = c.mode;
        const OptionsBarPlan p = options_bar_plan(s);
        EXPECT_EQ(p.size, c.size);
        // A disabled size section always comes with a hint that gives the reason, and an enabled
        // one has none.
        EXPECT_EQ(p.size_enabled, !c.size_hint);
        EXPECT_EQ(p.size_hint, c.size_hint);
        EXPECT_EQ(p.reach_enabled, c.reach);
        EXPECT_EQ(p.fill_on_button, c.fill_on_button);
        if (c.reach && !c.fill_on_button) {
            EXPECT_EQ(p.frames_note, c.note);
        }
        EXPECT_EQ(p.filled_enabled, c.filled);
    }
}

TEST(OptionsBarLayout, RowsBreakFromTheComputedWidths) {
    // Width and height of each section, in the order in which the bar places them.
    const std::array<Point, 5> sizes{Point{45, 33}, Point{200, 33}, Point{180, 30}, Point{30, 30}, Point{63, 30}};
    // Everything fits: four separators, each section 6 + s after the last.
    const OptionsBarLayout wide = options_bar_layout(1000, 12, 10, sizes);
    EXPECT_EQ(wide.separators.size(), 4u);
    EXPECT_FLOAT_EQ(wide.sections[1].min.x, 45 + 12 + 6 + 12);
    EXPECT_FLOAT_EQ(wide.separators[0].min.x, 45 + 12);
    EXPECT_FLOAT_EQ(wide.sections[2].min.x, 75 + 200 + 12 + 6 + 12);
    EXPECT_FLOAT_EQ(wide.height, 33);
    // The row is as high as its tallest section, 33, so one of 30 has half of the 3 spare points
    // above it.
    EXPECT_FLOAT_EQ(wide.sections[3].min.y, 1.5f);  // centred in the row

    // A - used below 6 + s + W2: Writes begins the second row with no
    // separator, and the rest is measured from that row's start.
    const OptionsBarLayout narrow = options_bar_layout(45 + 12 + 6 + 12 + 199, 12, 10, sizes);
    EXPECT_TRUE(narrow.new_row[1]);
    EXPECT_FLOAT_EQ(narrow.sections[1].min.x, 0);
    EXPECT_FLOAT_EQ(narrow.sections[1].min.y, 33 + 10);
    EXPECT_TRUE(narrow.new_row[2]);  // 200 + 12 + 6 + 12 + 180 > 274
    // Starts at 180 + 30 = 210 and ends at 240, which fits in 274.
    EXPECT_FALSE(narrow.new_row[3]);
    EXPECT_FLOAT_EQ(narrow.sections[3].min.x, 180 + 12 + 6 + 12);
    EXPECT_TRUE(narrow.new_row[4]);  // 252 used, 81 needed
    // Only the third row holds two sections, so only there is a separator drawn.
    EXPECT_EQ(narrow.separators.size(), 1u);
    // Four rows with 10 between them: 156 in all.
    EXPECT_FLOAT_EQ(narrow.height, 33 + 10 + 33 + 10 + 30 + 10 + 30);
}

TEST(OptionsBarWidths, FollowTheirFormulas) {
    // B = widest label + 2 x padding; 3B + (Writes + s) + 6.
    EXPECT_FLOAT_EQ(writes_width_for({40, 35, 50}, 45, 12, 14), 78 * 3 + 57 + 6);
    // Fill + s, then three controls of 18 + text with s between.
    EXPECT_FLOAT_EQ(fill_reach_width_for(20, {30, 16, 44}, 12), 20 + 3 * 12 + 3 * 18 + 90);
    EXPECT_FLOAT_EQ(chip_width_for(17), 44);
    EXPECT_FLOAT_EQ(row_height_for(15, 9), 33);
    // Inputs this small still give 18, the least height of a row.
    EXPECT_FLOAT_EQ(row_height_for(0, 2), 18);
}

TEST(WritesChannels, TheLastChannelStaysOn) {
    core::Session s = drawing();
    s.write_colour = false;
    s.write_background = false;
    // Set beforehand, so that the checks below can tell a click that clears the note from one that
    // does not.
    s.erase_notice = core::EraseNotice{};
    EXPECT_FALSE(flip_write_channel(s, WriteChannel::Glyph));  // only Glyph on
    EXPECT_TRUE(s.write_glyph);
    EXPECT_TRUE(s.erase_notice);  // a refused click keeps the note
    EXPECT_TRUE(flip_write_channel(s, WriteChannel::Colour));
    EXPECT_FALSE(s.erase_notice);
    // Glyph was refused while it was the only channel on; now that Colour is on as well, the same
    // click goes through.
    EXPECT_TRUE(flip_write_channel(s, WriteChannel::Glyph));
    EXPECT_FALSE(s.write_glyph);
    EXPECT_TRUE(s.write_colour);

    s.write_background = true;
    EXPECT_TRUE(flip_write_channel(s, WriteChannel::Colour));  // Background alone
    EXPECT_FALSE(flip_write_channel(s, WriteChannel::Background));
    EXPECT_TRUE(s.write_background);
    EXPECT_EQ(s.undo.size(), 0u);  // settings, not edits
}

TEST(MirrorToggles, OneUndoableEditAtTheCentre) {
    core::Session s = drawing(80, 25);
    EXPECT_TRUE(toggle_mirror_left_right(s));
    // The axis is counted in half cells, so the centre of 80 columns is 80 and that of 25 rows is
    // 25, which is 12.5 rows down. An odd count puts it through a cell, an even one between two.
    EXPECT_EQ(s.document.mirror_x, 80u);  // between columns 40 and 41
    EXPECT_EQ(s.undo.size(), 1u);
    core::Session odd = drawing(81, 25);
    toggle_mirror_top_bottom(odd);
    EXPECT_EQ(odd.document.mirror_y, 25u);  // through the middle of row 13

    // An axis moved off the centre, turned off, comes back where it was on undo.
    ASSERT_TRUE(core::set_mirror_axes(s, 31u, std::nullopt));
    EXPECT_TRUE(toggle_mirror_left_right(s));
    EXPECT_FALSE(s.document.mirror_x);
    core::undo_step(s);
    EXPECT_EQ(s.document.mirror_x, 31u);
}

TEST(BrushChip, WheelStepsTheSizeWithinOneToTwenty) {
    Bar b;
    b.pass();
    b.session.pencil_tip.size = 18;
    b.wheel(b.chip(), 1);
    EXPECT_EQ(b.session.pencil_tip.size, 19);
    // 19 + 5 would be 24, so the size stops at 20; the 30 steps down stop at 1 in the same way.
    b.wheel(b.chip(), 5);
    EXPECT_EQ(b.session.pencil_tip.size, 20);
    b.wheel(b.chip(), -30);
    EXPECT_EQ(b.session.pencil_tip.size, 1);
    EXPECT_EQ(b.session.eraser_tip.size, 1);

    // With the popup open the wheel leaves the chip alone.
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    b.wheel(b.chip(), 3);
    EXPECT_EQ(b.session.pencil_tip.size, 1);
    // A second click on the chip shuts it.
    b.click(b.chip());
    EXPECT_FALSE(b.popup_open());
}

TEST(BrushChip, PopupShapesAndStepperKeepEachToolsPair) {
    Bar b;
    b.session.tool = Tool::Picker;  // the eraser's chip shows
    b.pass();
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    const Point row = b.popup_origin();
    // The four shape rows are 40 points apart, so 40 + 15 falls inside the second one, whose shape
    // number is 1.
    b.click({row.x + 20, row.y + 40 + 15});  // Square, the second row
    EXPECT_EQ(b.session.eraser_tip.shape, 1);
    EXPECT_EQ(b.session.pencil_tip.shape, 0);
    EXPECT_TRUE(b.popup_open());  // a click inside leaves it open

    // The stepper follows the four shape rows, 160 points below the popup's first content point.
    const float stepper = b.popup_origin().y + 4 * 40;
    b.click(b.plus(stepper));
    EXPECT_EQ(b.session.eraser_tip, (core::BrushTip{1, 2}));
    // Written straight into the session to save eighteen clicks; the pass after it lets the popup
    // take up the new value.
    b.session.eraser_tip.size = 20;
    b.pass();
    b.click(b.plus(stepper));  // at the largest size the plus button does not step
    EXPECT_EQ(b.session.eraser_tip.size, 20);
    b.click(b.minus(stepper));
    EXPECT_EQ(b.session.eraser_tip.size, 19);
    EXPECT_EQ(b.session.pencil_tip, (core::BrushTip{0, 1}));

    b.click({700, 500});  // outside
    EXPECT_FALSE(b.popup_open());
}

TEST(BrushChip, LabelFollowsTheLanguage) {
    const core::BrushTip tip{2, 7};
    text::set_ui_language(text::Language::English);
    const std::string english = brush_label(tip);
    EXPECT_EQ(english, "Brush: Horizontal line, size 7");
    text::set_ui_language(text::Language::French);
    const std::string french = brush_label(tip);
    EXPECT_NE(french, english);
    EXPECT_NE(french.find('7'), std::string::npos);
    // Put back because the language outlives this test.
    text::set_ui_language(text::Language::English);
}

TEST(SizeSection, DisabledChipsTakeNoInput) {
    Bar b;
    b.session.tool = Tool::Text;
    b.session.right_click_tool = Tool::Fill;  // nothing with a size
    b.pass();
    b.click(b.chip());
    EXPECT_FALSE(b.popup_open());
    // The wheel needs its own check, since it works on the chip without a popup being open.
    b.wheel(b.chip(), 2);
    EXPECT_EQ(b.session.pencil_tip.size, 1);

    // The box shows 1, takes nothing, and the stored thickness waits for the rectangle.
    b.session.tool = Tool::Rectangle;
    b.session.box_shape = true;
    // Only the number shown is 1 for a box. The 6 stays in the session untouched and is shown
    // again once box_shape is off.
    b.session.thickness = 6;
    EXPECT_EQ(thickness_shown(b.session, false), 1);
    b.click(b.chip());
    EXPECT_FALSE(b.popup_open());
    b.wheel(b.chip(), 2);
    EXPECT_EQ(b.session.thickness, 6);
    b.session.box_shape = false;
    EXPECT_EQ(thickness_shown(b.session, true), 6);
}

TEST(SizeSection, ThicknessTypedValueAndItsDrop) {
    Bar b;
    b.session.tool = Tool::Ellipse;
    b.pass();
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    // In the thickness popup the stepper is the first row, so its top is the popup's origin, with
    // no shape rows above it.
    const float top = b.popup_origin().y;
    b.click(b.box(top));
    // The box holds at most two digits, so two Backspaces empty it whatever it showed, and the
    // typed number does not join the old one.
    b.tap(ImGuiKey_Backspace);
    b.tap(ImGuiKey_Backspace);
    b.ui.type("35");  // above the largest: lowered to 20
    b.pass();
    b.tap(ImGuiKey_Enter);
    EXPECT_EQ(b.session.thickness, 20);

    // A digit typed and then a click outside: the popup closes, the digit is dropped.
    b.click(b.box(top));
    b.tap(ImGuiKey_Backspace);
    b.tap(ImGuiKey_Backspace);
    b.ui.type("4");
    b.pass();
    // Typed digits wait in edit_text and reach the session only when Enter is pressed, so the
    // click outside can still drop them.
    EXPECT_TRUE(b.state.stepper.edit_text);
    b.click({700, 500});
    EXPECT_FALSE(b.popup_open());
    EXPECT_FALSE(b.state.stepper.edit_text);
    EXPECT_EQ(b.session.thickness, 20);
}

TEST(SizeSection, ChangingTheKindOfChipClosesThePopup) {
    Bar b;
    b.pass();
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    b.session.tool = Tool::Rectangle;  // same place, same identity, another chip
    b.pass();
    EXPECT_FALSE(b.popup_open());
    // One pass is enough both to shut the old popup and to record the new kind of chip.
    EXPECT_EQ(b.state.last_chip, ChipNumber::Thickness);
}

TEST(SizeSection, EscapeClosesThePopupAndIsTaken) {
    Bar b;
    b.pass();
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    // Unlike a menu's Escape, which comes as an event, this one is the toolkit's own key.
    b.ui.key(ImGuiKey_Escape, true);
    b.pass();
    EXPECT_TRUE(b.state.escape_taken);
    b.ui.key(ImGuiKey_Escape, false);
    b.pass();
    EXPECT_FALSE(b.popup_open());
    // The flag was set in the pass with the key down and is gone after the next one, so it has to
    // be read right after the pass it belongs to.
    EXPECT_FALSE(b.state.escape_taken);
}

TEST(WritesSection, ButtonsFlipTheChannels) {
    Bar b;
    b.pass();
    // Label, s, then three buttons B wide and 3 apart.
    const float label = ImGui::CalcTextSize("Writes").x;
    float widest = 0;
    for (const char* l : {"Glyph", "Color", "Backgr."}) widest = std::max(widest, ImGui::CalcTextSize(l).x);
    const float button = widest + 28;
    // All three buttons are as wide as the widest label plus 28, so button i starts i * (button +
    // 3) after the first one. With a width of 63, the second one starts 66 points further on.
    auto centre = [&](int i) { return b.at(1, {label + 12 + i * (button + 3) + button / 2, 15}); };
    b.click(centre(0));
    EXPECT_FALSE(b.session.write_glyph);
    b.click(centre(1));
    EXPECT_FALSE(b.session.write_colour);
    b.click(centre(2));  // the last one on stays on
    EXPECT_TRUE(b.session.write_background);
    b.click(centre(0));
    EXPECT_TRUE(b.session.write_glyph);
}

TEST(FillReachSection, LocalAllAndFrames) {
    Bar b;
    b.session.tool = Tool::Fill;
    b.pass();
    // Measured after a pass, because the toolkit has a current font only once a frame has begun.
    const float fill = ImGui::CalcTextSize("Fill").x;
    const float local = ImGui::CalcTextSize("Local").x;
    const float all = ImGui::CalcTextSize("All").x;
    // Each control takes 18 points plus its text, with 12 before the next, and 7 points in hits
    // its mark. If "Local" is 30 wide, "All" starts 18 + 30 + 12 = 60 points after it.
    const Point local_at = b.at(2, {fill + 12 + 7, 15});
    const Point all_at = b.at(2, {fill + 12 + 18 + local + 12 + 7, 15});
    const Point frames_at = b.at(2, {fill + 12 + 18 + local + 12 + 18 + all + 12 + 7, 15});

    b.click(frames_at);  // disabled while the reach is Local
    EXPECT_FALSE(b.session.fill_all_frames);
    b.click(all_at);
    EXPECT_TRUE(b.session.fill_everywhere);
    b.click(frames_at);
    EXPECT_TRUE(b.session.fill_all_frames);
    b.click(local_at);
    EXPECT_FALSE(b.session.fill_everywhere);
    EXPECT_TRUE(b.session.fill_all_frames);  // kept while the box is disabled

    // Disabled as a whole while no tool reaches.
    b.session.tool = Tool::Pencil;
    b.pass();
    b.click(all_at);
    EXPECT_FALSE(b.session.fill_everywhere);

    // The note shows only for a section active for the gradient or the wand.
    EXPECT_TRUE(frames_shows_note(true, false, false));
    EXPECT_FALSE(frames_shows_note(true, false, true));  // Fill on a button, reach Local: silent
    EXPECT_FALSE(frames_shows_note(false, false, false));
    // The stored frames choice is still true here, but it does not count while the reach is Local
    // and no tool uses it.
    EXPECT_FALSE(frames_active(b.session, false));
}

TEST(FilledAndMirrorSections, TogglesInTheBar) {
    Bar b;
    b.pass();
    b.click(b.at(3, {15, 15}));  // disabled: neither button holds a shape
    EXPECT_FALSE(b.session.shape_filled);
    // A shape on the right button alone is enough to enable Filled.
    b.session.right_click_tool = Tool::Rectangle;
    b.session.box_shape = true;  // enabled for the box too
    b.pass();
    b.click(b.at(3, {15, 15}));
    EXPECT_TRUE(b.session.shape_filled);
    EXPECT_EQ(b.session.undo.size(), 0u);

    b.click(b.at(4, {15, 15}));
    EXPECT_EQ(b.session.document.mirror_x, 80u);
    // The second button starts after the first one's 30 points and a gap of 3.
    b.click(b.at(4, {33 + 15, 15}));
    EXPECT_EQ(b.session.document.mirror_y, 25u);
    // One undo step for each mirror toggle; the Filled click before them left none.
    EXPECT_EQ(b.session.undo.size(), 2u);
    b.click(b.at(4, {15, 15}));
    EXPECT_FALSE(b.session.document.mirror_x);
}

TEST(GradientPopup, ShapeDitherAndReset) {
    Bar b;
    b.session.tool = Tool::Gradient;
    // Differs from the default ramp, so that the effect of Reset can be seen at the end.
    b.session.gradient_ramp = "ab";
    b.pass();
    b.click(b.chip());
    ASSERT_TRUE(b.popup_open());
    const Point o = b.popup_origin();
    // Rows: the 220-point spacer, the title, Linear, Radial, 4 points apart.
    const float line = ImGui::GetTextLineHeight();
    const float radial = o.y + 0 + 4 + line + 4 + 30 + 4;
    b.click({o.x + 100, radial + 15});
    EXPECT_EQ(b.session.gradient_shape, core::gradient_radial);
    EXPECT_TRUE(b.popup_open());

    const float dither = radial + 30 + 4;
    const float label = ImGui::CalcTextSize("Dither").x;
    // The less button comes 12 points after the label, and 7 more reach its middle. One click
    // takes one off the dither.
    b.click({o.x + label + 12 + 7, dither + 11});  // less dither
    EXPECT_EQ(b.session.dither, 99);

    const float ramp = dither + 22 + 4;
    const float reset_w = ImGui::CalcTextSize("Reset").x + 28;
    // Reset ends at the right edge of the 220-point row, so its middle is found by going back half
    // its width from there.
    b.click({o.x + 220 - reset_w / 2, ramp + 10});
    EXPECT_EQ(b.session.gradient_ramp, " .:-=+*#%@");
    EXPECT_TRUE(b.popup_open());
}

TEST(GradientPopup, RampStripGeometry) {
    struct Case {
        std::uint32_t w, h;
        std::size_t n;
        Point preview;
        std::size_t per_row, rows;
    } cases[] = {
        {8, 8, 10, {18, 18}, 11, 1},
        {8, 8, 12, {18, 18}, 11, 2},
        {64, 8, 3, {144, 18}, 1, 3},
        {64, 4, 2, {220, 13.75f}, 1, 2},
        {8, 8, 0, {18, 18}, 11, 1},  // an empty ramp keeps one row
    };
    // A preview is 18 points high and as wide as the glyph's proportions ask: 64 x 8 gives 18 * 8
    // = 144. At 64 x 4 that would be 288, so the width is held to 220 and the height falls to 220
    // / 16 = 13.75. With 2 points between them, eleven previews of 18 take 218 of the 220, and a
    // twelfth opens a second row.
    for (const Case& c : cases) {
        const RampStripLayout l = ramp_strip_layout(c.w, c.h, c.n);
        EXPECT_FLOAT_EQ(l.preview.x, c.preview.x);
        EXPECT_FLOAT_EQ(l.preview.y, c.preview.y);
        EXPECT_EQ(l.per_row, c.per_row);
        EXPECT_EQ(l.rows, c.rows);
        // Gaps lie only between rows, hence the 2 taken off at the end: two rows of 18 are 38
        // high.
        EXPECT_FLOAT_EQ(l.height, static_cast<float>(c.rows) * (c.preview.y + 2) - 2);
    }
    const RampStripLayout l = ramp_strip_layout(8, 8, 12);
    // Index 11 is the twelfth glyph, first in the second row, so it keeps x at 10 and moves down
    // by 18 + 2.
    EXPECT_EQ(ramp_preview_rect(l, {10, 10}, 11), (ui::Rect{{10, 30}, {28, 48}}));
}

TEST(GradientPopup, RampTextsAndMissingRow) {
    EXPECT_EQ(ramp_field_text(std::string(70, 'x')), std::string(64, 'x'));
    // The limit counts characters, not bytes: the first accent is the 64th character and stays
    // whole though it takes two bytes, and the second one is dropped.
    const std::string accents = std::string(63, 'a') + "éé";
    EXPECT_EQ(ramp_field_text(accents), std::string(63, 'a') + "é");

    const core::FontHandle font = *core::new_font(2, 2);
    core::FontHandle f = font;
    ASSERT_TRUE(core::insert_font_glyph(f, 1, U'.', core::Bitmap{1, 0, 0, 0}));
    ASSERT_TRUE(core::insert_font_glyph(f, 2, U':', core::Bitmap{1, 0, 0, 1}));
    // The dot lights one pixel of four and the colon two, so the strip puts the dot first although
    // the colon was typed first. The repeated dot shows once, and x and y are kept as missing.
    const core::Ramp ramp = core::ramp_glyphs(*f, ":.xy.");
    text::set_ui_language(text::Language::English);
    EXPECT_EQ(ramp_strip_name(ramp), "Ramp, light to full: .:");
    EXPECT_EQ(missing_row_hint(ramp), "This font has no x y");

    // Only what starts left of the row's end is painted; each struck 1 point past both sides.
    const ui::RecordingPainter measure({7, 15});
    const std::vector<StruckCharacter> wide = missing_row_layout(ramp, {{0, 0}, {14, 15}}, measure);
    ASSERT_EQ(wide.size(), 2u);  // "x" at 2, "y" at 2 + 7 + 4 = 13
    EXPECT_EQ(wide[1].at, (Point{13, 0}));
    EXPECT_EQ(wide[0].strike_from, (Point{1, 7.5f}));
    EXPECT_EQ(wide[0].strike_to, (Point{10, 7.5f}));
    // With the row ending at 13, "y" would start exactly at the end and no longer left of it, so
    // only "x" remains.
    EXPECT_EQ(missing_row_layout(ramp, {{0, 0}, {13, 15}}, measure).size(), 1u);
}

TEST(GradientChip, TooltipWarnsOfAShortRamp) {
    text::set_ui_language(text::Language::English);
    core::Session s = drawing();
    EXPECT_EQ(gradient_chip_tooltip(s), "Gradient: Linear: linear or radial, and its dither");
    const std::string warning = "\nThe ramp needs two characters of this font: the gradient draws nothing yet";
    // Each ramp falls short in its own way: empty, one character, one character twice, and two
    // characters that the font does not have. Only different characters found in the font count
    // towards the two.
    for (const char* ramp : {"", "#", "##", "\u4e00\u4e01"}) {
        SCOPED_TRACE(ramp);
        s.gradient_ramp = ramp;
        const std::string tip = gradient_chip_tooltip(s);
        EXPECT_TRUE(tip.ends_with(warning));
    }
    s.gradient_shape = core::gradient_radial;
    s.gradient_ramp = ".#";
    EXPECT_EQ(gradient_chip_tooltip(s), "Gradient: Radial: linear or radial, and its dither");
}

TEST(ValueChip, PaintsBoxIconAndValue) {
    ui::RecordingPainter p;
    paint_value_chip(p, {{0, 0}, {44, 33}}, Icon::DotRound, 20, chip_look(true));
    // The box is the first call and the text the last, so the value is painted over the box.
    const auto* box = std::get_if<ui::RectCall>(&p.calls.front());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->fill, WIDGET_FILL);
    const auto* text = std::get_if<ui::TextCall>(&p.calls.back());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "20");
    EXPECT_FLOAT_EQ(text->top_left.x, 24);
    EXPECT_EQ(text->colour, TEXT);
    EXPECT_EQ(chip_look(false).border, BORDER);
    // Sizes out of range are brought to the nearest end of 1 to 20.
    EXPECT_EQ(stored_size(0), 1);
    EXPECT_EQ(stored_size(21), 20);
}

}  // namespace
}  // namespace quillmere::app
