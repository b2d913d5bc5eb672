/*
 * Checks the fitting and ranking of glyphs and colour pairs against slower computations written
 * out in the tests. Most tests take one path: a one-cell grid is gathered into a cell, a fit
 * context is made from the cell and a texture weight, and glyphs of a small made-up atlas are
 * fitted with the colours of a palette table. The scores are then held against the error's
 * definition, against fitting one glyph at a time, or against a list built entry by entry. Random
 * inputs come from generators with fixed seeds, so the order of the draws is part of each test's
 * data.
 */
#include "quillmere_convert/pick.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

// Wraps the pixels in a grid one cell wide, each sample with full weight 1, and gathers its only
// cell. The vector must hold w times h pixels in row order. The dither offset is set on the
// gathered cell, so the stored pixels stay as given and whoever compares with them has to add the
// offset.
CellPixels gathered(const std::vector<Oklab>& pixels, std::uint32_t w, std::uint32_t h, float dither = 0.0f) {
    AdjustedGrid g;
    g.samples.assign(pixels.begin(), pixels.end());
    g.weights.assign(pixels.size(), 1.0f);
    CellPixels cell = *gather_cell(g, 0, 0, 1, w, h);
    cell.dither_offset = dither;
    return cell;
}

// Every bitmap of a 3 x 2 cell but blank and full.
GlyphAtlas tiny_atlas() {
    std::vector<TestGlyph> glyphs;
    // Glyphs are added in the order of their bits, starting at 1, so atlas index g holds the
    // bitmap with bits g + 1. Index 20, for example, is 21 = 010101, with pixels 0, 2 and 4 inked.
    // Tests below name glyphs by this index.
    for (std::uint8_t bits = 1; bits < 63; ++bits) {
        std::vector<std::uint8_t> bitmap(6);
        for (int i = 0; i < 6; ++i) bitmap[static_cast<std::size_t>(i)] = (bits >> i) & 1;
        glyphs.push_back({std::nullopt, bitmap});
    }
    return build_glyph_atlas(*make_font(3, 2, glyphs), false);
}

// Every colour of the table, in index order or, as a cell's lists give
// them, in another.
std::vector<ColourCandidate> all_colours(const FitContext& context, const PaletteTable& table,
                                         std::mt19937* shuffle = nullptr) {
    // The whole palette goes into a single list and the others stay empty, so no colour is left
    // out by its distance from the cell. That is what lets a search over these candidates count as
    // a search over the palette.
    CellColourLists lists;
    for (std::size_t i = 0; i < table.points.size(); ++i) lists.around_mean.push_back(static_cast<std::uint16_t>(i));
    if (shuffle) std::shuffle(lists.around_mean.begin(), lists.around_mean.end(), *shuffle);
    return colour_candidates(context, lists, table);
}

