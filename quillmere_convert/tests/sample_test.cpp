/*
 * Tests how a picture is sampled onto the grid: first the weights along one axis, then the shared
 * weight list, then whole frames. Sampling builds one set of axis weights across and one down, and
 * a sample is the mean of the source pixels that the two spans cover, weighted by area and opacity
 * in linear light. Its weight is the opacity averaged over the same area. Most expectations are
 * exact, both for the values and for the units spent. The work runs in steps whose state lives in
 * the frame, and starting on one frame drops what another frame held.
 */
#include "quillmere_convert/sample.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

using Weights = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Flattens both lists into pairs, so that a failure prints their values. A span is a half-open
// range of indices into the weights; a position outside the picture has an empty one, such as {4,
// 4}.
void expect_axis(const AxisWeights& axis, const Weights& weights, const Spans& spans) {
    Weights w;
    for (const auto& e : axis.weights) w.emplace_back(e.weight, e.source);
    Spans s;
    for (const auto& e : axis.spans) s.emplace_back(e.first, e.end);
    EXPECT_EQ(w, weights);
    EXPECT_EQ(s, spans);
}

// Both axes are measured in units of source length x extent, which keeps the weights whole. In the
// first case the scale is 8 units: a position covers 4 of them and a source pixel 2, so position 0
// takes pixels 0 and 1 at weight 2. In the second it is 6: the first visible position covers units
// 2 to 4, and pixel 0 ends at unit 3, so it takes one unit from either pixel.
TEST(AxisWeightsTest, BoxFilterOnTheCommonScale) {
    // Four source pixels squeezed into two positions, the third outside.
    expect_axis(axis_weights(0, 2, 4, 3), {{2, 0}, {2, 1}, {2, 2}, {2, 3}}, {{0, 2}, {2, 4}, {4, 4}});
    // Two pixels stretched over three positions from one before the grid.
    expect_axis(axis_weights(-1, 3, 2, 3), {{1, 0}, {1, 1}, {2, 1}}, {{0, 2}, {2, 3}, {3, 3}});
    // Positions before the offset are outside.
    expect_axis(axis_weights(2, 2, 1, 5), {{1, 0}, {1, 0}}, {{0, 0}, {0, 0}, {0, 1}, {1, 2}, {2, 2}});
    // No source, or no extent: nothing anywhere.
    expect_axis(axis_weights(0, 3, 0, 2), {}, {{0, 0}, {0, 0}});
    expect_axis(axis_weights(0, 0, 3, 2), {}, {{0, 0}, {0, 0}});
}

TEST(AxisWeightsTest, EachInsidePositionSumsToTheSourceLength) {
    for (std::uint32_t extent : {1u, 3u, 7u, 16u, 33u}) {
        for (std::uint32_t source : {1u, 2u, 5u, 16u, 100u}) {
            // The offset of -2 crops the first two picture positions, and 40 positions reach past
            // the widest extent, so both ends are covered. With extent 1 nothing is left on the
            // grid, and the sums are 0 throughout.
            const AxisWeights axis = axis_weights(-2, extent, source, 40);
            for (std::uint64_t p = 0; p < 40; ++p) {
                std::uint64_t sum = 0;
                for (std::uint64_t i = axis.spans[p].first; i < axis.spans[p].end; ++i) sum += axis.weights[i].weight;
                const bool inside = p + 2 < extent;  // position p shows picture position p + 2
                // Because an inside position sums to the source length, the weights of a whole
                // sample add up to width x height, whatever the extent. The opacity calculation
                // depends on that constant.
                EXPECT_EQ(sum, inside ? source : 0) << extent << " " << source << " " << p;
            }
        }
    }
}

// A grid of columns x rows cells of a w x h font over the picture.
Engine sampled(core::FontHandle font, std::vector<SourceFrame> frames, std::uint32_t columns, std::uint32_t rows,
               Placement placement, std::uint64_t* spent = nullptr) {
    // Sampling is run without any settings applied, as it needs only the source. The units spent
    // over the steps are passed out for the tests that check charges.
    Engine e = make_engine(make_source(std::move(font), std::move(frames), columns, rows, placement));
    const std::uint64_t units = run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    if (spent) *spent = units;
    return e;
}

