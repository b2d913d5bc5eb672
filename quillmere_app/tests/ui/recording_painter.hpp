/*
 * Splits what is painted over two public lists: `calls` holds shapes, text and images as one
 * variant, and `meshes` holds the quads. Each mesh notes how many calls came before it, which is
 * what lets a reader merge the two lists in paint order. Neither list is emptied by the painter,
 * so a test that reuses one must clear both together. The clip and the text measure are fixed
 * answers that a test can choose, so layout needs no font or window.
 */
#pragma once
// A painter that keeps every call as plain data, for tests and for checking
// what a widget would draw without a window.
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app::ui {

// This and the other call structs are filled by position in braces, so swapping two fields of one
// type would still compile and record the wrong values.
struct PathCall {
    std::vector<Point> points;
    bool closed = false;
    // Empty when the caller asked for no fill; the same goes for `stroke`.
    std::optional<Rgba> fill;
    std::optional<Stroke> stroke;
};
struct LineCall {
    Point a;
    Point b;
    Stroke stroke;
};
struct RectCall {
    Rect rect;
    float radius = 0;
    std::optional<Rgba> fill;
    std::optional<Stroke> stroke;
};
struct CircleCall {
    Point centre;
    float radius = 0;
    std::optional<Rgba> fill;
    std::optional<Stroke> stroke;
};
struct EllipseCall {
    Point centre;
    float radius_x = 0;
    float radius_y = 0;
    std::optional<Rgba> fill;
    std::optional<Stroke> stroke;
};
struct DashedCall {
    std::vector<Point> points;
    float dash = 0;
    float gap = 0;
    Stroke stroke;
};
struct TextCall {
    Point top_left;
    std::string text;
    Rgba colour;
};
struct ImageCall {
    TextureId texture;
    Rect rect;
    Point uv_min;
    Point uv_max;
    Rgba tint;
};

using PaintCall = std::variant<PathCall, LineCall, RectCall, CircleCall, EllipseCall, DashedCall, TextCall, ImageCall>;

// A mesh of quads; kept beside the calls, after the first `after` of them.
struct QuadsCall {
    std::optional<TextureId> texture;
    std::vector<Quad> quads;
    Rgba colour;
    // A mesh made after two calls holds 2 and lies between calls[1] and calls[2]; meshes with
    // equal numbers are in the order of `meshes`.
    std::size_t after = 0;
};

class RecordingPainter final : public Painter {
public:
    // Text is measured as `glyph` points per byte on one line.
    explicit RecordingPainter(Point glyph = {7, 15}) : glyph_(glyph) {}

    void path(std::span<const Point> points, bool closed, std::optional<Rgba> fill,
              std::optional<Stroke> stroke) override;
    void line(Point a, Point b, Stroke stroke) override;
    void rect(Rect rect, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) override;
    void circle(Point centre, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) override;
    void ellipse(Point centre, float radius_x, float radius_y, std::optional<Rgba> fill,
                 std::optional<Stroke> stroke) override;
    void dashed_polyline(std::span<const Point> points, float dash, float gap, Stroke stroke) override;
    void text(Point top_left, std::string_view text, Rgba colour) override;
    Point text_size(std::string_view text) const override;
    void image(TextureId texture, Rect rect, Point uv_min, Point uv_max, Rgba tint) override;
    Rect clip() const override { return clip_rect; }
    // Adds nothing to `calls`, so tests that count or index the calls are not shifted by a mesh.
    void quads(std::optional<TextureId> texture, std::span<const Quad> quads, Rgba colour) override {
        meshes.push_back(QuadsCall{texture, {quads.begin(), quads.end()}, colour, calls.size()});
    }

    std::vector<PaintCall> calls;
    std::vector<QuadsCall> meshes;
    // Wide enough by default to hold any ordinary layout; a test may narrow it before painting. It
    // is only reported, and calls outside it are recorded all the same.
    Rect clip_rect{{-1e9f, -1e9f}, {1e9f, 1e9f}};

private:
    Point glyph_;
};

}  // namespace quillmere::app::ui