// The blended error of painting the glyph's ink in F and the rest in B, per
// pixel, straight from its definition: (1 - f) times the pixel error plus f
// times the error of the quadrant means against the glyph's ink density.
double direct_error(const CellPixels& cell, const GlyphAtlas& atlas, std::uint64_t g, const Oklab& fg,
                    const Oklab& bg, double f) {
    const auto bits = glyph_bits(atlas, g);
    const std::uint32_t w = cell.width;
    const std::uint32_t h = cell.height;
    // Worked in double, so that rounding here stays small beside the tolerances the float scores
    // are compared with.
    auto sq = [](double x) { return x * x; };
    double pixel_error = 0;
    std::array<std::array<double, 3>, 4> quadrant_sum{};
    std::array<double, 4> quadrant_count{};
    for (std::uint32_t i = 0; i < w * h; ++i) {
        // The cell as the ranking sees it: lighter by the dither offset.
        const Oklab p = cell.pixels[i];
        const double pl = static_cast<double>(p.L) + cell.dither_offset;
        const bool ink = (bits[i / 64] >> (i % 64)) & 1;
        const Oklab& c = ink ? fg : bg;
        pixel_error += sq(pl - c.L) + sq(p.a - c.a) + sq(p.b - c.b);
        const std::uint32_t x = i % w;
        const std::uint32_t y = i / w;
        // Halves are cut by integer division, so quadrants can differ in size: in a 3 x 2 cell the
        // left ones hold one pixel each and the right ones two. The glyph's quadrant densities
        // must be cut the same way for the two errors to agree.
        const std::size_t q = 2 * (y >= h / 2 ? 1 : 0) + (x >= w / 2 ? 1 : 0);
        quadrant_sum[q][0] += pl;
        quadrant_sum[q][1] += p.a;
        quadrant_sum[q][2] += p.b;
        quadrant_count[q] += 1;
    }
    double quadrant_error = 0;
    for (std::size_t q = 0; q < 4; ++q) {
        // A cell one pixel wide has w / 2 = 0, which puts every pixel in the right half and leaves
        // the left quadrants empty. Skipping them avoids dividing by zero.
        if (quadrant_count[q] == 0) continue;
        const double d = atlas.quadrants[g][q];
        const double model[3] = {d * fg.L + (1 - d) * bg.L, d * fg.a + (1 - d) * bg.a, d * fg.b + (1 - d) * bg.b};
        // Each quadrant's squared difference is weighted by its pixel count. This puts the sum on
        // the scale of the pixel error, and one division by the cell's area serves both.
        for (int k = 0; k < 3; ++k) quadrant_error += quadrant_count[q] * sq(quadrant_sum[q][k] / quadrant_count[q] - model[k]);
    }
    return ((1 - f) * pixel_error + f * quadrant_error) / (w * h);
}

// Solved colours are offsets from the cell's target t. Adding t back gives colours that
// direct_error can compare with the pixels.
Oklab absolute(const Oklab& offset, const Oklab& t) { return {offset.L + t.L, offset.a + t.a, offset.b + t.b}; }

// On tiny cells the fit's scores are the error of their pairs, its best pair
// is the best of all pairs when there are only two colours, and its solved
// colours are never beaten by any pair of the palette.
TEST(FitGlyphTest, MatchesABruteForceSearchOverColourPairs) {
    const GlyphAtlas atlas = tiny_atlas();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> chroma(-0.2f, 0.2f);
    // The texture repeats every 5 rounds, the palette size every 2 and the dither every 3. These
    // periods share no factor, so the first 30 rounds already meet every combination.
    for (int round = 0; round < 40; ++round) {
        const std::uint8_t texture = static_cast<std::uint8_t>(std::array{0, 30, 50, 100, 150}[round % 5]);
        // Texture weights above 100 count as 100, so 150 gives f = 1 and only the quadrant means
        // matter.
        const double f = std::min(texture, std::uint8_t{100}) / 100.0;
        std::vector<Rgb> rgb;
        const std::size_t colours = round % 2 == 0 ? 2 : 6;
        for (std::size_t i = 0; i < colours; ++i) {
            rgb.push_back({static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256),
                           static_cast<std::uint8_t>(random() % 256)});
        }
        const PaletteTable table = build_palette_table(rgb);
        std::vector<Oklab> pixels;
        for (int i = 0; i < 6; ++i) pixels.push_back({unit(random), chroma(random), chroma(random)});
        const CellPixels cell = gathered(pixels, 3, 2, round % 3 == 0 ? 0.05f : 0.0f);
        const FitContext context = fit_context(cell, texture);
        const std::vector<ColourCandidate> candidates = all_colours(context, table);
        const Oklab t = cell_target(cell);
        for (std::uint64_t g = 0; g < atlas.entries.size(); ++g) {
            SCOPED_TRACE(testing::Message() << "round " << round << " glyph " << g);
            const GlyphSystem sys = solve_glyph(context, atlas, g);
            double brute = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                // Pairs with i equal to j are included, so painting the whole cell in one colour
                // is among the choices the brute search weighs.
                for (std::size_t j = 0; j < candidates.size(); ++j) {
                    const Oklab fg = table.points[candidates[i].colour];
                    const Oklab bg = table.points[candidates[j].colour];
                    const double e = direct_error(cell, atlas, g, fg, bg, f);
                    brute = std::min(brute, e);
                    const ScoredEntry scored = pair_score(context, sys, atlas, g, candidates, table.colours, i, j);
                    // The tolerance has a fixed part for errors near zero and a relative part for
                    // large ones, since float rounding grows with the score.
                    EXPECT_NEAR(scored.candidate.score, e, 1e-5 + 1e-4 * e);
                }
            }
            // The solved colours need not be in the palette, so their error can only be equal to
            // or below that of the best palette pair, apart from rounding.
            const double solved = direct_error(cell, atlas, g, absolute(sys.fg, t), absolute(sys.bg, t), f);
            EXPECT_LE(solved, brute + 1e-5) << "the closed form is the least error";
            const GlyphFit fit = fit_glyph(context, atlas, g, candidates, table.colours);
            // With six colours the fit is only held to be no better than the best pair, which
            // would mean a wrong score. It may settle on a pair that is slightly worse. With two
            // colours it has to reach the best one.
            EXPECT_GE(fit.best.candidate.score, brute - 1e-5);
            if (colours == 2) {
                EXPECT_NEAR(fit.best.candidate.score, brute, 1e-5 + 1e-4 * brute);
            }
        }
    }
}

