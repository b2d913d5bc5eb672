/*
 * Turns painter calls into ImGui draw list geometry, converting each colour to ImGui's
 * straight-alpha form on the way. Paths and ellipses share one fill and stroke helper, circles are
 * ellipses with equal radii, and rectangles go through the list's own path. Batches of quads are
 * written straight into reserved vertex and index space. Where a shape has both, the fill goes in
 * before the stroke so that the stroke lies on top.
 */
#include "quillmere_app/ui/imgui_painter.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillmere::app::ui {
namespace {

ImVec2 im(Point p) { return {p.x, p.y}; }

// Four vertices each, within the 65,536 a 16-bit index reaches.
constexpr std::size_t quads_per_reserve = (std::size_t{1} << 16) / 4 - 1;

// A fill needs a closed outline of at least three points and a stroke at least two; whatever falls
// short is skipped silently. The fill is ImGui's convex one, so a concave outline would not fill
// correctly.
void fill_and_stroke(ImDrawList* list, std::span<const Point> points, bool closed, std::optional<Rgba> fill,
                     std::optional<Stroke> stroke) {
    if (points.empty()) return;
    std::vector<ImVec2> v;
    v.reserve(points.size());
    for (Point p : points) v.push_back(im(p));
    const int n = static_cast<int>(v.size());
    if (fill && closed && n >= 3) list->AddConvexPolyFilled(v.data(), n, to_imgui_colour(*fill));
    if (stroke && n >= 2)
        list->AddPolyline(v.data(), n, to_imgui_colour(stroke->colour), closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                          stroke->width);
}

}  // namespace

DrawListPainter::DrawListPainter(ImDrawList* list, ImFont* font, float font_size)
    : list_(list), font_(font), font_size_(font_size) {}

// Needs a current ImGui window. Font and size are read once here, so a font pushed later does not
// change this painter.
DrawListPainter DrawListPainter::for_window() {
    return DrawListPainter(ImGui::GetWindowDrawList(), ImGui::GetFont(), ImGui::GetFontSize());
}

void DrawListPainter::path(std::span<const Point> points, bool closed, std::optional<Rgba> fill,
                           std::optional<Stroke> stroke) {
    fill_and_stroke(list_, points, closed, fill, stroke);
}

void DrawListPainter::line(Point a, Point b, Stroke stroke) {
    list_->AddLine(im(a), im(b), to_imgui_colour(stroke.colour), stroke.width);
}

// PathRect and PathArcTo rather than AddRect and AddCircle: those move the
// outline half a pixel inwards, and strokes here are centred on the shape.
void DrawListPainter::rect(Rect r, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
    if (fill) {
        list_->PathRect(im(r.min), im(r.max), radius, ImDrawFlags_RoundCornersAll);
        // Filling clears the list's path, so the stroke below has to build the rectangle again.
        list_->PathFillConvex(to_imgui_colour(*fill));
    }
    if (stroke) {
        list_->PathRect(im(r.min), im(r.max), radius, ImDrawFlags_RoundCornersAll);
        list_->PathStroke(to_imgui_colour(stroke->colour), ImDrawFlags_Closed, stroke->width);
    }
}

void DrawListPainter::circle(Point centre, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
    ellipse(centre, radius, radius, fill, stroke);
}

void DrawListPainter::ellipse(Point centre, float radius_x, float radius_y, std::optional<Rgba> fill,
                              std::optional<Stroke> stroke) {
    // The larger radius sets the count, so the long side of a flat ellipse stays smooth. The clamp
    // keeps small shapes at 12 points or more and huge ones at 512 or fewer.
    const int segments = std::clamp(list_->_CalcCircleAutoSegmentCount(std::max(radius_x, radius_y)), 12, 512);
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        // The last point stops one step short of the first, and closing the outline joins them: 12
        // segments run from 0 to 330 degrees.
        const double t = 2.0 * std::numbers::pi * i / segments;
        points.push_back({centre.x + radius_x * static_cast<float>(std::cos(t)),
                          centre.y + radius_y * static_cast<float>(std::sin(t))});
    }
    fill_and_stroke(list_, points, true, fill, stroke);
}

void DrawListPainter::dashed_polyline(std::span<const Point> points, float dash, float gap, Stroke stroke) {
    // Each dash is stroked as a separate polyline, so nothing joins it to the next across the gap.
    for (const std::vector<Point>& stretch : dash_polyline(points, dash, gap)) polyline(stretch, stroke);
}

void DrawListPainter::text(Point top_left, std::string_view text, Rgba colour) {
    // A string_view need not end in a zero byte, so the end is passed explicitly.
    list_->AddText(font_, font_size_, im(top_left), to_imgui_colour(colour), text.data(), text.data() + text.size());
}

Point DrawListPainter::text_size(std::string_view text) const {
    // No width limit and no wrapping, with the same font and size as text(), so the measure
    // matches what is drawn.
    const ImVec2 size = font_->CalcTextSizeA(font_size_, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {size.x, size.y};
}

void DrawListPainter::image(TextureId texture, Rect rect, Point uv_min, Point uv_max, Rgba tint) {
    // The OpenGL backend takes the texture name as ImGui's texture id.
    list_->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.value)), im(rect.min),
                    im(rect.max), im(uv_min), im(uv_max), to_imgui_colour(tint));
}

void DrawListPainter::quads(std::optional<TextureId> texture, std::span<const Quad> quads, Rgba colour) {
    if (quads.empty()) return;
    // Without a texture the quads sample the font atlas's white texel.
    const ImTextureID id = texture ? reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->value))
                                   : ImGui::GetIO().Fonts->TexID;
    // Both corners of an untextured quad get this one coordinate, so the vertex colour comes
    // through unchanged.
    const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
    const ImU32 c = to_imgui_colour(colour);
    // Must come before reserving: a texture change can start a new draw command, and reserved
    // indices are counted on the current one.
    list_->PushTextureID(id);
    // Reserved a 16-bit index range at most at a time: past it the list
    // starts its indices again at a vertex offset.
    for (std::size_t first = 0; first < quads.size(); first += quads_per_reserve) {
        // 40,000 quads go in as 16,383, 16,383 and 7,234.
        const std::span<const Quad> part = quads.subspan(first, std::min(quads_per_reserve, quads.size() - first));
        const auto n = static_cast<int>(part.size());
        // Each PrimRectUV call writes exactly six indices and four vertices, so the loop must make
        // n calls to fill what is reserved.
        list_->PrimReserve(6 * n, 4 * n);
        for (const Quad& q : part) {
            const ImVec2 uv0 = texture ? im(q.uv_min) : white;
            const ImVec2 uv1 = texture ? im(q.uv_max) : white;
            list_->PrimRectUV(im(q.rect.min), im(q.rect.max), uv0, uv1, c);
        }
    }
    // Puts back the previous texture for whatever is drawn next.
    list_->PopTextureID();
}

Rect DrawListPainter::clip() const {
    // This is the innermost clip rectangle on the list's stack, so it changes as clips are pushed
    // and popped.
    const ImVec2 min = list_->GetClipRectMin();
    const ImVec2 max = list_->GetClipRectMax();
    return {{min.x, min.y}, {max.x, max.y}};
}

}  // namespace quillmere::app::ui
