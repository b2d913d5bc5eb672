#include "quillmere_convert/colours/stage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

Engine image_engine(std::vector<SourceFrame> frames, std::uint32_t width, std::uint32_t height, std::uint8_t count) {
    Engine e = make_engine(make_source(simple_font(1, 1), std::move(frames), width, height, {0, 0, width, height}));
    ConvertSettings s;
    s.colour_count = count;
    set_settings(e, s);
    return e;
}

// A colour that changes from sample to sample, with the alpha given.
std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y, std::uint8_t alpha) {
    const std::uint32_t n = (x * 2654435761u) ^ (y * 40503u);
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
            alpha};
}

const PickList& picks_of(const Engine& e) { return std::get<GatherCursor::Ready>(e.gathering.state).picks; }

// A pick's four values as bits, so that even -0 and +0 differ.
std::array<std::uint32_t, 4> pick_bits(const ColourPick& p) {
    return std::bit_cast<std::array<std::uint32_t, 4>>(std::array<float, 4>{p.L, p.a, p.b, p.mean});
}

TEST(ColourStageTest, TransparentPictureGivesAnEmptyTable) {
    Engine e = image_engine({solid_frame(3, 2, {10, 200, 30, 0})}, 3, 2, 16);
    choose_colours(e, unlimited);
    ASSERT_TRUE(e.image_colours.has_value());
    EXPECT_TRUE(e.image_colours->table->colours.empty());
    EXPECT_TRUE(picks_of(e).empty());
    EXPECT_EQ(e.image_colours->key, (ColourKey{1, 16, {0, 0, 10, 0}}));
    EXPECT_FALSE(e.choosing.has_value());
}

