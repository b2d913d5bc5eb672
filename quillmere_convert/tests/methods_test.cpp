#include "quillmere_convert/methods.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "quillmere_convert/pick.hpp"
#include "quillmere_convert/preselect.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

GlyphId glyph_id(const Engine& e, std::uint64_t index) { return e.atlas.entries[index].glyph; }

// The best entry of the cell, as the selection would see it first.
const RankedCandidate& best_of(const FrameRanking& ranking, std::size_t cell = 0) {
    EXPECT_TRUE(ranking.cells.at(cell).has_value());
    EXPECT_FALSE(ranking.cells[cell]->entries.empty());
    return ranking.cells[cell]->entries.front();
}

struct PictureCase {
    const char* name;
    ConvertMethod method;
    PixelFn pixel;
    std::uint64_t glyph;  // atlas index of shapes_font
    std::uint16_t fg, bg;
};

// One cell drawn in white on black: every method finds the glyph of its shape.
TEST(MethodsTest, KnownShapesPickTheirGlyph) {
    const PictureCase cases[] = {
        {"a half-filled cell takes the half block", ConvertMethod::Shape,
         [](std::uint32_t, std::uint32_t y) { return y < 4 ? kWhite : kBlack; }, kTopHalf, 1, 0},
        {"a left half", ConvertMethod::Shape, [](std::uint32_t x, std::uint32_t) { return x < 4 ? kWhite : kBlack; },
         kLeftHalf, 1, 0},
        {"a diagonal takes the slash", ConvertMethod::Shape,
         [](std::uint32_t x, std::uint32_t y) { return x + y >= 6 && x + y <= 8 ? kWhite : kBlack; }, kSlash, 1, 0},
        {"the other diagonal", ConvertMethod::Shape,
         [](std::uint32_t x, std::uint32_t y) { return x + 1 >= y && x <= y + 1 ? kWhite : kBlack; }, kBackslash, 1, 0},
        {"dark on light swaps the colours", ConvertMethod::Shape,
         [](std::uint32_t, std::uint32_t y) { return y == 3 || y == 4 ? kBlack : kWhite; }, kDash, 0, 1},
        {"blocks, a top half", ConvertMethod::Blocks,
         [](std::uint32_t, std::uint32_t y) { return y < 4 ? kWhite : kBlack; }, kTopHalf, 1, 0},
        {"blocks, a left half", ConvertMethod::Blocks,
         [](std::uint32_t x, std::uint32_t) { return x < 4 ? kWhite : kBlack; }, kLeftHalf, 1, 0},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = make_engine(exact_source(shapes_font(), 1, 1, c.pixel, black_and_white()));
        ConvertSettings s = drawing_settings(c.method);
        s.texture = 0;
        const RankedCandidate& best = best_of(preview(e, s));
        EXPECT_EQ(best.kind, 1u);
        EXPECT_EQ(best.glyph, glyph_id(e, c.glyph));
        EXPECT_EQ(best.fg, c.fg);
        EXPECT_EQ(best.bg, c.bg);
    }
}

// Lightness picks the place on the ramp: a grey of OKLab lightness about 0.5
// on a ramp of four takes the second lightest, white the densest.
TEST(MethodsTest, DensityMatchesLightnessToTheRamp) {
    const Rgba grey{99, 99, 99, 255};
    Engine e = make_engine(exact_source(shapes_font(), 2, 1, [&](std::uint32_t x, std::uint32_t) {
        return x < 8 ? grey : kWhite;
    }, black_and_white()));
    ConvertSettings s = drawing_settings(ConvertMethod::Density);
    s.ramp = {glyph_id(e, kFull), glyph_id(e, kDot), glyph_id(e, kTopHalf), glyph_id(e, kDash)};
    const FrameRanking& r = preview(e, s);
    ASSERT_EQ(r.cells.size(), 2u);
    const RankedCandidate& mid = best_of(r, 0);
    EXPECT_EQ(mid.glyph, glyph_id(e, kDash));
    EXPECT_EQ(mid.score, 0.0f);
    EXPECT_EQ(mid.fg, 1);
    EXPECT_EQ(mid.bg, 0);
    EXPECT_EQ(r.cells[0]->fallback, 0) << "black is nearer that grey";
    // White is the last step: the full block, as dense as the cell.
    EXPECT_EQ(best_of(r, 1).glyph, glyph_id(e, kFull));
    EXPECT_EQ(best_of(r, 1).score, 0.0f);
}

