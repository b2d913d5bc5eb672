/*
 * Checks what happens to glyph ids, cells and effects when a drawing's font is merged, adopted or
 * replaced. Small fonts are built from fully inked pixel rows, so a glyph's look can be told by
 * its row numbers. The session tests run keep_with_closest inside record_edit and then inspect the
 * last undo step to see which operations it recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/font_replace.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// Inks whole rows, one entry per pixel: rows(4, {1}, 4) sets entries 4 to 7. Row numbers must be
// below h, as nothing checks them.
Bitmap rows(std::uint32_t w, std::initializer_list<int> inked, std::uint32_t h) {
    Bitmap b(static_cast<std::size_t>(w) * h, 0);
    for (int row : inked) {
        for (std::uint32_t x = 0; x < w; ++x) b[static_cast<std::size_t>(row) * w + x] = 1;
    }
    return b;
}

// D = {A, B, symbol S} at 8 x 8.
FontHandle drawing_font_d() {
    FontHandle d = *new_font(8, 8);
    EXPECT_TRUE(insert_font_glyph(d, 1, U'A', rows(8, {0}, 8)));
    EXPECT_TRUE(insert_font_glyph(d, 2, U'B', rows(8, {1}, 8)));
    // Id 5 leaves a gap after 2, which lets the tests show that new glyphs are numbered after the
    // highest id and do not fill 3.
    EXPECT_TRUE(insert_font_glyph(d, 5, std::nullopt, rows(8, {2}, 8)));
    return d;
}

TEST(MergeFonts, KeepsEveryIdAndTakesTheOtherLook) {
    const FontHandle d = drawing_font_d();
    FontHandle t = *new_font(8, 16);
    ASSERT_TRUE(insert_font_glyph(t, 1, U'A', rows(8, {7}, 16)));
    // Id 2 is C here but B in the drawing's font. Glyphs are matched by character, not by id, so B
    // keeps 2 and C is added as 6.
    ASSERT_TRUE(insert_font_glyph(t, 2, U'C', rows(8, {8}, 16)));

    const auto merged = merge_fonts(*d, *t);
    ASSERT_TRUE(merged);
    const Font& r = **merged;
    EXPECT_EQ(r.cell_width, 8u);
    EXPECT_EQ(r.cell_height, 16u);
    std::vector<GlyphId> order;
    for (const Glyph& g : r.glyphs) order.push_back(g.id);
    EXPECT_EQ(order, (std::vector<GlyphId>{1, 2, 5, 6}));
    EXPECT_EQ(*find_glyph(r, 1)->bitmap, rows(8, {7}, 16));
    EXPECT_EQ(*find_glyph(r, 2)->bitmap, rows(8, {2, 3}, 16));  // B doubled in height
    // Going from 8 to 16 rows doubles each one, so the symbol's row 2 becomes rows 4 and 5.
    EXPECT_EQ(*find_glyph(r, 5)->bitmap, rows(8, {4, 5}, 16));
    EXPECT_EQ(glyph_of_character(r, U'C'), 6u);
    EXPECT_EQ(*find_glyph(r, 6)->bitmap, rows(8, {8}, 16));
}

TEST(MergeFonts, ANamelessTwinComesOnceTheLastOneLeftOut) {
    const FontHandle d = drawing_font_d();
    FontHandle t = *new_font(8, 8);
    ASSERT_TRUE(insert_font_glyph(t, 10, std::nullopt, rows(8, {2}, 8)));
    // Both nameless glyphs look like S, but S can account for only one, so the merged font has 3 +
    // 1 glyphs.
    ASSERT_TRUE(insert_font_glyph(t, 11, std::nullopt, rows(8, {2}, 8)));
    const auto merged = merge_fonts(*d, *t);
    ASSERT_TRUE(merged);
    // The first twin comes along under a new id; the second is S itself.
    ASSERT_EQ((*merged)->glyphs.size(), 4u);
    EXPECT_EQ((*merged)->glyphs[3].id, 6u);
}

TEST(MergeFonts, RefusesABadCellSize) {
    Font bad;
    EXPECT_EQ(merge_fonts(*drawing_font_d(), bad).error(), FontError(FontErrorKind::BadCellSize));
}

TEST(AdoptFont, AnEqualFontRecordsNothing) {
    Session s = new_session(*new_document(4, 3, drawing_font_d()));
    // The font is built anew, so equality has to be judged by content and not by handle. The call
    // still succeeds.
    ASSERT_TRUE(adopt_font(s, drawing_font_d()));
    EXPECT_TRUE(s.undo.empty());
}

TEST(KeepWithClosest, RemapsCellsOnceAndEffectsThatUseTheGlyph) {
    Session s = new_session(*new_document(4, 3, drawing_font_d()));
    // A second, empty layer: nothing of it is remapped.
    apply_ok(s, layer_op(s.document, 1));
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(2, 1)}, {1, 1, glyph_cell(1, 1)}}));
    // Settings are edited on a clone and applied as an operation, so the setup goes through the
    // session like the other edits.
    LayerSettings with_effect = clone_layer_settings(s.document.layers[0].settings);
    EffectInstance replace = default_effect_params(EffectKind::ReplaceGlyph);
    replace.tracks[0].static_value = GlyphParam{2};
    with_effect.effects.push_back(std::move(replace));
    apply_ok(s, Structure{SetLayerSettings{0, std::move(with_effect)}});
    // Taken after the setup, because the single undo below must return exactly to this state.
    const Document before = clone_document(s.document);

    // T lacks B; its glyph E has B's look.
    FontHandle t = *new_font(8, 8);
    ASSERT_TRUE(insert_font_glyph(t, 1, U'A', rows(8, {0}, 8)));
    ASSERT_TRUE(insert_font_glyph(t, 2, U'E', rows(8, {1}, 8)));
    // Only uses of the listed ids are remapped: B's cell moves to E, while A's cell stays on glyph
    // 1.
    const std::vector<GlyphId> ids{2};
    ASSERT_TRUE(record_edit(s, [&] { ASSERT_TRUE(keep_with_closest(s, t, ids)); }));

    const auto e = glyph_of_character(*s.document.font, U'E');
    ASSERT_TRUE(e);
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(*e, 1));
    EXPECT_EQ(cell_at(s, 0, 0, 1, 1), glyph_cell(1, 1));
    EXPECT_EQ(std::get<GlyphParam>(s.document.layers[0].settings.effects[0].tracks[0].static_value).glyph, *e);
    // Font, one cel change and one settings change: a single step.
    ASSERT_EQ(s.undo.back().ops.size(), 3u);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(KeepWithClosest, AFontWithoutCharactersOnlyReplacesTheFont) {
    Session s = new_session(*new_document(4, 3, drawing_font_d()));
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(2, 1)}}));
    FontHandle t = *new_font(8, 8);
    // This glyph has exactly B's look, but with no character it is not a candidate, so the cell
    // keeps id 2 and only the font change is recorded.
    ASSERT_TRUE(insert_font_glyph(t, 1, std::nullopt, rows(8, {1}, 8)));
    const std::vector<GlyphId> ids{2};
    ASSERT_TRUE(record_edit(s, [&] { ASSERT_TRUE(keep_with_closest(s, t, ids)); }));
    EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(2, 1));
    EXPECT_EQ(s.undo.back().ops.size(), 1u);
}

TEST(BoxFallbacks, TakesTheFirstMappedCharacterOfTheGroupElseTheNearestLook) {
    FontHandle f = *new_font(4, 4);
    ASSERT_TRUE(insert_font_glyph(f, 1, U'-', rows(4, {1}, 4)));
    ASSERT_TRUE(insert_font_glyph(f, 2, U'\u2550', rows(4, {1, 2}, 4)));
    ASSERT_TRUE(insert_font_glyph(f, 3, U'x', rows(4, {3}, 4)));
    // The double line wins over the hyphen despite its higher id. The blank bitmap shows that the
    // character decides, since by look glyph 2 has the most ink and is the furthest.
    EXPECT_EQ(box_character_fallbacks(*f, U'\u2500', rows(4, {}, 4)), 2u);
    EXPECT_EQ(box_character_fallbacks(*f, U'q', rows(4, {3}, 4)), 3u);
    // With no character only the look counts. Glyphs 1 and 3 each differ in 8 pixels and glyph 2
    // in 12; the expected answer is 1.
    EXPECT_EQ(box_character_fallbacks(*f, std::nullopt, rows(4, {0}, 4)), 1u);
}

}  // namespace
}  // namespace quillmere::core
