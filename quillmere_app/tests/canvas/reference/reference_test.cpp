// The reference picture on the canvas and the backdrop behind the cells:
// where the picture lies on screen, its texture, the corner hits, the drag
// that moves or resizes it as one undo step, and what the backdrop paints.
#include <gtest/gtest.h>

#include <memory>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/canvas/reference/reference.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

core::SharedBytes bytes(std::vector<std::uint8_t> v) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
}

// 10 x 5 cells of 8 x 8 pixels shown at 2 points a pixel from (100, 100); a
// 20 x 10 picture at (10, 5), 20 pixels wide: on screen (120, 110)-(160, 130).
struct Fixture {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    Rect doc{{100, 100}, {260, 180}};
    ReferenceCanvas canvas;

    Fixture() {
        core::Reference picture = *core::new_reference(20, 10, bytes(std::vector<std::uint8_t>(800, 255)), bytes({}));
        core::set_reference(session, picture);
        core::place_reference(session, {10, 5, 20, 100, true});
        session.tool = core::Tool::Reference;
    }
    const core::Reference& ref() const { return *session.document.reference; }
    bool step(ReferencePointer p) { return drag_reference(p, session, canvas, doc, core::cell_shape_native); }
};

ReferencePointer press(Point p) { return {true, true, true, false, p}; }
ReferencePointer held(Point p) { return {false, true, false, false, p}; }
ReferencePointer release(Point p) { return {false, false, false, true, p}; }

TEST(ReferencePlacement, PictureRectangleAndTint) {
    Fixture f;
    EXPECT_EQ(reference_rect(f.session, f.doc, core::cell_shape_native), (Rect{{120, 110}, {160, 130}}));
    ui::CountingTextures gpu;
    core::place_reference(f.session, {10, 5, 20, 50, true});
    auto placement = reference_placement(f.canvas.slot, &gpu, f.doc, f.session, core::cell_shape_native);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->crop, f.doc);
    EXPECT_EQ(placement->tint, (ui::Rgba{127, 127, 127, 127}));
    EXPECT_EQ(gpu.created, 1u);
    // The same picture keeps its texture.
    reference_placement(f.canvas.slot, &gpu, f.doc, f.session, core::cell_shape_native);
    EXPECT_EQ(gpu.created, 1u);

    struct Case {
        const char* name;
        core::PlaceReference place;
    };
    for (const Case& c : {Case{"transparent", {10, 5, 20, 0, true}}, Case{"hidden", {10, 5, 20, 100, false}},
                          Case{"beside the drawing", {200, 5, 20, 100, true}}}) {
        core::place_reference(f.session, c.place);
        EXPECT_FALSE(reference_placement(f.canvas.slot, &gpu, f.doc, f.session, core::cell_shape_native)) << c.name;
    }
    EXPECT_EQ(gpu.destroyed, 0u);
    core::set_reference(f.session, std::nullopt);
    EXPECT_FALSE(reference_placement(f.canvas.slot, &gpu, f.doc, f.session, core::cell_shape_native));
    EXPECT_EQ(gpu.destroyed, 1u);
}

TEST(ReferencePlacement, CornerHits) {
    const Rect picture{{120, 110}, {160, 130}};
    const Rect tiny{{100, 100}, {103, 102}};
    struct Case {
        Rect rect;
        Point p;
        std::optional<std::uint8_t> corner;
    };
    for (const Case& c : {Case{picture, {117, 107}, 0}, Case{picture, {164, 134}, 3}, Case{picture, {158, 112}, 1},
                          Case{picture, {140, 120}, std::nullopt}, Case{picture, {115, 110}, std::nullopt},
                          Case{tiny, {101.5f, 101}, 0}, Case{tiny, {102.5f, 101}, 1},
                          Case{tiny, {102.5f, 101.5f}, 3}})
        EXPECT_EQ(hit_reference_corner(c.rect, c.p), c.corner) << c.p.x << "," << c.p.y;
}

TEST(ReferenceDragging, MovingIsOneUndoStep) {
    Fixture f;
    const std::size_t undo = f.session.undo.size();
    EXPECT_TRUE(f.step(press({140, 120})));
    EXPECT_EQ(f.ref().x, 10);  // nothing moves at the press
    EXPECT_TRUE(f.step(held({150, 126})));
    EXPECT_TRUE(f.step(held({151, 127})));
    EXPECT_EQ(std::pair(f.ref().x, f.ref().y), std::pair(16, 9));  // 5.5 and 3.5 pixels, halves away from zero
    EXPECT_TRUE(f.step(release({151, 127})));
    EXPECT_FALSE(f.canvas.drag);
    EXPECT_EQ(f.session.undo.size(), undo + 1);
    core::undo_step(f.session);
    EXPECT_EQ(std::pair(f.ref().x, f.ref().y), std::pair(10, 5));

    // A press outside the picture and its corners, or with another tool, starts nothing.
    EXPECT_FALSE(f.step(press({200, 150})));
    f.session.tool = core::Tool::Pencil;
    EXPECT_FALSE(f.step(press({140, 120})));
}

