/*
 * Tests the ranking stage from its cost formula up to whole frames: which glyphs are tried, how
 * one cell's samples are gathered, how its best entries are kept in order, and how a frame is
 * ranked in budgeted steps. The frame tests build an engine, then sample and adjust frame 0 before
 * calling rank_frame, which leaves unfinished work in rank_progress. A WorkBudget holds a limit
 * and the units spent so far; false from rank_frame means another step is needed, true means the
 * ranking is stored. Some tests plant a candidate set or a RankProgress in the engine, so that the
 * units spent come down to exact sums.
 */
#include "quillmere_convert/rank.hpp"

#include <gtest/gtest.h>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

// Settings other than the method stay at their defaults, so the expected costs rest on those
// defaults too. Passing false for fine gives the quick search, which carries 8 candidates instead
// of 32 into the dear step: 8 x 1278 = 10,224 against 32 x 1278 = 40,896.
StageKey key_for(ConvertMethod method, bool fine = true) {
    ConvertSettings s;
    s.method = method;
    return stage_key(engine_settings(s, fine, ConvertTarget::one_frame(0)));
}

// Worked by hand: k = 2 x 64 + 1150 = 1278 for an 8 x 8 cell.
TEST(RankCellCostTest, WorkedValues) {
    // The numbers go to rank_cell_cost in the order declared here. The frame test further down
    // fills the same places with the candidate count, 0, the candidates' total ink, 4 and 3.
    struct Case {
        const char* name;
        StageKey key;
        std::uint64_t a, b, c;
        std::uint32_t d;
        std::uint64_t e, cost;
    };
    // Costs are in hundreds of units, rounded up. The first row is 64 x 70 + 16 x 17 + 12,000 =
    // 16,752, hence 168, and 500, 9 and 12345 play no part in it. Where an expected cost is
    // written as a sum, its two parts are rounded up one by one: 116,896 gives 1169 and 2556 gives
    // 26.
    const Case cases[] = {
        {"density ignores a, b, c", key_for(ConvertMethod::Density), 500, 9, 12345, 64, 16, 168},
        {"density small", key_for(ConvertMethod::Density), 0, 0, 0, 1, 2, 122},  // 70 + 34 + 12,000
        // 9600 + 800 + 32 x 1278 + 25000 + 32000 + 86 x 100 = 116,896; 2 x 1278 = 2556.
        {"shape past its limit", key_for(ConvertMethod::Shape), 100, 2, 0, 64, 16, 1169 + 26},
        // The quick search keeps 8: 9600 + 800 + 10,224 + 25000 + 8000 + 8600 = 62,224.
        {"shape quick", key_for(ConvertMethod::Shape, false), 100, 0, 0, 64, 16, 623},
        {"shape within its limit", key_for(ConvertMethod::Shape), 20, 0, 0, 64, 16, 610},
        // 18,000 + 25,000 + 8,000 + 272 + 500 = 51,772.
        {"edges", key_for(ConvertMethod::Edges), 100, 4, 5000, 64, 16, 518},
        // 12,780 + 9,600 + 800 + 25,000 = 48,180; 1278.
        {"blocks", key_for(ConvertMethod::Blocks), 10, 1, 0, 64, 16, 482 + 13},
    };
    for (const Case& c : cases) EXPECT_EQ(rank_cell_cost(c.key, c.a, c.b, c.c, c.d, c.e), c.cost) << c.name;
}

// Glyphs 1 and 3 share a bitmap; 4 is full, 5 blank, 6 a block element.
core::FontHandle candidate_font() {
    // Glyph ids start at 1 and atlas indices at 0, so glyph 6 is index 5 in the expectations
    // below. The bitmaps have 1, 2, 1, 4, 0, 2 and 3 set pixels in glyph order, which is what the
    // density order is worked out from.
    return make_font(2, 2, {{U'a', {1, 0, 0, 0}},
                                               {U'b', {1, 1, 0, 0}},
                                               {U'c', {1, 0, 0, 0}},
                                               {U'd', {1, 1, 1, 1}},
                                               {U'e', {0, 0, 0, 0}},
                                               {U'▌', {1, 0, 1, 0}},
                                               {U'f', {0, 1, 1, 1}}});
}

GlyphAtlas candidate_atlas() { return build_glyph_atlas(*candidate_font(), false); }

