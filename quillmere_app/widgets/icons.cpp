/*
 * Draws the widget icons as vector shapes on a small design grid and computes the window icon
 * pixel by pixel. paint_icon makes a Pen at the rectangle's centre and hands it to draw, whose
 * switch sends one icon's constant points through the Pen to the painter; helpers work out the
 * curves and the repeating shapes. Coordinates count from the centre with y growing downwards, and
 * the Pen only shifts them, so icons do not scale. The window icon takes another path:
 * window_icon_pixels samples a 16 x 16 design at pixel centres. Nothing is kept between calls.
 */
#include "quillmere_app/widgets/icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string_view>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rgba;

using Points = std::initializer_list<Point>;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Since y grows downwards, 0 degrees points right, 90 down and 270 up, and a rising angle runs
// clockwise on the screen. Angles below 0 or past 360 work too, which lets callers choose the way
// round.
Point on_ellipse(Point c, double rx, double ry, double degrees) {
    const double t = radians(degrees);
    return {static_cast<float>(c.x + rx * std::cos(t)), static_cast<float>(c.y + ry * std::sin(t))};
}

// The 9 points of a quadratic Bezier curve at t = 0, 1/8, ..., 1.
std::array<Point, 9> quad(Point a, Point k, Point b) {
    std::array<Point, 9> out;
    for (int i = 0; i <= 8; ++i) {
        // t and u are exact at both ends, so the curve starts exactly at a and stops exactly at b,
        // and adjoining lines can share those points without a gap.
        const double t = i / 8.0;
        const double u = 1.0 - t;
        out[i] = {static_cast<float>(u * u * a.x + 2 * u * t * k.x + t * t * b.x),
                  static_cast<float>(u * u * a.y + 2 * u * t * k.y + t * t * b.y)};
    }
    return out;
}

// The n + 1 points at equal angle steps from t0 to t1 (degrees) on an ellipse.
std::vector<Point> arc(Point c, double rx, double ry, double t0, double t1, int n) {
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    // n must be at least 1, as n = 0 would divide zero by zero. With t1 below t0 the arc runs
    // anticlockwise: 90 to -180 in 18 steps moves -15 degrees each time.
    for (int i = 0; i <= n; ++i) out.push_back(on_ellipse(c, rx, ry, t0 + (t1 - t0) * i / n));
    return out;
}

