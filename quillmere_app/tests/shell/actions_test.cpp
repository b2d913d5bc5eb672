/*
 * Drives an App without a window and reads the results from its session, its dialogs and the
 * output of the frame. The ActionRunner tests hand an Action straight to run_action, while the
 * FrameKeys tests put input events into a ui::Tick and let update_frame decide whether they are
 * typing, shortcuts or clipboard work. Each test builds its own App, but the shortcut table lies
 * outside it and has to be put back by the test that changes it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/text.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/fontblock.hpp"

namespace quillmere::app {
namespace {

using core::Tool;

struct BrushCase {
    Tool tool;
    Tool right;
    bool box;
    const char* changes;  // "pencil", "eraser", "thickness" or "none"
};

// The tool in use is asked first and the right click tool second: Fill has no size, so with the
// Eraser on the right the eraser grows, whereas Gradient with the Pencil on the right changes
// nothing. A box shape has no thickness to change, and the Eraser on its right does not step in.
TEST(ActionRunner, BrushKeysChangeTheSizeOfTheToolInUse) {
    const BrushCase cases[] = {
        {Tool::Pencil, Tool::Eraser, false, "pencil"},   {Tool::Eraser, Tool::Pencil, false, "eraser"},
        {Tool::Rectangle, Tool::Eraser, false, "thickness"}, {Tool::Rectangle, Tool::Eraser, true, "none"},
        {Tool::Ellipse, Tool::Eraser, false, "thickness"}, {Tool::Gradient, Tool::Pencil, false, "none"},
        {Tool::Fill, Tool::Eraser, false, "eraser"},     {Tool::Select, Tool::Picker, false, "none"},
    };
    for (const BrushCase& c : cases) {
        App app = new_app();
        core::Session& s = app.editor.session;
        s.tool = c.tool;
        s.right_click_tool = c.right;
        s.box_shape = c.box;
        run_action(app, Action::LargerBrush);
        // The sizes start at 1, so the one that reads 2 after a single step is the one that
        // changed. The chain stops at the first match and would not notice a second size changing
        // with it.
        const std::string changed = s.pencil_tip.size == 2 ? "pencil"
                                    : s.eraser_tip.size == 2 ? "eraser"
                                    : s.thickness == 2       ? "thickness"
                                                             : "none";
        EXPECT_EQ(changed, c.changes) << static_cast<int>(c.tool) << " " << static_cast<int>(c.right);
    }
    App app = new_app();
    run_action(app, Action::SmallerBrush);
    EXPECT_EQ(app.editor.session.pencil_tip.size, 1);  // never below 1
    // Thirty steps up from 1 would reach 31 without the limit.
    for (int i = 0; i < 30; ++i) run_action(app, Action::LargerBrush);
    EXPECT_EQ(app.editor.session.pencil_tip.size, 20);  // nor above 20
}

TEST(ActionRunner, ColoursAndWriteFlagsStayUsable) {
    App app = new_app();
    core::Session& s = app.editor.session;
    // Eight colours have the indices 0 to 7, so the ninth colour key points just past the end and
    // must leave the brush alone.
    s.document.palette.resize(8);
    s.brush.glyph_colour = 0;
    run_action(app, Action::GlyphColor9);
    EXPECT_EQ(s.brush.glyph_colour, 0u);  // no ninth colour
    // The keys count from one and the palette from zero: colour 3 is index 2.
    run_action(app, Action::BackgroundColor3);
    EXPECT_EQ(s.brush.background, std::optional<core::ColorId>(2));
    // Already at index 0, so stepping back stays there instead of wrapping round to 7.
    run_action(app, Action::PreviousColor);
    EXPECT_EQ(s.brush.glyph_colour, 0u);
    run_action(app, Action::SwapColors);
    EXPECT_EQ(s.brush.glyph_colour, 2u);
    EXPECT_EQ(s.brush.background, std::optional<core::ColorId>(0));
    run_action(app, Action::NoBackground);
    run_action(app, Action::SwapColors);  // nothing to swap with
    EXPECT_EQ(s.brush.glyph_colour, 2u);
    // The last index of this palette; the step forward stops here as the step back did at 0.
    s.brush.glyph_colour = 7;
    run_action(app, Action::NextColor);
    EXPECT_EQ(s.brush.glyph_colour, 7u);

    // The first two actions switch their flags off, which leaves the glyph flag alone. Switching
    // that off too would leave a brush that writes nothing, so the third action has no effect.
    run_action(app, Action::WriteColor);
    run_action(app, Action::WriteBackground);
    run_action(app, Action::WriteGlyph);  // the last one on stays on
    EXPECT_TRUE(s.write_glyph);
    EXPECT_FALSE(s.write_colour);
}

TEST(ActionRunner, ToolsCycleAndFlipsWaitForPlayback) {
    App app = new_app();
    core::Session& s = app.editor.session;
    // Three presses go round rectangle, ellipse and box. The box is no tool of its own but the
    // Rectangle tool with box_shape set, so both fields are looked at.
    run_action(app, Action::Rect);
    EXPECT_EQ(s.tool, Tool::Rectangle);
    run_action(app, Action::Rect);
    EXPECT_EQ(s.tool, Tool::Ellipse);
    run_action(app, Action::Rect);
    EXPECT_TRUE(s.box_shape);
    EXPECT_EQ(s.tool, Tool::Rectangle);
    run_action(app, Action::Select);
    run_action(app, Action::Select);
    EXPECT_EQ(s.select_mode, core::SelectMode::Lasso);
    run_action(app, Action::Text);
    run_action(app, Action::Text);
    EXPECT_EQ(s.text_mode, core::TextMode::BigLetters);

    app.timeline.playing = PlayClock{};
    run_action(app, Action::ToggleGrid);  // a view toggle keeps playing
    EXPECT_TRUE(app.canvas.grid);
    EXPECT_TRUE(app.timeline.playing);
    run_action(app, Action::ZoomIn);  // any other action stops it
    EXPECT_FALSE(app.timeline.playing);
    EXPECT_EQ(app.editor.view.zoom, 2.0f);
}

TEST(ActionRunner, HelpOpensClosesAndReplacesAndTheSelectionMenuOnlyOpensOverNothing) {
    App app = new_app();
    run_action(app, Action::Help);
    ASSERT_TRUE(app.shown_dialog && std::holds_alternative<dialog::HelpMenu>(*app.shown_dialog));
    run_action(app, Action::Help);
    EXPECT_FALSE(app.shown_dialog);
    // Another dialog is in front: the selection menu must not push it away, but help may take its
    // place.
    app.shown_dialog = dialog::About{};
    run_action(app, Action::SelectionMenu);
    EXPECT_TRUE(std::holds_alternative<dialog::About>(*app.shown_dialog));
    run_action(app, Action::Help);
    EXPECT_TRUE(std::holds_alternative<dialog::HelpMenu>(*app.shown_dialog));
    app.shown_dialog.reset();
    run_action(app, Action::SelectionMenu);
    ASSERT_TRUE(app.shown_dialog && std::holds_alternative<dialog::SelectionMenu>(*app.shown_dialog));
    run_action(app, Action::SelectionMenu);
    EXPECT_FALSE(app.shown_dialog);
    // The command carries the action's code rather than the Action itself, so this also checks
    // that the code finds its way back to the action.
    run_command(app, command::RunAction{action_code(Action::Settings)});
    EXPECT_TRUE(app.shown_dialog && std::holds_alternative<dialog::Settings>(*app.shown_dialog));
}

ui::Tick key_frame(std::vector<ui::InputEvent> events) {
    ui::Tick frame;
    frame.input.events = std::move(events);
    return frame;
}
// A key going down: both key fields get the same key, as if the layout had not moved it.
ui::KeyEvent press(ui::Key key, ui::Modifiers modifiers = {}) { return ui::KeyEvent{key, key, true, false, modifiers}; }

// Cells hold glyph ids, not characters, so the font's character table is searched backwards. A
// missing cel, a place outside the grid, an empty cell and a glyph without a character all give
// nullopt.
std::optional<char32_t> char_at(const App& app, std::int32_t x, std::int32_t y) {
    const core::Session& s = app.editor.session;
    const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
    auto cell = cel ? core::grid_cell(*cel, x, y) : std::nullopt;
    if (!cell || !cell->glyph()) return std::nullopt;
    for (const auto& [c, id] : s.document.font->characters)
        if (id == cell->glyph()->id) return c;
    return std::nullopt;
}

TEST(FrameKeys, TypedTextAndTheTypingKeysReachTheSession) {
    App app = new_app();
    core::Session& s = app.editor.session;
    core::set_tool(s, Tool::Text);
    core::place_text_cursor(s, 2, 1);
    // All in one frame, so the order counts: "hi" fills columns 2 and 3 of row 1, Enter goes to
    // row 2 at column 2, and x lands there.
    ui::Tick frame = key_frame({ui::TextEvent{"hi"}, press(ui::Key::Enter), ui::TextEvent{"x"}});
    update_frame(app, frame);
    EXPECT_EQ(char_at(app, 2, 1), std::optional<char32_t>(U'h'));
    EXPECT_EQ(char_at(app, 3, 1), std::optional<char32_t>(U'i'));
    EXPECT_EQ(char_at(app, 2, 2), std::optional<char32_t>(U'x'));  // a new line below the start column
    frame = key_frame({press(ui::Key::Backspace)});
    update_frame(app, frame);
    EXPECT_EQ(char_at(app, 2, 2), std::nullopt);
    // A dialog takes the keys.
    app.shown_dialog = dialog::About{};
    frame = key_frame({ui::TextEvent{"z"}});
    update_frame(app, frame);
    EXPECT_EQ(char_at(app, 2, 2), std::nullopt);
    // Escape ends the typing.
    app.shown_dialog.reset();
    frame = key_frame({press(ui::Key::Escape)});
    update_frame(app, frame);
    EXPECT_FALSE(s.typing.active);
}

TEST(FrameKeys, ShortcutsRunInEventOrderUnlessAFieldOrADialogHasTheKeys) {
    // The table is shared by the whole process; starting from the defaults keeps this test
    // independent of what ran before, and the same call at the end clears the changed key.
    install_shortcuts({});
    App app = new_app();
    core::Session& s = app.editor.session;
    // Both tool keys arrive in one frame. The last one wins, so ending with the Eraser shows that
    // they ran in the order they came.
    ui::Tick frame = key_frame({press(ui::Key::I), ui::TextEvent{"i"}, press(ui::Key::E), ui::TextEvent{"e"}});
    update_frame(app, frame);
    EXPECT_EQ(s.tool, Tool::Eraser);
    // A changed key answers in the next frame.
    assign_binding(Action::Fill, slot_a, Binding::key_binding(KeyCode::Y));
    frame = key_frame({press(ui::Key::Y), ui::TextEvent{"y"}});
    update_frame(app, frame);
    EXPECT_EQ(s.tool, Tool::Fill);
    frame = key_frame({press(ui::Key::B), ui::TextEvent{"b"}});
    frame.input.focus_live = true;  // a text field has the keys
    update_frame(app, frame);
    EXPECT_EQ(s.tool, Tool::Fill);
    app.shown_dialog = dialog::About{};
    frame = key_frame({press(ui::Key::B), ui::TextEvent{"b"}});
    update_frame(app, frame);
    EXPECT_EQ(s.tool, Tool::Fill);
    app.shown_dialog.reset();
    // While typing, plain keys type; a command key still runs.
    core::set_tool(s, Tool::Text);
    core::place_text_cursor(s, 0, 0);
    // The plain B must become a letter at the cursor and not change the tool, while A with the
    // command modifier selects everything in the same frame.
    frame = key_frame({press(ui::Key::B), ui::TextEvent{"b"}, press(ui::Key::A, {false, true, false, false, true})});
    update_frame(app, frame);
    EXPECT_EQ(s.tool, Tool::Text);
    EXPECT_EQ(char_at(app, 0, 0), std::optional<char32_t>(U'b'));
    EXPECT_TRUE(s.selection);  // select-all
    install_shortcuts({});
}

TEST(FrameKeys, CopyPutsTheSelectionOnTheClipboardAndPasteFloatsText) {
    App app = new_app();
    core::Session& s = app.editor.session;
    ui::Tick frame = key_frame({ui::PasteEvent{"ab"}});
    update_frame(app, frame);
    ASSERT_TRUE(s.floating);
    EXPECT_FALSE(is_saved(app));  // a floating paste alone is unsaved
    // Nothing is selected here, so the text can only come from the floating paste.
    frame = key_frame({ui::CopyEvent{}});  // the floating paste is what is copied
    update_frame(app, frame);
    ASSERT_TRUE(frame.output.clipboard_text);
    EXPECT_NE(frame.output.clipboard_text->find("ab"), std::string::npos) << *frame.output.clipboard_text;
}

}  // namespace
}  // namespace quillmere::app
