// The top bar through a headless ImGui context: which button reports which
// Action, when undo and redo are enabled, the reference picture button's
// toggle and the help button's remembered rectangle.
#include <gtest/gtest.h>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/dialogs/menus.hpp"
#include "quillmere_app/main_window/layout.hpp"
#include "quillmere_app/main_window/top_bar.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shell/actions.hpp"

namespace quillmere::app {
namespace {

core::Session drawing() { return core::new_session(*core::new_document(20, 10, io::default_builtin_font())); }

struct Bar {
    testing::HeadlessUi ui;
    core::Session session = drawing();
    bool reference_open = false;
    ShortcutContext keys;
    TopBarPass last;

    std::optional<Action> pass(std::optional<Action> slot = std::nullopt) {
        ui.frame([&] { last = show_top_bar(slot, session, reference_open, keys); });
        return slot;
    }
    // Press and release over the button's centre; the Action of either pass.
    std::optional<Action> click(TopBarButton button) {
        if (last.rect(button).width() == 0) pass();
        const ui::Point c = last.rect(button).centre();
        return testing::click_at(ui, c.x, c.y, [&] { return pass(); });
    }
};

TEST(TopBar, EachButtonReportsItsAction) {
    struct Case {
        TopBarButton button;
        Action action;
    };
    const Case cases[] = {
        {TopBarButton::New, Action::New},           {TopBarButton::Open, Action::Open},
        {TopBarButton::Save, Action::Save},         {TopBarButton::Export, Action::Export},
        {TopBarButton::Settings, Action::Settings}, {TopBarButton::Help, Action::Help},
    };
    Bar bar;
    for (const Case& c : cases) {
        SCOPED_TRACE(action_code(c.action));
        EXPECT_EQ(bar.click(c.button), c.action);
    }
    // With history on both sides the arrows report too; the bar itself changes nothing.
    bar.session.undo.emplace_back();
    bar.session.redo.emplace_back();
    EXPECT_EQ(bar.click(TopBarButton::Undo), Action::Undo);
    EXPECT_EQ(bar.click(TopBarButton::Redo), Action::Redo);
    EXPECT_EQ(bar.session.undo.size(), 1u);
    EXPECT_EQ(bar.session.redo.size(), 1u);
    // A pass without a click leaves the slot as it was handed in.
    EXPECT_EQ(bar.pass(Action::Copy), Action::Copy);
    EXPECT_EQ(bar.pass(), std::nullopt);
}

TEST(TopBar, SaveWithShiftSavesUnderANewName) {
    Bar bar;
    ImGui::GetIO().KeyShift = true;
    EXPECT_EQ(bar.click(TopBarButton::Save), Action::SaveAs);
    EXPECT_EQ(bar.click(TopBarButton::New), Action::New);  // only Save has a second meaning
    ImGui::GetIO().KeyShift = false;
    EXPECT_EQ(bar.click(TopBarButton::Save), Action::Save);
}

TEST(TopBar, ButtonsSitInTheirOrderWithHelpAtTheRightEdge) {
    Bar bar;
    bar.pass();
    const TopBarButton order[] = {TopBarButton::New,  TopBarButton::Open, TopBarButton::Save,
                                  TopBarButton::Export, TopBarButton::Undo, TopBarButton::Redo,
                                  TopBarButton::Reference, TopBarButton::Settings, TopBarButton::Help};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(bar.last.rect(order[i]).width(), top_bar_button_side);
        if (i > 0) {
            EXPECT_GT(bar.last.rect(order[i]).min.x, bar.last.rect(order[i - 1]).max.x);
        }
    }
    EXPECT_EQ(bar.last.rect(TopBarButton::Open).min.x - bar.last.rect(TopBarButton::New).max.x, top_bar_spacing);
    const float window_right = ImGui::GetIO().DisplaySize.x - ImGui::GetStyle().WindowPadding.x;
    EXPECT_FLOAT_EQ(bar.last.rect(TopBarButton::Help).max.x, window_right);
    EXPECT_EQ(bar.last.rect(TopBarButton::Help).min.x - bar.last.rect(TopBarButton::Settings).max.x,
              top_bar_spacing);
    // The help menu hangs under the rectangle of this pass.
    EXPECT_EQ(remembered_help_button(), bar.last.rect(TopBarButton::Help));
}

TEST(TopBar, UndoAndRedoFollowTheHistoriesAndAChangedPaletteEdit) {
    Bar bar;
    core::Session& s = bar.session;
    // A fresh drawing: both disabled, and a click reports nothing.
    EXPECT_FALSE(can_undo(s));
    EXPECT_FALSE(can_redo(s));
    EXPECT_EQ(bar.click(TopBarButton::Undo), std::nullopt);
    EXPECT_EQ(bar.click(TopBarButton::Redo), std::nullopt);

    s.redo.emplace_back();
    EXPECT_TRUE(can_redo(s));
    // An edit that has not changed its colour yet: both follow the histories.
    s.pending_palette_edit = core::PendingPaletteEdit{2, s.document.palette[2]};
    EXPECT_FALSE(can_undo(s));
    EXPECT_TRUE(can_redo(s));
    // Changed: undo takes it back, redo waits.
    s.document.palette[2] = core::Rgb{1, 2, 3};
    EXPECT_TRUE(can_undo(s));
    EXPECT_FALSE(can_redo(s));
    EXPECT_EQ(bar.click(TopBarButton::Undo), Action::Undo);
    EXPECT_EQ(bar.click(TopBarButton::Redo), std::nullopt);
    // Set back to the colour it began with: the histories decide again.
    s.document.palette[2] = s.pending_palette_edit->original;
    EXPECT_FALSE(can_undo(s));
    EXPECT_TRUE(can_redo(s));
    // An index past the palette counts as changed.
    s.pending_palette_edit->index = static_cast<core::ColorId>(s.document.palette.size());
    EXPECT_TRUE(can_undo(s));
    EXPECT_FALSE(can_redo(s));
    s.pending_palette_edit.reset();

    // A floating paste on an empty history can be undone; so can an open record with an Op.
    s.redo.clear();
    s.floating = core::FloatingPaste{};
    EXPECT_TRUE(can_undo(s));
    s.floating.reset();
    s.open_record = core::EditRecord{};
    EXPECT_FALSE(can_undo(s));
}

TEST(TopBar, ReferenceButtonTogglesTheWindowAsTheActionDoes) {
    App app = new_app();
    testing::HeadlessUi ui;
    const ShortcutContext keys;
    TopBarPass last;
    std::optional<Action> slot;
    auto pass = [&] {
        ui.frame([&] { last = show_top_bar(slot, app.editor.session, app.view_flags.reference_panel, keys); });
    };
    auto click = [&] {
        const ui::Point c = last.rect(TopBarButton::Reference).centre();
        ui.pointer(c.x, c.y);
        pass();
        ui.primary(true);
        pass();
        ui.primary(false);
        pass();
    };
    pass();
    click();
    EXPECT_TRUE(app.view_flags.reference_panel);
    EXPECT_EQ(slot, std::nullopt);  // it acts itself and reports nothing
    EXPECT_EQ(last.reference.button, last.rect(TopBarButton::Reference));
    click();
    EXPECT_FALSE(app.view_flags.reference_panel);
    run_action(app, Action::ReferencePanel);
    EXPECT_TRUE(app.view_flags.reference_panel);
    click();
    EXPECT_FALSE(app.view_flags.reference_panel);
}

TEST(TopBar, TheMainWindowHostsItAndRunsWhatItReports) {
    App app = new_app();
    testing::HeadlessUi ui;
    ui::Tick frame;
    LayoutResult result;
    // The layout makes its own windows: no test window in front of them.
    auto pass = [&] {
        ImGui::NewFrame();
        result = layout_main_window(app, frame, std::nullopt);
        ImGui::Render();
    };
    pass();
    // The New button is the first of the top bar, inside the panel's margins.
    const ui::Point at{result.panels.top_bar.min.x + 8 + top_bar_button_side / 2,
                       result.panels.top_bar.min.y + 2 + top_bar_button_side / 2};
    EXPECT_GE(result.panels.top_bar.height(), top_bar_button_side);
    ui.pointer(at.x, at.y);
    pass();
    ui.primary(true);
    pass();
    std::optional<Action> reported = result.action;
    ui.primary(false);
    pass();
    if (!reported) reported = result.action;
    ASSERT_EQ(reported, Action::New);
    run_action(app, *reported);
    ASSERT_TRUE(app.shown_dialog.has_value());
    EXPECT_TRUE(std::holds_alternative<dialog::NewDocument>(*app.shown_dialog));
}

}  // namespace
}  // namespace quillmere::app
