// The glyph bubble (typed characters, arrows, Enter, Escape, scrolling) and
// the glyph window (its toggle, keys and closing rules).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/glyphs/glyph_bubble.hpp"
#include "quillmere_app/glyphs/glyph_window.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/text.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::GlyphId;

// `count` 1 x 1 glyphs, ids from 1; glyph i stands for the character 'a' + i
// while that is a letter.
core::FontHandle font_of(std::size_t count) {
    core::FontHandle font = *core::new_font(1, 1);
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<char32_t> c;
        // Glyphs from the 27th on have no character: arrows can reach them, typing cannot. For i =
        // 1 the glyph has id 2 and stands for 'b'.
        if (i < 26) c = static_cast<char32_t>(U'a' + i);
        EXPECT_TRUE(core::insert_font_glyph(font, static_cast<GlyphId>(i + 1), c, core::Bitmap{1}));
    }
    return font;
}

core::Session session_with(core::FontHandle font) {
    core::Session s = core::new_session(*core::new_document(4, 4, std::move(font)));
    // With an empty brush the bubble opens without a highlight, and a glyph found in the brush
    // later must come from a pick.
    s.brush.has_glyph = false;
    return s;
}

ui::InputEvent key(ui::Key k, ui::Modifiers m = {}) { return ui::KeyEvent{k, k, true, false, m}; }
ui::InputEvent typed(std::string text) { return ui::TextEvent{std::move(text)}; }

// The first highlight is taken from the session's brush, so a test has to set the brush before it
// calls this.
GlyphBubbleState opened(const core::Session& s) {
    GlyphBubbleState state;
    open_glyph_bubble(state, s);
    return state;
}

TEST(GlyphBubble, TypingPicksTheGlyphOfTheCharacterOrNamesTheMissingOne) {
    core::Session s = session_with(font_of(3));
    ui::Tick frame;
    GlyphBubbleState state = opened(s);
    // The hex escape ends before the z, so the first event is a control character and a z, neither
    // of them in a font of a, b and c. Then "b" picks glyph 2 and closes the bubble. Escape in the
    // same frame is still taken, so nothing else acts on it, while the "c" after it is left for
    // others.
    frame.input.events = {typed("\x01z"), typed("b"), key(ui::Key::Escape), typed("c")};
    run_glyph_bubble_keys(state, frame, s);
    EXPECT_FALSE(state.open);
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 2u);
    EXPECT_EQ(s.recent_glyphs, (std::vector<GlyphId>{2}));
    // What the bubble read is taken from the frame, and so is the Escape after it.
    EXPECT_TRUE(frame.is_consumed(0));
    EXPECT_TRUE(frame.is_consumed(1));
    EXPECT_TRUE(frame.is_consumed(2));
    EXPECT_FALSE(frame.is_consumed(3));

    state = opened(s);
    // This call works on bare events, without a frame to mark. Both characters are missing, so
    // nothing is chosen and the bubble stays open with the last one named.
    EXPECT_FALSE(glyph_bubble_input(state, std::vector{typed("xy")}, *s.document.font, 16));
    EXPECT_TRUE(state.open);
    EXPECT_EQ(state.missing_char, std::optional<char32_t>(U'y'));  // the last of the frame
    // Escape returns an empty result just as a missing character does; only state.open tells the
    // two apart.
    EXPECT_EQ(glyph_bubble_input(state, std::vector{key(ui::Key::Escape)}, *s.document.font, 16), std::nullopt);
    EXPECT_FALSE(state.open);
}