TEST(FitGlyphTest, AGlyphShapedCellInTwoPaletteColoursScoresZero) {
    const GlyphAtlas atlas = tiny_atlas();
    const PaletteTable table = build_palette_table({{10, 10, 10}, {250, 200, 20}, {30, 90, 200}, {0, 255, 0}});
    const std::uint64_t g = 20;  // bits 010101
    std::vector<Oklab> pixels;
    // Bits g + 1 = 21 are the glyph's own bitmap, so pixels 0, 2 and 4 take colour 1 and the
    // others colour 2. Ink in 1 over 2 then matches every pixel exactly.
    for (int i = 0; i < 6; ++i) pixels.push_back(table.points[((g + 1) >> i) & 1 ? 1 : 2]);
    const CellPixels cell = gathered(pixels, 3, 2);
    // With texture 0 the score is the pixel error alone, so an exact match has to come out as
    // zero.
    const FitContext context = fit_context(cell, 0);
    const GlyphFit fit = fit_glyph(context, atlas, g, all_colours(context, table), table.colours);
    EXPECT_NEAR(fit.best.candidate.score, 0.0f, 1e-6f);
    EXPECT_EQ(fit.best.candidate.kind, 1u);
    EXPECT_EQ(fit.best.candidate.fg, 1);
    EXPECT_EQ(fit.best.candidate.bg, 2);
}

TEST(FitGlyphTest, EqualQuadrantsAreSingularAtFullTexture) {
    // A 4 x 2 checker has half of each quadrant inked.
    const GlyphAtlas checker = build_glyph_atlas(*make_font(4, 2, {{std::nullopt, {1, 0, 1, 0, 0, 1, 0, 1}}}), false);
    const CellPixels cell = gathered({{0.9f, 0, 0}, {0.1f, 0, 0}, {0.9f, 0, 0}, {0.1f, 0, 0},
                                      {0.1f, 0, 0}, {0.9f, 0, 0}, {0.1f, 0, 0}, {0.9f, 0, 0}}, 4, 2);
    // Full texture sees only the quadrant means, and a density of one half everywhere fixes just
    // the sum of the two colours, not each of them. The solver has to answer with zero offsets
    // instead of dividing by a zero determinant.
    const GlyphSystem full = solve_glyph(fit_context(cell, 100), checker, 0);
    EXPECT_EQ(full.fg.L, 0.0f) << "both colours at the target";
    EXPECT_EQ(full.bg.L, 0.0f);
    // Counting pixels makes the same glyph solvable: its ink covers exactly the 0.9 pixels and the
    // rest are 0.1. Around the middle of 0.5 that gives offsets of 0.4 and -0.4.
    const GlyphSystem pixels = solve_glyph(fit_context(cell, 0), checker, 0);
    EXPECT_NEAR(pixels.fg.L, 0.4f, 1e-6f);
    EXPECT_NEAR(pixels.bg.L, -0.4f, 1e-6f);
}

