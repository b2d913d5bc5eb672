// The action menu: the keys that walk and pick, the rows' texts and width,
// and the pointer and Escape rules of the drawn menu; and where the
// selection menu opens.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "quillmere_app/main_window/action_menu.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/dialogs/menus.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shell/actions.hpp"

namespace quillmere::app {
namespace {

// Checks the action menu on three levels: the key functions and row texts as plain calls, the
// drawn menu pass by pass in a headless toolkit, and the selection menu through a whole App.
// Answers come back as optional commands, which two helpers flatten to bytes so that tables can
// hold plain numbers, with 255 for none. The drawn tests carry one highlight from pass to pass, so
// the effect of a key or of the pointer is read from it afterwards.
std::uint8_t kind_of(const std::optional<DialogCommand>& c) {
    return c ? command_kind(*c) : 255;
}
// Gives 255 both for no answer and for a command that runs no action, so only kind_of tells the
// two apart: a close is 0 there and 255 here.
std::uint8_t run_of(const std::optional<DialogCommand>& c) {
    const auto* run = c ? std::get_if<command::RunAction>(&*c) : nullptr;
    return run ? run->action : 255;
}

ActionMenuKeys keys(bool own, bool down, bool up, bool enter, bool space) {
    return ActionMenuKeys{own, down, up, enter, space};
}

TEST(ActionMenuKeys, ArrowsWrapAndEnterOrSpaceRunsTheHighlightedRow) {
    const std::array<std::uint8_t, 4> rows{107, 108, 109, 110};
    struct Case {
        const char* what;
        std::uint64_t from;
        ActionMenuKeys keys;
        std::uint64_t to;
        std::uint8_t kind;  // 255 none, 0 close, 5 run
        std::uint8_t runs;
    };
    // The highlight is clamped and moved before Enter or Space reads it. From 1, Down and Enter
    // give 2 and run rows[2], which is 109; from 9, Enter alone gives 3 and runs 110. The own key
    // wins over Enter and leaves the highlight at 1.
    const Case cases[] = {
        {"down from the last row wraps to the first", 3, keys(0, 1, 0, 0, 0), 0, 255, 255},
        {"up from the first row wraps to the last", 0, keys(0, 0, 1, 0, 0), 3, 255, 255},
        {"up and down in one pass cancel out", 2, keys(0, 1, 1, 0, 0), 2, 255, 255},
        {"down and Enter run the row below", 1, keys(0, 1, 0, 1, 0), 2, 5, 109},
        {"Space runs the highlighted row", 0, keys(0, 0, 0, 0, 1), 0, 5, 107},
        {"the own key closes, before Enter", 1, keys(1, 0, 0, 1, 0), 1, 0, 255},
        {"a highlight past the rows is clamped first", 9, keys(0, 0, 0, 1, 0), 3, 5, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t highlighted = c.from;
        const auto answer = action_menu_key_step(rows, highlighted, c.keys);
        EXPECT_EQ(highlighted, c.to);
        EXPECT_EQ(kind_of(answer), c.kind);
        EXPECT_EQ(run_of(answer), c.runs);
    }
    // With no rows there is nothing to move to or run: Down and Enter give no command, and a stale
    // highlight of 4 goes back to 0.
    std::uint64_t highlighted = 4;
    EXPECT_FALSE(action_menu_key_step({}, highlighted, keys(0, 1, 0, 1, 0)));
    EXPECT_EQ(highlighted, 0u);
}

TEST(ActionMenuKeys, MenuKeysAreTakenOutOfThePassButTheOwnKeyIsLeft) {
    // The own key is found through the installed shortcuts, so they are set before the keys are
    // taken; here it is Shift+F10.
    install_shortcuts({});
    ui::Tick frame;
    auto press = [](ui::Key k, ui::Modifiers m = {}) { return ui::KeyEvent{k, k, true, false, m}; };
    ui::Modifiers shift, ctrl;
    shift.shift = true;
    ctrl.ctrl = ctrl.command = true;
    frame.input.events = {press(ui::Key::Down), press(ui::Key::Down), press(ui::Key::Space), press(ui::Key::Enter),
                          press(ui::Key::F10, shift), press(ui::Key::Up, ctrl)};
    const ActionMenuKeys keys = take_action_menu_keys(frame, action_code(Action::SelectionMenu));
    EXPECT_TRUE(keys.own);
    EXPECT_TRUE(keys.down);
    EXPECT_TRUE(keys.enter);
    EXPECT_FALSE(keys.space);  // Enter came too: Space is left alone
    EXPECT_FALSE(keys.up);     // with a modifier it is not a menu key
    // The indices follow the order of the events above: both Downs (0, 1) are consumed though they
    // raise a single flag, and so is Enter (3). Space (2), the own key (4) and Up with its
    // modifiers (5) stay for others to handle.
    for (std::size_t i : {0u, 1u, 3u}) EXPECT_TRUE(frame.is_consumed(i)) << i;
    for (std::size_t i : {2u, 4u, 5u}) EXPECT_FALSE(frame.is_consumed(i)) << i;
}

TEST(ActionMenuRows, NamesKeysAndTheWidthOfTheWidest) {
    install_shortcuts({});
    const std::array<std::uint8_t, 2> rows{action_code(Action::Deselect), action_code(Action::About)};
    // Every character one point wide.
    const ActionMenuRows r =
        action_menu_rows(rows, ShortcutContext{}, [](const std::string& s) { return static_cast<float>(s.size()); });
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(r.names[0], "Deselect");
    EXPECT_EQ(r.names[1], "About Quillmere");
    EXPECT_EQ(r.keys[0], menu_action_key(ShortcutContext{}, rows[0]));
    EXPECT_FALSE(r.keys[0].empty());
    const float widest_key = static_cast<float>(std::max(r.keys[0].size(), r.keys[1].size()));
    // 15 is the length of "About Quillmere". The widest name and the widest key are taken
    // separately, so they may come from different rows.
    EXPECT_EQ(r.width, 15 + 12 + widest_key + 28);
}

// The help menu drawn by itself at a point over a headless toolkit.
struct Menu {
    // Declared first, so the headless toolkit is built before the other members and destroyed
    // after them.
    testing::HeadlessUi ui;
    std::uint64_t highlighted = 0;
    ActionMenu menu{"help_menu", help_menu_actions, false, {100, 100}, help_action};
    bool open_other_popup = false;

    // Draws one frame with a fresh Tick, so events and their consumed marks do not carry over; the
    // highlight and the toolkit's open pop-ups do.
    std::optional<DialogCommand> pass(std::vector<ui::InputEvent> events = {}, bool skip = false) {
        ui::Tick frame;
        frame.input.events = std::move(events);
        std::optional<DialogCommand> answer;
        ui.frame([&] {
            answer = show_action_menu(frame, menu, highlighted, skip);
            // A pop-up opened over the menu, as a value chip's would be.
            if (open_other_popup && ImGui::BeginPopupModal("help_menu")) {
                // Opened between the menu's own Begin and End, so that it stacks on top of the
                // menu instead of replacing it. The check keeps it from being opened anew in each
                // pass.
                if (!ImGui::IsPopupOpen("chip")) ImGui::OpenPopup("chip");
                // A pop-up that is not submitted in a frame is closed by the toolkit, so this runs
                // in each pass even though it draws nothing.
                if (ImGui::BeginPopup("chip")) ImGui::EndPopup();
                ImGui::EndPopup();
            }
        });
        return answer;
    }
};

// Escape reaches the menu through the Tick's event list, not through the toolkit's own key state.
ui::InputEvent escape() { return ui::KeyEvent{ui::Key::Escape, ui::Key::Escape, true, false, {}}; }

TEST(ActionMenuWidget, EscapeClosesFromTheSecondPassOnUnlessAPopUpIsOpen) {
    Menu m;
    EXPECT_FALSE(m.pass({escape()}));
    EXPECT_EQ(kind_of(m.pass({escape()})), 0);

    Menu chip;
    chip.open_other_popup = true;
    // Two passes go by first, so the missing answer below comes from the open pop-up and not from
    // the first pass, which ignores Escape anyway.
    chip.pass();
    chip.pass();
    EXPECT_FALSE(chip.pass({escape()}));
}

TEST(ActionMenuWidget, ARestingPointerLeavesTheKeyboardHighlightAlone) {
    Menu m;
    m.ui.pointer(5, 5);  // a known place, so that the next position is a move
    m.pass({}, true);
    m.pass();
    // The rows start at the menu's top-left plus the window padding; the third row.
    ImGuiContext& g = *GImGui;
    ASSERT_FALSE(g.OpenPopupStack.empty());
    ImGuiWindow* window = g.OpenPopupStack.back().Window;
    ASSERT_TRUE(window);
    // One row is a line of text plus the spacing below it, so 2.5 rows down is the middle of the
    // third row, index 2.
    const float row = g.FontSize + g.Style.ItemSpacing.y;
    const ImVec2 at = window->DC.CursorStartPos;
    m.ui.pointer(at.x + 10, at.y + 2.5f * row);
    m.pass();
    EXPECT_EQ(m.highlighted, 2u);
    // Up moves the highlight from 2 to 1 while the pointer still rests on row 2; the two passes
    // after it would show the pointer pulling it back.
    m.pass({ui::KeyEvent{ui::Key::Up, ui::Key::Up, true, false, {}}});
    m.pass();
    m.pass();
    EXPECT_EQ(m.highlighted, 1u);  // the pointer has not moved since
    // A click there runs the row under the pointer.
    m.ui.primary(true);
    // The answer may come on the press or on the release, so both passes are asked. The highlight
    // is at 1 here, so getting action 2 shows that the click goes by the pointer.
    auto answer = m.pass();
    m.ui.primary(false);
    if (!answer) answer = m.pass();
    EXPECT_EQ(run_of(answer), help_menu_actions[2]);
}

TEST(SelectionMenuPlace, OpensAtTheSelectionsCentreOnScreenOrAtTheRequest) {
    App app = new_app();
    app.editor.view.document_rect = ui::Rect{{100, 100}, {900, 600}};  // 80 x 25 cells of 10 x 20
    app.editor.view.canvas_rect = ui::Rect{{0, 0}, {1000, 700}};
    // Columns 10 to 13 and rows 5 to 6, so the centre is at column 10 + 4 / 2 = 12 and row 5 + 2 /
    // 2 = 6, which puts the menu at (220, 220).
    app.editor.session.selection = core::rect_region(10, 5, 4, 2);
    run_action(app, Action::SelectionMenu);
    ASSERT_TRUE(app.shown_dialog);
    const auto& menu = std::get<dialog::SelectionMenu>(*app.shown_dialog);
    EXPECT_EQ(menu.x, 100 + 12 * 10.0f);
    EXPECT_EQ(menu.y, 100 + 6 * 20.0f);
    EXPECT_TRUE(menu.just_opened);
    // The same action while its menu is shown closes it, so the next run below opens a new one.
    run_action(app, Action::SelectionMenu);
    EXPECT_FALSE(app.shown_dialog);

    // The selection is still set, so 333 instead of 220 shows that a request goes before the
    // centre. It is used once and then cleared.
    app.editor.view.selection_menu_request = ui::Point{333, 222};
    run_action(app, Action::SelectionMenu);
    ASSERT_TRUE(app.shown_dialog);
    EXPECT_EQ(std::get<dialog::SelectionMenu>(*app.shown_dialog).x, 333.0f);
    EXPECT_FALSE(app.editor.view.selection_menu_request);
}

}  // namespace
}  // namespace quillmere::app