// Weights shared by two grids stay the other's when one of them changes
// its own, by any of the ways a list is changed.
TEST(SampleWeightsTest, AChangeWhileSharedLeavesTheOtherAsItWas) {
    // The changes are lambdas without captures, which convert to plain function pointers. The
    // expected list starts from {1, 1, 0}: resize(1), for instance, keeps the first element alone.
    struct Case {
        const char* what;
        void (*change)(SampleWeights&);
        std::vector<float> after;
    };
    const Case cases[] = {
        {"edit", [](SampleWeights& w) { w.edit()[1] = 0.5f; }, {1, 0.5f, 0}},
        {"assign", [](SampleWeights& w) { w.assign(2, 0.25f); }, {0.25f, 0.25f}},
        {"push_back", [](SampleWeights& w) { w.push_back(0.75f); }, {1, 1, 0, 0.75f}},
        {"resize", [](SampleWeights& w) { w.resize(1); }, {1}},
    };
    for (const Case& c : cases) {
        SampleWeights first{1, 1, 0};
        SampleWeights second = first;
        // A copy shares the storage, and the same data pointer shows it. The change that follows
        // must therefore give the second list its own storage before it writes.
        EXPECT_EQ(second.data(), first.data()) << c.what;
        c.change(second);
        EXPECT_EQ(std::vector<float>(first.begin(), first.end()), (std::vector<float>{1, 1, 0})) << c.what;
        EXPECT_EQ(std::vector<float>(second.begin(), second.end()), c.after) << c.what;
        // No longer shared, the list is changed where it is.
        const float* own = second.data();
        // Calling edit on a list with a single owner must keep the pointer. Copying here would
        // cost a full copy at each edit.
        second.edit();
        EXPECT_EQ(second.data(), own) << c.what;
    }
    // A list that was never filled must still give a valid empty range.
    const SampleWeights none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

TEST(SampleTest, EmptySamplesAndTheirCharges) {
    std::uint64_t spent = 0;
    Engine outside = sampled(simple_font(2, 2), {solid_frame(4, 4, {200, 10, 10, 255})}, 2, 2, {100, 0, 4, 4}, &spent);
    // The set-up costs 10, plus 10 for each of the 4 sample positions across and the 4 down, 90 in
    // all. The picture starts at position 100, off the grid, so the 16 samples cover no pixels and
    // cost 10 each, which makes 250.
    EXPECT_EQ(spent, 10u + 10 * 4 + 10 * 4 + 16 * 10);
    const SampleGrid& g = samples_of(outside, 0);
    ASSERT_EQ(g.weights.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(g.weights[i], 0.0f);
        EXPECT_EQ(g.colours[i].r, 0.0f);
    }
    EXPECT_EQ(g.cols, 2u);
    EXPECT_EQ(g.cell_width, 2u);

    Engine clear = sampled(simple_font(2, 2), {solid_frame(4, 4, {200, 10, 10, 0})}, 2, 2, {0, 0, 4, 4}, &spent);
    // Here each sample does cover one pixel, at 150 plus 19 per pixel read: 90 + 16 x 169 = 2794.
    // Transparency is found by reading the pixel, so it saves nothing, and the weight still comes
    // out as 0.
    EXPECT_EQ(spent, 90u + 16 * (150 + 19));
    for (float w : samples_of(clear, 0).weights) EXPECT_EQ(w, 0.0f);
}

TEST(SampleTest, OnePixelPerSample) {
    const SourceFrame frame = busy_frame(4, 4, 1);
    Engine e = sampled(simple_font(2, 2), {frame}, 2, 2, {0, 0, 4, 4});
    const SampleGrid& g = samples_of(e, 0);
    const auto& lin = core::srgb_to_linear_table().linear;
    for (std::size_t i = 0; i < 16; ++i) {
        // Four bytes make a pixel, and the picture is as wide as the sample grid, so sample i and
        // pixel i are the same place.
        const std::uint8_t* p = frame.pixels->data() + i * 4;
        EXPECT_EQ(g.weights[i], static_cast<float>(p[3] / 255.0)) << i;
        // A transparent pixel has no colour of its own to give, so just its weight of 0 is
        // checked.
        if (p[3] == 0) continue;
        EXPECT_EQ(g.colours[i].r, lin[p[0]]);
        EXPECT_EQ(g.colours[i].g, lin[p[1]]);
        EXPECT_EQ(g.colours[i].b, lin[p[2]]);
    }
}

TEST(SampleTest, OnePixelStretchedOverTheGrid) {
    Engine e = sampled(simple_font(3, 2), {solid_frame(1, 1, {30, 140, 250, 51})}, 3, 2, {0, 0, 9, 4});
    const auto& lin = core::srgb_to_linear_table().linear;
    // Three cells of 3 samples by two cells of 2 make 9 x 4 = 36 samples, all over the same pixel.
    // Alpha 51 gives 51 / 255 = 0.2.
    for (std::size_t i = 0; i < 36; ++i) {
        EXPECT_EQ(samples_of(e, 0).weights[i], 0.2f);
        EXPECT_EQ(samples_of(e, 0).colours[i].g, lin[140]);
    }
}

TEST(SampleTest, HalfCoveredSampleHasHalfWeightAndTheOpaqueColour) {
    const SourceFrame frame = make_frame(2, 1, [](std::uint32_t x, std::uint32_t) {
        return x == 0 ? std::array<std::uint8_t, 4>{250, 20, 5, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 0};
    });
    Engine e = sampled(simple_font(1, 1), {frame}, 1, 1, {0, 0, 1, 1});
    const auto& lin = core::srgb_to_linear_table().linear;
    // The area holds 255 of a possible 510 units of alpha. The transparent pixel's full green must
    // not leak into the colour, which would otherwise darken the red and raise the green.
    EXPECT_EQ(samples_of(e, 0).weights[0], 0.5f);
    EXPECT_EQ(samples_of(e, 0).colours[0].r, lin[250]);
    EXPECT_EQ(samples_of(e, 0).colours[0].g, lin[20]);
}

TEST(SampleTest, OpacityWeightsTheMean) {
    // Two pixels in one sample: an opaque black and a half-opaque white.
    const SourceFrame frame = make_frame(2, 1, [](std::uint32_t x, std::uint32_t) {
        return x == 0 ? std::array<std::uint8_t, 4>{0, 0, 0, 255} : std::array<std::uint8_t, 4>{255, 255, 255, 85};
    });
    Engine e = sampled(simple_font(1, 1), {frame}, 1, 1, {0, 0, 1, 1});
    // White carries 85 of the 340 units of alpha present, so the mean is 0.25 rather than the 0.5
    // of a plain average. The weight divides the same 340 by the full 2 x 255 = 510.
    EXPECT_EQ(samples_of(e, 0).colours[0].r, static_cast<float>(85.0 / 340.0));
    EXPECT_EQ(samples_of(e, 0).weights[0], static_cast<float>(340.0 / 510.0));
}

// The alpha-weighted mean in linear light of a sample's pixels, worked out
// pixel by pixel from the axis weights, and its opacity over the area.
struct Expected {
    core::LinearRgb colour;
    float weight = 0;
};

Expected reference_sample(const SourceFrame& frame, const AxisWeights& xs, const AxisWeights& ys, std::uint64_t x,
                          std::uint64_t y) {
    const auto& lin = core::srgb_to_linear_table().linear;
    // The sums stay in double and are narrowed once at the end, since the test compares the
    // resulting floats for equality.
    double r = 0, g = 0, b = 0, sum = 0;
    for (std::uint64_t j = ys.spans[y].first; j < ys.spans[y].end; ++j) {
        for (std::uint64_t i = xs.spans[x].first; i < xs.spans[x].end; ++i) {
            const std::uint8_t* p =
                frame.pixels->data() + (std::uint64_t{ys.weights[j].source} * frame.width + xs.weights[i].source) * 4;
            if (p[3] == 0) continue;
            // A pixel counts by its alpha times the area it shares with the sample, which is the
            // product of its weights on the two axes.
            const double aw = static_cast<double>(p[3] * xs.weights[i].weight * ys.weights[j].weight);
            r += aw * lin[p[0]];
            g += aw * lin[p[1]];
            b += aw * lin[p[2]];
            sum += aw;
        }
    }
    // Nothing opaque was covered, so dividing would give 0 / 0. The default result has weight 0.
    if (sum == 0) return {};
    // The area weights of a sample inside the picture add up to width x height, so this is the sum
    // it would have if fully opaque. A sample the picture does not reach has already returned.
    const double full = 255.0 * frame.width * frame.height;
    return {{static_cast<float>(r / sum), static_cast<float>(g / sum), static_cast<float>(b / sum)},
            static_cast<float>(std::min(1.0, sum / full))};
}

TEST(SampleTest, EverySampleIsTheWeightedMeanOfItsPixels) {
    // Grids where samples over one pixel and over several sit in the same
    // rows and columns, with transparent pixels and parts off the picture.
    struct Case {
        std::uint32_t width, height;  // the picture
        Placement placement;
        std::uint32_t columns, rows;  // cells of 2 x 2
    };
    const Case cases[] = {
        {8, 8, {0, 0, 8, 8}, 4, 4},     // a pixel a sample
        {5, 8, {0, 0, 8, 8}, 4, 4},     // stretched across, one pixel a row
        {8, 13, {0, 0, 8, 8}, 4, 4},    // squeezed down
        {5, 3, {0, 0, 8, 8}, 4, 4},     // stretched both ways
        {9, 7, {-3, 2, 9, 7}, 3, 4},    // off the left, below the top
        {16, 10, {1, -2, 6, 9}, 4, 3},  // squeezed across, stretched down
    };
    for (const Case& c : cases) {
        const SourceFrame frame = busy_frame(c.width, c.height, c.width + c.height);
        for (const bool pool : {false, true}) {
            // Each run gets a fresh engine, so that no samples carry over between the run with a
            // pool and the one without.
            Engine e = make_engine(make_source(simple_font(2, 2), {frame}, c.columns, c.rows, c.placement));
            if (pool) e.pool = std::make_shared<core::WorkerPool>(3);
            // A sample over one pixel costs 169, so a step of 700 holds about four and the work is
            // broken off many times. Stopping and resuming must not change a value.
            run_to_end(e, {TaskKind::Sample, 0}, 700);  // a few samples a step
            const SampleGrid& g = samples_of(e, 0);
            const std::uint64_t sw = 2 * c.columns;
            const std::uint64_t sh = 2 * c.rows;
            // The picture's width and the grid's width are separate arguments: the placement says
            // how many samples the picture spans, and sw how many the grid has.
            const AxisWeights xs = axis_weights(c.placement.x, c.placement.width, c.width, sw);
            const AxisWeights ys = axis_weights(c.placement.y, c.placement.height, c.height, sh);
            ASSERT_EQ(g.colours.size(), sw * sh);
            for (std::uint64_t i = 0; i < sw * sh; ++i) {
                const Expected want = reference_sample(frame, xs, ys, i % sw, i / sw);
                const auto where = testing::Message() << c.width << "x" << c.height << " sample " << i
                                                      << (pool ? " pool" : "");
                EXPECT_EQ(g.weights[i], want.weight) << where;
                EXPECT_EQ(g.colours[i].r, want.colour.r) << where;
                EXPECT_EQ(g.colours[i].g, want.colour.g) << where;
                EXPECT_EQ(g.colours[i].b, want.colour.b) << where;
            }
        }
    }
}

TEST(SampleTest, NegativeOffsetCropsTheLeft) {
    const SourceFrame frame = make_frame(4, 1, [](std::uint32_t x, std::uint32_t) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(50 * x + 10), 0, 0, 255};
    });
    Engine e = sampled(simple_font(1, 1), {frame}, 4, 1, {-2, 0, 4, 1});
    const auto& lin = core::srgb_to_linear_table().linear;
    const SampleGrid& g = samples_of(e, 0);
    // The reds are 10, 60, 110 and 160. With the first two pixels cropped, the grid starts at 110,
    // and its last two positions lie past the right edge.
    EXPECT_EQ(g.colours[0].r, lin[110]);
    EXPECT_EQ(g.colours[1].r, lin[160]);
    EXPECT_EQ(g.weights[2], 0.0f);
    EXPECT_EQ(g.weights[3], 0.0f);
}