TEST(GlyphBubble, ArrowsMoveTheHighlightWithinTheFont) {
    core::Session s = session_with(font_of(40));
    const core::Font& font = *s.document.font;
    GlyphBubbleState state = opened(s);  // no brush glyph: nothing highlighted
    EXPECT_EQ(state.highlight, std::nullopt);
    const auto press = [&](ui::InputEvent e) { return glyph_bubble_input(state, std::vector{e}, font, 16); };
    press(key(ui::Key::Down));  // the first arrow highlights the first glyph
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(1));
    // On the first glyph Left and Up have nowhere to go, and neither wraps round to the end.
    press(key(ui::Key::Left));
    press(key(ui::Key::Up));
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(1));
    press(key(ui::Key::Down, ui::Modifiers{false, true, false, false, true}));  // Ctrl: ignored
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(1));
    // Down adds the 16 columns given as the last argument: 1, 17, 33. The next would be 49, past
    // the 40 glyphs, so the highlight stays instead of jumping to the last. Right goes one at a
    // time, reaches 40 after seven of the ten presses and stops.
    press(key(ui::Key::Down));
    press(key(ui::Key::Down));
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(33));
    press(key(ui::Key::Down));  // nothing 16 further
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(33));
    for (int i = 0; i < 10; ++i) press(key(ui::Key::Right));
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(40));  // stops on the last
    EXPECT_EQ(press(key(ui::Key::Enter)), std::optional<GlyphId>(40));
    EXPECT_FALSE(state.open);

    // A highlight the font lost: Enter does nothing, an arrow restarts at the first glyph.
    state = opened(s);
    state.highlight = 999;
    EXPECT_EQ(press(key(ui::Key::Enter)), std::nullopt);
    EXPECT_TRUE(state.open);
    press(key(ui::Key::Right));
    EXPECT_EQ(state.highlight, std::optional<GlyphId>(1));
}

TEST(GlyphBubble, ScrollingKeepsTheHighlightInSixRows) {
    core::Session s = session_with(font_of(300));
    s.brush = {true, 201, 0, std::nullopt};  // position 200, row 12
    GlyphBubbleState state = opened(s);
    // A position divided by 16 gives the row, 200 / 16 = 12, and settling puts three rows above
    // it: 12 - 3 = 9.
    settle_bubble_scroll(state, *s.document.font);
    EXPECT_EQ(state.top_row, 9u);  // the fourth visible row
    state.highlight = 1;
    state.top_row = 0;
    const auto down = std::vector{key(ui::Key::Down)};
    // Five presses go from row 0 to row 5, the last of the visible rows 0 to 5. The sixth reaches
    // row 6, and the top moves only as far as needed, to 1.
    for (int i = 0; i < 5; ++i) glyph_bubble_input(state, down, *s.document.font, 16);
    EXPECT_EQ(state.top_row, 0u);  // row 5: the sixth
    glyph_bubble_input(state, down, *s.document.font, 16);
    EXPECT_EQ(state.top_row, 1u);  // one row further
    EXPECT_TRUE(state.scroll_request);

    // Each row takes 22 points, less 2 at the end since no gap follows the last. 40 glyphs fill
    // three rows, 64 points; 300 would need 19 but are held to six, 130 points. An empty font
    // gives 0, not -2.
    EXPECT_FLOAT_EQ(glyph_bubble_list_height(0), 0.0f);
    EXPECT_FLOAT_EQ(glyph_bubble_list_height(40), 22 * 3 - 2);  // fewer than six rows: exactly them
    EXPECT_FLOAT_EQ(glyph_bubble_list_height(300), 22 * 6 - 2);
}

TEST(GlyphBubble, APressOutsideClosesItWithoutAChoice) {
    testing::HeadlessUi ui;
    core::Session s = session_with(font_of(20));
    GlyphCache cache;
    GlyphBubbleState state = opened(s);
    const ui::Rect row{{20, 400}, {180, 440}};
    const auto pass = [&] {
        ui.frame([&] { show_glyph_bubble(state, row, s.document.font, cache, GlyphPass{}); });
        return 0;
    };
    pass();
    pass();  // placed by its bottom once its size is known
    ImGuiWindow* bubble = ImGui::FindWindowByName("glyph_bubble");
    ASSERT_NE(bubble, nullptr);
    EXPECT_NEAR(bubble->Pos.x, 20, 0.5);
    EXPECT_NEAR(bubble->Pos.y + bubble->Size.y, 394, 0.5);  // its bottom 6 points above the row
    testing::click_at(ui, bubble->Pos.x + 10, bubble->Pos.y + 30, pass);  // inside: stays
    EXPECT_TRUE(state.open);
    // This point lies outside both the bubble and the row it is attached to, so the press closes
    // the bubble and the brush stays empty.
    testing::click_at(ui, 700, 500, pass);  // on the canvas
    EXPECT_FALSE(state.open);
    EXPECT_FALSE(s.brush.has_glyph);
}

