// The size bar: the limits of its step buttons, typed sizes and quick steps
// resizing the canvas as one undo step with the top-left corner kept, a held
// button proposing a growing size that is applied once, refusals that leave
// the drawing as it was, and the cell-shape pop-up's choices.
#include <gtest/gtest.h>

#include "quillmere_app/main_window/size_bar/size_bar.hpp"
#include "quillmere_app/main_window/size_bar/cell_shape.hpp"
#include "quillmere_app/widgets/stepper.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::apply_ok;
using core::fixtures::cell_at;
using core::fixtures::cells_op;
using core::fixtures::glyph_cell;

std::string english(const text::TextId& id) { return text::english_text(id).into_string(); }
std::string french(const text::TextId& id) { return text::french_text(id).into_string(); }

// Builds a session on a font of the given cell size, so that tests can pick square or tall cells.
// Each result is dereferenced unchecked, so the arguments have to be values the document and font
// constructors accept.
core::Session session_with_font(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_w,
                                std::uint32_t cell_h) {
    return core::new_session(*core::new_document(columns, rows, *core::new_font(cell_w, cell_h)));
}

constexpr SizeStep add_column{SizeAxis::Columns, true};
constexpr SizeStep remove_column{SizeAxis::Columns, false};
constexpr SizeStep add_row{SizeAxis::Rows, true};
constexpr SizeStep remove_row{SizeAxis::Rows, false};

TEST(SizeBarLimits, TheCellLimitBoundsEachAxisByTheOther) {
    EXPECT_EQ(cell_limit_maximum(100, 10, 1024, 50'000'000), 48u);  // 50,000,000 / 1,024,000 = 48.8
    // 50,000,000 / 25 would allow 2,000,000, but an axis is also capped at 1024 cells.
    EXPECT_EQ(cell_limit_maximum(1, 1, 25, 50'000'000), 1024u);
    // A zero factor makes the product zero. There is nothing to divide by, so the cell limit sets
    // no bound, which differs from a bound of 0.
    EXPECT_EQ(cell_limit_maximum(0, 1, 25, 50'000'000), std::nullopt);
    // A product past 64 bits counts as the largest value: nothing fits.
    EXPECT_EQ(cell_limit_maximum(~0ull, ~0ull, 2, 50'000'000), 0u);
}

TEST(SizeBarLimits, StepButtonsNameTheirLimit) {
    core::Session s = core::fixtures::small_session(10, 10);
    struct Case {
        CanvasSize shown;
        SizeStep step;
        std::optional<std::string> text;
    };
    // Each limit is checked on the step's own axis, with a neighbour one cell inside it: 1024
    // columns refuse another while 1023 still take one, and 1 row refuses removal while 2 rows
    // allow it.
    const Case cases[] = {
        {{1024, 10}, add_column, "Already at the largest size, 1024 cells"},
        {{1023, 10}, add_column, std::nullopt},
        {{10, 1}, remove_row, "Already at the smallest size, 1 cell"},
        {{1, 10}, remove_column, "Already at the smallest size, 1 cell"},
        {{10, 2}, remove_row, std::nullopt},
        {{10, 1024}, add_row, "Already at the largest size, 1024 cells"},
    };
    for (const Case& c : cases) {
        const auto text = step_limit_text(s, c.shown, c.step);
        // Both sides become an optional string, so that an allowed step (no text) and a refused
        // one (exact wording) go through the same comparison.
        EXPECT_EQ(text ? std::optional(english(*text)) : std::nullopt, c.text);
    }

    // 100 layers and 10 frames on 1024 rows: at most 48 columns.
    s.document.layers.resize(100);
    s.document.frames.resize(10);
    // One column costs 100 × 10 × 1024 = 1,024,000 cells. The 48th brings the total to 49,152,000,
    // which fits; the 49th would make 50,176,000, so the refusal starts with 48 columns shown.
    EXPECT_EQ(step_limit_text(s, {47, 1024}, add_column), std::nullopt);
    const auto full = step_limit_text(s, {48, 1024}, add_column);
    ASSERT_TRUE(full);
    EXPECT_EQ(english(*full),
              "No room to add: the drawing is at its limit of 50,000,000 cells (layers × frames × columns × rows)");
    // French groups the digits with no-break spaces (U+00A0), so searching for the number with
    // ordinary spaces would fail. The rest of the sentence is left unchecked.
    EXPECT_NE(french(*full).find("50\u00A0000\u00A0000"), std::string::npos);
}