TEST(ReferenceDragging, CornersKeepTheOppositeCorner) {
    struct Case {
        const char* name;
        Point press, to;
        core::PlaceReference expected;
    };
    for (const Case& c : {
             // Top-left out by (5, 3) pixels: 26 wide, 13 high, the bottom-right stays at (30, 15).
             Case{"top-left", {120, 110}, {110, 104}, {4, 2, 26, 100, true}},
             // Bottom-right dragged past the opposite corner: the smallest picture, never mirrored.
             Case{"bottom-right past the top-left", {160, 130}, {100, 100}, {10, 5, 1, 100, true}},
             // Bottom-right in by (5, 5) pixels: the larger of the two sizes the corner asks for.
             Case{"bottom-right", {160, 130}, {150, 120}, {10, 5, 15, 100, true}},
         }) {
        Fixture f;
        f.step(press(c.press));
        f.step(held(c.to));
        f.step(release(c.to));
        const core::Reference& r = f.ref();
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.shown_width, c.expected.shown_width) << c.name;
    }
}

TEST(ReferenceDragging, OpacityZeroStillShowsHandlesAndMoves) {
    Fixture f;
    core::place_reference(f.session, {10, 5, 20, 0, true});
    ui::RecordingPainter painter;
    paint_reference_handles(painter, f.session, f.canvas, f.doc, core::cell_shape_native, Point{118, 109});
    ASSERT_EQ(painter.calls.size(), 9u);  // the outline, then four squares with their borders
    EXPECT_EQ(std::get<ui::RectCall>(painter.calls[2]).stroke->colour, ACCENT);  // the top-left under the pointer
    EXPECT_EQ(std::get<ui::RectCall>(painter.calls[4]).stroke->colour, BORDER);
    EXPECT_EQ(reference_cursor(f.session, f.canvas, f.doc, core::cell_shape_native, Point{140, 120}),
              ReferenceCursor::Move);
    f.step(press({140, 120}));
    f.step(release({146, 120}));
    EXPECT_EQ(f.ref().x, 13);
    // A drag that loses its tool ends without a further placement.
    f.step(press({146, 120}));
    f.session.tool = core::Tool::Pencil;
    f.step(held({200, 120}));
    EXPECT_FALSE(f.canvas.drag);
    EXPECT_EQ(f.ref().x, 13);
}

// Through the canvas pass: the drag takes the pointer before the tools.
TEST(ReferenceDragging, CanvasHandsThePointerToTheDragFirst) {
    testing::RecordingTextures gpu;
    core::Session session = core::new_session(*core::new_document(40, 20, io::default_builtin_font()));
    core::Reference picture = *core::new_reference(16, 16, bytes(std::vector<std::uint8_t>(1024, 255)), bytes({}));
    core::set_reference(session, picture);
    core::place_reference(session, {16, 16, 16, 100, true});
    session.tool = core::Tool::Reference;
    CanvasState state;
    state.fit_request = false;
    CanvasView view;
    FramePass pass;
    pass.textures = &gpu;
    // The drawing lies from (240, 220) at a point a pixel: the picture at (256, 236)-(272, 252).
    auto input = [](Point p, bool down, std::optional<bool> event) {
        CanvasInput in;
        in.area = {{0, 0}, {800, 600}};
        in.hovered = true;
        in.hover_pos = p;
        in.frames_done = 5;
        in.dragged = down;
        in.drag_started = down && event == true;
        if (down) in.interact_pos = p;
        in.down[ui::primary_button] = down;
        if (event) in.events.push_back(ui::ButtonEvent{ui::primary_button, *event});
        return in;
    };
    const std::size_t undo = session.undo.size();
    CanvasOutcome out = canvas_pass(input({264, 244}, true, true), session, state, view, pass, true);
    EXPECT_EQ(out.cursor, ui::Cursor::Move);
    EXPECT_TRUE(view.reference.drag);
    EXPECT_FALSE(session.interaction && std::holds_alternative<core::ToolStroke>(*session.interaction));
    canvas_pass(input({268, 246}, true, std::nullopt), session, state, view, pass, true);
    canvas_pass(input({268, 246}, false, false), session, state, view, pass, true);
    EXPECT_EQ(std::pair(session.document.reference->x, session.document.reference->y), std::pair(20, 18));
    EXPECT_EQ(session.undo.size(), undo + 1);

    // A drag the canvas stops passing the pointer to ends there.
    canvas_pass(input({264, 244}, true, true), session, state, view, pass, true);
    canvas_pass(input({300, 300}, true, std::nullopt), session, state, view, pass, false);
    EXPECT_FALSE(view.reference.drag);
    EXPECT_FALSE(session.interaction);
    EXPECT_EQ(session.document.reference->x, 20);
}

