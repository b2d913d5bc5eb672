// The glyph editor (strokes as undo steps, the use count, the pixel size,
// duplication) and the new-glyph window (the field's validity, creation and
// its refusals, closing).
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <string>
#include <thread>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/glyphs/glyph_editor/glyph_editor.hpp"
#include "quillmere_app/glyphs/glyph_editor/new_glyph.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::GlyphId;

// English texts for one test; the language setting is given back after.
struct InEnglish {
    InEnglish() { text::language_override = text::Language::English; }
    ~InEnglish() { text::language_override.reset(); }
    InEnglish(const InEnglish&) = delete;
    InEnglish& operator=(const InEnglish&) = delete;
};

// An 8 x 8 font: glyph 1 "A" (blank), glyph 2 "B" (blank), glyph 7 without a character.
core::FontHandle editor_font() {
    core::FontHandle font = *core::new_font(8, 8);
    EXPECT_TRUE(core::insert_font_glyph(font, 1, U'A', core::Bitmap(64, 0)));
    EXPECT_TRUE(core::insert_font_glyph(font, 2, U'B', core::Bitmap(64, 0)));
    EXPECT_TRUE(core::insert_font_glyph(font, 7, std::nullopt, core::Bitmap(64, 0)));
    return font;
}

core::CellEntry glyph_at(GlyphId id, std::int32_t x) {
    return core::CellEntry{core::Cell(core::CellGlyph{id, 0}, std::nullopt), x, 0};
}

core::Session editing(GlyphId glyph) {
    core::Session s = core::new_session(*core::new_document(6, 4, editor_font()));
    s.brush = {true, glyph, 0, std::nullopt};
    return s;
}

std::uint8_t pixel(const core::Session& s, GlyphId id, int x, int y) {
    return (*core::find_glyph(*s.document.font, id)->bitmap)[static_cast<std::size_t>(y * 8 + x)];
}

StrokeInput at(int x, int y, bool press_primary, bool primary_down, bool press_secondary = false,
               bool secondary_down = false) {
    StrokeInput in;
    in.grid_hovered = true;
    in.pressed = {press_primary, press_secondary};
    in.down = {primary_down, secondary_down};
    in.pixel = std::array<std::int32_t, 2>{x, y};
    return in;
}

TEST(GlyphEditor, AStrokeFromPressToReleaseIsOneUndoStep) {
    core::Session s = editing(1);
    GlyphEditorState state;
    glyph_editor_strokes(state, s, 1, at(0, 0, true, true));
    EXPECT_TRUE(s.interaction && std::holds_alternative<core::GlyphStroke>(*s.interaction));
    glyph_editor_strokes(state, s, 1, at(3, 0, false, true));  // the line from the last pixel
    glyph_editor_strokes(state, s, 1, at(3, 9000, false, true));  // far outside: clipped to the cell
    EXPECT_TRUE(s.undo.empty());
    glyph_editor_strokes(state, s, 1, at(3, 2, false, false));  // released
    EXPECT_FALSE(state.stroke_button);
    EXPECT_FALSE(s.interaction);
    ASSERT_EQ(s.undo.size(), 1u);
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(pixel(s, 1, x, 0), 1) << x;
    EXPECT_EQ(pixel(s, 1, 3, 7), 1);
    core::undo_step(s);
    EXPECT_EQ(pixel(s, 1, 0, 0), 0);
    EXPECT_EQ(pixel(s, 1, 3, 7), 0);

    // A press and a release in one frame: one pixel, one step; the secondary button erases.
    core::redo_step(s);
    glyph_editor_strokes(state, s, 1, at(1, 0, false, false, true, false));
    EXPECT_EQ(pixel(s, 1, 1, 0), 0);
    EXPECT_EQ(s.undo.size(), 2u);
    // A pixel that already has the value records nothing.
    glyph_editor_strokes(state, s, 1, at(1, 0, false, false, true, false));
    EXPECT_EQ(s.undo.size(), 2u);
}