TEST(CandidateSetTest, WhatEachMethodTries) {
    const GlyphAtlas atlas = candidate_atlas();
    struct Case {
        const char* name;
        ConvertMethod method;
        GlyphSet banned, favourite;
        std::optional<std::vector<GlyphId>> ramp;
        std::vector<std::uint64_t> candidates, favourites;
    };
    // Banned, favourite and ramp hold glyph ids, while the two expected lists hold atlas indices.
    // Banning glyph 1 lets its twin, glyph 3, in as index 2, so bans apply before repeats are
    // removed. Of the favourites 3, 4 and 7, the full glyph 4 is left out and the others become 2
    // and 6. By ink, density gives 1, 2, 2, 3, 4 set pixels, with the tie between indices 1 and 5
    // kept in index order. From the ramp 7, 2, 4, 5, the ban removes 2 and blankness removes 5.
    const Case cases[] = {
        {"shape: one glyph per shape, neither blank nor full", ConvertMethod::Shape, {}, {}, {}, {0, 1, 5, 6}, {}},
        {"edges ban", ConvertMethod::Edges, {1}, {}, {}, {1, 2, 5, 6}, {}},
        {"favourites keep their own index, banned or not", ConvertMethod::Shape, {3}, {3, 4, 7}, {},
         {0, 1, 5, 6}, {2, 6}},
        {"blocks: block elements only", ConvertMethod::Blocks, {}, {6, 7}, {}, {5}, {5}},
        {"density by ink, full glyphs stay", ConvertMethod::Density, {}, {2}, {}, {0, 1, 5, 6, 3}, {}},
        {"density ramp, banned even in the ramp", ConvertMethod::Density, {2}, {}, std::vector<GlyphId>{7, 2, 4, 5},
         {6, 3}, {}},
        {"an empty ramp keeps nothing", ConvertMethod::Density, {}, {}, std::vector<GlyphId>{}, {}, {}},
    };
    for (const Case& c : cases) {
        ConvertSettings s;
        s.method = c.method;
        s.banned = c.banned;
        s.favourite = c.favourite;
        s.ramp = c.ramp;
        const StageKey key = stage_key(engine_settings(s, true, ConvertTarget::one_frame(0)));
        const CandidateSet set = build_candidate_set(atlas, key);
        EXPECT_EQ(set.candidates, c.candidates) << c.name;
        EXPECT_EQ(set.favourites, c.favourites) << c.name;
        // The expected total is summed over the candidates alone, so a favourite outside that list
        // must not add to it. For the first case it is 1 + 2 + 2 + 3 = 8.
        std::uint64_t ink = 0;
        for (std::uint64_t i : c.candidates) ink += atlas.entries[i].ink;
        EXPECT_EQ(set.total_ink, ink) << c.name;
        // The set records the part of the key that it was built from, which lets its fit to a
        // later key be checked.
        EXPECT_EQ(set.choice, glyph_choice(key)) << c.name;
    }
}

TEST(GatherCellTest, HalfCoverageDecidesAndPartlyCoveredPixelsBlend) {
    AdjustedGrid g;
    // Two of the four samples are fully covered, so coverage is 2 of 4, exactly the half that
    // still counts as a picture cell. The mean L is (0.8 + 0.4) / 2 = 0.6.
    g.samples = {{0.8f, 0.1f, 0}, {0.4f, 0.1f, 0}, {0, 0, 0}, {0, 0, 0}};
    g.weights = {1, 1, 0, 0};
    const auto cell = gather_cell(g, 0, 0, 1, 2, 2);
    ASSERT_TRUE(cell.has_value());
    // Uncovered pixels take the covered ones' weighted colour.
    EXPECT_FLOAT_EQ(cell->pixels[2].L, 0.6f);
    EXPECT_FLOAT_EQ(cell->mean.L, 0.6f);
    EXPECT_FLOAT_EQ(cell->mean.a, 0.1f);
    // Deviations are taken from the mean: 0.8 - 0.6 = 0.2.
    EXPECT_FLOAT_EQ(cell->deviations[0].L, 0.2f);
    // In a 2 x 2 cell each quadrant is one pixel. Uncovered pixels are counted as well, since they
    // have been given a colour by now.
    EXPECT_EQ(cell->quadrant_counts, (std::array<std::uint32_t, 4>{1, 1, 1, 1}));
    // This total is the sum of the squared deviations: 0.2 squared twice is 0.08, and the two
    // filled pixels sit on the mean and add nothing.
    EXPECT_FLOAT_EQ(cell->totals[3], 0.08f);
    EXPECT_FALSE(cell->split.has_value());
    // Coverage is now 1.9 of 4, just under half, so no cell comes back at all.
    g.weights = {1, 0.9f, 0, 0};
    EXPECT_FALSE(gather_cell(g, 0, 0, 1, 2, 2).has_value()) << "below half covered: transparent";
}

