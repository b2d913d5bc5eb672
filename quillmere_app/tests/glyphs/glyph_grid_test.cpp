// The glyph grid and the glyph painting: zoom bounds, tabs, cells and the
// choice of the brush glyph, the exact scaling of a painted glyph, and the
// grid driven through a headless ImGui frame.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/glyphs/painting.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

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

// An 8 x 8 font: the characters given, ids from 1, each with one inked pixel;
// `blank` characters get no ink; `symbols` glyphs without a character follow.
core::FontHandle font_of(std::u32string characters, std::u32string blank = {}, int symbols = 0) {
    core::FontHandle font = *core::new_font(8, 8);
    GlyphId id = 1;
    for (char32_t c : characters) {
        core::Bitmap b(64, 0);
        b[0] = 1;
        EXPECT_TRUE(core::insert_font_glyph(font, id++, c, b));
    }
    for (char32_t c : blank) EXPECT_TRUE(core::insert_font_glyph(font, id++, c, core::Bitmap(64, 0)));
    for (int i = 0; i < symbols; ++i) EXPECT_TRUE(core::insert_font_glyph(font, id++, std::nullopt, core::Bitmap(64, 1)));
    return font;
}

core::Session session_with(core::FontHandle font) {
    core::Session s = core::new_session(*core::new_document(8, 4, std::move(font)));
    s.brush.has_glyph = false;
    return s;
}

TEST(GlyphPainting, WholePhysicalPixelsWhenOneFits) {
    struct Case {
        std::uint32_t cw, ch;
        float w, h, ppp;
        ui::Rect drawn;
    };
    const Case cases[] = {
        {8, 8, 20, 20, 1.0f, {{2, 2}, {18, 18}}},                       // fit 2.5, scale 2
        {8, 16, 24, 24, 1.5f, {{12 - 16.0f / 3, 12 - 32.0f / 3}, {12 + 16.0f / 3, 12 + 32.0f / 3}}},
        {8, 8, 6, 6, 1.0f, {{0, 0}, {6, 6}}},                           // too small: shrunk to fit
        {8, 8, 0, 20, 1.0f, {{0, 10}, {0, 10}}},                        // no width: a point at the centre
    };
    for (const Case& c : cases) {
        const ui::Rect r = glyph_paint_rect({{0, 0}, {c.w, c.h}}, c.cw, c.ch, c.ppp);
        EXPECT_NEAR(r.min.x, c.drawn.min.x, 1e-4) << c.cw << "x" << c.ch << " in " << c.w;
        EXPECT_NEAR(r.min.y, c.drawn.min.y, 1e-4);
        EXPECT_NEAR(r.max.x, c.drawn.max.x, 1e-4);
        EXPECT_NEAR(r.max.y, c.drawn.max.y, 1e-4);
    }
    // m = 2.9995 counts as 3 physical pixels per glyph pixel, not 2.
    const ui::Rect almost = glyph_paint_rect({{0, 0}, {2.9995f, 2.9995f}}, 1, 1, 1.0f);
    EXPECT_NEAR(almost.width(), 3.0f, 1e-4);
    // A quotient that is not a number gives way to the other one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ui::Rect half_known = glyph_paint_rect({{0, 0}, {nan, 16}}, 8, 8, 1.0f);
    EXPECT_NEAR(half_known.height(), 16.0f, 1e-4);
}

TEST(GlyphPainting, TextsTooltipsAndCellFrames) {
    const InEnglish english;
    core::Glyph symbol{core::SharedBitmap(core::Bitmap(4, 0)), 300, std::nullopt};
    core::Glyph block{core::SharedBitmap(core::Bitmap(4, 0)), 5, U'\u2588'};
    EXPECT_EQ(glyph_char_text(symbol), "#300");
    EXPECT_EQ(glyph_tooltip_text(symbol), "Glyph #300");
    EXPECT_EQ(glyph_char_text(block), "\u2588");
    const std::vector<core::Glyph> run{symbol, block};
    const std::vector<GlyphLabel> labels = glyph_labels(run);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].tooltip, "Glyph \u2588");
    EXPECT_EQ(labels[1].text, "\u2588");

    EXPECT_EQ(glyph_cell_radius(40), 3.0f);
    EXPECT_EQ(glyph_cell_radius(12), 1.0f);
    EXPECT_EQ(glyph_cell_radius(4), 0.0f);

    // Chosen and hovered: the lit fill and the accent frame; hovered alone: the fill only.
    ui::RecordingPainter chosen;
    paint_glyph_cell_frame(chosen, {{0, 0}, {40, 40}}, true, true);
    ASSERT_EQ(chosen.calls.size(), 2u);
    EXPECT_EQ(std::get<ui::RectCall>(chosen.calls[0]).fill, ui::Rgba::opaque(28, 35, 44));
    EXPECT_EQ(std::get<ui::RectCall>(chosen.calls[1]).stroke, (ui::Stroke{1.5f, ui::Rgba::opaque(88, 166, 255)}));
    ui::RecordingPainter hovered;
    paint_glyph_cell_frame(hovered, {{0, 0}, {40, 40}}, false, true);
    ASSERT_EQ(hovered.calls.size(), 1u);
    EXPECT_EQ(std::get<ui::RectCall>(hovered.calls[0]).fill, ui::Rgba::opaque(28, 35, 44));
}

