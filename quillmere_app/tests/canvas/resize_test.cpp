// The canvas resize handles and the mirror axis handles: their areas, their
// drags frame by frame, the edits they make on release, and the same drags
// through a headless ImGui frame.
#include <gtest/gtest.h>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/canvas/mirror_handles.hpp"
#include "quillmere_app/canvas/resize.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// Points on any of the four edges count as inside, so a press exactly on a border still hits.
bool contains(Rect r, Point p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

// Areas that behave as the toolkit's: a press over one makes it active until
// the button is up.
template <std::size_t N>
struct Areas {
    // Index of the area that took the press. It stays set across frames until the button is up,
    // and is empty when no area has the press.
    std::optional<std::size_t> active;
    // Gives one entry per rectangle. A missing rectangle gives an empty entry, even for the active
    // area.
    std::array<std::optional<AreaSense>, N> sense(const std::array<std::optional<Rect>, N>& rects, Point p,
                                                  bool pressed, bool down) {
        std::array<std::optional<AreaSense>, N> out;
        for (std::size_t i = 0; i < N; ++i) {
            if (!rects[i]) continue;
            AreaSense s;
            // While one area is active it alone counts as hovered, wherever the pointer is, so a
            // drag can leave its handle without losing it or lighting up another.
            s.hovered = !active ? contains(*rects[i], p) : active == i;
            // The test of active runs again for each area, so where two rectangles overlap the
            // lower index takes the press and the other gets nothing.
            if (pressed && s.hovered && !active) {
                s.drag_started = true;
                active = i;
            }
            s.dragged = active == i && down;
            out[i] = s;
        }
        // The release is marked before active is cleared below, since active is what tells which
        // area was held. An active area without a rectangle this frame gets no drag_stopped,
        // though active is still cleared.
        for (std::size_t i = 0; i < N; ++i)
            if (active == i && !down && out[i]) {
                out[i]->drag_stopped = true;
                out[i]->dragged = false;
            }
        if (!down) active.reset();
        return out;
    }
};

// A 10 x 5 drawing at (100, 100), 10 points a cell, in a 400 x 300 canvas.
struct ResizeFixture {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    CanvasState state;
    Rect canvas{{0, 0}, {400, 300}};
    Rect doc{{100, 100}, {200, 150}};
    Areas<resize_handle_count> areas;
    // Set on the frame of the press and kept through the drag, so every later frame can be
    // measured from where it began.
    Point pressed_at;

    ResizeHandlesResult frame(Point p, bool down, bool escape = false) {
        // Must be worked out before sense() sets active. With the button down and no area taken,
        // each further frame counts as a new press and moves pressed_at, so a drag in a test has
        // to begin on a handle.
        const bool pressed = down && !areas.active;
        if (pressed) pressed_at = p;
        // The fourth value is the release. It is true on every frame with the button up, not only
        // on the first one.
        HandleFrame f{p, pressed_at, down, !down, escape};
        return canvas_resize_step(areas.sense(resize_handle_areas(canvas, doc), p, pressed, down), f, session, state,
                                  doc);
    }
    // Hover, press, move. The button is still down at the end, so a test can look at the preview;
    // the edit needs one more frame(to, false) from the caller.
    void drag(Point from, Point to) {
        frame(from, false);
        frame(from, true);
        frame(to, true);
    }
};

TEST(ResizeHandles, AreasBesideTheSidesAndCorners) {
    ResizeFixture f;
    const auto areas = resize_handle_areas(f.canvas, f.doc);
    // The strip keeps 4 points clear of the drawing and is 10 thick: 100 - 4 = 96 and 96 - 10 =
    // 86.
    EXPECT_EQ(areas[0], (Rect{{86, 100}, {96, 150}}));
    EXPECT_EQ(areas[3], (Rect{{100, 154}, {200, 164}}));
    EXPECT_EQ(areas[7], (Rect{{204, 154}, {214, 164}}));
    // Zoomed past the view's top edge: the top corners go, the strips are clipped.
    const auto clipped = resize_handle_areas({{0, 95}, {400, 300}}, f.doc);
    // The corners reach down to 96, as the top strip does, so one point of them would lie in this
    // view. They are dropped whole where a strip is cut down to what shows.
    EXPECT_FALSE(clipped[4]);
    EXPECT_FALSE(clipped[5]);
    EXPECT_EQ(clipped[2], (Rect{{100, 95}, {200, 96}}));  // one point of it still shows
    EXPECT_TRUE(clipped[0]);
}

TEST(ResizeHandles, EachEdgeProposesAndResizesOnRelease) {
    // Moves are in points, sizes in cells. An anchor of 0 holds the left or top side still and 2
    // the right or bottom side, so a handle's anchor is on the side opposite to it.
    struct Case {
        const char* name;
        std::uint8_t handle;
        Point move;
        std::uint32_t width, height;
        std::uint8_t anchor_x, anchor_y;
    };
    // Each move is divided by the 10 points of a cell and rounded, with halves away from zero:
    // {15, 25} is 1.5 and 2.5 cells, so 2 and 3 are added and 10 x 5 becomes 12 x 8. Both sizes
    // are then held within 1 to 1024.
    const std::vector<Case> cases{
        {"left 3 cells out adds them on the left", 0, {-30, 0}, 13, 5, 2, 0},
        {"right 2 cells out", 1, {20, 0}, 12, 5, 0, 0},
        {"top 2 cells up", 2, {0, -20}, 10, 7, 0, 2},
        {"bottom 1 cell in", 3, {0, -10}, 10, 4, 0, 0},
        {"top-left out both ways", 4, {-10, -10}, 11, 6, 2, 2},
        {"top-right up 2 and left 1", 5, {-10, -20}, 9, 7, 0, 2},
        {"bottom-left", 6, {-20, 10}, 12, 6, 2, 0},
        {"bottom-right, rounded halves", 7, {15, 25}, 12, 8, 0, 0},
        {"far inward stops at one", 7, {-5000, -5000}, 1, 1, 0, 0},
        {"far outward stops at 1024", 7, {50000, 50000}, 1024, 1024, 0, 0},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so the undo count of one below belongs to this drag alone.
        ResizeFixture f;
        core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 0, 0, core::Cell(std::nullopt, 6));
        const Point from = resize_handle_areas(f.canvas, f.doc)[c.handle]->centre();
        f.drag(from, from + c.move);
        ASSERT_TRUE(f.state.size_preview) << c.name;
        EXPECT_EQ(std::tie(f.state.size_preview->width, f.state.size_preview->height), std::tie(c.width, c.height))
            << c.name;
        EXPECT_EQ(std::pair(f.state.size_preview->anchor_x, f.state.size_preview->anchor_y),
                  std::pair(c.anchor_x, c.anchor_y))
            << c.name;
        EXPECT_EQ(f.session.document.width, 10u) << c.name;  // only proposed while dragging
        const ResizeHandlesResult released = f.frame(from + c.move, false);
        EXPECT_TRUE(released.repaint) << c.name;
        EXPECT_EQ(std::pair(f.session.document.width, f.session.document.height), std::pair(c.width, c.height))
            << c.name;
        // A corner drag changes width and height as a single undo step.
        EXPECT_EQ(f.session.undo.size(), 1u) << c.name;
        EXPECT_FALSE(f.state.size_preview) << c.name;
        EXPECT_EQ(f.state.resize_drag.state, ResizeDragState::None) << c.name;
    }
}