// Scores are compared by their bits because a plain float comparison would let 0.0 pass for -0.0,
// and a tolerance would hide a different order of operations.
void expect_same_entry(const ScoredEntry& a, const ScoredEntry& b) {
    EXPECT_EQ(a.atlas_index, b.atlas_index);
    EXPECT_EQ(a.candidate.kind, b.candidate.kind);
    EXPECT_EQ(a.candidate.glyph, b.candidate.glyph);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.candidate.score), std::bit_cast<std::uint32_t>(b.candidate.score));
    EXPECT_EQ(a.candidate.fg, b.candidate.fg);
    EXPECT_EQ(a.candidate.bg, b.candidate.bg);
}

// Glyphs fitted side by side give the bits of fitting them one at a time,
// for cells of one and of several bitmap words, every texture weight,
// palettes with repeated colours and cells whose systems are singular.
TEST(FitGlyphTest, SideBySideGivesTheBitsOfOneAtATime) {
    struct Case {
        std::uint32_t w, h;
        std::uint8_t texture;
        std::size_t colours;
        bool flat;  // every pixel alike
    };
    // 8 x 8 fills one bitmap word exactly, while 6 x 13 and 11 x 7 have 78 and 77 pixels and spill
    // into a second. Texture 150 lies above the limit of 100, and one case has a palette of a
    // single colour.
    const Case cases[] = {{8, 8, 50, 8, false}, {8, 8, 0, 5, false}, {3, 2, 100, 2, false}, {6, 13, 30, 7, false},
                          {5, 8, 150, 1, false}, {8, 8, 100, 6, true}, {11, 7, 70, 8, false}};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> chroma(-0.2f, 0.2f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " texture " << int{c.texture});
        const std::size_t area = std::size_t{c.w} * c.h;
        std::vector<TestGlyph> glyphs;
        for (int g = 0; g < 45; ++g) {
            std::vector<std::uint8_t> bitmap(area);
            // Every ninth glyph inks the odd pixels. In an 8 x 8 cell that is half of each
            // quadrant, which makes the system singular at texture 100. The other glyphs ink about
            // a third of their pixels at random.
            for (std::size_t i = 0; i < area; ++i) bitmap[i] = g % 9 == 0 ? (i % 2) : (random() % 3 == 0);
            glyphs.push_back({std::nullopt, bitmap});
        }
        const GlyphAtlas atlas = build_glyph_atlas(*make_font(c.w, c.h, glyphs), false);
        std::vector<Rgb> rgb;
        for (std::size_t i = 0; i < c.colours; ++i) {
            // The fourth colour repeats the second, so palettes of four or more hold two indices
            // for one RGB and equal scores must be settled in the same way by both paths.
            rgb.push_back(i == 3 ? rgb[1]
                                 : Rgb{static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256),
                                       static_cast<std::uint8_t>(random() % 256)});
        }
        const PaletteTable table = build_palette_table(rgb);
        std::vector<Oklab> pixels;
        for (std::size_t i = 0; i < area; ++i) {
            pixels.push_back(c.flat ? Oklab{0.4f, 0.01f, -0.02f} : Oklab{unit(random), chroma(random), chroma(random)});
        }
        const CellPixels cell = gathered(pixels, c.w, c.h, c.flat ? 0.0f : 0.03f);
        const FitContext context = fit_context(cell, c.texture);
        std::vector<std::uint64_t> indices;
        for (std::uint64_t g = 0; g < atlas.entries.size(); ++g) {
            const std::uint64_t ink = atlas.entries[g].ink;
            // A random 3 x 2 bitmap can come out blank or full. Such a glyph has no pixels on one
            // side, so there is no pair of colours to fit and it is left out.
            if (ink != 0 && ink != area) indices.push_back(g);
        }
        // The colours in index order, and in the order of distances a cell's
        // lists have, which the lanes must not depend on.
        for (const bool shuffled : {false, true}) {
            SCOPED_TRACE(shuffled ? "colours in another order" : "colours in index order");
            const std::vector<ColourCandidate> candidates = all_colours(context, table, shuffled ? &random : nullptr);
            // One result for each index: fits[i] belongs to the glyph indices[i], not to atlas
            // entry i.
            std::vector<GlyphFit> fits(indices.size());
            fit_glyphs(context, atlas, indices, candidates, table.colours, fits);
            for (std::size_t i = 0; i < indices.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "glyph " << indices[i]);
                const GlyphFit one = fit_glyph(context, atlas, indices[i], candidates, table.colours);
                expect_same_entry(fits[i].best, one.best);
                // Stops here if only one of the two has a glyph entry, because the next line reads
                // both.
                ASSERT_EQ(fits[i].best_glyph.has_value(), one.best_glyph.has_value());
                if (one.best_glyph) expect_same_entry(*fits[i].best_glyph, *one.best_glyph);
            }
        }
    }
}