TEST(GlyphGrid, ZoomBoundsAndTheRememberedZoom) {
    struct Case {
        std::uint32_t w, h;
        float ppp;
        ZoomBounds bounds;
        float least_side, most_side;
    };
    const Case cases[] = {
        {8, 8, 1.0f, {1, 8}, 12, 68},
        {8, 16, 1.5f, {1, 6}, 16 / 1.5f + 4, 68},
        {8, 8, 2.0f, {2, 16}, 12, 68},
        {64, 64, 1.0f, {1, 1}, 68, 68},  // both zoom buttons disabled
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_zoom_bounds(c.w, c.h, c.ppp), c.bounds) << c.w << "x" << c.h << " at " << c.ppp;
        EXPECT_NEAR(glyph_cell_side(c.bounds.min, c.w, c.h, c.ppp), c.least_side, 1e-3);
        EXPECT_NEAR(glyph_cell_side(c.bounds.max, c.w, c.h, c.ppp), c.most_side, 1e-3);
    }
    const GlyphZoomMemo memo{true, 7, 8, 8, 5};
    EXPECT_EQ(glyph_grid_zoom(memo, 7, 8, 8, {1, 8}), 5u);
    EXPECT_EQ(glyph_grid_zoom(memo, 7, 8, 8, {1, 3}), 3u);   // a new screen scale only clamps
    EXPECT_EQ(glyph_grid_zoom(memo, 8, 8, 8, {1, 8}), 1u);   // another drawing starts at the least
    EXPECT_EQ(glyph_grid_zoom(memo, 7, 8, 16, {1, 8}), 1u);  // so does another cell size
    EXPECT_EQ(glyph_grid_zoom(GlyphZoomMemo{}, 7, 8, 8, {2, 8}), 2u);
}

TEST(GlyphGrid, TabsFollowTheFontAndFallBackWhenTheyGoAway) {
    const InEnglish english;
    core::Session s = session_with(font_of(U"ab1\u2500", {}, 1));
    GlyphGridState state;
    EXPECT_EQ(glyph_tab_list(state), (std::vector<GlyphTab>{recent_tab, all_tab}));  // no memo yet
    glyph_grid_list(state.list, *s.document.font);
    const std::vector<GlyphTab> tabs = glyph_tab_list(state);
    EXPECT_EQ(tabs, (std::vector<GlyphTab>{recent_tab, 0, 1, 5, 10, all_tab}));
    EXPECT_EQ(glyph_category_label(5), "Lines");
    EXPECT_EQ(glyph_category_label(10), "Mine");
    EXPECT_EQ(glyph_tab_count(state, *s.document.font, 0, 0), 2u);
    EXPECT_EQ(glyph_tab_count(state, *s.document.font, 0, all_tab), 5u);

    // No recent glyphs: a stored Recent tab falls back to the brush glyph's category, or All.
    s.brush.has_glyph = false;
    EXPECT_EQ(resolve_glyph_tab(unset_tab, tabs, 0, s), all_tab);
    EXPECT_EQ(resolve_glyph_tab(recent_tab, tabs, 0, s), all_tab);
    s.brush = {true, 3, 0, std::nullopt};  // "1"
    EXPECT_EQ(resolve_glyph_tab(recent_tab, tabs, 0, s), 1);
    EXPECT_EQ(resolve_glyph_tab(recent_tab, tabs, 2, s), recent_tab);
    EXPECT_EQ(resolve_glyph_tab(5, tabs, 0, s), 5);
    EXPECT_EQ(resolve_glyph_tab(7, tabs, 0, s), 1);  // Geometric is not in this font

    EXPECT_EQ(glyph_tab_width(264, 13), 18.0f);
    EXPECT_EQ(glyph_tab_width(264, 5), 22.0f);
}