TEST(ResizeHandles, LeftHandleKeepsTheRightEdge) {
    ResizeFixture f;
    core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 0, 0, core::Cell(std::nullopt, 6));
    const Point from = resize_handle_areas(f.canvas, f.doc)[0]->centre();
    f.drag(from, from + Point{-30, 0});
    f.frame(from + Point{-30, 0}, false);
    // Three columns were added on the left, so the cell that was in column 0 is now in column 3.
    EXPECT_EQ(core::grid_cell(*core::cel_at(f.session.document, 0, 0), 3, 0)->background(), core::ColorId{6});
}

TEST(ResizeHandles, SmallMovesAndEscapeResizeNothing) {
    ResizeFixture f;
    const Point right = resize_handle_areas(f.canvas, f.doc)[1]->centre();
    f.drag(right, right + Point{4.9f, 0});
    // 4.9 points is 0.49 of a cell and rounds to no change. The preview exists all the same, with
    // the old size, and the release then makes no edit.
    EXPECT_EQ(f.state.size_preview->width, 10u);
    EXPECT_FALSE(f.frame(right + Point{4.9f, 0}, false).repaint);
    EXPECT_TRUE(f.session.undo.empty());

    f.drag(right, right + Point{30, 0});
    f.frame(right + Point{30, 0}, true, true);  // Escape: the preview goes at once
    EXPECT_FALSE(f.state.size_preview);
    EXPECT_EQ(f.state.resize_drag.state, ResizeDragState::Cancelled);
    // The button is still held after Escape. The Cancelled state lasts until the release, so
    // moving on does not bring the preview back.
    f.frame(right + Point{60, 0}, true);
    EXPECT_FALSE(f.state.size_preview);
    f.frame(right + Point{60, 0}, false);
    EXPECT_EQ(f.session.document.width, 10u);
    EXPECT_TRUE(f.session.undo.empty());
    EXPECT_EQ(f.state.resize_drag.state, ResizeDragState::None);
}