TEST(GlyphEditor, APressOutsideTheGlyphOrOnAnAbsentOneChangesNothing) {
    core::Session s = editing(1);
    GlyphEditorState state;
    const std::uint64_t edits = s.edit_count;
    glyph_editor_strokes(state, s, 1, at(8, 0, true, true));  // beyond the cell
    EXPECT_EQ(state.stroke_button, std::optional<std::uint8_t>(ui::primary_button));
    EXPECT_FALSE(s.interaction);
    glyph_editor_strokes(state, s, 1, at(2, 2, false, true));  // its drag paints nothing
    glyph_editor_strokes(state, s, 1, at(2, 2, false, false));
    EXPECT_EQ(pixel(s, 1, 2, 2), 0);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_EQ(s.edit_count, edits);

    // A brush glyph the font does not hold is not edited at all.
    s.brush.glyph = 42;
    EXPECT_EQ(edited_glyph(s), std::nullopt);
    s.brush = {false, 1, 0, std::nullopt};
    EXPECT_EQ(edited_glyph(s), std::nullopt);
}

TEST(GlyphEditor, AnotherButtonOrAnotherGlyphEndsTheStroke) {
    core::Session s = editing(1);
    GlyphEditorState state;
    glyph_editor_strokes(state, s, 1, at(0, 0, true, true));
    // The other button pressed while the first is held: a new stroke with its value.
    glyph_editor_strokes(state, s, 1, at(0, 0, false, true, true, true));
    EXPECT_EQ(state.stroke_button, std::optional<std::uint8_t>(ui::secondary_button));
    EXPECT_EQ(s.undo.size(), 1u);  // the first stroke closed
    EXPECT_EQ(pixel(s, 1, 0, 0), 0);
    glyph_editor_strokes(state, s, 1, at(0, 0, false, false, false, true));  // releasing the first ends nothing
    EXPECT_TRUE(s.interaction.has_value());
    // The brush glyph changes during the stroke: it ends as one step at the next pass.
    glyph_editor_strokes(state, s, 2, at(5, 5, false, false, false, true));
    EXPECT_FALSE(s.interaction);
    EXPECT_FALSE(state.stroke_button);
    EXPECT_EQ(s.undo.size(), 2u);
    EXPECT_EQ(pixel(s, 2, 5, 5), 0);
}

TEST(GlyphEditor, TheUseCountFollowsTheEditsAfterTheFirstCount) {
    core::Session s = editing(1);
    GlyphEditorState state;
    const auto uses = [&](GlyphId id) { return glyph_use_count(state, s, id, nullptr).value_or(999); };
    ASSERT_TRUE(core::apply_edit(s, core::SetCells{0, 0, {glyph_at(1, 0), glyph_at(1, 1), glyph_at(2, 2)}}));
    EXPECT_EQ(uses(1), 2u);
    EXPECT_TRUE(s.glyph_uses.has_value());
    EXPECT_FALSE(state.counting) << "a small drawing is counted at once";
    EXPECT_EQ(uses(2), 1u);  // another glyph: no new count
    ASSERT_TRUE(core::apply_edit(s, core::SetCells{0, 0, {glyph_at(1, 2), glyph_at(1, 3)}}));
    EXPECT_EQ(uses(1), 4u);
    EXPECT_EQ(uses(2), 0u);
    ASSERT_EQ(core::undo_step(s), core::HistoryStep::Stepped);
    EXPECT_EQ(uses(1), 2u);
    EXPECT_EQ(uses(2), 1u);

    const InEnglish english;
    EXPECT_EQ(glyph_uses_text(1), "1 uses");
    EXPECT_EQ(glyph_name_line(*core::find_glyph(*s.document.font, 1)), "A \u00b7 U+0041");
    EXPECT_EQ(glyph_name_line(*core::find_glyph(*s.document.font, 7)), "#7");
    const core::Glyph wide{core::SharedBitmap(core::Bitmap(64, 0)), 9, U'\U0001F600'};
    EXPECT_EQ(glyph_name_line(wide), "\U0001F600 \u00b7 U+1F600");
    text::language_override = text::Language::French;
    EXPECT_EQ(glyph_uses_text(1), "1 utilisation");
    EXPECT_EQ(glyph_uses_text(2), "2 utilisations");
}

