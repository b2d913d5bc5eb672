/*
 * Works out where the select tool's box lies on the canvas, which part of it the pointer meets,
 * and what a drag on it does to the cells. selection_box derives the box from the session on
 * demand, and hit testing, cursor choice and painting all start from that result. A press on a
 * handle or turn zone copies the box into the state's handle_drag, and later frames turn that copy
 * and the current pointer into an absolute transform for the session. The drag kind in the state
 * is what links the frames: while it is set, the drag is handled before any new hit test.
 */
#include "quillmere_app/canvas/selection_handles.hpp"

#include <cmath>
#include <numbers>
#include <variant>

#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

constexpr ui::Rgba frame_colour = WEAK_TEXT;
constexpr ui::Rgba handle_fill = ui::Rgba::opaque(250, 250, 250);
constexpr ui::Rgba dark = ui::Rgba::opaque(32, 32, 32);

// Half the box's width and height in points along its own axes, before turning. A mirrored axis
// has a negative value, so handle {1, 0} then lies on the left; code that needs a distance must
// take the absolute value.
struct HalfExtents {
    float hw = 0;
    float hh = 0;
};

HalfExtents half_extents(const TurnedBox& box) {
    return {static_cast<float>(box.x_scale * box.size.x / 2.0), static_cast<float>(box.y_scale * box.size.y / 2.0)};
}

bool stroke_runs(const core::Session& session) {
    return session.interaction && std::holds_alternative<core::ToolStroke>(*session.interaction);
}

bool drag_runs(const CanvasState& state) { return state.handle_drag.kind != HandleDragKind::None; }

// Keeps a factor at least 0.01 away from zero without losing its sign: -0.004 becomes -0.01, so a
// mirrored box stays mirrored. The proportional stretch divides by the starting factors, which
// must not be zero.
double limited(double factor) {
    if (factor == 0.0) return 0.01;
    if (std::abs(factor) < 0.01) return std::copysign(0.01, factor);
    return factor;
}

// Picks the cursor from the handle's real direction on screen, not from its name. A corner of a
// 200 by 20 box points only about 6 degrees off horizontal and gets LeftRight.
BoxCursor resize_cursor(const TurnedBox& box, HandleDirection d) {
    const HalfExtents e = half_extents(box);
    const Point v = turn_vector({d.dx * e.hw, d.dy * e.hh}, box.angle);
    const float t = std::atan2(v.y, v.x) * 57.29578f;
    float m = std::fmod(t, 180.0f);
    // Opposite directions share a cursor, so the angle is folded into 0 to 180: -135 becomes 45.
    // With y growing downwards, 45 degrees runs down to the right, hence DiagonalDown.
    if (m < 0.0f) m += 180.0f;
    if (m < 22.5f || m >= 157.5f) return BoxCursor::LeftRight;
    if (m < 67.5f) return BoxCursor::DiagonalDown;
    if (m < 112.5f) return BoxCursor::UpDown;
    return BoxCursor::DiagonalUp;
}

// Draws a half circle of radius 7 over the pointer, from -160 to 20 degrees in 15 degree steps,
// with an arrow head at its last point. The wide dark pass must come before the narrow white one,
// which leaves a dark rim visible on light and dark pictures.
void paint_turn_sign(ui::Painter& painter, Point p) {
    std::array<Point, 13> arc{};
    for (std::size_t i = 0; i < arc.size(); ++i) {
        const double a = (-160.0 + 15.0 * static_cast<double>(i)) * std::numbers::pi / 180.0;
        arc[i] = {p.x + 7.0f * static_cast<float>(std::cos(a)), p.y + 7.0f * static_cast<float>(std::sin(a))};
    }
    const Point e = arc.back();
    const std::array<Point, 3> head{Point{e.x - 4, e.y - 1}, e, Point{e.x + 1, e.y + 4}};
    for (const ui::Stroke stroke : {ui::Stroke{3.0f, dark}, ui::Stroke{1.5f, WHITE}}) {
        painter.polyline(arc, stroke);
        painter.polyline(head, stroke);
    }
}

}  // namespace

Point turn_vector(Point v, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c)};
}

Point handle_point(const TurnedBox& box, HandleDirection d) {
    const HalfExtents e = half_extents(box);
    return box.centre + turn_vector({d.dx * e.hw, d.dy * e.hh}, box.angle);
}

