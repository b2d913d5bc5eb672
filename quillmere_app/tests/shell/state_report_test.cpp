// The tests' state report: its lines, a text given only when more than
// the frame count changed, the file replaced whole, the App's state and the widgets that name
// themselves in a real toolkit frame.
#include "quillmere_app/shell/state_report.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quillmere_app/shell/app_report.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/widgets/icon.hpp"

namespace quillmere::app {
namespace {

// A file that cannot be opened reads as an empty string, so a missing report fails the comparison
// and does not stop the test.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

StateReport two_points_a_pixel() {
    return StateReport{.frames = 7, .window_x = 10, .window_y = 20, .window_width = 1240, .window_height = 820,
                       .scale = 2,
                       .panels = {{"central", 0, 40.25f, 600, 300}},
                       .widgets = {{"Import…", 1.5f, 2, 24, 24, "enabled"}, {"a\tname\nhere", 0, 0, 1, 1, "x\ty"}},
                       .state = {{"tool", "pencil"}, {"file", "/tmp/a b.quillmere"}}};
}

TEST(StateReport, LinesAreTabSeparatedInPixels) {
    // Panel and widget numbers are multiplied by the scale and rounded, so 40.25 becomes 80.5 and
    // then 81, while the window line is printed as it is. Tabs and newlines inside a text turn
    // into blanks, since they divide fields and lines. The noted pencil matches and keeps its
    // frame 3; the noted path differs from the current one, so that line gets frame 7.
    EXPECT_EQ(state_report_body(two_points_a_pixel(), {{"tool", {"pencil", 3}}, {"file", {"/tmp/other", 2}}}),
              "window\t10\t20\t1240\t820\t2\n"
              "panel\tcentral\t0\t81\t1200\t600\n"
              "widget\tImport…\t3\t4\t48\t48\tenabled\n"
              "widget\ta name here\t0\t0\t2\t2\tx y\n"
              "state\ttool\tpencil\t3\n"
              "state\tfile\t/tmp/a b.quillmere\t7\n")
        << "a value not yet noted is the frame's own";
}

TEST(StateReport, ATextIsGivenOnlyWhenMoreThanTheFrameCountChanged) {
    // Holds what was offered before, so the calls below build on one another and their order
    // matters.
    StateReportChanges changes;
    StateReport report = two_points_a_pixel();
    EXPECT_EQ(changes.offer(report), "frames\t7\n" + state_report_body(report, {}));
    report.frames = 8;
    EXPECT_EQ(changes.offer(report), std::nullopt) << "an idle window writes nothing";
    // Each value keeps the frame that first showed it.
    report.frames = 9;
    // The tool alone changes, so its line gets frame 9 while the file keeps the 7 of the first
    // offer.
    report.state[0].second = "eraser";
    const std::string text = changes.offer(report).value_or("");
    EXPECT_EQ(text.substr(0, 9), "frames\t9\n");
    EXPECT_NE(text.find("state\ttool\teraser\t9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("state\tfile\t/tmp/a b.quillmere\t7\n"), std::string::npos) << text;
    report.frames = 10;
    // Only the latest value of a name is remembered: pencil was first seen in frame 7 but is noted
    // with 10 now.
    report.state[0].second = "pencil";
    EXPECT_NE(changes.offer(report).value_or("").find("state\ttool\tpencil\t10\n"), std::string::npos)
        << "a value seen before starts again";
}

class Report : public testing::AppTest {};

TEST_F(Report, TheFileIsReplacedWhole) {
    const std::filesystem::path path = folder / "state";
    ASSERT_TRUE(write_state_report(path, "frames\t7\nwindow\t0\t0\t10\t10\t1\n"));
    ASSERT_TRUE(write_state_report(path, "frames\t8\n"));
    EXPECT_EQ(read_all(path), "frames\t8\n") << "a shorter text leaves nothing of the longer one";
    // The replacement is complete when the call returns, so no partial file may be left beside the
    // report.
    EXPECT_FALSE(std::filesystem::exists(folder / "state.part"));
    // A folder that cannot be written: false, and a later try succeeds.
    EXPECT_FALSE(write_state_report(folder / "missing" / "state", "frames\t8\n"));
    // The report's folder is not created by the writer. Once it exists the same call works, so a
    // failed try leaves nothing behind that blocks the next.
    std::filesystem::create_directories(folder / "missing");
    EXPECT_TRUE(write_state_report(folder / "missing" / "state", "frames\t8\n"));
}

std::string state_of(const ui::Tick& frame, std::string_view name) {
    for (const auto& [key, value] : frame.output.state)
        if (key == name) return value;
    // Differs from the "none" that the dialog entry uses, so a missing key cannot pass for a
    // closed dialog.
    return "(none)";
}

TEST_F(Report, TheAppSaysWhatATestWaitsOn) {
    ui::Tick off;
    report_app_state(app, off);
    EXPECT_TRUE(off.output.state.empty() && off.output.widgets.empty()) << "nothing while the report is off";

    // The report is asked for by a flag in the frame's input, which is off in the Tick above.
    ui::Tick frame;
    frame.input.report_widgets = true;
    report_app_state(app, frame);
    EXPECT_EQ(state_of(frame, "canvas"), "80x25");
    EXPECT_EQ(state_of(frame, "tool"), "pencil");
    EXPECT_EQ(state_of(frame, "dialog"), "none");
    EXPECT_EQ(state_of(frame, "saved"), "yes");
    EXPECT_EQ(state_of(frame, "fonts-window"), "no");
    EXPECT_TRUE(frame.output.widgets.empty()) << "no drawing on screen yet";

    // The rectangle is given by two corners: from (100, 50) to (740, 450) it is 640 wide and 400
    // high, the numbers expected at the end.
    app.editor.view.document_rect = ui::Rect{{100, 50}, {740, 450}};
    app.shown_dialog = dialog::Error{"broken"};
    app.editor.session.tool = core::Tool::Select;
    // A new Tick starts with empty output, so state_of cannot find an entry from the earlier
    // report.
    ui::Tick later;
    later.input.report_widgets = true;
    report_app_state(app, later);
    EXPECT_EQ(state_of(later, "dialog"), "error");
    EXPECT_EQ(state_of(later, "tool"), "select");
    ASSERT_EQ(later.output.widgets.size(), 1u);
    const ui::ReportedWidget& drawing = later.output.widgets[0];
    EXPECT_EQ(drawing.name, "drawing");
    EXPECT_EQ(drawing.value, "80x25");
    EXPECT_EQ((std::array{drawing.x, drawing.y, drawing.width, drawing.height}), (std::array{100.0f, 50.0f, 640.0f, 400.0f}));
}

TEST(ReportedWidgets, ButtonsNameThemselvesOnlyWhileCollected) {
    testing::HeadlessUi ui;
    std::vector<ui::ReportedWidget> widgets;
    // The last argument tells whether the button is enabled, which is where the two reported
    // values come from. The fixed cursor position makes the first button's place known.
    const auto draw = [] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        icon_button(Icon::Trash, 32, "Delete", "Delete: removes it", false, true);
        icon_button(Icon::Check, 32, "Apply", "Apply", false, false);
    };
    ui::collect_reported_widgets(&widgets);
    ui.frame(draw);
    // The collector stays set between frames, so it is cleared as soon as it is no longer needed;
    // otherwise later buttons would still go to this local list.
    ui::collect_reported_widgets(nullptr);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets[0].name, "Delete");
    EXPECT_EQ(widgets[0].value, "enabled");
    EXPECT_EQ((std::array{widgets[0].x, widgets[0].y, widgets[0].width}), (std::array{100.0f, 100.0f, 32.0f}));
    EXPECT_EQ(widgets[1].name, "Apply");
    EXPECT_EQ(widgets[1].value, "disabled");
    ui.frame(draw);
    EXPECT_EQ(widgets.size(), 2u) << "not collected: nothing added";
}

// A window that measures itself in its first frame (a menu, a popup) is not
// on screen then, nor where it will stand.
TEST(ReportedWidgets, AWindowNotYetShownNamesNothing) {
    testing::HeadlessUi ui;
    std::vector<ui::ReportedWidget> widgets;
    const auto draw = [] {
        // An auto-sized window has no known size in its first frame, so the toolkit keeps it
        // hidden while it measures the content.
        ImGui::Begin("menu-like", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        icon_button(Icon::Trash, 32, "Delete", "Delete: removes it", false, true);
        ImGui::End();
    };
    ui::collect_reported_widgets(&widgets);
    ui.frame(draw);
    EXPECT_TRUE(widgets.empty());
    // The same drawing again, now with a size known from the frame before. The button is reported
    // once, so the hidden frame added nothing.
    ui.frame(draw);
    ui::collect_reported_widgets(nullptr);
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(widgets[0].name, "Delete");
}

}  // namespace
}  // namespace quillmere::app
