// The select tool's transform handles: the box, the hit test, the stretch
// and turn worked out from the press, the drag through the session, the
// cursors and the painting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quillmere_app/canvas/selection_handles.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// A 20 x 10 drawing at (100, 100), 10 points a cell; the select tool with
// the selection (4, 2) 6 x 4 cells, whose cells hold background 5. Its box is
// centred at (170, 140), 60 x 40 points.
struct HandleFixture {
    core::Session session = core::new_session(*core::new_document(20, 10, io::default_builtin_font()));
    CanvasState state;
    Rect doc{{100, 100}, {300, 200}};

    HandleFixture() {
        session.tool = core::Tool::Select;
        session.selection = core::rect_region(4, 2, 6, 4);
        core::Grid& cel = *core::cel_at_mut(session.document, 0, 0);
        for (std::int32_t y = 2; y < 6; ++y)
            for (std::int32_t x = 4; x < 10; ++x) core::set_grid_cell(cel, x, y, core::Cell(std::nullopt, 5));
    }
    TurnedBox box() const { return *selection_box(session, doc, false); }
    bool frame(Point p, bool pressed, bool down, bool shift = false) {
        HandlePointer pointer;
        pointer.position = p;
        pointer.primary_pressed = pressed;
        pointer.primary_down = down;
        pointer.over_canvas = true;
        pointer.shift = shift;
        return drag_selection_handles(pointer, session, state, doc);
    }
};

HandleDrag drag_of(const TurnedBox& box, HandleDragKind kind, HandleDirection d, Point press) {
    return HandleDrag{kind, d.dx, d.dy, press, box};
}

TEST(SelectionHandles, TheBoxOfTheSelectionOnlyWithTheSelectTool) {
    HandleFixture f;
    const TurnedBox box = f.box();
    EXPECT_EQ(box.centre, (Point{170, 140}));
    EXPECT_EQ(box.size, (Point{60, 40}));
    EXPECT_EQ(handle_point(box, {1, 1}), (Point{200, 160}));
    f.session.tool = core::Tool::Pencil;
    EXPECT_FALSE(selection_box(f.session, f.doc, false));
    // While a tool stroke runs, only a handle drag keeps the box.
    f.session.tool = core::Tool::Select;
    f.session.interaction = core::ToolStroke{};
    EXPECT_FALSE(selection_box(f.session, f.doc, false));
    EXPECT_TRUE(selection_box(f.session, f.doc, true));
}

