/*
 * Exercises the session's state between edits: what a new session starts with, how stored tool
 * options are brought into range, and what changing frame, picking or ending a stroke resets. Most
 * tests put fields of a small session into a chosen state, call one function and read the fields
 * back. Notices and damage depend on what happened earlier, so the order of the calls matters
 * there: take_damage hands over what has gathered and leaves none behind, and several tests call
 * it first to start from a clean slate.
 */
#include <gtest/gtest.h>

#include <string>

#include "quillmere_core/session.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

constexpr Rgb white{255, 255, 255};

Session session_over(Palette palette, FontHandle font) {
    // The palette has to be in place before new_session, which chooses the brush colour from it
    // and may add to it.
    Document d = *new_document(4, 3, std::move(font));
    d.palette = std::move(palette);
    return new_session(std::move(d));
}

TEST(Session, TheBrushStartsWhiteWithTheFontsHash) {
    struct Case {
        const char* name;
        Palette palette;
        // The expected index of the brush colour, followed by the expected palette size once the
        // session exists.
        ColorId colour;
        std::size_t palette_after;
    };
    // White is added just for the empty palette. Without a white, the lightest of the three
    // colours is taken and the palette keeps its size; with two whites, the lower index wins.
    const Case cases[] = {
        {"empty palette", {}, 0, 1},
        {"no white", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 2, 3},
        {"first white wins", {{1, 1, 1}, white, {2, 2, 2}, white}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_over(c.palette, test_font());
        EXPECT_EQ(s.brush.glyph_colour, c.colour);
        ASSERT_EQ(s.document.palette.size(), c.palette_after);
        // The empty case is compared with white because its original palette has no entry to
        // index.
        EXPECT_EQ(s.document.palette[c.colour], c.palette.empty() ? white : c.palette[c.colour]);
    }

    // Glyph ids from font_with count from 1, so '#' is glyph 2 here. A font without '#' gives its
    // first glyph, and an empty font leaves the brush without one.
    Session hash = session_over(default_palette(), font_with({U'a', U'#', U'b'}));
    EXPECT_TRUE(hash.brush.has_glyph);
    EXPECT_EQ(hash.brush.glyph, 2u);
    Session first = session_over(default_palette(), font_with({U'a', U'b'}));
    EXPECT_TRUE(first.brush.has_glyph);
    EXPECT_EQ(first.brush.glyph, 1u);
    Session none = session_over(default_palette(), *new_font(2, 2));
    EXPECT_FALSE(none.brush.has_glyph);
}

TEST(Session, ANewSessionStartsWithItsDefaults) {
    Session s = small_session();
    Session other = small_session();
    EXPECT_NE(s.stamp, other.stamp);
    EXPECT_EQ(s.history_budget, 536'870'912u);
    EXPECT_EQ(s.cell_limit, 50'000'000u);
    EXPECT_EQ(s.state_id, 0u);
    EXPECT_EQ(s.tool, Tool::Pencil);
    EXPECT_EQ(s.right_click_tool, Tool::Eraser);
    EXPECT_EQ(s.gradient_ramp, " .:-=+*#%@");
    EXPECT_EQ(s.big_pixel_glyph, 0xFFFF'FFFFu);
    EXPECT_TRUE(s.write_glyph && s.write_colour && s.write_background);

    // A new session has to be drawn whole once; taking that damage leaves none. Clearing the
    // record puts it back in the state of a session not yet drawn.
    EXPECT_EQ(take_damage(s), Damage{Damage::Everything{}});
    EXPECT_EQ(take_damage(s), Damage{Damage::None{}});
    s.damage.clear();
    EXPECT_EQ(take_damage(s), Damage{Damage::Everything{}});
}

TEST(Session, StoredToolSettingsAreKeptInRange) {
    Session s = small_session();
    ToolSettings t;
    // 7 ends up as Eraser, while 4 further down is accepted as Fill.
    t.right_click_tool = 7;
    t.thickness = 0;
    t.dither = 250;
    std::string ramp;
    // Each 'é' takes two bytes in UTF-8, so the ramp has 70 characters in 140 bytes. The limit
    // counts characters: 64 of them remain, which is 128 bytes, and none is cut in half.
    for (int i = 0; i < 70; ++i) ramp += "é";
    t.gradient_ramp = ramp;
    t.write_colour = false;
    t.pencil_tip = {1, 4};
    t.big_pixel_glyph = 9;
    // Set by hand so that set_tool_options has a notice to clear.
    s.erase_notice = EraseNotice{};
    set_tool_options(s, t);
    EXPECT_EQ(s.right_click_tool, Tool::Eraser);
    EXPECT_EQ(s.thickness, 1);
    EXPECT_EQ(s.dither, 100);
    EXPECT_EQ(s.gradient_ramp, ramp.substr(0, 128)) << "64 characters of two bytes";
    EXPECT_FALSE(s.write_colour);
    EXPECT_EQ(s.pencil_tip, (BrushTip{1, 4}));
    EXPECT_EQ(s.big_pixel_glyph, 9u);
    EXPECT_FALSE(s.erase_notice);

    t.thickness = 25;
    t.right_click_tool = 4;
    set_tool_options(s, t);
    // Together with the 0 above, which became 1, this shows both ends of the thickness range.
    EXPECT_EQ(s.thickness, 20);
    EXPECT_EQ(s.right_click_tool, Tool::Fill);
}

TEST(Session, AnotherTextModeDropsTheBigTextPaste) {
    Session s = small_session();
    // Fills in everything that belongs to text being placed, so that the change of mode has
    // something to drop in each field.
    s.big_text_point = CellPos{1, 1};
    s.floating = FloatingPaste{};
    s.typing.active = 1;
    s.text_notice = TextNote{false, 2};
    ToolSettings t;
    t.text_mode = 2;
    set_tool_options(s, t);
    EXPECT_EQ(s.text_mode, TextMode::BigPixels);
    EXPECT_FALSE(s.big_text_point);
    EXPECT_FALSE(s.floating);
    EXPECT_FALSE(s.text_notice);
    EXPECT_EQ(s.typing.active, 0u);
    // Dropping the paste raises both counters once.
    EXPECT_EQ(s.revision, 1u);
    EXPECT_EQ(s.floating_revision, 1u);

    // The same mode again changes nothing.
    s.typing.active = 1;
    set_tool_options(s, t);
    EXPECT_EQ(s.typing.active, 1u);
}

// Ids start at 0 here, so '─' in single_box is glyph 0. Zero is a real glyph id, and a style that
// uses it must still count as drawable.
FontHandle box_font(std::u32string characters) {
    FontHandle font = *new_font(2, 2);
    GlyphId id = 0;
    for (char32_t c : characters) {
        if (!insert_font_glyph(font, id++, c, Bitmap(4, 1))) ADD_FAILURE();
    }
    return font;
}

const std::u32string single_box = U"─│┌┐└┘├┤┬┴┼";
const std::u32string double_box = U"═║╔╗╚╝╠╣╦╩╬";

TEST(Session, TheBoxStyleFitsTheDrawingsOwnFont) {
    struct Case {
        const char* name;
        std::u32string font;
        BoxStyle wanted;
        BoxStyle style;
        bool box_shape;
    };
    // A style the font can't draw gives way to one it can. If there is none, the wanted style is
    // kept and the box shape is switched off instead.
    const Case cases[] = {
        {"double drawable", single_box + double_box, BoxStyle::Double, BoxStyle::Double, true},
        {"double missing, single there", single_box, BoxStyle::Double, BoxStyle::Single, true},
        {"only ASCII", U"-|+", BoxStyle::Heavy, BoxStyle::Ascii, true},
        {"no box at all", U"ab", BoxStyle::Double, BoxStyle::Double, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_over(default_palette(), box_font(c.font));
        s.box_shape = true;
        s.box_style = c.wanted;
        fit_box_style_to_font(s);
        EXPECT_EQ(s.box_style, c.style);
        EXPECT_EQ(s.box_shape, c.box_shape);
    }

    // While a font is tried, the drawing's own font decides.
    Session s = session_over(default_palette(), box_font(single_box + double_box));
    // The trial has to store the drawing's font before the next line replaces it. Judged by the
    // tried font, which has just 'a' and 'b', box_shape would be switched off.
    s.font_trial = FontTrial{s.document.font, std::nullopt, {}, false};
    s.document.font = box_font(U"ab");
    s.box_shape = true;
    s.box_style = BoxStyle::Double;
    fit_box_style_to_font(s);
    EXPECT_EQ(s.box_style, BoxStyle::Double);
    EXPECT_TRUE(s.box_shape);
}

TEST(Session, SettingTheCurrentFrame) {
    Session s = small_session();
    apply_ok(s, Structure{InsertFrame{1, true, 50, {NewFrameCel::with_previous()}, {}, std::nullopt}});
    // Removes the damage from the insertion, so that the None expected below speaks for
    // set_current_frame alone.
    take_damage(s);
    raise_notice(s, NoticeKind::LayerLocked);

    EXPECT_TRUE(set_current_frame(s, 0));
    EXPECT_TRUE(s.notice) << "the current frame again changes nothing";
    // There are two frames, 0 and 1. A rejected index leaves the frame as it was and causes no
    // redraw.
    EXPECT_FALSE(set_current_frame(s, 2));
    EXPECT_EQ(s.current_frame, 0u);
    EXPECT_EQ(take_damage(s), Damage{Damage::None{}});

    // Leaves a drag open with a change already recorded in it; switching frames has to end it. The
    // two undo records are then the inserted frame and the drag.
    begin_interaction(s, DurationDrag{});
    apply_ok(s, duration_op(0, 7));
    EXPECT_TRUE(set_current_frame(s, 1));
    EXPECT_EQ(s.current_frame, 1u);
    EXPECT_FALSE(s.notice);
    EXPECT_FALSE(s.interaction);
    EXPECT_EQ(s.undo.size(), 2u) << "the drag's record was closed";
    EXPECT_EQ(take_damage(s), Damage{Damage::Everything{}});
}

TEST(Session, ThePickerTakesTheCellsGlyphAndColours) {
    Session s = small_session();
    set_grid_cell(s.document.cels[0], 1, 0, back_cell(6));
    set_grid_cell(s.document.cels[0], 2, 0, Cell(CellGlyph{7, 4}, 5));
    s.brush = Brush{true, 2, 9, 3};
    // Both picks are set so that a pick that takes effect can be told from one that does nothing.
    s.colour_picks = {Rgb{1, 2, 3}, Rgb{4, 5, 6}};

    pick_brush_from_cell(s, 0, 0);
    pick_brush_from_cell(s, 9, 0);
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_TRUE(s.colour_picks[0]) << "an empty cell or one outside changes nothing";

    // The cell has a background and no glyph. The brush takes background 6 and turns its glyph
    // off, but keeps the id 2 and colour 9 it had.
    pick_brush_from_cell(s, 1, 0);
    EXPECT_FALSE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 2u);
    EXPECT_EQ(s.brush.glyph_colour, 9u);
    EXPECT_EQ(s.brush.background, 6u);
    // Picked colours would otherwise still stand in for the palette colours just taken.
    EXPECT_FALSE(s.colour_picks[0] || s.colour_picks[1]);

    pick_brush_from_cell(s, 2, 0);
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, 7u);
    EXPECT_EQ(s.brush.glyph_colour, 4u);
    EXPECT_EQ(s.brush.background, 5u);
}

TEST(Session, NoticesShowWhileTheirMomentLasts) {
    Session s = small_session();
    raise_notice(s, NoticeKind::TooManyCells, 60'000'000, 50'000'000);
    auto shown = shown_notice(s);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, text::ErrorMessage::too_many_cells_notice(60'000'000, 50'000'000, std::nullopt));
    // A notice belongs to the state of the document it was raised in, so an edit hides it without
    // anyone dismissing it.
    apply_ok(s, colour_op(0, 1));
    EXPECT_FALSE(shown_notice(s)) << "an edit since";

    raise_notice(s, NoticeKind::EffectLimit);
    EXPECT_EQ(shown_notice(s), text::ErrorMessage::effect_limit(8));
    // Here the document stays the same; moving to another layer is enough.
    s.current_layer = 1;
    EXPECT_FALSE(shown_notice(s));

    s.current_layer = 0;
    s.tool = Tool::Eraser;
    // With both channels off, the eraser has nothing to remove, and that is what the notice is
    // about.
    s.write_glyph = false;
    s.write_background = false;
    note_erase_channels(s);
    EXPECT_TRUE(erase_notice_shown(s));
    // Another tool hides the notice without dropping it, so it returns with the eraser. It is the
    // later note_erase_channels call, made with a channel on again, that removes it.
    s.tool = Tool::Pencil;
    EXPECT_FALSE(erase_notice_shown(s));
    s.tool = Tool::Eraser;
    EXPECT_TRUE(erase_notice_shown(s));
    s.write_glyph = true;
    EXPECT_FALSE(erase_notice_shown(s));
    note_erase_channels(s);
    EXPECT_FALSE(s.erase_notice);
}

