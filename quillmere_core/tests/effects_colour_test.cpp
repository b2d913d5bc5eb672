/*
 * Checks how colour effects become operations on cells. Effect values go to colour_op_for_effect,
 * which yields a colour mapping, an optional glyph replacement and two flags for what may be
 * written; the op is then applied to an index, a cell or a grid. Hue and levels results are
 * snapped to a palette entry, and the memo tests hold cached mappings against reference_map, which
 * calls transform_color directly. The cache drops its oldest entries first, so the order of the
 * calls to shared() is part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

// The numbers are positions in the effect's list of options, so they must follow its order; 3 is
// already no option.
constexpr ChoiceParam writes_color{0};
constexpr ChoiceParam writes_background{1};
constexpr ChoiceParam writes_both{2};

EffectValues hue(std::int32_t h, std::int32_t s, std::int32_t l, ChoiceParam writes = writes_both) {
    return {EffectKind::Hue, {h, s, l, writes}};
}
// Gamma is in hundredths: 100 leaves the curve straight, 200 stands for 2.
EffectValues levels(std::int32_t black, std::int32_t white, std::int32_t gamma,
                    ChoiceParam writes = writes_both) {
    return {EffectKind::Levels, {black, white, gamma, writes}};
}
EffectValues replace_color(ColorId from, ColorId to, ChoiceParam writes = writes_both) {
    return {EffectKind::ReplaceColor, {ColorParam{from}, ColorParam{to}, writes}};
}
// An empty glyph on either side stands for no choice, and then the effect changes nothing.
EffectValues replace_glyph(std::optional<GlyphId> from, std::optional<GlyphId> to) {
    return {EffectKind::ReplaceGlyph, {GlyphParam{from}, GlyphParam{to}}};
}

// Every index of the palette mapped through the op's colour mapping.
std::vector<ColorId> mapped(const ColourOp& op, std::size_t count) {
    std::vector<ColorId> out;
    for (ColorId i = 0; i < count; ++i) out.push_back(map_colour_index(op.mapping, i));
    return out;
}

class ColourEffects : public ::testing::Test {
protected:
    FontHandle font = fixtures::test_font();
    // 0 black, 1 white, 2 steel blue, 3 cyan, 4 brown, 5 red, 6 grey 128.
    Palette palette{{0, 0, 0},    {255, 255, 255}, {50, 150, 200}, {0, 255, 255},
                    {120, 90, 30}, {255, 0, 0},     {128, 128, 128}};

    // Takes the kind from the values themselves, so the two agree; a mismatch has to be built by
    // calling colour_op_for_effect directly.
    ColourOp op(const EffectValues& values) {
        return colour_op_for_effect(values.kind, values, palette, *font);
    }
};

TEST_F(ColourEffects, ValuesThatChangeNothingGiveTheIdentity) {
    // The reasons differ: neutral settings, a colour replaced by itself, a target that does not
    // exist, or a side left unset. All must end in the same identity, which lets a grid be shared
    // rather than rebuilt.
    for (const EffectValues& values :
         {hue(0, 0, 0, writes_color), hue(0, 0, 0, writes_background), levels(0, 255, 100),
          replace_color(3, 3), replace_color(3, 9) /* one past the palette */,
          replace_glyph(1, 5) /* not in the font */, replace_glyph(std::nullopt, 2),
          replace_glyph(1, std::nullopt)}) {
        const ColourOp o = op(values);
        EXPECT_TRUE(mapping_is_identity(o.mapping)) << static_cast<int>(values.kind);
        EXPECT_FALSE(o.glyph);
        EXPECT_FALSE(colour_op_changes(o));
    }
    // From need not be a palette colour; From need not be in the font.
    EXPECT_TRUE(std::holds_alternative<ReplaceMapping>(op(replace_color(40, 2)).mapping));
    EXPECT_EQ(op(replace_glyph(5, 7)).glyph, (GlyphReplacement{5, 7}));
}