// The result owns copies of the points, so the spans need to live only for the call and a
// temporary from quad() can be passed directly. A point shared by two parts is kept twice unless
// the caller drops it.
std::vector<Point> concat(std::initializer_list<std::span<const Point>> parts) {
    std::vector<Point> out;
    for (std::span<const Point> part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The drawing words of the design grid: every point is relative to the centre.
class Pen {
public:
    Pen(ui::Painter& painter, Point centre, Rgba colour) : painter_(painter), c_(centre), colour_(colour) {}

    // Leaves the path open: a closed figure has to repeat its first point at the end, whereas
    // outline() closes the path itself.
    void line(std::span<const Point> points) { painter_.path(placed(points), false, std::nullopt, stroke()); }
    void line(Points points) { line(std::span<const Point>(points.begin(), points.size())); }
    void outline(std::span<const Point> points) { painter_.path(placed(points), true, std::nullopt, stroke()); }
    void fill(std::span<const Point> points) { painter_.path(placed(points), true, colour_, std::nullopt); }
    void fill(Points points) { fill(std::span<const Point>(points.begin(), points.size())); }
    void fill_outlined(Points points) {
        painter_.path(placed(std::span<const Point>(points.begin(), points.size())), true, colour_, stroke());
    }
    void rect(Point a, Point b, float radius = 0) { painter_.rect({c_ + a, c_ + b}, radius, std::nullopt, stroke()); }
    void rect_filled(Point a, Point b, float radius = 0) { painter_.rect({c_ + a, c_ + b}, radius, colour_, std::nullopt); }
    void circle(Point centre, float r) { painter_.circle(c_ + centre, r, std::nullopt, stroke()); }
    void circle_filled(Point centre, float r) { painter_.circle(c_ + centre, r, colour_, std::nullopt); }
    void ellipse(Point centre, float rx, float ry) { painter_.ellipse(c_ + centre, rx, ry, std::nullopt, stroke()); }
    void ellipse_filled(Point centre, float rx, float ry) { painter_.ellipse(c_ + centre, rx, ry, colour_, std::nullopt); }
    void dashed(Points points, float dash, float gap) {
        painter_.dashed_polyline(placed(std::span<const Point>(points.begin(), points.size())), dash, gap, stroke());
    }
    // The one stroke that chooses its own width; the others use the shared icon_stroke_width.
    void segment(Point a, Point b, float width) { painter_.line(c_ + a, c_ + b, {width, colour_}); }
    void line_in(std::span<const Point> points, Rgba colour) {
        painter_.path(placed(points), false, std::nullopt, ui::Stroke{icon_stroke_width, colour});
    }

private:
    ui::Stroke stroke() const { return {icon_stroke_width, colour_}; }
    std::vector<Point> placed(std::span<const Point> points) const {
        std::vector<Point> out;
        out.reserve(points.size());
        for (Point p : points) out.push_back(c_ + p);
        return out;
    }

    ui::Painter& painter_;
    Point c_;
    Rgba colour_;
};

void magnifier(Pen& pen, bool plus) {
    // The handle starts at (3, 3), which is 5 * sqrt(2) = 7.07 from the lens centre (-2, -2): 0.57
    // outside the radius, less than half a stroke width, so it meets the ring.
    pen.circle({-2, -2}, 6.5f);
    pen.line({{3, 3}, {8, 8}});
    pen.line({{-5, -2}, {1, -2}});
    if (plus) pen.line({{-2, -5}, {-2, 1}});
}

// Four dashes 3 long with gaps of 2, placed evenly about the centre; horizontal_axis is the same
// with x and y exchanged.
void vertical_axis(Pen& pen) {
    pen.line({{0, -9}, {0, -6}});
    pen.line({{0, -4}, {0, -1}});
    pen.line({{0, 1}, {0, 4}});
    pen.line({{0, 6}, {0, 9}});
}

void horizontal_axis(Pen& pen) {
    pen.line({{-9, 0}, {-6, 0}});
    pen.line({{-4, 0}, {-1, 0}});
    pen.line({{1, 0}, {4, 0}});
    pen.line({{6, 0}, {9, 0}});
}

std::vector<Point> eye_lens() {
    const std::array<Point, 9> top = quad({-10, 0}, {0, -9}, {10, 0});
    const std::array<Point, 9> bottom = quad({10, 0}, {0, 9}, {-10, 0});
    // The lower curve starts at (10, 0), where the upper one ended, so its first point is dropped.
    // The 17 points end at (-10, 0) again, which closes the lens even though it is drawn as an
    // open line.
    return concat({top, std::span<const Point>(bottom).subspan(1)});
}

void gear(Pen& pen) {
    std::vector<Point> points;
    // Each tooth gives four points: root, tip, tip, root. For k = 0 they lie at -15, -9, 9 and 15
    // degrees; the next tooth starts at 30, and the straight join between is the valley.
    for (int k = 0; k < 8; ++k) {
        const double a = 45.0 * k;
        points.push_back(on_ellipse({0, 0}, 6, 6, a - 15));
        points.push_back(on_ellipse({0, 0}, 8.5, 8.5, a - 9));
        points.push_back(on_ellipse({0, 0}, 8.5, 8.5, a + 9));
        points.push_back(on_ellipse({0, 0}, 6, 6, a + 15));
    }
    pen.outline(points);
    pen.circle({0, 0}, 2.5f);
}

void star(Pen& pen) {
    std::vector<Point> points;
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 == 0 ? 9.0 : 3.8;
        // Starting at -90 puts the first tip at the top. The centre sits 0.8 low because a
        // five-pointed star reaches less far down than up: its tips span y from 0.8 - 9 = -8.2 to
        // 0.8 + 9 * sin(54) = 8.1.
        points.push_back(on_ellipse({0, 0.8f}, r, r, 36.0 * k - 90));
    }
    pen.outline(points);
}

// The eraser lies in a frame turned by 45 degrees about (2.5, -1.5): a rounded
// rectangle (-4,-5)-(9,2) of radius 1.8, its right part filled.
constexpr float eraser_radius = 1.8f;

// Appends a quarter circle of four points, clockwise from from_degrees: 180 is a top left corner,
// 270 top right, 0 bottom right, 90 bottom left. Calls must follow that order, since the straight
// edges are just the joins between corners.
void corner(std::vector<Point>& out, Point centre, double from_degrees) {
    for (int i = 0; i < 4; ++i)
        out.push_back(on_ellipse(centre, eraser_radius, eraser_radius, from_degrees + 30.0 * i));
}

// Turns anticlockwise on the screen; s is sqrt(1/2), the sine and cosine of 45 degrees. The point
// (9, -1.5) has dx = 6.5 and dy = 0 and lands at about (7.1, -6.1), so the filled end points up to
// the right.
Point eraser_turn(Point p) {
    const float s = 0.70710677f;
    const float dx = p.x - 2.5f;
    const float dy = p.y + 1.5f;
    return {2.5f + s * (dx + dy), -1.5f + s * (dy - dx)};
}

void eraser(Pen& pen, Rgba colour) {
    const Point top_left{-4 + eraser_radius, -5 + eraser_radius};
    const Point top_right{9 - eraser_radius, -5 + eraser_radius};
    const Point bottom_right{9 - eraser_radius, 2 - eraser_radius};
    const Point bottom_left{-4 + eraser_radius, 2 - eraser_radius};

    // Starts and ends at x = 1.85; fill() closes the path, which gives the tip its straight edge
    // across the body.
    std::vector<Point> tip{{1.85f, -5}};
    corner(tip, top_right, 270);
    corner(tip, bottom_right, 0);
    tip.push_back({1.85f, 2});

    std::vector<Point> outline;
    corner(outline, top_left, 180);
    corner(outline, top_right, 270);
    corner(outline, bottom_right, 0);
    corner(outline, bottom_left, 90);

    // Turning comes last because corner() works in the unturned frame. The dashes below are given
    // in the icon's own grid and are not turned.
    for (Point& p : tip) p = eraser_turn(p);
    for (Point& p : outline) p = eraser_turn(p);
    pen.fill(tip);
    pen.outline(outline);

    const Rgba faded = eraser_faded(colour);
    const std::array<Point, 2> first{{{-9, 8.5f}, {-7, 8.5f}}};
    const std::array<Point, 2> second{{{-5, 8.5f}, {-3, 8.5f}}};
    pen.line_in(first, faded);
    pen.line_in(second, faded);
    pen.line({{2, 8.5f}, {9, 8.5f}});
}

// Each case draws its icon and returns, so reaching the end means the value is no enumerator.
// Without a default label, a compiler that checks switches can report an enumerator left out.
// colour repeats the Pen's private colour, for the eraser's faded dashes.
void draw(Pen& pen, Icon icon, Rgba colour) {
    switch (icon) {
    case Icon::Sheet:
        pen.line({{-6, -9}, {3, -9}, {7, -5}, {7, 9}, {-6, 9}, {-6, -9}});
        pen.line({{3, -9}, {3, -5}, {7, -5}});
        return;
    case Icon::Folder:
        pen.line({{-9, -6}, {-3, -6}, {-1, -4}, {9, -4}, {9, 8}, {-9, 8}, {-9, -6}});
        pen.line({{-9, -1}, {9, -1}});
        return;
    case Icon::Floppy:
        pen.line({{-8, -8}, {5, -8}, {8, -5}, {8, 8}, {-8, 8}, {-8, -8}});
        pen.line({{-4.5f, -8}, {-4.5f, -3.5f}, {3.5f, -3.5f}, {3.5f, -8}});
        pen.line({{-5, 8}, {-5, 2}, {5, 2}, {5, 8}});
        return;
    case Icon::ExportArrow:
        pen.line({{1, -8}, {-8, -8}, {-8, 8}, {8, 8}, {8, -1}});
        pen.line({{-1, 1}, {9, -9}});
        pen.line({{3, -9}, {9, -9}, {9, -3}});
        return;
    case Icon::UndoArrow:
        pen.line({{-4, -7}, {-9, -2}, {-4, 3}});
        pen.line({{-9, -2}, {3, -2}, {7, 1}, {7, 5}, {4, 8}, {-1, 8}});
        return;
    // UndoArrow with every x negated; a change to one belongs in the other too.
    case Icon::RedoArrow:
        pen.line({{4, -7}, {9, -2}, {4, 3}});
        pen.line({{9, -2}, {-3, -2}, {-7, 1}, {-7, 5}, {-4, 8}, {1, 8}});
        return;
    case Icon::ZoomIn:
        magnifier(pen, true);
        return;
    case Icon::ZoomOut:
        magnifier(pen, false);
        return;
    case Icon::GridLines:
        pen.line({{-8, -8}, {-8, 8}});
        pen.line({{-8, -8}, {8, -8}});
        // 2.7 is about a third of 8, so the 16 wide square splits into cells of 5.3, 5.4 and 5.3.
        pen.line({{-2.7f, -8}, {-2.7f, 8}});
        pen.line({{-8, -2.7f}, {8, -2.7f}});
        pen.line({{2.7f, -8}, {2.7f, 8}});
        pen.line({{-8, 2.7f}, {8, 2.7f}});
        pen.line({{8, -8}, {8, 8}});
        pen.line({{-8, 8}, {8, 8}});
        return;
    case Icon::Checkerboard:
        pen.line({{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}});
        pen.fill({{-8, -8}, {0, -8}, {0, 0}, {-8, 0}});
        pen.fill({{0, 0}, {8, 0}, {8, 8}, {0, 8}});
        return;
    case Icon::Pencil:
        pen.line({{-8, 8}, {-7, 3}, {4, -8}, {8, -4}, {-3, 7}, {-8, 8}});
        pen.line({{1, -5}, {5, -1}});
        return;
    case Icon::Eraser:
        eraser(pen, colour);
        return;
    case Icon::RoundedRect:
        pen.rect({-8, -6}, {8, 6}, 1);
        return;
    case Icon::BoxLines:
        pen.rect({-8, -6}, {8, 6});
        pen.line({{0, -6}, {0, 6}});
        pen.line({{0, 0}, {8, 0}});
        return;
    case Icon::Oval:
        pen.ellipse({0, 0}, 8, 6);
        return;
    case Icon::Bucket:
        // The diamond runs from y = -6 to 8, so its widest line is y = 1; filling below that shows
        // it half full.
        pen.fill({{-8, 1}, {6, 1}, {-1, 8}});
        pen.line({{-8, 1}, {-1, -6}, {6, 1}, {-1, 8}, {-8, 1}});
        pen.line({{-1, -6}, {-4, -9}});
        pen.ellipse_filled({7.5f, 6.5f}, 1.8f, 2.4f);
        return;
    case Icon::GradientBar:
        pen.rect({-9, -6}, {9, 6}, 1);
        pen.circle_filled({-6, -3}, 0.9f);
        pen.circle_filled({-6, 3}, 0.9f);
        pen.circle_filled({-3.5f, 0}, 0.9f);
        pen.line({{-0.5f, -5}, {-0.5f, 5}});
        pen.line({{2, -5}, {2, 5}});
        pen.rect_filled({4, -6}, {9, 6});
        return;
    case Icon::Eyedropper:
        pen.line({{-8, 8}, {-8, 5}, {2, -5}, {5, -2}, {-5, 8}, {-8, 8}});
        pen.line({{0, -7}, {7, 0}});
        pen.circle({5.5f, -5.5f}, 2.5f);
        return;
    case Icon::Marquee:
        // Dashes 3 long with gaps of 2, written out so that all four corners are covered: along
        // the top they begin at -8, -3, 2 and 7, down the sides at -6, -1 and 4, and the last is
        // cut short at the edge.
        pen.line({{-8, -6}, {-5, -6}});
        pen.line({{-8, 6}, {-5, 6}});
        pen.line({{-3, -6}, {0, -6}});
        pen.line({{-3, 6}, {0, 6}});
        pen.line({{2, -6}, {5, -6}});
        pen.line({{2, 6}, {5, 6}});
        pen.line({{7, -6}, {8, -6}});
        pen.line({{7, 6}, {8, 6}});
        pen.line({{-8, -6}, {-8, -3}});
        pen.line({{8, -6}, {8, -3}});
        pen.line({{-8, -1}, {-8, 2}});
        pen.line({{8, -1}, {8, 2}});
        pen.line({{-8, 4}, {-8, 6}});
        pen.line({{8, 4}, {8, 6}});
        return;
    case Icon::Lasso:
        pen.ellipse({1, -3}, 8, 5);
        pen.line(quad({-4, 1.5f}, {-8, 4}, {-5, 9}));
        return;
    case Icon::Wand:
        pen.line({{-8, 8}, {1, -1}});
        pen.line({{5, -10}, {5, -2}});
        pen.line({{1, -6}, {9, -6}});
        pen.line({{3.3f, -7.7f}, {6.7f, -4.3f}});
        pen.line({{3.3f, -4.3f}, {6.7f, -7.7f}});
        return;
    case Icon::LetterT:
        pen.line({{-7, -6}, {-7, -8}, {7, -8}, {7, -6}});
        pen.line({{0, -8}, {0, 8}});
        pen.line({{-3, 8}, {3, 8}});
        return;
    case Icon::LetterA:
        // The first two lines meet at both (5, 9) and (-9, 9) and together close the outer shape;
        // the third is the hole, a plain triangle because nothing is filled.
        pen.line({{-9, 9}, {-2, -9}, {2, -9}, {9, 9}, {5, 9}});
        pen.line({{5, 9}, {3.4f, 4.5f}, {-3.4f, 4.5f}, {-5, 9}, {-9, 9}});
        pen.line({{-2, 0.5f}, {0, -5}, {2, 0.5f}, {-2, 0.5f}});
        return;
    case Icon::PixelBlocks:
        // Blocks are 5 wide on a pitch of 6, which leaves gaps of 1; three on top and two below
        // the middle one form a T.
        pen.rect_filled({-8.5f, -8.5f}, {-3.5f, -3.5f});
        pen.rect_filled({-2.5f, -8.5f}, {2.5f, -3.5f});
        pen.rect_filled({3.5f, -8.5f}, {8.5f, -3.5f});
        pen.rect_filled({-2.5f, -2.5f}, {2.5f, 2.5f});
        pen.rect_filled({-2.5f, 3.5f}, {2.5f, 8.5f});
        return;
    case Icon::Landscape:
        pen.rect({-10, -8}, {10, 8}, 2);
        pen.line({{-10, 6}, {-4, -1}, {0, 3}, {3, 0}, {10, 6}});
        pen.circle({4.5f, -4}, 2);
        return;
    case Icon::Sliders:
        pen.line({{-10, -6}, {10, -6}});
        pen.circle_filled({-4, -6}, 2.5f);
        pen.line({{-10, 0}, {10, 0}});
        pen.circle_filled({4, 0}, 2.5f);
        pen.line({{-10, 6}, {10, 6}});
        pen.circle_filled({-1, 6}, 2.5f);
        return;
    case Icon::MoveArrows:
        pen.line({{-10, 0}, {10, 0}});
        pen.line({{0, -10}, {0, 10}});
        pen.line({{-7, -3}, {-10, 0}, {-7, 3}});
        pen.line({{7, -3}, {10, 0}, {7, 3}});
        pen.line({{-3, -7}, {0, -10}, {3, -7}});
        pen.line({{-3, 7}, {0, 10}, {3, 7}});
        return;
    case Icon::Gear:
        gear(pen);
        return;
    case Icon::QuestionMark: {
        // The sweep passes the left side and the top (270) to 410, the same direction as 50;
        // writing 50 instead would run it backwards through the bottom. The list is named because
        // the stem starts from its last point, about (2.9, -0.6).
        const std::vector<Point> hook = arc({0, -4}, 4.5, 4.5, 160, 410, 8);
        pen.line(hook);
        pen.line({hook.back(), {0, 1.5f}, {0, 3.5f}});
        pen.circle_filled({0, 7.5f}, 1.3f);
        return;
    }
    case Icon::SwapArrows:
        pen.line({{-8, -3}, {8, -3}});
        pen.line({{4, -7}, {8, -3}, {4, 1}});
        pen.line({{8, 4}, {-8, 4}});
        pen.line({{-4, 0}, {-8, 4}, {-4, 8}});
        return;
    case Icon::CircleArrow:
        // 300 degrees in 10 steps of 30, leaving open the 60 degrees about the top; the head sits
        // by the arc's start, about (3.5, -6.1).
        pen.line(arc({0, 0}, 7, 7, -60, 240, 10));
        pen.line({{3, -8}, {3.5f, -4}, {7.5f, -4.5f}});
        return;
    case Icon::FlipH:
        vertical_axis(pen);
        pen.line({{-3, -6}, {-3, 6}, {-9, -6}, {-3, -6}});
        pen.fill_outlined({{3, -6}, {3, 6}, {9, -6}});
        return;
    case Icon::FlipV:
        horizontal_axis(pen);
        pen.line({{-6, -3}, {6, -3}, {-6, -9}, {-6, -3}});
        pen.fill_outlined({{-6, 3}, {6, 3}, {-6, 9}});
        return;
    case Icon::TurnRight:
        // Starts at the bottom and goes clockwise by the left and the top to (6.5, 0), the tip of
        // the arrow head. TurnLeft sweeps from 90 down to -180 instead and ends at (-6.5, 0).
        pen.line(arc({0, 0}, 6.5, 6.5, 90, 360, 18));
        pen.line({{3, -3.5f}, {6.5f, 0}, {10, -3.5f}});
        return;
    case Icon::TurnLeft:
        pen.line(arc({0, 0}, 6.5, 6.5, 90, -180, 18));
        pen.line({{-3, -3.5f}, {-6.5f, 0}, {-10, -3.5f}});
        return;
    case Icon::MirrorH:
        vertical_axis(pen);
        // The left half runs from 270 down to 90, through 180, and the right half from -90 up to
        // 90, through 0, so each bulges away from the axis with its flat side open.
        pen.line(arc({-3, 0}, 5, 6, 270, 90, 8));
        pen.line(arc({3, 0}, 5, 6, -90, 90, 8));
        return;
    case Icon::MirrorV:
        horizontal_axis(pen);
        pen.line(arc({0, -3}, 6, 5, 180, 360, 8));
        pen.line(arc({0, 3}, 6, 5, 180, 0, 8));
        return;
    case Icon::FilledRect:
        pen.rect_filled({-8, -6}, {8, 6}, 1);
        return;
    case Icon::SkipStart:
        pen.line({{-7, -7}, {-7, 7}});
        pen.fill({{6, -7}, {-4, 0}, {6, 7}});
        return;
    case Icon::StepBack:
        pen.line({{4, -7}, {-6, 0}, {4, 7}, {4, -7}});
        pen.line({{8, -7}, {8, 7}});
        return;
    case Icon::Play:
        pen.fill({{-5, -8}, {8, 0}, {-5, 8}});
        return;
    case Icon::Pause:
        pen.rect_filled({-6, -7}, {-2, 7}, 1);
        pen.rect_filled({2, -7}, {6, 7}, 1);
        return;
    case Icon::StepForward:
        pen.line({{-4, -7}, {6, 0}, {-4, 7}, {-4, -7}});
        pen.line({{-8, -7}, {-8, 7}});
        return;
    case Icon::SkipEnd:
        pen.line({{7, -7}, {7, 7}});
        pen.fill({{-6, -7}, {4, 0}, {-6, 7}});
        return;
    case Icon::LoopArrows: {
        // concat() takes spans, so a single end point needs an array of its own. Each half is a
        // start point, 9 curve points round the corner and the arrow tip; the lower half is the
        // upper one with both signs reversed.
        const std::array<Point, 1> top_start{{{-8, 2}}};
        const std::array<Point, 1> top_end{{{7, -5}}};
        const std::array<Point, 1> bottom_start{{{8, -2}}};
        const std::array<Point, 1> bottom_end{{{-7, 5}}};
        pen.line(concat({top_start, quad({-8, -2}, {-8, -5}, {-5, -5}), top_end}));
        pen.line({{4, -8}, {7, -5}, {4, -2}});
        pen.line(concat({bottom_start, quad({8, 2}, {8, 5}, {5, 5}), bottom_end}));
        pen.line({{-4, 8}, {-7, 5}, {-4, 2}});
        return;
    }
    case Icon::Onion:
        pen.dashed({{-9, -9}, {3, -9}, {3, 3}, {-9, 3}, {-9, -9}}, 2.5f, 2.0f);
        pen.rect({-3, -3}, {9, 9}, 2);
        return;
    case Icon::Chevron:
        pen.line({{-3, -1.5f}, {0, 1.5f}, {3, -1.5f}});
        return;
    case Icon::Clock:
        pen.circle({0, 0}, 8.5f);
        pen.line({{0, -5}, {0, 0}, {4, 3}});
        return;
    case Icon::FramePlus:
        pen.rect({-9, -8}, {2, 7}, 2);
        pen.line({{6, -4}, {6, 4}});
        pen.line({{2, 0}, {10, 0}});
        return;
    case Icon::Copies:
        // The back sheet is drawn only where it shows: the line starts and ends on the front
        // sheet's edges, at x = -3 and y = -4.
        pen.line({{-3, 4}, {-8, 4}, {-8, -9}, {2, -9}, {2, -4}});
        pen.rect({-3, -4}, {7, 9}, 2);
        return;
    case Icon::Trash:
        pen.line({{-8, -5}, {8, -5}});
        pen.line({{-3, -5}, {-3, -8}, {3, -8}, {3, -5}});
        pen.line({{-6, -5}, {-5, 8}, {5, 8}, {6, -5}});
        pen.line({{-2, -1}, {-2, 5}});
        pen.line({{2, -1}, {2, 5}});
        return;
    case Icon::ArrowOutLeft:
        pen.rect({1, -7}, {9, 7}, 2);
        pen.line({{-3, 0}, {-10, 0}});
        pen.line({{-7, -3}, {-10, 0}, {-7, 3}});
        return;
    case Icon::ArrowOutRight:
        pen.rect({-9, -7}, {-1, 7}, 2);
        pen.line({{3, 0}, {10, 0}});
        pen.line({{7, -3}, {10, 0}, {7, 3}});
        return;
    case Icon::LayersPlus:
        pen.line({{-9, -2}, {-2, -6}, {5, -2}, {-2, 2}, {-9, -2}});
        pen.line({{-9, 3}, {-2, 7}, {5, 3}});
        pen.line({{7, -9}, {7, -3}});
        pen.line({{4, -6}, {10, -6}});
        return;
    case Icon::ArrowUp:
        pen.line({{0, 8}, {0, -8}});
        pen.line({{-5, -3}, {0, -8}, {5, -3}});
        return;
    case Icon::ArrowDown:
        pen.line({{0, -8}, {0, 8}});
        pen.line({{-5, 3}, {0, 8}, {5, 3}});
        return;
    case Icon::Eye:
        pen.line(eye_lens());
        pen.circle({0, 0}, 3);
        return;
    case Icon::EyeStruck:
        pen.line(eye_lens());
        pen.line({{-8, 8}, {8, -8}});
        return;
    case Icon::LockClosed:
        pen.rect_filled({-6, -1}, {6, 8}, 2);
        pen.line({{-3.5f, -1}, {-3.5f, -4}, {-2.5f, -6.6f}, {0, -8}, {2.5f, -6.6f}, {3.5f, -4}, {3.5f, -1}});
        return;
    case Icon::LockOpen:
        pen.rect({-6, -1}, {6, 8}, 2);
        // The shackle ends at y = -5 on the right, 4 above the body, where the closed lock's runs
        // on to y = -1.
        pen.line({{-3.5f, -1}, {-3.5f, -4}, {-2.5f, -6.6f}, {0, -8}, {2.5f, -6.6f}, {3.5f, -5}});
        return;
    case Icon::TwoCells:
        pen.rect({-9, -8}, {-1, 8}, 2);
        pen.rect({2, -4}, {10, 4}, 2);
        return;
    case Icon::DotRound:
        pen.circle_filled({0, 0}, 6);
        return;
    case Icon::DotSquare:
        pen.rect_filled({-5.5f, -5.5f}, {5.5f, 5.5f}, 1);
        return;
    case Icon::BarHorizontal:
        pen.rect_filled({-8, -2.5f}, {8, 2.5f}, 1);
        return;
    case Icon::BarVertical:
        pen.rect_filled({-2.5f, -8}, {2.5f, 8}, 1);
        return;
    case Icon::LineWidths:
        pen.segment({-8, -6}, {8, -6}, 1.0f);
        pen.segment({-8, -1}, {8, -1}, 2.5f);
        pen.segment({-8, 5}, {8, 5}, 4.5f);
        return;
    case Icon::GrowingDots:
        pen.circle_filled({-7.5f, 0}, 1);
        pen.circle_filled({-3, 0}, 1.6f);
        pen.circle_filled({1.5f, 0}, 2.3f);
        pen.circle_filled({6.5f, 0}, 3);
        return;
    case Icon::Target:
        pen.circle_filled({0, 0}, 2);
        pen.circle({0, 0}, 5);
        pen.circle({0, 0}, 8.5f);
        return;
    case Icon::ThreeDots:
        pen.circle_filled({-5, 0}, 1.6f);
        pen.circle_filled({0, 0}, 1.6f);
        pen.circle_filled({5, 0}, 1.6f);
        return;
    case Icon::Check:
        pen.line({{-7, 0}, {-2.5f, 5.5f}, {7.5f, -6}});
        return;
    case Icon::Cross:
        pen.line({{-6, -6}, {6, 6}});
        pen.line({{6, -6}, {-6, 6}});
        return;
    case Icon::ImportTray:
        pen.line({{0, -9}, {0, 4}});
        pen.line({{-4, 0}, {0, 4}, {4, 0}});
        pen.line({{-8, 2}, {-8, 8}, {8, 8}, {8, 2}});
        return;
    case Icon::Clipboard:
        pen.line({{-3.5f, -6.5f}, {-7, -6.5f}, {-7, 9}, {7, 9}, {7, -6.5f}, {3.5f, -6.5f}});
        pen.rect({-3.5f, -9}, {3.5f, -4.5f}, 1);
        pen.line({{-3.5f, 0}, {3.5f, 0}});
        pen.line({{-3.5f, 4}, {3.5f, 4}});
        return;
    case Icon::LettersAa:
        pen.line({{-9, 8}, {-4, -8}, {1, 8}});
        pen.line({{-7.2f, 2.5f}, {-0.8f, 2.5f}});
        pen.circle({5, 4.5f}, 3.2f);
        pen.line({{8.2f, 0.5f}, {8.2f, 8}});
        return;
    case Icon::PlusSign:
        pen.line({{-7, 0}, {7, 0}});
        pen.line({{0, -7}, {0, 7}});
        return;
    case Icon::Ban:
        pen.circle({0, 0}, 8);
        // 5.7 is about 8 / sqrt(2), so the bar ends on the ring.
        pen.line({{-5.7f, -5.7f}, {5.7f, 5.7f}});
        return;
    case Icon::Star:
        star(pen);
        return;
    case Icon::Shuffle:
        pen.line({{-8, -5}, {-4, -5}, {3, 5}, {8, 5}});
        pen.line({{-8, 5}, {-4, 5}, {3, -5}, {8, -5}});
        pen.line({{5, -8}, {8, -5}, {5, -2}});
        pen.line({{5, 2}, {8, 5}, {5, 8}});
        return;
    case Icon::HalfFilled:
        pen.rect_filled({-8, -7}, {0, 7}, 1);
        pen.rect({-8, -7}, {8, 7}, 1);
        pen.line({{0, -9}, {0, 9}});
        return;
    case Icon::PictureToText:
        pen.rect({-9, -5}, {-1.5f, 5}, 1);
        pen.line({{-9, 3}, {-6, -1}, {-3.5f, 1.5f}});
        pen.line({{0, 0}, {3, 0}});
        pen.line({{1.8f, -1.6f}, {3.4f, 0}, {1.8f, 1.6f}});
        pen.line({{4, 5}, {6.5f, -5}, {9, 5}});
        pen.line({{4.8f, 2}, {8.2f, 2}});
        return;
    }
    text::fail();
}

// Indexed by the enumerator's value, so the order must match Icon exactly. A surplus name does not
// compile, but a missing one would shift the names after it and leave a null pointer at the end.
constexpr std::array<const char*, icon_count> names{
    "Sheet",         "Folder",      "Floppy",      "ExportArrow",  "UndoArrow",     "RedoArrow",    "ZoomIn",
    "ZoomOut",       "GridLines",   "Checkerboard", "Pencil",      "Eraser",        "RoundedRect",  "BoxLines",
    "Oval",          "Bucket",      "GradientBar", "Eyedropper",   "Marquee",       "Lasso",        "Wand",
    "LetterT",       "LetterA",     "PixelBlocks", "Landscape",    "Sliders",       "MoveArrows",   "Gear",
    "QuestionMark",  "SwapArrows",  "CircleArrow", "FlipH",        "FlipV",         "TurnRight",    "TurnLeft",
    "MirrorH",       "MirrorV",     "FilledRect",  "SkipStart",    "StepBack",      "Play",         "Pause",
    "StepForward",   "SkipEnd",     "LoopArrows",  "Onion",        "Chevron",       "Clock",        "FramePlus",
    "Copies",        "Trash",       "ArrowOutLeft", "ArrowOutRight", "LayersPlus",  "ArrowUp",      "ArrowDown",
    "Eye",           "EyeStruck",   "LockClosed",  "LockOpen",     "TwoCells",      "DotRound",     "DotSquare",
    "BarHorizontal", "BarVertical", "LineWidths",  "GrowingDots",  "Target",        "ThreeDots",    "Check",
    "Cross",         "ImportTray",  "Clipboard",   "LettersAa",    "PlusSign",      "Ban",          "Star",
    "Shuffle",       "HalfFilled",  "PictureToText",
};

// The window icon's letter, 10 x 10 cells from the top: T is TEXT, A is
// ACCENT (the band across the letter), a dot is the plate.
constexpr std::array<std::string_view, 10> letter{
    "..TTTTTT..",
    ".TTTTTTTT.",
    "TTT....TTT",
    "TT......TT",
    "TT......TT",
    "AA......AA",
    "AA..AA..AA",
    "TTT..TTTT.",
    ".TTTTTTTT.",
    "..TTTT.TTT",
};

// row and column must be 0 to 9: neither index is checked here, and window_icon_at keeps them in
// range.
Rgba letter_cell(int row, int column) {
    switch (letter[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]) {
    case 'T': return TEXT;
    case 'A': return ACCENT;
    default: return BACKGROUND;
    }
}

Rgba window_icon_at(double x, double y) {
    // How far v lies outside 3 to 13, zero within. dd is then the squared distance to that inner
    // square, and limiting it rounds the corners: up to 3 is the whole icon, up to 2 the plate,
    // and the ring between is border. (0.5, 8) gives 6.25, border; (0.5, 0.5) gives 12.5,
    // transparent.
    auto d = [](double v) { return std::max({3.0 - v, v - 13.0, 0.0}); };
    const double dd = d(x) * d(x) + d(y) * d(y);
    if (dd > 9) return {0, 0, 0, 0};
    if (x >= 1 && x <= 15 && y >= 1 && y <= 15 && dd <= 4) {
        // The upper bound is open, as 13 would floor to index 10, past the last cell; 12.9 gives
        // 9.
        if (x >= 3 && x < 13 && y >= 3 && y < 13)
            return letter_cell(core::saturating_cast<int>(std::floor(y - 3)),
                               core::saturating_cast<int>(std::floor(x - 3)));
        return BACKGROUND;
    }
    return BORDER;
}

}  // namespace