TEST(GlyphWindow, TheButtonTogglesTheActionOnlyOpens) {
    App app = new_app();
    GlyphWindowState& window = app.glyph_window;
    // A leftover cursor, put there to show that opening clears what the keys had done before.
    window.key_state.cursor = 3;
    app.colour_column.glyph_button_clicked = true;
    // The request is true where it opened the window and false further down, where the window was
    // open already. Taking it also clears the click, so one press cannot flip the window twice.
    EXPECT_TRUE(take_glyph_window_request(window, app.colour_column));
    EXPECT_TRUE(window.open);
    EXPECT_FALSE(app.colour_column.glyph_button_clicked);
    EXPECT_EQ(window.key_state.cursor, std::nullopt);  // emptied at the flip
    // The column keeps its own copy of the open state. show_glyph_window updates that copy, but it
    // does not run here, so the test keeps it in step by hand.
    app.colour_column.glyph_window_open = true;
    run_action(app, Action::GlyphWindow);  // already open: left open
    EXPECT_FALSE(take_glyph_window_request(window, app.colour_column));
    EXPECT_TRUE(window.open);
    app.colour_column.glyph_button_clicked = true;  // the button again
    take_glyph_window_request(window, app.colour_column);
    EXPECT_FALSE(window.open);
    app.colour_column.glyph_window_open = false;
    run_action(app, Action::GlyphWindow);
    EXPECT_TRUE(take_glyph_window_request(window, app.colour_column));
    EXPECT_TRUE(window.open);

    // pick-glyph opens the bubble on the brush glyph.
    app.editor.session.brush = {true, 4, 0, std::nullopt};
    run_action(app, Action::PickGlyph);
    EXPECT_TRUE(app.glyph_bubble.open);
    EXPECT_EQ(app.glyph_bubble.highlight, std::optional<GlyphId>(4));
}

TEST(GlyphFloats, TheFrameUpdateHandsTheBubbleItsKeysAndClosesBothBehindOtherWindows) {
    App app = new_app();
    core::Session& s = app.editor.session;
    s.brush.has_glyph = false;
    run_action(app, Action::PickGlyph);
    // The text tool is typing: the character that picks a glyph is not typed too.
    core::set_tool(s, core::Tool::Text);
    // An active text cursor makes the text tool want the same "A" that the bubble is waiting for,
    // which puts the order inside update_frame to the test.
    core::place_text_cursor(s, 0, 0);
    ASSERT_TRUE(s.typing.active);
    ui::Tick frame;
    frame.input.events = {typed("A")};
    update_frame(app, frame);
    const auto a = core::glyph_of_character(*s.document.font, U'A');
    ASSERT_TRUE(a);
    EXPECT_FALSE(app.glyph_bubble.open);
    EXPECT_EQ(s.brush.glyph, *a);
    EXPECT_EQ(s.recent_glyphs.front(), *a);
    const core::Grid* cel = core::cel_at(s.document, s.current_layer, s.current_frame);
    ASSERT_NE(cel, nullptr);
    const auto cell = core::grid_cell(*cel, 0, 0);
    // Having no cell and having a cell without a glyph both count as untouched; a typed "A" would
    // have left its glyph in cell 0, 0.
    EXPECT_TRUE(!cell || !cell->glyph());

    // Another window that takes the column closes the window and the bubble.
    run_action(app, Action::PickGlyph);
    app.glyph_window.open = true;
    app.glyph_editor.new_glyph_open = true;
    ui::Tick next;
    // The Tick is empty, so the closing follows from the other window being open and not from a
    // key.
    update_frame(app, next);
    EXPECT_FALSE(app.glyph_bubble.open);
    EXPECT_FALSE(app.glyph_window.open);
}

