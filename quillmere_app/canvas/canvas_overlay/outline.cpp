/*
 * Paints the selection's outline as a solid one-point band with moving dashes on it. A selection
 * without a mask gets four bands round its rectangle; a masked one has its edges cut into
 * segments, cached relative to the region's own corner and placed on the canvas only when painted.
 * A table of line starts finds the segments near the clip, and when there are too many the plain
 * rectangle is painted instead. Dashes are gathered in one mesh and drawn after the bands, with a
 * phase taken from the clock.
 */
#include "quillmere_app/canvas/canvas_overlay/outline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// Shared edges count as touching.
bool touches(Rect a, Rect b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

// fmod keeps the sign of its argument, so a negative remainder is moved up by one period: -3 gives
// 5.
float positive_mod8(float v) {
    float m = std::fmod(v, 8.0f);
    if (m < 0.0f) m += 8.0f;
    return m;
}

// The region's own cell, the region placed at (0, 0).
bool inside(const core::Region& region, std::int64_t x, std::int64_t y) {
    // Tested in 64 bits, so neighbours at -1 or just past the far edge count as outside before the
    // values are narrowed.
    if (x < 0 || y < 0 || x >= std::int64_t{region.width} || y >= std::int64_t{region.height}) return false;
    return core::region_contains(region, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

OutlineSegments indexed(std::vector<OutlineSegment> segments, std::uint32_t last_line) {
    OutlineSegments out;
    out.runs.reserve(segments.size());
    for (const OutlineSegment& s : segments)
        out.runs.push_back(OutlineRun{static_cast<std::uint32_t>(s.line), s.start, s.end});
    out.segments = std::move(segments);
    out.line_starts = outline_line_starts(out.runs, 0, last_line + 1);
    return out;
}

// The same mask, or none on both sides, is settled without looking at the contents; these are
// compared only when both exist.
bool same_mask(const core::RegionMask& a, const core::RegionMask& b) {
    if (a == b) return true;
    return a && b && *a == *b;
}

// Rounds to a multiple of 1 / ppp: at ppp 2, 10.3 becomes round(20.6) / 2 = 10.5.
float snap(float v, float ppp) { return std::round(v * ppp) / ppp; }

std::int64_t cells_floor(float v) { return core::saturating_cast<std::int64_t>(std::floor(v)); }
std::int64_t cells_ceil(float v) { return core::saturating_cast<std::int64_t>(std::ceil(v)); }

// Clamps to 0 up to top: with top 9, -3 gives 0 and 12 gives 9.
std::uint32_t held(std::int64_t v, std::uint32_t top) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, std::int64_t{top}));
}

// Turns the region's own cells into points: cw and ch are the size of a cell, ox and oy the
// region's corner on the canvas after the layer offset.
struct Placement {
    Rect doc;
    float cw = 1;
    float ch = 1;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    float ppp = 1;
};

// The band is one point thick and lies on the outer side of its line: above or left when the cell
// before the line is outside, below or right otherwise.
Rect band_of(const OutlineSegment& s, const Placement& p) {
    const float line = static_cast<float>(std::int64_t{s.line} + (s.horizontal ? p.oy : p.ox));
    if (s.horizontal) {
        const float y = snap(p.doc.min.y + line * p.ch, p.ppp);
        const float top = s.outside_before ? y - 1.0f : y;
        float left = snap(p.doc.min.x + static_cast<float>(std::int64_t{s.start} + p.ox) * p.cw, p.ppp);
        float right = snap(p.doc.min.x + static_cast<float>(std::int64_t{s.end} + p.ox) * p.cw, p.ppp);
        // Horizontal bands reach one point further at free corners and fill the corner there;
        // vertical ones do not, so the corner is not painted twice. This comes after snapping, so
        // segments that meet share the same edge.
        if (s.start_corner) left -= 1.0f;
        if (s.end_corner) right += 1.0f;
        return {{left, top}, {right, top + 1.0f}};
    }
    const float x = snap(p.doc.min.x + line * p.cw, p.ppp);
    const float left = s.outside_before ? x - 1.0f : x;
    const float top = snap(p.doc.min.y + static_cast<float>(std::int64_t{s.start} + p.oy) * p.ch, p.ppp);
    const float bottom = snap(p.doc.min.y + static_cast<float>(std::int64_t{s.end} + p.oy) * p.ch, p.ppp);
    return {{left, top}, {left + 1.0f, bottom}};
}