TEST_F(ColourEffects, MalformedValuesGiveTheIdentity) {
    const EffectValues cases[] = {
        {EffectKind::Hue, {10, 0, 0}},                      // too few
        {EffectKind::Hue, {181, 0, 0, writes_both}},        // out of range
        {EffectKind::Hue, {ColorParam{1}, 0, 0, writes_both}},  // wrong kind
        {EffectKind::Levels, {0, 100, 100, ChoiceParam{3}}},    // no such option
        {EffectKind::Wave, {ChoiceParam{0}, 2, 12, 50}},        // not a colour kind
    };
    for (const EffectValues& values : cases) {
        const ColourOp o = colour_op_for_effect(values.kind, values, palette, *font);
        EXPECT_FALSE(colour_op_changes(o));
        // A refused set must also lose its writes choice: the second case asks for both, yet
        // neither flag may be set.
        EXPECT_FALSE(o.writes_glyph_color || o.writes_background);
    }
    // The values must be of the kind asked for.
    EXPECT_FALSE(colour_op_changes(colour_op_for_effect(EffectKind::Levels, hue(10, 0, 0), palette, *font)));
}

TEST_F(ColourEffects, WritesChoiceSetsTheFlags) {
    struct Case {
        ChoiceParam writes;
        bool glyph_color;
        bool background;
    };
    for (const Case& c : {Case{writes_color, true, false}, Case{writes_background, false, true},
                          Case{writes_both, true, true}}) {
        const ColourOp o = op(replace_color(1, 2, c.writes));
        EXPECT_EQ(o.writes_glyph_color, c.glyph_color);
        EXPECT_EQ(o.writes_background, c.background);
    }
    const ColourOp glyphs = op(replace_glyph(1, 2));
    EXPECT_FALSE(glyphs.writes_glyph_color || glyphs.writes_background);
}