TEST(GatherCellTest, ReadsItsCellOfTheSampleGrid) {
    // Three cells of 2 x 2 across, two down: sample (x, y) holds L = x + 10 y.
    AdjustedGrid g;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) g.samples.push_back({static_cast<float>(x + 10 * y), 0, 0});
    }
    g.weights.assign(g.samples.size(), 1.0f);
    // The cell is column 2, row 1 of a grid three cells wide. Its first sample is x = 2 x 2 = 4, y
    // = 1 x 2 = 2, which holds 4 + 20 = 24; the next row of the cell starts six samples later, at
    // 34. A wrong stride or swapped axes would show up as other values.
    const auto cell = gather_cell(g, 2, 1, 3, 2, 2);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->pixels[0].L, 24.0f);
    EXPECT_EQ(cell->pixels[1].L, 25.0f);
    EXPECT_EQ(cell->pixels[2].L, 34.0f);
    EXPECT_EQ(cell->pixels[3].L, 35.0f);
    EXPECT_EQ(cell->quadrant_counts, (std::array<std::uint32_t, 4>{1, 1, 1, 1}));
}

// An entry without an index stands for a uniform cell and gets kind 0 and glyph 0. With an index
// it gets kind 1, and the index doubles as the glyph id.
ScoredEntry entry(float score, std::optional<std::uint64_t> index, std::uint16_t fg = 0, std::uint16_t bg = 0) {
    return {index, RankedCandidate{index ? 1u : 0u, index ? static_cast<GlyphId>(*index) : 0, score, fg, bg}};
}

TEST(RankedListTest, OrderAndBound) {
    // Scores tie here, so the missing index decides, even though the uniform entry has the higher
    // colours.
    EXPECT_TRUE(ranked_order(entry(0.5f, std::nullopt, 9, 9), entry(0.5f, 0)) < 0) << "uniform cells first";
    EXPECT_TRUE(ranked_order(entry(0.5f, 3), entry(0.5f, 4)) < 0);
    // With score and index equal, fg is compared before bg: 1 comes before 2 although 7 is above
    // 0.
    EXPECT_TRUE(ranked_order(entry(0.5f, 3, 1, 7), entry(0.5f, 3, 2, 0)) < 0);
    // An ordinary float comparison would call the two zeros equal and let index 0 win. Under the
    // total order -0 sorts below +0, so the score settles it and the sort stays the same on each
    // run.
    EXPECT_TRUE(ranked_order(entry(-0.0f, 9), entry(0.0f, 0)) < 0) << "IEEE total order";

    std::vector<ScoredEntry> list = new_ranked_list();
    // Fills the list to its bound of eight with scores 0 to 7, each score equal to its index.
    for (int i = 0; i < 8; ++i) insert_ranked(list, entry(static_cast<float>(i), static_cast<std::uint64_t>(i)));
    insert_ranked(list, entry(9.0f, 20));
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back().atlas_index, 7u) << "a worse ninth is dropped";
    insert_ranked(list, entry(0.5f, 21));
    ASSERT_EQ(list.size(), 8u);
    // Score 0.5 belongs between 0 and 1, so the new entry lands second and index 7 falls off the
    // end.
    EXPECT_EQ(list[1].atlas_index, 21u);
    EXPECT_EQ(list.back().atlas_index, 6u) << "a better one pushes the eighth out";
    insert_ranked(list, entry(0.5f, 21));
    insert_ranked(list, entry(-1.0f, std::nullopt, 4, 4));
    insert_ranked(list, entry(-1.0f, std::nullopt, 4, 4));
    // The second insertion of the uniform entry changed nothing. It would otherwise stand at
    // position 1, where index 0 is expected, and 21 would not be at position 2.
    EXPECT_EQ(list[0].candidate.score, -1.0f);
    EXPECT_EQ(list[1].atlas_index, 0u) << "exact repeats are dropped";
    EXPECT_EQ(list[2].atlas_index, 21u);
}