// A layer whose wave moves its cells: while a stroke draws over it the
// canvas redraws the written cells; once it ends, everything once.
TEST(Session, TheCanvasRedrawsALiveLayerWholeOnceTheStrokeEnds) {
    Session s = small_session();
    // The settings are cloned and sent through an operation instead of being changed in place, so
    // the effect arrives as an edit.
    LayerSettings wave = clone_layer_settings(s.document.layers[0].settings);
    wave.effects.push_back(default_effect_params(EffectKind::Wave));
    apply_ok(s, Structure{SetLayerSettings{0, std::move(wave)}});
    take_damage(s);

    ToolStroke stroke;
    begin_interaction(s, stroke);
    ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{1, 2, glyph_cell(1, 1)}})));
    // During the stroke the damage is the one written cell, although the wave may show it
    // elsewhere.
    EXPECT_EQ(take_damage(s), Damage{(Damage::Rect{1, 2, 1, 1})});
    // This write is deliberately not taken before the stroke ends: the full redraw has to replace
    // the pending cell, and the next call has to find nothing left.
    ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{2, 2, glyph_cell(1, 1)}})));
    take_interaction(s);
    EXPECT_EQ(take_damage(s), Damage{Damage::Everything{}});
    EXPECT_EQ(take_damage(s), Damage{Damage::None{}});

    begin_interaction(s, stroke);
    ASSERT_TRUE(apply_op_recorded(s, cells_op(0, 0, {{0, 0, glyph_cell(1, 1)}})));
    // The stroke is still running, but its layer is no longer the current one, so the cell-by-cell
    // exception ends and the whole canvas is due.
    s.current_layer = 1;  // the user went elsewhere
    EXPECT_EQ(take_damage(s), Damage{Damage::Everything{}});
}