TEST(ResizeHandles, ARefusedResizeLeavesTheDrawingUnchanged) {
    ResizeFixture f;
    f.session.cell_limit = 60;  // 10 x 5 now; 13 x 5 would be 65
    // A copy, not a reference, so the checks below compare with the drawing as it was before the
    // drag.
    const core::Document before = f.session.document;
    const Point left = resize_handle_areas(f.canvas, f.doc)[0]->centre();
    f.drag(left, left + Point{-30, 0});
    f.frame(left + Point{-30, 0}, false);
    EXPECT_EQ(f.session.document.width, before.width);
    EXPECT_EQ(f.session.document.cels.size(), before.cels.size());
    EXPECT_TRUE(f.session.undo.empty());
    ASSERT_TRUE(f.session.notice);
    EXPECT_EQ(f.session.notice->kind, core::NoticeKind::TooManyCells);
    // A refusal leaves a notice on the session but no crop report, and the drag ends as after any
    // other release.
    EXPECT_FALSE(f.state.crop);
    EXPECT_EQ(f.state.resize_drag.state, ResizeDragState::None);
    EXPECT_FALSE(f.state.size_preview);
}

TEST(ResizeHandles, CropNoticeSaysWhetherCellsWereCutOff) {
    ResizeFixture f;
    // Column 9 is the last one, so narrowing the drawing by one cell cuts off a cell that has
    // content.
    core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 9, 0, core::Cell(std::nullopt, 6));
    const Point right = resize_handle_areas(f.canvas, f.doc)[1]->centre();
    f.drag(right, right + Point{-10, 0});
    f.frame(right + Point{-10, 0}, false);
    ASSERT_TRUE(f.state.crop);
    EXPECT_TRUE(f.state.crop->cropped);
    EXPECT_EQ(f.state.crop->edit_count, f.session.edit_count);
    const Point grown = resize_handle_areas(f.canvas, Rect{{100, 100}, {190, 150}})[1]->centre();
    // The fixture does not move its rectangle after a resize. Nine cells of 10 points end at 190,
    // and the second drag must start from the handle there to go from 9 to 11.
    f.doc = {{100, 100}, {190, 150}};
    f.drag(grown, grown + Point{20, 0});
    f.frame(grown + Point{20, 0}, false);
    EXPECT_EQ(f.session.document.width, 11u);
    EXPECT_FALSE(f.state.crop->cropped);
}

TEST(ResizeHandles, AButtonFoundUpWithoutTheHandlesReleaseEndsWithoutResizing) {
    ResizeFixture f;
    const Point right = resize_handle_areas(f.canvas, f.doc)[1]->centre();
    f.drag(right, right + Point{30, 0});
    // The handle vanished (zoomed away) and the release was missed.
    f.canvas = {{300, 0}, {400, 300}};
    // Neither down nor released, which frame() cannot produce because it reports a release
    // whenever the button is up.
    HandleFrame up{right, right, false, false, false};
    // The empty array means that no handle was sensed, so the step can learn only from the button
    // that the drag is over.
    canvas_resize_step({}, up, f.session, f.state, f.doc);
    EXPECT_EQ(f.state.resize_drag.state, ResizeDragState::None);
    EXPECT_EQ(f.session.document.width, 10u);
}

