/*
 * Drives glyph edits and font trials through a Session and checks what reaches the document and
 * the undo list. Glyph edits go straight into the document's font, each call or stroke as one undo
 * step. A trial runs from begin_font_trial through try_font, which puts a preview font in the
 * document, to end_font_trial, which brings the own font back, or keep_font_trial, which records
 * the change. Several tests clone the document first and compare it after undo or after a refusal,
 * so a leftover in font or cells shows. The last tests run font calls inside a compound edit that
 * was already refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/font_replace.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// An 8 x 8 font: A (1) with its top row inked, B (2) blank, and a nameless
// symbol (3).
FontHandle eight_font() {
    FontHandle font = *new_font(8, 8);
    // One entry per pixel, row by row: pixel (x, y) sits at y * 8 + x, so entries 0 to 7 of the 64
    // are the top row.
    Bitmap a(64, 0);
    for (int x = 0; x < 8; ++x) a[static_cast<std::size_t>(x)] = 1;
    EXPECT_TRUE(insert_font_glyph(font, 1, U'A', a));
    EXPECT_TRUE(insert_font_glyph(font, 2, U'B', Bitmap(64, 0)));
    EXPECT_TRUE(insert_font_glyph(font, 3, std::nullopt, Bitmap(64, 1)));
    return font;
}

Session eight_session() { return new_session(*new_document(6, 4, eight_font())); }

TEST(GlyphEditing, CreatingGlyphsChecksTheCharacterAndIsOneStep) {
    Session s = eight_session();
    const Document before = clone_document(s.document);

    // Both refusals come before anything is recorded: A already belongs to glyph 1, and U+0301 is
    // a combining accent that has no place of its own in a cell. The undo list has to stay empty
    // after them.
    EXPECT_EQ(create_glyph(s, U'A').error(), FontError::character_taken(U'A'));
    EXPECT_EQ(create_glyph(s, U'\u0301').error(), FontError::unusable_character(U'\u0301'));
    EXPECT_TRUE(s.undo.empty());

    // A glyph without a character is allowed. Ids 1 to 3 are in use, so the new one gets 4, and it
    // starts blank at the font's full 8 x 8 size.
    const auto id = create_glyph(s, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 4u);
    const Glyph* made = find_glyph(*s.document.font, *id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made->bitmap, Bitmap(64, 0));
    EXPECT_FALSE(made->character);
    EXPECT_EQ(s.undo.size(), 1u);

    const auto named = create_glyph(s, U'C');
    ASSERT_TRUE(named);
    EXPECT_EQ(glyph_of_character(*s.document.font, U'C'), *named);

    // One undo for each of the two creations. The clone was taken before the refused calls too, so
    // this also shows that they left no trace.
    undo_step(s);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

// A glyph edit first ends a running trial, so it lands in the own 8 x 8 font and never in the
// preview. The tried font is 4 x 4 and has a Z, which makes it easy to see which font was edited.
TEST(GlyphEditing, GlyphEditsDuringATrialWorkOnTheOwnFont) {
    Session s = eight_session();
    const FontHandle own = s.document.font;
    FontHandle other = *new_font(4, 4);
    ASSERT_TRUE(insert_font_glyph(other, 1, U'Z', Bitmap(16, 1)));

    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, other));
    // Afterwards the trial is gone, the cell width is 8 again, Z is unknown, and the new bitmap
    // has 64 entries where the tried font would have given 16.
    const auto id = create_glyph(s, std::nullopt);
    ASSERT_TRUE(id);
    EXPECT_FALSE(s.font_trial);
    EXPECT_EQ(s.document.font->cell_width, 8u);
    EXPECT_FALSE(glyph_of_character(*s.document.font, U'Z'));
    EXPECT_EQ(find_glyph(*s.document.font, *id)->bitmap->size(), 64u);

    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, other));
    // Pixel (7, 7) is entry 7 * 8 + 7 = 63. The call succeeds only if its bounds are taken from
    // the own font after the trial has ended, since a 4 x 4 cell stops at 3.
    ASSERT_TRUE(set_glyph_pixel(s, 2, 7, 7, 1));  // outside the tried font's cell
    end_interaction(s);
    EXPECT_EQ((*find_glyph(*s.document.font, 2)->bitmap)[63], 1);
}

// A character names one glyph per font, as the refusal of a second A shows, so a copy takes the
// pixels and leaves the character behind. Looking up A must still give glyph 1.
TEST(GlyphEditing, DuplicateCopiesPixelsWithoutTheCharacter) {
    Session s = eight_session();
    EXPECT_EQ(duplicate_glyph(s, 9).error(), FontError::unknown_glyph(9));
    const auto copy = duplicate_glyph(s, 1);
    ASSERT_TRUE(copy);
    const Glyph* glyph = find_glyph(*s.document.font, *copy);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(*glyph->bitmap, *find_glyph(*s.document.font, 1)->bitmap);
    EXPECT_FALSE(glyph->character);
    EXPECT_EQ(glyph_of_character(*s.document.font, U'A'), 1u);
}

TEST(GlyphEditing, AStrokeIsOneUndoStep) {
    Session s = eight_session();
    const Document before = clone_document(s.document);
    // Column 8 is one past the last column, and there is no glyph 9. A refused press must not open
    // an interaction, or a later release would close a stroke that never began.
    EXPECT_FALSE(set_glyph_pixel(s, 2, 8, 0, 1));
    EXPECT_FALSE(set_glyph_pixel(s, 9, 0, 0, 1));
    EXPECT_FALSE(s.interaction);

    // The first accepted pixel opens the GlyphStroke. The test copies it out of the interaction
    // because the following calls need its damage value.
    ASSERT_TRUE(set_glyph_pixel(s, 2, 0, 0, 1));
    const GlyphStroke stroke = std::get<GlyphStroke>(*s.interaction);
    set_glyph_pixels(s, 2, stroke.damage, 0, 0, 7, 7, 1);
    // The segment starts on the last pixel, which is already inked, and then runs to (8, 8) and
    // (9, 9), both outside the cell. Nothing new is drawn and nothing fails.
    set_glyph_pixels(s, 2, stroke.damage, 7, 7, 9, 9, 1);  // off the cell: ignored
    end_interaction(s);

    const Bitmap& drawn = *find_glyph(*s.document.font, 2)->bitmap;
    // Pixel (k, k) of the diagonal is entry 8k + k = 9k, so exactly the entries 0, 9, 18 up to 63
    // are inked.
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(drawn[i], i % 9 == 0 ? 1 : 0) << i;
    ASSERT_EQ(s.undo.size(), 1u);
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

// Glyph 1 already has its top row inked. The press is still accepted and opens a stroke, but no
// pixel changes value, so the release adds no undo step.
TEST(GlyphEditing, DrawingInkOverInkRecordsNothing) {
    Session s = eight_session();
    ASSERT_TRUE(set_glyph_pixel(s, 1, 0, 0, 1));
    const GlyphStroke stroke = std::get<GlyphStroke>(*s.interaction);
    set_glyph_pixels(s, 1, stroke.damage, 0, 0, 7, 0, 1);
    end_interaction(s);
    EXPECT_TRUE(s.undo.empty());
}

// Undo can remove the glyph the brush holds, and the brush must not keep naming it. It falls back
// to the glyph of '#', and when that is gone too, to the font's first glyph.
TEST(GlyphEditing, UndoingTheBrushGlyphsCreationMovesTheBrush) {
    Session s = eight_session();
    const auto hash = create_glyph(s, U'#');
    ASSERT_TRUE(hash);
    const auto own = create_glyph(s, std::nullopt);
    ASSERT_TRUE(own);
    s.brush.has_glyph = true;
    s.brush.glyph = *own;
    undo_step(s);
    EXPECT_TRUE(s.brush.has_glyph);
    EXPECT_EQ(s.brush.glyph, *hash);
    undo_step(s);  // no "#" any more: the first glyph
    EXPECT_EQ(s.brush.glyph, 1u);
}

// A 4 x 4 font of the given characters, each glyph with its own look.
FontHandle small_font(std::initializer_list<char32_t> characters, GlyphId first = 1) {
    FontHandle font = *new_font(4, 4);
    GlyphId id = first;
    for (char32_t c : characters) {
        Bitmap bitmap(16, 0);
        // The lit pixel follows from the id: glyphs 1, 2 and 3 light entries 1, 2 and 3. Ids that
        // differ by 16 would look the same.
        bitmap[id % 16] = 1;
        EXPECT_TRUE(insert_font_glyph(font, id++, c, bitmap));
    }
    return font;
}

// A, B and C get ids 1, 2 and 3. B stands in cells (0, 0) and (1, 0), A in (2, 0), and C is not
// used. Writing the cells already makes an undo step, so the tests compare step counts with a
// stored value.
Session trial_session() {
    Session s = new_session(*new_document(4, 3, small_font({U'A', U'B', U'C'})));
    apply_ok(s, cells_op(0, 0, {{0, 0, glyph_cell(2, 1)}, {1, 0, glyph_cell(2, 1)}, {2, 0, glyph_cell(1, 1)}}));
    return s;
}

TEST(FontTrial, TryingAFontPreviewsItAndCountsTheMissingUses) {
    Session s = trial_session();
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();
    begin_font_trial(s);
    // A and D get ids 1 and 2 here, while 2 is B in the own font. The key in the map of missing
    // glyphs is the own font's id, so {2, 2} reads as glyph 2, used twice.
    const FontHandle tried = small_font({U'A', U'D'});
    // Takes away the damage gathered during setup, so that the check below sees only what try_font
    // adds.
    take_damage(s);
    ASSERT_TRUE(try_font(s, tried));

    // B is used twice; C is missing too but nothing uses it.
    const std::map<GlyphId, std::uint64_t> missing{{2, 2}};
    EXPECT_EQ(s.font_trial->missing, missing);
    EXPECT_EQ(take_damage(s), Damage(Damage::Everything{}));
    EXPECT_EQ(*find_glyph(*s.document.font, 1)->bitmap, *find_glyph(*tried, 1)->bitmap);
    EXPECT_EQ(s.undo.size(), steps);

    end_font_trial(s);
    EXPECT_FALSE(s.font_trial);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(FontTrial, TryingTheOwnFontChangesNothing) {
    Session s = trial_session();
    begin_font_trial(s);
    take_damage(s);
    // Built from a copied Font instead of the document's handle, so the fonts have to be
    // recognised as equal by their content. An equal font leaves no use missing and gives nothing
    // to redraw.
    const FontHandle copy(Font(*s.document.font));
    ASSERT_TRUE(try_font(s, copy));
    EXPECT_TRUE(s.font_trial->missing.empty());
    EXPECT_EQ(take_damage(s), Damage(Damage::None{}));
}

// The cell written here names glyph 3, which the tried font, holding only A, does not have. The
// edit is accepted because the trial ends before the cell is applied, and the document then holds
// the very same font handle as before.
TEST(FontTrial, AnEditEndsTheTrialFirst) {
    Session s = trial_session();
    const FontHandle own = s.document.font;
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, small_font({U'A'})));
    apply_ok(s, cells_op(0, 0, {{3, 2, glyph_cell(3, 1)}}));
    EXPECT_FALSE(s.font_trial);
    EXPECT_TRUE(s.document.font.shares_with(own));
    EXPECT_EQ(cell_at(s, 0, 0, 3, 2), glyph_cell(3, 1));
}

// Runs once for each value of replace. Without it the cells keep naming B; with it they move to
// another glyph of the font. Either way font and cells form one record, so a single undo restores
// both.
TEST(FontTrial, KeepingIsOneStepAndUndoBringsTheOwnFontBack) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        Session s = trial_session();
        const Document before = clone_document(s.document);
        const std::size_t steps = s.undo.size();
        begin_font_trial(s);
        s.font_trial->replace = replace;
        const FontHandle tried = small_font({U'A', U'D'}, 1);
        ASSERT_TRUE(try_font(s, tried));
        ASSERT_TRUE(keep_font_trial(s));
        EXPECT_FALSE(s.font_trial);
        EXPECT_EQ(s.undo.size(), steps + 1);
        EXPECT_EQ(s.document.font->cell_width, 4u);
        EXPECT_TRUE(glyph_of_character(*s.document.font, U'D'));
        if (replace) {
            // B's uses went to the tried font's closest character.
            const auto moved = cell_at(s, 0, 0, 0, 0);
            ASSERT_TRUE(moved && moved->glyph());
            EXPECT_NE(moved->glyph()->id, 2u);
        } else {
            EXPECT_EQ(cell_at(s, 0, 0, 0, 0), glyph_cell(2, 1));
        }
        undo_step(s);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

// Keeping right after begin_font_trial succeeds and closes the trial. The font has not changed, so
// there is no step to record.
TEST(FontTrial, KeepingWithNothingTriedRecordsNothing) {
    Session s = trial_session();
    const std::size_t steps = s.undo.size();
    begin_font_trial(s);
    ASSERT_TRUE(keep_font_trial(s));
    EXPECT_FALSE(s.font_trial);
    EXPECT_EQ(s.undo.size(), steps);
}

// While a trial runs, document_to_save must swap the own font back into the copy it returns. The
// tried font has 8 x 8 cells against the own 4 x 4, so a mix-up would change the saved drawing's
// cell size.
TEST(FontTrial, TheDrawingIsSavedInItsOwnFont) {
    Session s = trial_session();
    const FontHandle own = s.document.font;
    EXPECT_TRUE(document_to_save(s).font.shares_with(own));
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, eight_font()));
    ASSERT_FALSE(s.document.font.shares_with(own));
    const Document saved = document_to_save(s);
    EXPECT_TRUE(saved.font.shares_with(own));
    EXPECT_TRUE(s.font_trial);  // saving a copy leaves the preview on
    EXPECT_TRUE(validate_document(saved));
}

// A floating paste made while the preview shows: its cells name an own
// glyph (A, 1) and a glyph only the tried font brought (Z).
FloatingPaste paste_over_preview(const Session& s) {
    const FontHandle& preview = s.document.font;
    // The font now in the document must have a Z, because the lookup is dereferenced unchecked.
    // Callers therefore try a font with a Z first.
    const GlyphId z = *glyph_of_character(*preview, U'Z');
    FloatingPaste paste;
    paste.content = Clip{{glyph_cell(1, 1), glyph_cell(z, 2), Cell{}}, preview, Region{{}, 0, 0, 3, 1}, 3, 1};
    paste.x = 1;
    return paste;
}

TEST(FontTrial, APasteMadeOverThePreviewOutlivesTheTrial) {
    Session s = trial_session();
    const FontHandle own = s.document.font;
    FontHandle tried = *new_font(8, 8);
    // Z has id 1 in the tried font, the same id A has in the own one. After the trial the first
    // pasted cell must still name 1, and Z must be found under an id the own font does not use.
    ASSERT_TRUE(insert_font_glyph(tried, 1, U'Z', Bitmap(64, 1)));
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, tried));
    s.floating = paste_over_preview(s);
    // A transform in progress keeps a second copy of the clip. Its cells and font have to be
    // converted together with the content, or the next step of the drag would bring back ids of
    // the ended preview.
    s.floating->transform_base = HandleDragBase{s.floating->content, 1, 0, {}, 0, 0};

    end_font_trial(s);
    ASSERT_TRUE(s.floating);
    const FloatingPaste& paste = *s.floating;
    ASSERT_TRUE(paste.prepared_font);
    const Font& font = *paste.content.font;
    EXPECT_TRUE(paste.prepared_font->shares_with(paste.content.font));
    EXPECT_EQ(font.cell_width, 4u);
    EXPECT_EQ(paste.content.cells[0], glyph_cell(1, 1));  // the own glyph stays itself
    const auto z = paste.content.cells[1].glyph();
    ASSERT_TRUE(z);
    EXPECT_FALSE(has_glyph(*own, z->id));
    const Glyph* brought = find_glyph(font, z->id);
    ASSERT_NE(brought, nullptr);
    EXPECT_EQ(brought->character, U'Z');
    // Z was solid in 8 x 8 and arrives solid in the own font's 4 x 4 cell, so its 64 lit entries
    // have become 16.
    EXPECT_EQ(*brought->bitmap, Bitmap(16, 1));
    EXPECT_EQ(paste.transform_base->clip.cells, paste.content.cells);
    EXPECT_TRUE(paste.transform_base->clip.font.shares_with(paste.content.font));
    EXPECT_TRUE(own->glyphs.size() == 3);  // the drawing's font is not touched until set down
}

TEST(FontTrial, APasteOfOwnGlyphsNeedsNoPreparedFont) {
    Session s = trial_session();
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, small_font({U'A', U'Z'})));
    FloatingPaste paste = paste_over_preview(s);
    // Swaps Z for glyph 2, so every glyph named by the paste exists in the own font. The paste can
    // then share the document's font, and no prepared font is needed.
    paste.content.cells[1] = glyph_cell(2, 2);
    s.floating = paste;
    end_font_trial(s);
    ASSERT_TRUE(s.floating);
    EXPECT_FALSE(s.floating->prepared_font);
    EXPECT_TRUE(s.floating->content.font.shares_with(s.document.font));
    EXPECT_EQ(s.floating->content.cells[1], glyph_cell(2, 2));
}

TEST(FontTrial, APasteNamingNoGlyphOfItsFontIsDroppedNotKeptBroken) {
    Session s = trial_session();
    begin_font_trial(s);
    ASSERT_TRUE(try_font(s, small_font({U'A', U'Z'})));
    FloatingPaste paste = paste_over_preview(s);
    // Glyph 40 exists in neither font, so the cell cannot be converted. The whole paste is
    // dropped, and the revision must rise.
    paste.content.cells[2] = glyph_cell(40, 1);
    s.floating = paste;
    const std::uint64_t revision = s.revision;
    end_font_trial(s);
    EXPECT_FALSE(s.floating);
    EXPECT_GT(s.revision, revision);
}

TEST(FontEditRefusal, AGlyphOfARefusedEditIsReportedAndLeavesNothing) {
    Session s = eight_session();
    const Document before = clone_document(s.document);
    // Starts out holding a value, so the error checked below can only have come from the
    // create_glyph call inside the edit.
    std::expected<GlyphId, FontError> made = GlyphId{0};
    const EditResult whole = record_edit(s, [&] {
        (void)apply_edit(s, cells_op(0, 0, {{0, 0, glyph_cell(99, 1)}}));  // refused: no glyph 99
        // The compound edit is already refused at this point. create_glyph must report that first
        // refusal, glyph 99, as its own error and not hand back an id for a glyph that will not
        // exist.
        made = create_glyph(s, std::nullopt);
    });
    EXPECT_FALSE(whole);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, FontErrorKind::EditRefused);
    EXPECT_EQ(made.error(), font_edit_refusal(OpError(OpErrorKind::UnknownGlyph, 99)));
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_TRUE(s.undo.empty());
}

TEST(FontEditRefusal, KeepingWithClosestInARefusedEditIsNotReportedAsDone) {
    Session s = trial_session();
    const Document before = clone_document(s.document);
    const std::size_t steps = s.undo.size();
    const FontHandle tried = small_font({U'A', U'D'});
    const std::vector<GlyphId> ids{2};
    // A default expected<void> counts as success, so the failure checked below proves that
    // keep_with_closest itself reported one.
    std::expected<void, FontError> kept;
    const EditResult whole = record_edit(s, [&] {
        (void)apply_edit(s, cells_op(0, 0, {{0, 0, glyph_cell(99, 1)}}));
        kept = keep_with_closest(s, tried, ids);
    });
    EXPECT_FALSE(whole);
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().kind, FontErrorKind::EditRefused);
    EXPECT_TRUE(same_document(s.document, before));
    EXPECT_EQ(s.undo.size(), steps);

    // On its own it is one step, font and remapped cells together.
    ASSERT_TRUE(keep_with_closest(s, tried, ids));
    EXPECT_EQ(s.undo.size(), steps + 1);
    // The cell used glyph 2, the one id passed in for replacement, so it now has to name something
    // else.
    EXPECT_NE(cell_at(s, 0, 0, 0, 0), glyph_cell(2, 1));
    undo_step(s);
    EXPECT_TRUE(same_document(s.document, before));
}

}  // namespace
}  // namespace quillmere::core
