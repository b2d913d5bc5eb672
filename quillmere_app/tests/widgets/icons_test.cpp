/*
 * Replays icon painting into a recorder and compares the recorded calls with design coordinates
 * measured from the button's centre, then checks the byte-to-icon conversion and the pixels of the
 * window icon. Tests of single icons pick calls by index, so the paint order is part of what they
 * fix. The parameterised test runs over the whole icon range and reads calls of differing kinds
 * through visitors that extract a reference point, a stroke or a fill. Expected points are built
 * by shifting design offsets to the shared centre, and most comparisons of points allow a small
 * rounding error.
 */
#include "quillmere_app/widgets/icons.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"

namespace quillmere::app {
namespace {

using ui::CircleCall;
using ui::DashedCall;
using ui::EllipseCall;
using ui::LineCall;
using ui::PaintCall;
using ui::PathCall;
using ui::Point;
using ui::RectCall;
using ui::Rgba;

constexpr Rgba white{255, 255, 255, 255};
const ui::Rect button{{100, 50}, {132, 82}};  // centre (116, 66)
constexpr Point centre{116, 66};

// Each call uses a fresh recorder, so index 0 is the first thing this icon paints and nothing from
// an earlier icon is left in the list.
std::vector<PaintCall> painted(Icon icon, Rgba colour = white, ui::Rect rect = button) {
    ui::RecordingPainter painter;
    paint_icon(painter, rect, icon, colour);
    return painter.calls;
}

// Turns design offsets into painter coordinates, with y growing downwards: the offset (-6, -9)
// becomes (110, 57) for the centre (116, 66).
std::vector<Point> placed(std::initializer_list<Point> design) {
    std::vector<Point> out;
    for (Point p : design) out.push_back(centre + p);
    return out;
}

// The tolerance applies to each axis separately. Floats near 100 are spaced roughly 0.00001 apart,
// so adding the centre can't use up the 0.0001, while a real shift in the design does. A NaN
// coordinate never matches, because both comparisons are then false.
MATCHER_P(NearPoint, expected, "") {
    return std::abs(arg.x - expected.x) < 1e-4f && std::abs(arg.y - expected.y) < 1e-4f;
}

// The size check must come first: it returns from this helper before the loop could index past the
// end of the shorter list. It doesn't stop the calling test, which goes on with its next line.
void expect_points(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_THAT(actual[i], NearPoint(expected[i])) << "point " << i;
}

const ui::Stroke icon_stroke{1.5f, white};

TEST(PaintIcon, SheetIsTwoOpenPolylinesAroundTheCentre) {
    const std::vector<PaintCall> calls = painted(Icon::Sheet);
    ASSERT_EQ(calls.size(), 2u);
    // std::get throws when the call is of another kind, so fetching the path also checks that a
    // path was painted.
    const auto& outline = std::get<PathCall>(calls[0]);
    const auto& fold = std::get<PathCall>(calls[1]);
    // The path isn't flagged as closed, yet its last point repeats the first, so the outline still
    // meets itself at (-6, -9).
    EXPECT_FALSE(outline.closed);
    EXPECT_FALSE(outline.fill);
    EXPECT_EQ(outline.stroke, icon_stroke);
    expect_points(outline.points, placed({{-6, -9}, {3, -9}, {7, -5}, {7, 9}, {-6, 9}, {-6, -9}}));
    expect_points(fold.points, placed({{3, -9}, {3, -5}, {7, -5}}));
}

TEST(PaintIcon, ShapesOfTheirTableRows) {
    {
        const std::vector<PaintCall> calls = painted(Icon::RoundedRect);
        ASSERT_EQ(calls.size(), 1u);
        const auto& r = std::get<RectCall>(calls[0]);
        // With the centre at (116, 66) this is the rectangle from (108, 60) to (124, 72), compared
        // exactly because these whole numbers have no rounding error.
        EXPECT_EQ(r.rect, (ui::Rect{centre + Point{-8, -6}, centre + Point{8, 6}}));
        EXPECT_EQ(r.radius, 1.0f);
        EXPECT_FALSE(r.fill);
        EXPECT_EQ(r.stroke, icon_stroke);
    }
    {
        const std::vector<PaintCall> calls = painted(Icon::Bucket);
        ASSERT_EQ(calls.size(), 4u);
        const auto& paint = std::get<PathCall>(calls[0]);
        // The paint is a filled triangle without an outline. A stroke here would widen it by half
        // the stroke width on each side.
        EXPECT_TRUE(paint.closed);
        EXPECT_EQ(paint.fill, white);
        EXPECT_FALSE(paint.stroke);
        expect_points(paint.points, placed({{-8, 1}, {6, 1}, {-1, 8}}));
        // The drop is the last of the four calls. Its radii are compared exactly, as they don't
        // depend on the centre, while its position goes through the tolerance.
        const auto& drop = std::get<EllipseCall>(calls[3]);
        EXPECT_THAT(drop.centre, NearPoint(centre + Point{7.5f, 6.5f}));
        EXPECT_EQ(drop.radius_x, 1.8f);
        EXPECT_EQ(drop.radius_y, 2.4f);
        EXPECT_EQ(drop.fill, white);
    }
    {
        const std::vector<PaintCall> calls = painted(Icon::FlipH);
        ASSERT_EQ(calls.size(), 6u);  // four dashes, the open and the filled triangle
        // The filled triangle comes last and has both a fill and a stroke of the same colour.
        const auto& filled = std::get<PathCall>(calls[5]);
        EXPECT_TRUE(filled.closed);
        EXPECT_EQ(filled.fill, white);
        EXPECT_EQ(filled.stroke, icon_stroke);
        expect_points(filled.points, placed({{3, -6}, {3, 6}, {9, -6}}));
    }
    {
        const std::vector<PaintCall> calls = painted(Icon::Onion);
        ASSERT_EQ(calls.size(), 2u);
        // The dashed square is a single call that carries its dash and gap lengths, unlike the
        // flip icon above, whose four dashes are calls of their own. Five points are needed for
        // four sides, since the last one returns to the start.
        const auto& dashed = std::get<DashedCall>(calls[0]);
        EXPECT_EQ(dashed.dash, 2.5f);
        EXPECT_EQ(dashed.gap, 2.0f);
        expect_points(dashed.points, placed({{-9, -9}, {3, -9}, {3, 3}, {-9, 3}, {-9, -9}}));
        EXPECT_EQ(std::get<RectCall>(calls[1]).radius, 2.0f);
    }
    {
        const std::vector<PaintCall> calls = painted(Icon::LineWidths);
        ASSERT_EQ(calls.size(), 3u);
        // Width and height are paired by index: the thinnest line lies at y = -6 and the thickest
        // at y = 5. This is the icon that the test over all icons exempts from the common stroke
        // width.
        const float widths[] = {1.0f, 2.5f, 4.5f};
        const float ys[] = {-6, -1, 5};
        for (int i = 0; i < 3; ++i) {
            const auto& l = std::get<LineCall>(calls[static_cast<std::size_t>(i)]);
            EXPECT_EQ(l.stroke.width, widths[i]);
            EXPECT_THAT(l.a, NearPoint(centre + Point{-8, ys[i]}));
            EXPECT_THAT(l.b, NearPoint(centre + Point{8, ys[i]}));
        }
    }
}

TEST(PaintIcon, ArcsCurvesAndRingsFollowTheirConstruction) {
    {  // the gear: four points a tooth on radii 6 and 8.5, then the hub
        const std::vector<PaintCall> calls = painted(Icon::Gear);
        ASSERT_EQ(calls.size(), 2u);
        const auto& teeth = std::get<PathCall>(calls[0]);
        EXPECT_TRUE(teeth.closed);
        // Eight teeth of four points each, one tooth every 45 degrees. A tooth starts on the inner
        // radius, goes out to the outer one for two points and comes back.
        ASSERT_EQ(teeth.points.size(), 32u);
        const double s15 = std::sin(15 * M_PI / 180), c15 = std::cos(15 * M_PI / 180);
        // The first tooth is centred on 0 degrees, so its inner corners lie at -15 and +15 degrees
        // on radius 6, about (5.80, -1.55) and (5.80, 1.55) from the centre.
        EXPECT_THAT(teeth.points[0], NearPoint(centre + Point{float(6 * c15), float(-6 * s15)}));
        EXPECT_THAT(teeth.points[3], NearPoint(centre + Point{float(6 * c15), float(6 * s15)}));
        // Index 4 starts the second tooth, so index 5 is its first outer point. Subtracting the
        // centre leaves an offset whose length and angle can be checked on their own.
        const Point second_tooth = teeth.points[5] - centre;  // 45 - 9 degrees on 8.5
        EXPECT_NEAR(std::hypot(second_tooth.x, second_tooth.y), 8.5, 1e-4);
        EXPECT_NEAR(std::atan2(second_tooth.y, second_tooth.x) * 180 / M_PI, 36.0, 1e-3);
        EXPECT_EQ(std::get<CircleCall>(calls[1]).radius, 2.5f);
    }
    {  // the question mark's stem starts where its arc ends, at 410 degrees
        const std::vector<PaintCall> calls = painted(Icon::QuestionMark);
        ASSERT_EQ(calls.size(), 3u);
        const auto& hook = std::get<PathCall>(calls[0]);
        const auto& stem = std::get<PathCall>(calls[1]);
        ASSERT_EQ(hook.points.size(), 9u);
        // 410 degrees is one full turn plus 50, so the arc of radius 4.5 around (0, -4) ends at
        // about (2.89, -0.55). The stem has to begin at this very point, or the mark would show a
        // gap.
        const Point end{float(4.5 * std::cos(50 * M_PI / 180)), float(-4 + 4.5 * std::sin(50 * M_PI / 180))};
        EXPECT_THAT(hook.points.back(), NearPoint(centre + end));
        expect_points(stem.points, {centre + end, centre + Point{0, 1.5f}, centre + Point{0, 3.5f}});
    }
    {  // the eye's lens: two curves of 9 points sharing their end point
        const std::vector<PaintCall> eye = painted(Icon::Eye);
        const auto& lens = std::get<PathCall>(eye[0]);
        // Two curves of 9 points would give 18, but the shared point at (10, 0) is stored once,
        // which leaves 17. Index 8 is therefore both the end of the first curve and the start of
        // the second.
        ASSERT_EQ(lens.points.size(), 17u);
        EXPECT_THAT(lens.points[4], NearPoint(centre + Point{0, -4.5f}));   // top of the first curve
        EXPECT_THAT(lens.points[8], NearPoint(centre + Point{10, 0}));
        EXPECT_THAT(lens.points[12], NearPoint(centre + Point{0, 4.5f}));
        EXPECT_THAT(lens.points[16], NearPoint(centre + Point{-10, 0}));
    }
    {  // the star's points alternate between radius 9 and 3.8 around (0, 0.8)
        const std::vector<PaintCall> calls = painted(Icon::Star);
        const auto& star = std::get<PathCall>(calls[0]);
        ASSERT_EQ(star.points.size(), 10u);
        // The first point is an outer one straight above the star's own centre, at 0.8 - 9 = -8.2.
        // The next is an inner one, so its length is measured from (0, 0.8) and not from the
        // button's centre.
        EXPECT_THAT(star.points[0], NearPoint(centre + Point{0, 0.8f - 9}));
        const Point inner = star.points[1] - (centre + Point{0, 0.8f});
        EXPECT_NEAR(std::hypot(inner.x, inner.y), 3.8, 1e-4);
    }
    {  // the left mirror half runs from the top over the left to the bottom
        const std::vector<PaintCall> calls = painted(Icon::MirrorH);
        const auto& left = std::get<PathCall>(calls[4]);
        // Nine points put index 4 exactly halfway, which is where the curve reaches its leftmost
        // point at x = -8.
        ASSERT_EQ(left.points.size(), 9u);
        EXPECT_THAT(left.points.front(), NearPoint(centre + Point{-3, -6}));
        EXPECT_THAT(left.points[4], NearPoint(centre + Point{-8, 0}));
        EXPECT_THAT(left.points.back(), NearPoint(centre + Point{-3, 6}));
    }
}

// Two dashes in the faded colour, the rest in the caller's.
TEST(PaintIcon, EraserTurnsItsRubberAndFadesTheErasedDashes) {
    const std::vector<PaintCall> calls = painted(Icon::Eraser);
    ASSERT_EQ(calls.size(), 5u);
    const auto& tip = std::get<PathCall>(calls[0]);
    const auto& outline = std::get<PathCall>(calls[1]);
    EXPECT_EQ(tip.fill, white);
    EXPECT_FALSE(tip.stroke);
    ASSERT_EQ(tip.points.size(), 10u);
    EXPECT_TRUE(outline.closed);
    ASSERT_EQ(outline.points.size(), 16u);
    // (1.85, -5) and the outline's start (-4, -3.2) turned about (2.5, -1.5)
    const float s = 0.70710677f;
    // The turn is 45 degrees, so sine and cosine are both s, and an offset (x, y) from the pivot
    // becomes s * (x + y), s * (y - x). For the tip, (-0.65, -3.5) gives about (-2.93, -2.02),
    // which lands at (-0.43, -3.52) from the button's centre. The outline's start lands at about
    // (-3.30, 1.89).
    EXPECT_THAT(tip.points[0], NearPoint(centre + Point{2.5f + s * (-0.65f - 3.5f), -1.5f + s * (-3.5f + 0.65f)}));
    EXPECT_THAT(outline.points[0], NearPoint(centre + Point{2.5f + s * (-6.5f - 1.7f), -1.5f + s * (-1.7f + 6.5f)}));

    const Rgba faded{89, 89, 89, 89};  // about 35 % of opaque white
    // The order matters here: calls 2 and 3 are the faded dashes and call 4 is the first in the
    // full colour. The test over all icons relies on the same two indices.
    EXPECT_EQ(std::get<PathCall>(calls[2]).stroke->colour, faded);
    EXPECT_EQ(std::get<PathCall>(calls[3]).stroke->colour, faded);
    EXPECT_EQ(std::get<PathCall>(calls[4]).stroke->colour, white);
    expect_points(std::get<PathCall>(calls[2]).points, placed({{-9, 8.5f}, {-7, 8.5f}}));
}

TEST(PaintIcon, EraserFadeScalesEveryPremultipliedChannel) {
    EXPECT_EQ(eraser_faded({255, 255, 255, 255}), (Rgba{89, 89, 89, 89}));
    // The four channels differ so that each is seen to be scaled by itself, alpha included. With a
    // factor of 0.35 they come to 24.15, 24.85, 25.55 and 26.95, so the expected values need
    // rounding to the nearest; cutting off would give 24, 24, 25 and 26.
    EXPECT_EQ(eraser_faded({69, 71, 73, 77}), (Rgba{24, 25, 26, 27}));
    EXPECT_EQ(eraser_faded({0, 0, 0, 0}), (Rgba{0, 0, 0, 0}));
}

TEST(PaintIcon, ZoomOutIsZoomInWithoutItsVerticalBar) {
    std::vector<PaintCall> zoom_in = painted(Icon::ZoomIn);
    const std::vector<PaintCall> zoom_out = painted(Icon::ZoomOut);
    ASSERT_EQ(zoom_in.size(), zoom_out.size() + 1);
    expect_points(std::get<PathCall>(zoom_in.back()).points, placed({{-2, -5}, {-2, 1}}));
    // The bar is checked and then removed, so that the two lists line up index by index for the
    // comparison below.
    zoom_in.pop_back();
    ASSERT_EQ(zoom_in.size(), 3u);
    EXPECT_EQ(std::get<CircleCall>(zoom_in[0]).radius, std::get<CircleCall>(zoom_out[0]).radius);
    // Starts at 1 because call 0 is the lens circle, which has no points and is compared by its
    // radius instead.
    for (std::size_t i = 1; i < zoom_out.size(); ++i)
        expect_points(std::get<PathCall>(zoom_in[i]).points, std::get<PathCall>(zoom_out[i]).points);
}

// Any icon, any rectangle with the same centre: the same drawing, so a 20- and
// a 32-point button show one size; moving the centre moves every point.
class EveryIcon : public ::testing::TestWithParam<int> {};

// Gives one reference point for a call of whatever kind, so that the position of different shapes
// can be compared in the same way. Paths and dashed lines must have at least one point.
Point first_point(const PaintCall& call) {
    return std::visit(
        [](const auto& c) -> Point {
            using T = std::decay_t<decltype(c)>;
            // The branches are chosen at compile time. A kind that isn't named falls through to
            // the last one and must have a centre, or the code doesn't compile.
            if constexpr (std::is_same_v<T, PathCall> || std::is_same_v<T, DashedCall>) return c.points.front();
            else if constexpr (std::is_same_v<T, LineCall>) return c.a;
            else if constexpr (std::is_same_v<T, RectCall>) return c.rect.min;
            else if constexpr (std::is_same_v<T, ui::TextCall>) return c.top_left;
            else if constexpr (std::is_same_v<T, ui::ImageCall>) return c.rect.min;
            else return c.centre;
        },
        call);
}

// Lines and dashed lines hold a plain stroke, which is wrapped here, while the remaining shapes
// already hold an optional one that is passed on, empty or not. Text and images have none.
std::optional<ui::Stroke> stroke_of(const PaintCall& call) {
    return std::visit(
        [](const auto& c) -> std::optional<ui::Stroke> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, LineCall> || std::is_same_v<T, DashedCall>) return c.stroke;
            else if constexpr (std::is_same_v<T, ui::TextCall> || std::is_same_v<T, ui::ImageCall>) return std::nullopt;
            else return c.stroke;
        },
        call);
}