TEST(SelectionHandles, HitTest) {
    HandleFixture f;
    const TurnedBox box = f.box();
    const HandleHit turn{HandleHitKind::TurnZone, {}};
    struct Case {
        const char* name;
        Point p;
        std::optional<HandleHit> hit;
    };
    const std::vector<Case> cases{
        {"on the top-left handle", {140, 120}, HandleHit{HandleHitKind::Handle, {-1, -1}}},
        {"6 points below the top handle", {170, 126}, HandleHit{HandleHitKind::Handle, {0, -1}}},
        {"just outside a corner turns", {135, 115}, turn},
        {"inside near the corner is the tool's", {145, 125}, std::nullopt},
        {"far outside", {100, 100}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(hit_selection_handle(box, c.p), c.hit) << c.name;
    // One cell: the top-left and top handles are 5 points apart; a point at
    // the same distance from both takes the earlier one.
    f.session.selection = core::rect_region(4, 2, 1, 1);
    EXPECT_EQ(hit_selection_handle(f.box(), {142.5f, 114}), (HandleHit{HandleHitKind::Handle, {-1, -1}}));
}

TEST(SelectionHandles, StretchFromTheHandles) {
    HandleFixture f;
    const TurnedBox box = f.box();
    struct Case {
        const char* name;
        HandleDirection d;
        Point p;
        bool shift, alt;
        BoxTransform t;
    };
    const std::vector<Case> cases{
        {"bottom-right, the top-left stays", {1, 1}, {260, 170}, false, false, {2.0, 1.25, 0, 3, 1}},
        {"bottom-right with Shift keeps the ratio", {1, 1}, {260, 170}, true, false, {2.0, 2.0, 0, 3, 2}},
        {"right past the left side mirrors", {1, 0}, {110, 140}, false, false, {-0.5, 1.0, 0, -5, 0}},
        {"onto the left side stops at 0.01", {1, 0}, {140, 140}, false, false, {0.01, 1.0, 0, -3, 0}},
        {"just past it at -0.01", {1, 0}, {139.8f, 140}, false, false, {-0.01, 1.0, 0, -3, 0}},
        {"Alt grows about the centre", {1, 0}, {230, 140}, false, true, {2.0, 1.0, 0, 0, 0}},
        {"a side with Shift scales both", {1, 0}, {230, 140}, true, false, {1.5, 1.5, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        const HandleDrag drag = drag_of(box, HandleDragKind::Scale, c.d, handle_point(box, c.d));
        const BoxTransform t = handle_drag_transform(drag, c.p, c.shift, c.alt, false);
        EXPECT_NEAR(t.x_scale, c.t.x_scale, 1e-6) << c.name;
        EXPECT_NEAR(t.y_scale, c.t.y_scale, 1e-6) << c.name;
        EXPECT_EQ(std::pair(t.offset_x, t.offset_y), std::pair(c.t.offset_x, c.t.offset_y)) << c.name;
        EXPECT_EQ(t.angle, 0.0) << c.name;
    }
}

TEST(SelectionHandles, TurnSnapsUnlessCtrl) {
    HandleFixture f;
    TurnedBox box = f.box();
    const Point c = box.centre;
    const auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        return Point{c.x + 40.0f * static_cast<float>(std::cos(a)), c.y + 40.0f * static_cast<float>(std::sin(a))};
    };
    const HandleDrag drag = drag_of(box, HandleDragKind::Turn, {}, at(0));
    EXPECT_EQ(handle_drag_transform(drag, at(37), false, false, false).angle, 30.0);
    EXPECT_EQ(handle_drag_transform(drag, at(37), true, false, false).angle, 45.0);
    EXPECT_NEAR(handle_drag_transform(drag, at(37), false, false, true).angle, 37.0, 1e-3);
    EXPECT_NEAR(handle_drag_transform(drag, at(37), true, false, true).angle, 37.0, 1e-3);
    // A snapped turn landing on a whole turn is exactly 0; a free one stays.
    box.angle = 350.0;
    const HandleDrag turned = drag_of(box, HandleDragKind::Turn, {}, at(0));
    EXPECT_EQ(handle_drag_transform(turned, at(10), false, false, false).angle, 0.0);
    EXPECT_NEAR(handle_drag_transform(turned, at(10), false, false, true).angle, 360.0, 1e-3);
    box.angle = -350.0;
    const HandleDrag back = drag_of(box, HandleDragKind::Turn, {}, at(0));
    EXPECT_EQ(handle_drag_transform(back, at(-10), false, false, false).angle, 0.0);
    // The scale and offset stay those at the press.
    box.x_scale = 2.0;
    box.offset_x = 3;
    const BoxTransform t = handle_drag_transform(drag_of(box, HandleDragKind::Turn, {}, at(0)), at(90), false,
                                                 false, false);
    EXPECT_EQ(t.x_scale, 2.0);
    EXPECT_EQ(t.offset_x, 3);
}

TEST(SelectionHandles, ADragStretchesTheCellsAndIsOneUndoStepWhenSetDown) {
    HandleFixture f;
    // The press starts the drag without calling the session.
    EXPECT_TRUE(f.frame({200, 160}, true, true));
    EXPECT_EQ(f.state.handle_drag.kind, HandleDragKind::Scale);
    EXPECT_FALSE(f.session.floating);
    // Each frame works from the press: the selection is lifted and stretched.
    EXPECT_TRUE(f.frame({215, 170}, false, true));
    EXPECT_TRUE(f.frame({260, 180}, false, true));
    ASSERT_TRUE(f.session.floating);
    EXPECT_EQ(std::pair(f.session.floating->content.width, f.session.floating->content.height), std::pair(12u, 6u));
    EXPECT_EQ(f.session.floating->x, 4);
    // The release frame still takes the pointer from the tools, and ends the drag.
    EXPECT_TRUE(f.frame({260, 180}, false, false));
    EXPECT_EQ(f.state.handle_drag.kind, HandleDragKind::None);
    EXPECT_TRUE(f.session.undo.empty());
    // A press away from the stretched paste sets it down as one step and
    // goes on to the tools.
    EXPECT_FALSE(f.frame({105, 195}, true, true));
    EXPECT_FALSE(f.session.floating);
    EXPECT_EQ(f.session.undo.size(), 1u);
    const core::Grid& cel = *core::cel_at(f.session.document, 0, 0);
    EXPECT_EQ(core::grid_cell(cel, 15, 7)->background(), core::ColorId{5});
}

TEST(SelectionHandles, APressOutsideAnUntransformedPasteLeavesIt) {
    HandleFixture f;
    core::lift_selection(f.session);
    ASSERT_TRUE(f.session.floating);
    EXPECT_FALSE(f.frame({105, 195}, true, true));
    EXPECT_TRUE(f.session.floating);
}

TEST(SelectionHandles, Cursors) {
    HandleFixture f;
    const auto cursor = [&](Point p) { return selection_handle_cursor(f.session, f.state, f.doc, p); };
    EXPECT_EQ(cursor({200, 140}), BoxCursor::LeftRight);
    EXPECT_EQ(cursor({200, 160}), BoxCursor::DiagonalDown);
    EXPECT_EQ(cursor({200, 120}), BoxCursor::DiagonalUp);
    EXPECT_EQ(cursor({135, 115}), BoxCursor::Hidden);
    EXPECT_EQ(cursor({170, 140}), std::nullopt);
    // Turned a quarter, the right handle lies below the centre and resizes up and down.
    core::transform_floating_paste(f.session, core::HandleTransform{1.0, 1.0, 90.0}, 0, 0);
    const TurnedBox turned = f.box();
    EXPECT_EQ(turned.angle, 90.0);
    EXPECT_EQ(cursor(handle_point(turned, {1, 0})), BoxCursor::UpDown);
    // A turn drag hides the cursor wherever the pointer is.
    f.state.handle_drag = drag_of(turned, HandleDragKind::Turn, {}, {0, 0});
    EXPECT_EQ(cursor({0, 0}), BoxCursor::Hidden);
}

TEST(SelectionHandles, Painting) {
    HandleFixture f;
    ui::RecordingPainter plain;
    paint_selection_handles(plain, f.session, f.state, f.doc, Point{170, 140});
    ASSERT_EQ(plain.calls.size(), 16u);  // eight squares, each filled then bordered
    const auto& first = std::get<ui::RectCall>(plain.calls[0]);
    EXPECT_EQ(first.rect, (Rect{{136, 116}, {144, 124}}));
    EXPECT_EQ(first.fill, ui::Rgba::opaque(250, 250, 250));
    EXPECT_EQ(std::get<ui::RectCall>(plain.calls[1]).stroke, (ui::Stroke{1.5f, ui::Rgba::opaque(32, 32, 32)}));
    // Stretched: the box's outline first; in the turn zone, the turn sign last.
    core::transform_floating_paste(f.session, core::HandleTransform{2.0, 1.0, 0.0}, 0, 0);
    ui::RecordingPainter stretched;
    paint_selection_handles(stretched, f.session, f.state, f.doc, Point{105, 115});
    const auto& outline = std::get<ui::PathCall>(stretched.calls.front());
    EXPECT_TRUE(outline.closed);
    EXPECT_EQ(outline.points.size(), 4u);
    EXPECT_EQ(outline.points[0], (Point{110, 120}));
    std::size_t sign = 0;
    for (const auto& c : stretched.calls)
        if (const auto* p = std::get_if<ui::PathCall>(&c); p && !p->closed) ++sign;
    EXPECT_EQ(sign, 4u);  // the arc and the arrowhead, dark then white
}

TEST(SelectionHandles, TheCanvasGivesTheHandlesThePointerBeforeTheTools) {
    HandleFixture f;
    testing::RecordingTextures gpu;
    CanvasView view;
    FramePass pass;
    pass.textures = &gpu;
    f.state.fit_request = false;
    // At zoom 1 the 20 x 10 drawing lies from (320, 260), 8 points a cell:
    // the bottom-right handle is at (400, 308).
    const auto run = [&](Point p, bool pressed, bool down, bool released = false) {
        CanvasInput in;
        in.area = {{0, 0}, {800, 600}};
        in.hovered = true;
        in.hover_pos = p;
        in.frames_done = 5;
        in.drag_started = pressed;
        in.dragged = down;
        if (down) in.interact_pos = p;
        if (pressed) in.events.push_back(ui::ButtonEvent{0, true});
        if (released) in.events.push_back(ui::ButtonEvent{0, false});
        in.down[0] = down;
        return canvas_pass(in, f.session, f.state, view, pass, true);
    };
    run({400, 308}, false, false);
    EXPECT_EQ(run({400, 308}, true, true).cursor, ui::Cursor::Crosshair);  // no diagonal shape
    EXPECT_FALSE(f.session.interaction);
    run({424, 324}, false, true);
    run({424, 324}, false, false, true);
    EXPECT_FALSE(f.session.interaction);  // the release reached no tool either
    ASSERT_TRUE(f.session.floating);
    EXPECT_EQ(f.session.floating->content.width, 9u);
    // Without input the drag is dropped at once.
    f.state.handle_drag = drag_of(f.box(), HandleDragKind::Scale, {1, 1}, {0, 0});
    CanvasInput away;
    away.area = {{0, 0}, {800, 600}};
    canvas_pass(away, f.session, f.state, view, pass, false);
    EXPECT_EQ(f.state.handle_drag.kind, HandleDragKind::None);
}

}  // namespace
}  // namespace quillmere::app
