#pragma once
// The painter every widget and icon draws through: shapes in points (x to the
// right, y downward) with premultiplied RGBA colours. Strokes are centred on
// their path. One implementation paints into ImGui, another records the calls.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/texture.hpp"

namespace quillmere::app::ui {

struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(Point a, float k) { return {a.x * k, a.y * k}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    Point min;
    Point max;

    static Rect from_size(Point min, Point size) { return {min, min + size}; }
    Point centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rectangles; empty (max below min) when they miss.
inline Rect intersect(Rect a, Rect b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

struct Stroke {
    float width = 0;
    Rgba colour;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

// One rectangle of a mesh with the part of its texture it shows.
struct Quad {
    Rect rect;
    Point uv_min;
    Point uv_max;
    friend bool operator==(const Quad&, const Quad&) = default;
};

class Painter {
public:
    virtual ~Painter() = default;

    // A polyline through the points; closed joins the last point to the first.
    // A fill needs a closed, convex outline.
    virtual void path(std::span<const Point> points, bool closed, std::optional<Rgba> fill,
                      std::optional<Stroke> stroke) = 0;
    virtual void line(Point a, Point b, Stroke stroke) = 0;
    virtual void rect(Rect rect, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) = 0;
    virtual void circle(Point centre, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) = 0;
    virtual void ellipse(Point centre, float radius_x, float radius_y, std::optional<Rgba> fill,
                         std::optional<Stroke> stroke) = 0;
    // Dashes of `dash` points with gaps of `gap` points along the polyline,
    // starting with a dash at its first point; a dash may turn a corner.
    virtual void dashed_polyline(std::span<const Point> points, float dash, float gap, Stroke stroke) = 0;
    // One line of text in the painter's text style, its top-left at `top_left`.
    virtual void text(Point top_left, std::string_view text, Rgba colour) = 0;
    virtual Point text_size(std::string_view text) const = 0;
    // The texture's part from uv_min to uv_max stretched over the rectangle,
    // multiplied by the tint.
    virtual void image(TextureId texture, Rect rect, Point uv_min, Point uv_max, Rgba tint) = 0;
    // The rectangle that painting is clipped to.
    virtual Rect clip() const = 0;
    // Many rectangles as one mesh in one colour: the texture's parts, or
    // without a texture the plain colour. This default paints them one by one.
    virtual void quads(std::optional<TextureId> texture, std::span<const Quad> quads, Rgba colour);

    void polyline(std::span<const Point> points, Stroke stroke) { path(points, false, std::nullopt, stroke); }
};

// The dashes of a dashed polyline, each a polyline of its own.
std::vector<std::vector<Point>> dash_polyline(std::span<const Point> points, float dash, float gap);

}  // namespace quillmere::app::ui