// A floating paste takes precedence over the selection. With a transform base, position and size
// are those of the untransformed clip, and the last factors, angle and offset are kept beside
// them, so size never includes the stretch.
std::optional<TurnedBox> selection_box(const core::Session& session, Rect doc, bool handle_drag_runs) {
    if (session.tool != core::Tool::Select) return std::nullopt;
    if (stroke_runs(session) && !handle_drag_runs) return std::nullopt;
    TurnedBox box;
    std::int32_t x = 0, y = 0;
    std::uint32_t w = 0, h = 0;
    if (!session.floating) {
        if (!session.selection) return std::nullopt;
        x = session.selection->x;
        y = session.selection->y;
        w = session.selection->width;
        h = session.selection->height;
    } else if (const auto& base = session.floating->transform_base) {
        x = base->x;
        y = base->y;
        w = base->clip.width;
        h = base->clip.height;
        box.x_scale = base->last.x_scale;
        box.y_scale = base->last.y_scale;
        box.angle = base->last.angle;
        box.offset_x = base->dx;
        box.offset_y = base->dy;
    } else {
        x = session.floating->x;
        y = session.floating->y;
        w = session.floating->content.width;
        h = session.floating->content.height;
    }
    const core::Document& document = session.document;
    // Points on screen per document cell: 800 points for 400 cells give 2.
    box.cell = {doc.width() / static_cast<float>(document.width), doc.height() / static_cast<float>(document.height)};
    const core::CellOffset offset = core::layer_offset(session);
    const std::int32_t px = core::saturating_add(x, offset.dx);
    const std::int32_t py = core::saturating_add(y, offset.dy);
    box.size = {static_cast<float>(w) * box.cell.x, static_cast<float>(h) * box.cell.y};
    // Stretching and turning happen about the centre, so only the offset moves it. With the
    // document at 0, 2 points per cell, x 10, width 20 and offset 3, the centre is 20 + 20 + 6 =
    // 46.
    box.centre = {doc.min.x + static_cast<float>(px) * box.cell.x + box.size.x / 2.0f +
                      static_cast<float>(box.offset_x) * box.cell.x,
                  doc.min.y + static_cast<float>(py) * box.cell.y + box.size.y / 2.0f +
                      static_cast<float>(box.offset_y) * box.cell.y};
    return box;
}

// Turns the point back into the box's own axes, where the test is a plain comparison. The border
// counts as inside.
bool point_in_box(const TurnedBox& box, Point p) {
    const HalfExtents e = half_extents(box);
    const Point l = turn_vector(p - box.centre, -box.angle);
    return std::abs(l.x) <= std::abs(e.hw) && std::abs(l.y) <= std::abs(e.hh);
}

// Handles are tried before turn zones, so a point within reach of both stretches. On a small box
// several handles can be in reach; the nearest wins, and the strict comparison leaves a tie with
// the earlier one.
std::optional<HandleHit> hit_selection_handle(const TurnedBox& box, Point p) {
    std::optional<HandleHit> best;
    float nearest = 0.0f;
    for (const HandleDirection d : selection_handles) {
        const Point h = handle_point(box, d);
        const float distance = std::hypot(p.x - h.x, p.y - h.y);
        if (distance > handle_reach) continue;
        if (!best || distance < nearest) {
            best = HandleHit{HandleHitKind::Handle, d};
            nearest = distance;
        }
    }
    if (best) return best;
    for (const HandleDirection d : {HandleDirection{-1, -1}, HandleDirection{1, -1}, HandleDirection{1, 1},
                                    HandleDirection{-1, 1}}) {
        const Point c = handle_point(box, d);
        if (std::hypot(p.x - c.x, p.y - c.y) <= turn_zone_reach && !point_in_box(box, p))
            return HandleHit{HandleHitKind::TurnZone, {}};
    }
    return std::nullopt;
}

