// The tools panel and its mode menus, driven through a headless ImGui
// context: which clicks report which Action, what the right-click and the
// second select click change, the menus' open state and rows, the tooltips.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "quillmere_app/main_window/tools_panel.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

using core::Tool;
using ui::Point;

core::Session drawing() { return core::new_session(*core::new_document(20, 10, io::default_builtin_font())); }

std::string last_line(const std::string& s) { return s.substr(s.rfind('\n') + 1); }

struct Panel {
    testing::HeadlessUi ui;
    core::Session session = drawing();
    ToolsPanelState state;
    ShortcutContext keys;
    ImVec2 origin;

    std::optional<Action> pass() {
        std::optional<Action> r;
        ui.frame([&] {
            origin = ImGui::GetCursorScreenPos();
            r = show_tools_panel(session, state, keys, nullptr);
        });
        return r;
    }
    Point centre(ToolSlot slot) const {
        const float top = origin.y + static_cast<float>(slot) * (tool_button_side + tool_button_spacing);
        return {origin.x + tool_button_side / 2, top + tool_button_side / 2};
    }
    // Press and release over the point; the Action of either pass.
    std::optional<Action> click_at(Point p, int button = 0) {
        return testing::click_at(ui, p.x, p.y, [&] { return pass(); }, button);
    }
    std::optional<Action> click(ToolSlot slot, int button = 0) {
        if (origin.x == 0 && origin.y == 0) pass();
        return click_at(centre(slot), button);
    }
    bool menu_open() const { return GImGui->OpenPopupStack.Size > 0; }
    // Row k of the open menu: rows of 30 points, 2 apart, inside the popup's padding.
    Point menu_row(int k) const {
        const ImGuiWindow* w = GImGui->OpenPopupStack.back().Window;
        const ImVec2 at(w->Pos.x + w->WindowPadding.x, w->Pos.y + w->WindowPadding.y);
        return {at.x + 40.0f, at.y + static_cast<float>(k) * (mode_row_height + 2.0f) + mode_row_height / 2};
    }
};

TEST(ToolsPanel, ClicksReportTheToolsActions) {
    Panel p;
    // A new drawing: the pencil is current and the eraser is the right-click tool.
    EXPECT_TRUE(carries_right_click_badge(Tool::Eraser, p.session.right_click_tool));
    EXPECT_FALSE(carries_right_click_badge(Tool::Pencil, p.session.right_click_tool));
    EXPECT_EQ(p.click(ToolSlot::Pencil), Action::Pencil);  // the current tool reports again
    EXPECT_EQ(p.click(ToolSlot::Fill), Action::Fill);
    EXPECT_EQ(p.click(ToolSlot::MoveLayer), Action::MoveLayerTool);
    p.session.text_mode = core::TextMode::BigPixels;
    EXPECT_EQ(p.click(ToolSlot::Text), Action::BigPixels);
    // The panel only reports: the tool changes when the application runs the Action.
    EXPECT_EQ(p.session.tool, Tool::Pencil);
    EXPECT_FALSE(p.menu_open());
}

TEST(ToolsPanel, ModeButtonOpensItsMenuOnlyWhenItsToolIsCurrent) {
    Panel p;
    EXPECT_EQ(p.click(ToolSlot::Shape), Action::Rect);
    EXPECT_FALSE(p.menu_open());
    p.session.tool = Tool::Rectangle;  // as run_action would
    EXPECT_EQ(p.click(ToolSlot::Shape), std::nullopt);
    EXPECT_TRUE(p.menu_open());
    EXPECT_EQ(p.click(ToolSlot::Shape), std::nullopt);
    EXPECT_FALSE(p.menu_open());

    // Choosing a row closes the menu in the same pass and reports its Action.
    p.click(ToolSlot::Shape);
    ASSERT_TRUE(p.menu_open());
    EXPECT_EQ(p.click_at(p.menu_row(1)), Action::Ellipse);
    EXPECT_FALSE(p.menu_open());

    // A click outside closes it without a choice.
    p.click(ToolSlot::Shape);
    ASSERT_TRUE(p.menu_open());
    EXPECT_EQ(p.click_at({600, 500}), std::nullopt);
    EXPECT_FALSE(p.menu_open());
}

TEST(ToolsPanel, BoxStyleChosenInTheMenuIsStoredAndReportsTheBox) {
    Panel p;
    ASSERT_TRUE(core::missing_box_characters(core::BoxStyle::Double, *p.session.document.font).empty());
    p.session.tool = Tool::Rectangle;
    p.session.box_shape = true;  // the box is already the current tool
    p.click(ToolSlot::Shape);
    ASSERT_TRUE(p.menu_open());
    EXPECT_EQ(p.click_at(p.menu_row(3)), Action::Box);  // rows: Rectangle, Ellipse, Single, Double, …
    EXPECT_EQ(p.session.box_style, core::BoxStyle::Double);

    // A style the drawing's own font cannot draw is never stored, yet reports the box.
    core::FontHandle bare = *core::new_font(8, 8);
    p.session.document.font = bare;
    EXPECT_EQ(choose_mode(p.session, ToolModeEntry::box_style(core::BoxStyle::Heavy)), Action::Box);
    EXPECT_EQ(p.session.box_style, core::BoxStyle::Double);
}

