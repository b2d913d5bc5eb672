// The selection bar: where it goes around the drawing, when it shows, which
// Action each transform button reports and with what enabling, and the
// floating paste's Apply and Cancel acting on the session.
#include <gtest/gtest.h>

#include "quillmere_app/main_window/selection_bar.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::apply_ok;
using core::fixtures::cell_at;
using core::fixtures::cells_op;
using core::fixtures::glyph_cell;

core::Region rect(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return *core::rect_region(x, y, w, h);
}

TEST(SelectionBarPlacement, GoesOutsideTheDrawingWhenThereIsRoomElseAwayFromTheSelection) {
    const ui::Rect canvas{{0, 0}, {800, 600}};
    struct Case {
        const char* what;
        ui::Rect document;  // 40 x 20 cells
        core::Region selection;
        SelectionBarPlacement expected;
    };
    const Case cases[] = {
        {"room below: top centre 20 points under the drawing", {{200, 100}, {600, 300}}, rect(10, 5, 10, 5),
         {{350, 320}, {0.5f, 0}}},
        {"no room below, room above", {{200, 100}, {600, 560}}, rect(10, 5, 10, 5), {{350, 80}, {0.5f, 1}}},
        {"drawing fills the area, selection in the upper half", {{-200, -200}, {1000, 800}}, rect(10, 0, 10, 4),
         {{250, 594}, {0.5f, 1}}},
        {"drawing fills the area, selection in the lower half", {{-200, -200}, {1000, 800}}, rect(10, 16, 10, 4),
         {{250, 6}, {0.5f, 0}}},
        {"selection partly scrolled out: centred on its visible part", {{-200, 100}, {1000, 300}}, rect(0, 5, 20, 5),
         {{200, 320}, {0.5f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selection_bar_placement(canvas, c.document, 40, 20, c.selection), c.expected);
    }
}

TEST(SelectionBarPlacement, StaysInsideTheCanvasAreaShrunkBySixPoints) {
    const ui::Rect canvas{{100, 50}, {500, 450}};
    const ui::Size bar{118, 34};
    // Centred at the left edge: pushed right; pivoted below the top: pushed down.
    EXPECT_EQ(selection_bar_origin({{100, 40}, {0.5f, 1}}, bar, canvas), (ui::Point{106, 56}));
    EXPECT_EQ(selection_bar_origin({{500, 480}, {0.5f, 0}}, bar, canvas), (ui::Point{500 - 6 - 118, 450 - 6 - 34}));
    EXPECT_EQ(selection_bar_origin({{300, 200}, {0.5f, 0}}, bar, canvas), (ui::Point{241, 200}));
}

// A 40 x 20 drawing shown at 10 points a cell, with room under it.
struct BarFixture {
    testing::HeadlessUi ui;
    core::Session session = core::fixtures::small_session(40, 20);
    CanvasState view;
    ui::Rect canvas{{0, 0}, {800, 600}};
    ui::Rect document{{200, 100}, {600, 300}};
    bool input = true;
    ui::Tick last;

    std::optional<Action> pass() {
        std::optional<Action> result;
        last = ui::Tick{};
        ui.frame([&] { result = show_selection_bar(last, session, view, canvas, document, input); });
        return result;
    }
    // Lets the bar's area settle, then clicks the button whose centre lies
    // `x` points from the bar's left edge.
    std::optional<Action> click(float x) {
        pass();
        pass();
        const ui::Rect bar = view.bar.rect;
        return testing::click_at(ui, bar.min.x + x, bar.min.y + 17, [&] { return pass(); });
    }
};

float transform_button_centre(std::size_t i) { return 3 + i * 30.0f + 14; }
constexpr float apply_centre = 3 + 4 * 28 + 3 * 2 + 6 + 1 + 6 + 14;
constexpr float cancel_centre = apply_centre + 30;

TEST(SelectionBar, ShowsOnlyWithASelectionOrAFloatingPasteWhileTheCanvasTakesInput) {
    BarFixture f;
    f.pass();
    EXPECT_FALSE(f.view.bar.shown);

    core::select_all(f.session);
    f.pass();
    EXPECT_TRUE(f.view.bar.shown);
    // A new area is placed right only in the pass after: one more pass at once.
    EXPECT_EQ(f.last.output.repaint_after, std::optional<double>(0));
    f.pass();
    f.pass();
    EXPECT_EQ(f.last.output.repaint_after, std::nullopt);
    EXPECT_EQ(f.view.bar.rect.height(), 34.0f);
    EXPECT_FLOAT_EQ(f.view.bar.rect.centre().x, 400.0f);
    EXPECT_EQ(f.view.bar.rect.min.y, 320.0f);

    // Playback or the reference window: not drawn, and the old rectangle is no longer known.
    f.input = false;
    f.pass();
    EXPECT_FALSE(f.view.bar.shown);
    f.input = true;
    core::deselect(f.session);
    f.pass();
    EXPECT_FALSE(f.view.bar.shown);
}

TEST(SelectionBar, TransformButtonsReportTheirActionAndChangeNothingThemselves) {
    BarFixture f;
    apply_ok(f.session, cells_op(0, 0, {{1, 1, glyph_cell(1, 2)}}));
    core::select_all(f.session);
    const Action expected[] = {Action::FlipHorizontal, Action::FlipVertical, Action::RotateRight, Action::RotateLeft};
    const std::size_t undo = f.session.undo.size();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.click(transform_button_centre(i)), expected[i]);
    }
    EXPECT_EQ(f.session.undo.size(), undo);
    EXPECT_EQ(cell_at(f.session, 0, 0, 1, 1), glyph_cell(1, 2));
}