TEST(GlyphWindow, ArrowsAndEnterWithoutModifiersGoToItsGrid) {
    GlyphWindowState window;
    ui::Tick frame;
    // Left and the plain Enter go to the grid, Enter as Choose. The Down with a modifier and the
    // letter stay unconsumed for other handlers, and the queue keeps the order of the events.
    frame.input.events = {key(ui::Key::Left), key(ui::Key::Down, ui::Modifiers{false, false, true, false, false}),
                          key(ui::Key::Enter), key(ui::Key::A)};
    queue_glyph_window_keys(window, frame);  // closed: nothing taken
    EXPECT_TRUE(window.key_state.queue.empty());
    window.open = true;
    queue_glyph_window_keys(window, frame);
    EXPECT_EQ(window.key_state.queue, (std::vector<GridKey>{GridKey::Left, GridKey::Choose}));
    EXPECT_TRUE(frame.is_consumed(0));
    EXPECT_FALSE(frame.is_consumed(1));
    EXPECT_TRUE(frame.is_consumed(2));
    EXPECT_FALSE(frame.is_consumed(3));
}

TEST(GlyphWindow, ClosingRulesInTheirOrder) {
    const ui::Rect window{{100, 100}, {400, 420}};
    const ui::Rect button{{20, 100}, {84, 164}};
    struct Case {
        bool pressed;
        std::optional<ui::Point> pointer;
        bool escape, double_clicked;
        WindowClose expected;
    };
    // The window covers x 100 to 400 and y 100 to 420. The first case meets all three reasons at
    // once, and the press outside wins over Escape, which in turn comes before the double click. A
    // press on the button must not close the window, or the button's own toggle would open it
    // again. Without a pointer a press cannot be placed, so the double click decides.
    const Case cases[] = {
        {true, ui::Point{600, 300}, true, true, WindowClose::PressOutside},
        {true, ui::Point{50, 120}, false, false, WindowClose::Stay},  // the button is not outside
        {true, ui::Point{200, 200}, true, false, WindowClose::Escape},
        {true, std::nullopt, false, true, WindowClose::DoubleClick},  // no known pointer
        {false, ui::Point{600, 300}, false, false, WindowClose::Stay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyph_window_close(c.pressed, c.pointer, window, button, c.escape, c.double_clicked), c.expected);
}

TEST(GlyphWindowUi, EscapeClosesTheWindowAndIsTaken) {
    testing::HeadlessUi ui;
    core::Session s = session_with(font_of(10));
    GlyphCache cache;
    ColorColumnState column;
    column.glyph_button_rect = ui::Rect{{10, 10}, {74, 74}};
    GlyphWindowState window;
    // Set as a click on the button would set it; show_glyph_window takes the request itself and
    // opens the window within the same frame.
    column.glyph_button_clicked = true;
    ui::Tick frame;
    ui.frame([&] { show_glyph_window(window, frame, s, 1, cache, GlyphPass{}, column); });
    EXPECT_TRUE(window.open);
    EXPECT_TRUE(column.glyph_window_open);
    // A delay of 0 asks for another frame at once, now that the window has just opened.
    EXPECT_EQ(frame.output.repaint_after, std::optional<double>(0));
    ImGuiWindow* shown = ImGui::FindWindowByName("glyph_window");
    ASSERT_NE(shown, nullptr);
    // The button ends at x 74, and 74 + 6 = 80.
    EXPECT_NEAR(shown->Pos.x, 80, 0.5);  // 6 points right of the button, level with its top
    EXPECT_NEAR(shown->Pos.y, 10, 0.5);
    ui::Tick escape;
    escape.input.events = {key(ui::Key::Escape)};
    ui.frame([&] { show_glyph_window(window, escape, s, 1, cache, GlyphPass{}, column); });
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(column.glyph_window_open);
    // Taking Escape keeps later handlers in the same frame from closing something else with it.
    EXPECT_TRUE(escape.is_consumed(0));
}

}  // namespace
}  // namespace quillmere::app
