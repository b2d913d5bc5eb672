/*
 * Holds the colour conversions to fixed results: exact float bits for Oklab, the sRGB table, power
 * and cube_root, and exact bytes for the way back to RGB. Other tests compare with the standard
 * library or a round trip within a tolerance, and feed in NaN, infinities, signed zeros and
 * subnormals. The batched conversion is held to the bits of the single one, so a change to either
 * must be matched in the other.
 */
#include "quillmere_core/colour.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <vector>

namespace quillmere::core {
namespace {

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself; a plain float comparison does
// neither.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Exact bits of our own series. Each row was worked through a second,
// independent transcription of the formulas with every single-precision step
// rounded, and agrees with the mathematical value to the series' accuracy.
TEST(ColourTest, OklabOfBytesHasFixedBits) {
    struct Case {
        Rgb rgb;
        std::uint32_t L, a, b, C, h;
    };
    // White and grey are not perfectly neutral here. White has a = 0 but b = 0x33800000, which is
    // 2^-24, so its chroma is 2^-24 as well and its hue is 0x42b40000, or 90 degrees. Black has
    // exact zeros and hue 0.
    const Case cases[] = {
        {{0, 0, 0}, 0x0, 0x0, 0x0, 0x0, 0x0},
        {{255, 255, 255}, 0x3f800000, 0x0, 0x33800000, 0x33800000, 0x42b40000},
        {{255, 0, 0}, 0x3f20c1af, 0x3e664280, 0x3e00ddda, 0x3e83ef11, 0x41e9deff},
        {{0, 255, 0}, 0x3f5dcefc, 0xbe6f802e, 0x3e37ce74, 0x3e96f394, 0x430e7ecd},
        {{0, 0, 255}, 0x3ee76e57, 0xbd04f1a0, 0xbe9f80a0, 0x3ea05da4, 0x438406a9},
        {{128, 128, 128}, 0x3f199122, 0x0, 0x33000000, 0x33000000, 0x42b40000},
        {{46, 34, 47}, 0x3e8b0fb6, 0x3cc0c848, 0xbc8cfbd0, 0x3ceed55e, 0x43a1e92b},
        {{255, 165, 0}, 0x3f4aeda2, 0x3d67e130, 0x3e254200, 0x3e2f2162, 0x428d56ff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rgb.red) << " " << int(c.rgb.green) << " " << int(c.rgb.blue));
        const Oklab lab = oklab_from_rgb(c.rgb);
        EXPECT_EQ(bits(lab.L), c.L);
        EXPECT_EQ(bits(lab.a), c.a);
        EXPECT_EQ(bits(lab.b), c.b);
        const Oklch lch = oklch_from_rgb(c.rgb);
        EXPECT_EQ(bits(lch.L), c.L);
        EXPECT_EQ(bits(lch.C), c.C);
        EXPECT_EQ(bits(lch.h), c.h);
    }
}

TEST(ColourTest, TableAndSeriesHaveFixedBits) {
    const auto& lin = srgb_to_linear_table().linear;
    // Bytes 10 and 11 lie on either side of the sRGB curve's joint at 0.04045: 10 / 255 = 0.0392
    // is on the straight part, 11 / 255 = 0.0431 on the power part.
    const std::pair<int, std::uint32_t> table[] = {
        {0, 0x0},          {1, 0x399f22b4},   {10, 0x3b46eb61}, {11, 0x3b5b518e},
        {12, 0x3b70f18f},  {128, 0x3e5d0a89}, {254, 0x3f7db8de}, {255, 0x3f800000},
    };
    for (auto [i, expected] : table) EXPECT_EQ(bits(lin[static_cast<std::size_t>(i)]), expected) << i;

    // These are the series' own results, not the nearest doubles. 10 to the -1 ends in 9e where
    // the double nearest 0.1 ends in 9a, four units lower, so swapping in std::pow would fail
    // here.
    const struct {
        double x, y;
        std::uint64_t result;
    } powers[] = {
        {2.0, 0.5, 0x3ff6a09e667f3bcd},   {0.5, 2.4, 0x3fc8406003b2ae5d},
        {10.0, -1.0, 0x3fb999999999999e}, {0.214, 2.4, 0x3f994f5f792d8f32},
        {0.001, 0.2, 0x3fd0137987dcdf78}, {0.75, 5.0, 0x3fce5fffffffe244},
    };
    for (const auto& p : powers) EXPECT_EQ(bits(power(p.x, p.y)), p.result) << p.x << "^" << p.y;

    const std::pair<float, std::uint32_t> roots[] = {
        {27.0f, 0x40400000}, {-8.0f, 0xc0000000}, {1e-40f, 0x295109c8}, {0.001f, 0x3dcccccd}, {3.0f, 0x3fb89ba3},
    };
    for (auto [x, expected] : roots) EXPECT_EQ(bits(cube_root(x)), expected) << x;
}

TEST(ColourTest, OklchToRgbHasFixedBytes) {
    const struct {
        Oklch lch;
        Rgb rgb;
    } cases[] = {
        {{0.7f, 0.1f, 30.0f}, {213, 134, 121}},  // in gamut
        {{0.5f, 0.4f, 200.0f}, {0, 113, 118}},   // chroma cut back
        {{0.9f, 0.3f, 100.0f}, {252, 223, 0}},
        {{0.3f, 0.05f, -45.0f}, {55, 38, 63}},   // a negative hue turns the other way
    };
    for (const auto& c : cases) EXPECT_EQ(oklch_to_rgb(c.lch), c.rgb) << c.lch.L << " " << c.lch.C << " " << c.lch.h;
}

TEST(ColourTest, ByteFromLinearSearchesTheMidpoints) {
    EXPECT_EQ(srgb_byte_from_linear(0.0f), 0);
    EXPECT_EQ(srgb_byte_from_linear(1.0f), 255);
    EXPECT_EQ(srgb_byte_from_linear(-5.0f), 0);
    EXPECT_EQ(srgb_byte_from_linear(7.0f), 255);
    EXPECT_EQ(srgb_byte_from_linear(kNaN), 0);
    EXPECT_EQ(srgb_byte_from_linear(kInf), 255);
    const SrgbTable& t = srgb_to_linear_table();
    for (int b = 0; b < 256; ++b) EXPECT_EQ(srgb_byte_from_linear(t.linear[static_cast<std::size_t>(b)]), b);
    // Threshold j parts byte j from byte j + 1 and belongs to the upper one: thresholds[0] itself
    // gives 1, the next smaller float gives 0. 256 bytes have 255 such borders.
    for (std::size_t j = 0; j < 255; ++j) {
        const float m = t.thresholds[j];
        EXPECT_EQ(srgb_byte_from_linear(m), j + 1) << "on a midpoint goes up";
        EXPECT_EQ(srgb_byte_from_linear(std::nextafter(m, -1.0f)), j) << "just below stays down";
    }
}

TEST(ColourTest, EveryByteRoundTripsThroughOklch) {
    // Steps of 3 reach both 0 and 255, 86 values for each of the four colours.
    for (int v = 0; v < 256; v += 3) {
        for (const Rgb rgb : {Rgb{static_cast<std::uint8_t>(v), 0, 0}, Rgb{0, static_cast<std::uint8_t>(v), 0},
                              Rgb{0, 0, static_cast<std::uint8_t>(v)},
                              Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), 77}}) {
            // The differences below are taken as int, since bytes are promoted, so a result one
            // too low gives -1 and not 255.
            const Rgb back = oklch_to_rgb(oklch_from_rgb(rgb));
            EXPECT_LE(std::abs(back.red - rgb.red), 1);
            EXPECT_LE(std::abs(back.green - rgb.green), 1);
            EXPECT_LE(std::abs(back.blue - rgb.blue), 1);
        }
    }
}

