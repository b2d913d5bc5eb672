/*
 * Checks the English and French wording of the timeline texts. The tables go through shared table
 * checks, kinds without data must give back their table row unchanged, and a list of identifiers
 * is compared with exact expected strings in both languages. These lookups name their language as
 * an argument. The last test goes through fmt_timeline_text instead, which reads the current
 * language, so it sets that language with a LanguageGuard first.
 */
#include "quillmere_text/timeline_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"
#include "quillmere_text/tests/table_checks.hpp"

namespace quillmere::text {
namespace {

TEST(TimelineText, TablesAreCompleteAndTranslated) {
    testing::expect_sound_tables({"TimelineText", timeline_texts_en, timeline_texts_fr}, timeline_text_count);
    testing::expect_sound_tables({"EasingKind", easing_names_en, easing_names_fr}, easing_kind_count);
}

TEST(TimelineText, FixedTextsAreTheStaticRows) {
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < timeline_text_count; ++i) {
        // The index becomes a kind by a plain cast, so the enumerators have to count up from zero
        // in the same order as the table rows.
        const auto kind = static_cast<TimelineTextKind>(i);
        // A kind that carries data needs its record to form a text, so it is left to the case list
        // below.
        if (carries_data(kind)) continue;
        ++fixed;
        const UiText en = timeline_text(kind, Language::English);
        const UiText fr = timeline_text(kind, Language::French);
        EXPECT_TRUE(en.is_static() && fr.is_static()) << i;
        EXPECT_EQ(en.view(), timeline_texts_en[i]);
        EXPECT_EQ(fr.view(), timeline_texts_fr[i]);
    }
    // Pins how many kinds have no data. Adding or removing a fixed text, or giving one a record,
    // means changing this number too; it also keeps the loop from passing by skipping everything.
    EXPECT_EQ(fixed, 70u);
}

struct Case {
    TimelineText id;
    std::string_view en;
    std::string_view fr;
};

TEST(TimelineText, FormattedTextsInBothLanguages) {
    // The cases sit on the edges of the rules. Trailing zeros go after the point (7.50 gives 7.5)
    // but not before it (100 stays 100). Only a count of exactly 1 takes the singular, so 0 is
    // plural in French as well. French also puts a space before the colon.
    const std::vector<Case> cases{
        {TimelineTextKind::FirstFrame, "First frame", "Première image"},
        {TimelineText::frames_per_second(12.5, 2), "12.5 fps", "12.5 i/s"},
        {TimelineText::frames_per_second(24, 1), "24 fps", "24 i/s"},
        {TimelineText::frames_per_second(0.333, 3), "0.333 fps", "0.333 i/s"},
        {TimelineText::decimal_number(100, 0), "100", "100"},
        {TimelineText::decimal_number(7.50, 2), "7.5", "7.5"},
        {TimelineText::moving_frames(1), "Moving 1 frame", "Déplacement d'une image"},
        {TimelineText::moving_frames(3), "Moving 3 frames", "Déplacement de 3 images"},
        {TimelineText::moving_frames(0), "Moving 0 frames", "Déplacement de 0 images"},
        {TimelineText::picked_frames_duration(4), "Duration of each of the 4 picked frames",
         "Durée de chacune des 4 images sélectionnées"},
        {TimelineText::milliseconds(99999), "99999 ms", "99999 ms"},
        {TimelineText::layer_frame_cell(2, 10), "Layer 2, frame 10", "Calque 2, image 10"},
        {TimelineText::held_from_to(3, 12000), "held from frame 3 to 12000", "maintenue de l'image 3 à 12000"},
        {TimelineText::layer_visible(1), "Layer 1 visible", "Calque 1 visible"},
        {TimelineText::layer_locked(1), "Layer 1 locked", "Calque 1 verrouillé"},
        {TimelineText::layer_solo(1), "Layer 1 solo", "Calque 1 en solo"},
        {TimelineText::frame_number(7), "Frame 7", "Image 7"},
        {TimelineText::frame_named(7, "walk"), "Frame 7 · walk", "Image 7 · walk"},
        {TimelineText::layer_content(3), "Layer 3 content", "Contenu du calque 3"},
        {TimelineText::layer_tracks(3), "Layer 3 tracks", "Pistes du calque 3"},
        {TimelineText::layer_property(2, MotionProperty::Anchor), "Layer 2, Anchor", "Calque 2, Ancre"},
        {TimelineText::layer_property_frame(2, MotionProperty::Scale, 5), "Layer 2, Scale, frame 5",
         "Calque 2, Échelle, image 5"},
        {TimelineText::layer_property_key(2, MotionProperty::Rotation, 10), "Layer 2, Rotation key, frame 10",
         "Calque 2, Rotation (clé), image 10"},
        {TimelineText::label_value("Wave", "Speed"), "Wave: Speed", "Wave : Speed"},
        {TimelineText::layer_named_row(1, "Wave", "Speed"), "Layer 1, Wave: Speed", "Calque 1, Wave : Speed"},
        {TimelineText::layer_named_row_frame(1, "Wave", "Speed", 4), "Layer 1, Wave: Speed, frame 4",
         "Calque 1, Wave : Speed, image 4"},
        {TimelineText::layer_named_row_key(1, "Wave", "Speed", 4), "Layer 1, Wave: Speed key, frame 4",
         "Calque 1, Wave : Speed (clé), image 4"},
        {TimelineText::easing_name(EasingKind::Hold), "Hold", "Constant"},
        {TimelineText::easing_name(EasingKind::EaseInOut), "Ease in-out", "Accélérer et ralentir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeline_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(timeline_text(c.id, Language::French).view(), c.fr);
    }
    // The widest duration the field shows is the fixed text that sizes it.
    EXPECT_EQ(timeline_text(TimelineText::milliseconds(99999), Language::English).view(),
              timeline_text(TimelineTextKind::WidestDuration, Language::English).view());
}

TEST(TimelineText, DisplayFormFollowsTheCurrentLanguage) {
    std::string out;
    {
        // Both blocks format the same identifier, so the current language alone accounts for the
        // different units.
        testing::LanguageGuard french(Language::French);
        fmt_timeline_text(out, TimelineText::frames_per_second(12.5, 2));
    }
    out += " / ";
    {
        testing::LanguageGuard english(Language::English);
        fmt_timeline_text(out, TimelineText::frames_per_second(12.5, 2));
    }
    // The French part survives the switch to English: the formatter appends finished characters
    // and does not touch what the string already holds.
    EXPECT_EQ(out, "12.5 i/s / 12.5 fps");
}

}  // namespace
}  // namespace quillmere::text