// A hold counts one step at once, a second at 0.4 s and one more for each further 0.1 s: at 1.0 s
// that is 2 + 6 = 8. 0.3996 already counts as 0.4, and 0.5 needs such leeway too, because 0.5 -
// 0.4 in doubles falls just short of 0.1.
TEST(SizeBarLimits, StepsOfAHoldGrowWithTime) {
    const std::pair<double, std::uint32_t> cases[] = {{0, 1},   {0.399, 1}, {0.3996, 2}, {0.4, 2},
                                                      {0.499, 2}, {0.5, 3},  {1.0, 8},    {2.05, 18}};
    for (const auto& [elapsed, steps] : cases) EXPECT_EQ(hold_steps(elapsed), steps) << elapsed;
    // 5 - 8 would wrap around in unsigned arithmetic; the count stops at 1 instead.
    EXPECT_EQ(stepped_count(5, 8, false, 1024), 1u);
    // 40 + 20 = 60 is cut to the given maximum of 48.
    EXPECT_EQ(stepped_count(40, 20, true, 48), 48u);
    EXPECT_EQ(stepped_count(60, 3, true, 48), 60u);  // already past the maximum: stays
    // Without a maximum from the cell limit the side limit still holds: 1020 + 10 gives 1024, not
    // 1030.
    EXPECT_EQ(stepped_count(1020, 10, true, std::nullopt), 1024u);
}

// A 20 x 10 drawing with a glyph in its top-left cell.
SizeBarRowResult typed_columns(std::uint32_t n) {
    SizeBarRowResult row;
    row.columns_typed = n;
    return row;
}
// Like its neighbours, fills in one field of what the widgets report for a pass and leaves the
// others at their defaults, so the bar's logic can be tested without drawing anything.
SizeBarRowResult typed_rows(std::uint32_t n) {
    SizeBarRowResult row;
    row.rows_typed = n;
    return row;
}
SizeBarRowResult clicked(SizeStep s) {
    SizeBarRowResult row;
    row.clicked = s;
    return row;
}

// Runs the bar's logic on hand-made row results and a clock given in seconds. State, session and
// view live on between calls, so a hold is simply a series of calls with rising times.
struct Bar {
    core::Session session = core::fixtures::small_session(20, 10);
    SizeBarState state;
    CanvasState view;
    // The glyph marks the top-left corner for the tests that check it stays put. Writing it also
    // leaves an entry on the undo stack, which the test that undoes during a hold relies on.
    Bar() { apply_ok(session, cells_op(0, 0, {{0, 0, glyph_cell(1, 2)}})); }

    SizeBarOutcome step(SizeBarRowResult row, double now = 0) { return size_bar_step(state, session, view, row, now); }
    // One pass with the button down. Letting go is a later step with an empty row, so a test that
    // stops after this call leaves the size merely proposed.
    SizeBarOutcome held(SizeStep s, double now) {
        SizeBarRowResult row;
        row.held = s;
        return step(row, now);
    }
    CanvasSize size() const { return {session.document.width, session.document.height}; }
};

TEST(SizeBar, ATypedSizeResizesOnceKeepingTheTopLeftCorner) {
    Bar b;
    // Counted after the fixture's own edit, so the checks below compare against this number and
    // not against zero.
    const std::size_t undo = b.session.undo.size();
    EXPECT_TRUE(b.step(typed_columns(30)).repaint);
    EXPECT_EQ(b.size(), (CanvasSize{30, 10}));
    EXPECT_EQ(b.session.undo.size(), undo + 1);
    EXPECT_EQ(cell_at(b.session, 0, 0, 0, 0), glyph_cell(1, 2));
    // The crop note is set even when the drawing grows, with its flag false. Its edit count
    // matches the session's after the resize, which ties the note to that document state.
    ASSERT_TRUE(b.view.crop);
    EXPECT_FALSE(b.view.crop->cropped);
    EXPECT_EQ(b.view.crop->edit_count, b.session.edit_count);

    // The current number again: nothing, no edit.
    EXPECT_FALSE(b.step(typed_columns(30)).repaint);
    EXPECT_EQ(b.session.undo.size(), undo + 1);
    b.step(typed_rows(4));
    EXPECT_EQ(b.size(), (CanvasSize{30, 4}));
}

