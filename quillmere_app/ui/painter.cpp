/*
 * Splits polylines into dashes for painters and supplies the base version of quads, which falls
 * back on the painter's own image and rect calls. Dashing keeps its phase across corners.
 */
#include "quillmere_app/ui/painter.hpp"

#include <cmath>

namespace quillmere::app::ui {

std::vector<std::vector<Point>> dash_polyline(std::span<const Point> points, float dash, float gap) {
    std::vector<std::vector<Point>> dashes;
    // Written as negated comparisons so that NaN lengths are turned away too. A zero gap is
    // allowed, a zero dash is not.
    if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return dashes;
    bool drawing = true;
    float left = dash;  // length left in the current dash or gap
    std::vector<Point> current{points[0]};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1];
        const Point b = points[i];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        float at = 0;  // distance from a already walked
        // With dash 4 and gap 2, a segment of length 10 yields 0 to 4 and 6 to 10. An end that
        // falls exactly on the segment's end is left to the next segment, hence the strict
        // comparison.
        while (length - at > left) {
            at += left;
            const Point p = a + (b - a) * (at / length);
            if (drawing) {
                if (!(current.back() == p)) current.push_back(p);
                dashes.push_back(std::move(current));
                current.clear();
            } else {
                current = {p};
            }
            drawing = !drawing;
            left = drawing ? dash : gap;
        }
        left -= length - at;
        if (drawing) current.push_back(b);
    }
    if (drawing && current.size() >= 2) dashes.push_back(std::move(current));
    return dashes;
}

void Painter::quads(std::optional<TextureId> texture, std::span<const Quad> quads, Rgba colour) {
    for (const Quad& q : quads) {
        if (texture) image(*texture, q.rect, q.uv_min, q.uv_max, colour);
        else rect(q.rect, 0.0f, colour, std::nullopt);
    }
}

}  // namespace quillmere::app::ui