TEST(SplitCellTest, GroupsAroundTheTwoFarthestDeviations) {
    const CellPixels cell = gathered({{0.2f, 0, 0}, {0.8f, 0, 0}, {0.2f, 0, 0}, {0.9f, 0, 0}}, 2, 2);
    const CellSplit split = split_cell(cell);
    // The farthest from the first pixel is the brightest; the pixels nearer
    // the one farthest from that form the second group.
    EXPECT_EQ(split.membership, (std::vector<std::uint64_t>{0b0101}));
    ASSERT_TRUE(split.first && split.second);
    EXPECT_NEAR(split.first->L, 0.85f, 1e-6f);
    EXPECT_NEAR(split.second->L, 0.2f, 1e-6f);

    // With all pixels alike there is no deviation to split on: every bit stays clear and the
    // second colour is missing, so users of a split must check it before reading.
    const CellSplit flat = split_cell(gathered(std::vector<Oklab>(4, Oklab{0.5f, 0, 0}), 2, 2));
    EXPECT_EQ(flat.membership, (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(flat.first.has_value());
    EXPECT_FALSE(flat.second.has_value());
}

// Cells of more than one membership word, the last one partly used: each
// group's colour is the mean of its own pixels, those past the cell counting
// for neither.
TEST(SplitCellTest, GroupColoursAreTheMeansOfTheirPixelsOverSeveralWords) {
    // The sizes give 64, 117 and 128 pixels: one full word, two words with 53 bits used in the
    // last, and two full words.
    for (const auto& [w, h] : {std::pair{8u, 8u}, std::pair{9u, 13u}, std::pair{16u, 8u}}) {
        std::vector<Oklab> pixels(std::size_t{w} * h);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Dark pixels stay between 0.1 and 0.11 and light ones between 0.788 and 0.8,
            // scattered over the cell. The gap leaves two clear groups, and the small steps within
            // them make a mean over the wrong pixels show.
            const bool dark = (i * 7 + i / 5) % 3 == 0;
            pixels[i] = {dark ? 0.1f + 0.001f * static_cast<float>(i % 11) : 0.8f - 0.002f * static_cast<float>(i % 7),
                         0.01f * static_cast<float>(i % 4), -0.01f * static_cast<float>(i % 3)};
        }
        const CellPixels cell = gathered(pixels, w, h);
        const CellSplit split = split_cell(cell);
        ASSERT_EQ(split.membership.size(), (pixels.size() + 63) / 64);
        std::array<Oklab, 2> sum{};
        std::array<std::size_t, 2> count{};
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Groups are taken from the membership bits rather than from the dark pattern, so the
            // test ties the colours to the split's own grouping, whichever group comes first.
            const std::size_t g = (split.membership[i / 64] >> (i % 64)) & 1u;
            sum[g] = {sum[g].L + pixels[i].L, sum[g].a + pixels[i].a, sum[g].b + pixels[i].b};
            ++count[g];
        }
        // Shifting out the used bits must leave zero. When the size is a multiple of 64 the last
        // word has no spare bits, and a shift by 0 would wrongly demand an empty word.
        if (pixels.size() % 64 != 0) {
            EXPECT_EQ(split.membership.back() >> (pixels.size() % 64), 0u);
        }
        ASSERT_TRUE(split.first && split.second) << w << "x" << h;
        ASSERT_GT(count[0], 0u);
        ASSERT_GT(count[1], 0u);
        const std::array<Oklab, 2> got{*split.first, *split.second};
        for (std::size_t g = 0; g < 2; ++g) {
            const auto n = static_cast<float>(count[g]);
            EXPECT_NEAR(got[g].L, sum[g].L / n, 1e-5f) << w << "x" << h << " group " << g;
            EXPECT_NEAR(got[g].a, sum[g].a / n, 1e-5f) << w << "x" << h << " group " << g;
            EXPECT_NEAR(got[g].b, sum[g].b / n, 1e-5f) << w << "x" << h << " group " << g;
        }
    }
}