TEST(SizeBar, TheValueBoxTakesNoZeroAndLowersTooLargeNumbers) {
    // What the box commits for what was typed, with the bounds the size field gives.
    const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
        {"0", std::nullopt}, {"5000", 1024}, {"7", 7}, {"", std::nullopt}};
    for (const auto& [typed, committed] : cases) {
        std::optional<std::string> box = typed;
        ValueBoxEvents left;
        left.lost_focus = true;
        // Losing the focus is what commits here, with 20 as the current value. Zero and an empty
        // box commit nothing, while 5000 is lowered to the upper bound of 1024.
        const ValueBoxResult r = value_box_update(box, left, 20, StepperBounds{1, canvas_side_max});
        EXPECT_EQ(r.committed ? std::optional(r.value) : std::nullopt, committed) << typed;
    }
}

TEST(SizeBar, AQuickClickAddsOneColumnOnTheRight) {
    Bar b;
    const std::size_t undo = b.session.undo.size();
    // A click reported without any hold is applied in the same pass.
    b.step(clicked(add_column));
    EXPECT_EQ(b.size(), (CanvasSize{21, 10}));
    EXPECT_EQ(cell_at(b.session, 0, 0, 0, 0), glyph_cell(1, 2));
    EXPECT_EQ(b.session.undo.size(), undo + 1);
    // The usual click: pressed in one pass (a hold of one step), let go in the next.
    b.held(remove_row, 5.0);
    // While the button is down the row is only proposed; the document changes in the empty pass
    // that follows.
    EXPECT_EQ(b.size(), (CanvasSize{21, 10}));
    b.step({}, 5.1);
    EXPECT_EQ(b.size(), (CanvasSize{21, 9}));
    EXPECT_EQ(b.session.undo.size(), undo + 2);
}

TEST(SizeBar, AHoldProposesTheSizeAndAppliesItOnceOnRelease) {
    Bar b;
    const std::size_t undo = b.session.undo.size();
    // A held button sends no new input, so the bar asks for another pass after 0.05 s; without it
    // the proposed size would stop growing on screen.
    EXPECT_EQ(b.held(remove_row, 10.0).repaint_after, std::optional<double>(0.05));
    EXPECT_EQ(shown_size(b.state, b.session), (CanvasSize{20, 9}));
    b.held(remove_row, 10.4);
    EXPECT_EQ(shown_size(b.state, b.session), (CanvasSize{20, 8}));
    EXPECT_EQ(b.held(remove_row, 11.0).repaint_after, std::optional<double>(0.05));
    // Steps are counted from the size at the start of the hold, not from the size last shown: 1.0
    // s gives 8 steps and 10 - 8 = 2 rows.
    EXPECT_EQ(shown_size(b.state, b.session), (CanvasSize{20, 2}));
    // Proposed only: the drawing is as it was, the canvas shows the outline.
    EXPECT_EQ(b.size(), (CanvasSize{20, 10}));
    ASSERT_TRUE(b.view.size_preview);
    EXPECT_EQ(b.view.size_preview->height, 2u);
    EXPECT_EQ(b.view.size_preview->anchor_x, 0);
    EXPECT_EQ(b.view.size_preview->anchor_y, 0);

    // The release applies the size last shown. Counting time up to 11.1 would give nine steps and
    // leave one row instead of two.
    b.step({}, 11.1);
    EXPECT_EQ(b.size(), (CanvasSize{20, 2}));
    EXPECT_EQ(b.session.undo.size(), undo + 1);
    EXPECT_FALSE(b.view.size_preview);
    // A single undo brings back all eight rows, since the proposals in between never reached the
    // undo stack.
    core::undo_step(b.session);
    EXPECT_EQ(b.size(), (CanvasSize{20, 10}));
}

TEST(SizeBar, AnotherButtonEndsTheHoldAndStartsItsOwnLater) {
    Bar b;
    b.held(add_column, 1.0);
    b.held(add_column, 1.5);  // 3 steps
    // The pass that reports the other button applies the finished hold, 20 + 3 = 23 columns, and
    // starts nothing. The row's own hold begins in the pass at 1.7, with one step.
    b.held(add_row, 1.6);
    EXPECT_EQ(b.size(), (CanvasSize{23, 10}));
    EXPECT_FALSE(b.state.holding());
    b.held(add_row, 1.7);
    EXPECT_EQ(shown_size(b.state, b.session), (CanvasSize{23, 11}));
}

