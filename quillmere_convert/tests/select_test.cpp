/*
 * Tests how a ranked frame becomes shades, one per cell. For each cell, selection skips banned
 * entries, may prefer a favourite close to the best, may draw among near-equal entries by seed,
 * and falls back to a background colour when nothing is left; the replacement rules are then
 * applied in list order and their changes counted. The tests build FrameRankings by hand or from a
 * salted generator, so no engine is needed. The last tests cover finding a shade's cells and
 * adding rules to a list.
 */
#include "quillmere_convert/select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include "quillmere_core/worker_pool.hpp"

namespace quillmere::convert {
namespace {

// Kind 1 marks a glyph entry. The default colours 1 and 0 are what the expected glyph_shade(7, 1,
// 0) values refer to.
RankedCandidate glyph(GlyphId id, float score, std::uint16_t fg = 1, std::uint16_t bg = 0) {
    return {1, id, score, fg, bg};
}
// Kind 0 marks a cell of one colour, so fg and bg are the same and the glyph id is 0.
RankedCandidate uniform(std::uint16_t colour, float score) { return {0, 0, score, colour, colour}; }

// The fallback colour 3 differs from the colours used in the entries, so a result of background 3
// can have come from the fallback alone. The 16 colours set the range that a rule's colours must
// lie in.
FrameRanking one_cell(std::vector<RankedCandidate> entries, std::uint16_t fallback = 3, std::uint64_t colours = 16) {
    FrameRanking r;
    r.cells.push_back(CellRanking{std::move(entries), fallback});
    r.colour_count = colours;
    r.columns = 1;
    r.rows = 1;
    return r;
}

// The defaults ban nothing, favour nothing and replace nothing, and with variants at 0 the first
// entry of a cell is taken. A test sets just what it is about.
struct Options {
    GlyphSet banned;
    GlyphSet favourites;
    std::vector<Replacement> replacements;
    std::uint32_t seed = 0;
    std::uint8_t variants = 0;
    SelectOptions view() const { return {banned, favourites, replacements, seed, variants}; }
};

Shade select_one(const FrameRanking& r, const Options& o) { return select_frame(r, o.view()).shades.at(0); }

TEST(SelectCellTest, BannedFavouriteAndFallback) {
    // The next float above the limit of 1.15 x 0.2 + 0.0001 = 0.2301. Together with the case
    // exactly on the limit it shows that the limit itself is still within reach.
    const float just_above = std::nextafter(1.15f * 0.2f + 0.0001f, 1.0f);
    struct Case {
        const char* name;
        std::vector<RankedCandidate> entries;
        GlyphSet banned, favourites;
        Shade shade;
    };
    // In the negative case the limit is 1.15 x 0 + 0.0001, so 0.00005 qualifies. Scaling -0.5
    // directly would give about -0.575, a limit below the best score itself, and no favourite
    // could pass.
    const Case cases[] = {
        {"the first entry", {glyph(7, 0.1f, 2, 5), glyph(8, 0.2f)}, {}, {}, glyph_shade(7, 2, 5)},
        {"a uniform entry is a background", {uniform(4, 0.1f), glyph(8, 0.2f)}, {}, {}, background_shade(4)},
        {"banned glyphs are skipped", {glyph(7, 0.1f), uniform(4, 0.3f)}, {7}, {}, background_shade(4)},
        {"a favourite within 1.15 x best + 0.0001", {glyph(7, 0.2f), glyph(8, 1.15f * 0.2f + 0.0001f)}, {}, {8},
         glyph_shade(8, 1, 0)},
        {"a favourite just above", {glyph(7, 0.2f), glyph(8, just_above)}, {}, {8}, glyph_shade(7, 1, 0)},
        {"a banned favourite never", {glyph(7, 0.2f), glyph(8, 0.2f)}, {8}, {8}, glyph_shade(7, 1, 0)},
        {"a negative best counts as 0", {glyph(7, -0.5f), glyph(8, 0.00005f)}, {}, {8}, glyph_shade(8, 1, 0)},
        {"all banned: the fallback", {glyph(7, 0.1f), glyph(8, 0.2f)}, {7, 8}, {}, background_shade(3)},
        {"an empty list: the fallback", {}, {}, {}, background_shade(3)},
    };
    for (const Case& c : cases) {
        Options o;
        o.banned = c.banned;
        o.favourites = c.favourites;
        const Shade s = select_one(one_cell(c.entries), o);
        EXPECT_EQ(s, c.shade) << c.name;
        // Shades are compared whole, so a background needs one fixed ink; otherwise equal-looking
        // cells would not match a rule.
        if (s.kind == ShadeKind::background) {
            EXPECT_EQ(s.ink, s.background) << c.name;
        }
    }
}

TEST(SelectCellTest, ReplacementsChainInListOrder) {
    const Shade a = glyph_shade(7, 1, 0);
    const Shade b = background_shade(5);
    const Shade c = glyph_shade(9, 2, 3);
    FrameRanking r = one_cell({glyph(7, 0.1f)});
    r.cells.push_back(std::nullopt);
    r.columns = 2;
    Options chain;
    // One pass over the rules turns a into b and then b into c, so both rules count a change.
    chain.replacements = {{a, b}, {b, c}};
    const FrameShades forward = select_frame(r, chain.view());
    EXPECT_EQ(forward.shades[0], c);
    EXPECT_EQ(forward.shades[1].kind, ShadeKind::nothing) << "a transparent cell stays empty";
    EXPECT_EQ(forward.counts, (std::vector<std::uint32_t>{1, 1}));

    Options reverse;
    // The rule for b comes first and finds a, so it does nothing. The second rule then makes b,
    // and the list is not gone through again.
    reverse.replacements = {{b, c}, {a, b}};
    const FrameShades backward = select_frame(r, reverse.view());
    EXPECT_EQ(backward.shades[0], b);
    EXPECT_EQ(backward.shades[0].ink, 5) << "a background is written with ink = background";
    EXPECT_EQ(backward.counts, (std::vector<std::uint32_t>{0, 1}));

    Options ignored;
    // The first rule changes nothing, and the next two name colour 40 where the frame has 16. They
    // are passed over but keep their places in the counts, so the last rule is still number 3.
    ignored.replacements = {{a, a}, {a, background_shade(40)}, {glyph_shade(7, 40, 0), b}, {a, c}};
    const FrameShades skipped = select_frame(r, ignored.view());
    EXPECT_EQ(skipped.shades[0], c);
    EXPECT_EQ(skipped.counts, (std::vector<std::uint32_t>{0, 0, 0, 1}));
}

// A frame of cells with two near-equal candidates each (and some others).
FrameRanking near_ties(std::uint32_t columns, std::uint32_t rows, std::uint32_t salt) {
    FrameRanking r;
    r.columns = columns;
    r.rows = rows;
    r.colour_count = 8;
    // The generator's sequence is fixed by the standard and the draws are made in a set order, so
    // a salt gives the same frame on each platform.
    std::mt19937 random(salt);
    for (std::uint32_t i = 0; i < columns * rows; ++i) {
        if (random() % 7 == 0) {
            r.cells.push_back(std::nullopt);
            continue;
        }
        const float best = static_cast<float>(random() % 100) / 1000.0f;
        // The scores are spaced on purpose: 1.2 and 1.4 times the best are near it, while three
        // times plus 0.01 is far off, even when the best is 0.
        std::vector<RankedCandidate> entries{glyph(10 + random() % 3, best, 1, 2), glyph(20, best * 1.2f, 3, 4),
                                             uniform(static_cast<std::uint16_t>(random() % 8), best * 1.4f),
                                             glyph(30 + random() % 2, best * 3.0f + 0.01f)};
        r.cells.push_back(CellRanking{entries, static_cast<std::uint16_t>(random() % 8)});
    }
    return r;
}

TEST(SelectCellTest, VariantsSpreadNearEqualCandidates) {
    const FrameRanking r = near_ties(16, 16, 1);
    Options o;
    o.variants = 100;
    const FrameShades first = select_frame(r, o.view());
    EXPECT_EQ(select_frame(r, o.view()).shades, first.shades) << "the same seed draws the same";
    std::array<int, 2> chosen{};
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        if (!r.cells[i]) continue;
        const Shade& s = first.shades[i];
        // Glyph 20 is the second entry of each list, so slot 1 counts cells that moved off the
        // best to it, and slot 0 counts the rest.
        chosen[s.kind == ShadeKind::glyph && s.glyph == 20 ? 1 : 0] += 1;
    }
    // The bounds are loose: both kinds have to appear in number among the 256 cells, but no exact
    // share is fixed.
    EXPECT_GT(chosen[0], 20);
    EXPECT_GT(chosen[1], 20);
    o.seed = 1;
    EXPECT_NE(select_frame(r, o.view()).shades, first.shades) << "a new seed draws anew";
    o.variants = 0;
    const FrameShades plain = select_frame(r, o.view());
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        if (r.cells[i]) {
            // With variants at 0 the seed, still 1 here, has no effect and the top entry wins.
            EXPECT_EQ(plain.shades[i].glyph, r.cells[i]->entries[0].glyph);
        }
    }
}