// One cell of 2 x 2 pixels in black and white.
Engine two_by_two(std::uint32_t columns, std::uint32_t rows, std::vector<core::Rgb> palette) {
    // The picture has two pixels per cell in both directions and is placed over the whole grid, so
    // with the 2 x 2 font one sample falls on one picture pixel. The palette is set on the source
    // because the engine is made from it.
    EngineSource s = make_source(candidate_font(), {busy_frame(columns * 2, rows * 2, 3)}, columns, rows,
                                 {0, 0, columns * 2, rows * 2});
    s.palette = std::move(palette);
    return make_engine(std::move(s));
}

// Settings come first because they supply the key, then sampling, then adjusting, which reads the
// samples. The budget is unlimited, so both tasks finish here. A test that ranks by edges has to
// run the edge map as well.
void prepare_for_ranking(Engine& e, const ConvertSettings& s) {
    set_settings(e, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
}

TEST(RankFrameTest, ChargesBeforeEachCellAndRefundsAfter) {
    Engine e = two_by_two(4, 3, {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}});
    const ConvertSettings s = drawing_settings(ConvertMethod::Shape);
    prepare_for_ranking(e, s);
    const StageKey& key = *e.key;
    const CandidateSet set = build_candidate_set(e.atlas, key);
    // The charge is 100 times the cost in hundreds. The 4 is the pixels of a 2 x 2 cell and the 3
    // the size of the palette above.
    const std::uint64_t cell_charge = 100 * rank_cell_cost(key, set.candidates.size(), 0, set.total_ink, 4, 3);
    // Before the first cell a frame pays for building the candidate set and a further 100 for
    // starting.
    const std::uint64_t start = candidate_set_charge(e.atlas) + 100;

    // The first step can pay the start and one cell only.
    WorkBudget first{start + cell_charge, 0};
    EXPECT_FALSE(rank_frame(e, 0, first));
    ASSERT_TRUE(e.frames[0].rank_progress.has_value());
    EXPECT_EQ(e.frames[0].rank_progress->ranked, 1u);
    EXPECT_EQ(e.frames[0].rank_progress->cell_charge, cell_charge);
    // What a cell keeps depends on its result: the full charge if it was ranked, or 100 x 3 if it
    // turned out transparent. The full charge is taken beforehand because the result is not known
    // until the cell is gathered.
    const std::uint64_t first_cost = e.frames[0].rank_progress->results[0] ? cell_charge : 100 * 3;
    EXPECT_EQ(first.spent, start + first_cost);

    // A fresh step ranks the next cell whatever it costs.
    WorkBudget tiny{1, 0};
    // A limit of 1 is far below the price of a cell, yet one cell is still ranked. Without that
    // rule, a cell dearer than the step limit would keep the frame from ever finishing.
    EXPECT_FALSE(rank_frame(e, 0, tiny));
    EXPECT_EQ(e.frames[0].rank_progress->ranked, 2u);
    EXPECT_GE(tiny.spent, 1u);

    WorkBudget rest{unlimited, 0};
    EXPECT_TRUE(rank_frame(e, 0, rest));
    // Finishing moves the work from the progress to the ranking, so the two are not held at once.
    // The 12 cells below are 4 x 3, and include those ranked in the earlier steps.
    EXPECT_FALSE(e.frames[0].rank_progress.has_value());
    ASSERT_TRUE(e.frames[0].ranking.has_value());
    const FrameRanking& r = *e.frames[0].ranking->ranking;
    EXPECT_EQ(r.cells.size(), 12u);
    EXPECT_EQ(r.colour_count, 3u);
    EXPECT_EQ(r.columns, 4u);
    // The ranking keeps the palette it was made with, since fg and bg in its entries are indices
    // into that palette.
    EXPECT_EQ(e.frames[0].ranking->palette, e.palette);
}