TEST(SizeBar, AnEditOrUndoDuringAHoldDropsItUnapplied) {
    Bar b;
    b.held(add_column, 1.0);
    b.held(add_column, 1.5);
    core::undo_step(b.session);  // takes the glyph away: a new document state
    // The same button is still down, but the document is no longer the one the hold began on, so
    // the 23 columns proposed at 1.5 are discarded, and the release after it has nothing to apply.
    b.held(add_column, 1.6);
    EXPECT_FALSE(b.state.holding());
    b.step({}, 1.7);
    EXPECT_EQ(b.size(), (CanvasSize{20, 10}));
    EXPECT_FALSE(b.view.size_preview);
}

TEST(SizeBar, AHoldStopsAtTheCellLimit) {
    Bar b;
    // The drawing takes 20 × 10 = 200 cells, so a limit of 220 leaves room for two more columns.
    // Three seconds would otherwise count 28 steps.
    b.session.cell_limit = 22 * 10;
    b.held(add_column, 0);
    b.held(add_column, 3.0);
    EXPECT_EQ(shown_size(b.state, b.session), (CanvasSize{22, 10}));
    b.step({}, 3.1);
    EXPECT_EQ(b.size(), (CanvasSize{22, 10}));
}

TEST(SizeBar, ARefusedSizeLeavesTheDrawingAndSetsNoCropNotice) {
    Bar b;
    // The limit is below the 200 cells already there, so growing to 30 columns is refused. A
    // repaint is still requested although the size stays the same.
    b.session.cell_limit = 100;
    const std::size_t undo = b.session.undo.size();
    EXPECT_TRUE(b.step(typed_columns(30)).repaint);
    EXPECT_EQ(b.size(), (CanvasSize{20, 10}));
    EXPECT_EQ(b.session.undo.size(), undo);
    EXPECT_FALSE(b.view.crop);
    EXPECT_TRUE(b.session.notice);  // the session's own refusal, for the status bar
}

TEST(SizeBar, CroppingCellsThatHeldSomethingIsNoted) {
    Bar b;
    // The glyph sits in the last column and row, so cutting to 5 rows removes a cell with content
    // and the note's flag becomes true.
    apply_ok(b.session, cells_op(0, 0, {{19, 9, glyph_cell(1, 2)}}));
    b.step(typed_rows(5));
    ASSERT_TRUE(b.view.crop);
    EXPECT_TRUE(b.view.crop->cropped);
}

TEST(SizeBar, ThePreviewBelongsToTheHandlesWhileTheyDrag) {
    Bar b;
    // Stands in for a preview set by dragging the canvas handles. Its horizontal anchor of 2
    // differs from the 0 the bar uses for its own proposals.
    b.view.size_preview = CanvasSizePreview{30, 10, 2, 0, 0};
    b.view.resize_drag.state = ResizeDragState::Dragging;
    // An empty row would normally clear the preview, as the last step here does once the drag is
    // over. During a drag the bar must leave it alone, or the handles' outline would vanish.
    b.step({});
    ASSERT_TRUE(b.view.size_preview);
    EXPECT_EQ(b.view.size_preview->width, 30u);
    b.view.resize_drag.state = ResizeDragState::None;
    b.step({});
    EXPECT_FALSE(b.view.size_preview);
}

TEST(SizeBar, ThePixelSizeFollowsTheCellShape) {
    core::Session s = session_with_font(80, 25, 8, 16);
    CanvasState view;
    // 80 × 8 = 640 and 25 × 16 = 400. With square cells each side takes the larger font measure,
    // 16, so the width becomes 80 × 16 = 1280. The preview's shape wins over the document's, which
    // is still unchanged.
    EXPECT_EQ(english(pixel_size_text(s, view, {80, 25})), "· 640 × 400 px");
    view.size_preview = CanvasSizePreview{80, 25, 1, 1, core::cell_shape_square};
    EXPECT_EQ(english(pixel_size_text(s, view, {80, 25})), "· 1280 × 400 px");
}