TEST_F(ColourEffects, TransformsSnapToThePalette) {
    struct Case {
        EffectValues values;
        std::vector<ColorId> expected;  // index i maps to expected[i]
    };
    // In the first row brown (120, 90, 30) has just its red channel at or above 100, so it turns
    // to (255, 0, 0), index 5; grey 128 passes in all three and becomes white, index 1.
    const Case cases[] = {
        // White <= black: channels at or above 100 become 255, the rest 0.
        // Brown becomes red, steel blue becomes cyan; cyan stays itself.
        {levels(100, 100, 100), {0, 1, 3, 3, 5, 5, 1}},
        // Full lightness reaches white, no lightness black, whatever the hue.
        {hue(0, 0, 100), {1, 1, 1, 1, 1, 1, 1}},
        {hue(90, 50, -100), {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapped(op(c.values), palette.size()), c.expected);
    }
    // No saturation: red turns the grey of its lightness, nearest to grey 128.
    EXPECT_EQ(map_colour_index(op(hue(0, -100, 0)).mapping, 5), 6u);
}

TEST_F(ColourEffects, LevelsChannelsFollowTheCurve) {
    struct Case {
        Rgb in;
        EffectValues values;
        Rgb out;
    };
    // A channel is placed between black and white, held to 0..1, raised to the power 100 / gamma
    // and scaled to 255. For 100 with black 50 and white 200: 50 / 150 = 0.333, the power is 1,
    // and 0.333 x 255 = 85.
    const Case cases[] = {
        // Gamma 2: sqrt(64 / 255) x 255 = 127.75.
        {{64, 64, 64}, levels(0, 255, 200), {128, 128, 128}},
        // Gamma 9.9: 250 -> 254.49, 200 -> 248.82, 10 -> 183.85.
        {{250, 200, 10}, levels(0, 255, 990), {254, 249, 184}},
        // Gamma 0.1: 250 -> 209.19, 200 -> 22.46, 10 -> 0.
        {{250, 200, 10}, levels(0, 255, 10), {209, 22, 0}},
        // Gamma 0.5: (200 / 255)^2 x 255 = 156.86.
        {{200, 200, 200}, levels(0, 255, 50), {157, 157, 157}},
        // Black 50, white 200: 100 is a third of the way, 30 below black, 220 above white.
        {{100, 30, 220}, levels(50, 200, 100), {85, 0, 255}},
    };
    for (const Case& c : cases) {
        const auto p = std::get<OwnTransform>(op(c.values).mapping).transform->params;
        // The palette holds just the input and the expected colour, so the snap tells which of the
        // two the result is nearer to: 1 for the expected one, 0 for the input.
        const Palette two{c.in, c.out};
        EXPECT_EQ(transform_color(p, palette_oklab(two), 0, c.in), 1u)
            << int(c.in.red) << " " << int(c.in.green) << " " << int(c.in.blue);
    }
}

TEST_F(ColourEffects, TiesKeepTheIndexOrTakeTheLowest) {
    const TransformParams snap{TransformKind::Levels, {100, 100, 100}};
    // Red twice: a result equal to the colour keeps its own index.
    const Palette reds{{120, 90, 30}, {255, 0, 0}, {255, 0, 0}};
    const std::vector<Oklab> lab = palette_oklab(reds);
    // A plain search for the nearest entry would answer 1 for both reds; index 2 must survive
    // because the effect did not change that colour.
    EXPECT_EQ(transform_color(snap, lab, 2, reds[2]), 2u);
    EXPECT_EQ(transform_color(snap, lab, 1, reds[1]), 1u);
    // Brown turns red: of the two equal reds the lower index wins.
    EXPECT_EQ(transform_color(snap, lab, 0, reds[0]), 1u);
    // An index past the list takes the best entry; an empty list keeps it.
    EXPECT_EQ(transform_color(snap, lab, 9, Rgb{120, 90, 30}), 1u);
    EXPECT_EQ(transform_color(snap, {}, 4, Rgb{120, 90, 30}), 4u);
}

TEST_F(ColourEffects, EmptyPaletteAndIndicesPastItStay) {
    const EffectValues values = levels(100, 100, 100);
    const ColourOp empty = colour_op_for_effect(EffectKind::Levels, values, Palette{}, *font);
    EXPECT_EQ(map_colour_index(empty.mapping, 0), 0u);
    EXPECT_EQ(map_colour_index(empty.mapping, 3), 3u);
    EXPECT_EQ(map_colour_index(op(values).mapping, 9), 9u);
    EXPECT_EQ(map_colour_index(op(values).mapping, 4000), 4000u);
    // A replacement compares indices and needs no colour for From, so 40 is mapped although the
    // palette ends at 6, unlike the transforms above.
    const ColourOp replace = op(replace_color(40, 2));
    EXPECT_EQ(map_colour_index(replace.mapping, 40), 2u);
    EXPECT_EQ(map_colour_index(replace.mapping, 2), 2u);
}

TEST_F(ColourEffects, CellRuleHonoursWritesAndPresence) {
    // The same colour stands in both places, so the flags alone decide which of the two 4s turns
    // into 2.
    const Cell with_both(CellGlyph{1, 4}, 4);
    struct Case {
        EffectValues values;
        Cell in;
        Cell out;
    };
    // An effect must not add a glyph or a background that the cell lacks. In the back_cell(1) row
    // the 1 is a colour, not glyph 1.
    const Case cases[] = {
        {replace_color(4, 2, writes_color), with_both, Cell(CellGlyph{1, 2}, 4)},
        {replace_color(4, 2, writes_background), with_both, Cell(CellGlyph{1, 4}, 2)},
        {replace_color(4, 2, writes_both), with_both, Cell(CellGlyph{1, 2}, 2)},
        // Background writes on a glyph without background: nothing.
        {replace_color(4, 2, writes_background), glyph_cell(1, 4), glyph_cell(1, 4)},
        // Glyph colour writes on a background alone: nothing.
        {replace_color(4, 2, writes_color), back_cell(4), back_cell(4)},
        {replace_color(4, 2, writes_both), back_cell(4), back_cell(2)},
        {replace_color(4, 2, writes_both), Cell(), Cell()},
        {replace_glyph(1, 7), with_both, Cell(CellGlyph{7, 4}, 4)},
        {replace_glyph(1, 7), back_cell(1), back_cell(1)},
        {replace_glyph(2, 7), with_both, with_both},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apply_colour_op(op(c.values), c.in), c.out);
    }
}

TEST_F(ColourEffects, GridRuleSharesTheGridWhenNothingChanges) {
    Grid grid = new_grid(3, 1);
    set_grid_cell(grid, 0, 0, glyph_cell(1, 4));
    // Cell 1 stays empty, so the rewritten grid must still count two filled cells rather than
    // three.
    set_grid_cell(grid, 2, 0, back_cell(4));
    const Grid same = apply_colour_op_to_grid(op(replace_color(3, 3)), grid);
    EXPECT_TRUE(same.shares_cells_with(grid));
    const Grid changed = apply_colour_op_to_grid(op(replace_color(4, 5)), grid);
    EXPECT_EQ(grid_cell(changed, 0, 0), glyph_cell(1, 5));
    EXPECT_EQ(grid_cell(changed, 1, 0), Cell());
    EXPECT_EQ(grid_cell(changed, 2, 0), back_cell(5));
    EXPECT_EQ(changed.filled(), 2u);
}

