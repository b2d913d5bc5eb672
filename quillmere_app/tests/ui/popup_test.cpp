// A button toggling its popup as the panels do: ImGui closes the popup at a
// press outside it, the button's own included, before the click lands.
#include "quillmere_app/ui/popup.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

// How a caller tells that the press has come: any left press at all, a left press with the pointer
// over the button, or ImGui making the button active.
enum class Press { Any, OnButton, Activated };

// One frame: the button at the top left, its popup below it.
bool toggle_frame(Press press) {
    const ImGuiID popup = ImGui::GetID("popup");
    const bool clicked = ImGui::Button("toggle", ImVec2(80, 24));
    const ImVec2 below(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
    bool pressed = false;
    switch (press) {
    case Press::Any: pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left); break;
    case Press::OnButton: pressed = ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left); break;
    case Press::Activated: pressed = ImGui::IsItemActivated(); break;
    }
    // Asked in each frame, not just on a click: press and release fall in different frames, so
    // what was open at the press is kept under its own id until the click needs it.
    const bool was_open = ui::popup_open_at_press(popup, ImGui::GetID("open-at-press"), pressed, clicked);
    // Judged by the popup's state at this point, the second click would find it already closed and
    // open it again.
    if (clicked) {
        if (was_open) ui::close_popup(popup);
        else ImGui::OpenPopupEx(popup);
    }
    ImGui::SetNextWindowPos(below);
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar)) {
        ImGui::TextUnformatted("inside");
        ImGui::EndPopup();
    }
    // Read last, so that an opening or closing made by this frame's click counts.
    return ImGui::IsPopupOpen(popup, 0);
}

TEST(PopupToggle, ItsButtonOpensAndClosesItAndAPressOutsideClosesIt) {
    for (Press press : {Press::Any, Press::OnButton, Press::Activated}) {
        SCOPED_TRACE(static_cast<int>(press));
        testing::HeadlessUi ui;
        bool open = false;
        const auto pass = [&] {
            ui.frame([&] { open = toggle_frame(press); });
            return false;
        };
        // The middle of the 80 x 24 button, which starts at the window's padding.
        const ImVec2 button = ImVec2(ImGui::GetStyle().WindowPadding.x + 40, ImGui::GetStyle().WindowPadding.y + 12);
        const auto click = [&](float x, float y) {
            testing::click_at(ui, x, y, pass);
            // One frame more, so `open` holds the state that lasts after the click.
            pass();
        };
        click(button.x, button.y);
        EXPECT_TRUE(open);
        click(button.x, button.y);
        EXPECT_FALSE(open) << "its button again";
        click(button.x, button.y);
        EXPECT_TRUE(open);
        // Clear of both the button and the popup below it.
        click(600, 400);
        EXPECT_FALSE(open) << "a press outside";
        click(button.x, button.y);
        EXPECT_TRUE(open) << "and open once more";
    }
}

}  // namespace
}  // namespace quillmere::app
