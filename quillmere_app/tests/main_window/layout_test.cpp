// The main window's panels: their order and sizes, the bottom panel's two
// remembered heights, which report wins, and when the canvas takes input.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/main_window/layout.hpp"
#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

TEST(MainLayout, PanelsTakeTheirStripsInOrder) {
    const PanelRects p = place_panels({1240, 820}, 24, 24, 210);
    // The bars run across the whole width, the tools column between them.
    EXPECT_EQ(p.top_bar, (ui::Rect{{0, 0}, {1240, 24}}));
    EXPECT_EQ(p.status_bar, (ui::Rect{{0, 796}, {1240, 820}}));
    EXPECT_EQ(p.tools, (ui::Rect{{0, 24}, {48, 796}}));
    // The timeline runs from the tools column to the right edge, under the rest.
    EXPECT_EQ(p.bottom, (ui::Rect{{48, 586}, {1240, 796}}));
    EXPECT_EQ(p.colors, (ui::Rect{{48, 24}, {217, 586}}));
    EXPECT_EQ(p.glyphs, (ui::Rect{{960, 24}, {1240, 586}}));
    EXPECT_EQ(p.central, (ui::Rect{{217, 24}, {960, 586}}));
    // The floating windows' place reaches down to the status bar.
    EXPECT_EQ(p.placement, (ui::Rect{{960, 24}, {1240, 796}}));
}

TEST(MainLayout, BottomPanelHeights) {
    struct Case {
        const char* name;
        bool frames;
        float remembered, free, height, greatest;
    };
    const std::vector<Case> cases{
        {"timeline at its height", true, 300, 772, 300, 347.4f},
        {"layers at their own least height", false, 20, 772, 82, 347.4f},
        {"held to 0.45 of the free height", true, 500, 772, 347.4f, 347.4f},
        {"a small window: least and greatest meet", true, 300, 200, 150, 150},
    };
    for (const Case& c : cases) {
        const BottomPanel b = bottom_panel(c.frames, c.remembered, c.free);
        EXPECT_EQ(b.id, c.frames ? "timeline" : "layers") << c.name;
        EXPECT_FLOAT_EQ(b.height, c.height) << c.name;
        EXPECT_FLOAT_EQ(b.greatest, c.greatest) << c.name;
    }
}

TEST(MainLayout, TheFirstReportInLayoutOrderWins) {
    PanelReports r;
    EXPECT_EQ(winning_action(r), std::nullopt);
    r.selection_menu_request = true;
    EXPECT_EQ(winning_action(r), Action::SelectionMenu);
    r.tools = Action::Fill;
    EXPECT_EQ(winning_action(r), Action::Fill);
    r.selection_bar = Action::Copy;
    EXPECT_EQ(winning_action(r), Action::Fill);
    r.top_bar = Action::Save;
    EXPECT_EQ(winning_action(r), Action::Save);
}

TEST(MainLayout, CanvasInputStopsWhileAnythingCoversIt) {
    EXPECT_TRUE(canvas_takes_input({}));
    EXPECT_FALSE(canvas_takes_input({true, false, false, false}));
    EXPECT_FALSE(canvas_takes_input({false, true, false, false}));
    EXPECT_FALSE(canvas_takes_input({false, false, true, false}));
    EXPECT_FALSE(canvas_takes_input({false, false, false, true}));
}

// The layer panel's child window, by the name the toolkit gives a child.
const ImGuiWindow* layer_panel_window() {
    for (const ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).find("/layer_panel_") != std::string_view::npos) return w;
    return nullptr;
}

TEST(MainLayout, TheLayerPanelIsAsHighAsEverythingInIt) {
    for (const auto& [open, section] : {std::pair{false, LayerSection::Motion}, std::pair{true, LayerSection::Motion},
                                        std::pair{true, LayerSection::Effects}}) {
        App app = new_app();
        testing::HeadlessUi ui;
        ImGui::GetIO().DisplaySize = ImVec2(1400, 900);
        app.layer_panel.section_open = open;
        app.layer_panel.section = section;
        ui::Tick frame;
        // The panel takes the height its contents had in the frame before.
        for (int i = 0; i < 4; ++i) {
            ImGui::NewFrame();
            layout_main_window(app, frame, std::nullopt);
            ImGui::Render();
        }
        const ImGuiWindow* panel = layer_panel_window();
        ASSERT_TRUE(panel);
        EXPECT_GE(panel->Size.y, panel->ContentSize.y) << "the header row is cut, section open: " << open;
        EXPECT_LE(panel->Size.y, panel->ContentSize.y + 1.0f) << "no gap under the header row";
    }
}

}  // namespace
}  // namespace quillmere::app
