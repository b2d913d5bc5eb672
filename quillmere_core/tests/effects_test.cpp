/*
 * Pins down the effect table and the functions that read, write, check and repair effect
 * parameters. Most tests start from default_effect_params, alter the tracks of one instance by row
 * number, then read it back through effect_param_at or effect_values_at. A track holds a static
 * value and a list of keys, and the row's descriptor decides whether keys ease or hold. Writes go
 * through set_effect_param or set_live_param, which refuse a value of the wrong type, while
 * check_effect_param and the readers replace it. The last test renders the table's labels and
 * options in English and French.
 */
#include <gtest/gtest.h>

#include "quillmere_core/effects.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {
namespace {


// Defaults to an easing key with linear controls, so two such keys give a straight ramp. Tests of
// choices or stepped integers must pass easing_hold themselves.
ParamKey key(std::uint64_t frame, ParamValue value, std::uint16_t easing = easing_bezier,
             BezierControls controls = linear_controls) {
    return {frame, value, easing, controls};
}

std::int32_t int_at(const EffectInstance& e, std::size_t row, std::uint64_t frame) {
    auto v = effect_param_at(e, row, frame);
    // A non-fatal check, because a function that returns a value cannot use ASSERT. An absent
    // value is reported and then read as 0, but a value of another type still reaches std::get,
    // which throws.
    EXPECT_TRUE(v && std::holds_alternative<std::int32_t>(*v));
    return v ? std::get<std::int32_t>(*v) : 0;
}

TEST(EffectKinds, NamesAreExactAndTheTableHasItsShape) {
    EXPECT_EQ(effect_kind_from_name("scatter"), EffectKind::Scatter);
    EXPECT_EQ(effect_kind_from_name("replace-glyph"), EffectKind::ReplaceGlyph);
    EXPECT_FALSE(effect_kind_from_name("Scatter"));
    EXPECT_FALSE(effect_kind_from_name("replace_color"));
    EXPECT_FALSE(effect_kind_from_name(""));

    // Parameter counts in enum order. The loop also requires that each kind's numeric value equals
    // its index in the table, so reordering one without the other fails here.
    const std::size_t counts[] = {4, 4, 3, 2, 4, 4, 4, 2};
    ASSERT_EQ(effect_kinds().size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        const EffectKindInfo& info = effect_kinds()[k];
        EXPECT_EQ(static_cast<std::size_t>(info.kind), k);
        EXPECT_EQ(info.params.size(), counts[k]) << info.name;
        EXPECT_EQ(effect_kind_from_name(info.name), info.kind);
        // The first four kinds, 0 to 3, are not live; 4 to 7 are.
        EXPECT_EQ(is_live_effect(info.kind), k >= 4);
        for (const ParamDescriptor& d : info.params) EXPECT_LE(d.min, d.max);
    }
    // 8 is one past the last kind, and the lookup answers with a null pointer.
    EXPECT_EQ(effect_kind_info(static_cast<EffectKind>(8)), nullptr);
}

TEST(EffectDefaults, InstancesStartFromTheDescriptorDefaults) {
    EffectInstance levels = default_effect_params(EffectKind::Levels);
    EXPECT_TRUE(levels.enabled);
    EXPECT_EQ(int_at(levels, 1, 0), 255);
    // With no keys the static value applies at whatever frame is asked for, here 77.
    EXPECT_EQ(int_at(levels, 2, 77), 100);
    EXPECT_EQ(effect_param_at(levels, 3, 0), ParamValue{ChoiceParam{2}});  // writes both
    // Levels has rows 0 to 3, so row 4 yields no value at all. This differs from a row that the
    // table knows but the instance has lost, which reads its default.
    EXPECT_FALSE(effect_param_at(levels, 4, 0));

    EffectInstance trails = default_effect_params(EffectKind::Trails);
    EXPECT_EQ(int_at(trails, 0, 0), 3);
    EXPECT_EQ(effect_param_at(trails, 1, 0), ParamValue{ChoiceParam{1}});  // thin out

    EffectInstance glyphs = default_effect_params(EffectKind::ReplaceGlyph);
    EXPECT_EQ(effect_param_at(glyphs, 0, 0), ParamValue{GlyphParam{}});
    EffectInstance colors = default_effect_params(EffectKind::ReplaceColor);
    EXPECT_EQ(effect_param_at(colors, 1, 0), ParamValue{ColorParam{0}});

    // A row the instance lacks reads the default.
    EffectInstance short_wave = default_effect_params(EffectKind::Wave);
    // Leaves only the track of row 0. Row 3 still exists in the table for Wave, so it reads 50.
    short_wave.tracks.resize(1);
    EXPECT_EQ(int_at(short_wave, 3, 0), 50);
}

TEST(EffectParamAt, InterpolatedIntegersEaseHoldAndRound) {
    EffectInstance hue = default_effect_params(EffectKind::Hue);
    hue.tracks[0].keys = {key(0, 0), key(10, 10)};
    EXPECT_EQ(int_at(hue, 0, 5), 5);
    // Easing belongs to the key that opens the span. With a hold on the first key, frames 0 to 9
    // read 0, and the value jumps to 10 on the second key's own frame and stays there afterwards.
    hue.tracks[0].keys[0].easing = easing_hold;
    EXPECT_EQ(int_at(hue, 0, 0), 0);
    EXPECT_EQ(int_at(hue, 0, 9), 0);
    EXPECT_EQ(int_at(hue, 0, 10), 10);
    EXPECT_EQ(int_at(hue, 0, 11), 10);

    EffectInstance wave = default_effect_params(EffectKind::Wave);
    // The ramp climbs 800 over 3 frames, so frame 1 is -133.33 and frame 2 is 133.33. Rounding
    // down would give -134 at frame 1.
    wave.tracks[3].keys = {key(0, -400), key(3, 400)};
    EXPECT_EQ(int_at(wave, 3, 1), -133);
    EXPECT_EQ(int_at(wave, 3, 2), 133);
}

TEST(EffectParamAt, FramesBeforeTheFirstKeyReadItForEveryKind) {
    EffectInstance hue = default_effect_params(EffectKind::Hue);
    hue.tracks[0].keys = {key(4, 30), key(8, 60)};
    // Choices cannot be blended, so their keys hold: frame 7 still reads option 0 and frame 8
    // switches to 1.
    hue.tracks[3].keys = {key(4, ChoiceParam{0}, easing_hold), key(8, ChoiceParam{1}, easing_hold)};
    EXPECT_EQ(int_at(hue, 0, 1), 30);
    EXPECT_EQ(effect_param_at(hue, 3, 1), ParamValue{ChoiceParam{0}});
    EXPECT_EQ(effect_param_at(hue, 3, 7), ParamValue{ChoiceParam{0}});
    EXPECT_EQ(effect_param_at(hue, 3, 8), ParamValue{ChoiceParam{1}});

    EffectInstance jitter = default_effect_params(EffectKind::Jitter);
    // An eased ramp from 5 to 9 would already read 8 at frame 7; the held one stays at 5 until
    // frame 8.
    jitter.tracks[2].keys = {key(4, 5, easing_hold), key(8, 9, easing_hold)};
    EXPECT_EQ(int_at(jitter, 2, 0), 5);
    EXPECT_EQ(int_at(jitter, 2, 7), 5);  // stepped: held, not eased
    EXPECT_EQ(int_at(jitter, 2, 8), 9);
}

TEST(EffectParamAt, WrongKindsAndStrayValuesAreMadeSafeOnReading) {
    EffectInstance wave = default_effect_params(EffectKind::Wave);
    wave.tracks[1].static_value = ColorParam{3};  // not an integer: min stands in
    EXPECT_EQ(int_at(wave, 1, 0), 0);
    wave.tracks[2].static_value = 500;  // past the wavelength's max
    EXPECT_EQ(int_at(wave, 2, 0), 200);

    // Collects one value per row for the frame, fitted the same way as a single read, so the
    // stored 500 arrives as 200.
    EffectValues values = effect_values_at(wave, 0);
    ASSERT_EQ(values.values.size(), 4u);
    EXPECT_EQ(values.kind, EffectKind::Wave);
    EXPECT_EQ(values.values[2], ParamValue{200});

    wave.tracks[0].static_value = ChoiceParam{7};  // no such direction
    // An unknown choice reads as option 0 here, not as the last of the two options.
    EXPECT_EQ(effect_values_at(wave, 0).values[0], ParamValue{ChoiceParam{0}});
}

TEST(CheckEffectParam, FitsEveryKind) {
    auto hue = effect_params(EffectKind::Hue);
    EXPECT_EQ(check_effect_param(hue[0], 500), ParamValue{180});
    EXPECT_EQ(check_effect_param(hue[0], -500), ParamValue{-180});
    // A value of the wrong type is not clamped to an end of the range: a color on the hue row
    // gives 0, although the row goes down to -180.
    EXPECT_EQ(check_effect_param(hue[0], ColorParam{1}), ParamValue{0});
    // The row has three options, 0 to 2, so 9 comes back as 2.
    EXPECT_EQ(check_effect_param(hue[3], ChoiceParam{9}), ParamValue{ChoiceParam{2}});
    EXPECT_EQ(check_effect_param(hue[3], ChoiceParam{1}), ParamValue{ChoiceParam{1}});
    auto swap = effect_params(EffectKind::ReplaceColor);
    EXPECT_EQ(check_effect_param(swap[0], ColorParam{99}), ParamValue{ColorParam{99}});
    // Colors and glyphs have no conversion from other types, so an integer on a color row becomes
    // color 0.
    EXPECT_EQ(check_effect_param(swap[0], 4), ParamValue{ColorParam{0}});
    auto glyph = effect_params(EffectKind::ReplaceGlyph);
    EXPECT_EQ(check_effect_param(glyph[1], GlyphParam{12}), ParamValue{GlyphParam{12}});
    EXPECT_EQ(check_effect_param(glyph[1], ChoiceParam{0}), ParamValue{GlyphParam{}});

    // One value for four rows. Row 0 takes 40, and the rows the list does not reach are filled in,
    // row 1 with 12.
    const ParamValue short_list[] = {ParamValue{40}};
    EffectValues v = clamp_effect_params(EffectKind::Scatter, short_list);
    ASSERT_EQ(v.values.size(), 4u);
    EXPECT_EQ(v.values[0], ParamValue{40});
    EXPECT_EQ(v.values[1], ParamValue{12});
    // Trails has two rows, so the third value is dropped and the result always matches the table's
    // shape.
    const ParamValue long_list[] = {ParamValue{2}, ParamValue{ChoiceParam{5}}, ParamValue{3}};
    EXPECT_EQ(clamp_effect_params(EffectKind::Trails, long_list).values.size(), 2u);
}

TEST(SetEffectParam, StaticAndKeyedValuesAreFitted) {
    EffectInstance hue = default_effect_params(EffectKind::Hue);
    // The flag chooses the target: false writes the static value, true writes a key at the given
    // frame. Out-of-range values are fitted and still count as a success, so 500 is stored as 180.
    EXPECT_TRUE(set_effect_param(hue, 0, false, 0, 500));
    EXPECT_EQ(hue.tracks[0].static_value, ParamValue{180});
    EXPECT_TRUE(set_effect_param(hue, 3, false, 0, ChoiceParam{9}));
    EXPECT_EQ(hue.tracks[3].static_value, ParamValue{ChoiceParam{2}});

    // Kept to restore the tracks after the refused writes below, since one of them needs a
    // shortened instance.
    EffectInstance before = hue;
    // A wrong type is refused on writing, where check_effect_param would have replaced it.
    EXPECT_FALSE(set_effect_param(hue, 0, true, 3, ColorParam{1}));
    EXPECT_FALSE(set_effect_param(hue, 4, false, 0, 1));
    hue.tracks.resize(2);
    // Row 3 is in the table but its track is gone. Reading would fall back to the default, but
    // writing has nowhere to store the value and fails.
    EXPECT_FALSE(set_effect_param(hue, 3, false, 0, ChoiceParam{0}));
    hue.tracks = before.tracks;

    // Keys are written out of order, 6 before 2, and must end up sorted by frame.
    EXPECT_TRUE(set_effect_param(hue, 1, true, 6, 20));
    EXPECT_TRUE(set_effect_param(hue, 1, true, 2, 10));
    ASSERT_EQ(hue.tracks[1].keys.size(), 2u);
    EXPECT_EQ(hue.tracks[1].keys[0].frame, 2u);
    EXPECT_EQ(hue.tracks[1].keys[0].easing, easing_bezier);
    EXPECT_EQ(hue.tracks[1].keys[0].controls, linear_controls);
    // A curved key of an interpolated parameter keeps its curve.
    hue.tracks[1].keys[0].controls = ease_in_controls;
    // Frame 2 already has a key, so this changes its value from 10 to 15 in place.
    EXPECT_TRUE(set_effect_param(hue, 1, true, 2, 15));
    EXPECT_EQ(hue.tracks[1].keys[0].controls, ease_in_controls);
    EXPECT_EQ(hue.tracks[1].keys[0].value, ParamValue{15});
}

TEST(SetEffectParam, HeldParametersGetHoldKeys) {
    EffectInstance jitter = default_effect_params(EffectKind::Jitter);
    jitter.tracks[3].keys = {key(4, 10, easing_bezier)};  // a stray curve on the stepped seed
    // The seed is an integer, yet it is stepped, so writing its key also turns the bezier easing
    // into a hold.
    EXPECT_TRUE(set_effect_param(jitter, 3, true, 4, 11));
    EXPECT_EQ(jitter.tracks[3].keys[0].easing, easing_hold);
    EXPECT_TRUE(set_effect_param(jitter, 0, true, 1, ChoiceParam{2}));
    EXPECT_EQ(jitter.tracks[0].keys[0].easing, easing_hold);
    // The keys sit at frames 4 and 1, both inside 5 frames. A choice key left with a bezier easing
    // would fail this check.
    EXPECT_TRUE(effect_valid(jitter, 5));
}

TEST(SetLiveParam, PastesTheCurveOnlyWhereItEases) {
    EffectInstance scatter = default_effect_params(EffectKind::Scatter);
    EXPECT_TRUE(set_live_param(scatter, 0, key(3, 70, easing_bezier, ease_out_controls)));
    EXPECT_EQ(scatter.tracks[0].keys[0].controls, ease_out_controls);
    // The same easing and controls as the paste above, but row 3 is stepped, so the key arrives as
    // a hold.
    EXPECT_TRUE(set_live_param(scatter, 3, key(3, 5, easing_bezier, ease_out_controls)));
    EXPECT_EQ(scatter.tracks[3].keys[0].easing, easing_hold);
    EXPECT_FALSE(set_live_param(scatter, 2, key(3, 5)));  // an integer for a choice
}

TEST(EffectValid, ChecksShapeRangesOrderAndFrames) {
    EffectInstance e = default_effect_params(EffectKind::Hue);
    EXPECT_TRUE(effect_valid(e, 1));
    e.tracks[0].keys = {key(0, 10), key(4, 20)};
    // The second argument is a frame count, so valid key frames run from 0 to one less than it.
    EXPECT_FALSE(effect_valid(e, 4));  // last key at the frame count
    EXPECT_TRUE(effect_valid(e, 5));

    EffectInstance bad = e;
    // Both keys now sit at frame 0. Frames must strictly increase, so duplicates are rejected.
    bad.tracks[0].keys[1].frame = 0;
    EXPECT_FALSE(effect_valid(bad, 5));
    bad = e;
    bad.tracks[1].static_value = 101;
    EXPECT_FALSE(effect_valid(bad, 5));
    bad = e;
    bad.tracks[3].keys = {key(0, ChoiceParam{0}, easing_bezier)};  // a held choice with a curve
    EXPECT_FALSE(effect_valid(bad, 5));
    bad = e;
    // Three tracks for four rows: validity needs one track per row, even though reading tolerates
    // the gap.
    bad.tracks.pop_back();
    EXPECT_FALSE(effect_valid(bad, 5));
    bad = e;
    bad.kind = static_cast<EffectKind>(9);
    EXPECT_FALSE(effect_valid(bad, 5));

    bad = e;
    bad.tracks[0].static_value = 999;
    bad.tracks[3].keys = {key(1, ChoiceParam{8}, easing_bezier)};
    bad.tracks.pop_back();
    // Repairs in place: the static 999 becomes 180 and the missing fourth track is put back,
    // without which effect_valid would refuse the instance.
    fit_effect_params(bad);
    EXPECT_TRUE(effect_valid(bad, 5));
    EXPECT_EQ(bad.tracks[0].static_value, ParamValue{180});
}

}  // namespace
}  // namespace quillmere::core