TEST(ColourTest, OklchToRgbEdges) {
    EXPECT_EQ(oklch_to_rgb({1.5f, 0.0f, 123.0f}), (Rgb{255, 255, 255}));
    EXPECT_EQ(oklch_to_rgb({kNaN, 0.0f, 40.0f}), (Rgb{0, 0, 0}));
    // A chroma that is NaN or negative counts as 0, which gives a grey whatever the hue; -1 is not
    // read as a half turn.
    EXPECT_EQ(oklch_to_rgb({0.6f, kNaN, 40.0f}), oklch_to_rgb({0.6f, 0.0f, 0.0f}));
    EXPECT_EQ(oklch_to_rgb({0.6f, -1.0f, 40.0f}), oklch_to_rgb({0.6f, 0.0f, 0.0f}));
    // A hue that is not finite counts as 0 degrees.
    EXPECT_EQ(oklch_to_rgb({0.6f, 0.1f, kInf}), oklch_to_rgb({0.6f, 0.1f, 0.0f}));
    EXPECT_EQ(oklch_to_rgb({0.6f, 0.1f, kNaN}), oklch_to_rgb({0.6f, 0.1f, 0.0f}));
    // Hues a whole turn apart are the same.
    EXPECT_EQ(oklch_to_rgb({0.6f, 0.1f, 400.0f}), oklch_to_rgb({0.6f, 0.1f, 40.0f}));
}