// The mirror axes of the same drawing: half cells are 5 points across.
struct MirrorFixture : ResizeFixture {
    // The mirror handles track their press apart from the resize areas. The frame() below hides
    // the inherited one, but the inherited drag() still calls the resize version, so mirror tests
    // step through their frames by hand.
    Areas<2> handles;
    // Axis positions count half cells: 10 is the middle of ten cells, at x = 100 + 10 * 5 = 150.
    MirrorFixture() { session.document.mirror_x = 10; }
    MirrorHandlesResult frame(Point p, bool down, bool escape = false) {
        const bool pressed = down && !handles.active;
        if (pressed) pressed_at = p;
        HandleFrame f{p, pressed_at, down, !down, escape};
        std::array<std::optional<Rect>, 2> rects;
        // Asked again on every frame, so an axis without a handle has no area to press. Each area
        // is a 10-point square around its centre.
        const auto centres = mirror_handle_centres(session, state, canvas, doc);
        for (std::size_t i = 0; i < 2; ++i)
            if (centres[i]) rects[i] = Rect{{centres[i]->x - 5, centres[i]->y - 5}, {centres[i]->x + 5, centres[i]->y + 5}};
        return mirror_axis_step(handles.sense(rects, p, pressed, down), f, session, state, doc);
    }
};

TEST(MirrorHandles, DragSnapsToHalfCellsWithinTheDrawing) {
    struct Case {
        const char* name;
        float move;
        std::uint32_t position;
    };
    // The move is divided by 5 points and rounded: 2.4 gives 0.48 and stays at 10, 2.5 gives 0.5
    // and steps to 11, -30 gives -6 and lands on 4. The ends are 1 and 19, so the axis never
    // reaches the drawing's own edges at 0 and 20.
    const std::vector<Case> cases{
        {"less than a quarter cell", 2.4f, 10},
        {"a quarter cell is a half-cell step", 2.5f, 11},
        {"three cells left", -30, 4},
        {"past the right end", 1000, 19},
        {"past the left end", -1000, 1},
    };
    for (const Case& c : cases) {
        MirrorFixture f;
        const Point handle{150, 91};
        EXPECT_EQ(f.frame(handle, false).hovered, axis_left_right) << c.name;
        f.frame(handle, true);
        f.frame(handle + Point{c.move, 0}, true);
        ASSERT_TRUE(f.state.mirror_drag) << c.name;
        EXPECT_EQ(f.state.mirror_drag->current, c.position) << c.name;
        EXPECT_EQ(f.session.document.mirror_x, 10u) << c.name;  // only the release edits
        f.frame(handle + Point{c.move, 0}, false);
        EXPECT_FALSE(f.state.mirror_drag) << c.name;
        EXPECT_EQ(f.session.document.mirror_x, c.position) << c.name;
        // A release at the starting position adds no undo step.
        EXPECT_EQ(f.session.undo.size(), c.position == 10 ? 0u : 1u) << c.name;
    }
}

TEST(MirrorHandles, EscapeAndChangesOfTheDrawingEndTheDragWithoutAnEdit) {
    MirrorFixture f;
    const Point handle{150, 91};
    f.frame(handle, true);
    f.frame(handle + Point{20, 0}, true);
    f.frame(handle + Point{20, 0}, true, true);
    EXPECT_FALSE(f.state.mirror_drag);
    // This release also frees the area. Without it the next frame with the button down would not
    // count as a press, and the second drag could not start.
    f.frame(handle + Point{20, 0}, false);
    EXPECT_EQ(f.session.document.mirror_x, 10u);
    EXPECT_TRUE(f.session.undo.empty());

    // The top-bottom axis changes under the drag (an undo, say): the drag ends.
    f.frame(handle, true);
    f.frame(handle + Point{20, 0}, true);
    ASSERT_TRUE(f.state.mirror_drag);
    f.session.document.mirror_y = 3;
    // The drag ends on the first frame that finds the mirror settings changed, although the axis
    // being dragged is the other one.
    f.frame(handle + Point{20, 0}, true);
    EXPECT_FALSE(f.state.mirror_drag);
    f.frame(handle + Point{20, 0}, false);
    EXPECT_EQ(f.session.document.mirror_x, 10u);
    EXPECT_TRUE(f.session.undo.empty());
}