TEST(RankFrameTest, ATransparentCellCostsLessAndAlwaysLeavesAUnit) {
    EngineSource src = make_source(candidate_font(), {solid_frame(2, 2, {9, 9, 9, 0})}, 1, 1, {0, 0, 2, 2});
    Engine e = make_engine(std::move(src));
    prepare_for_ranking(e, drawing_settings(ConvertMethod::Shape));
    WorkBudget b{unlimited, 0};
    // With the candidate set already in place its charge falls away, and only the start and the
    // cell remain to be paid: 100 + 300 = 400.
    e.candidate_set = std::make_shared<const CandidateSet>(build_candidate_set(e.atlas, *e.key));
    EXPECT_TRUE(rank_frame(e, 0, b));
    EXPECT_EQ(b.spent, 100 + 100 * 3) << "the start, then the empty cell's 100 x ceil(70 x 4 / 100)";
    EXPECT_FALSE(e.frames[0].ranking->ranking->cells[0].has_value());

    // Refunded within the step, but never down to nothing.
    Engine again = make_engine(make_source(candidate_font(), {solid_frame(2, 2, {9, 9, 9, 0})}, 1, 1, {0, 0, 2, 2}));
    prepare_for_ranking(again, drawing_settings(ConvertMethod::Shape));
    again.candidate_set = e.candidate_set;
    // The planted progress has its start behind it, with 5000 charged per cell, 300 kept for an
    // empty one, and no cell ranked yet. The one transparent cell is charged 5000 and given back
    // 4700.
    again.frames[0].rank_progress = RankProgress{*again.key, {}, again.palette, again.candidate_set, 5000, 300, 0};
    WorkBudget fresh{unlimited, 0};
    EXPECT_TRUE(rank_frame(again, 0, fresh));
    EXPECT_EQ(fresh.spent, 300u);
}

// A step that ranks many cells gives back, together, what each would have
// given back on its own, on one thread and on a pool alike.
TEST(RankFrameTest, AStepOfManyCellsSpendsWhatTheyCostOneByOne) {
    for (const unsigned threads : {1u, 3u}) {
        // Three cells, the middle one transparent.
        SourceFrame frame = make_frame(6, 2, [](std::uint32_t x, std::uint32_t y) {
            // Dividing x by 2 gives the cell's column, so pixels 2 and 3 are the transparent
            // middle cell. The colours stay below 256, at most 40 x 5 = 200 and 90 x 1 = 90, so
            // the casts lose nothing.
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(90 * y),
                                               70, static_cast<std::uint8_t>(x / 2 == 1 ? 0 : 255)};
        });
        Engine e = make_engine(make_source(candidate_font(), {std::move(frame)}, 3, 1, {0, 0, 6, 2}));
        if (threads > 1) e.pool = std::make_shared<core::WorkerPool>(threads);
        prepare_for_ranking(e, drawing_settings(ConvertMethod::Shape));
        e.candidate_set = std::make_shared<const CandidateSet>(build_candidate_set(e.atlas, *e.key));
        e.frames[0].rank_progress = RankProgress{*e.key, {}, e.palette, e.candidate_set, 5000, 300, 0};
        WorkBudget b{unlimited, 0};
        EXPECT_TRUE(rank_frame(e, 0, b));
        // The two opaque cells keep their 5000 and the middle one keeps 300, 10,300 in all. The
        // same sum on three threads shows that the refund does not depend on how the cells are
        // shared out.
        EXPECT_EQ(b.spent, 5000u + 300u + 5000u) << threads << " threads";
        const FrameRanking& r = *e.frames[0].ranking->ranking;
        EXPECT_TRUE(r.cells[0].has_value());
        EXPECT_FALSE(r.cells[1].has_value());
        EXPECT_TRUE(r.cells[2].has_value());
    }
}

TEST(RankFrameTest, AnEmptyPaletteLeavesEveryCellEmpty) {
    Engine e = two_by_two(5, 2, {});
    prepare_for_ranking(e, drawing_settings(ConvertMethod::Density));
    WorkBudget b{unlimited, 0};
    EXPECT_TRUE(rank_frame(e, 0, b));
    // With no colours there is nothing to rank, so each of the 5 x 2 cells costs a single unit on
    // top of the set and the start.
    EXPECT_EQ(b.spent, candidate_set_charge(e.atlas) + 100 + 10);
    for (const auto& cell : e.frames[0].ranking->ranking->cells) EXPECT_FALSE(cell.has_value());
}