namespace quillmere::core {
namespace {

// Renders a text in one language through the shared override. The string must be built before the
// reset, and the reset clears the override instead of restoring an earlier one.
std::string shown(const CoreText& t, text::Language language) {
    text::language_override = language;
    std::string out = core_text_string(t);
    text::language_override.reset();
    return out;
}

// Every label and option of the table, as the interface must show it.
TEST(EffectTexts, EveryLabelReadsInBothLanguages) {
    // Options stay empty for rows that are not choices, and the test then requires the descriptor
    // to have none either.
    struct Param {
        const char* en;
        const char* fr;
        std::vector<std::pair<const char*, const char*>> options;
    };
    struct Kind {
        const char* en;
        const char* fr;
        std::vector<Param> params;
    };
    const std::vector<std::pair<const char*, const char*>> writes{
        {"Color", "Coul."}, {"Background", "Fond"}, {"Both", "Les deux"}};
    // Compared by index, so kinds, parameters and options must follow the table's order. Moving a
    // row in the table means moving it here too.
    const std::vector<Kind> kinds{
        {"Hue / Saturation", "Teinte / Saturation",
         {{"Hue", "Teinte", {}}, {"Saturation", "Saturation", {}}, {"Lightness", "Luminosité", {}},
          {"Writes", "Écrit", writes}}},
        {"Levels", "Niveaux",
         {{"Black", "Noir", {}}, {"White", "Blanc", {}}, {"Gamma", "Gamma", {}}, {"Writes", "Écrit", writes}}},
        {"Replace color", "Remplacer la couleur",
         {{"From", "De", {}}, {"To", "Par", {}}, {"Writes", "Écrit", writes}}},
        {"Replace glyph", "Remplacer le glyphe", {{"From", "De", {}}, {"To", "Par", {}}}},
        {"Wave", "Vague",
         {{"Direction", "Direction", {{"Rows", "Lignes"}, {"Columns", "Colonnes"}}},
          {"Amplitude", "Amplitude", {}},
          {"Wavelength", "Longueur d'onde", {}},
          {"Speed", "Vitesse", {}}}},
        {"Jitter", "Tremblement",
         {{"Unit", "Unité", {{"Layer", "Calque"}, {"Rows", "Lignes"}, {"Cells", "Cases"}}},
          {"Amount", "Force", {}},
          {"Hold", "Tenue", {}},
          {"Seed", "Graine", {}}}},
        {"Scatter", "Dispersion",
         {{"Amount", "Force", {}},
          {"Distance", "Distance", {}},
          {"Direction", "Direction",
           {{"All", "Toutes"}, {"Up", "Haut"}, {"Down", "Bas"}, {"Left", "Gauche"}, {"Right", "Droite"}}},
          {"Seed", "Graine", {}}}},
        {"Trails", "Traînées",
         {{"Length", "Longueur", {}}, {"Fade", "Estompe", {{"Solid", "Plein"}, {"Thin out", "Troué"}}}}},
    };
    using text::Language;
    // Fatal, like the size checks inside the loops, because the following code indexes both lists
    // with the same counter.
    ASSERT_EQ(kinds.size(), effect_kinds().size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const EffectKindInfo& info = effect_kinds()[k];
        EXPECT_EQ(shown(info.label, Language::English), kinds[k].en);
        EXPECT_EQ(shown(info.label, Language::French), kinds[k].fr);
        ASSERT_EQ(info.params.size(), kinds[k].params.size()) << kinds[k].en;
        for (std::size_t p = 0; p < info.params.size(); ++p) {
            const ParamDescriptor& d = info.params[p];
            const Param& want = kinds[k].params[p];
            EXPECT_EQ(shown(d.label, Language::English), want.en) << kinds[k].en;
            EXPECT_EQ(shown(d.label, Language::French), want.fr) << kinds[k].en;
            ASSERT_EQ(d.options.size(), want.options.size()) << want.en;
            for (std::size_t o = 0; o < d.options.size(); ++o) {
                EXPECT_EQ(shown(d.options[o], Language::English), want.options[o].first);
                EXPECT_EQ(shown(d.options[o], Language::French), want.options[o].second);
            }
        }
    }
    // The two headings stand outside the effect table, so the loop above does not reach them.
    EXPECT_EQ(shown(color_and_glyph_heading(), Language::French), "Couleur et glyphe");
    EXPECT_EQ(shown(motion_heading(), Language::English), "Motion");
    // A text that needs values cannot be named this way and writes nothing.
    EXPECT_EQ(shown({CoreTextFamily::Filter, 47}, Language::English), "");
}

}  // namespace
}  // namespace quillmere::core