// Checking before the cast keeps values without an enumerator out of Icon: 79 is PictureToText, 80
// gives none, and so does no_icon.
std::optional<Icon> icon_from_byte(std::uint8_t byte) {
    if (byte >= icon_count) return std::nullopt;
    return static_cast<Icon>(byte);
}

const char* icon_name(Icon icon) {
    const auto i = static_cast<std::size_t>(icon);
    // Guards the index, since an Icon can hold any byte value. The pointer returned is to a string
    // literal and needs no freeing.
    if (i >= icon_count) text::fail();
    return names[i];
}

ui::Rgba eraser_faded(ui::Rgba colour) {
    // The half turns truncation into rounding: 255 gives 89.25 + 0.5, so 89. Alpha fades with the
    // other channels, which keeps the colour premultiplied.
    auto fade = [](std::uint8_t v) {
        return core::saturating_cast<std::uint8_t>(static_cast<float>(v) * 0.35f + 0.5f);
    };
    return {fade(colour.r), fade(colour.g), fade(colour.b), fade(colour.a)};
}

void paint_icon(ui::Painter& painter, ui::Rect rect, Icon icon, ui::Rgba colour) {
    Pen pen(painter, rect.centre(), colour);
    draw(pen, icon, colour);
}

std::vector<std::uint8_t> window_icon_pixels(std::uint32_t side) {
    // Widening to size_t first keeps the product out of 32 bits where size_t is larger. A side of
    // 0 gives an empty list, and the divisions by side are not reached.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < side; ++i) {
        // Samples the pixel's centre: with side 32 the first row is y = 0.25, and each letter cell
        // covers 2 x 2 pixels. One sample per pixel leaves the edges unsmoothed.
        const double y = (i + 0.5) * 16.0 / side;
        for (std::uint32_t j = 0; j < side; ++j) {
            const double x = (j + 0.5) * 16.0 / side;
            const Rgba c = window_icon_at(x, y);
            pixels[at++] = c.r;
            pixels[at++] = c.g;
            pixels[at++] = c.b;
            pixels[at++] = c.a;
        }
    }
    return pixels;
}

}  // namespace quillmere::app