// A large drawing is counted on a worker thread: no count until it is in,
// and edits made meanwhile are in the count it gives.
TEST(GlyphEditor, ALargeDrawingIsCountedOnAWorker) {
    core::Session s = editing(1);
    ASSERT_TRUE(core::apply_edit(s, core::SetCells{0, 0, {glyph_at(1, 0), glyph_at(2, 1)}}));
    GlyphEditorState state;
    state.count_on_worker = 4;  // fewer cells than the drawing's
    EXPECT_FALSE(glyph_use_count(state, s, 1, nullptr));
    ASSERT_TRUE(state.counting);
    ASSERT_TRUE(core::apply_edit(s, core::SetCells{0, 0, {glyph_at(1, 1), glyph_at(1, 2)}}));
    // However busy the machine, the worker ends: poll until it has.
    std::optional<std::uint64_t> count;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!count && std::chrono::steady_clock::now() < give_up) {
        count = glyph_use_count(state, s, 1, nullptr);
        if (!count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(count.value_or(0), 3u);
    EXPECT_EQ(glyph_use_count(state, s, 2, nullptr).value_or(99), 0u);
    EXPECT_FALSE(state.counting);
    // Counted once: later edits follow without another count.
    ASSERT_TRUE(core::apply_edit(s, core::SetCells{0, 0, {glyph_at(2, 5)}}));
    EXPECT_EQ(glyph_use_count(state, s, 2, nullptr).value_or(99), 1u);
    EXPECT_FALSE(state.counting);
}

TEST(GlyphEditor, PixelSize) {
    struct Case {
        float allowance;
        ui::Size available;
        std::uint32_t cw, ch;
        std::int32_t p;
    };
    const Case cases[] = {
        {100, {800, 500}, 64, 64, 3},  // the height term 240 / 64 = 3.75
        {100, {800, 40}, 8, 8, 8},     // a low area still allows 64 points
        {100, {150, 300}, 8, 8, 5},    // width: (150 - 100 - 10) / 8
        {300, {150, 300}, 8, 8, 1},    // never below 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyph_pixel_size(c.allowance, 10, c.available, c.cw, c.ch), c.p) << c.available.height;
    EXPECT_EQ(pixel_under({15.5f, -0.5f}, {10, 0}, 5), (std::array<std::int32_t, 2>{1, -1}));
}

TEST(GlyphEditor, DuplicateMakesTheCopyTheBrushGlyphOrSaysWhyNot) {
    core::Session s = editing(1);
    GlyphEditorState state;
    duplicate_brush_glyph(state, s, 1);
    ASSERT_TRUE(s.brush.has_glyph);
    const GlyphId copy = s.brush.glyph;
    EXPECT_NE(copy, 1u);
    EXPECT_EQ(core::find_glyph(*s.document.font, copy)->character, std::nullopt);
    EXPECT_EQ(s.recent_glyphs.front(), copy);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_FALSE(state.message);

    const InEnglish english;
    duplicate_brush_glyph(state, s, 42);
    EXPECT_EQ(state.message, std::optional<std::string>("unknown glyph 42"));
    EXPECT_EQ(s.brush.glyph, copy);  // the brush keeps its glyph
    open_new_glyph_window(state);  // "New glyph" clears it
    EXPECT_FALSE(state.message);
    EXPECT_TRUE(state.new_glyph_open);
}

TEST(GlyphEditorUi, PressAndReleaseOverTheGridIsOneStep) {
    testing::HeadlessUi ui;
    core::Session s = editing(1);
    GlyphEditorState state;
    ui::Tick frame;
    const auto pass = [&] {
        ui.frame([&] { show_glyph_editor(state, frame, s); });
        return 0;
    };
    pass();
    ImGuiWindow* test = ImGui::FindWindowByName("test");
    ASSERT_NE(test, nullptr);
    const ImVec2 origin = test->ContentRegionRect.Min;  // the grid's top-left
    testing::click_at(ui, origin.x + 1, origin.y + 1, pass);
    EXPECT_EQ(pixel(s, 1, 0, 0), 1);
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_FALSE(s.interaction);

    // The brush drops its glyph in the middle of a stroke: the stroke is
    // closed at once rather than left open with its record.
    ui.pointer(origin.x + 45, origin.y + 1);  // the next pixel along
    ImGui::GetIO().MouseDown[0] = true;
    pass();
    ASSERT_TRUE(s.interaction.has_value());
    s.brush.has_glyph = false;
    pass();
    EXPECT_FALSE(s.interaction);
    EXPECT_FALSE(state.stroke_button);
    EXPECT_EQ(s.undo.size(), 2u);
    ImGui::GetIO().MouseDown[0] = false;
    pass();
}

TEST(NewGlyph, TheFieldTakesOneUnassignedPrintableCharacterOrNone) {
    const core::FontHandle font = editor_font();
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"c", true},
        {"\u00e9", true},       // precomposed: one character
        {"e\u0301", false},     // e and a combining accent: two
        {"cd", false},
        {"A", false},           // the font has it
        {"\u200b", false},      // zero-width space
        {"\u0301", false},      // a lone combining accent
        {"\x07", false},
    };
    for (const Case& c : cases) EXPECT_EQ(new_glyph_text_valid(c.text, *font), c.valid) << c.text;
}