BoxTransform handle_drag_transform(const HandleDrag& drag, Point p, bool shift, bool alt, bool ctrl) {
    const TurnedBox& b = drag.box;
    const Point c = b.centre;
    const Point p0 = drag.press;
    BoxTransform out{b.x_scale, b.y_scale, b.angle, b.offset_x, b.offset_y};
    if (drag.kind == HandleDragKind::Turn) {
        // The angle the pointer has swept about the centre since the press. Crossing the left side
        // makes it jump by a full turn: from 170 to -170 gives -340, which is the same direction
        // as 20.
        const float turned = std::atan2(p.y - c.y, p.x - c.x) - std::atan2(p0.y - c.y, p0.x - c.x);
        double a = b.angle + static_cast<double>(turned) * degrees_per_radian;
        if (!ctrl) {
            const double step = shift ? 45.0 : 15.0;
            // The resulting angle is snapped, not the sweep: a box at 10 degrees swept by 12 goes
            // from 22 to 15.
            a = std::round(a / step) * step;
            double rest = std::fmod(a, 360.0);
            if (rest < 0.0) rest += 360.0;
            // Whole turns such as 360 or -360 become exactly 0, which the painter compares against
            // to leave out the frame.
            if (rest < 1e-9) a = 0.0;
        }
        out.angle = a;
        return out;
    }
    const double w = b.size.x;
    const double h = b.size.y;
    const Point local = turn_vector(p - c, -b.angle);
    const double lx = local.x;
    const double ly = local.y;
    const double dx = drag.dx;
    const double dy = drag.dy;
    // One axis: the new factor and how far the centre moves along it.
    const auto axis = [&](double d, double size, double s0, double l, double& s, double& shift_along) {
        s = s0;
        shift_along = 0.0;
        // An edge handle leaves the other axis alone, and an empty size would divide by zero
        // below.
        if (d == 0.0 || !(size > 0.0)) return;
        if (alt) {
            // The centre stays put, so the pointer's distance from it is half the new size: size
            // 100 and pointer at 80 give 1.6.
            s = limited(l / (d * size / 2.0));
            return;
        }
        // The opposite edge stays fixed. With size 100, factor 1 and the pointer at 80, the anchor
        // is -50, the factor 130 / 100 = 1.3 and the centre moves by 15, so the box spans -50 to
        // 80. A pointer at -70 gives -0.2, mirrored beyond the anchor.
        const double anchor = -d * s0 * size / 2.0;
        s = limited((l - anchor) / (size * d));
        shift_along = anchor + d * s * size / 2.0;
    };
    double sx = 0, sy = 0, shift_x = 0, shift_y = 0;
    axis(dx, w, b.x_scale, lx, sx, shift_x);
    axis(dy, h, b.y_scale, ly, sy, shift_y);
    if (shift) {
        // Both axes take one ratio relative to the start, which keeps the proportions the box had
        // at the press. An edge handle supplies its own axis's ratio, a corner the larger in
        // magnitude: 1.2 and -1.5 give -1.5, mirroring both.
        const double rx = sx / b.x_scale;
        const double ry = sy / b.y_scale;
        double r = rx;
        if (dx == 0.0 && dy != 0.0) r = ry;
        else if (dx != 0.0 && dy != 0.0 && std::abs(ry) > std::abs(rx)) r = ry;
        sx = limited(b.x_scale * r);
        sy = limited(b.y_scale * r);
        shift_x = 0.0;
        shift_y = 0.0;
        if (!alt) {
            // The shifts are computed anew because the factors changed. The axis an edge handle
            // does not pull grows evenly about the centre, so its shift stays 0.
            if (dx != 0.0) shift_x = dx * w / 2.0 * (sx - b.x_scale);
            if (dy != 0.0) shift_y = dy * h / 2.0 * (sy - b.y_scale);
        }
    }
    const double a0 = b.angle * std::numbers::pi / 180.0;
    const auto cos_a = static_cast<float>(std::cos(a0));
    const auto sin_a = static_cast<float>(std::sin(a0));
    const auto fx = static_cast<float>(shift_x);
    const auto fy = static_cast<float>(shift_y);
    // The shift is in points along the turned box, while offsets are in cells along the document,
    // so it is turned first and then divided. Offsets end as whole cells: 15 points at 4 per cell
    // are 3.75, stored as 4, so the fixed edge can move by a fraction of a cell.
    const float ox = static_cast<float>(b.offset_x) + (cos_a * fx - sin_a * fy) / b.cell.x;
    const float oy = static_cast<float>(b.offset_y) + (sin_a * fx + cos_a * fy) / b.cell.y;
    out.x_scale = sx;
    out.y_scale = sy;
    out.offset_x = core::saturating_round<std::int32_t>(ox);
    out.offset_y = core::saturating_round<std::int32_t>(oy);
    return out;
}