TEST(RankFrameTest, ARankingContinuesForAKeyThatDiffersOnlyInTarget) {
    Engine e = two_by_two(3, 3, {{0, 0, 0}, {255, 255, 255}});
    prepare_for_ranking(e, drawing_settings(ConvertMethod::Edges));
    // Ranking by edges reads the edge map, which prepare_for_ranking does not make.
    run_to_end(e, {TaskKind::EdgeMap, 0}, unlimited);
    // Steps of one piece each: the candidate set, the start, then a cell a step.
    for (int step = 0; step < 3; ++step) {
        WorkBudget b{1, 0};
        EXPECT_FALSE(rank_frame(e, 0, b));
    }
    const std::size_t ranked = e.frames[0].rank_progress->ranked;
    ASSERT_EQ(ranked, 1u);
    // The target does not affect how a cell is ranked, so the cells done so far stay valid and the
    // count goes on from 1 to 2.
    e.key->target = ConvertTarget::one_frame(0);
    WorkBudget next{1, 0};
    EXPECT_FALSE(rank_frame(e, 0, next));
    EXPECT_EQ(e.frames[0].rank_progress->ranked, ranked + 1);
    // The edge threshold does affect the result. Going on would mix cells ranked under two
    // thresholds in one frame, so the progress has to be thrown away.
    e.key->edge_threshold = 90;
    WorkBudget other{unlimited, 0};
    EXPECT_TRUE(rank_frame(e, 0, other));
    EXPECT_EQ(e.frames[0].ranking->key.edge_threshold, 90) << "started again for the new key";
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the forked
// process clear of threads started by other tests. That is why this test has a suite of its own.
TEST(RankFrameDeathTest, ImageColoursMustBeForTheKey) {
    Engine e = two_by_two(2, 2, {{0, 0, 0}});
    ConvertSettings s;
    s.colour_count = 4;
    prepare_for_ranking(e, s);
    choose_colours(e, unlimited);
    // Asking for 5 colours after choosing 4 leaves the chosen ones belonging to another key.
    // Ranking must stop here, because its entries would refer to the wrong palette.
    s.colour_count = 5;
    set_settings(e, s);
    WorkBudget b{unlimited, 0};
    EXPECT_DEATH(rank_frame(e, 0, b), "the colours are ready before a frame is ranked");
}

// A cell's entries keep their order and values whatever their number: a
// list that outgrows its place (favourites beyond the eight) carries the
// first eight over, and copies and moves of either kind hold the same.
TEST(RankedEntriesTest, ListsInPlaceAndOnTheHeapHoldTheirEntries) {
    // The lengths lie on both sides of the eight entries held in place: none, one, exactly full,
    // one too many, and twice as many.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{9}, std::size_t{16}}) {
        SCOPED_TRACE(testing::Message() << n << " entries");
        std::vector<RankedCandidate> wanted;
        for (std::size_t i = 0; i < n; ++i) {
            wanted.push_back({static_cast<std::uint32_t>(i % 3 != 0), static_cast<GlyphId>(40 + i),
                              0.25f * static_cast<float>(i), static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(n - i)});
        }
        // This list gets no reservation, so for 9 and 16 the ninth push_back has to move the first
        // eight to the heap. The reserved list below has its room before the first entry arrives.
        RankedEntries grown;
        for (const RankedCandidate& e : wanted) grown.push_back(e);
        RankedEntries reserved;
        reserved.reserve(n);
        for (const RankedCandidate& e : wanted) reserved.push_back(e);
        const RankedEntries copied = grown;
        // The move is made from a copy, so that reserved itself can still be checked afterwards.
        // The moved-from source is not read again.
        RankedEntries source = reserved;
        const RankedEntries moved = std::move(source);
        const RankedEntries* const lists[] = {&grown, &reserved, &copied, &moved};
        for (const RankedEntries* list : lists) {
            ASSERT_EQ(list->size(), n);
            EXPECT_EQ(list->empty(), n == 0);
            for (std::size_t i = 0; i < n; ++i) {
                const RankedCandidate& got = (*list)[i];
                EXPECT_EQ(got.kind, wanted[i].kind) << i;
                EXPECT_EQ(got.glyph, wanted[i].glyph) << i;
                // Multiples of 0.25 are exact in a float, so the scores can be compared for
                // equality.
                EXPECT_EQ(got.score, wanted[i].score) << i;
                EXPECT_EQ(got.fg, wanted[i].fg) << i;
                EXPECT_EQ(got.bg, wanted[i].bg) << i;
            }
            EXPECT_EQ(static_cast<std::size_t>(list->end() - list->begin()), n);
        }
    }
}

}  // namespace
}  // namespace quillmere::convert