const std::vector<Oklab> kHalfAndHalf{{0.9f, 0, 0}, {0.9f, 0, 0}, {0.1f, 0, 0}, {0.1f, 0, 0}};

TEST(RankCandidatesTest, PalettesWithoutTwoColours) {
    const GlyphAtlas atlas = build_glyph_atlas(*shapes_font(), false);
    const std::vector<std::uint64_t> all{kBlank, kFull, kTopHalf, kLeftHalf, kSlash};
    CellPixels cell = gathered(std::vector<Oklab>(64, Oklab{0.5f, 0, 0}), 8, 8);
    // An empty palette gives no entries at all, and the fallback is still a defined index, 0. Each
    // call in this test gets a freshly gathered cell, so nothing one ranking leaves behind can
    // reach the next.
    const CellRanking none = rank_candidates(cell, atlas, all, {}, build_palette_table({}), 50);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.fallback, 0);
    CellPixels again = gathered(std::vector<Oklab>(64, Oklab{0.5f, 0, 0}), 8, 8);
    const CellRanking one = rank_candidates(again, atlas, all, std::vector<std::uint64_t>{kSlash}, build_palette_table({{7, 7, 7}}), 50);
    ASSERT_EQ(one.entries.size(), 1u) << "every pair collapses into the one colour";
    EXPECT_EQ(one.entries[0].kind, 0u);
    // Two entries of one RGB are one colour: the foreground's index.
    CellPixels twice = gathered(std::vector<Oklab>(64, Oklab{0.5f, 0, 0}), 8, 8);
    const CellRanking same = rank_candidates(twice, atlas, all, {}, build_palette_table({{7, 7, 7}, {7, 7, 7}}), 50);
    for (const RankedCandidate& e : same.entries) EXPECT_EQ(e.kind, 0u);
}

