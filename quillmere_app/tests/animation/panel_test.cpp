/*
 * Runs the timeline panel through headless UI frames and checks what clicks and keys do to the
 * session and the timeline state. The Timeline fixture holds both, draws the panel once when
 * built, and turns row and frame numbers into screen points measured from where the sheet's
 * content starts. A test clicks such a point and then reads the session or the state. Input takes
 * effect when a frame is drawn, so typing and unfolding are followed by extra passes.
 */
#include "quillmere_app/animation/panel.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/animation/animation.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/tests/session_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::doc_from_blocks;

// The timeline panel drawn headless over a drawing, with the points of its
// sheet worked out from where the scroll area lies.
class Timeline {
public:
    // The first pass has to come before a point is asked for: origin() looks for the sheet's
    // window, which exists only after the panel has been drawn.
    explicit Timeline(std::vector<std::string> layers) : session(core::new_session(doc_from_blocks(std::move(layers)))) {
        text::set_ui_language(text::Language::English);
        state.animate = true;
        pass();
    }

    bool pass() {
        ui.frame([&] { show_timeline(frame, session, state); });
        return false;
    }

    // The search is by part of the name, because ImGui builds a child window's name from its
    // parent's name and an id. The start position already includes the scroll offset.
    ui::Point origin() const {
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string_view(w->Name).find("timeline-cels") != std::string_view::npos)
                return {w->DC.CursorStartPos.x, w->DC.CursorStartPos.y};
        ADD_FAILURE() << "no sheet";
        return {};
    }
    // Measured in a frame of its own, in which the panel is not drawn.
    float column() {
        float w = 0;
        ui.frame([&] { w = column_width(); });
        return w;
    }
    // The centre of the cell of row r and frame f.
    ui::Point cell(std::size_t r, std::uint64_t f) {
        const ui::Point o = origin();
        const float w = column();
        // The track list takes 266 pixels, the header 40 and a row 30. With 46-pixel columns, row
        // 1 and frame 2 give x = 266 + 92 + 23 = 381 and y = 40 + 30 + 15 = 85 from the origin.
        return {o.x + 266 + w * static_cast<float>(f) + w * 0.5f, o.y + 40 + 30 * static_cast<float>(r) + 15};
    }
    ui::Point header(std::uint64_t f) {
        const ui::Point c = cell(0, f);
        return {c.x, origin().y + 20};
    }
    ui::Point name(std::size_t r) { return {origin().x + 150, cell(r, 0).y}; }
    void click(ui::Point p) { testing::click_at(ui, p.x, p.y, [&] { return pass(); }); }
    // Press and release go into separate frames, so the panel sees the key down before it goes up.
    void key(ImGuiKey k) {
        ui.key(k, true);
        pass();
        ui.key(k, false);
        pass();
    }

    testing::HeadlessUi ui;
    ui::Tick frame;
    core::Session session;
    TimelineState state;
};

TEST(AnimationPanelUi, ACelClickMakesItsFrameAndLayerCurrent) {
    Timeline t({"ABC", "DEF"});
    t.state.playing = PlayClock{};
    t.click(t.cell(1, 2));  // the bottom row is layer 0
    EXPECT_EQ(t.session.current_layer, 0u);
    EXPECT_EQ(t.session.current_frame, 2u);
    EXPECT_FALSE(t.state.playing);
    t.click(t.cell(0, 1));
    EXPECT_EQ(t.session.current_layer, 1u);
    EXPECT_EQ(t.session.current_frame, 1u);
}

TEST(AnimationPanelUi, FrameNumbersPickFrames) {
    Timeline t({"ABCDEF"});
    t.click(t.header(2));
    EXPECT_EQ(t.session.current_frame, 2u);
    ImGui::GetIO().KeyShift = true;
    t.click(t.header(4));
    ImGui::GetIO().KeyShift = false;
    // The plain click on 2 set the anchor, so the Shift click on 4 fills in 3 as well.
    EXPECT_EQ(picked_frames(t.state, t.session), (std::vector<std::uint64_t>{2, 3, 4}));
    EXPECT_EQ(t.session.current_frame, 4u);
    ImGui::GetIO().KeyCtrl = true;
    t.click(t.header(0));
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_EQ(picked_frames(t.state, t.session), (std::vector<std::uint64_t>{0, 2, 3, 4}));
}

TEST(AnimationPanelUi, ADoubleClickRenamesAndEnterWritesOneUndoableName) {
    Timeline t({"A", "B"});
    // Two clicks on one spot make the double click. Row 0 is the top of the stack, layer 1, hence
    // the name L1.
    t.click(t.name(0));
    t.click(t.name(0));
    ASSERT_TRUE(t.state.rename);
    EXPECT_EQ(t.state.rename->edit_text, "L1");
    t.pass();  // the field takes the focus with the whole name selected
    t.ui.type(" sky ");
    t.pass();
    t.key(ImGuiKey_Enter);
    EXPECT_FALSE(t.state.rename);
    EXPECT_EQ(t.session.document.layers[1].name, "sky") << "written without the blanks around it";
    ASSERT_EQ(core::undo_step(t.session), core::HistoryStep::Stepped);
    EXPECT_EQ(t.session.document.layers[1].name, "L1");
}

TEST(AnimationPanelUi, EscapeLeavesTheOldName) {
    Timeline t({"A", "B"});
    t.click(t.name(1));
    t.click(t.name(1));
    ASSERT_TRUE(t.state.rename);
    t.pass();
    t.ui.type("x");
    t.pass();
    t.key(ImGuiKey_Escape);
    EXPECT_FALSE(t.state.rename);
    EXPECT_EQ(t.session.document.layers[0].name, "L0");
    EXPECT_TRUE(t.session.undo.empty());
}

TEST(AnimationPanelUi, TheTracksButtonUnfoldsTheMotionRows) {
    Timeline t({"A"});
    const ui::Point o = t.origin();
    t.click({o.x + 92, t.cell(0, 0).y});
    EXPECT_TRUE(t.state.unfolded_tracks.contains(0));
    // Lays out the unfolded rows before one is clicked: row 0 is the layer, rows 1 to 5 its motion
    // properties.
    t.pass();
    t.click({o.x + 150, t.cell(3, 0).y});  // the scale row's label
    EXPECT_EQ(t.session.current_layer, 0u);
}

TEST(AnimationPanelUi, FoldedBandShowsOnlyTheTrackList) {
    Timeline t({"AB"});
    t.state.animate = false;
    t.pass();
    t.click(t.cell(0, 1));
    EXPECT_EQ(t.session.current_frame, 0u) << "no frame columns to click";
}

}  // namespace
}  // namespace quillmere::app