// Each cell's shade depends on its own list and place only: selecting it
// among other cells, in any order of frames, gives the same shade.
TEST(SelectCellTest, IndependentOfTheOrderCellsAreVisited) {
    const FrameRanking r = near_ties(6, 5, 2);
    Options o;
    o.variants = 60;
    o.seed = 99;
    o.favourites = {31};
    o.replacements = {{glyph_shade(20, 3, 4), background_shade(6)}};
    const FrameShades whole = select_frame(r, o.view());
    std::vector<std::size_t> order(r.cells.size());
    std::iota(order.begin(), order.end(), 0);
    // The shuffle order may differ between standard libraries, which is harmless as the result
    // must not depend on it.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    const FrameRanking other = near_ties(6, 5, 3);
    std::uint32_t replaced = 0;
    for (std::size_t cell : order) {
        // Every other cell holds something else.
        FrameRanking mixed = other;
        // The cell keeps its position, because the draw depends on the place as well as on the
        // list. Its neighbours come from another salt, so a dependence on them would change the
        // shade.
        mixed.cells[cell] = r.cells[cell];
        const FrameShades alone = select_frame(mixed, o.view());
        EXPECT_EQ(alone.shades[cell], whole.shades[cell]) << "cell " << cell;
        replaced += r.cells[cell] && alone.shades[cell] == background_shade(6) ? 1 : 0;
    }
    EXPECT_EQ(whole.counts.at(0), replaced);
}