TEST(RankCandidatesTest, BlankAndFullGlyphsAreNeverListed) {
    const GlyphAtlas atlas = build_glyph_atlas(*shapes_font(), false);
    std::vector<Oklab> pixels(64, Oklab{0.1f, 0, 0});
    // The first 32 of the 64 pixels are rows 0 to 3, the area of the top half glyph, so this glyph
    // in white on black has to beat any single colour.
    for (int i = 0; i < 32; ++i) pixels[static_cast<std::size_t>(i)] = {0.9f, 0, 0};
    CellPixels cell = gathered(pixels, 8, 8);
    // The full glyph is passed both as a candidate and as a favourite, since either way in could
    // list it.
    const CellRanking r = rank_candidates(cell, atlas, std::vector<std::uint64_t>{kBlank, kFull, kTopHalf}, std::vector<std::uint64_t>{kFull},
                                          build_palette_table({{0, 0, 0}, {255, 255, 255}}), 0);
    for (const RankedCandidate& e : r.entries) {
        EXPECT_NE(e.glyph, atlas.entries[kBlank].glyph);
        EXPECT_NE(e.glyph, atlas.entries[kFull].glyph);
    }
    ASSERT_FALSE(r.entries.empty());
    EXPECT_EQ(r.entries[0].glyph, atlas.entries[kTopHalf].glyph);
}

// The ranked list is the insert_ranked list of every glyph's best pair
// after the uniform cell of the nearest colour, fitted one glyph at a time:
// on noisy cells, smooth ones (where many glyphs reach the same uniform
// cells) and palettes with repeated colours.
TEST(RankCandidatesTest, KeepsTheBestEightOfTheGlyphsOneByOne) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> chroma(-0.1f, 0.1f);
    std::vector<TestGlyph> glyphs;
    for (int g = 0; g < 70; ++g) {
        std::vector<std::uint8_t> bitmap(64);
        // The chance of ink runs from one in two down to one in six with g % 5, so the glyphs
        // differ in density as well as in pattern.
        for (std::size_t i = 0; i < 64; ++i) bitmap[i] = random() % (2 + g % 5) == 0;
        glyphs.push_back({std::nullopt, bitmap});
    }
    const GlyphAtlas atlas = build_glyph_atlas(*make_font(8, 8, glyphs), false);
    std::vector<std::uint64_t> all(atlas.entries.size());
    for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<Rgb> rgb;
    for (int i = 0; i < 12; ++i) {
        // Colours 3, 7 and 11 repeat colours 1, 5 and 9, so pairs with different indices can have
        // equal scores.
        rgb.push_back(i % 4 == 3 ? rgb[static_cast<std::size_t>(i - 2)]
                                 : Rgb{static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256),
                                       static_cast<std::uint8_t>(random() % 256)});
    }
    const PaletteTable table = build_palette_table(rgb);
    for (int n = 0; n < 60; ++n) {
        // Three spreads and four texture weights (0, 40, 80 and 120) meet in 12 combinations, each
        // tried on five cells. The smallest spread moves lightness by at most 0.001 either way,
        // which makes nearly flat cells.
        const float spread = n % 3 == 0 ? 0.002f : n % 3 == 1 ? 0.05f : 0.5f;
        const std::uint8_t texture = static_cast<std::uint8_t>(n % 4 * 40);
        SCOPED_TRACE(testing::Message() << "cell " << n << ", spread " << spread << ", texture " << int{texture});
        const Oklab base{unit(random), chroma(random), chroma(random)};
        std::vector<Oklab> pixels;
        for (int i = 0; i < 64; ++i) pixels.push_back({base.L + spread * (unit(random) - 0.5f), base.a, base.b});
        CellPixels cell = gathered(pixels, 8, 8);
        const CellRanking ranking = rank_candidates(cell, atlas, all, {}, table, texture);

        CellPixels same = gathered(pixels, 8, 8);
        const FitContext context = fit_context(same, texture);
        CellColourLists once;
        const std::vector<ColourCandidate> colours = colour_candidates(context, colour_lists_for(same, table, once), table);
        std::vector<ScoredEntry> list = new_ranked_list();
        // The reference list relies on the candidates starting with the colour nearest to the
        // cell. The same colour is expected as the ranking's fallback below.
        const ColourCandidate& nearest = colours.front();
        list.push_back({std::nullopt, RankedCandidate{0, 0, nearest.uniform_score, nearest.colour, nearest.colour}});
        // Glyphs are inserted in the order rank_candidates received them, so that equal scores
        // meet in the same order in both lists.
        for (std::uint64_t g : all) {
            if (atlas.entries[g].ink == 0 || atlas.entries[g].ink == 64) continue;
            insert_ranked(list, fit_glyph(context, atlas, g, colours, table.colours).best);
        }

        EXPECT_EQ(ranking.fallback, nearest.colour);
        ASSERT_EQ(ranking.entries.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            const RankedCandidate& got = ranking.entries[i];
            const RankedCandidate& want = list[i].candidate;
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.glyph, want.glyph);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.score), std::bit_cast<std::uint32_t>(want.score));
            EXPECT_EQ(got.fg, want.fg);
            EXPECT_EQ(got.bg, want.bg);
        }
    }
}