// Empty both for kinds that can't be filled and for shapes painted without a fill.
std::optional<Rgba> fill_of(const PaintCall& call) {
    return std::visit(
        [](const auto& c) -> std::optional<Rgba> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, LineCall> || std::is_same_v<T, DashedCall> ||
                          std::is_same_v<T, ui::TextCall> || std::is_same_v<T, ui::ImageCall>)
                return std::nullopt;
            else return c.fill;
        },
        call);
}

TEST_P(EveryIcon, DrawsAtItsDesignSizeAroundTheCentreInOneColour) {
    const Icon icon = static_cast<Icon>(GetParam());
    // The 20-point rectangle has the same centre (116, 66) as the 32-point button. The moved one
    // is centred on (126, 76), hence the shift of (10, 10) expected below.
    const std::vector<PaintCall> small = painted(icon, white, ui::Rect{{106, 56}, {126, 76}});
    const std::vector<PaintCall> large = painted(icon, white, button);
    const std::vector<PaintCall> moved = painted(icon, white, ui::Rect{{110, 60}, {142, 92}});
    const std::vector<PaintCall> blue = painted(icon, ACCENT, button);
    ASSERT_FALSE(large.empty());
    // Equal lengths are asserted before the loop, because it uses one index for all four lists.
    ASSERT_EQ(small.size(), large.size());
    ASSERT_EQ(moved.size(), large.size());
    ASSERT_EQ(blue.size(), large.size());
    for (std::size_t i = 0; i < large.size(); ++i) {
        EXPECT_EQ(small[i].index(), large[i].index());
        EXPECT_THAT(first_point(small[i]), NearPoint(first_point(large[i])));
        EXPECT_THAT(first_point(moved[i]), NearPoint(first_point(large[i]) + Point{10, 10}));
        const Point p = first_point(large[i]) - centre;
        // No call may start more than 10.5 from the centre on either axis, so it can stick out of
        // a 20-point button by half a point at most. This looks at the first point or the centre
        // of a shape, not at its full extent.
        EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 10.5f) << icon_name(icon);

        const std::optional<ui::Stroke> stroke = stroke_of(large[i]);
        const std::optional<Rgba> fill = fill_of(large[i]);
        // A text or image call would fail here, since both helpers return nothing for it: icons
        // are made of strokes and fills.
        EXPECT_TRUE(stroke || fill);
        const bool faded_dash = icon == Icon::Eraser && (i == 2 || i == 3);
        if (stroke) {
            if (icon != Icon::LineWidths) {
                EXPECT_EQ(stroke->width, 1.5f) << icon_name(icon);
            }
            EXPECT_EQ(stroke->colour, faded_dash ? eraser_faded(white) : white);
            // Painting again in another colour shows that the colour comes from the caller and
            // isn't fixed in the icon. The faded dashes have to follow it too.
            EXPECT_EQ(stroke_of(blue[i])->colour, faded_dash ? eraser_faded(ACCENT) : ACCENT);
        }
        if (fill) {
            EXPECT_EQ(*fill, white);
            EXPECT_EQ(*fill_of(blue[i]), ACCENT);
        }
    }
}