TEST(SizeBar, EscapeBelongsToTheBarWhileABoxIsTypedIntoOrThePopUpIsOpen) {
    SizeBarState state;
    EXPECT_FALSE(size_bar_takes_escape(state));
    state.rows_box = "12";
    EXPECT_TRUE(size_bar_takes_escape(state));
    state.rows_box.reset();
    state.popup_open = true;
    EXPECT_TRUE(size_bar_takes_escape(state));
}

// ---- The widgets ----------------------------------------------------------------------

struct BarUi {
    // Draws the real widgets in a headless frame. The cursor is set to the same point in each
    // pass, so the tests can click at fixed coordinates.
    testing::HeadlessUi ui;
    Bar bar;
    ui::Tick last;
    void pass() {
        last = ui::Tick{};
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            show_size_bar(last, bar.session, bar.state, bar.view);
        });
    }
};

TEST(SizeBarWidgets, AClickOnAddAColumnAddsOneAndTheButtonAtItsLimitTakesNone) {
    BarUi f;
    f.pass();
    f.pass();
    // The columns' Add button is the row's first item, 16 x 13 at its top left.
    const float x = 108, y = 106;
    // The callback's result is of no use here; the test reads the effect from the session. The
    // extra pass afterwards gives a press taken as a hold a pass without the button, in which it
    // is applied.
    testing::click_at(f.ui, x, y, [&] { f.pass(); return false; });
    f.pass();
    EXPECT_EQ(f.bar.size(), (CanvasSize{21, 10}));

    // Goes straight to the logic to reach the limit, then clicks the same spot again: the button
    // must now leave the width at 1024.
    f.bar.step(typed_columns(1024));
    f.pass();
    testing::click_at(f.ui, x, y, [&] { f.pass(); return false; });
    f.pass();
    EXPECT_EQ(f.bar.size(), (CanvasSize{1024, 10}));
}

// ---- Cell shape --------------------------------------------------------------------------

TEST(CellShape, TheLineTellsTheCellSize) {
    EXPECT_EQ(english(cell_size_text(8, 8, false)), "Your font's cells are already square");
    EXPECT_EQ(english(cell_size_text(8, 8, true)), "Your font's cells are already square");
    // The square's side is the larger font measure, so 8 × 16 cells widen to 16 × 16 while the
    // glyphs keep their size.
    EXPECT_EQ(english(cell_size_text(8, 16, true)), "Each cell: 16 × 16 pixels (glyphs stay 8 × 16, centered)");
    EXPECT_EQ(english(cell_size_text(8, 16, false)), "Each cell: 8 × 16 pixels");
}

TEST(CellShape, SquareCanBeChosenOnlyForAFontWithoutSquareCells) {
    EXPECT_FALSE(square_choice_enabled(8, 8, false));
    EXPECT_TRUE(square_choice_enabled(8, 8, true));  // saved square: can be turned off
    EXPECT_TRUE(square_choice_enabled(8, 16, false));
}

TEST(CellShape, ApplyingSquareCellsKeepsTheSizeAndFitsTheView) {
    core::Session s = session_with_font(80, 25, 8, 16);
    SizeBarState state;
    CanvasState view;
    // Cleared first, so that finding it set at the end shows that applying the shape asked for the
    // fit.
    view.fit_request = false;
    EXPECT_TRUE(toggle_cell_shape_popup(state, s));
    EXPECT_FALSE(state.pending_square);
    // The canvas shows the proposed shape, centred, while the pop-up is open.
    state.pending_square = true;
    // The shape preview is anchored at 1, the centre, whereas a size proposed by the step buttons
    // is anchored at 0, the top left.
    update_size_preview(state, s, view);
    ASSERT_TRUE(view.size_preview);
    EXPECT_EQ(view.size_preview->cell_shape, core::cell_shape_square);
    EXPECT_EQ(view.size_preview->anchor_x, 1);

    const std::size_t undo = s.undo.size();
    apply_cell_shape(state, s, view);
    EXPECT_FALSE(state.popup_open);
    EXPECT_EQ(s.document.cell_shape, core::cell_shape_square);
    EXPECT_EQ(s.document.width, 80u);
    EXPECT_EQ(s.document.height, 25u);
    EXPECT_EQ(s.undo.size(), undo + 1);
    EXPECT_TRUE(view.fit_request);
    // A fresh view carries no preview, so the 1280 pixels come from the shape stored in the
    // document.
    EXPECT_EQ(english(pixel_size_text(s, CanvasState{}, {80, 25})), "· 1280 × 400 px");

    // The choice the drawing already has: no edit, the pop-up closes.
    view.fit_request = false;
    // Opening again copies the document's shape into the pending choice, so applying it unchanged
    // adds no undo step and requests no fit.
    toggle_cell_shape_popup(state, s);
    EXPECT_TRUE(state.pending_square);
    apply_cell_shape(state, s, view);
    EXPECT_EQ(s.undo.size(), undo + 1);
    EXPECT_FALSE(view.fit_request);
    EXPECT_FALSE(state.popup_open);
}

