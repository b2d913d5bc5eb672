/*
 * Checks the cutting of a polyline into dashes, and the fading and packing of colours, against
 * numbers that can be worked out by hand. Dashes are measured along the whole path, so one may
 * bend round a corner. Colours hold channels already multiplied by alpha, which is why packing
 * them for ImGui has to divide it out again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app::ui {
namespace {

TEST(DashPolyline, DashesAndGapsRunOnAroundCorners) {
    // The onion-skin square: 48 points round, dashes of 2.5 every 4.5.
    const std::vector<Point> square{{-9, -9}, {3, -9}, {3, 3}, {-9, 3}, {-9, -9}};
    const std::vector<std::vector<Point>> dashes = dash_polyline(square, 2.5f, 2.0f);
    // Dashes start at 0, 4.5 and so on up to 45; the next would start at 49.5, past the end at 48.
    ASSERT_EQ(dashes.size(), 11u);
    EXPECT_EQ(dashes[0], (std::vector<Point>{{-9, -9}, {-6.5f, -9}}));
    EXPECT_EQ(dashes[2], (std::vector<Point>{{0, -9}, {2.5f, -9}}));
    // 22.5 to 25 holds the corner at 24.
    EXPECT_EQ(dashes[5], (std::vector<Point>{{3, 1.5f}, {3, 3}, {2, 3}}));
    // 36 to 38.5 starts on the corner the gap before it ends on.
    EXPECT_EQ(dashes[8], (std::vector<Point>{{-9, 3}, {-9, 0.5f}}));
    EXPECT_EQ(dashes[10], (std::vector<Point>{{-9, -6}, {-9, -8.5f}}));
}

TEST(DashPolyline, NothingToDashGivesNoDashes) {
    const std::vector<Point> one{{0, 0}};
    EXPECT_TRUE(dash_polyline(one, 2, 2).empty());
    const std::vector<Point> line{{0, 0}, {10, 0}};
    // A dash of no length gives an empty result, even on a line that has length.
    EXPECT_TRUE(dash_polyline(line, 0, 2).empty());
    EXPECT_EQ(dash_polyline(line, 20, 2).size(), 1u);  // one dash longer than the line
}

// Takes a channel of 0 to 255 and gives light of 0 to 1; the function after it goes back.
double srgb_to_linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double linear_to_srgb(double l) {
    const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return c * 255.0;
}

TEST(Colour, FadingInLinearLightIsBrighterThanInTheBytes) {
    const Rgba gamma = gamma_multiply(WEAK_TEXT, 0.4f);
    EXPECT_EQ(gamma, (Rgba{56, 61, 66, 102}));
    const Rgba linear = linear_multiply(WEAK_TEXT, 0.4f);
    EXPECT_EQ(linear.a, 102);
    const std::uint8_t channels[] = {WEAK_TEXT.r, WEAK_TEXT.g, WEAK_TEXT.b};
    const std::uint8_t got[] = {linear.r, linear.g, linear.b};
    // Rounding to a byte may cost 0.5, and the rest allows for float error. A channel of 140 faded
    // to 0.4 comes to about 91 this way, but 56 in the bytes.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], linear_to_srgb(srgb_to_linear(channels[i]) * 0.4), 0.51) << "channel " << i;
    EXPECT_GT(linear.r, gamma.r);
}

TEST(Colour, ImGuiGetsStraightAlpha) {
    EXPECT_EQ(to_imgui_colour(TEXT), 0xFFF3EDE6u);
    // Alpha is the top byte and red the lowest. Red is 64 x 255 / 128, rounded to 128 (0x80), and
    // blue 32 x 255 / 128, rounded to 64 (0x40).
    EXPECT_EQ(to_imgui_colour({64, 0, 32, 128}), 0x80400080u);
    EXPECT_EQ(to_imgui_colour({0, 0, 0, 0}), 0u);
    // Premultiplied channels above alpha cannot be shown; they stop at full.
    EXPECT_EQ(to_imgui_colour({200, 0, 0, 100}) & 0xFFu, 255u);
}

}  // namespace
}  // namespace quillmere::app::ui
