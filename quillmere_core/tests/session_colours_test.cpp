/*
 * Checks how colours travel from a pick to the brush, the palette and the undo list. A pick that
 * the palette already holds becomes a brush index at once; another waits in colour_picks until a
 * stroke really writes it, and is then appended. Undo can shorten the palette again, so brush and
 * clip indices past its end have to be repaired or dropped. The last test covers the selection,
 * which is cut to the canvas.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/selection.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

constexpr Rgb odd{12, 34, 56};  // not in the default palette

TEST(SessionColours, APickThePaletteLacksWaitsForTheFirstStroke) {
    Session s = small_session();
    const Rgb held = s.document.palette[9];
    pick_palette_color(s, ColourSlot::Glyph, held);
    // Compared as a colour and not as index 9, so an equal entry elsewhere in the palette would do
    // as well.
    EXPECT_EQ(s.document.palette[s.brush.glyph_colour], held);
    EXPECT_FALSE(s.colour_picks[0]);

    pick_palette_color(s, ColourSlot::Glyph, odd);
    EXPECT_EQ(brush_color(s, ColourSlot::Glyph), odd);
    EXPECT_EQ(s.document.palette.size(), 64u);
    EXPECT_EQ(brush_color(s, ColourSlot::Background), std::nullopt);
    pick_palette_color(s, ColourSlot::Background, odd);
    EXPECT_EQ(brush_color(s, ColourSlot::Background), odd);
    // The brush has no background index while the pick is pending, so code that needs the colour
    // must ask brush_color.
    EXPECT_FALSE(s.brush.background);

    const std::vector<CellPos> cells{{0, 0}, {1, 0}};
    const PaintCell paint = brush_cell(s, cells, 1);
    ASSERT_EQ(s.document.palette.size(), 65u) << "appended once for both slots";
    // The palette had 64 entries, so the new colour gets index 64, and both slots share it.
    EXPECT_EQ(paint, (PaintCell{1, 64, 64}));
    EXPECT_EQ(s.palette_additions, 1u);
    // The added colour is counted but makes no undo step of its own.
    EXPECT_TRUE(s.undo.empty());
}

TEST(SessionColours, AStrokeSettlesOnlyTheColoursItWrites) {
    // The three flags are the channels a stroke may write. A pick settles if its channel is on and
    // at least one cell takes the colour, so recolouring an empty cell settles nothing.
    struct Case {
        const char* name;
        bool glyph, colour, background;
        std::vector<CellPos> cells;
        bool glyph_settled, background_settled;
    };
    const Case cases[] = {
        {"background only", false, false, true, {{0, 0}}, false, true},
        {"new glyph without the colour channel", true, false, false, {{0, 0}}, true, false},
        {"recolouring an empty cell", false, true, false, {{0, 0}}, false, false},
        {"recolouring a glyph", false, true, false, {{1, 1}}, true, false},
        {"outside the cel", true, true, true, {{-1, 0}, {4, 0}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = small_session();
        // Gives the recolouring case a glyph to work on; cell (0, 0) stays empty for the opposite
        // case.
        set_grid_cell(s.document.cels[0], 1, 1, glyph_cell(2, 0));
        s.write_glyph = c.glyph;
        s.write_colour = c.colour;
        s.write_background = c.background;
        s.colour_picks = {odd, Rgb{1, 2, 3}};
        brush_cell(s, c.cells, 1);
        EXPECT_EQ(!s.colour_picks[0], c.glyph_settled);
        EXPECT_EQ(!s.colour_picks[1], c.background_settled);
    }
}

TEST(SessionColours, PicksStayPendingOnALockedLayer) {
    Session s = small_session();
    s.document.layers[0].locked = true;
    s.colour_picks = {odd, odd};
    brush_cell(s, std::vector<CellPos>{{0, 0}}, 1);
    EXPECT_TRUE(s.colour_picks[0] && s.colour_picks[1]);
    EXPECT_EQ(s.document.palette.size(), 64u);
}

TEST(SessionColours, DefaultColoursAreWhiteOnNothing) {
    Session s = small_session();
    s.brush.background = 3;
    s.colour_picks = {odd, odd};
    pick_default_colors(s);
    EXPECT_EQ(s.document.palette[s.brush.glyph_colour], (Rgb{255, 255, 255}));
    EXPECT_FALSE(s.brush.background || s.colour_picks[0] || s.colour_picks[1]);

    // Without white in the palette, the default becomes a pending pick like any other missing
    // colour.
    s.document.palette.assign(3, Rgb{1, 1, 1});
    pick_default_colors(s);
    EXPECT_EQ(s.colour_picks[0], (Rgb{255, 255, 255}));
}

TEST(SessionColours, ALivePaletteEditBecomesOneStepWhenItChangedTheColour) {
    Session s = small_session();
    const Rgb original = s.document.palette[4];
    // The pending edit keeps the index and the colour from before it. The palette still has that
    // colour, so the commit finds no difference and adds no step.
    s.pending_palette_edit = PendingPaletteEdit{4, original};
    commit_palette_edit(s);
    EXPECT_TRUE(s.undo.empty());

    s.pending_palette_edit = PendingPaletteEdit{4, original};
    // A live edit writes straight into the palette; the commit later compares this with the colour
    // it kept.
    s.document.palette[4] = odd;
    commit_palette_edit(s);
    EXPECT_FALSE(s.pending_palette_edit);
    EXPECT_EQ(s.document.palette[4], odd);
    ASSERT_EQ(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_EQ(s.document.palette[4], original);

    // An index the palette lost meanwhile is dropped without a change.
    s.pending_palette_edit = PendingPaletteEdit{200, original};
    commit_palette_edit(s);
    EXPECT_FALSE(s.pending_palette_edit);
    EXPECT_TRUE(s.undo.empty());
}

TEST(SessionColours, UndoRepairsBrushColoursPastTheShortenedPalette) {
    Session s = small_session();
    const Rgb kept = s.document.palette[7];
    // The three colours get indices 64, 65 and 66, which the undo below takes away again.
    apply_ok(s, AddColors{{odd, kept, {5, 5, 5}}});
    s.brush.glyph_colour = 65;     // an equal colour stays in the palette
    s.brush.background = 66;       // none does
    // The clip uses index 64, which no longer exists after the undo, so the whole clip is dropped.
    s.clip = Clip{{back_cell(64)}, s.document.font, *rect_region(0, 0, 1, 1), 1, 1};
    undo_step(s);
    ASSERT_EQ(s.document.palette.size(), 64u);
    EXPECT_EQ(s.document.palette[s.brush.glyph_colour], kept);
    EXPECT_FALSE(s.colour_picks[0]);
    EXPECT_FALSE(s.brush.background);
    EXPECT_EQ(s.colour_picks[1], (Rgb{5, 5, 5}));
    EXPECT_FALSE(s.clip);

    redo_step(s);
    s.brush.glyph_colour = 64;
    s.clip = Clip{{back_cell(3)}, s.document.font, *rect_region(0, 0, 1, 1), 1, 1};
    undo_step(s);
    // No entry equals the lost colour, so the index falls back to 0, which is valid, and the
    // colour itself survives as a pending pick.
    EXPECT_EQ(s.brush.glyph_colour, 0u);
    EXPECT_EQ(s.colour_picks[0], odd);
    EXPECT_TRUE(s.clip) << "a clip within the palette stays";
}

TEST(SessionSelection, TheSelectionStaysInsideTheCanvas) {
    Session s = small_session(4, 3);
    set_selection(s, rect_region(5, 0, 2, 2));
    EXPECT_FALSE(s.selection);
    EXPECT_EQ(s.revision, 1u);

    // A lasso shape reaching one column past the right edge is cut with its mask.
    RegionBits bits{0b110'011};  // 3 x 2: row 0 cells 0, 1; row 1 cells 1, 2
    set_selection(s, region_from_bits(2, 1, 3, 2, bits));
    ASSERT_TRUE(s.selection);
    // The lowest bit is the first cell. The shape covers columns 2 to 4 and the canvas ends at 3,
    // so each row loses its third bit: 011 becomes 11 and 110 becomes 10, packed anew as 1011.
    EXPECT_EQ(s.selection, region_from_bits(2, 1, 2, 2, RegionBits{0b1011}));

    const std::optional<Region> kept = rect_region(0, 0, 1, 1);
    s.previous_selection = kept;
    set_selection(s, s.selection);
    set_selection(s, std::nullopt);
    // Four calls were made, one of them with the selection already set.
    EXPECT_EQ(s.revision, 4u) << "raised whether or not the selection changed";
    EXPECT_EQ(s.previous_selection, kept);
}

}  // namespace
}  // namespace quillmere::core
