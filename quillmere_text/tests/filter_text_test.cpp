/*
 * Checks the filter texts in both languages, from the raw tables to the finished strings. Kinds
 * without values must come back as their table row, unchanged and static, while those with values
 * are compared with written-out examples. Most calls name the language, but fmt_filter_text
 * follows the current one and runs under a LanguageGuard.
 */
#include "quillmere_text/filter_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

TEST(FilterText, TablesAreCompleteAndTranslated) {
    testing::expect_sound_tables({"FilterText", filter_texts_en, filter_texts_fr}, filter_text_count);
}

TEST(FilterText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < filter_text_count; ++i) {
        const auto kind = static_cast<FilterTextKind>(i);
        // The row of a kind with values is a pattern, so it cannot equal the finished text. The
        // examples further down cover those kinds.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = filter_text(kind, Language::English);
        const UiText fr = filter_text(kind, Language::French);
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), filter_texts_en[i]);
        EXPECT_EQ(fr.view(), filter_texts_fr[i]);
    }
    // Pins how many kinds carry no values, and also shows that the loop did not skip its way to a
    // pass. Adding a fixed text means raising this number.
    EXPECT_EQ(fixed, 57u);
    // An empty stack's title is static too.
    EXPECT_TRUE(filter_text(FilterText::effects_count(0), Language::French).is_static());
}

struct Case {
    FilterText id;
    std::string_view en;
    std::string_view fr;
};

// A count of 0 drops the brackets and leaves "Effects", while 1 already gives "Effects (1)". Names
// such as "Wave" and "Speed" are the caller's and go into the French sentence untranslated.
TEST(FilterText, FormattedTextsInBothLanguages) {
    const std::vector<Case> cases{
        {FilterTextKind::Hue, "Hue / Saturation", "Teinte / Saturation"},
        {FilterTextKind::Trails, "Trails", "Traînées"},
        {FilterText::effects_count(0), "Effects", "Effets"},
        {FilterText::effects_count(1), "Effects (1)", "Effets (1)"},
        {FilterText::effects_count(12), "Effects (12)", "Effets (12)"},
        {FilterText::show_effect("Wave"), "Show Wave", "Afficher Wave"},
        {FilterText::hide_effect("Wave"), "Hide Wave", "Masquer Wave"},
        {FilterText::show_settings_of("Wave"), "Show the settings of Wave", "Afficher les réglages de Wave"},
        {FilterText::hide_settings_of("Wave"), "Hide the settings of Wave", "Masquer les réglages de Wave"},
        {FilterText::menu_of("Wave"), "Menu of Wave", "Menu de Wave"},
        {FilterText::animate("Speed"), "Animate Speed", "Animer : Speed"},
        {FilterText::stop_animating_animated("Speed"), "Stop animating Speed (animated)",
         "Ne plus animer : Speed (animé)"},
        {FilterText::stop_animating_key_here("Speed"), "Stop animating Speed (key at this frame)",
         "Ne plus animer : Speed (clé sur cette image)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(filter_text(c.id, Language::French).view(), c.fr);
    }
}

// The text is compared after the guard has restored the previous language, so the string must have
// been finished in French at the time of the call.
TEST(FilterText, DisplayFormFollowsTheCurrentLanguage) {
    std::string out;
    {
        testing::LanguageGuard french(Language::French);
        fmt_filter_text(out, FilterText::effects_count(2));
    }
    EXPECT_EQ(out, "Effets (2)");
}

}  // namespace
}  // namespace quillmere::text
