/*
 * Checks the general interface texts: exact wording in both languages, which lookups hand out
 * static text, how many kinds carry data, and how the current language affects formatting. The
 * English and French lookups are separate functions that ignore the current language, while
 * fmt_text_id follows it. An identifier pairs a kind with the data for that kind, and the death
 * tests at the end show that the program stops when the two do not agree.
 */
#include "quillmere_text/text_id.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_guard.hpp"

namespace quillmere::text {
namespace {

using testing::LanguageGuard;

// The French digit separator, kept under a name because it looks like an ordinary blank in the
// expected strings.
const std::string nbsp = "\u00A0";

struct Case {
    TextId id;
    std::string en;
    std::string fr;
};

TEST(TextId, WorkedExamplesInBothLanguages) {
    // Counts take the singular only for 1, in both languages, and the verb follows: "1 cell uses"
    // but "0 cells use", "1 case utilise" but "12 cases utilisent". Large limits are grouped by
    // thousands, so 50000000 reads "50,000,000" in English and has no-break spaces in French.
    // Names passed as data, such as "Pencil" or "Double", are not translated. Missing characters
    // are given as code points and come out as UTF-8 with blanks between them, and a list of tools
    // is joined with commas.
    const std::vector<Case> cases{
        {TextIdKind::CanvasCannotBeDisplayed, "This canvas cannot be displayed. It can still be saved.",
         "Ce canevas ne peut pas être affiché. Il peut encore être enregistré."},
        {TextIdKind::Zoom, "Zoom", "Zoomer"},
        {TextIdKind::RightClickMark, "R", "D"},
        {TextIdKind::BackgroundShort, "Backgr.", "Fond"},
        {TextIdKind::ShiftClickHelp, "Shift+click: straight line from the last point\nShift+drag: across or down only",
         "Maj+clic : trait droit depuis le dernier point\nMaj+glisser : horizontal ou vertical"},
        {TextIdKind::ImportingImage, "Importing image…", "Importation de l'image…"},
        {TextId::palette_paints_it("Glyph"), "Glyph: the palette paints it", "Glyph : la palette la peint"},
        {TextId::editing_swatch_users(0), "Editing swatch: every cell using it changes · 0 cells use this swatch",
         "Modification de la pastille : chaque case qui l'utilise change · 0 cases utilisent cette pastille"},
        {TextId::editing_swatch_users(1), "Editing swatch: every cell using it changes · 1 cell uses this swatch",
         "Modification de la pastille : chaque case qui l'utilise change · 1 case utilise cette pastille"},
        {TextId::editing_swatch_users(12), "Editing swatch: every cell using it changes · 12 cells use this swatch",
         "Modification de la pastille : chaque case qui l'utilise change · 12 cases utilisent cette pastille"},
        {TextId::color_number(63), "Color 63", "Couleur 63"},
        {TextId::swatch_tooltip("ff8000"),
         "#ff8000 · click: paint the active color · right-click: background · double-click: edit",
         "#ff8000 · clic : peindre la couleur active · clic droit : fond · double-clic : modifier"},
        {TextId::click_to_pick("Esc"), "Click to pick · Esc to cancel", "Clic pour prélever · Esc pour annuler"},
        {TextId::label_value("Hue", "120"), "Hue: 120", "Hue : 120"},
        {TextId::brush_summary("Round", 3), "Brush: Round, size 3", "Pinceau : Round, taille 3"},
        {TextId::thickness_value(255), "Thickness: 255", "Épaisseur : 255"},
        {TextId::box_style("Double"), "Double box", "Cadre Double"},
        {TextId::font_has_no({U'a', U'b', U'é'}), "This font has no a b é", "Cette police n'a pas a b é"},
        {TextId::gradient_shape("Radial"), "Gradient: Radial", "Dégradé : Radial"},
        {TextId::ramp_light_to_full(" .:#"), "Ramp, light to full:  .:#", "Gamme, du clair au plein :  .:#"},
        {TextId::click_again({UiText(std::string_view("Pencil"))}), "Click again: Pencil", "Cliquez encore : Pencil"},
        {TextId::click_again({UiText(std::string_view("Pencil")), UiText(std::string("Eraser"))}),
         "Click again: Pencil, Eraser", "Cliquez encore : Pencil, Eraser"},
        {TextId::pixel_size(640, 200), "· 640 × 200 px", "· 640 × 200 px"},
        {TextId::already_largest_size(1024), "Already at the largest size, 1024 cells",
         "Déjà à la plus grande taille, 1024 cases"},
        {TextId::no_room_to_add(50000000),
         "No room to add: the drawing is at its limit of 50,000,000 cells (layers × frames × columns × rows)",
         "Pas de place pour ajouter : le dessin atteint sa limite de 50" + nbsp + "000" + nbsp +
             "000 cases (calques × images × colonnes × lignes)"},
        {TextId::size_pair(80, 25), "80 × 25", "80 × 25"},
        {TextId::each_cell_pixels(8, 16), "Each cell: 8 × 16 pixels", "Chaque case : 8 × 16 pixels"},
        {TextId::each_cell_pixels_centered(16, 16, 8, 16), "Each cell: 16 × 16 pixels (glyphs stay 8 × 16, centered)",
         "Chaque case : 16 × 16 pixels (les glyphes restent en 8 × 16, centrés)"},
        {TextId::image_reduced(1024, 768), "The image was reduced to 1024 × 768 to fit in the drawing file.",
         "L'image a été réduite à 1024 × 768 pour tenir dans le fichier du dessin."},
    };
    // The same identifier goes through both lookups, so one record must serve either language.
    for (const Case& c : cases) {
        EXPECT_EQ(english_text(c.id).view(), c.en);
        EXPECT_EQ(french_text(c.id).view(), c.fr);
    }
}

TEST(TextId, FixedTextsAreHandedOutWithoutCopyingAndFormattedOnesAreBuilt) {
    for (std::size_t i = 0; i < text_id_count; ++i) {
        const auto kind = static_cast<TextIdKind>(i);
        // Kinds with data must be skipped before the lookups: turning such a bare kind into an
        // identifier stops the program, as the first death test below shows.
        if (carries_data(kind)) continue;
        EXPECT_TRUE(english_text(kind).is_static()) << i;
        EXPECT_TRUE(french_text(kind).is_static()) << i;
    }
    // A text with a number in it has to be built for the call, so it cannot be a view of a table
    // row.
    EXPECT_FALSE(english_text(TextId::color_number(1)).is_static());
}

TEST(TextId, TwentyIdentifiersCarryData) {
    std::size_t with_data = 0;
    // Goes through the whole enum by number, so a new kind with data changes the total and the
    // figure below must be raised with it.
    for (std::size_t i = 0; i < text_id_count; ++i) with_data += carries_data(static_cast<TextIdKind>(i)) ? 1 : 0;
    EXPECT_EQ(with_data, 20u);
}

TEST(TextId, LookupsIgnoreTheCurrentLanguageAndTheDisplayFormFollowsIt) {
    LanguageGuard guard(Language::French);
    EXPECT_EQ(english_text(TextIdKind::Canvas).view(), "Canvas");
    EXPECT_EQ(french_text(TextIdKind::Canvas).view(), "Canevas");

    // The string starts with "[" to show that formatting appends to what is already there instead
    // of replacing it.
    std::string out = "[";
    fmt_text_id(out, TextId::color_number(4));
    // The language changes between two calls with equal identifiers, and the text changes from
    // "Couleur 4" to "Color 4". The identifier therefore holds no language; it is read at the
    // moment of formatting.
    set_ui_language(Language::English);
    out += "|";
    fmt_text_id(out, TextId::color_number(4));
    out += "]";
    EXPECT_EQ(out, "[Couleur 4|Color 4]");
}

TEST(TextIdDeathTest, NamingADataKindWithoutItsDataStopsTheProgram) {
    // ColorNumber needs its number, which only the factory call supplies. The check happens while
    // the identifier is constructed, before any lookup, and ends the child process with exit code
    // 1.
    EXPECT_EXIT(TextId{TextIdKind::ColorNumber}, ::testing::ExitedWithCode(1), "internal failure");
}

TEST(TextIdDeathTest, ARecordOfAnotherKindStopsTheLookup) {
    TextId id = TextId::color_number(3);
    // The factory builds a valid record for ColorNumber, and changing the kind afterwards bypasses
    // the check made at construction. The identifier now claims a thickness but still holds a
    // color number's record. Both carry one number, yet the lookup must refuse the pair rather
    // than print "Thickness: 3".
    id.kind = TextIdKind::ThicknessValue;
    EXPECT_EXIT(english_text(id), ::testing::ExitedWithCode(1), "internal failure");
}

}  // namespace
}  // namespace quillmere::text
