/*
 * Pins the exact wording of layer texts in English and French by comparing lookups with literal
 * strings. The table test passes the language with each lookup, so the current language has no
 * part in it. The last test goes the other way: it sets the language through a guard and calls the
 * formatting function, which takes no language. Motion property names are checked both alone and
 * inside longer texts.
 */
#include "quillmere_text/layer_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_guard.hpp"

namespace quillmere::text {
namespace {

// A bare kind converts to the identifier type, so a fixed text is listed by its kind and a text
// with data by its factory call.
struct Case {
    LayerText id;
    std::string en;
    std::string fr;
};

TEST(LayerText, WorkedExamplesInBothLanguages) {
    // Verbatim text must come back untouched even when it looks like a pattern, so "Sky {0}" keeps
    // its braces. The group number is 2^64 - 1, the largest 64-bit unsigned value: a signed or
    // narrower conversion would change its digits.
    const std::vector<Case> cases{
        {LayerTextKind::MoveLayer, "Move layer", "Déplacer le calque"},
        {LayerTextKind::MoveTheLayer, "Move the layer", "Déplacer le calque"},
        {LayerTextKind::PlaceSizeTurnOpacity, "the place, the size, the turn and the opacity of the layer",
         "la place, la taille, l'angle et l'opacité du calque"},
        {LayerTextKind::Percent, " %", " %"},
        {LayerText::verbatim("Sky {0}"), "Sky {0}", "Sky {0}"},
        {LayerText::settings_of("Sky"), "Settings of Sky", "Réglages de Sky"},
        {LayerText::new_layer_name(3), "Layer 3", "Calque 3"},
        {LayerText::new_group_name(18446744073709551615u), "Group 18446744073709551615", "Groupe 18446744073709551615"},
        {LayerText::property_name(MotionProperty::Scale), "Scale", "Échelle"},
        {LayerText::animate(MotionProperty::Opacity), "Animate Opacity", "Animer : Opacité"},
        {LayerText::stop_animating_animated(MotionProperty::Anchor), "Stop animating Anchor (animated)",
         "Ne plus animer : Ancre (animé)"},
        {LayerText::stop_animating_key_here(MotionProperty::Rotation), "Stop animating Rotation (key at this frame)",
         "Ne plus animer : Rotation (clé sur cette image)"},
        {LayerText::property_axis(MotionProperty::Anchor, true), "Anchor Y", "Ancre Y"},
        {LayerText::property_axis(MotionProperty::Position, false), "Position X", "Position X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer_text(c.id, Language::English).view(), c.en);
        EXPECT_EQ(layer_text(c.id, Language::French).view(), c.fr);
    }
}

TEST(LayerText, MotionPropertyNamesInTrackOrder) {
    const std::vector<std::pair<std::string, std::string>> names{{"Position", "Position"},
                                                                 {"Anchor", "Ancre"},
                                                                 {"Scale", "Échelle"},
                                                                 {"Rotation", "Rotation"},
                                                                 {"Opacity", "Opacité"}};
    // The index is cast straight to the enum, so the rows above must follow the enumerators'
    // order, and a new property needs a row here because names[i] is not bounds checked.
    for (std::size_t i = 0; i < motion_property_count; ++i) {
        EXPECT_EQ(motion_property_name(static_cast<MotionProperty>(i), Language::English), names[i].first);
        EXPECT_EQ(motion_property_name(static_cast<MotionProperty>(i), Language::French), names[i].second);
    }
}

TEST(LayerText, DefaultNamesFollowTheLanguageWhenTheyAreMade) {
    testing::LanguageGuard guard(Language::French);
    std::string name;
    fmt_layer_text(name, LayerText::new_layer_name(2));
    EXPECT_EQ(name, "Calque 2");
}

}  // namespace
}  // namespace quillmere::text
