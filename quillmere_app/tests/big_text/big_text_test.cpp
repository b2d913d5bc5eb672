/*
 * Drives the big text window from request to result: the anchor set in the session is the request,
 * following it opens the window, and redoing turns the window's text and font into a floating
 * paste. Placing hands that paste to the select tool, while cancelling drops it. Most tests call
 * these steps directly on a window and session that belong to one App; the last runs whole frames
 * through a headless toolkit.
 */
#include <gtest/gtest.h>

#include "quillmere_app/big_text/big_text.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_core/session/big_text.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_io/figlet_fonts.hpp"

namespace quillmere::app {
namespace {

// The two references point into this object's own app, so app must stay declared before them, and
// a moved BigText would still refer to the app of the old one.
struct BigText {
    App app = new_app();
    BigTextWindow& window = app.big_text;
    core::Session& s = app.editor.session;
    // The text tool pressed at a cell in its big-letter or big-pixel mode.
    explicit BigText(core::TextMode mode = core::TextMode::BigLetters) {
        // This leaves only the request in big_text_point; the window stays closed until a test
        // follows it.
        s.text_mode = mode;
        core::place_big_text_anchor(s, core::CellPos{3, 2});
    }
    std::size_t glyph_cells() const {
        std::size_t n = 0;
        for (const core::Grid& cel : s.document.cels)
            for (const core::Cell& cell : cel.cells()) n += cell.glyph().has_value();
        return n;
    }
};

TEST(BigTextWindow, EveryBuiltInFontPlacesItsLettersAsOneUndoStep) {
    for (std::size_t font = 0; font < io::builtin_figlet_fonts().size(); ++font) {
        BigText b;
        ASSERT_TRUE(follow_big_text_request(b.window, b.s));
        b.window.font_index = font;
        b.window.text = "Hi 7";
        redo_big_text(b.window, b.s);
        ASSERT_TRUE(b.s.floating) << io::builtin_figlet_fonts()[font].display_name;
        // Counted with the letters already floating, so the checks below show that placing adds no
        // undo step and setting down adds exactly one.
        const std::size_t before = b.s.undo.size();
        place_big_text_letters(b.window, b.s);
        EXPECT_FALSE(b.window.open);
        EXPECT_EQ(b.s.tool, core::Tool::Select);
        ASSERT_TRUE(b.s.floating);  // the select tool sets them down
        EXPECT_EQ(b.s.undo.size(), before);
        core::set_floating_down(b.s);
        EXPECT_EQ(b.s.undo.size(), before + 1) << io::builtin_figlet_fonts()[font].display_name;
        // "Hi 7" is four characters, so more than four glyph cells means the letters were drawn
        // large, not typed one to a cell.
        EXPECT_GT(b.glyph_cells(), 4u) << io::builtin_figlet_fonts()[font].display_name;
    }
}

TEST(BigTextWindow, OpeningWaitsForAToolStrokeAndStartsEmpty) {
    BigText b(core::TextMode::BigPixels);
    // The refused request is kept: once the stroke ends, the same call opens the window without a
    // new anchor.
    b.s.interaction = core::ToolStroke{};
    EXPECT_FALSE(follow_big_text_request(b.window, b.s));
    EXPECT_FALSE(b.window.open);
    b.s.interaction.reset();
    // Stale values from an earlier use; opening must clear the text and put the full block back.
    b.window.text = "left over";
    b.window.pixel_char = "x";
    ASSERT_TRUE(follow_big_text_request(b.window, b.s));
    EXPECT_TRUE(b.window.text.empty());
    EXPECT_EQ(b.window.pixel_char, "█");
    EXPECT_TRUE(b.window.focus_pending);
    ASSERT_TRUE(b.window.fonts);
    EXPECT_EQ(b.window.fonts->size(), 18u);
    EXPECT_EQ(b.window.previews.size(), 18u);
    // The request withdrawn elsewhere closes it.
    b.s.big_text_point.reset();
    EXPECT_FALSE(follow_big_text_request(b.window, b.s));
    EXPECT_FALSE(b.window.open);
}

TEST(BigTextWindow, ThePixelFieldKeepsItsLastCharacter) {
    EXPECT_EQ(last_pixel_character("xyz"), "z");
    // The trailing space is skipped and the three UTF-8 bytes of the shade character stay
    // together.
    EXPECT_EQ(last_pixel_character("▒ "), "▒");
    EXPECT_EQ(last_pixel_character("  \t"), "");
    EXPECT_EQ(last_pixel_character(""), "");
    BigText b(core::TextMode::BigPixels);
    follow_big_text_request(b.window, b.s);
    edit_pixel_character(b.window, b.s, "ab");
    EXPECT_EQ(b.window.pixel_char, "b");
    EXPECT_EQ(b.s.big_pixel_glyph, static_cast<std::uint32_t>(U'b'));
    edit_pixel_character(b.window, b.s, "  ");
    EXPECT_EQ(b.window.pixel_char, "");
    // An emptied field stays empty, yet the ink falls back to the full block.
    EXPECT_EQ(core::big_pixel_ink_glyph(b.s), U'\u2588');
}

TEST(BigTextWindow, LettersAreRedoneOnlyWhenSomethingChanged) {
    BigText b;
    follow_big_text_request(b.window, b.s);
    b.window.text = "A";
    redo_big_text(b.window, b.s);
    // The revision tells whether the paste was made anew: equal after a redo means the work was
    // skipped, greater means it was done.
    const std::uint64_t floated = b.s.floating_revision;
    redo_big_text(b.window, b.s);
    EXPECT_EQ(b.s.floating_revision, floated);
    b.window.font_index = 2;
    redo_big_text(b.window, b.s);
    EXPECT_GT(b.s.floating_revision, floated);
    // Big pixels of the same text: another shape.
    const auto letters = b.s.floating->content.width;
    // Text and font stay as they were, so the mode alone has to count as a change.
    b.s.text_mode = core::TextMode::BigPixels;
    redo_big_text(b.window, b.s);
    ASSERT_TRUE(b.s.floating);
    EXPECT_NE(b.s.floating->content.width, letters);
}

TEST(BigTextWindow, CancelDropsTheLettersAndPlacingNothingKeepsTheTool) {
    BigText b;
    follow_big_text_request(b.window, b.s);
    b.window.text = "Gone";
    redo_big_text(b.window, b.s);
    ASSERT_TRUE(b.s.floating);
    cancel_big_text(b.window, b.s);
    EXPECT_FALSE(b.s.floating);
    EXPECT_FALSE(b.s.big_text_point);
    EXPECT_FALSE(b.window.open);
    EXPECT_TRUE(b.s.undo.empty());

    BigText empty;
    // Set explicitly so the check below can tell an unchanged tool from the switch to Select that
    // placing real letters makes.
    empty.s.tool = core::Tool::Text;
    follow_big_text_request(empty.window, empty.s);
    redo_big_text(empty.window, empty.s);
    EXPECT_FALSE(empty.s.floating);
    place_big_text_letters(empty.window, empty.s);
    EXPECT_EQ(empty.s.tool, core::Tool::Text);
    EXPECT_FALSE(empty.s.big_text_point);
}

TEST(BigTextWindow, TheWindowFollowsItsKeysInTheToolkit) {
    testing::HeadlessUi ui;
    BigText b;
    b.window.area = ui::Rect{{500, 40}, {800, 580}};
    const auto frame = [&](std::vector<ui::InputEvent> events) {
        ui::Tick f;
        f.input.events = std::move(events);
        ui.frame([&] { big_text_window(b.window, f, b.app); });
        return f;
    };
    frame({});
    ASSERT_TRUE(b.window.open);
    frame({});
    ui.type("Hey");
    frame({});
    frame({});
    EXPECT_EQ(b.window.text, "Hey");
    ASSERT_TRUE(b.s.floating);
    // The letters start at the anchor's column, the 3 of CellPos{3, 2}.
    EXPECT_EQ(b.s.floating->x, 3);
    // The text field has the focus: Enter is a new line, Escape cancels.
    ui::KeyEvent escape;
    escape.key = escape.physical = ui::Key::Escape;
    frame({escape});
    EXPECT_FALSE(b.window.open);
    EXPECT_FALSE(b.s.floating);

    // A window too small to be drawn keeps the request and its letters waiting.
    core::place_big_text_anchor(b.s, core::CellPos{0, 0});
    // Only 18 points wide, from 500 to 518, where it was 300 before. The request still opens the
    // window, but the Escape sent in the same frame does not cancel it.
    b.window.area = ui::Rect{{500, 40}, {518, 580}};
    frame({escape});
    EXPECT_TRUE(b.window.open);
    EXPECT_TRUE(b.s.big_text_point);
}

}  // namespace
}  // namespace quillmere::app