TEST(ColourTest, OutOfGamutRedKeepsLightnessAndHue) {
    const Oklch red = oklch_from_rgb({255, 0, 0});
    // Red has hue 29.2 and chroma 0.258, so this asks for the same strength at about 209.2
    // degrees, which does not fit at red's lightness. The chroma has to give way while lightness
    // and hue stay.
    const Oklch turned{red.L, red.C, red.h + 180.0f};
    const Rgb mapped = oklch_to_rgb(turned);
    const Oklch back = oklch_from_rgb(mapped);
    EXPECT_NEAR(back.L, red.L, 0.01);
    EXPECT_LT(back.C, red.C);
    EXPECT_NEAR(back.h, turned.h, 1.5);
    // The mapped chroma is as large as fits: a little more leaves the gamut.
    const LinearRgb beyond = linear_from_oklab(
        {turned.L, (back.C + 0.01f) * std::cos(turned.h * 0.017453292f), (back.C + 0.01f) * std::sin(turned.h * 0.017453292f)});
    // One channel outside 0 to 1 is enough. The chroma in back was read from rounded bytes, so the
    // added 0.01 has to outweigh that rounding.
    const bool outside = beyond.r < 0 || beyond.g < 0 || beyond.b < 0 || beyond.r > 1 || beyond.g > 1 || beyond.b > 1;
    EXPECT_TRUE(outside);
}

TEST(ColourTest, CubeRootEdges) {
    EXPECT_FLOAT_EQ(cube_root(-8.0f), -2.0f);
    EXPECT_EQ(bits(cube_root(0.0f)), bits(0.0f));
    // Zero keeps its sign. The bits are compared because 0.0f == -0.0f is true.
    EXPECT_EQ(bits(cube_root(-0.0f)), bits(-0.0f));
    EXPECT_EQ(cube_root(kInf), kInf);
    EXPECT_EQ(cube_root(-kInf), -kInf);
    EXPECT_TRUE(std::isnan(cube_root(kNaN)));
    const float tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_NEAR(cube_root(tiny) / std::cbrt(tiny), 1.0f, 1e-6f);
    // The ratio measures relative error; a fixed difference would pass for almost any answer near
    // 1e-10, the root of 1e-30.
    for (float x = 1e-30f; x < 1e30f; x *= 3.7f) EXPECT_NEAR(cube_root(x) / std::cbrt(x), 1.0f, 3e-7f) << x;
}