struct FloatingBar : BarFixture {
    FloatingBar() {
        apply_ok(session, cells_op(0, 0, {{0, 0, glyph_cell(1, 2)}}));
        session.selection = rect(0, 0, 1, 1);
        core::copy_selection(session);
        core::paste_clip(session, 5, 5);
    }
};

TEST(SelectionBar, OnALockedLayerOnlyAFloatingPasteShowsTheBarWithItsTransformsDisabled) {
    BarFixture f;
    core::select_all(f.session);
    f.session.document.layers[0].locked = true;
    f.pass();
    EXPECT_FALSE(f.view.bar.shown);  // a plain selection there cannot be transformed

    FloatingBar p;
    p.session.document.layers[0].locked = true;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.click(transform_button_centre(i)), std::nullopt);
    EXPECT_TRUE(p.view.bar.shown);
    EXPECT_TRUE(p.session.floating);
    // Cancel still works there.
    p.click(cancel_centre);
    EXPECT_FALSE(p.session.floating);
}

TEST(SelectionBar, ApplySetsTheFloatingPasteDownAsOneUndoStep) {
    FloatingBar f;
    ASSERT_TRUE(f.session.floating);
    const std::size_t undo = f.session.undo.size();
    EXPECT_EQ(f.click(apply_centre), std::nullopt);
    EXPECT_FALSE(f.session.floating);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
    EXPECT_EQ(cell_at(f.session, 0, 0, 5, 5), glyph_cell(1, 2));
    // The bar now shows for the pasted cells, selected, without Apply and Cancel.
    f.pass();
    f.pass();
    EXPECT_TRUE(f.view.bar.shown);
    EXPECT_EQ(f.view.bar.rect.width(), 4 * 28 + 3 * 2 + 6.0f);
}

TEST(SelectionBar, CancelDropsTheFloatingPasteAndWritesNothing) {
    FloatingBar f;
    const std::size_t undo = f.session.undo.size();
    EXPECT_EQ(f.click(cancel_centre), std::nullopt);
    EXPECT_FALSE(f.session.floating);
    EXPECT_EQ(f.session.undo.size(), undo);
    EXPECT_EQ(cell_at(f.session, 0, 0, 5, 5), core::Cell{});
}

TEST(SelectionBar, FloatingPasteButtonsSayWhatTheyDoWithTheirKey) {
    EXPECT_EQ(floating_paste_tooltip(apply_paste_button), "Apply: sets the floating paste down (Enter)");
    EXPECT_EQ(floating_paste_tooltip(cancel_paste_button), "Cancel: drops the floating paste (Esc)");
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(floating_paste_tooltip(apply_paste_button).rfind("Appliquer", 0), 0u);
    EXPECT_EQ(floating_paste_tooltip(cancel_paste_button).rfind("Annuler", 0), 0u);
    text::set_ui_language(text::Language::English);
}

}  // namespace
}  // namespace quillmere::app