TEST(ColourStageTest, OneEligibleSampleGivesOneColour) {
    const SourceFrame frame = make_frame(3, 1, [](std::uint32_t x, std::uint32_t) {
        return x == 1 ? std::array<std::uint8_t, 4>{200, 100, 50, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    Engine e = image_engine({frame}, 3, 1, 16);
    const std::uint64_t spent = choose_colours(e, unlimited);
    // Counting 3 x 15; picking 15 + 2135 + 15; start 100, adjust 10, chunk
    // 30, seeds 100, two k-means passes of 8 x 16 + 12 + 100 (the second
    // changes nothing), finish 100 + 16 x 100.
    EXPECT_EQ(spent, 45u + 2165 + 100 + 10 + 30 + 100 + 2 * 240 + 1700);
    ASSERT_EQ(e.image_colours->table->colours.size(), 1u);
    EXPECT_EQ(e.image_colours->table->colours[0], (core::Rgb{200, 100, 50}));
    ASSERT_EQ(picks_of(e).size(), 1u);
    EXPECT_FLOAT_EQ(picks_of(e)[0].mean, picks_of(e)[0].L) << "its transparent neighbours do not count";
}

TEST(ColourStageTest, TwoColoursSplitIntoTwoCentres) {
    const core::Rgb dark{40, 60, 90};
    const core::Rgb light{230, 200, 120};
    const SourceFrame frame = make_frame(8, 6, [&](std::uint32_t x, std::uint32_t y) {
        const core::Rgb c = (x * 7 + y * 3) % 2 == 0 ? light : dark;
        return std::array<std::uint8_t, 4>{c.red, c.green, c.blue, 255};
    });
    Engine e = image_engine({frame}, 8, 6, 2);
    const std::uint64_t spent = choose_colours(e, unlimited);
    const PaletteTable& t = *e.image_colours->table;
    EXPECT_EQ(t.colours, (std::vector<core::Rgb>{dark, light}));
    EXPECT_EQ(t.points[0].L, core::oklab_from_rgb(dark).L);
    // Converged after the second pass: 48 picks, two passes of 28 each.
    EXPECT_EQ(spent, 48u * 15 + 48u * 2135 + 100 + 480 + 30 * 48 * 6 + 100 + 2 * (28 * 48 + 100) + 300);
}

TEST(ColourStageTest, SeedsAreTheMiddlesOfEqualSlices) {
    // Ten eligible samples in scrambled lightness order.
    const std::uint8_t greys[] = {90, 10, 250, 130, 50, 170, 210, 30, 110, 70};
    const SourceFrame frame = make_frame(10, 1, [&](std::uint32_t x, std::uint32_t) {
        return std::array<std::uint8_t, 4>{greys[x], greys[x], greys[x], 255};
    });
    Engine e = image_engine({frame}, 10, 1, 4);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    while (!e.choosing || e.choosing->phase != ChoicePhase::KMeans) {
        WorkBudget b{1, 0};
        run_task(e, {TaskKind::Colours, 0}, b);
    }
    // Sorted: 10, 30, 50, 70, 90, ...; seeds at 1, 3, 6, 8.
    const std::uint8_t expected[] = {30, 70, 130, 210};
    ASSERT_EQ(e.choosing->colours.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(e.choosing->colours[j].L, core::oklab_from_rgb({expected[j], expected[j], expected[j]}).L) << j;
    }
    EXPECT_FALSE(e.choosing->order.has_value()) << "the sort lists are released";
    EXPECT_EQ(e.choosing->labels, std::vector<std::uint8_t>(10, 0));
}

TEST(ColourStageTest, TheSortIsStableAcrossChunksAndMerges) {
    // 10,000 picks of five greys: chunks of 4,096, then two merge passes.
    const SourceFrame frame = make_frame(100, 100, [](std::uint32_t x, std::uint32_t y) {
        const auto v = static_cast<std::uint8_t>(((x * 31 + y * 17) % 5) * 50);
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    Engine e = image_engine({frame}, 100, 100, 3);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    while (!e.choosing || e.choosing->phase != ChoicePhase::Seeds) {
        WorkBudget b{1, 0};
        run_task(e, {TaskKind::Colours, 0}, b);
    }
    ASSERT_TRUE(e.choosing->order.has_value());
    const auto& order = *e.choosing->order;
    ASSERT_EQ(order.size(), 10'000u);
    EXPECT_EQ(e.choosing->merge_width, 16'384u);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const float a = e.choosing->adjusted[order[i - 1]].L;
        const float b = e.choosing->adjusted[order[i]].L;
        ASSERT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << i;
    }
}

TEST(ColourStageTest, ManyEligibleSamplesAreThinnedByAStride) {
    const SourceFrame frame = make_frame(500, 400, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2),
                                           static_cast<std::uint8_t>((x + y) / 4), 255};
    });
    Engine e = image_engine({frame}, 500, 400, 2);
    choose_colours(e, unlimited);
    const auto& picks = picks_of(e);
    ASSERT_EQ(picks.size(), 50'000u);
    const SampleGrid& s = samples_of(e, 0);
    for (std::size_t j : {std::size_t{0}, std::size_t{1}, std::size_t{777}, std::size_t{49'999}}) {
        const core::Oklab lab = oklab_from_linear(s.colours[4 * j]);
        EXPECT_EQ(picks[j].L, lab.L) << j;
        EXPECT_EQ(picks[j].b, lab.b) << j;
    }
}

TEST(ColourStageTest, SeveralFramesAreReadTwice) {
    Engine e = image_engine({busy_frame(6, 4, 1), busy_frame(6, 4, 2), busy_frame(6, 4, 3)}, 6, 4, 4);
    choose_colours(e, unlimited);
    std::uint64_t eligible = 0;
    for (std::uint32_t salt : {1u, 2u, 3u}) {
        Engine one = make_engine(make_source(simple_font(1, 1), {busy_frame(6, 4, salt)}, 6, 4, {0, 0, 6, 4}));
        run_to_end(one, {TaskKind::Sample, 0}, unlimited);
        for (float w : samples_of(one, 0).weights) eligible += w >= 0.5f ? 1 : 0;
    }
    EXPECT_EQ(picks_of(e).size(), eligible);
    EXPECT_FALSE(e.image_colours->table->colours.empty());
    EXPECT_LE(e.image_colours->table->colours.size(), 4u);
}

TEST(ColourStageTest, ANewKeyRestartsOnlyTheChoice) {
    Engine e = image_engine({busy_frame(8, 8, 4)}, 8, 8, 8);
    choose_colours(e, unlimited);
    const std::size_t picks = picks_of(e).size();
    const SharedPalette first = e.image_colours->table;

    ConvertSettings s;
    s.colour_count = 3;
    s.brightness = 40;
    set_settings(e, s);
    const std::uint64_t spent = run_to_end(e, {TaskKind::Colours, 0}, unlimited);
    EXPECT_EQ(picks_of(e).size(), picks) << "the picks are read once";
    EXPECT_EQ(e.image_colours->key, (ColourKey{1, 3, {40, 0, 10, 0}}));
    EXPECT_NE(e.image_colours->table, first);
    EXPECT_LE(spent, colour_choice_work(fresh_colour_choice(e.image_colours->key), picks) + 100);
}

TEST(ColourChoiceWorkTest, WorkedValues) {
    ColourChoice fresh = fresh_colour_choice({1, 16, {0, 0, 10, 0}});
    EXPECT_EQ(colour_choice_work(fresh, 4096), 8'522'680u);

    ColourChoice seeds = fresh_colour_choice({1, 4, {0, 0, 10, 0}});
    seeds.phase = ChoicePhase::Seeds;
    seeds.adjusted.resize(10);
    EXPECT_EQ(colour_choice_work(seeds, 10), 7'080u);

    ColourChoice kmeans = seeds;
    kmeans.phase = ChoicePhase::KMeans;
    kmeans.colours.resize(4);
    kmeans.iterations = 5;
    EXPECT_EQ(colour_choice_work(kmeans, 10), 4'280u);
    kmeans.converged = true;
    EXPECT_EQ(colour_choice_work(kmeans, 10), 500u);
    kmeans.converged = false;
    kmeans.colours.clear();
    EXPECT_EQ(colour_choice_work(kmeans, 10), 500u);

    ColourChoice sorting = fresh_colour_choice({1, 16, {0, 0, 10, 0}});
    sorting.phase = ChoicePhase::Sort;
    sorting.adjusted.resize(10'000);
    sorting.order.emplace(10'000);
    sorting.position = 4096;
    const std::uint64_t after = 100 + 1700 + (140 * 10'000 + 100) * 12;
    EXPECT_EQ(colour_choice_work(sorting, 10'000), 2'194'080u + 600'000u + after);
    sorting.merge_width = 8192;
    sorting.position = 8192;
    EXPECT_EQ(colour_choice_work(sorting, 10'000), 30u * 1808 + after);
    sorting.merge_width = 16'384;
    EXPECT_EQ(colour_choice_work(sorting, 10'000), after);
    sorting.order.reset();
    EXPECT_EQ(colour_choice_work(sorting, 10'000), after);

    // Sharpening and light charges raise the per-pick cost of phase 0.
    ColourChoice sharp = fresh_colour_choice({1, 2, {10, 0, 12, 5}});
    sharp.adjusted.resize(3);
    EXPECT_EQ(colour_choice_work(sharp, 5), (20u + 330) * 2 + 30 * 5 * 3 + 100 + 300 + (28 * 5 + 100) * 12);
}

TEST(ColourStageTest, EstimateMatchesTheChargesOfAFullChoice) {
    // Without early convergence the estimate is exact: a choice that runs
    // all twelve passes spends what a fresh estimate said.
    Engine e = image_engine({busy_frame(40, 30, 7)}, 40, 30, 12);
    choose_colours(e, unlimited);
    const std::size_t picks = picks_of(e).size();
    ConvertSettings s;
    s.colour_count = 12;
    s.gamma = 13;
    set_settings(e, s);
    const ColourChoice fresh = fresh_colour_choice(colour_key(*e.key->image_colours));
    const std::uint64_t estimate = 100 + colour_choice_work(fresh, picks);
    const std::uint64_t spent = run_to_end(e, {TaskKind::Colours, 0}, unlimited);
    EXPECT_LE(spent, estimate);
    EXPECT_GE(spent, estimate - 11 * ((8 * 12 + 12) * picks + 100)) << "at least one pass";
}

TEST(PickNeighbourhoodTest, MeanOfTheNineWithEdgesTwice) {
    // A 3 x 2 grid; the corner pick sees its row and column twice.
    const SourceFrame frame = make_frame(3, 2, [](std::uint32_t x, std::uint32_t y) {
        const auto v = static_cast<std::uint8_t>(40 * (x + 3 * y) + 20);
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    Engine e = make_engine(make_source(simple_font(1, 1), {frame}, 3, 2, {0, 0, 3, 2}));
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    const SampleGrid& s = samples_of(e, 0);
    auto L = [&](std::size_t i) { return oklab_from_linear(s.colours[i]).L; };
    const ColourPick corner = pick_neighbourhood(s, 0);
    EXPECT_EQ(corner.L, L(0));
    const float expected =
        (L(0) + L(0) + L(1) + L(0) + L(0) + L(1) + L(3) + L(3) + L(4)) / 9.0f;
    EXPECT_FLOAT_EQ(corner.mean, expected);
}

// Picks worked out together are those worked out one by one, to the bit:
// at the grid's edges, beside transparent and half-covered samples, for a
// list whose length is not a multiple of eight, in any order, over several
// pieces of the list (whose samples are converted once for all their
// picks), and for picks too far apart to share their samples.
TEST(PickNeighbourhoodTest, PicksTogetherAreThoseOneByOne) {
    auto pixel = [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t n = (x * 73856093u) ^ (y * 19349663u);
        const std::uint8_t alpha = n % 5 == 0 ? 0 : (n % 5 == 1 ? 128 : 255);
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                           static_cast<std::uint8_t>(n >> 16), alpha};
    };
    struct Case {
        std::uint32_t width, height;
        std::uint64_t step;  // every step-th sample, from the last down (1) or the first up
    };
    for (const Case c : {Case{13, 7, 1}, Case{64, 70, 2}, Case{64, 70, 211}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " step " << c.step);
        const SourceFrame frame = make_frame(c.width, c.height, pixel);
        Engine e = make_engine(make_source(simple_font(1, 1), {frame}, c.width, c.height, {0, 0, c.width, c.height}));
        run_to_end(e, {TaskKind::Sample, 0}, unlimited);
        const SampleGrid& s = samples_of(e, 0);
        const std::uint64_t n = std::uint64_t{c.width} * c.height;
        ASSERT_EQ(s.weights.size(), n);
        std::vector<std::uint64_t> indices;
        if (c.step == 1) {
            for (std::uint64_t i = n; i-- > 0;) {
                if (s.weights[i] > 0.0f) indices.push_back(i);
            }
            ASSERT_NE(indices.size() % 8, 0u);
        } else {
            for (std::uint64_t i = 0; i < n; i += c.step) indices.push_back(i);
        }
        ASSERT_TRUE(std::any_of(s.weights.begin(), s.weights.end(), [](float w) { return w > 0.0f && w < 1.0f; }));
        std::vector<ColourPick> together(indices.size());
        pick_neighbourhoods(s, indices, together);
        for (std::size_t p = 0; p < indices.size(); ++p) {
            ASSERT_EQ(pick_bits(together[p]), pick_bits(pick_neighbourhood(s, indices[p]))) << "sample " << indices[p];
        }
    }
}

// The picking pass keeps every stride-th eligible sample of the frames in
// turn whatever the steps and threads: blocks of eligible samples alone,
// blocks of some, blocks of none, steps that end inside a block, and a first
// frame whose counts the second one's counting replaced.
TEST(ColourStageTest, PicksAreEveryStrideThEligibleSampleWhateverTheSteps) {
    // 400 x 240 samples each. The first: the top 180 rows opaque, then rows
    // of opaque, half-covered and transparent stretches. The second: the top
    // 60 rows transparent, the rest opaque. More than 131,072 eligible in
    // all, so a stride of 3.
    const SourceFrame first = make_frame(400, 240, [&](std::uint32_t x, std::uint32_t y) {
        std::uint8_t alpha = 255;
        if (y >= 180) alpha = y >= 220 ? 0 : (x / 16 % 3 == 0 ? 255 : (x / 16 % 3 == 1 ? 120 : 130));
        return pixel(x, y, alpha);
    });
    const SourceFrame second = make_frame(400, 240, [&](std::uint32_t x, std::uint32_t y) {
        return pixel(y, x, y < 60 ? 0 : 255);
    });
    // The frames' samples, each from an engine of its own: the reading
    // does not keep a frame it has passed.
    auto samples = [](const SourceFrame& frame) {
        Engine one = make_engine(make_source(simple_font(1, 1), {frame}, 400, 240, {0, 0, 400, 240}));
        run_to_end(one, {TaskKind::Sample, 0}, unlimited);
        return samples_of(one, 0);
    };
    const SampleGrid s0 = samples(first);
    const SampleGrid s1 = samples(second);
    std::uint64_t eligible = 0;
    for (const SampleGrid* s : {&s0, &s1}) {
        eligible += static_cast<std::uint64_t>(
            std::count_if(s->weights.begin(), s->weights.end(), [](float w) { return w >= 0.5f; }));
    }
    ASSERT_GT(eligible, 2 * 65'536u);
    ASSERT_LE(eligible, 3 * 65'536u);
    std::vector<ColourPick> want;
    std::uint64_t seen = 0;
    for (const SampleGrid* s : {&s0, &s1}) {
        for (std::uint64_t j = 0; j < s->weights.size(); ++j) {
            if (!(s->weights[j] >= 0.5f)) continue;
            if (seen % 3 == 0) want.push_back(pick_neighbourhood(*s, j));
            seen += 1;
        }
    }
    const auto pool = std::make_shared<core::WorkerPool>(3);
    for (const auto& [threads, budget] : {std::pair{pool, unlimited}, std::pair{std::shared_ptr<core::WorkerPool>{}, std::uint64_t{30'011}},
                                          std::pair{pool, std::uint64_t{30'011}}, std::pair{std::shared_ptr<core::WorkerPool>{}, unlimited}}) {
        SCOPED_TRACE(testing::Message() << (threads ? "pool" : "one thread") << ", budget " << budget);
        Engine e = image_engine({first, second}, 400, 240, 4);
        e.pool = threads;
        choose_colours(e, budget);
        const PickList& got = picks_of(e);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t p = 0; p < want.size(); ++p) ASSERT_EQ(pick_bits(got[p]), pick_bits(want[p])) << p;
    }
}

// A pool finds a frame's picks before the steps pay for them; the work still
// to do counts only those paid for, so that every step of the picking pass
// takes off the estimate what it spent, on a pool as on one thread.
TEST(ColourStageTest, EachPickingStepTakesItsChargesOffTheEstimate) {
    // Squares of transparent samples among opaque ones, so that blocks are
    // not all eligible; two frames of 96,000 samples, so a stride of 3.
    const SourceFrame first = make_frame(400, 240, [&](std::uint32_t x, std::uint32_t y) {
        return pixel(x, y, (x / 8 + y / 8) % 5 == 0 ? 0 : 255);
    });
    const SourceFrame second = make_frame(400, 240, [&](std::uint32_t x, std::uint32_t y) { return pixel(y, x, 255); });
    for (const auto& pool : {std::shared_ptr<core::WorkerPool>{}, std::make_shared<core::WorkerPool>(3)}) {
        SCOPED_TRACE(pool ? "pool" : "one thread");
        Engine e = image_engine({first, second}, 400, 240, 4);
        e.pool = pool;
        std::uint64_t picking_steps = 0;
        while (!std::holds_alternative<GatherCursor::Ready>(e.gathering.state)) {
            const auto f = cursor_frame(e);
            if (f && !std::holds_alternative<SampleGrid>(e.frames[*f].sampling)) {
                run_to_end(e, {TaskKind::Sample, *f}, unlimited);
                continue;
            }
            const bool picking = std::holds_alternative<GatherCursor::Picking>(e.gathering.state);
            const std::uint64_t before = remaining_work(e);
            WorkBudget budget{200'003, 0};
            run_task(e, {TaskKind::Colours, 0}, budget);
            // The step that ends a frame changes what the later stages
            // have to do; the one that ends the pass goes on to the choice.
            if (!picking || !std::holds_alternative<GatherCursor::Picking>(e.gathering.state) ||
                cursor_frame(e) != f) {
                continue;
            }
            ASSERT_EQ(before - remaining_work(e), budget.spent) << "picking step " << picking_steps;
            picking_steps += 1;
        }
        EXPECT_GT(picking_steps, 100u);
    }
}

}  // namespace
}  // namespace quillmere::convert
