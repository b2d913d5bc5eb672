// Who takes each key event of a frame: windows, pop-ups, drags, typing,
// panels, the keyboard cursor and the shortcut table, in that order, and
// that what a window or panel takes leaves the drawing alone.
#include "quillmere_app/shell/keys.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "quillmere_app/canvas/key_cursor.hpp"
#include "quillmere_app/canvas/mirror_handles.hpp"
#include "quillmere_app/canvas/resize.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/filters.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/text.hpp"
#include "quillmere_core/session/tools.hpp"

namespace quillmere::app {
namespace {

using core::Tool;

ui::InputEvent press(ui::Key key, ui::Modifiers modifiers = {}) {
    return ui::KeyEvent{key, key, true, false, modifiers};
}
constexpr ui::Modifiers ctrl{false, true, false, false, true};

// The events each owner is tried with; the letter is a press and the text
// it types.
struct Probe {
    const char* name;
    std::vector<ui::InputEvent> events;
};
const std::vector<Probe>& probes() {
    static const std::vector<Probe> all = {
        {"Escape", {press(ui::Key::Escape)}},
        {"Enter", {press(ui::Key::Enter)}},
        {"Delete", {press(ui::Key::Delete)}},
        {"Ctrl+Z", {press(ui::Key::Z, ctrl)}},
        {"letter", {press(ui::Key::E), ui::TextEvent{"e"}}},
        {"arrow", {press(ui::Key::Right)}},
        {"cut", {ui::CutEvent{}}},
        {"paste", {ui::PasteEvent{"ab"}}},
    };
    return all;
}

// An 80 x 25 drawing whose cells 2..5 x 2..4 are filled (one undo step)
// and selected, with the canvas placed so that the keyboard cursor can
// press, and optionally a floating paste at (20, 10).
App drawing(bool floating) {
    App app = new_app();
    core::Session& s = app.editor.session;
    s.brush.background = core::ColorId{3};
    core::set_selection(s, core::Region{{}, 2, 2, 4, 3});
    core::fill_selection(s);
    app.editor.view.canvas_rect = ui::Rect{{0, 0}, {800, 400}};
    app.editor.view.document_rect = ui::Rect{{0, 0}, {640, 200}};
    app.editor.view.fit_request = false;
    if (floating) {
        core::copy_selection(s);
        core::paste_clip(s, 20, 10);
    }
    return app;
}

bool same_cursor(const KeyCursor& a, const KeyCursor& b) {
    return a.active == b.active && a.x == b.x && a.y == b.y && a.held == b.held;
}

// What must not change behind a window or a panel that took a key.
struct Look {
    std::vector<core::Cell> cells;
    std::optional<core::Region> selection;
    std::optional<std::pair<std::int32_t, std::int32_t>> floating;
    Tool tool;
    std::size_t undo;
    KeyCursor cursor;
    bool interaction;
    friend bool operator==(const Look& a, const Look& b) {
        return a.cells == b.cells && a.selection == b.selection && a.floating == b.floating && a.tool == b.tool &&
               a.undo == b.undo && same_cursor(a.cursor, b.cursor) && a.interaction == b.interaction;
    }
};
Look look_of(const App& app) {
    const core::Session& s = app.editor.session;
    Look l{{}, s.selection, std::nullopt, s.tool, s.undo.size(), app.editor.view.cursor, s.interaction.has_value()};
    const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
    for (std::int32_t y = 0; cel && y < 25; ++y)
        for (std::int32_t x = 0; x < 80; ++x) l.cells.push_back(core::grid_cell(*cel, x, y).value_or(core::Cell{}));
    if (s.floating) l.floating = std::pair{s.floating->x, s.floating->y};
    return l;
}

struct OwnerRow {
    std::string_view owner;
    bool floating;
    std::function<void(App&, ui::Tick&)> set_up;
    // Per probe: 'x' taken and nothing changes in this frame, 'o' taken (its
    // owner acts in the shell), '.' left to a later owner.
    const char* takes;
};

std::vector<OwnerRow> owner_rows() {
    return {
        {text_field_claim, false, [](App&, ui::Tick& f) { f.input.focus_live = true; }, "xxxxxxxx"},
        {dialog_claim, false, [](App& a, ui::Tick&) { a.shown_dialog = dialog::About{}; }, "xxxxxxxx"},
        {filter_preview_claim, false,
         [](App& a, ui::Tick&) { ASSERT_TRUE(core::start_filter(a.editor.session, core::EffectKind::Hue)); },
         "xxxxxxxx"},
        {new_glyph_window_claim, false, [](App& a, ui::Tick&) { a.glyph_editor.new_glyph_open = true; }, "xxxxxxxx"},
        {fonts_window_claim, false, [](App& a, ui::Tick&) { a.keyboard_windows.fonts = true; }, "xxxxxxxx"},
        {big_text_window_claim, false, [](App& a, ui::Tick&) { a.keyboard_windows.big_text = true; }, "xxxxxxxx"},
        {workshop_claim, false, [](App& a, ui::Tick&) { a.workshop.open = true; }, "xxxxxxxx"},
        // The bubble reads the letter and the arrow itself.
        {glyph_bubble_claim, false, [](App& a, ui::Tick&) { run_action(a, Action::PickGlyph); }, "oxxxoxxx"},
        // A toolkit pop-up as the UI layer declares it.
        {popup_claim, false,
         [](App&, ui::Tick& f) { f.claim({ui::KeyOwner::Window, popup_claim, ui::takes::everything}); },
         "xxxxxxxx"},
        {cell_shape_popup_claim, false, [](App& a, ui::Tick&) { a.size_bar.popup_open = true; }, "xxxxxxxx"},
        {resize_drag_claim, true,
         [](App& a, ui::Tick&) { a.editor.view.resize_drag = {{650, 100}, 1, ResizeDragState::Dragging}; },
         "x......."},
        {mirror_drag_claim, true,
         [](App& a, ui::Tick&) {
             a.editor.session.document.mirror_x = 80;
             a.editor.view.mirror_drag = MirrorAxisDrag{80, std::nullopt, 80, 90, {320, -9}, 80, 25, axis_left_right};
         },
         "x......."},
        {stroke_claim, false,
         [](App& a, ui::Tick&) {
             core::Session& s = a.editor.session;
             core::set_tool(s, Tool::Pencil);
             core::tool_press(s, 0, 30, 12);
         },
         "o......."},
        {typing_claim, false,
         [](App& a, ui::Tick&) {
             core::set_tool(a.editor.session, Tool::Text);
             core::place_text_cursor(a.editor.session, 30, 12);
         },
         "xxx.ox.o"},
        {swatch_edit_claim, false, [](App& a, ui::Tick&) { start_swatch_edit(a.editor.session, 3); }, "xx......"},
    };
}

TEST(KeyOwners, EachEventGoesToItsOwnerAndTheDrawingBehindAWindowOrPanelStaysAsItWas) {
    install_shortcuts({});
    for (const OwnerRow& row : owner_rows()) {
        for (std::size_t p = 0; p < probes().size(); ++p) {
            const Probe& probe = probes()[p];
            SCOPED_TRACE(std::string(row.owner) + " with " + probe.name);
            App app = drawing(row.floating);
            ui::Tick frame;
            row.set_up(app, frame);
            const Look before = look_of(app);
            frame.input.events = probe.events;
            update_frame(app, frame);
            const char takes = row.takes[p];
            for (std::size_t e = 0; e < probe.events.size(); ++e) {
                const ui::KeyClaim* owner = frame.owner_of(e);
                const std::string_view name = owner ? owner->name : std::string_view("shortcuts");
                if (takes == '.') {
                    EXPECT_NE(name, row.owner);
                } else {
                    EXPECT_EQ(name, row.owner);
                }
            }
            if (takes == 'x') {
                EXPECT_TRUE(look_of(app) == before);
            }
        }
    }
}

// What the shell's own owners do with what they take.
TEST(KeyOwners, TheShellsOwnersActOnWhatTheyTake) {
    install_shortcuts({});
    const auto run = [](App& app, std::vector<ui::InputEvent> events) {
        ui::Tick frame;
        frame.input.events = std::move(events);
        update_frame(app, frame);
        return frame;
    };
    {  // Ctrl shortcuts and the clipboard wait while the bubble is open.
        App app = drawing(false);
        run_action(app, Action::PickGlyph);
        const Look before = look_of(app);
        run(app, {press(ui::Key::Z, ctrl), ui::CutEvent{}, ui::PasteEvent{"ab"}});
        EXPECT_TRUE(look_of(app) == before);
        EXPECT_TRUE(app.glyph_bubble.open);
    }
    {  // Escape ends a stroke and nothing else: the selection stays.
        App app = drawing(false);
        core::tool_press(app.editor.session, 0, 30, 12);
        run(app, {press(ui::Key::Escape)});
        EXPECT_FALSE(app.editor.session.interaction);
        EXPECT_TRUE(app.editor.session.selection);
    }
    {  // Typing takes Enter, the arrows, Home, Backspace and Escape, in order.
        App app = drawing(false);
        core::Session& s = app.editor.session;
        core::set_tool(s, Tool::Text);
        core::place_text_cursor(s, 30, 12);
        app.editor.view.cursor.active = 1;  // the canvas keeps it on while typing
        run(app, {ui::TextEvent{"AB"}});
        run(app, {press(ui::Key::Enter)});
        run(app, {ui::TextEvent{"CD"}});
        EXPECT_EQ(s.typing.column, 32);
        EXPECT_EQ(s.typing.row, 13);
        run(app, {press(ui::Key::Left)});
        run(app, {press(ui::Key::Backspace)});  // erases the C
        EXPECT_EQ(s.typing.column, 30);
        run(app, {press(ui::Key::Right)});
        run(app, {press(ui::Key::Home)});
        EXPECT_EQ(s.typing.column, 30);
        run(app, {press(ui::Key::Up)});
        EXPECT_EQ(s.typing.row, 12);
        EXPECT_EQ(app.editor.view.cursor.held, no_key_button);  // Enter pressed nothing
        run(app, {press(ui::Key::Escape), ui::TextEvent{"x"}});
        EXPECT_FALSE(s.typing.active);
        EXPECT_EQ(s.tool, Tool::Text);
        const auto glyph_at = [&](std::int32_t x, std::int32_t y) {
            const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
            const auto cell = core::grid_cell(*cel, x, y);
            return cell && cell->glyph();
        };
        EXPECT_TRUE(glyph_at(30, 12));   // A
        EXPECT_TRUE(glyph_at(31, 12));   // B
        EXPECT_FALSE(glyph_at(30, 13));  // C, erased
        EXPECT_TRUE(glyph_at(31, 13));   // D, on the line below
        // The x after Escape is not typed over the A.
        const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
        EXPECT_EQ(core::grid_cell(*cel, 30, 12)->glyph()->id, core::glyph_of_character(*s.document.font, U'A'));
        // Ctrl+Z still undoes while typing: the C comes back.
        core::place_text_cursor(s, 40, 12);
        run(app, {press(ui::Key::Z, ctrl)});
        EXPECT_TRUE(glyph_at(30, 13));
    }
    {  // With the keyboard cursor active, its arrows and Enter are its own.
        App app = drawing(false);
        app.editor.view.cursor = KeyCursor{1, 10, 10, no_key_button};
        run(app, {press(ui::Key::Right), press(ui::Key::Enter)});
        EXPECT_EQ(app.editor.view.cursor.x, 11);
        EXPECT_EQ(app.editor.view.cursor.held, 0);  // the pencil is held down
    }
}

TEST(KeyOwners, EscapeDuringAResizeDragReachesTheHandlesAndKeepsThePasteAndTheSize) {
    App app = drawing(true);
    CanvasState& view = app.editor.view;
    const ui::Rect doc = *view.document_rect;
    view.resize_drag = {{doc.max.x + 9, 100}, 1, ResizeDragState::Dragging};
    ui::Tick frame;
    frame.input.events = {press(ui::Key::Escape)};
    update_frame(app, frame);
    ASSERT_TRUE(frame.has_key_press(ui::Key::Escape));  // left for the handles
    const ui::Point moved{doc.max.x + 9 + 5 * 8, 100};
    const HandleFrame handles{moved, view.resize_drag.press, true, false, frame.has_key_press(ui::Key::Escape)};
    drag_canvas_edge(handles, app.editor.session, view, doc, false);
    EXPECT_FALSE(view.size_preview);
    drag_canvas_edge(HandleFrame{moved, view.resize_drag.press, false, true, false}, app.editor.session, view, doc,
                     true);
    EXPECT_EQ(app.editor.session.document.width, 80u);
    ASSERT_TRUE(app.editor.session.floating);
    EXPECT_EQ(app.editor.session.floating->x, 20);
}

TEST(KeyOwners, DeselectWaitsWhileSomethingElseTakesEscape) {
    install_shortcuts({});
    App app = drawing(false);
    app.editor.view.resize_drag = {{650, 100}, 1, ResizeDragState::Dragging};
    ui::Tick frame;
    frame.input.events = {press(ui::Key::D, ctrl)};  // deselect's second key
    update_frame(app, frame);
    EXPECT_TRUE(app.editor.session.selection);
    app.editor.view.resize_drag = {};
    frame = ui::Tick{};
    frame.input.events = {press(ui::Key::D, ctrl)};
    update_frame(app, frame);
    EXPECT_FALSE(app.editor.session.selection);
}

TEST(KeyOwners, AFocusLeftBehindKeepsItsKeysAndTheEarliestOwnerWins) {
    ui::Tick frame;
    frame.input.events = {press(ui::Key::Left), press(ui::Key::Left, ctrl), press(ui::Key::Escape)};
    frame.claim({ui::KeyOwner::KeyCursor, "cursor", ui::takes::arrows | ui::takes::escape});
    frame.claim({ui::KeyOwner::TextField, "focus", ui::takes::arrows, ui::ClaimModifiers::NoCommand});
    frame.claim({ui::KeyOwner::Panel, "panel", ui::takes::escape});
    frame.claim({ui::KeyOwner::Panel, "second panel", ui::takes::escape});
    EXPECT_EQ(frame.owner_of(0)->name, "focus");
    EXPECT_EQ(frame.owner_of(1)->name, "cursor");
    EXPECT_EQ(frame.owner_of(2)->name, "panel");  // the first of the same owner
    EXPECT_TRUE(frame.escape_claimed());
    EXPECT_FALSE(frame.available_to(2, "cursor"));
    frame.consume(0);
    EXPECT_FALSE(frame.available_to(0, "focus"));
    EXPECT_EQ(frame.owner_of(7), nullptr);
}

TEST(KeyOwners, EveryWindowThatHoldsTheKeyboardCountsAsOpen) {
    App app = new_app();
    EXPECT_FALSE(any_window_open(app));
    app.workshop.open = true;
    EXPECT_EQ(open_keyboard_window(app), std::optional(workshop_claim));
    app.workshop.open = false;
    app.glyph_editor.new_glyph_open = true;
    EXPECT_TRUE(any_window_open(app));
    // Playback stops and the keyboard cursor and the bubble are off.
    app.timeline.playing = PlayClock{};
    app.editor.view.cursor.active = 1;
    app.glyph_bubble.open = true;
    ui::Tick frame;
    update_frame(app, frame);
    EXPECT_FALSE(app.timeline.playing);
    EXPECT_FALSE(app.editor.view.cursor.active);
    EXPECT_FALSE(app.glyph_bubble.open);
}

TEST(KeyOwners, AToolkitPopUpShownInTheLastPassHoldsTheKeyboard) {
    testing::HeadlessUi ui;
    EXPECT_FALSE(ui::toolkit_popup_open());
    ui.frame([] {
        ImGui::OpenPopup("menu");
        if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
    });
    ImGui::NewFrame();
    EXPECT_TRUE(ui::toolkit_popup_open());
    ImGui::EndFrame();
    ImGui::NewFrame();  // not drawn last pass: a left-over entry holds nothing
    EXPECT_FALSE(ui::toolkit_popup_open());
    ImGui::EndFrame();
}

// Copy, cut and paste are actions of the shortcut table like any other:
// their keys can be changed, and they go through the system clipboard.
TEST(KeyOwners, CopyCutAndPasteFollowTheirBindingsThroughTheSystemClipboard) {
    install_shortcuts({});
    App app = drawing(false);
    core::Session& s = app.editor.session;
    std::optional<std::string> system;
    const auto run = [&](std::vector<ui::InputEvent> events) {
        ui::Tick frame;
        frame.input.events = std::move(events);
        frame.input.read_clipboard = [&] { return system; };
        update_frame(app, frame);
        if (frame.output.clipboard_text) system = frame.output.clipboard_text;
        return frame;
    };
    run({press(ui::Key::C, ctrl)});
    ASSERT_TRUE(system);
    system = "xy";  // another program's text
    app.editor.view.cursor = KeyCursor{1, 50, 20, no_key_button};
    run({press(ui::Key::V, ctrl)});
    ASSERT_TRUE(s.floating);
    EXPECT_EQ(s.floating->x, 50);
    EXPECT_EQ(s.floating->content.width, 2u);  // the system's text, not the drawing's clip
    core::drop_floating_paste(s);

    assign_binding(Action::Copy, slot_a, Binding::key_binding(KeyCode::K, true));
    assign_binding(Action::Cut, slot_a, Binding::key_binding(KeyCode::L, true));
    system.reset();
    run({press(ui::Key::C, ctrl)});
    EXPECT_FALSE(system);  // Ctrl+C copies no more
    run({press(ui::Key::K, ctrl)});
    EXPECT_TRUE(system);
    core::set_selection(s, core::Region{{}, 2, 2, 4, 3});
    run({press(ui::Key::L, ctrl)});
    const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
    EXPECT_FALSE(core::grid_cell(*cel, 3, 3).value_or(core::Cell{}).background());  // cut
    // With no text on the system clipboard, paste takes the drawing's clip.
    system.reset();
    run({press(ui::Key::V, ctrl)});
    EXPECT_TRUE(s.floating);
    install_shortcuts({});
}

}  // namespace
}  // namespace quillmere::app