// The region's place is not compared, since the segments do not depend on it, so moving a
// selection alone does not call for a new outline. The reference points into the cache and holds
// until the cache is next replaced.
const OutlineCache& cached_outline(std::optional<OutlineCache>& cache, const core::Region& region,
                                   std::uint64_t revision) {
    if (cache && cache->revision == revision && cache->width == region.width && cache->height == region.height &&
        same_mask(cache->mask, region.mask))
        return *cache;
    // The corner is set to (0, 0) because inside tests against a region that starts there.
    core::Region local = region;
    local.x = 0;
    local.y = 0;
    BuiltOutline built = outline_segments(local);
    cache = OutlineCache{indexed(std::move(built.horizontal), region.height),
                         indexed(std::move(built.vertical), region.width), revision, region.width, region.height,
                         region.mask};
    return *cache;
}

// The segments of lines [lo, hi) that overlap [from, to).
template <class Visit>
void visible_segments(const OutlineSegments& s, std::uint32_t lo, std::uint32_t hi, std::uint32_t from,
                      std::uint32_t to, Visit&& visit) {
    for (std::uint32_t line = lo; line < hi; ++line) {
        const auto found = outline_run_at(s.runs, s.line_starts, line, from, to);
        // The runs found are a slice of s.runs, so the distance from its start is also the index
        // of the matching segment.
        const auto first = static_cast<std::size_t>(found.data() - s.runs.data());
        for (std::size_t i = 0; i < found.size(); ++i) visit(s.segments[first + i]);
    }
}

}  // namespace

std::vector<std::size_t> outline_line_starts(std::span<const OutlineRun> runs, std::uint32_t first_line,
                                             std::uint32_t last_line) {
    std::vector<std::size_t> starts;
    for (std::uint64_t y = first_line; y <= last_line; ++y) {
        auto it = std::partition_point(runs.begin(), runs.end(), [&](const OutlineRun& r) { return r.line < y; });
        starts.push_back(static_cast<std::size_t>(it - runs.begin()));
    }
    return starts;
}

std::span<const OutlineRun> outline_run_at(std::span<const OutlineRun> runs, std::span<const std::size_t> line_starts,
                                           std::size_t k, std::uint32_t x0, std::uint32_t x1) {
    if (k + 1 >= line_starts.size() || line_starts[k] > line_starts[k + 1] || line_starts[k + 1] > runs.size())
        text::fail("an outline line lies inside its run table");
    const auto slice = runs.subspan(line_starts[k], line_starts[k + 1] - line_starts[k]);
    const auto a = static_cast<std::size_t>(
        std::partition_point(slice.begin(), slice.end(), [&](const OutlineRun& r) { return r.end <= x0; }) -
        slice.begin());
    const auto b = static_cast<std::size_t>(
        std::partition_point(slice.begin(), slice.end(), [&](const OutlineRun& r) { return r.start < x1; }) -
        slice.begin());
    // With x1 below x0, b can come out smaller than a; the larger of the two keeps the length at 0
    // instead of wrapping.
    return slice.subspan(a, std::max(a, b) - a);
}