bool drag_selection_handles(const HandlePointer& pointer, core::Session& session, CanvasState& state, Rect doc) {
    HandleDrag& drag = state.handle_drag;
    if (drag_runs(state)) {
        // The drag also ends when there is nothing left to transform. The releasing frame still
        // returns true, so it counts as taken by the handles.
        if (!pointer.primary_down || (!session.floating && !session.selection)) {
            drag = HandleDrag{};
            return true;
        }
        if (pointer.position) {
            const BoxTransform t = handle_drag_transform(drag, *pointer.position, pointer.shift, pointer.alt,
                                                         pointer.ctrl);
            core::transform_floating_paste(session, core::HandleTransform{t.x_scale, t.y_scale, t.angle},
                                           t.offset_x, t.offset_y);
        }
        return true;
    }
    const std::optional<TurnedBox> box = selection_box(session, doc, false);
    if (!box || !pointer.position) return false;
    if (!pointer.primary_pressed || !pointer.over_canvas) return false;
    if (const std::optional<HandleHit> hit = hit_selection_handle(*box, *pointer.position)) {
        drag.kind = hit->kind == HandleHitKind::Handle ? HandleDragKind::Scale : HandleDragKind::Turn;
        drag.dx = hit->direction.dx;
        drag.dy = hit->direction.dy;
        drag.press = *pointer.position;
        // The box is copied as it stands at the press. The first transform follows in the next
        // frame, once the kind marks the drag as running.
        drag.box = *box;
        return true;
    }
    // A press away from a stretched or turned paste sets it down; the press
    // then goes on to the tools.
    if (session.floating && session.floating->transform_base && !point_in_box(*box, *pointer.position))
        core::set_floating_down(session);
    return false;
}

std::optional<BoxCursor> selection_handle_cursor(const core::Session& session, const CanvasState& state, Rect doc,
                                                 std::optional<Point> pointer) {
    // A running drag decides the cursor before any hit test, so it holds while the pointer is away
    // from the handles. Using the box from the press keeps it steady while the live box changes
    // shape.
    const HandleDrag& drag = state.handle_drag;
    if (drag.kind == HandleDragKind::Turn) return BoxCursor::Hidden;
    if (drag.kind == HandleDragKind::Scale) return resize_cursor(drag.box, {drag.dx, drag.dy});
    const std::optional<TurnedBox> box = selection_box(session, doc, false);
    if (!box || !pointer) return std::nullopt;
    const std::optional<HandleHit> hit = hit_selection_handle(*box, *pointer);
    if (!hit) return std::nullopt;
    if (hit->kind == HandleHitKind::TurnZone) return BoxCursor::Hidden;
    return resize_cursor(*box, hit->direction);
}

void paint_selection_handles(ui::Painter& painter, const core::Session& session, const CanvasState& state, Rect doc,
                             std::optional<Point> pointer) {
    // Passing the drag state keeps the box painted during its own drag even if the session holds a
    // tool stroke then.
    const std::optional<TurnedBox> box = selection_box(session, doc, drag_runs(state));
    if (!box) return;
    if (box->x_scale != 1.0 || box->y_scale != 1.0 || box->angle != 0.0) {
        const std::array<Point, 4> corners{handle_point(*box, {-1, -1}), handle_point(*box, {1, -1}),
                                           handle_point(*box, {1, 1}), handle_point(*box, {-1, 1})};
        painter.path(corners, true, std::nullopt, ui::Stroke{1.0f, frame_colour});
    }
    const float half = selection_handle_side / 2.0f;
    for (const HandleDirection d : selection_handles) {
        const Point c = handle_point(*box, d);
        const Rect square{{c.x - half, c.y - half}, {c.x + half, c.y + half}};
        painter.rect(square, 0.0f, handle_fill, std::nullopt);
        // A stroke of 1.5 lying inside the square: its centre line 0.75 in.
        painter.rect({{square.min.x + 0.75f, square.min.y + 0.75f}, {square.max.x - 0.75f, square.max.y - 0.75f}},
                     0.0f, std::nullopt, ui::Stroke{1.5f, dark});
    }
    if (!pointer) return;
    const std::optional<HandleHit> hit = hit_selection_handle(*box, *pointer);
    const bool in_turn_zone = hit && hit->kind == HandleHitKind::TurnZone;
    // During a turn the sign follows the pointer everywhere, standing in for the hidden cursor.
    if (state.handle_drag.kind == HandleDragKind::Turn || in_turn_zone) paint_turn_sign(painter, *pointer);
}

}  // namespace quillmere::app