// A bright diagonal line across a dark picture: its edges run along it.
TEST(MethodsTest, EdgesFollowTheLine) {
    auto line = [](std::uint32_t x, std::uint32_t y) { return x + y >= 22 && x + y <= 24 ? kWhite : kBlack; };
    Engine e = make_engine(exact_source(shapes_font(), 3, 3, line, black_and_white()));
    ConvertSettings s = drawing_settings(ConvertMethod::Edges);
    const FrameRanking& r = preview(e, s);
    const RankedCandidate& centre = best_of(r, 4);
    EXPECT_EQ(centre.glyph, glyph_id(e, kSlash));
    EXPECT_EQ(centre.fg, 1);
    EXPECT_EQ(centre.bg, 0);
    // Far from the line nothing reaches the threshold: the darkest colour alone.
    const CellRanking& corner = *r.cells[0];
    ASSERT_EQ(corner.entries.size(), 1u);
    EXPECT_EQ(corner.entries[0].kind, 0u);
    EXPECT_EQ(corner.entries[0].bg, 0);
}

// A cell's pixels straight from an adjusted grid of one cell.
CellPixels one_cell(const std::vector<Oklab>& pixels, std::uint32_t w, std::uint32_t h) {
    AdjustedGrid g;
    g.samples.assign(pixels.begin(), pixels.end());
    g.weights.assign(pixels.size(), 1.0f);
    return *gather_cell(g, 0, 0, 1, w, h);
}

StageKey key_of(ConvertSettings s, bool fine = true) {
    return stage_key(engine_settings(s, fine, ConvertTarget::one_frame(0)));
}

TEST(MethodsTest, EdgesBelowTheThresholdAreWeak) {
    const GlyphAtlas atlas = build_glyph_atlas(*shapes_font(), false);
    const PaletteTable palette = build_palette_table({{0, 0, 0}, {255, 255, 255}});
    std::vector<Oklab> grey(64, Oklab{0.5f, 0.0f, 0.0f});
    CellPixels cell = one_cell(grey, 8, 8);
    EdgeMap edges{core::UnfilledList<float>(64, 0.25f)};
    ConvertSettings s = drawing_settings(ConvertMethod::Edges);
    const StageKey key = key_of(s);
    const CandidateSet set = build_candidate_set(atlas, key);
    MethodRanking weak = rank_cell_by_method(cell, set, key, palette, atlas, &edges, 0, 0, 1);
    EXPECT_TRUE(weak.weak);
    ASSERT_EQ(weak.ranking.entries.size(), 1u);
    EXPECT_FLOAT_EQ(weak.ranking.entries[0].score, 0.0625f) << "the mean square of the edge values";
    s.edge_threshold = 0;
    MethodRanking strong = rank_cell_by_method(cell, set, key_of(s), palette, atlas, &edges, 0, 0, 1);
    EXPECT_FALSE(strong.weak);
    EXPECT_GT(strong.ranking.entries.size(), 1u);
}

TEST(MethodsTest, DensityWithoutCandidatesOrInkColour) {
    const GlyphAtlas atlas = build_glyph_atlas(*shapes_font(), false);
    CellPixels cell = one_cell(std::vector<Oklab>(64, Oklab{0.3f, 0.0f, 0.0f}), 8, 8);
    const StageKey key = key_of(drawing_settings(ConvertMethod::Density));
    CandidateSet none;
    const PaletteTable bw = build_palette_table({{0, 0, 0}, {255, 255, 255}});
    const MethodRanking two = rank_density(cell, none, key, bw, atlas, {0, 0, 1});
    ASSERT_EQ(two.ranking.entries.size(), 2u) << "positions 0 and 1 only";
    EXPECT_EQ(two.ranking.entries[0].kind, 0u);
    EXPECT_EQ(two.ranking.entries[1].kind, 0u);
    EXPECT_NE(two.ranking.entries[0].bg, two.ranking.entries[1].bg);
    // Every colour near the cell has the darkest colour's RGB: no ink colour.
    const PaletteTable dark = build_palette_table({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}});
    const MethodRanking one = rank_density(cell, build_candidate_set(atlas, key), key, dark, atlas, {0, 0, 1});
    ASSERT_EQ(one.ranking.entries.size(), 1u);
    EXPECT_EQ(one.ranking.entries[0].bg, 0);
}