BuiltOutline outline_segments(const core::Region& region) {
    BuiltOutline out;
    for (const core::OutlineEdge& edge : core::region_outline(region)) {
        if (edge.start >= edge.end) continue;
        const bool horizontal = edge.kind == core::OutlineKind::Horizontal;
        const std::int64_t line = edge.line;
        // The inside state of the cell before the line at position p.
        const auto before = [&](std::int64_t p) {
            return horizontal ? inside(region, p, line - 1) : inside(region, line - 1, p);
        };
        std::uint32_t s = edge.start;
        while (s < edge.end) {
            const bool b = before(s);
            std::uint32_t e = s + 1;
            while (e < edge.end && before(e) == b) ++e;
            OutlineSegment seg;
            seg.line = static_cast<std::int32_t>(edge.line);
            seg.start = s;
            seg.end = e;
            seg.horizontal = horizontal ? 1 : 0;
            seg.outside_before = b ? 0 : 1;
            if (horizontal) {
                // Signed, so the cell before position 0 is -1 and counts as outside. An end is a
                // free corner when the cells beyond it on both sides of the line are outside.
                const std::int64_t sx = std::int64_t{s} - 1;
                seg.start_corner = !inside(region, sx, line - 1) && !inside(region, sx, line) ? 1 : 0;
                seg.end_corner = !inside(region, e, line - 1) && !inside(region, e, line) ? 1 : 0;
                out.horizontal.push_back(seg);
            } else {
                out.vertical.push_back(seg);
            }
            s = e;
        }
    }
    return out;
}

// Without an animation time the dashes stand still and no repaint is asked for. Otherwise they
// move 16 points a second, two periods of 8: at 0.25 seconds the phase is 4.
float outline_dash_phase(DashClock& clock) {
    if (!(clock.animation_time > 0.0f)) return 0.0f;
    clock.repaint_asked = true;
    return positive_mod8(static_cast<float>(clock.seconds) * 16.0f);
}

// Dashes are 4 points long in every 8 and are placed by absolute position, not from the band's
// start, so cutting a band at the clip or into segments does not shift them. For a band from 10 at
// phase 0 the first dash runs from 8 to 12 and is cut to 10 to 12; the next starts at 16.
void push_band_dashes(DashMesh& mesh, Rect band, float phase) {
    if (!(band.min.x < band.max.x) || !(band.min.y < band.max.y)) return;
    const bool across = band.width() >= band.height();
    const float a = across ? band.min.x : band.min.y;
    const float b = across ? band.max.x : band.max.y;
    for (float l = a - positive_mod8(phase + a); l < b; l += 8.0f) {
        const float from = std::max(l, a);
        const float to = std::min(l + 4.0f, b);
        // The first dash can end before the band begins: from 14 at phase 0 it would run from 8 to
        // 12, so nothing of it is left.
        if (!(from < to)) continue;
        const Rect dash = across ? Rect{{from, band.min.y}, {to, band.max.y}} : Rect{{band.min.x, from}, {band.max.x, to}};
        mesh.push_back(ui::Quad{dash, {0, 0}, {0, 0}});
    }
}

void add_dash_mesh(ui::Painter& painter, const DashMesh& mesh) {
    if (!mesh.empty()) painter.quads(std::nullopt, mesh, outline_dash_colour);
}

void paint_rect_outline(ui::Painter& painter, Rect r, DashClock& clock) {
    // A one-point stroke centred half a point outside the rectangle.
    painter.rect({{r.min.x - 0.5f, r.min.y - 0.5f}, {r.max.x + 0.5f, r.max.y + 0.5f}}, 0.0f, std::nullopt,
                 ui::Stroke{1.0f, outline_band_colour});
    const float phase = outline_dash_phase(clock);
    const Rect clip = painter.clip();
    DashMesh mesh;
    const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    // The top and bottom bands take in the corners and the side bands stop between them, so no
    // corner is dashed twice.
    for (const Rect band : {Rect{{x0 - 1, y0 - 1}, {x1 + 1, y0}}, Rect{{x0 - 1, y1}, {x1 + 1, y1 + 1}},
                            Rect{{x0 - 1, y0}, {x0, y1}}, Rect{{x1, y0}, {x1 + 1, y1}}})
        push_band_dashes(mesh, intersect(band, clip), phase);
    add_dash_mesh(painter, mesh);
}