TEST(ToolsPanel, RightClickSetsOnlyTheDrawingTools) {
    Panel p;
    p.session.right_click_tool = Tool::Ellipse;
    p.pass();
    // With Ellipse on the right button the shape button shows it, with the badge.
    ToolButton shape = tool_button(ToolSlot::Shape, p.session, p.state.remembered_shape);
    EXPECT_EQ(shape.action, Action::Ellipse);
    EXPECT_TRUE(carries_right_click_badge(shape.tool, p.session.right_click_tool));

    p.session.erase_notice = core::EraseNotice{};
    p.click(ToolSlot::Shape, 1);
    EXPECT_EQ(p.session.right_click_tool, Tool::Ellipse);
    EXPECT_FALSE(p.session.erase_notice);
    p.click(ToolSlot::Gradient, 1);
    EXPECT_EQ(p.session.right_click_tool, Tool::Gradient);
    p.click(ToolSlot::Select, 1);
    p.click(ToolSlot::Reference, 1);
    EXPECT_EQ(p.session.right_click_tool, Tool::Gradient);

    // Rectangle current, Ellipse on the right button: the badge stays, the
    // tooltip compares the tools exactly.
    p.session.right_click_tool = Tool::Ellipse;
    p.session.tool = Tool::Rectangle;
    p.pass();
    shape = tool_button(ToolSlot::Shape, p.session, p.state.remembered_shape);
    EXPECT_EQ(shape.action, Action::Rect);
    EXPECT_TRUE(carries_right_click_badge(shape.tool, p.session.right_click_tool));
    EXPECT_EQ(last_line(tool_button_tooltip(p.keys, shape.action, shape.mode, p.session.right_click_tool)),
              "Right-click: set as right-click tool");
}

TEST(ToolsPanel, SecondClickOnTheSelectButtonDeselects) {
    Panel p;
    p.session.tool = Tool::Select;
    const core::Region region{{}, 1, 1, 3, 2};
    p.session.selection = region;
    const std::uint64_t revision = p.session.revision;
    EXPECT_EQ(p.click(ToolSlot::Select), std::nullopt);
    EXPECT_FALSE(p.session.selection);
    EXPECT_EQ(p.session.previous_selection, region);
    EXPECT_EQ(p.session.revision, revision + 1);
    EXPECT_FALSE(p.menu_open());
    // With nothing left to clear the next click opens the menu.
    p.click(ToolSlot::Select);
    EXPECT_TRUE(p.menu_open());
}

TEST(ToolsPanel, TooltipsNameTheOtherModesAndTheRightClickRule) {
    install_shortcuts({});
    const ShortcutContext keys;
    assign_binding(Action::BigPixels, slot_b, Binding::key_binding(KeyCode::F7, false, true));

    const std::string text = tool_button_tooltip(keys, Action::Text, text_modes[0], Tool::Eraser);
    EXPECT_TRUE(text.starts_with("Text: types text into the cells (T)\n")) << text;
    EXPECT_NE(text.find("\nClick again: Big letters (J), Big pixels (Shift+F7)\n"
                        "Select, Text, Reference and Move layer cannot be the right-click tool"),
              std::string::npos)
        << text;

    const std::string rect = tool_button_tooltip(keys, Action::Rect, shape_modes[0], Tool::Rectangle);
    EXPECT_NE(rect.find("\nClick again: Ellipse (O), Single box, Double box, Heavy box, Rounded box, ASCII box\n"),
              std::string::npos)
        << rect;
    EXPECT_EQ(last_line(rect), "This is the right-click tool");

    const std::string box =
        tool_button_tooltip(keys, Action::Box, ToolModeEntry::box_style(core::BoxStyle::Double), Tool::Eraser);
    EXPECT_NE(box.find("Click again: Rectangle (U), Ellipse (O), Single box, Heavy box, Rounded box, ASCII box"),
              std::string::npos)
        << box;

    const std::string pencil = tool_button_tooltip(keys, Action::Pencil, ToolModeEntry::none(), Tool::Eraser);
    EXPECT_NE(pencil.find("\nShift+click: straight line from the last point\nShift+drag: across or down only\n"),
              std::string::npos);
    install_shortcuts({});
}

