// The reference picture window: its controls' edits, each one undo step, the
// opacity drag, closing, the requests, and drawing only under its button.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/canvas/reference/window.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app {
namespace {

// Every byte is 200. A 20 x 10 picture at four bytes a pixel takes 800 of them.
core::SharedBytes bytes(std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 200); }

// Session, panel and open flag outlive a single pass, so a test plays a gesture as a series of
// run() calls and looks at the state between them.
struct Fixture {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    ReferencePanel panel;
    bool open = true;

    explicit Fixture(bool with_picture = true) {
        if (!with_picture) return;
        core::set_reference(session, *core::new_reference(20, 10, bytes(800), bytes(0)));
        // Opacity starts at 40, the value the undo checks below expect to get back.
        core::place_reference(session, {10, 5, 20, 40, true});
    }
    const core::Reference& ref() const { return *session.document.reference; }
    // Takes the pass by value and marks it as drawn, so a test fills in only the controls it
    // touches.
    std::uint8_t run(ReferencePanelPass pass) {
        pass.ran = true;
        return run_reference_panel(panel, open, session, pass);
    }
    // A default pass leaves ran unset: the window was not drawn this time.
    std::uint8_t skip() { return run_reference_panel(panel, open, session, ReferencePanelPass{}); }
};

// Holding and changing are separate inputs: held without a value is a press that has not moved, a
// value without holding is a change from the keyboard.
ReferencePanelPass slider(bool held, std::optional<std::uint8_t> value) {
    ReferencePanelPass p;
    p.slider_held = held;
    p.slider_changed = value;
    return p;
}

TEST(ReferenceWindow, AnOpacityDragIsOneUndoStep) {
    Fixture f;
    const std::size_t undo = f.session.undo.size();
    f.run(slider(true, std::nullopt));
    EXPECT_EQ(f.panel.opacity_drag, opacity_dragging);
    // Three values in one hold share one undo entry, so a single undo goes from 80 back to 40 and
    // not to 65.
    for (const std::uint8_t v : {50, 65, 80}) f.run(slider(true, v));
    EXPECT_EQ(f.ref().opacity, 80);
    f.run(slider(false, std::nullopt));
    EXPECT_EQ(f.panel.opacity_drag, opacity_idle);
    EXPECT_FALSE(f.session.interaction);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
    core::undo_step(f.session);
    EXPECT_EQ(f.ref().opacity, 40);

    // A drag that never moved records nothing; the keyboard's change is a step of its own.
    f.run(slider(true, std::nullopt));
    f.run(slider(false, std::nullopt));
    EXPECT_EQ(f.session.undo.size(), undo);
    f.run(slider(false, 41));
    EXPECT_EQ(f.ref().opacity, 41);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
}

TEST(ReferenceWindow, ADragEndedByAnotherEditSendsNothingUntilLetGo) {
    Fixture f;
    f.run(slider(true, 60));
    // Both the cut-off drag and the toggle are in the history by the time the undo size is taken,
    // so the checks below see only what later passes add.
    core::toggle_reference_visibility(f.session);  // ends the Session's reference drag
    const std::size_t undo = f.session.undo.size();
    // The slider is still held, but its drag is gone from the session. The panel turns to
    // opacity_lost instead of starting a second drag, so 70 and 75 are dropped and the opacity
    // stays 60 until the release returns it to idle.
    f.run(slider(true, 70));
    EXPECT_EQ(f.panel.opacity_drag, opacity_lost);
    f.run(slider(true, 75));
    EXPECT_EQ(f.ref().opacity, 60);
    EXPECT_EQ(f.session.undo.size(), undo);
    f.run(slider(false, std::nullopt));
    EXPECT_EQ(f.panel.opacity_drag, opacity_idle);
}

TEST(ReferenceWindow, EscapeClosesAndTheRunningDragEndsWithTheNextPass) {
    Fixture f;
    const std::size_t undo = f.session.undo.size();
    f.run(slider(true, 70));
    ReferencePanelPass escape = slider(true, std::nullopt);
    escape.escape = true;
    // Closing does not finish the drag in the same pass: the interaction stays open until a pass
    // in which the window is not drawn, and that one records the step.
    f.run(escape);
    EXPECT_FALSE(f.open);
    EXPECT_TRUE(f.session.interaction);
    f.skip();  // not drawn any more
    EXPECT_FALSE(f.session.interaction);
    EXPECT_EQ(f.panel.opacity_drag, opacity_idle);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
    core::undo_step(f.session);
    EXPECT_EQ(f.ref().opacity, 40);

    Fixture outside;
    ReferencePanelPass click;
    click.clicked_outside = true;
    outside.run(click);
    EXPECT_FALSE(outside.open);
}

TEST(ReferenceWindow, VisibleAndRemoveAreOneStepEach) {
    Fixture f;
    const std::size_t undo = f.session.undo.size();
    ReferencePanelPass visible;
    visible.visible_changed = true;
    // The flag carries no value, it flips the current state: the picture starts visible and ends
    // up hidden.
    f.run(visible);
    EXPECT_FALSE(f.ref().visible);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
    ReferencePanelPass remove;
    remove.remove_clicked = true;
    // Removing is an edit of the session and not a request to the app, so the answer is none and
    // the window stays open.
    EXPECT_EQ(f.run(remove), reference_request_none);
    EXPECT_FALSE(f.session.document.reference);
    EXPECT_EQ(f.session.undo.size(), undo + 2);
    EXPECT_TRUE(f.open);
    core::undo_step(f.session);
    ASSERT_TRUE(f.session.document.reference);
    EXPECT_FALSE(f.ref().visible);
}