TEST(GlyphGrid, TabSamplesPreferTheirOwnCharacter) {
    // Letters: "A" wins over an earlier inked letter; Lines without its ┼:
    // the first inked one; a group of blank glyphs: its first glyph.
    core::FontHandle font = font_of(U"bA\u2502", U"\u2500\u2501");
    core::Session s = session_with(font);
    GlyphGridState state;
    glyph_grid_list(state.list, *font);
    EXPECT_EQ(glyph_tab_sample(0, glyph_group(state, 0), *font), std::optional<std::size_t>(1));
    EXPECT_EQ(glyph_tab_sample(5, glyph_group(state, 5), *font), std::optional<std::size_t>(2));
    core::FontHandle blank = font_of(U"", U"\u2500\u2501");
    GlyphGridState other;
    glyph_grid_list(other.list, *blank);
    EXPECT_EQ(glyph_tab_sample(5, glyph_group(other, 5), *blank), std::optional<std::size_t>(0));
    EXPECT_EQ(glyph_tab_sample(6, glyph_group(other, 6), *blank), std::nullopt);
}

TEST(GlyphGrid, ChoosingTheBrushGlyphKeepsTheRecentList) {
    core::Session s = session_with(font_of(U"abcdefghijklmnopqrstuvwxyz"));
    for (GlyphId id : {1u, 2u, 3u}) choose_brush_glyph(s, GlyphChoice::of(id));
    EXPECT_EQ(s.recent_glyphs, (std::vector<GlyphId>{3, 2, 1}));
    choose_brush_glyph(s, GlyphChoice::of(1));  // third moves to the front, once
    EXPECT_EQ(s.recent_glyphs, (std::vector<GlyphId>{1, 3, 2}));
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 1u);
    const std::uint64_t edits = s.edit_count;
    choose_brush_glyph(s, GlyphChoice::no_glyph());
    EXPECT_FALSE(s.brush.has_glyph);
    EXPECT_EQ(s.recent_glyphs, (std::vector<GlyphId>{1, 3, 2}));
    for (GlyphId id = 4; id <= 26; ++id) choose_brush_glyph(s, GlyphChoice::of(id));
    ASSERT_EQ(s.recent_glyphs.size(), 24u);  // 26 different glyphs: the two oldest went
    EXPECT_EQ(s.recent_glyphs.front(), 26u);
    EXPECT_EQ(s.recent_glyphs.back(), 1u);
    EXPECT_EQ(s.edit_count, edits);  // not an edit
    EXPECT_TRUE(s.undo.empty());
}

TEST(GlyphGrid, CellsRowsAndColumns) {
    core::Session s = session_with(font_of(U"abc"));
    GlyphGridState state;
    glyph_grid_list(state.list, *s.document.font);
    // Recent keeps only the glyphs the font still has; the no-glyph cell comes first.
    const std::vector<GlyphId> recent = core::recent_glyphs(*s.document.font, std::vector<GlyphId>{3, 99, 1});
    const GlyphCellList cells = glyph_cell_list(state, recent, recent_tab);
    EXPECT_EQ(cells.size(*s.document.font), 2u);
    EXPECT_EQ(glyph_choice_of_cell(cells, *s.document.font, 0), GlyphChoice::no_glyph());
    EXPECT_EQ(glyph_choice_of_cell(cells, *s.document.font, 2), GlyphChoice::of(1));
    s.brush = {true, 1, 0, std::nullopt};
    EXPECT_EQ(glyph_current_index(cells, *s.document.font, s), 2u);
    const GlyphCellList all = glyph_cell_list(state, recent, all_tab);
    EXPECT_EQ(glyph_current_index(all, *s.document.font, s), 1u);
    s.brush.has_glyph = false;
    EXPECT_EQ(glyph_current_index(all, *s.document.font, s), 0u);

    EXPECT_EQ(glyph_sheet_columns(10, 40), 1u);  // narrower than one cell: still one column
    EXPECT_EQ(glyph_sheet_columns(264, 12), 18u);
    EXPECT_EQ(glyph_rows_in_view(0, 100, 14, 50), (RowRange{0, 9}));
    EXPECT_EQ(glyph_rows_in_view(600, 700, 14, 50), (RowRange{41, 50}));  // kept its length
    EXPECT_EQ(glyph_rows_in_view(0, 100, 14, 3), (RowRange{0, 3}));
}

