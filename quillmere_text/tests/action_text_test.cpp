/*
 * Holds the action texts to their English and French tables and to expected strings written out by
 * hand. A loop over the row numbers covers the kinds that carry no data, and a case list covers
 * formatted ones built through the ActionText functions. Further tests pin the row positions, the
 * refusal of digits out of range and the form that reads the current language.
 */
#include "quillmere_text/action_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

TEST(ActionText, TablesAreCompleteAndTranslated) {
    testing::expect_sound_tables({"ActionText", action_texts_en, action_texts_fr}, action_text_count);
}

TEST(ActionText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < action_text_count; ++i) {
        const auto kind = static_cast<ActionTextKind>(i);
        // A kind that carries data gets values put into its text, so it can't be compared with the
        // bare row; the case list further down checks such texts.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = action_text(kind, Language::English);
        const UiText fr = action_text(kind, Language::French);
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), action_texts_en[i]);
        EXPECT_EQ(fr.view(), action_texts_fr[i]);
    }
    // The count proves that the loop compared rows: were carries_data true for every kind, the
    // checks above would pass without running. Adding a fixed row, or giving one a value, changes
    // this number.
    EXPECT_EQ(fixed, 264u);
}

// The runs of the family sit where other code looks them up by number.
TEST(ActionText, RunsStartWhereExpected) {
    // Rows count from zero. One inserted before HintNew moves all five starts by one; one inserted
    // between HintNew and CustomizeShortcutsTitle moves the last four.
    EXPECT_EQ(static_cast<std::size_t>(ActionTextKind::HintNew), 93u);
    EXPECT_EQ(static_cast<std::size_t>(ActionTextKind::CustomizeShortcutsTitle), 184u);
    EXPECT_EQ(static_cast<std::size_t>(ActionTextKind::HintToggleTimeline), 250u);
    EXPECT_EQ(static_cast<std::size_t>(ActionTextKind::CmdModifier), 255u);
    EXPECT_EQ(static_cast<std::size_t>(ActionTextKind::NameHintKey), 270u);
}

struct Case {
    ActionText id;
    std::string_view en;
    std::string_view fr;
};

TEST(ActionText, FormattedTextsInBothLanguages) {
    // Names, hints and keys passed as arguments go in as given, which is why Undo and Save stay
    // the same in the French strings while the words around them change.
    const std::vector<Case> cases{
        {ActionTextKind::About, "About Quillmere", "À propos de Quillmere"},
        {ActionTextKind::ShiftModifier, "Shift+", "Maj+"},
        {ActionTextKind::KeyLeft, "←", "←"},
        // The layer buttons' hints, as the timeline's corner shows them.
        {ActionTextKind::HintNewLayer, "adds an empty layer above this one", "ajoute un calque vide au-dessus"},
        {ActionTextKind::HintMoveLayerUp, "puts the layer one place higher", "monte le calque d'un cran"},
        {ActionTextKind::HintMoveLayerDown, "puts the layer one place lower", "descend le calque d'un cran"},
        {ActionText::glyph_color_n(3), "Glyph color 3", "Couleur du glyphe 3"},
        {ActionText::background_color_n(9), "Background color 9", "Couleur du fond 9"},
        {ActionText::hint_glyph_color_n(3), "paints the glyph with color 3 of the palette",
         "peint le glyphe avec la couleur 3 de la palette"},
        {ActionText::hint_background_color_n(1), "paints the background with color 1 of the palette",
         "peint le fond avec la couleur 1 de la palette"},
        {ActionText::key_used_by("Ctrl+Z", "Undo"), "Ctrl+Z is used by Undo.", "Ctrl+Z est déjà prise par Undo."},
        {ActionText::key_comes_with("Ctrl+Z", "Undo", "Ctrl+Shift+Z"),
         "Ctrl+Z comes with Undo (Ctrl+Shift+Z). Using it here removes Ctrl+Shift+Z from Undo.",
         "Ctrl+Z accompagne Undo (Ctrl+Shift+Z). La prendre ici retire Ctrl+Shift+Z à Undo."},
        {ActionText::name_hint_key("Save", "writes the drawing to its file", "Ctrl+S"),
         "Save: writes the drawing to its file (Ctrl+S)", "Save : writes the drawing to its file (Ctrl+S)"},
        {ActionText::key_pair("Ctrl+Z", "Ctrl+Y"), "Ctrl+Z / Ctrl+Y", "Ctrl+Z / Ctrl+Y"},
        {ActionText::name_key("Save", "Ctrl+S"), "Save (Ctrl+S)", "Save (Ctrl+S)"},
        {ActionText::name_hint("Save", "writes"), "Save: writes", "Save : writes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(action_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(action_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(ActionText, DigitsOutsideOneToNineAreRefused) {
    // 0 and 10 lie just outside the accepted digits. The identifier is built inside the macro, so
    // stopping there or in action_text both count, and the empty pattern accepts whatever the
    // dying process prints.
    EXPECT_DEATH((void)action_text(ActionText::glyph_color_n(0), Language::English), "");
    EXPECT_DEATH((void)action_text(ActionText::hint_background_color_n(10), Language::French), "");
}

TEST(ActionText, DisplayFormFollowsTheCurrentLanguage) {
    // Both calls append to this one string, so it ends up holding the French name, the plus sign
    // and the English name in call order.
    std::string out;
    {
        testing::LanguageGuard french(Language::French);
        fmt_action_text(out, ActionTextKind::KeyEscape);
    }
    out += "+";
    {
        testing::LanguageGuard english(Language::English);
        fmt_action_text(out, ActionTextKind::KeyEscape);
    }
    EXPECT_EQ(out, "Échap+Esc");
}

}  // namespace
}  // namespace quillmere::text