TEST(ToolsPanel, AChangedKeyShowsInTheNextPass) {
    install_shortcuts({});
    Panel p;
    const auto pencil_tip = [&] {
        const ToolButton b = tool_button(ToolSlot::Pencil, p.session, p.state.remembered_shape);
        return tool_button_tooltip(p.keys, b.action, b.mode, p.session.right_click_tool);
    };
    p.pass();
    EXPECT_TRUE(pencil_tip().starts_with("Pencil: paints the brush cell by cell (B)\n"));
    assign_binding(Action::Pencil, slot_a, Binding::key_binding(KeyCode::Y, true, false));
    p.pass();
    EXPECT_TRUE(pencil_tip().starts_with("Pencil: paints the brush cell by cell (Ctrl+Y)\n")) << pencil_tip();
    // The menu rows and the click-again hints read the table too.
    p.session.tool = Tool::Select;
    assign_binding(Action::Lasso, slot_a, Binding::none());
    const std::vector<ModeRow> rows = mode_menu_row_list(select_modes, select_modes[0], p.keys, p.session);
    EXPECT_EQ(rows[0].key, "M");
    EXPECT_EQ(rows[1].key, std::nullopt);
    std::size_t position = 0;
    EXPECT_EQ(next_tool_hint(select_modes, position, select_modes[0], p.keys), "Lasso");
    EXPECT_EQ(next_tool_hint(select_modes, position, select_modes[0], p.keys), "Magic wand (W)");
    EXPECT_EQ(next_tool_hint(select_modes, position, select_modes[0], p.keys), std::nullopt);
    install_shortcuts({});
}

TEST(ToolModeMenu, RowsShowKeysSelectionAndMissingCharacters) {
    core::Session session = drawing();
    install_shortcuts({});
    const ShortcutContext keys;

    // Rectangle shown, Double the stored style: the Rectangle row is selected,
    // the Double row carries the box key, no style row is selected.
    session.box_style = core::BoxStyle::Double;
    const std::vector<ModeRow> shape = mode_menu_row_list(shape_modes, shape_modes[0], keys, session);
    ASSERT_EQ(shape.size(), 7u);
    EXPECT_TRUE(shape[0].selected);
    for (std::size_t i = 2; i < 7; ++i) {
        EXPECT_FALSE(shape[i].selected) << i;
        EXPECT_EQ(shape[i].key.has_value(), i == 3) << i;
    }
    EXPECT_EQ(shape[3].label, "Double");

    const std::vector<ModeRow> select = mode_menu_row_list(select_modes, select_modes[1], keys, session);
    ASSERT_EQ(select.size(), 3u);
    EXPECT_EQ(select[0].label, "Rectangle selection");
    EXPECT_EQ(select[1].label, "Lasso");
    EXPECT_EQ(select[2].label, "Magic wand");
    EXPECT_TRUE(select[1].selected);
    EXPECT_EQ(select[1].key, "Q");

    // A font with the single box characters but no rounded corners.
    core::FontHandle font = *core::new_font(8, 8);
    core::GlyphId id = 1;
    for (char32_t c : {U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u251C', U'\u2524',
                       U'\u252C', U'\u2534', U'\u253C', U'+', U'-', U'|'})
        ASSERT_TRUE(core::insert_font_glyph(font, id++, c, core::Bitmap(64, 1)));
    session.document.font = font;
    const std::vector<ModeRow> rows = mode_menu_row_list(shape_modes, shape_modes[0], keys, session);
    EXPECT_TRUE(rows[2].missing.empty());
    EXPECT_EQ(rows[5].missing, (std::vector<char32_t>{U'\u256D', U'\u256E', U'\u256F', U'\u2570'}));
    EXPECT_TRUE(rows[6].missing.empty());
}

TEST(ToolModeMenu, BoxSampleIsCentredInTheRowsSquare) {
    struct Case {
        std::uint32_t cw, ch;
        float w, h, x0, y0;
    };
    for (const Case& c : {Case{8, 16, 5.5f, 11.0f, 6.75f, 4.0f}, Case{8, 8, 22.0f / 3, 22.0f / 3, 4.0f, 15.0f - 22.0f / 3}}) {
        core::FontHandle font = *core::new_font(c.cw, c.ch);
        const std::array<ui::Rect, 6> cells = box_preview_cells(*font, {{0, 0}, {30, 30}});
        EXPECT_FLOAT_EQ(cells[0].width(), c.w);
        EXPECT_FLOAT_EQ(cells[0].height(), c.h);
        EXPECT_FLOAT_EQ(cells[0].min.x, c.x0);
        EXPECT_FLOAT_EQ(cells[0].min.y, c.y0);
        EXPECT_FLOAT_EQ(cells[2].min.x, c.x0 + 2 * c.w);
        EXPECT_FLOAT_EQ(cells[5].min.y, c.y0 + c.h);
    }
}

}  // namespace
}  // namespace quillmere::app