TEST(ReferenceTexture, LargePicturesAreAveragedDown) {
    core::Reference r = *core::new_reference(3, 1, bytes({200, 0, 0, 255, 0, 0, 0, 0, 9, 9, 9, 0}), bytes({}));
    const ReferenceTexels t = reference_texels(r, 2);
    ASSERT_EQ(std::pair(t.width, t.height), std::pair(2u, 1u));
    EXPECT_EQ(t.rgba, (std::vector<std::uint8_t>{200, 0, 0, 128, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(t.uv_extent.x, 0.75f);
    EXPECT_FLOAT_EQ(t.uv_extent.y, 0.5f);
    EXPECT_EQ(reference_texels(r, 4).rgba, *r.pixels);
}

TEST(Backdrop, CheckerboardStaysWithTheWindow) {
    const Backdrop backdrop{std::nullopt, true, ui::TextureId{7}};
    for (float pan : {0.0f, 3.0f}) {
        ui::RecordingPainter painter;
        const Rect r{{10 + pan, 20}, {50 + pan, 60}};
        paint_backdrop(backdrop, painter, r);
        ASSERT_EQ(painter.calls.size(), 2u);
        EXPECT_EQ(std::get<ui::RectCall>(painter.calls[0]).fill, backdrop_colour);
        const auto& image = std::get<ui::ImageCall>(painter.calls[1]);
        EXPECT_FLOAT_EQ(image.uv_min.x, (10 + pan) / 16);
        EXPECT_FLOAT_EQ(image.uv_max.y, 60.0f / 16);
    }
    // Outside the painter's clip only the flat colour is asked for.
    ui::RecordingPainter clipped;
    clipped.clip_rect = {{0, 0}, {5, 5}};
    paint_backdrop(backdrop, clipped, {{10, 20}, {50, 60}});
    EXPECT_EQ(clipped.calls.size(), 1u);
}

TEST(Backdrop, ReferencePictureIsCroppedToTheDrawing) {
    const ReferencePlacement half{ui::TextureId{3}, {{0, 0}, {100, 50}}, {{0, 0}, {50, 50}}, {1, 1}, {9, 9, 9, 9}};
    ui::RecordingPainter painter;
    paint_reference_picture(half, painter, {{-10, -10}, {200, 200}});
    ASSERT_EQ(painter.calls.size(), 1u);
    const auto& image = std::get<ui::ImageCall>(painter.calls[0]);
    EXPECT_EQ(image.rect, (Rect{{0, 0}, {50, 50}}));
    EXPECT_EQ(image.uv_max, (Point{0.5f, 1.0f}));
    paint_reference_picture(half, painter, {{60, 0}, {80, 10}});
    EXPECT_EQ(painter.calls.size(), 1u);

    // Cells: one mesh for the backdrop, one for the picture's part in them.
    const Backdrop backdrop{half, false, std::nullopt};
    ui::RecordingPainter cells;
    paint_cell_backdrops(backdrop, cells, {});
    EXPECT_TRUE(cells.calls.empty() && cells.meshes.empty());
    const std::array<Rect, 2> two{Rect{{0, 0}, {10, 10}}, Rect{{60, 0}, {70, 10}}};
    paint_cell_backdrops(backdrop, cells, two);
    ASSERT_EQ(cells.meshes.size(), 2u);
    EXPECT_EQ(cells.meshes[0].texture, std::nullopt);
    EXPECT_EQ(cells.meshes[0].quads.size(), 2u);
    EXPECT_EQ(cells.meshes[0].colour, backdrop_colour);
    EXPECT_EQ(cells.meshes[1].texture, ui::TextureId{3});
    ASSERT_EQ(cells.meshes[1].quads.size(), 1u);  // the second cell lies beyond the crop
    EXPECT_EQ(cells.meshes[1].quads[0].uv_max, (Point{0.1f, 0.2f}));
}

}  // namespace
}  // namespace quillmere::app