// Over a pool each piece of cells counts the rules' changes apart: the
// shades and the counts are those of one thread, the last, shorter piece
// included, whatever the options.
TEST(SelectCellTest, APoolSelectsAsOneThreadDoes) {
    // The frame has 130 x 70 = 9100 cells, enough to be split into several pieces.
    const FrameRanking r = near_ties(130, 70, 4);
    Options plain;
    Options spread;
    spread.variants = 80;
    spread.seed = 7;
    spread.favourites = {31};
    spread.banned = {11};
    Options rules = spread;
    // The rules feed each other: glyph 20 becomes background 6, which the second rule turns into
    // glyph 12. A count kept for one piece therefore covers the whole chain, and the pieces'
    // counts must be added rule by rule.
    rules.replacements = {{glyph_shade(20, 3, 4), background_shade(6)},
                          {background_shade(6), glyph_shade(12, 1, 2)},
                          {glyph_shade(10, 1, 2), glyph_shade(30, 1, 0)}};
    const std::pair<const char*, const Options*> cases[] = {{"plain", &plain}, {"spread", &spread}, {"rules", &rules}};
    for (const unsigned threads : {2u, 5u}) {
        core::WorkerPool pool(threads);
        for (const auto& [name, options] : cases) {
            SCOPED_TRACE(testing::Message() << name << ", " << threads << " threads");
            const FrameShades one = select_frame(r, options->view());
            // The pool is an optional last argument; without it the call above runs on the calling
            // thread and gives the reference.
            const FrameShades many = select_frame(r, options->view(), &pool);
            EXPECT_TRUE(many.shades == one.shades);
            EXPECT_EQ(many.counts, one.counts);
            EXPECT_EQ(many.columns, one.columns);
            EXPECT_EQ(many.rows, one.rows);
        }
    }
    // Makes sure that the rules really fire on this frame. If they did not, the counts compared
    // above would be zeros on both sides.
    const FrameShades counted = select_frame(r, rules.view());
    EXPECT_GT(counted.counts.at(0), 0u);
    EXPECT_GT(counted.counts.at(1), 0u) << "the second rule takes the first one's cells";
}

TEST(ShadeCellsTest, FindsTheShadeInRowOrder) {
    FrameShades f;
    f.columns = 3;
    f.rows = 2;
    f.shades = {background_shade(4), glyph_shade(7, 1, 4), Shade{}, background_shade(4), glyph_shade(7, 1, 4),
                background_shade(5)};
    using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Cells come back as column and row, in that order: index 3 in a grid three wide is column 0,
    // row 1. The glyph shades over background 4 are a different kind and do not match.
    EXPECT_EQ(shade_cells(f, background_shade(4)), (Cells{{0, 0}, {0, 1}})) << "not the glyphs drawn on it";
    EXPECT_EQ(shade_cells(f, glyph_shade(7, 1, 4)), (Cells{{1, 0}, {1, 1}}));
    EXPECT_TRUE(shade_cells(f, glyph_shade(7, 2, 4)).empty());
}

TEST(PushReplacementTest, EveryRuleChangesSomething) {
    const Replacement noop{background_shade(4), background_shade(4)};
    const Replacement draw{background_shade(4), glyph_shade(0, 4, 4)};
    // A rule from a shade to itself could not change a cell and is not added.
    EXPECT_TRUE(push_replacement({}, noop).empty());
    const std::vector<Replacement> one = push_replacement({}, draw);
    EXPECT_EQ(one.size(), 1u) << "a glyph drawn in its background's colour is still a glyph";
    // Repeating the last rule adds nothing, since no cell with its old shade is left once it has
    // run.
    EXPECT_EQ(push_replacement(one, draw).size(), 1u);
    // With the reverse rule in between, the old shade exists again, so the same rule has work to
    // do and is kept as a third one. A check for repeats anywhere in the list would wrongly drop
    // it.
    EXPECT_EQ(push_replacement(push_replacement(one, {draw.to, draw.from}), draw).size(), 3u);
}

}  // namespace
}  // namespace quillmere::convert