TEST(Session, ThePreviewShowsTheCellUnderTheTool) {
    // The ids are 1 for '/', 2 for '\\' and 3 for 'x'. The cell at 0, 0 holds 'x' in colour 4 on
    // background 5, so old and new values can be told apart in each result.
    Session s = session_over(default_palette(), font_with({U'/', U'\\', U'x'}));
    const Palette& p = s.document.palette;
    set_grid_cell(s.document.cels[0], 0, 0, Cell(CellGlyph{3, 4}, 5));
    s.brush = Brush{true, 1, 6, std::nullopt};
    const PreviewGlyph old_x{3, p[4]};

    EXPECT_EQ(current_cel_cell(s, Tool::Pencil, 0, 0, 0, false, 0), (PreviewCell{PreviewGlyph{1, p[6]}, std::nullopt}));
    EXPECT_EQ(current_cel_cell(s, Tool::Pencil, 0, 0, 1, false, 0)->glyph, (PreviewGlyph{2, p[6]}))
        << "the left-right copy paints the flipped character";
    // The last two arguments put glyph 3 in place of the brush's glyph 1; the colour still comes
    // from the brush.
    EXPECT_EQ(current_cel_cell(s, Tool::Fill, 0, 0, 0, true, 3)->glyph, (PreviewGlyph{3, p[6]}));

    // A channel that is switched off shows the old cell's value: the brush's glyph appears in the
    // old colour 4.
    s.write_colour = false;
    EXPECT_EQ(current_cel_cell(s, Tool::Pencil, 0, 0, 0, false, 0)->glyph, (PreviewGlyph{1, p[4]}));
    s.write_glyph = false;
    s.write_colour = true;
    s.write_background = false;
    // A picked colour goes before the brush's palette colour 6. Glyph and background are off, so
    // the old 'x' and background 5 stay.
    s.colour_picks[0] = Rgb{1, 2, 3};
    EXPECT_EQ(current_cel_cell(s, Tool::Ellipse, 0, 0, 0, false, 0),
              (PreviewCell{PreviewGlyph{3, {1, 2, 3}}, p[5]}));

    // For the eraser, a channel that is on is emptied and one that is off is kept: first the glyph
    // goes and the background stays, then the reverse.
    s.write_glyph = true;
    EXPECT_EQ(current_cel_cell(s, Tool::Eraser, 0, 0, 0, false, 0), (PreviewCell{std::nullopt, p[5]}));
    s.write_glyph = false;
    s.write_background = true;
    EXPECT_EQ(current_cel_cell(s, Tool::Eraser, 0, 0, 0, false, 0), (PreviewCell{old_x, std::nullopt}));

    EXPECT_FALSE(current_cel_cell(s, Tool::Picker, 0, 0, 0, false, 0));
    // The canvas is 4 cells wide, so column 4 is just outside.
    EXPECT_FALSE(current_cel_cell(s, Tool::Pencil, 4, 0, 0, false, 0));
    // The pick has to go first, since it would supply a colour without the palette. What remains
    // is index 99, which yields no preview.
    s.colour_picks[0].reset();
    s.brush.glyph_colour = 99;
    EXPECT_FALSE(current_cel_cell(s, Tool::Pencil, 0, 0, 0, false, 0));
}

TEST(Session, TheBrushKeepsOnlyAGlyphTheFontHas) {
    Session s = session_over(default_palette(), font_with({U'a', U'#'}));
    s.brush.glyph = 1;
    ensure_brush_glyph(s);
    EXPECT_EQ(s.brush.glyph, 1u);
    // Glyph 40 is not in this two-glyph font, so the brush falls back as a new session does: to
    // '#' here, and to no glyph once the font is empty.
    s.brush.glyph = 40;
    ensure_brush_glyph(s);
    EXPECT_EQ(s.brush.glyph, 2u) << "the font's '#'";
    s.document.font = *new_font(2, 2);
    ensure_brush_glyph(s);
    EXPECT_FALSE(s.brush.has_glyph);
}

}  // namespace
}  // namespace quillmere::core
