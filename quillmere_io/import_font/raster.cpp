/*
 * Turns outlines into signed area, one straight edge at a time. draw_quad and draw_cubic split a
 * curve into chords and pass them to draw_line, the one method that writes to the shared buffer
 * acc_. An edge adds to the cells of the rows it crosses, with the sign of its direction, so an
 * outline has to be closed for the sums to return to zero at a row's end. Drawing adds up, so
 * edges may come in any order; the caller reads accumulation() once all of them are in.
 */
#include "quillmere_io/import_font/raster.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere::io {
namespace {

RasterPoint lerp(float t, RasterPoint a, RasterPoint b) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// Segments for a curve whose second difference has this squared size:
// enough that the chords stay within a fraction of a pixel.
int segments_for(float deviation_squared) {
    // The negated test also sends NaN to a single segment, which draw_line then drops as not
    // finite. Worked case: 30 gives 3 * 30 = 90, a fourth root of about 3.08, so 4 segments. An
    // infinite input ends at the cap of 1024.
    if (!(deviation_squared >= 0.333f)) return 1;
    const float n = 1.0f + std::floor(std::sqrt(std::sqrt(3.0f * deviation_squared)));
    return static_cast<int>(std::min(n, 1024.0f));
}

}  // namespace

CoverageRaster::CoverageRaster(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), acc_(static_cast<std::size_t>(width) * height + 2, 0.0f) {}

// Leaves out the two spill cells at the end of acc_, which belong to no pixel.
std::span<const float> CoverageRaster::accumulation() const {
    return std::span<const float>(acc_).first(static_cast<std::size_t>(width_) * height_);
}

void CoverageRaster::draw_line(RasterPoint p0, RasterPoint p1) {
    // A horizontal edge covers no height and so adds no area; leaving here also keeps the slope
    // below from dividing by zero.
    if (width_ == 0 || height_ == 0 || p0.y == p1.y) return;
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y)) return;
    float dir = 1.0f;
    if (p0.y > p1.y) {
        std::swap(p0, p1);
        dir = -1.0f;
    }
    const auto h = static_cast<float>(height_);
    const auto w = static_cast<float>(width_);
    if (p1.y <= 0.0f || p0.y >= h) return;
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    const float y_top = std::max(p0.y, 0.0f);
    const float y_bottom = std::min(p1.y, h);
    // Moves x along the edge to where it enters the raster, as the part above row 0 is cut off.
    float x = p0.x + (y_top - p0.y) * dxdy;
    const auto first_row = static_cast<std::size_t>(y_top);
    const auto end_row = static_cast<std::size_t>(std::ceil(y_bottom));
    for (std::size_t row = first_row; row < end_row; ++row) {
        const auto row_top = static_cast<float>(row);
        const float dy = std::min(row_top + 1.0f, y_bottom) - std::max(row_top, y_top);
        const float x_next = x + dxdy * dy;
        const float d = dy * dir;
        // Area left of the raster lands on its first column; area right of
        // it past the row's end, where the running sum cancels it.
        const float a = std::clamp(x, 0.0f, w);
        // The clamp applies to a and b alone; x itself goes on unclamped, so an edge that starts
        // outside can come back in at the right place.
        const float b = std::clamp(x_next, 0.0f, w);
        const float x0 = std::min(a, b);
        const float x1 = std::max(a, b);
        const float x0_floor = std::floor(x0);
        const float x1_ceil = std::ceil(x1);
        const auto x0i = static_cast<std::size_t>(x0_floor);
        const auto x1i = static_cast<std::size_t>(x1_ceil);
        float* line = acc_.data() + row * width_;
        // The edge stays within one pixel column in this row. From 2.25 to 2.75 with d = 1, mid is
        // 0.5: cell 2 gets 0.5 and cell 3 the other 0.5, so the running sum is 1 from there on.
        if (x1i <= x0i + 1) {
            const float mid = 0.5f * (a + b) - x0_floor;
            line[x0i] += d - d * mid;
            line[x0i + 1] += d * mid;
        } else {
            // The edge crosses several columns; the shares again add up to d. From 0 to 2 with d =
            // 1: s = 0.5, a0 = am = 0.25, and the cells get 0.25, 0.5 and 0.25.
            const float s = 1.0f / (x1 - x0);
            const float x0f = x0 - x0_floor;
            const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const float x1f = x1 - x1_ceil + 1.0f;
            const float am = 0.5f * s * x1f * x1f;
            line[x0i] += d * a0;
            if (x1i == x0i + 2) {
                line[x0i + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - x0f);
                line[x0i + 1] += d * (a1 - a0);
                for (std::size_t xi = x0i + 2; xi + 1 < x1i; ++xi) line[xi] += d * s;
                const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
                line[x1i - 1] += d * (1.0f - a2 - am);
            }
            line[x1i] += d * am;
        }
        x = x_next;
    }
}

void CoverageRaster::draw_quad(RasterPoint p0, RasterPoint p1, RasterPoint p2) {
    const float dx = p0.x - 2.0f * p1.x + p2.x;
    const float dy = p0.y - 2.0f * p1.y + p2.y;
    const int n = segments_for(dx * dx + dy * dy);
    RasterPoint previous = p0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // The last point is p2 itself, not a rounded lerp, so that the next curve starts exactly
        // where this one ends and the outline stays closed.
        const RasterPoint next = i == n ? p2 : lerp(t, lerp(t, p0, p1), lerp(t, p1, p2));
        draw_line(previous, next);
        previous = next;
    }
}

void CoverageRaster::draw_cubic(RasterPoint p0, RasterPoint p1, RasterPoint p2, RasterPoint p3) {
    const float ax = p0.x - 2.0f * p1.x + p2.x, ay = p0.y - 2.0f * p1.y + p2.y;
    const float bx = p1.x - 2.0f * p2.x + p3.x, by = p1.y - 2.0f * p2.y + p3.y;
    // A cubic bends up to one and a half times as much as its control polygon's second difference.
    const float deviation = 2.25f * std::max(ax * ax + ay * ay, bx * bx + by * by);
    const int n = segments_for(deviation);
    RasterPoint previous = p0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        RasterPoint next = p3;
        if (i < n) {
            const RasterPoint q0 = lerp(t, p0, p1), q1 = lerp(t, p1, p2), q2 = lerp(t, p2, p3);
            next = lerp(t, lerp(t, q0, q1), lerp(t, q1, q2));
        }
        draw_line(previous, next);
        previous = next;
    }
}

}  // namespace quillmere::io
