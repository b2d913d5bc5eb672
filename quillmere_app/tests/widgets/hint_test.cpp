/*
 * Checks how name, description and shortcut are joined, with the colon spaced as the language
 * asks.
 */
#include "quillmere_app/widgets/hint.hpp"

#include <gtest/gtest.h>

#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

TEST(Hint, HintTextJoinsInTheLanguage) {
    EXPECT_EQ(hint_text("Pencil", "draws", std::string_view("P")), "Pencil: draws (P)");
    EXPECT_EQ(hint_text("Pencil", "draws", std::nullopt), "Pencil: draws");
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(hint_text("Crayon", "dessine", std::nullopt), "Crayon : dessine");
    // The language is shared by the whole process, so it is put back for later tests.
    text::set_ui_language(text::Language::English);
}

}  // namespace
}  // namespace quillmere::app
