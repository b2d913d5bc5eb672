#include "quillmere_convert/methods.hpp"

#include <gtest/gtest.h>

#include <array>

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
    g.samples = pixels;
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
    EdgeMap edges{std::vector<float>(64, 0.25f)};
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

}  // namespace
}  // namespace quillmere::convert