// The end of Range is exclusive, so the last value tested is icon_count - 1.
INSTANTIATE_TEST_SUITE_P(AllIcons, EveryIcon, ::testing::Range(0, static_cast<int>(icon_count)));

// Tests both sides of the upper edge: 79 is the last byte that gives an icon and 80 the first that
// doesn't. The no_icon byte is refused in the same way, so it can't be mistaken for one.
TEST(IconBytes, OnlyTheEightyValuesAreIcons) {
    EXPECT_EQ(icon_from_byte(0), Icon::Sheet);
    EXPECT_EQ(icon_from_byte(79), Icon::PictureToText);
    EXPECT_EQ(icon_from_byte(80), std::nullopt);
    EXPECT_EQ(icon_from_byte(no_icon), std::nullopt);
}

// Takes the row before the column. Pixels lie row after row without padding, four bytes each: in a
// 256-pixel icon, row 128 and column 16 start at (128 * 256 + 16) * 4 = 131136.
Rgba pixel(const std::vector<std::uint8_t>& px, std::uint32_t side, std::uint32_t row, std::uint32_t column) {
    const std::size_t i = (static_cast<std::size_t>(row) * side + column) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(WindowIcon, RoundedSquareWithRimPlateAndBandedLetter) {
    constexpr std::uint32_t side = 256;
    const std::vector<std::uint8_t> px = window_icon_pixels(side);
    ASSERT_EQ(px.size(), side * side * 4u);
    // Besides the four corner pixels, (10, 10) is tested because it lies inside the bounding
    // square but still outside the rounded corner.
    for (auto [row, column] : {std::pair{0u, 0u}, {0u, 255u}, {255u, 0u}, {255u, 255u}, {10u, 10u}})
        EXPECT_EQ(pixel(px, side, row, column), (Rgba{0, 0, 0, 0}));
    // A one-unit rim (16 pixels) along the middle of each edge, then the plate.
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pixel(px, side, 128, i), BORDER);
        EXPECT_EQ(pixel(px, side, i, 128), BORDER);
        EXPECT_EQ(pixel(px, side, 128, 255 - i), BORDER);
    }
    // Column 16 is the first one past the rim, which covers columns 0 to 15, so a rim one pixel
    // too wide fails here.
    EXPECT_EQ(pixel(px, side, 128, 16), BACKGROUND);
    EXPECT_EQ(pixel(px, side, 40, 128), BACKGROUND);  // plate above the letter

    // The letter: 10 x 10 cells of 16 pixels from (48, 48); its cells in the
    // middle two rows are ACCENT, in every other row TEXT.
    bool any_letter_cell = false;
    for (std::uint32_t row = 0; row < 10; ++row) {
        for (std::uint32_t column = 0; column < 10; ++column) {
            // Adding 8 samples the middle of a 16-pixel cell. For row 5 and column 0 that is the
            // pixel at row 136, column 56.
            const Rgba cell = pixel(px, side, 48 + 16 * row + 8, 48 + 16 * column + 8);
            const Rgba ink = row == 5 || row == 6 ? ACCENT : TEXT;
            EXPECT_TRUE(cell == ink || cell == BACKGROUND) << "cell " << row << "," << column;
            any_letter_cell |= cell == ink;
            // The cell's top left pixel must equal its middle, so cells start exactly on the grid
            // and have no blended edge there.
            EXPECT_EQ(pixel(px, side, 48 + 16 * row, 48 + 16 * column), cell);  // whole cells
        }
    }
    // The loop also accepts a plate with no letter at all, since background is allowed in each
    // cell. This check rules that out.
    EXPECT_TRUE(any_letter_cell);
    // Row 128 is 48 + 5 * 16, the first pixel row of the accent band, and column 48 is the
    // letter's first column.
    EXPECT_EQ(pixel(px, side, 128, 48), ACCENT);  // the band meets the letter's left stroke
}

TEST(WindowIcon, EveryPixelIsOpaqueOrFullyTransparentAtAnySide) {
    // One pixel is the smallest icon, and 33 doesn't divide into sixteenths, so edges there fall
    // between pixels and would show up as partial alpha if they were smoothed.
    for (std::uint32_t side : {1u, 16u, 33u}) {
        const std::vector<std::uint8_t> px = window_icon_pixels(side);
        ASSERT_EQ(px.size(), side * side * 4u);
        // Starts at 3 and moves on by 4 to visit just the alpha bytes.
        for (std::size_t i = 3; i < px.size(); i += 4) EXPECT_TRUE(px[i] == 0 || px[i] == 255);
    }
}

}  // namespace
}  // namespace quillmere::app