TEST(MethodsTest, BlocksWithoutBlockGlyphsKeepsTheUniformCell) {
    const core::FontHandle font = make_font(2, 2, {{U'a', {1, 0, 0, 0}}, {U'b', {1, 1, 0, 0}}});
    const GlyphAtlas atlas = build_glyph_atlas(*font, false);
    const PaletteTable bw = build_palette_table({{0, 0, 0}, {255, 255, 255}});
    CellPixels cell = one_cell({{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 2, 2);
    ConvertSettings s = drawing_settings(ConvertMethod::Blocks);
    s.favourite = {1, 2};
    const StageKey key = key_of(s);
    const CandidateSet set = build_candidate_set(atlas, key);
    EXPECT_TRUE(set.candidates.empty());
    EXPECT_TRUE(set.favourites.empty());
    const MethodRanking r = rank_blocks(cell, set, key, bw, atlas, {0, 0, 1});
    ASSERT_EQ(r.ranking.entries.size(), 1u);
    EXPECT_EQ(r.ranking.entries[0].kind, 0u);
}

// All sixteen shapes of a 2 x 2 cell but blank and full.
GlyphAtlas every_shape_atlas() {
    std::vector<TestGlyph> glyphs;
    for (std::uint8_t bits = 1; bits < 15; ++bits) {
        glyphs.push_back({std::nullopt, {static_cast<std::uint8_t>(bits & 1), static_cast<std::uint8_t>((bits >> 1) & 1),
                                         static_cast<std::uint8_t>((bits >> 2) & 1), static_cast<std::uint8_t>((bits >> 3) & 1)}});
    }
    return build_glyph_atlas(*make_font(2, 2, glyphs), false);
}

TEST(PreselectTest, KeepsTheKBestInScoreOrder) {
    const GlyphAtlas atlas = every_shape_atlas();
    const PaletteTable bw = build_palette_table({{0, 0, 0}, {255, 255, 255}});
    std::vector<std::uint64_t> all(atlas.entries.size());
    for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    // Top-left pixel bright: glyph 0 (bits 0001) and its inverse (1110, index 13) match.
    const std::vector<Oklab> pixels{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    CellPixels cell = one_cell(pixels, 2, 2);
    const std::vector<std::uint64_t> shape_only = preselect(cell, all, 3, bw, atlas, 0.0f);
    ASSERT_EQ(shape_only.size(), 3u);
    EXPECT_EQ(shape_only[0], 0u);
    EXPECT_EQ(shape_only[1], 13u) << "a glyph and its inverse score the same; the lower index first";
    // Then the six shapes one pixel off (or off from the inverse): the cut
    // among equal scores keeps the lowest index.
    EXPECT_EQ(shape_only[2], 2u);

    // By ink alone the cell holds one bright pixel of four: every one-pixel glyph,
    // and every three-pixel one, fits.
    const std::vector<std::uint64_t> ink_only = preselect(cell, all, 8, bw, atlas, 1.0f);
    const std::vector<std::uint64_t> inks_one_or_three{0, 1, 3, 6, 7, 10, 12, 13};
    EXPECT_EQ(ink_only, inks_one_or_three);

    const std::vector<std::uint64_t> everything = preselect(cell, all, 100, bw, atlas, 0.5f);
    EXPECT_EQ(everything.size(), all.size());
    EXPECT_TRUE(preselect(cell, all, 0, bw, atlas, 0.5f).empty());
}

// The k best of the candidates (all drawable, 8 x 8) by the preselection's
// scores worked out one candidate at a time from their definition, in
// ascending atlas index.
std::vector<std::uint64_t> k_best_by_definition(CellPixels& cell, const GlyphAtlas& atlas,
                                                const std::vector<std::uint64_t>& candidates,
                                                const PaletteTable& palette, float x, std::uint64_t k) {
    CellColourLists once;
    const CellColourLists& lists = colour_lists_for(cell, palette, once);
    const std::uint64_t membership = cell_split(cell).membership.at(0);
    const Oklab q = cell_target(cell);
    auto point = [&](std::uint16_t i) { return palette.points[i]; };
    auto minus = [](const Oklab& u, const Oklab& v) { return Oklab{u.L - v.L, u.a - v.a, u.b - v.b}; };
    auto dot = [](const Oklab& u, const Oklab& v) { return (u.L * v.L + u.a * v.a) + u.b * v.b; };
    std::optional<std::pair<Oklab, Oklab>> pair;
    if (lists.around_first && lists.around_second && !lists.around_first->empty() && !lists.around_second->empty()) {
        const Oklab p1 = point(lists.around_first->front()), p2 = point(lists.around_second->front());
        if (dot(minus(p2, p1), minus(p2, p1)) > 0.0f) pair = {p1, p2};
    }
    if (!pair && lists.around_mean.size() >= 2) {
        const Oklab p1 = point(lists.around_mean[0]), p2 = point(lists.around_mean[1]);
        if (dot(minus(p2, p1), minus(p2, p1)) > 0.0f) pair = {p1, p2};
    }
    float t = 0.0f;
    if (pair) {
        const Oklab d = minus(pair->second, pair->first);
        t = std::clamp(dot(minus(q, pair->first), d) / dot(d, d), 0.0f, 1.0f);
    }
    const float ta = t * 64.0f, ua = (1.0f - t) * 64.0f;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> scored;
    for (std::uint64_t i : candidates) {
        const auto hd = static_cast<std::uint32_t>(std::popcount(glyph_bits(atlas, i)[0] ^ membership));
        const float ink = static_cast<float>(atlas.entries[i].ink);
        const float score = std::min(std::fabs(ink - ta), std::fabs(ink - ua)) * x +
                            static_cast<float>(std::min(hd, 64 - hd)) * (1.0f - x);
        scored.push_back({total_order_key(score), i});
    }
    std::sort(scored.begin(), scored.end());
    std::vector<std::uint64_t> want;
    for (std::size_t i = 0; i < std::min<std::size_t>(k, scored.size()); ++i) want.push_back(scored[i].second);
    std::sort(want.begin(), want.end());
    return want;
}

// The preselection's k best against the scores worked out one candidate at
// a time from their definition and sorted, with one room kept from cell to
// cell as the ranking keeps it: glyphs of few inks and shapes tie often, so
// the k-th often falls among equal scores, and the candidates come in
// another order than their atlas indices too.
TEST(PreselectTest, TheKBestOfEveryCellWithOneRoom) {
    std::mt19937 random(3);
    std::vector<TestGlyph> glyphs;
    for (int g = 0; g < 300; ++g) {
        std::vector<std::uint8_t> bitmap(64, 0);
        const int rows = 1 + g % 7;
        for (int i = 0; i < 8 * rows; ++i) bitmap[static_cast<std::size_t>(i)] = 1;
        if (g % 3 == 0) bitmap[static_cast<std::size_t>(random() % 64)] ^= 1;
        glyphs.push_back({std::nullopt, bitmap});
    }
    const GlyphAtlas atlas = build_glyph_atlas(*make_font(8, 8, glyphs), false);
    const PaletteTable palette = build_palette_table({{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {20, 90, 200}});
    std::vector<std::uint64_t> ascending;
    for (std::uint64_t i = 0; i < atlas.entries.size(); ++i) {
        if (atlas.entries[i].ink != 0 && atlas.entries[i].ink != 64) ascending.push_back(i);
    }
    std::vector<std::uint64_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    PreselectRoom room;
    for (int n = 0; n < 120; ++n) {
        const float x = n % 3 == 0 ? 0.0f : n % 3 == 1 ? 0.5f : 1.0f;
        const std::uint64_t k = std::array<std::uint64_t, 6>{1, 7, 32, 100, ascending.size() - 1, ascending.size()}[n % 6];
        const std::vector<std::uint64_t>& candidates = n % 2 == 0 ? ascending : shuffled;
        SCOPED_TRACE(testing::Message() << "cell " << n << ", x " << x << ", k " << k);
        std::vector<Oklab> pixels;
        const int edge = static_cast<int>(random() % 64);
        for (int i = 0; i < 64; ++i) pixels.push_back({(i < edge ? 0.8f : 0.2f) + 0.1f * unit(random), 0.0f, 0.0f});
        CellPixels cell = one_cell(pixels, 8, 8);

        const std::vector<std::uint64_t> want = k_best_by_definition(cell, atlas, ascending, palette, x, k);

        // The bitmaps read through the atlas, or one after the other as a
        // candidate set keeps them.
        const std::vector<float> inks = candidate_inks(atlas, candidates);
        std::vector<std::uint64_t> bits;
        if (n % 4 < 2) {
            for (std::uint64_t i : candidates) bits.push_back(glyph_bits(atlas, i)[0]);
        }
        const std::span<const std::uint64_t> chosen =
            preselect_set(cell, candidates, inks, k, palette, atlas, x, room, bits);
        std::vector<std::uint64_t> got(chosen.begin(), chosen.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

// More candidates than the selection's byte-wide counts hold between their
// sums, as a large font's glyphs in a large cell give.
TEST(PreselectTest, TheKBestAmongMoreCandidatesThanAByteCounts) {
    std::mt19937 random(5);
    std::vector<TestGlyph> glyphs;
    for (int g = 0; g < 9000; ++g) {
        std::vector<std::uint8_t> bitmap(64, 0);
        const std::uint64_t bits = (std::uint64_t{random()} << 32 | random()) | 1u;
        for (std::size_t i = 0; i < 64; ++i) bitmap[i] = static_cast<std::uint8_t>((bits >> i) & 1u);
        bitmap[63] = 0;
        glyphs.push_back({std::nullopt, bitmap});
    }
    const GlyphAtlas atlas = build_glyph_atlas(*make_font(8, 8, glyphs), false);
    const PaletteTable palette = build_palette_table({{0, 0, 0}, {255, 255, 255}, {200, 30, 30}});
    std::vector<std::uint64_t> candidates(atlas.entries.size());
    for (std::uint64_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
    std::vector<std::uint64_t> bits;
    for (std::uint64_t i : candidates) bits.push_back(glyph_bits(atlas, i)[0]);
    const std::vector<float> inks = candidate_inks(atlas, candidates);
    PreselectRoom room;
    for (const auto& [k, x, edge] : {std::tuple{32u, 0.5f, 20}, std::tuple{8500u, 0.5f, 40}, std::tuple{8500u, 0.0f, 40}, std::tuple{32u, 1.0f, 3}}) {
        SCOPED_TRACE(testing::Message() << "k " << k << ", x " << x);
        std::vector<Oklab> pixels;
        for (int i = 0; i < 64; ++i) pixels.push_back({i < edge ? 0.8f : 0.2f, 0.0f, 0.0f});
        CellPixels cell = one_cell(pixels, 8, 8);
        const std::vector<std::uint64_t> want = k_best_by_definition(cell, atlas, candidates, palette, x, k);
        const std::span<const std::uint64_t> chosen =
            preselect_set(cell, candidates, inks, k, palette, atlas, x, room, bits);
        std::vector<std::uint64_t> got(chosen.begin(), chosen.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(PreselectTest, ShapeSendsKCandidatesToTheExactRanking) {
    const GlyphAtlas atlas = every_shape_atlas();
    const PaletteTable bw = build_palette_table({{0, 0, 0}, {255, 255, 255}});
    const std::vector<Oklab> pixels{{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    ConvertSettings s = drawing_settings(ConvertMethod::Shape);
    s.texture = 0;
    const StageKey quick = key_of(s, false);
    const CandidateSet set = build_candidate_set(atlas, quick);
    ASSERT_EQ(set.candidates.size(), 14u);
    CellPixels a = one_cell(pixels, 2, 2);
    const MethodRanking r = rank_shape(a, set, quick, bw, atlas, {0, 0, 1});
    // The shape (bits 1011, index 10) and its inverse drawn the other way round
    // (index 3) both reach the exact ranking; they tie and the lower index wins.
    ASSERT_FALSE(r.ranking.entries.empty());
    EXPECT_EQ(r.ranking.entries[0].glyph, atlas.entries[3].glyph);
    EXPECT_EQ(r.ranking.entries[0].fg, 0);
    EXPECT_EQ(r.ranking.entries[1].glyph, atlas.entries[10].glyph);
    EXPECT_EQ(r.ranking.entries[1].fg, 1);
    EXPECT_LE(r.ranking.entries.size(), 8u);
}

// The ranking keeps one cell and one room from cell to cell: a cell gathered
// over another, after a transparent one too, ranks as one gathered afresh,
// nothing of the one before (its split, colour lists or dither) left over.
TEST(PreselectTest, ACellGatheredOverAnotherRanksAsAFreshOne) {
    const GlyphAtlas atlas = every_shape_atlas();
    const PaletteTable palette = build_palette_table(
        {{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {20, 90, 200}, {120, 120, 120}, {240, 220, 60}});
    ConvertSettings s = drawing_settings(ConvertMethod::Shape);
    s.dither = 80;
    const StageKey quick = key_of(s, false);
    const CandidateSet set = build_candidate_set(atlas, quick);
    ASSERT_LT(*quick.candidate_limit, set.candidates.size()) << "the preselection takes part";
    // Four cells of 2 x 2 across: left bright and right dark, one a quarter
    // covered, top red over bottom blue, a flat grey.
    const std::vector<Oklab> cells[4] = {
        {{0.9f, 0, 0}, {0.1f, 0, 0}, {0.9f, 0, 0}, {0.1f, 0, 0}},
        {{0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {{0.6f, 0.2f, 0.1f}, {0.6f, 0.2f, 0.1f}, {0.5f, -0.05f, -0.2f}, {0.5f, -0.05f, -0.2f}},
        {{0.55f, 0, 0}, {0.55f, 0, 0}, {0.55f, 0, 0}, {0.55f, 0, 0}},
    };
    AdjustedGrid g;
    g.samples.resize(16);
    std::vector<float> weights(16, 1.0f);
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t i = 0; i < 4; ++i) g.samples[(i / 2) * 8 + c * 2 + i % 2] = cells[c][i];
    }
    weights[2] = weights[3] = weights[10] = 0.0f;  // cell 1
    g.weights = std::move(weights);
    auto same = [](const CellRanking& a, const CellRanking& b) {
        if (a.fallback != b.fallback || a.entries.size() != b.entries.size()) return false;
        for (std::size_t i = 0; i < a.entries.size(); ++i) {
            const RankedCandidate& x = a.entries[i];
            const RankedCandidate& y = b.entries[i];
            if (x.kind != y.kind || x.glyph != y.glyph || total_order_key(x.score) != total_order_key(y.score) ||
                x.fg != y.fg || x.bg != y.bg) {
                return false;
            }
        }
        return true;
    };
    CellPixels kept;
    PreselectRoom room;
    for (const std::uint32_t column : {0u, 1u, 2u, 3u, 0u, 2u}) {
        std::optional<CellPixels> fresh = gather_cell(g, column, 0, 4, 2, 2);
        ASSERT_EQ(gather_cell_into(g, column, 0, 4, 2, 2, kept), fresh.has_value()) << column;
        if (!fresh) continue;
        // As gathered afresh before any ranking fills it in.
        EXPECT_FALSE(kept.split || kept.nearby) << column;
        EXPECT_EQ(kept.dither_offset, 0.0f) << column;
        EXPECT_EQ(kept.deviations.size(), fresh->deviations.size()) << column;
        EXPECT_EQ(kept.totals, fresh->totals) << column;
        const CellRanking want = rank_shape(*fresh, set, quick, palette, atlas, {column, 0, 4}).ranking;
        const CellRanking got = rank_shape(kept, set, quick, palette, atlas, {column, 0, 4}, &room).ranking;
        ASSERT_FALSE(want.entries.empty()) << column;
        EXPECT_TRUE(same(got, want)) << "cell " << column;
    }
}

}  // namespace
}  // namespace quillmere::convert