void paint_selection_outline(ui::Painter& painter, Rect doc, const core::Session& session,
                             std::optional<OutlineCache>& cache, float ppp, DashClock& clock) {
    const std::optional<core::Region> r = core::selection_bounds(session);
    if (!r) return;
    const core::CellOffset offset = core::layer_offset(session);
    Placement p;
    p.doc = doc;
    p.cw = doc.width() / static_cast<float>(session.document.width);
    p.ch = doc.height() / static_cast<float>(session.document.height);
    p.ox = core::saturating_add(r->x, offset.dx);
    p.oy = core::saturating_add(r->y, offset.dy);
    p.ppp = ppp;
    const Point origin{doc.min.x + static_cast<float>(p.ox) * p.cw, doc.min.y + static_cast<float>(p.oy) * p.ch};
    const Rect bounds{origin, {origin.x + static_cast<float>(r->width) * p.cw,
                               origin.y + static_cast<float>(r->height) * p.ch}};
    // No mask means the whole rectangle is selected, so neither segments nor the cache are needed.
    if (!r->mask) {
        paint_rect_outline(painter, bounds, clock);
        return;
    }
    const OutlineCache& outline = cached_outline(cache, *r, session.revision);

    const Rect clip = painter.clip();
    // Bands lie up to a point outside their line and are moved by snapping, so the search is
    // widened by two points, in cells, and one cell more: 2 cells when a cell is 8 points wide, 5
    // when it is half a point.
    const std::int64_t mx = cells_ceil(2.0f / p.cw) + 1;
    const std::int64_t my = cells_ceil(2.0f / p.ch) + 1;
    const std::int64_t c0 = cells_floor((clip.min.x - doc.min.x) / p.cw);
    const std::int64_t c1 = cells_ceil((clip.max.x - doc.min.x) / p.cw);
    const std::int64_t r0 = cells_floor((clip.min.y - doc.min.y) / p.ch);
    const std::int64_t r1 = cells_ceil((clip.max.y - doc.min.y) / p.ch);
    // Lines lie on both sides of the cells, so a region has one more line than it has cells across
    // or down.
    const std::uint32_t wide = r->width + 1;
    const std::uint32_t tall = r->height + 1;
    // From canvas cells to the region's own: a clip from column 20 with a margin of 2 and the
    // region at 15 starts at 3. The subtractions saturate, and a clip wholly to one side ends up
    // as an empty range.
    const std::uint32_t x0 = held(core::saturating_sub(core::saturating_sub(c0, mx), std::int64_t{p.ox}), wide);
    const std::uint32_t x1 = held(core::saturating_sub(core::saturating_add(c1, mx), std::int64_t{p.ox}), wide);
    const std::uint32_t y0 = held(core::saturating_sub(core::saturating_sub(r0, my), std::int64_t{p.oy}), tall);
    const std::uint32_t y1 = held(core::saturating_sub(core::saturating_add(r1, my), std::int64_t{p.oy}), tall);

    // Counted before anything is painted, so the fallback to the rectangle never lands on top of a
    // half-drawn outline.
    std::size_t count = 0;
    const auto counting = [&](const OutlineSegment&) { ++count; };
    visible_segments(outline.horizontal, y0, std::min(y1, tall), x0, x1, counting);
    visible_segments(outline.vertical, x0, std::min(x1, wide), y0, y1, counting);
    if (count > max_outline_segments) {
        paint_rect_outline(painter, bounds, clock);
        return;
    }
    // Read once for the whole outline, so all its segments dash in step.
    const float phase = outline_dash_phase(clock);
    DashMesh mesh;
    const auto paint = [&](const OutlineSegment& s) {
        const Rect band = band_of(s, p);
        // The range searched is wider than the clip, so each band is tested again at its real
        // place.
        if (!touches(band, clip)) return;
        painter.rect(band, 0.0f, outline_band_colour, std::nullopt);
        push_band_dashes(mesh, intersect(band, clip), phase);
    };
    visible_segments(outline.horizontal, y0, std::min(y1, tall), x0, x1, paint);
    visible_segments(outline.vertical, x0, std::min(x1, wide), y0, y1, paint);
    // Drawn after the last band, so no band can cover the dashes of its neighbour.
    add_dash_mesh(painter, mesh);
}

}  // namespace quillmere::app
