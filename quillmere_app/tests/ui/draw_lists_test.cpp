// A window past the 65,536 vertices of 16-bit indices, as the backend gets
// it: every list it is handed starts its indices at the start of its own
// vertex buffer, and every rectangle is still drawn where it was put.
#include "quillmere_app/ui/draw_lists.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"

namespace quillmere::app::ui {
namespace {

// The top left corner of each rectangle the lists draw, read through their indices.
std::set<std::pair<float, float>> drawn_corners(ImDrawData& data) {
    std::set<std::pair<float, float>> corners;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            EXPECT_EQ(cmd.VtxOffset, 0u) << "the backend draws from the start of the list";
            for (unsigned int i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; i += 6) {
                const ImDrawIdx first = list.IdxBuffer[static_cast<int>(i)];
                EXPECT_LT(first, list.VtxBuffer.Size);
                if (first < list.VtxBuffer.Size) corners.emplace(list.VtxBuffer[first].pos.x, list.VtxBuffer[first].pos.y);
            }
        }
    }
    return corners;
}

TEST(DrawListViews, AWindowPastSixteenBitIndicesIsDrawnWhole) {
    testing::HeadlessUi ui;
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // 40,000 rectangles: 160,000 vertices, two offsets past the first.
    std::vector<Quad> quads;
    for (int i = 0; i < 40'000; ++i) {
        const Point at{static_cast<float>(i % 200) * 4.0f, static_cast<float>(i / 200) * 3.0f};
        quads.push_back({{at, {at.x + 2.0f, at.y + 2.0f}}, {0, 0}, {0, 0}});
    }
    ui.frame([&] {
        ImGui::PushClipRect(ImVec2(0, 0), ImVec2(10'000, 10'000), false);
        DrawListPainter::for_window().quads(std::nullopt, quads, Rgba::opaque(200, 10, 10));
        ImGui::PopClipRect();
    });
    ImDrawData& frame = *ImGui::GetDrawData();
    int offsets = 0;
    for (int n = 0; n < frame.CmdListsCount; ++n)
        for (const ImDrawCmd& cmd : frame.CmdLists[n]->CmdBuffer) offsets += cmd.VtxOffset != 0 ? 1 : 0;
    ASSERT_GT(offsets, 0) << "the list went past 16-bit indices";

    DrawListViews views(frame);
    std::set<std::pair<float, float>> corners = drawn_corners(*views.data());
    for (const Quad& q : quads)
        EXPECT_TRUE(corners.contains({q.rect.min.x, q.rect.min.y})) << q.rect.min.x << ", " << q.rect.min.y;
    EXPECT_EQ(views.data()->DisplaySize.x, frame.DisplaySize.x);
}

TEST(DrawListViews, AFrameWithinSixteenBitIndicesIsHandedOnAsItIs) {
    testing::HeadlessUi ui;
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ui.frame([] { ImGui::TextUnformatted("a few vertices"); });
    ImDrawData& frame = *ImGui::GetDrawData();
    DrawListViews views(frame);
    ASSERT_EQ(views.data()->CmdListsCount, frame.CmdListsCount);
    for (int n = 0; n < frame.CmdListsCount; ++n) EXPECT_EQ(views.data()->CmdLists[n], frame.CmdLists[n]);
}

}  // namespace
}  // namespace quillmere::app::ui