// The batched conversion gives the single one's bits for every colour,
// the special values of the cube root included, at any length.
TEST(ColourTest, BatchedOklabHasTheSameBits) {
    // The order matters: the last loop of this test takes its special colours from the first six
    // entries and its ordinary ones from index 8 on. Adding or removing one here means changing
    // those numbers too.
    std::vector<LinearRgb> colours{{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 1.0f}, {1e-40f, 2e-39f, 0.5f},
                                   {kInf, 0.2f, 0.3f},  {kNaN, 0.1f, 0.9f}, {-0.25f, 0.75f, -1e-3f},
                                   {1.0f, 1.0f, 1.0f},  {3.5f, -2.0f, 1e30f}};
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top 23 bits become the fraction of a float with the exponent of 1.0, giving 1 up to
        // just below 2; taking off 1 leaves 0 up to just below 1. The fixed seed repeats the same
        // colours on each run.
        return std::bit_cast<float>((seed >> 9) | 0x3F800000u) - 1.0f;
    };
    for (int i = 0; i < 1000; ++i) colours.push_back({next(), next(), next()});
    // Cones over the whole normal range, where the steps' sums meet every
    // exponent: each step's division by 3 must round as the single one's.
    for (float x = 1e-36f; x < 1e36f; x *= 1.0037f) colours.push_back({x, x * next(), -x * next()});
    auto same_as_one_by_one = [](std::span<const LinearRgb> in) {
        std::vector<Oklab> many(in.size());
        oklab_from_linear_many(in, many);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Oklab one = oklab_from_linear(in[i]);
            EXPECT_EQ(bits(many[i].L), bits(one.L)) << i;
            EXPECT_EQ(bits(many[i].a), bits(one.a)) << i;
            EXPECT_EQ(bits(many[i].b), bits(one.b)) << i;
        }
    };
    // The lengths cover nothing, less than a run of eight, exactly eight, 8 + 5, 24 + 5, and the
    // whole list.
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{13}, std::size_t{29}, colours.size()}) {
        same_as_one_by_one(std::span(colours).first(length));
    }
    // One special colour alone among ordinary ones, at every place of a run
    // of twenty-four and of the eight after it: wherever it is, it is found.
    for (std::size_t special = 0; special < 6; ++special) {
        for (std::size_t at = 0; at < 32; ++at) {
            SCOPED_TRACE(testing::Message() << "special " << special << " at " << at);
            // A fresh copy each time, so the run never holds more than one special colour.
            std::vector<LinearRgb> run(colours.begin() + 8, colours.begin() + 40);
            run[at] = colours[special];
            same_as_one_by_one(run);
        }
    }
}

TEST(ColourTest, PowerEdges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(power(0.0, -1.0), inf);
    EXPECT_EQ(power(0.0, 2.0), 0.0);
    // Stricter than std::pow, which gives 1 both for -1 squared and for NaN to the power 0.
    EXPECT_TRUE(std::isnan(power(-1.0, 2.0)));
    EXPECT_TRUE(std::isnan(power(nan, 0.0)));
    EXPECT_TRUE(std::isnan(power(2.0, nan)));
    EXPECT_EQ(power(2.0, 0.0), 1.0);
    EXPECT_EQ(power(inf, 0.5), inf);
    EXPECT_EQ(power(inf, -0.5), 0.0);
    // A double could hold 2^-151 and 2^129, but power already returns 0 and infinity there, so its
    // range is narrower than its type.
    EXPECT_EQ(power(2.0, -151.0), 0.0);
    EXPECT_EQ(power(2.0, 129.0), inf);
    for (double x = 0.01; x < 50.0; x *= 1.9) {
        for (double y = -4.0; y <= 4.0; y += 0.7) EXPECT_NEAR(power(x, y) / std::pow(x, y), 1.0, 1e-10) << x << "^" << y;
    }
    // A subnormal base is split like any other.
    const double sub = std::numeric_limits<double>::denorm_min() * 1024;
    // The base is 2^-1064, and its 0.1th power is about 2^-106, an ordinary double again.
    EXPECT_NEAR(power(sub, 0.1) / std::pow(sub, 0.1), 1.0, 1e-10);
}

TEST(ColourTest, ParseHexColor) {
    EXPECT_EQ(parse_hex_color("FFa500"), (Rgb{255, 165, 0}));
    EXPECT_EQ(parse_hex_color("000000"), (Rgb{0, 0, 0}));
    EXPECT_EQ(parse_hex_color("2e222F"), (Rgb{46, 34, 47}));
    // Several of these have six characters, so checking the length is not enough: a sign or a
    // leading space, which number parsers such as strtol accept, must be refused too.
    for (const char* bad : {"FFa50", "#FFa500", "+FFa50", "FFa5000", "", "FFa50g", " FFa50", "-1a500"}) {
        EXPECT_FALSE(parse_hex_color(bad).has_value()) << bad;
    }
}

TEST(ColourTest, TableIsTheSameOnEveryThread) {
    std::vector<const SrgbTable*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes its own
        // element of a vector sized beforehand, and the elements are read only after the joins, so
        // no lock is needed.
        threads.emplace_back([&seen, i] { seen[i] = &srgb_to_linear_table(); });
    }
    for (auto& t : threads) t.join();
    for (const SrgbTable* t : seen) EXPECT_EQ(t, seen[0]);
}

}  // namespace
}  // namespace quillmere::core