// The sheet's scroll area, found by its name.
ImGuiWindow* sheet_window() {
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::string_view(w->Name).find("glyph-sheet") != std::string_view::npos && w->Active) return w;
    return nullptr;
}

TEST(GlyphGridUi, AClickChoosesAGlyphOrNoGlyphAndTabsSwitch) {
    const InEnglish english;
    testing::HeadlessUi ui;
    core::Session s = session_with(font_of(U"ab12"));
    GlyphCache cache;
    GlyphGridState state;
    bool fonts = false;
    const auto pass = [&] {
        ui.frame([&] { show_glyph_grid(s, 1, cache, GlyphPass{}, state, GridInPanel{&fonts}); });
        return 0;
    };
    pass();
    ASSERT_EQ(state.tab, all_tab);  // no brush glyph: All
    ImGuiWindow* sheet = sheet_window();
    ASSERT_NE(sheet, nullptr);
    const float side = glyph_cell_side(1, 8, 8, 1.0f);  // 12 points
    const ImVec2 at = sheet->Pos;
    const auto cell_centre = [&](int i) { return ImVec2(at.x + i * (side + 2) + side / 2, at.y + side / 2); };
    testing::click_at(ui, cell_centre(2).x, cell_centre(2).y, pass);  // cell 2: the glyph "b"
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 2u);
    EXPECT_EQ(s.recent_glyphs, (std::vector<GlyphId>{2}));
    testing::click_at(ui, cell_centre(0).x, cell_centre(0).y, pass);  // the no-glyph cell
    EXPECT_FALSE(s.brush.has_glyph);
    EXPECT_TRUE(s.undo.empty());

    // Tabs: Recent, Letters, Digits, All, 22 points high just above the sheet.
    const float tab_w = glyph_tab_width(sheet->Size.x, 4);
    const float tab_y = at.y - 2 - glyph_tab_side / 2;
    testing::click_at(ui, at.x + 2 * (tab_w + 2) + tab_w / 2, tab_y, pass);
    EXPECT_EQ(state.tab, 1);  // Digits
    pass();
    testing::click_at(ui, cell_centre(1).x, cell_centre(1).y, pass);  // the first digit
    EXPECT_EQ(s.brush.glyph, 3u);
    EXPECT_FALSE(fonts);
}

TEST(GlyphGridUi, TheWindowsGridMovesAKeyboardCursorAndReportsDoubleClicks) {
    testing::HeadlessUi ui;
    core::Session s = session_with(font_of(U"abcd"));
    GlyphCache cache;
    GlyphGridState state;
    GlyphKeyState keys;
    bool double_clicked = true;
    const auto pass = [&] {
        ui.frame([&] { show_glyph_grid(s, 1, cache, GlyphPass{}, state, GridInWindow{&keys, &double_clicked}); });
        return 0;
    };
    pass();
    EXPECT_FALSE(double_clicked);  // written every pass
    keys.queue = {GridKey::Right, GridKey::Right, GridKey::Left, GridKey::Right, GridKey::Choose};
    pass();
    EXPECT_TRUE(keys.queue.empty());
    EXPECT_EQ(keys.cursor, std::optional<std::uint64_t>(2));
    EXPECT_EQ(s.brush.glyph, 2u);  // cell 2 is the second glyph
    keys.queue = {GridKey::Left, GridKey::Left, GridKey::Left, GridKey::Choose};
    pass();
    EXPECT_FALSE(s.brush.has_glyph);  // cell 0: no glyph

    ImGuiWindow* sheet = sheet_window();
    ASSERT_NE(sheet, nullptr);
    const float side = glyph_cell_side(1, 8, 8, 1.0f);
    const float x = sheet->Pos.x + 4 * (side + 2) + side / 2;
    const float y = sheet->Pos.y + side / 2;
    testing::click_at(ui, x, y, pass);
    EXPECT_EQ(s.brush.glyph, 4u);
    EXPECT_FALSE(double_clicked);
    ImGui::GetIO().MouseDown[0] = true;  // the second click of a double-click
    pass();
    EXPECT_TRUE(double_clicked);
    ImGui::GetIO().MouseDown[0] = false;
    pass();
    EXPECT_FALSE(double_clicked);
}

}  // namespace
}  // namespace quillmere::app
