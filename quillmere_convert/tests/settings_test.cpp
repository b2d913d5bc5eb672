/*
 * Pins down how conversion settings become the key that decides whether two requests call for the
 * same work, and how the shuffle draws new settings. A ConvertSettings is first copied unchanged
 * by engine_settings. stage_key then clamps it, sorts its ramp and blanks what the method does not
 * use, and settings_equal compares two such keys. The shuffle tests call random_settings directly:
 * it takes the current scalars, a seed, the locks and a flag that admits Blocks, and the same
 * input must give the same result. The tests share no state, so they can run in any order.
 */
#include "quillmere_convert/settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace quillmere::convert {
namespace {

// The 128-bit integer is a compiler extension, and __extension__ keeps pedantic builds from
// warning about it. It holds the full product of two 64-bit numbers.
__extension__ typedef unsigned __int128 u128;

// Takes settings through both conversions, so the tests compare finished keys and not raw
// settings. The defaults, fine and frame 0, matter only to tests that vary them.
StageKey key_of(const ConvertSettings& s, bool fine = true, ConvertTarget target = ConvertTarget::one_frame(0)) {
    return stage_key(engine_settings(s, fine, target));
}

ConvertSettings with_method(ConvertMethod m) {
    ConvertSettings s;
    s.method = m;
    return s;
}

TEST(SettingsTest, DefaultsAreThoseOfAFreshRecord) {
    const ConvertSettings s;
    EXPECT_EQ(s.seed, 0u);
    EXPECT_EQ(s.brightness, 0);
    EXPECT_EQ(s.contrast, 0);
    EXPECT_EQ(s.gamma, 10);
    EXPECT_EQ(s.sharpen, 0);
    EXPECT_EQ(s.texture, 50);
    EXPECT_EQ(s.dither, 0);
    EXPECT_EQ(s.variants, 0);
    EXPECT_EQ(s.edge_threshold, 30);
    EXPECT_EQ(s.method, ConvertMethod::Shape);
    EXPECT_EQ(s.colour_source, ColourSource::Image);
    EXPECT_EQ(s.colour_count, 16);
    EXPECT_TRUE(s.banned.empty());
    EXPECT_TRUE(s.favourite.empty());
    EXPECT_FALSE(s.ramp.has_value());
    const ConvertLocks locks;
    // All four locks start open, so the {} passed to random_settings further down holds nothing
    // back.
    EXPECT_FALSE(locks.method || locks.image || locks.colours || locks.dither);
}

// Clamping belongs to stage_key alone. The brightness of -128 and the gamma of 200 lie outside the
// ranges a key allows, yet must arrive here untouched, and the ramp {5, 3} must keep its order.
TEST(SettingsTest, EngineSettingsCopyWithoutClamping) {
    ConvertSettings s;
    s.brightness = -128;
    s.gamma = 200;
    s.ramp = std::vector<GlyphId>{5, 3};
    s.banned = {1};
    s.favourite = {2};
    const EngineSettings e = engine_settings(s, false, ConvertTarget::all_frames());
    // The cast compares just the scalar part, all its fields at once; the ramp and the glyph sets
    // are checked separately below.
    EXPECT_EQ(e.scalars, static_cast<const ConvertScalars&>(s));
    EXPECT_EQ(e.ramp, s.ramp);
    EXPECT_EQ(e.banned, s.banned);
    EXPECT_EQ(e.favourite, s.favourite);
    EXPECT_FALSE(e.fine);
    EXPECT_EQ(e.target, ConvertTarget::all_frames());
}

// Each row changes one thing from the base settings and says whether the key
// must stay equal.
TEST(SettingsTest, KeyEqualityFollowsWhatEachMethodUses) {
    using Edit = std::function<void(ConvertSettings&)>;
    // The name is more than a label: the loop below matches on it to prepare the base of some
    // rows. Renaming such a row without its matching line changes what it compares.
    struct Case {
        std::string name;
        ConvertMethod method;
        Edit edit;
        bool equal;
    };
    // Several edits appear under more than one method because the outcome depends on it. A texture
    // of 90 changes the key for Shape but not for Edges or Density, and an edge threshold of 90
    // changes it for Edges but not for Shape.
    const Case cases[] = {
        {"seed", ConvertMethod::Shape, [](ConvertSettings& s) { s.seed = 99; }, true},
        {"variants", ConvertMethod::Shape, [](ConvertSettings& s) { s.variants = 70; }, true},
        {"edges dither", ConvertMethod::Edges, [](ConvertSettings& s) { s.dither = 40; }, true},
        {"edges texture", ConvertMethod::Edges, [](ConvertSettings& s) { s.texture = 90; }, true},
        {"edges threshold", ConvertMethod::Edges, [](ConvertSettings& s) { s.edge_threshold = 90; }, false},
        {"shape threshold", ConvertMethod::Shape, [](ConvertSettings& s) { s.edge_threshold = 90; }, true},
        {"shape texture", ConvertMethod::Shape, [](ConvertSettings& s) { s.texture = 90; }, false},
        {"shape dither", ConvertMethod::Shape, [](ConvertSettings& s) { s.dither = 40; }, false},
        {"density texture", ConvertMethod::Density, [](ConvertSettings& s) { s.texture = 90; }, true},
        {"density ramp order", ConvertMethod::Density,
         [](ConvertSettings& s) { s.ramp = std::vector<GlyphId>{3, 5}; }, true},
        {"density ramp", ConvertMethod::Density, [](ConvertSettings& s) { s.ramp = std::vector<GlyphId>{3}; }, false},
        {"shape ramp", ConvertMethod::Shape, [](ConvertSettings& s) { s.ramp = std::vector<GlyphId>{3}; }, true},
        {"density favourite", ConvertMethod::Density, [](ConvertSettings& s) { s.favourite = {7}; }, true},
        {"edges favourite", ConvertMethod::Edges, [](ConvertSettings& s) { s.favourite = {7}; }, true},
        {"shape favourite", ConvertMethod::Shape, [](ConvertSettings& s) { s.favourite = {7}; }, false},
        {"blocks favourite", ConvertMethod::Blocks, [](ConvertSettings& s) { s.favourite = {7}; }, false},
        {"banned", ConvertMethod::Density, [](ConvertSettings& s) { s.banned = {7}; }, false},
        {"brightness clamps", ConvertMethod::Shape, [](ConvertSettings& s) { s.brightness = -128; }, true},
        {"gamma 60 is 50", ConvertMethod::Shape, [](ConvertSettings& s) { s.gamma = 60; }, true},
        {"gamma 1 is 2", ConvertMethod::Edges, [](ConvertSettings& s) { s.gamma = 1; }, true},
        {"sharpen 200 is 100", ConvertMethod::Shape, [](ConvertSettings& s) { s.sharpen = 200; }, true},
        {"count 1 is 2", ConvertMethod::Shape, [](ConvertSettings& s) { s.colour_count = 1; }, true},
        {"count", ConvertMethod::Shape, [](ConvertSettings& s) { s.colour_count = 9; }, false},
        {"source", ConvertMethod::Shape, [](ConvertSettings& s) { s.colour_source = ColourSource::Drawing; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertSettings base = with_method(c.method);
        // Bases sit at the clamped edge so that the clamping rows compare like with like.
        if (c.name == "brightness clamps") base.brightness = -100;
        // Without this the base would keep the default gamma of 10, and the row would compare 10
        // with the clamped 50 and find the keys different.
        if (c.name == "gamma 60 is 50") base.gamma = 50;
        if (c.name == "gamma 1 is 2") base.gamma = 2;
        if (c.name == "sharpen 200 is 100") base.sharpen = 100;
        if (c.name == "count 1 is 2") base.colour_count = 2;
        // The base {5, 3, 5} and the edited {3, 5} both become {3, 5} in the key, so neither order
        // nor repeats count.
        if (c.name == "density ramp order") base.ramp = std::vector<GlyphId>{5, 3, 5};
        if (c.name == "density ramp") base.ramp = std::vector<GlyphId>{3, 5};
        // The copy is taken after the base is prepared, so the two settings differ by the row's
        // edit alone.
        ConvertSettings changed = base;
        c.edit(changed);
        EXPECT_EQ(settings_equal(key_of(base), key_of(changed)), c.equal);
    }
}

TEST(SettingsTest, KeyFieldsAreNormalised) {
    ConvertSettings s = with_method(ConvertMethod::Density);
    s.ramp = std::vector<GlyphId>{5, 3, 5, 1};
    s.brightness = 127;
    s.contrast = -128;
    s.gamma = 0;
    s.sharpen = 255;
    s.texture = 200;
    s.dither = 200;
    s.colour_count = 100;
    const StageKey k = key_of(s);
    EXPECT_EQ(k.ramp, (std::vector<GlyphId>{1, 3, 5}));
    EXPECT_FALSE(k.candidate_limit.has_value());
    // In order brightness, contrast, gamma and sharpen: 127 becomes 100, -128 becomes -100, 0
    // rises to 2 and 255 falls to 100.
    EXPECT_EQ(k.adjust, (AdjustBytes{100, -100, 2, 100}));
    // An assertion, since the next lines dereference the optional.
    ASSERT_TRUE(k.image_colours.has_value());
    EXPECT_EQ(k.image_colours->count, 64);
    EXPECT_EQ(k.image_colours->adjust, k.adjust);
    // Density does not use texture, so 200 becomes 0 and not a clamped value, while dither, which
    // it does use, is clamped to 100. The unused edge threshold likewise drops from its default of
    // 30 to 0. This blanking makes settings that differ only in unused fields compare equal.
    EXPECT_EQ(k.texture, 0);
    EXPECT_EQ(k.dither, 100);
    EXPECT_EQ(k.edge_threshold, 0);

    // fine matters only for Shape.
    EXPECT_EQ(key_of(with_method(ConvertMethod::Shape), true).candidate_limit, 32u);
    EXPECT_EQ(key_of(with_method(ConvertMethod::Shape), false).candidate_limit, 8u);
    for (ConvertMethod m : {ConvertMethod::Density, ConvertMethod::Edges, ConvertMethod::Blocks}) {
        EXPECT_TRUE(settings_equal(key_of(with_method(m), true), key_of(with_method(m), false)));
    }

    // A lone ramp entry stays; Drawing has no image colours, whatever the count.
    ConvertSettings lone = with_method(ConvertMethod::Density);
    lone.ramp = std::vector<GlyphId>{4};
    lone.colour_source = ColourSource::Drawing;
    lone.colour_count = 5;
    ConvertSettings other = lone;
    other.colour_count = 9;
    EXPECT_EQ(key_of(lone).ramp, (std::vector<GlyphId>{4}));
    EXPECT_FALSE(key_of(lone).image_colours.has_value());
    EXPECT_TRUE(settings_equal(key_of(lone), key_of(other)));
}

// The key carries its target, but settings_equal leaves it out. A caller that cares which frame a
// key is for must compare the targets itself.
TEST(SettingsTest, TargetIsOutsideTheEquality) {
    const ConvertSettings s;
    const StageKey a = key_of(s, true, ConvertTarget::one_frame(0));
    const StageKey b = key_of(s, true, ConvertTarget::one_frame(3));
    const StageKey c = key_of(s, true, ConvertTarget::all_frames());
    EXPECT_TRUE(settings_equal(a, b));
    EXPECT_TRUE(settings_equal(a, c));
    EXPECT_FALSE(a.target == b.target);
    // For AllFrames the frame number carries no meaning, so a stray 7 must not make two such
    // targets differ.
    EXPECT_TRUE(ConvertTarget::all_frames() == (ConvertTarget{ConvertTarget::Kind::AllFrames, 7}));

    ConvertSettings blocks = with_method(ConvertMethod::Blocks);
    blocks.favourite = {2, 9};
    blocks.banned = {4};
    const GlyphChoice choice = glyph_choice(key_of(blocks));
    EXPECT_EQ(choice.favourite, (GlyphSet{2, 9}));
    EXPECT_EQ(choice.banned, (GlyphSet{4}));
    EXPECT_EQ(choice.method, static_cast<std::uint8_t>(ConvertMethod::Blocks));
    EXPECT_FALSE(choice.ramp.has_value());
}

TEST(SettingsTest, ShuffleIsDeterministicAndDrawsInRange) {
    const ConvertScalars current;
    std::set<int> methods;
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        const ConvertScalars a = random_settings(current, seed, {}, false);
        EXPECT_EQ(a, random_settings(current, seed, {}, false));
        EXPECT_EQ(a.seed, seed);
        // The last argument is false here, which keeps Blocks out of the draw; the call at the end
        // of the loop passes true and must reach it.
        EXPECT_NE(a.method, ConvertMethod::Blocks);
        EXPECT_GE(a.edge_threshold, 10);
        EXPECT_LE(a.edge_threshold, 60);
        EXPECT_GE(a.brightness, -30);
        EXPECT_LE(a.brightness, 30);
        EXPECT_GE(a.contrast, -20);
        EXPECT_LE(a.contrast, 60);
        EXPECT_GE(a.gamma, 7);
        EXPECT_LE(a.gamma, 15);
        EXPECT_LE(a.sharpen, 60);
        EXPECT_GE(a.texture, 20);
        EXPECT_LE(a.texture, 90);
        EXPECT_LE(a.dither, 100);
        EXPECT_LE(a.variants, 50);
        EXPECT_TRUE(std::set<int>({4, 6, 8, 12, 16, 24, 32}).contains(a.colour_count));
        methods.insert(static_cast<int>(random_settings(current, seed, {}, true).method));
    }
    // With Blocks admitted, 400 seeds are enough for each of the four methods to turn up.
    EXPECT_EQ(methods, (std::set<int>{0, 1, 2, 3}));
}

TEST(SettingsTest, ShuffleDrawsFromSplitMix) {
    // Seed 0: the first outputs of SplitMix64 from state 0 are
    // 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4, 0x06C45D188009454F, ...
    const ConvertScalars a = random_settings({}, 0, {}, true);
    // Scales a 64-bit output to 0 to n - 1 by taking the upper half of z * n. The product can
    // exceed 64 bits, hence the wider type.
    auto choice = [](std::uint64_t z, std::uint64_t n) {
        return static_cast<std::uint64_t>((static_cast<u128>(z) * n) >> 64);
    };
    // The first output is about 0.883 of the full range, so times 4 it gives method 3. The second,
    // about 0.4315, gives 22 of 51 and a threshold of 32. The third, about 0.026, gives 1 of 61
    // and a brightness of -29. The order of the draws is thus part of the contract: swapping two
    // of them changes what each seed yields.
    EXPECT_EQ(static_cast<std::uint64_t>(a.method), choice(0xE220A8397B1DCDAFull, 4));
    EXPECT_EQ(a.edge_threshold, 10 + choice(0x6E789E6AA1B965F4ull, 51));
    EXPECT_EQ(a.brightness, -30 + static_cast<int>(choice(0x06C45D188009454Full, 61)));
}

TEST(SettingsTest, LocksKeepTheirGroups) {
    // Many of these values lie where the shuffle cannot land, such as gamma 44, texture 3 or a
    // colour count of 63, so finding one in a result shows it was kept and not drawn.
    ConvertScalars current;
    current.method = ConvertMethod::Blocks;
    current.edge_threshold = 99;
    current.brightness = 77;
    current.contrast = -77;
    current.gamma = 44;
    current.sharpen = 88;
    current.texture = 3;
    current.colour_source = ColourSource::Drawing;
    current.colour_count = 63;
    current.dither = 1;
    current.variants = 99;
    current.seed = 5;

    ConvertScalars all_locked = random_settings(current, 1234, {true, true, true, true}, true);
    ConvertScalars expected = current;
    // The seed belongs to no lock: even with everything held, the result records the new one.
    expected.seed = 1234;
    EXPECT_EQ(all_locked, expected);

    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        // The unlocked draw from the same seed is the reference for the fields outside each lock.
        const ConvertScalars free = random_settings(current, seed, {}, true);
        const ConvertScalars image = random_settings(current, seed, {false, true, false, false}, true);
        // The locked group stays; every other field is drawn as without the lock.
        EXPECT_EQ(image.brightness, 77);
        EXPECT_EQ(image.contrast, -77);
        EXPECT_EQ(image.gamma, 44);
        EXPECT_EQ(image.sharpen, 88);
        EXPECT_EQ(image.texture, 3);
        EXPECT_EQ(image.method, free.method);
        EXPECT_EQ(image.edge_threshold, free.edge_threshold);
        EXPECT_EQ(image.colour_count, free.colour_count);
        EXPECT_EQ(image.dither, free.dither);

        const ConvertScalars method = random_settings(current, seed, {true, false, false, false}, true);
        EXPECT_EQ(method.method, ConvertMethod::Blocks);
        EXPECT_EQ(method.edge_threshold, 99);
        // Method and edge threshold take the first two outputs, so gamma matches the free draw
        // only if a locked group still uses up its outputs. Skipping them would shift every later
        // field.
        EXPECT_EQ(method.gamma, free.gamma);

        const ConvertScalars colours = random_settings(current, seed, {false, false, true, false}, true);
        EXPECT_EQ(colours.colour_source, ColourSource::Drawing);
        EXPECT_EQ(colours.colour_count, 63);

        const ConvertScalars dither = random_settings(current, seed, {false, false, false, true}, true);
        EXPECT_EQ(dither.dither, 1);
        EXPECT_EQ(dither.variants, 99);
        // The dither lock covers dither and variants but not the colour source, which is still
        // drawn.
        EXPECT_EQ(dither.colour_source, free.colour_source);
    }
}

TEST(SettingsTest, ShuffleChoosesImageThreeTimesInFour) {
    int image = 0;
    for (std::uint32_t seed = 0; seed < 4000; ++seed) {
        image += random_settings({}, seed, {}, true).colour_source == ColourSource::Image ? 1 : 0;
    }
    // Three quarters of 4000 is 3000, and the bounds leave 200 either way. The seeds are fixed, so
    // the count is the same on every run.
    EXPECT_GT(image, 2800);
    EXPECT_LT(image, 3200);
}

}  // namespace
}  // namespace quillmere::convert