TEST(CellShape, ASecondClickClosesAndDropsThePendingChoice) {
    core::Session s = session_with_font(10, 10, 8, 16);
    SizeBarState state;
    toggle_cell_shape_popup(state, s);
    state.pending_square = true;
    // The toggle returns whether the pop-up is now open: true on the first click, false on this
    // one.
    EXPECT_FALSE(toggle_cell_shape_popup(state, s));
    EXPECT_FALSE(state.popup_open);
    EXPECT_EQ(s.document.cell_shape, core::cell_shape_native);
    toggle_cell_shape_popup(state, s);
    EXPECT_FALSE(state.pending_square);  // taken anew from the drawing
}

// The third argument says whether Enter was pressed, and either of the first two being true blocks
// it.
TEST(CellShape, EnterAppliesExceptInTheOpeningPassOrOnTheCheckBox) {
    EXPECT_FALSE(cell_shape_enter_applies(true, false, true));
    EXPECT_FALSE(cell_shape_enter_applies(false, true, true));
    EXPECT_FALSE(cell_shape_enter_applies(false, false, false));
    EXPECT_TRUE(cell_shape_enter_applies(false, false, true));
}

// Draws the cell-shape button and its pop-up. The 8 × 16 font matters: with square cells the
// choice would be disabled and there would be no change to observe.
struct PopupUi {
    testing::HeadlessUi ui;
    core::Session session = session_with_font(10, 10, 8, 16);
    SizeBarState state;
    CanvasState view;
    ui::Tick frame;
    ui::Rect button;
    // Starts each pass with a fresh tick holding just the given events, and keeps it afterwards so
    // a test can see which of them were consumed.
    void pass(std::vector<ui::InputEvent> events = {}) {
        frame = ui::Tick{};
        frame.input.events = std::move(events);
        ui.frame([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            cell_shape_button(frame, session, state, view);
        });
    }
    void click(float x, float y) {
        testing::click_at(ui, x, y, [&] { pass(); return false; });
    }
};

ui::InputEvent enter_press() { return ui::KeyEvent{ui::Key::Enter, ui::Key::Enter, true, false, {}}; }

TEST(CellShapeWidgets, TheButtonOpensThePopUpAndAClickOutsideOrEscapeClosesIt) {
    PopupUi f;
    f.pass();
    f.click(114, 114);
    EXPECT_TRUE(f.state.popup_open);
    // Draws the open pop-up once more before the click outside it.
    f.pass();
    f.click(700, 500);
    EXPECT_FALSE(f.state.popup_open);
    // Closing this way applies nothing, so the drawing keeps its native cells.
    EXPECT_EQ(f.session.document.cell_shape, core::cell_shape_native);

    f.click(114, 114);
    ASSERT_TRUE(f.state.popup_open);
    f.pass({ui::KeyEvent{ui::Key::Escape, ui::Key::Escape, true, false, {}}});
    EXPECT_FALSE(f.state.popup_open);
}

TEST(CellShapeWidgets, EnterInALaterPassApplies) {
    PopupUi f;
    f.pass();
    f.click(114, 114);
    ASSERT_TRUE(f.state.popup_open);
    // Sets the choice directly in place of a click on the check box, which also keeps the focus
    // off that box, where Enter would not apply.
    f.state.pending_square = true;
    f.pass({enter_press()});
    EXPECT_FALSE(f.state.popup_open);
    EXPECT_EQ(f.session.document.cell_shape, core::cell_shape_square);
    EXPECT_TRUE(f.frame.is_consumed(0));  // not also a shortcut
}

}  // namespace
}  // namespace quillmere::app