TEST(SampleTest, AFrameShorterThanItsSizeReadsAsEmpty) {
    Engine e = make_engine(make_source(simple_font(2, 2), {solid_frame(4, 4, {9, 9, 9, 255})}, 2, 2, {0, 0, 4, 4}));
    SourceFrame& source = e.frames[0].source;
    // A 4 x 4 picture needs 64 bytes and this one has 20. It is treated as empty as a whole, even
    // though the first five pixels are there.
    source.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(20, 255));
    const std::uint64_t spent = run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    // The charge equals that of a picture off the grid: 10 per sample and no pixels read.
    EXPECT_EQ(spent, 90u + 16 * 10);
    for (float w : samples_of(e, 0).weights) EXPECT_EQ(w, 0.0f);
}

TEST(SampleTest, AnExpensivePieceWaitsForAFreshStep) {
    // One sample over a million pixel pairs costs more than a whole step.
    Engine e = make_engine(make_source(simple_font(1, 1), {solid_frame(1000, 1000, {60, 60, 60, 255})}, 1, 1, {0, 0, 1, 1}));
    WorkBudget first{step_budget, 0};
    EXPECT_FALSE(run_task(e, {TaskKind::Sample, 0}, first));
    // The first step pays just the set-up, 10 + 10 + 10 for one position on each axis, and stops
    // before the sample it cannot afford.
    EXPECT_EQ(first.spent, 30u);
    EXPECT_TRUE(std::holds_alternative<Sampling>(e.frames[0].sampling));
    EXPECT_EQ(std::get<Sampling>(e.frames[0].sampling).pixel_pairs, 1'000'000u);
    WorkBudget second{step_budget, 0};
    EXPECT_TRUE(run_task(e, {TaskKind::Sample, 0}, second));
    // One sample over 1000 x 1000 pixels costs 19,000,150 units. It runs because nothing has been
    // spent in this step yet; otherwise it would wait for ever.
    EXPECT_EQ(second.spent, 150u + 19u * 1'000'000u);
    EXPECT_EQ(samples_of(e, 0).weights[0], 1.0f);
}

TEST(SampleTest, SamplingAFrameDropsTheOthers) {
    Engine e = make_engine(make_source(simple_font(2, 2), {busy_frame(4, 4, 1), busy_frame(4, 4, 2)}, 2, 2, {0, 0, 4, 4}));
    set_settings(e, ConvertSettings{});
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    run_to_end(e, {TaskKind::EdgeMap, 0}, unlimited);
    // One unit is enough to start on frame 1 but not to finish it. The first frame's samples,
    // adjusted grid and edges must be gone already at that point, so that two frames' worth is not
    // held at once.
    WorkBudget tiny{1, 0};
    EXPECT_FALSE(run_task(e, {TaskKind::Sample, 1}, tiny));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(e.frames[0].sampling));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(e.frames[0].adjusted));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(e.frames[0].edges));
    EXPECT_TRUE(std::holds_alternative<Sampling>(e.frames[1].sampling));
}

}  // namespace
}  // namespace quillmere::convert