TEST(ReferenceWindow, WithoutAPictureItsControlsChangeNothing) {
    Fixture f(false);
    ReferencePanelPass all;
    all.slider_held = true;
    all.slider_changed = 80;
    all.visible_changed = true;
    all.remove_clicked = true;
    // A request normally closes the window. This one needs a picture, so here it is dropped and
    // the window stays.
    all.requested[reference_request_convert_reference] = true;
    EXPECT_EQ(f.run(all), reference_request_none);
    EXPECT_FALSE(f.session.document.reference);
    EXPECT_FALSE(f.session.interaction);
    EXPECT_TRUE(f.session.undo.empty());
    EXPECT_TRUE(f.open);
}

TEST(ReferenceWindow, RequestsCloseTheWindowAndTheLowerRowWins) {
    struct Case {
        std::vector<std::uint8_t> clicked;
        std::uint8_t answer;
    };
    for (const Case& c : {Case{{reference_request_convert_image}, reference_request_convert_image},
                          Case{{reference_request_import}, reference_request_import},
                          Case{{reference_request_paste, reference_request_convert_reference},
                               reference_request_convert_reference},
                          Case{{reference_request_import, reference_request_convert_pasted},
                               reference_request_convert_pasted}}) {
        Fixture f;
        ReferencePanelPass pass;
        // The request codes index the flags, so two buttons can be set in one pass although only
        // one answer comes back.
        for (const std::uint8_t r : c.clicked) pass.requested[r] = true;
        EXPECT_EQ(f.run(pass), c.answer);
        EXPECT_FALSE(f.open);
    }
}

TEST(ReferenceWindow, DrawnOnlyUnderItsButtonAndClosedByAClickOutside) {
    testing::HeadlessUi ui;
    Fixture f;
    ui::Tick frame;
    const ui::Rect button{{100, 10}, {132, 42}};
    std::uint8_t request = reference_request_none;
    auto pass = [&](bool with_button) {
        // The anchor is used up by the pass that draws the window, so it has to be set again
        // before each one.
        if (with_button) f.panel.anchor = ReferenceAnchor{button, 0};
        ui.frame([&] { request = show_reference_panel(f.panel, f.open, frame, f.session); });
        return ImGui::FindWindowByName("reference_panel");
    };
    // Without the button in this pass there is no window, open or not.
    EXPECT_EQ(pass(false), nullptr);
    ImGuiWindow* window = pass(true);
    ASSERT_NE(window, nullptr);
    // The window hangs from the button's lower left corner: x 100, y 42.
    EXPECT_EQ(window->Pos.x, 100.0f);
    EXPECT_EQ(window->Pos.y, 42.0f);
    EXPECT_TRUE(window->Active);
    EXPECT_FALSE(f.panel.anchor);

    // A click on the button itself is the button's own business.
    ui.pointer(110, 20);
    // The pointer rests for one pass before the press, and press and release get a pass each, so
    // ImGui sees every change in a frame of its own.
    pass(true);
    ui.primary(true);
    pass(true);
    ui.primary(false);
    pass(true);
    EXPECT_TRUE(f.open);
    // One inside the window keeps it open; one outside closes it.
    ui.pointer(window->Pos.x + window->Size.x - 2, window->Pos.y + window->Size.y - 2);
    pass(true);
    ui.primary(true);
    pass(true);
    ui.primary(false);
    pass(true);
    EXPECT_TRUE(f.open);
    ui.pointer(700, 500);
    pass(true);
    ui.primary(true);
    pass(true);
    ui.primary(false);
    pass(true);
    EXPECT_FALSE(f.open);
    EXPECT_EQ(request, reference_request_none);

    // Escape among the pass's keys closes it.
    f.open = true;
    frame.input.events.push_back(ui::KeyEvent{ui::Key::Escape, ui::Key::Escape, true, false, {}});
    pass(true);
    EXPECT_FALSE(f.open);
}

TEST(ReferenceWindow, TheAppCarriesOutTheRequests) {
    FakeServices* services = nullptr;
    App app = testing::fake_app(&services);

    carry_out_reference_request(app, reference_request_paste);  // the clipboard is empty
    ASSERT_TRUE(app.shown_dialog);
    EXPECT_FALSE(app.editor.session.document.reference);
    // Cleared so that the next check can only be met by a new dialog.
    app.shown_dialog.reset();

    // A picture whose bytes do not match its size is refused the same way.
    services->clipboard = io::Picture{2, 2, io::Bytes(3, 0)};
    carry_out_reference_request(app, reference_request_paste);
    EXPECT_TRUE(app.shown_dialog);
    EXPECT_FALSE(app.editor.session.document.reference);
    app.shown_dialog.reset();

    // 2 x 2 pixels at four bytes each make 16 bytes, so this picture is accepted where the one
    // with 3 was refused.
    services->clipboard = io::Picture{2, 2, io::Bytes(16, 255)};
    carry_out_reference_request(app, reference_request_paste);
    EXPECT_FALSE(app.shown_dialog);
    ASSERT_TRUE(app.editor.session.document.reference);
    EXPECT_EQ(app.editor.session.document.reference->pixel_width, 2u);
}

}  // namespace
}  // namespace quillmere::app