// A favourite outside the candidates is still fitted; one the 8 best do not
// show joins them, so the selection can prefer it.
TEST(RankCandidatesTest, FavouritesJoinTheBestEight) {
    const GlyphAtlas atlas = tiny_atlas();
    const PaletteTable table = build_palette_table({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
    std::vector<std::uint64_t> candidates(atlas.entries.size());
    for (std::uint64_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
    const std::vector<Oklab> pixels{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    CellPixels plain = gathered(pixels, 3, 2);
    const CellRanking best8 = rank_candidates(plain, atlas, candidates, {}, table, 0);
    ASSERT_EQ(best8.entries.size(), 8u);
    // The glyph of the far corner pixel (bits 100000, index 31) is nowhere near the top.
    for (const RankedCandidate& e : best8.entries) ASSERT_NE(e.glyph, atlas.entries[31].glyph);
    CellPixels again = gathered(pixels, 3, 2);
    // No candidates are given and the favourite is named twice, so its entry can only come from
    // the favourites, and a second one would show that repeats are not dropped.
    const CellRanking with = rank_candidates(again, atlas, {}, std::vector<std::uint64_t>{31, 31}, table, 0);
    ASSERT_EQ(with.entries.size(), 2u) << "the uniform cell and the favourite, fitted once";
    CellPixels third = gathered(pixels, 3, 2);
    const CellRanking joined = rank_candidates(third, atlas, candidates, std::vector<std::uint64_t>{31}, table, 0);
    ASSERT_EQ(joined.entries.size(), 9u);
    EXPECT_EQ(joined.entries.back().glyph, atlas.entries[31].glyph) << "the worst, kept in order";
    // Sorting by less-than accepts equal neighbours, so ties between glyphs do not fail the check.
    EXPECT_TRUE(std::is_sorted(joined.entries.begin(), joined.entries.end(),
                               [](const RankedCandidate& a, const RankedCandidate& b) { return a.score < b.score; }));
}

// Every glyph of the font a favourite: the ranking keeps at most 8 of them
// beyond the best 8, so it cannot grow with the favourites.
TEST(RankCandidatesTest, ExtraFavouritesAreBounded) {
    const GlyphAtlas atlas = tiny_atlas();
    const PaletteTable table = build_palette_table({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
    std::vector<std::uint64_t> all(atlas.entries.size());
    for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::vector<Oklab> pixels{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    CellPixels cell = gathered(pixels, 3, 2);
    const CellRanking r = rank_candidates(cell, atlas, all, all, table, 0);
    // All 62 glyphs are favourites, more than both limits together, so the list must be filled to
    // exactly their sum.
    EXPECT_EQ(r.entries.size(), max_ranked_entries + max_favourite_extras);
    // The kept extras are the best of the favourites the 8 did not show.
    CellPixels plain = gathered(pixels, 3, 2);
    const CellRanking best8 = rank_candidates(plain, atlas, all, {}, table, 0);
    // Favourites must not push out or reorder the best eight. The extras follow them, with scores
    // no better than the eighth.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(r.entries[i].glyph, best8.entries[i].glyph);
    for (std::size_t i = 8; i < r.entries.size(); ++i) EXPECT_GE(r.entries[i].score, r.entries[7].score);
}

}  // namespace
}  // namespace quillmere::convert
