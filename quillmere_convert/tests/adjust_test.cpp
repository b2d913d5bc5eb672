/*
 * Checks the lightness formula on single values, then the Adjust and EdgeMap tasks on small
 * engines whose font is 1 x 1, so that each cell is one sample. The Adjust tests run Sample to its
 * end first, because Adjust reads the sample grid; the edge tests put a hand-made adjusted grid
 * into the engine instead. Many tests also compare the work spent with a sum of fixed charges per
 * sample, so a change of cost fails here even if the values stay right.
 */
#include "quillmere_convert/adjust.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

// Takes ints so that the tests can write plain numbers. They must fit their byte types, as the
// casts would wrap them; values such as -128 or 255 fit and reach adjust_params unclamped.
AdjustParams params(int b, int c, int g, int s) {
    return adjust_params({static_cast<std::int8_t>(b), static_cast<std::int8_t>(c), static_cast<std::uint8_t>(g),
                          static_cast<std::uint8_t>(s)});
}

TEST(AdjustLightnessTest, EachSettingInTurn) {
    struct Case {
        AdjustParams p;
        float L, mean;
        bool sharpening;
        float expected;
    };
    // Brightness 100 adds 0.5; contrast 100 doubles the distance from 0.5, so 0.6 becomes 0.7;
    // gamma g raises to the power 10 / g, so 0.25 at gamma 20 becomes 0.5. Sharpen 100 adds 1.5
    // times the distance from the mean: 0.6 + 1.5 x 0.1 = 0.75. Gamma 0 acts as 2 and 60 as 50.
    // The last row goes from 0.5 to 0.65, 0.75 and 0.875, then takes the square root.
    const Case cases[] = {
        {params(0, 0, 10, 0), 0.37f, 0.0f, true, 0.37f},
        {params(100, 0, 10, 0), 0.3f, 0, false, 0.8f},
        {params(100, 0, 10, 0), 0.7f, 0, false, 1.0f},
        {params(-100, 0, 10, 0), 0.3f, 0, false, 0.0f},
        {params(-128, 0, 10, 0), 0.3f, 0, false, 0.0f},  // clamped like -100
        {params(0, -100, 10, 0), 0.91f, 0, false, 0.5f},
        {params(0, 100, 10, 0), 0.6f, 0, false, 0.7f},
        {params(0, 100, 10, 0), 0.9f, 0, false, 1.0f},
        {params(0, 0, 20, 0), 0.25f, 0, false, 0.5f},
        {params(0, 0, 5, 0), 0.5f, 0, false, 0.25f},
        {params(0, 0, 0, 0), 0.5f, 0, false, 0.03125f},
        {params(0, 0, 2, 0), 0.5f, 0, false, 0.03125f},
        {params(0, 0, 60, 0), 0.5f, 0, false, static_cast<float>(std::pow(0.5, 0.2))},
        {params(0, 0, 10, 100), 0.6f, 0.5f, true, 0.75f},
        {params(0, 0, 10, 100), 0.6f, 0.5f, false, 0.6f},
        {params(0, 0, 10, 100), 0.9f, 0.3f, true, 1.0f},
        {params(0, 0, 10, 50), 0.2f, 0.4f, true, 0.05f},
        // Sharpen, then brightness, then contrast, then gamma.
        {params(20, 50, 20, 100), 0.5f, 0.4f, true, std::sqrt((0.75f - 0.5f) * 1.5f + 0.5f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(adjust_lightness(c.L, c.mean, c.p, c.sharpening), c.expected, 2e-6f)
            << int(c.p.brightness) << " " << int(c.p.contrast) << " " << int(c.p.gamma) << " " << int(c.p.sharpen);
    }
    // Only active steps clamp: a value past 1 stays when nothing is on.
    EXPECT_EQ(adjust_lightness(1.25f, 0, params(0, 0, 10, 0), true), 1.25f);
    EXPECT_EQ(adjust_lightness(0.5f, 0, params(0, -100, 10, 0), false), 0.5f);
}

TEST(AdjustLightnessTest, ParamsAndLightCharge) {
    // Each byte lies outside its range, so the derived values must come from the clamped ones: the
    // exponent is 10 / 2 = 5, not 10 / 1.
    const AdjustParams p = params(-128, 127, 1, 255);
    EXPECT_EQ(p.brightness, -100);
    EXPECT_EQ(p.contrast, 100);
    EXPECT_EQ(p.gamma, 2);
    EXPECT_EQ(p.sharpen, 100);
    EXPECT_EQ(p.offset, -0.5f);
    EXPECT_EQ(p.factor, 2.0f);
    EXPECT_EQ(p.exponent, 5.0f);
    EXPECT_EQ(p.amount, 1.5f);
    // Brightness and contrast together cost 10 and gamma costs 320. Sharpening is not part of this
    // charge, as the next check shows.
    EXPECT_EQ(p.light_charge, 330u);
    EXPECT_EQ(params(0, 0, 10, 40).light_charge, 0u);
    EXPECT_EQ(params(0, 3, 10, 0).light_charge, 10u);
    EXPECT_EQ(params(0, 0, 11, 0).light_charge, 320u);
}

// A grid of width x height samples, one per cell of a 1 x 1 font.
Engine line_engine(std::vector<SourceFrame> frames, std::uint32_t width, std::uint32_t height,
                   const ConvertSettings& settings) {
    Engine e = make_engine(make_source(simple_font(1, 1), std::move(frames), width, height, {0, 0, width, height}));
    set_settings(e, settings);
    return e;
}

// The greys are listed row by row, and their number must be a multiple of the width, since the
// height comes from a whole division. Grey 0 takes alpha_of_zero, which lets a test mark
// transparent samples with zeros.
SourceFrame grey_steps(const std::vector<std::uint8_t>& greys, std::uint32_t width, std::uint8_t alpha_of_zero = 255) {
    const auto height = static_cast<std::uint32_t>(greys.size() / width);
    return make_frame(width, height, [&, width](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t v = greys[y * width + x];
        return std::array<std::uint8_t, 4>{v, v, v, v == 0 ? alpha_of_zero : std::uint8_t{255}};
    });
}

TEST(AdjustTaskTest, DefaultsGivePlainOklabAtTheirCharge) {
    const SourceFrame frame = busy_frame(6, 5, 3);
    Engine e = line_engine({frame}, 6, 5, ConvertSettings{});
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    const std::uint64_t spent = run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    const SampleGrid& s = samples_of(e, 0);
    const AdjustedGrid& a = adjusted_of(e, 0);
    // The same address proves that the adjusted grid holds the sample grid's own weights.
    EXPECT_EQ(a.weights.data(), s.weights.data());  // shared, not copied
    std::uint64_t covered = 0;
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(a.weights[i], s.weights[i]);
        if (s.weights[i] > 0) {
            ++covered;
            const core::Oklab lab = oklab_from_linear(s.colours[i]);
            EXPECT_EQ(a.samples[i].L, lab.L);
            EXPECT_EQ(a.samples[i].a, lab.a);
            EXPECT_EQ(a.samples[i].b, lab.b);
        } else {
            EXPECT_EQ(a.samples[i].L, 0.0f);
            EXPECT_EQ(a.samples[i].b, 0.0f);
        }
    }
    // Both kinds of sample must occur, or the charge below would leave one of its two rates
    // untested.
    ASSERT_GT(covered, 0u);
    ASSERT_LT(covered, 30u);
    // 100 to start, 230 for a covered sample and 10 for an uncovered one.
    EXPECT_EQ(spent, 100 + 230 * covered + 10 * (30 - covered));
    EXPECT_EQ(e.frames[0].adjusted_for, (AdjustBytes{0, 0, 10, 0}));
}

TEST(AdjustTaskTest, ContrastAtMinusHundredFlattensToHalf) {
    ConvertSettings s;
    s.contrast = -100;
    s.gamma = 7;  // both light charges
    Engine e = line_engine({busy_frame(5, 4, 1)}, 5, 4, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    const std::uint64_t spent = run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    std::uint64_t covered = 0;
    for (std::size_t i = 0; i < 20; ++i) {
        if (adjusted_of(e, 0).weights[i] == 0) continue;
        ++covered;
        // Contrast -100 has factor 0, so each covered sample is exactly 0.5 before gamma raises it
        // to 10 / 7, about 0.37. The exponent is divided as a float and then widened, because the
        // comparison is exact.
        EXPECT_EQ(adjusted_of(e, 0).samples[i].L, static_cast<float>(core::power(0.5, static_cast<double>(10.0f / 7.0f))));
    }
    // The 330 is 10 for contrast and 320 for gamma, on top of the plain 230.
    EXPECT_EQ(spent, 100 + (230 + 330) * covered + 10 * (20 - covered));
}

TEST(AdjustTaskTest, SharpenPushesAStepApart) {
    ConvertSettings s;
    s.sharpen = 100;
    // Two dark columns, then two light ones, on two rows.
    Engine e = line_engine({grey_steps({60, 60, 180, 180, 60, 60, 180, 180}, 4)}, 4, 2, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    const std::uint64_t spent = run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    // Sharpening adds 90 for each of the eight covered samples.
    EXPECT_EQ(spent, 100 + 230 * 8 + 90 * 8);
    // The lightnesses are about 0.36 and 0.77, so the sharpened values, about 0.15 and 0.98, stay
    // inside 0..1 and no clamp hides the step.
    const float d = core::oklab_from_rgb({60, 60, 60}).L;
    const float b = core::oklab_from_rgb({180, 180, 180}).L;
    const auto& L = adjusted_of(e, 0).samples;
    EXPECT_NEAR(L[0].L, d, 1e-6f) << "a uniform neighbourhood is unchanged";
    EXPECT_NEAR(L[3].L, b, 1e-6f);
    EXPECT_NEAR(L[1].L, d - 0.5f * (b - d), 1e-6f) << "mean (2d + b) / 3, 1.5 times below";
    EXPECT_NEAR(L[2].L, b + 0.5f * (b - d), 1e-6f);
    // Sample 5 lies right below sample 1; both rows are alike, so the result must be too.
    EXPECT_EQ(L[5].L, L[1].L);
}

TEST(AdjustTaskTest, SharpenIgnoresTransparentNeighbours) {
    ConvertSettings s;
    s.sharpen = 100;
    // A lone covered sample among transparent ones.
    Engine e = line_engine({grey_steps({0, 0, 0, 0, 150, 0, 0, 0, 0}, 3, 0)}, 3, 3, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    // The mean is taken over covered samples alone, here the sample itself, so there is no
    // distance to enlarge and the value is exact. Counting the neighbours as black would lighten
    // it.
    EXPECT_EQ(adjusted_of(e, 0).samples[4].L, core::oklab_from_rgb({150, 150, 150}).L);
    EXPECT_EQ(adjusted_of(e, 0).samples[0].L, 0.0f);
}

TEST(AdjustTaskTest, ChangedBytesRestartAnAdjustmentUnderWay) {
    ConvertSettings s;
    s.sharpen = 30;
    Engine e = line_engine({busy_frame(8, 8, 5)}, 8, 8, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    // A covered sample costs 320 here, 230 plus 90 for sharpening, so the budget runs out before
    // the 64 samples are done.
    WorkBudget part{5'000, 0};
    EXPECT_FALSE(run_task(e, {TaskKind::Adjust, 0}, part));
    ASSERT_TRUE(std::holds_alternative<Adjusting>(e.frames[0].adjusted));
    EXPECT_GT(std::get<Adjusting>(e.frames[0].adjusted).result.samples.size(), 0u);

    s.brightness = 10;
    set_settings(e, s);
    // Even a budget of 1 lets the step pay the whole start charge of 100, after which it stops
    // before the first sample. That exposes the moment of the restart.
    WorkBudget one{1, 0};
    EXPECT_FALSE(run_task(e, {TaskKind::Adjust, 0}, one));
    EXPECT_EQ(one.spent, 100u) << "started afresh with its start charge";
    EXPECT_EQ(std::get<Adjusting>(e.frames[0].adjusted).result.samples.size(), 0u);
    run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    EXPECT_EQ(e.frames[0].adjusted_for, (AdjustBytes{10, 0, 10, 30}));

    // A whole run with the new bytes from scratch gives the same samples.
    Engine fresh = line_engine({busy_frame(8, 8, 5)}, 8, 8, s);
    run_to_end(fresh, {TaskKind::Sample, 0}, unlimited);
    run_to_end(fresh, {TaskKind::Adjust, 0}, unlimited);
    // Samples kept from before the change would lack the added brightness and differ here.
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(adjusted_of(e, 0).samples[i].L, adjusted_of(fresh, 0).samples[i].L);
}

// The edge map of given lightness values and weights, in steps of `budget`.
std::vector<float> edges(std::uint32_t width, std::uint32_t height, const std::vector<float>& L,
                         const std::vector<float>& weights, std::uint64_t budget = unlimited,
                         std::shared_ptr<core::WorkerPool> pool = nullptr) {
    // The frame's pixels play no part, since Sample and Adjust are not run; the engine only
    // supplies the grid's size.
    Engine e = line_engine({solid_frame(1, 1, {})}, width, height, ConvertSettings{});
    e.pool = std::move(pool);
    AdjustedGrid grid;
    for (std::size_t i = 0; i < L.size(); ++i) {
        grid.samples.push_back({L[i], 0.0f, 0.0f});
        grid.weights.push_back(weights[i]);
    }
    // Must agree with the weights: true only if none of them is 0.
    grid.all_covered = std::find(weights.begin(), weights.end(), 0.0f) == weights.end();
    e.frames[0].adjusted = grid;
    const std::uint64_t spent = run_to_end(e, {TaskKind::EdgeMap, 0}, budget);
    std::uint64_t covered = 0;
    for (float w : weights) covered += w != 0 ? 1 : 0;
    // The total must not depend on the budget or the pool, so every call checks it: 95 for a
    // covered sample, 10 for an uncovered one.
    EXPECT_EQ(spent, 100 + 95 * covered + 10 * (L.size() - covered));
    const EdgeMap& map = edges_of(e, 0);
    // Copied out, because the map belongs to the local engine, which ends with this call.
    return std::vector<float>(map.values.begin(), map.values.end());
}

TEST(EdgeMapTest, SobelOfTheAdjustedLightness) {
    const std::vector<float> ones(12, 1.0f);
    EXPECT_EQ(edges(4, 3, std::vector<float>(12, 0.4f), ones), std::vector<float>(12, 0.0f));

    auto step = [](float high) {
        return std::vector<float>{0, 0, high, high, 0, 0, high, high, 0, 0, high, high};
    };
    // A step of height h gives gx = 4h, and the map holds half of the gradient's length, at most
    // 1. So 1.0 would give 2 and is cut to 1, 0.25 gives 0.5 and 0.1 gives 0.2.
    EXPECT_EQ(edges(4, 3, step(1.0f), ones), (std::vector<float>{0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0}));
    const std::vector<float> quarter = edges(4, 3, step(0.25f), ones);
    EXPECT_EQ(quarter[1], 0.5f);
    EXPECT_EQ(quarter[6], 0.5f);
    EXPECT_EQ(quarter[0], 0.0f);
    EXPECT_NEAR(edges(4, 3, step(0.1f), ones)[5], 0.2f, 1e-7f);

    // A horizontal step meeting the left border: the full vertical gradient there.
    const std::vector<float> rows{0, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    const std::vector<float> h = edges(3, 3, rows, std::vector<float>(9, 1.0f));
    // Above the top row the row itself is repeated, so sample 0 sees 0 above and 0.25 below: gy =
    // 4 x 0.25 = 1, which gives 0.5. Sample 6 sees 0.25 on both sides and gives 0.
    EXPECT_EQ(h[0], 0.5f);
    EXPECT_EQ(h[3], 0.5f);
    EXPECT_EQ(h[6], 0.0f);

    // One row: gy is 0, only horizontal changes count.
    const std::vector<float> single = edges(4, 1, {0, 0, 0.25f, 0.25f}, std::vector<float>(4, 1.0f));
    EXPECT_EQ(single, (std::vector<float>{0, 0.5f, 0.5f, 0}));
}

TEST(EdgeMapTest, TransparencyIsNoEdge) {
    // An opaque block on transparency shows no edge from the transparency alone.
    const std::vector<float> L{0, 0, 0, 0, 0, 0.8f, 0.8f, 0, 0, 0.8f, 0.8f, 0, 0, 0, 0, 0};
    const std::vector<float> w{0, 0, 0, 0, 0, 1, 0.5f, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    // An uncovered neighbour takes the lightness of the sample in the middle, so it adds no
    // difference. The weight of 0.5 counts as covered.
    EXPECT_EQ(edges(4, 4, L, w), std::vector<float>(16, 0.0f));
    // But a weight-0 sample among covered ones of another lightness is 0 itself.
    const std::vector<float> m = edges(3, 1, {0.9f, 0.0f, 0.9f}, {1, 0, 1});
    EXPECT_EQ(m, (std::vector<float>{0, 0, 0}));
}

// Grids wide enough to be mapped eight samples at a time, with a rest, in
// steps that end inside rows and over a pool: every value is the plain
// Sobel value of its sample, to the bit, borders and uncovered samples
// included.
TEST(EdgeMapTest, WideGridsInAnyStepsGiveThePlainValues) {
    // The reference works out one sample at a time. Results are compared to the bit, so the order
    // of the float operations matters here: regrouping a sum may change its last bit.
    auto plain = [](std::uint32_t width, std::uint32_t height, const std::vector<float>& L,
                    const std::vector<float>& w) {
        std::vector<float> out(L.size());
        for (std::int64_t y = 0; y < height; ++y) {
            for (std::uint32_t column = 0; column < width; ++column) {
                const std::int64_t x = column;
                const auto i = static_cast<std::size_t>(y * width + x);
                auto at = [&](std::int64_t cx, std::int64_t cy) {
                    // The coordinates are signed so that x - 1 at the left border is -1 and clamps
                    // to 0; an unsigned value would wrap round to the far side.
                    cx = std::clamp<std::int64_t>(cx, 0, width - 1);
                    cy = std::clamp<std::int64_t>(cy, 0, height - 1);
                    const std::size_t j = static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx);
                    return w[j] != 0.0f ? L[j] : L[i];
                };
                const float gx = (at(x + 1, y - 1) + 2.0f * at(x + 1, y) + at(x + 1, y + 1)) -
                                 (at(x - 1, y - 1) + 2.0f * at(x - 1, y) + at(x - 1, y + 1));
                const float gy = (at(x - 1, y + 1) + 2.0f * at(x, y + 1) + at(x + 1, y + 1)) -
                                 (at(x - 1, y - 1) + 2.0f * at(x, y - 1) + at(x + 1, y - 1));
                out[i] = w[i] != 0.0f ? std::min(1.0f, std::sqrt(gx * gx + gy * gy) * 0.125f * 4.0f) : 0.0f;
            }
        }
        return out;
    };
    // Comparing the bits also tells -0 from +0, which a float comparison treats as equal.
    auto bits = [](const std::vector<float>& v) {
        std::vector<std::uint32_t> b;
        for (float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
        return b;
    };
    const auto three = std::make_shared<core::WorkerPool>(3);
    struct Size {
        std::uint32_t width;
        std::uint32_t height;
    };
    // Widths that are three eights and a rest of 5, exactly two eights, one eight and a rest of 1,
    // and too narrow for any eight. The last two are also a single row and a single column.
    for (const Size z : {Size{29, 7}, Size{16, 3}, Size{9, 1}, Size{1, 12}}) {
        std::vector<float> L;
        std::vector<float> w;
        std::uint32_t seed = 7 + z.width;
        for (std::uint32_t i = 0; i < z.width * z.height; ++i) {
            // Unsigned arithmetic wraps, so each size gets the same values on every run.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly, so the values lie in 0..1 with 1 itself left
            // out.
            L.push_back(static_cast<float>(seed >> 8) / 16777216.0f);
            w.push_back(seed % 7 == 0 ? 0.0f : (seed % 5 == 0 ? 0.5f : 1.0f));
        }
        const std::vector<std::uint32_t> wanted = bits(plain(z.width, z.height, L, w));
        // The small budgets pay for 13 or 40 covered samples, which does not match the row lengths
        // of the wider grids, so steps end in the middle of a row.
        for (std::uint64_t budget : {unlimited, std::uint64_t{95 * 13}, std::uint64_t{95 * 40}}) {
            for (const auto& pool : {std::shared_ptr<core::WorkerPool>{}, three}) {
                SCOPED_TRACE(testing::Message() << z.width << " x " << z.height << " budget " << budget
                                                << (pool ? " three threads" : " one thread"));
                EXPECT_EQ(bits(edges(z.width, z.height, L, w, budget, pool)), wanted);
            }
        }
    }
}

}  // namespace
}  // namespace quillmere::convert