TEST(PaletteFingerprint, IsSipHashOneThreeWithAZeroKey) {
    // The reference vectors of SipHash-2-4 check the shared rounds.
    std::vector<std::uint8_t> message;
    // Fifteen bytes make one full 8-byte word and a tail of 7, so the main loop runs as well as
    // the padded last block.
    for (std::uint8_t i = 0; i < 15; ++i) message.push_back(i);
    // The key bytes 0 to 15, read as two little-endian words. The final arguments 2 and 4 are the
    // rounds per word and the rounds at the end.
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0F0E0D0C0B0A0908ULL;
    EXPECT_EQ(siphash({}, k0, k1, 2, 4), 0x726FDB47DD0E0E31ULL);
    EXPECT_EQ(siphash(message, k0, k1, 2, 4), 0xA129CA6149BE45E5ULL);

    // Length 2 as eight little-endian bytes, then the colours.
    const PaletteFingerprint two = palette_fingerprint(Palette{{1, 2, 3}, {255, 0, 128}});
    EXPECT_EQ(two.length, 2u);
    EXPECT_EQ(two.hash, 0x4BD838F613036A56ULL);
    const PaletteFingerprint empty = palette_fingerprint(Palette{});
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.hash, 0xBD60ACB658C79E45ULL);
}

// Every index mapped by transform_color directly, without any memo.
std::vector<ColorId> reference_map(const TransformParams& params, const Palette& palette) {
    // Oklab values are worked out once for the palette and passed to each call. Being free of
    // caches and threads, the result can serve as the measure for the memos.
    const std::vector<Oklab> lab = palette_oklab(palette);
    std::vector<ColorId> out;
    for (ColorId i = 0; i < palette.size(); ++i) {
        out.push_back(transform_color(params, lab, i, palette[i]));
    }
    return out;
}

TEST(ColourMemo, SharedAndOwnMemosAnswerAsTheTransformAcrossThreads) {
    const Palette palette = default_palette();
    const PaletteFingerprint fingerprint = palette_fingerprint(palette);
    const std::vector<TransformParams> params = {
        {TransformKind::HueSaturationLightness, {120, 0, 0}},
        {TransformKind::HueSaturationLightness, {-45, 60, -20}},
        {TransformKind::HueSaturationLightness, {0, -100, 35}},
        {TransformKind::Levels, {30, 220, 140}},
        {TransformKind::Levels, {200, 60, 100}},
    };
    std::vector<std::vector<ColorId>> expected;
    for (const TransformParams& p : params) expected.push_back(reference_map(p, palette));

    ColourMemoCache cache;
    std::vector<std::shared_ptr<const ColourTransform>> own;
    for (const TransformParams& p : params) own.push_back(new_colour_transform(p, palette));

    constexpr int thread_count = 8;
    // Sized before the threads start, since each one appends to its own element; growing the outer
    // vector meanwhile would move the elements under them.
    std::vector<std::vector<std::vector<ColorId>>> seen(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // t is copied because the loop goes on changing it; the rest can be held by reference, as
        // the threads are joined first.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t k = 0; k < params.size(); ++k) {
                    // Threads start at different indices so that they race
                    // on filling the same cells.
                    const ColourMapping local = SharedTransform{cache.shared(params[k], palette, fingerprint)};
                    const ColourMapping global =
                        SharedTransform{shared_colour_memo(params[k], palette, fingerprint)};
                    const ColourMapping mine = OwnTransform{own[k]};
                    for (const ColourMapping* m : {&local, &global, &mine}) {
                        std::vector<ColorId> out(palette.size());
                        for (std::size_t n = 0; n < palette.size(); ++n) {
                            // With 64 colours thread 1 starts at 7 and thread 2 at 14, wrapping
                            // round at the end. Writing to out[i] puts the answers back in index
                            // order.
                            const auto i = static_cast<ColorId>((n + 7 * t) % palette.size());
                            out[i] = map_colour_index(*m, i);
                        }
                        seen[t].push_back(std::move(out));
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < thread_count; ++t) {
        ASSERT_EQ(seen[t].size(), 3 * params.size() * 3);
        for (std::size_t n = 0; n < seen[t].size(); ++n) {
            // Three maps in a row belong to one set, and the sets repeat each round: map 17 gives
            // 17 / 3 = 5, and 5 % 5 = 0, the first set, in the second round.
            EXPECT_EQ(seen[t][n], expected[(n / 3) % params.size()]) << "thread " << t << " map " << n;
        }
    }
    // One entry per parameter set, found again rather than made anew.
    EXPECT_EQ(cache.entry_count(), params.size());
    EXPECT_EQ(cache.memo_cells(), params.size() * palette.size());
}

TEST(ColourMemo, EntriesOfOnePaletteShareItsData) {
    ColourMemoCache cache;
    const Palette palette = default_palette();
    const PaletteFingerprint fp = palette_fingerprint(palette);
    const auto a = cache.shared({TransformKind::Levels, {1, 255, 100}}, palette, fp);
    const auto b = cache.shared({TransformKind::Levels, {2, 255, 100}}, palette, fp);
    const auto a_again = cache.shared({TransformKind::Levels, {1, 255, 100}}, palette, fp);
    EXPECT_EQ(a.get(), a_again.get());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->palette.get(), b->palette.get());
    // A different palette never meets the other's entries, even under the
    // same fingerprint.
    Palette other = palette;
    other[0] = Rgb{1, 1, 1};
    // fp belongs to the unchanged palette, as in a hash collision, so the cache has to compare the
    // colours themselves before it hands out an entry.
    const auto c = cache.shared({TransformKind::Levels, {1, 255, 100}}, other, fp);
    EXPECT_NE(c.get(), a.get());
    EXPECT_NE(c->palette.get(), a->palette.get());
    EXPECT_EQ(c->palette->rgb, other);
}