TEST(MirrorHandles, HandlesOnlyForAxesThatAreOnAndInView) {
    MirrorFixture f;
    auto centres = mirror_handle_centres(f.session, f.state, f.canvas, f.doc);
    EXPECT_EQ(centres[axis_left_right], (Point{150, 91}));
    EXPECT_FALSE(centres[axis_top_bottom]);
    f.session.document.mirror_y = 3;
    centres = mirror_handle_centres(f.session, f.state, f.canvas, f.doc);
    // Three half cells below the top is 100 + 3 * 5 = 115, and the handle's centre is 9 points
    // left of the drawing.
    EXPECT_EQ(centres[axis_top_bottom], (Point{91, 115}));
    // The drawing's top edge off the view: the left-right handle is gone.
    centres = mirror_handle_centres(f.session, f.state, {{0, 95}, {400, 300}}, f.doc);
    // The handle's centre at y = 91 lies above the view's top at 95. The other handle, at y = 115,
    // is still inside.
    EXPECT_FALSE(centres[axis_left_right]);
    EXPECT_TRUE(centres[axis_top_bottom]);
}

// The canvas in a headless ImGui frame, a 40 x 20 drawing at 8 points a cell.
struct HeadlessHandles {
    testing::HeadlessUi ui;
    testing::RecordingTextures gpu;
    core::Session session = core::new_session(*core::new_document(40, 20, io::default_builtin_font()));
    CanvasState state;
    CanvasView view;
    FramePass pass;

    HeadlessHandles() {
        // Points at this object's own member, so a HeadlessHandles must not be copied or moved.
        pass.textures = &gpu;
        state.fit_request = false;
        // One frame with the button up runs here because the tests read state.document_rect
        // straight after construction.
        step(false);
    }
    // The button goes in twice, to the canvas through the tick and to ImGui through ui.primary,
    // and the two must agree. down is the state of the button; pressed and released add the event
    // for the frame where it changes.
    void step(bool down, bool pressed = false, bool released = false) {
        ui::Tick frame;
        if (pressed) frame.input.pointer_events.push_back(ui::ButtonEvent{0, true});
        if (released) frame.input.pointer_events.push_back(ui::ButtonEvent{0, false});
        frame.input.buttons_down[0] = down;
        ui.primary(down);
        ui.frame([&] { show_canvas(frame, session, state, view, pass, true); });
    }
    // A whole drag with its release, unlike ResizeFixture::drag. The frame before the press lets
    // ImGui see the pointer over the handle while the button is still up.
    void drag(Point from, Point to) {
        ui.pointer(from.x, from.y);
        step(false);
        step(true, true);
        ui.pointer(to.x, to.y);
        step(true);
        step(false, false, true);
    }
};

TEST(CanvasHandlesInImGui, TheRightHandleResizesAndTheToolsSeeNothing) {
    HeadlessHandles h;
    const Rect doc = *h.state.document_rect;
    // 9 points out is the middle of the strip, which runs from 4 to 14. The move of 24 points is 3
    // cells of 8, so 40 becomes 43.
    h.drag({doc.max.x + 9, doc.centre().y}, {doc.max.x + 9 + 24, doc.centre().y});
    EXPECT_EQ(h.session.document.width, 43u);
    EXPECT_EQ(h.session.undo.size(), 1u);  // the pencil painted nothing
}

TEST(CanvasHandlesInImGui, TheMirrorAxisHandleMovesTheAxis) {
    HeadlessHandles h;
    h.session.document.mirror_x = 40;
    h.step(false);
    const Rect doc = *h.state.document_rect;
    // A half cell is 4 points here, so axis 40 is 160 points from the left, and a move of 8 points
    // is two steps, to 42.
    h.drag({doc.min.x + 40 * 4, doc.min.y - 9}, {doc.min.x + 40 * 4 + 8, doc.min.y - 9});
    EXPECT_EQ(h.session.document.mirror_x, 42u);
    EXPECT_EQ(h.session.undo.size(), 1u);
}

}  // namespace
}  // namespace quillmere::app
