/*
 * Compares status line texts with exact strings in English and French, both fixed texts and those
 * built from a count, a size or a shortcut. The table test names the language in each lookup,
 * while the last test leaves the choice to the current language.
 */
#include "quillmere_text/status_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_guard.hpp"

namespace quillmere::text {
namespace {

struct Case {
    StatusText id;
    std::string en;
    std::string fr;
};

TEST(StatusText, WorkedExamplesInBothLanguages) {
    // The count changes more than one word in French: 1 gives "caractère absent" and "laissé", 2
    // gives "caractères absents" and "laissés". The cut size is a single number used for both
    // sides, so 1024 reads "1024 × 1024". The shortcut is inserted as given in both languages.
    const std::vector<Case> cases{
        {StatusTextKind::ColorAloneErasesNothing, "Color alone erases nothing: turn on Glyph or Background",
         "La couleur seule n'efface rien : activez Glyphe ou Fond"},
        {StatusTextKind::WritesColorAndBackground, "Writes: Color and Background", "Écrit : Couleur et Fond"},
        {StatusTextKind::Untitled, "Untitled", "Sans titre"},
        {StatusTextKind::PasteLayerRefuses, "This layer cannot take cells: the paste stays floating",
         "Ce calque ne peut pas recevoir de cases : le collage reste flottant"},
        {StatusText::characters_not_in_font(1), "1 character not in the font: left empty",
         "1 caractère absent de la police : laissé vide"},
        {StatusText::characters_not_in_font(2), "2 characters not in the font: left empty",
         "2 caractères absents de la police : laissés vides"},
        // Singular for exactly 1 in both languages, so 0 takes the plural.
        {StatusText::characters_not_in_font(0), "0 characters not in the font: left empty",
         "0 caractères absents de la police : laissés vides"},
        {StatusText::cut_to(1024), "Cut to 1024 × 1024", "Rogné à 1024 × 1024"},
        {StatusText::cropped("Ctrl+Z"), "Cropped · Ctrl+Z restores", "Rogné · Ctrl+Z pour revenir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(status_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(status_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(StatusText, DisplayFormFollowsTheCurrentLanguage) {
    // Grid carries no data, so this also shows that a bare kind can be passed where the formatting
    // function takes an identifier.
    testing::LanguageGuard guard(Language::French);
    std::string out;
    fmt_status_text(out, StatusTextKind::Grid);
    EXPECT_EQ(out, "Grille");
}

}  // namespace
}  // namespace quillmere::text