TEST(ColourMemo, AtMostTwoHundredFiftySixEntriesOldestGoFirst) {
    ColourMemoCache cache;
    const Palette palette = default_palette();
    const PaletteFingerprint fp = palette_fingerprint(palette);
    // Holding the handles keeps dropped transforms alive, so no later entry can reuse an address
    // and make holds() answer for the wrong one.
    std::vector<std::shared_ptr<const ColourTransform>> handles;
    for (std::int32_t k = 0; k < 300; ++k) {
        handles.push_back(cache.shared({TransformKind::HueSaturationLightness, {k - 150, 0, 0}},
                                       palette, fp));
        EXPECT_LE(cache.entry_count(), ColourMemoCache::max_entries);
    }
    EXPECT_EQ(cache.entry_count(), 256u);
    EXPECT_EQ(cache.memo_cells(), 256u * palette.size());
    // 300 - 256 = 44 entries have gone, numbers 0 to 43.
    for (std::size_t k = 0; k < handles.size(); ++k) EXPECT_EQ(cache.holds(handles[k].get()), k >= 44) << k;
    // A dropped entry still answers through the handle that holds it.
    const std::vector<ColorId> expected = reference_map(handles[0]->params, palette);
    for (ColorId i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(map_colour_index(SharedTransform{handles[0]}, i), expected[i]);
    }
    // A search moves nothing: asking again for an old one keeps the order.
    cache.shared(handles[44]->params, palette, fp);
    // The cache is full, so one new entry pushes out one old one. Had the search before it counted
    // as a use, 45 would go and 44 would stay.
    cache.shared({TransformKind::Levels, {0, 0, 100}}, palette, fp);
    EXPECT_FALSE(cache.holds(handles[44].get()));
    EXPECT_TRUE(cache.holds(handles[45].get()));
}

TEST(ColourMemo, MemoCellsAreBoundedButTheNewestStays) {
    ColourMemoCache cache;
    Palette big(1'400'000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                     static_cast<std::uint8_t>(i >> 16)};
    }
    const PaletteFingerprint fp = palette_fingerprint(big);
    const auto first = cache.shared({TransformKind::Levels, {1, 255, 100}}, big, fp);
    cache.shared({TransformKind::Levels, {2, 255, 100}}, big, fp);
    cache.shared({TransformKind::Levels, {3, 255, 100}}, big, fp);
    // Two entries are far below the limit of 256, so it is the cell total that drops the oldest
    // here.
    EXPECT_EQ(cache.entry_count(), 2u);  // three would hold 4,200,000 cells
    EXPECT_EQ(cache.memo_cells(), 2'800'000u);
    EXPECT_FALSE(cache.holds(first.get()));

    // A single entry of this size is over the limit by itself. Both older ones are dropped, yet
    // the new one stays, so the total can exceed the bound when one entry remains.
    Palette huge(ColourMemoCache::max_memo_cells + 1, Rgb{9, 9, 9});
    const auto alone = cache.shared({TransformKind::Levels, {1, 255, 100}}, huge, palette_fingerprint(huge));
    EXPECT_EQ(cache.entry_count(), 1u);
    EXPECT_TRUE(cache.holds(alone.get()));
    EXPECT_EQ(cache.memo_cells(), ColourMemoCache::max_memo_cells + 1);
}

}  // namespace
}  // namespace quillmere::core
