/*
 * Paints what lies behind the drawing, either across one rectangle or into many small ones. Both
 * ways use the same two steps: the flat colour or checkerboard first, then the reference picture
 * if a placement is set. Texture coordinates come from screen positions, so a cell painted on its
 * own matches the large backdrop around it. The checkerboard texture must have been made before
 * painting; without it the flat colour shows.
 */
#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/widgets/style.hpp"

#include <algorithm>
#include <vector>

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;


// Written as negated comparisons so that a rectangle with a NaN edge counts as empty too.
bool is_empty(Rect r) { return !(r.max.x > r.min.x) || !(r.max.y > r.min.y); }

// Squares are aligned to the window, so they stay put while the drawing pans.
Point checker_uv(Point p) { return p * (1.0f / (2.0f * checker_square)); }

// The part of the picture inside r, as texture coordinates.
ui::Quad reference_quad(const ReferencePlacement& placement, Rect r) {
    // The picture needs a width and height above zero; callers ensure it by passing only a
    // non-empty r cut from placement.rect.
    const Rect& pic = placement.rect;
    const float w = pic.width();
    const float h = pic.height();
    auto uv = [&](Point p) {
        return Point{(p.x - pic.min.x) / w * placement.uv_extent.x, (p.y - pic.min.y) / h * placement.uv_extent.y};
    };
    return {r, uv(r.min), uv(r.max)};
}

}  // namespace

ui::TextureId checkerboard_texture(std::optional<ui::TextureId>& kept, ui::Textures& textures) {
    if (kept) return *kept;
    const std::uint8_t pixels[16]{22, 27, 34, 255, 28, 35, 44, 255, 28, 35, 44, 255, 22, 27, 34, 255};
    kept = textures.create(2, 2, pixels, checkerboard_options, "checkerboard");
    return *kept;
}

void paint_backdrop(const Backdrop& backdrop, ui::Painter& painter, Rect rect) {
    painter.rect(rect, 0.0f, backdrop_colour, std::nullopt);
    if (backdrop.transparency && backdrop.checkerboard) {
        // Cutting to the clip does not shift the pattern, because the coordinates follow from
        // window positions: x = 24 gives 1.5 wherever the rectangle starts.
        const Rect r = intersect(rect, painter.clip());
        if (!is_empty(r)) painter.image(*backdrop.checkerboard, r, checker_uv(r.min), checker_uv(r.max), WHITE);
    }
    if (backdrop.reference) paint_reference_picture(*backdrop.reference, painter, rect);
}

void paint_cell_backdrops(const Backdrop& backdrop, ui::Painter& painter, std::span<const Rect> rects) {
    if (rects.empty()) return;
    std::vector<ui::Quad> quads;
    quads.reserve(rects.size());
    const bool checker = backdrop.transparency && backdrop.checkerboard;
    // The flat fill samples no texture, so its coordinates can stay zero.
    for (const Rect& r : rects) quads.push_back(checker ? ui::Quad{r, checker_uv(r.min), checker_uv(r.max)}
                                                        : ui::Quad{r, {0, 0}, {0, 0}});
    if (checker) painter.quads(backdrop.checkerboard, quads, WHITE);
    else painter.quads(std::nullopt, quads, backdrop_colour);
    if (backdrop.reference) paint_reference_in_rects(*backdrop.reference, painter, rects);
}

void paint_reference_picture(const ReferencePlacement& placement, ui::Painter& painter, Rect clip) {
    const Rect r = intersect(intersect(intersect(placement.rect, placement.crop), clip), painter.clip());
    if (is_empty(r)) return;
    const ui::Quad q = reference_quad(placement, r);
    painter.image(placement.texture, r, q.uv_min, q.uv_max, placement.tint);
}

void paint_reference_in_rects(const ReferencePlacement& placement, ui::Painter& painter, std::span<const Rect> rects) {
    const Rect shown = intersect(intersect(placement.rect, placement.crop), painter.clip());
    std::vector<ui::Quad> quads;
    for (const Rect& q : rects) {
        const Rect r = intersect(q, shown);
        // Rectangles wholly outside the visible picture add no quad, and with none left nothing is
        // drawn.
        if (!is_empty(r)) quads.push_back(reference_quad(placement, r));
    }
    if (!quads.empty()) painter.quads(placement.texture, quads, placement.tint);
}

}  // namespace quillmere::app