TEST(NewGlyph, CreatingAddsABlankBrushGlyphAsOneStep) {
    core::Session s = editing(1);
    GlyphEditorState state;
    state.character_text = "";
    ASSERT_TRUE(create_new_glyph(state, s));
    const GlyphId made = s.brush.glyph;
    const core::Glyph* glyph = core::find_glyph(*s.document.font, made);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->character, std::nullopt);
    EXPECT_EQ(s.recent_glyphs.front(), made);
    EXPECT_EQ(s.undo.size(), 1u);
    state.character_text = "z";
    ASSERT_TRUE(create_new_glyph(state, s));
    EXPECT_EQ(core::find_glyph(*s.document.font, s.brush.glyph)->character, std::optional<char32_t>(U'z'));
    core::undo_step(s);
    core::undo_step(s);
    EXPECT_FALSE(core::has_glyph(*s.document.font, made));
}

TEST(NewGlyph, AFullFontIsRefusedWithItsMessage) {
    const InEnglish english;
    core::FontHandle font = *core::new_font(1, 1);
    for (std::size_t i = 0; i < core::max_font_glyphs; ++i)
        ASSERT_TRUE(core::insert_font_glyph(font, static_cast<GlyphId>(i), std::nullopt, core::Bitmap{0}));
    core::Session s = core::new_session(*core::new_document(2, 2, font));
    s.brush.has_glyph = false;
    GlyphEditorState state;
    state.new_glyph_open = true;
    EXPECT_FALSE(create_new_glyph(state, s));
    EXPECT_EQ(state.message, std::optional<std::string>("a font holds at most 65536 glyphs"));
    EXPECT_EQ(s.document.font->glyphs.size(), core::max_font_glyphs);
    EXPECT_TRUE(s.undo.empty());
    EXPECT_FALSE(s.brush.has_glyph);
}

TEST(NewGlyphUi, EscapeOrABackdropClickClosesKeepingTheField) {
    testing::HeadlessUi ui;
    core::Session s = editing(1);
    GlyphEditorState state;
    open_new_glyph_window(state);
    state.character_text = "q";
    ui::Tick frame;
    const auto pass = [&] {
        ui.frame([&] { show_new_glyph_window(state, frame, s); });
        return 0;
    };
    pass();
    pass();
    EXPECT_TRUE(state.new_glyph_open);
    frame.input.events = {ui::KeyEvent{ui::Key::Escape, ui::Key::Escape, true, false, {}}};
    pass();
    EXPECT_FALSE(state.new_glyph_open);
    EXPECT_TRUE(frame.is_consumed(0));
    EXPECT_EQ(state.character_text, "q");

    frame = ui::Tick{};
    state.new_glyph_open = true;
    pass();
    pass();
    testing::click_at(ui, 5, 5, pass);
    EXPECT_FALSE(state.new_glyph_open);
    EXPECT_EQ(s.document.font->glyphs.size(), 3u);  // nothing created
}

}  // namespace
}  // namespace quillmere::app
