// What the canvas paints over the drawing, seen through a recording painter.
#include <gtest/gtest.h>

#include "quillmere_app/canvas/mirror_handles.hpp"
#include "quillmere_app/canvas/canvas_overlay/canvas_overlay.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

struct OverlayFixture {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    CanvasState state;
    CanvasView view;
    Rect canvas{{0, 0}, {400, 300}};
    Rect doc{{100, 100}, {200, 150}};  // 10 x 5 cells of 10 points

    std::vector<ui::PaintCall> paint() {
        ui::RecordingPainter painter;
        painter.clip_rect = canvas;
        DashClock clock;
        paint_canvas_overlays(painter, canvas, doc, session, state, view, clock);
        return painter.calls;
    }
    template <class Call>
    static std::vector<Call> only(const std::vector<ui::PaintCall>& calls) {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (const auto* x = std::get_if<Call>(&c)) out.push_back(*x);
        return out;
    }
};

TEST(CanvasOverlays, TexturesGridAndBorder) {
    OverlayFixture f;
    f.view.frame.canvas.texture = ui::TextureId{7};
    f.view.frame.onion.texture = ui::TextureId{8};
    f.view.grid = true;
    const auto calls = f.paint();
    // The view is filled first; the onion skin lies over the canvas texture.
    EXPECT_EQ(std::get<ui::RectCall>(calls.front()).fill, ui::Rgba::opaque(13, 17, 23));
    const auto images = OverlayFixture::only<ui::ImageCall>(calls);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].texture, ui::TextureId{7});
    EXPECT_EQ(images[1].texture, ui::TextureId{8});
    EXPECT_EQ(images[0].rect, f.doc);
    // Grid lines on the outer edges too: 11 across, 6 down.
    const auto lines = OverlayFixture::only<ui::LineCall>(calls);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines.front().a, (Point{100, 100}));
    EXPECT_EQ(lines[10].a, (Point{200, 100}));
    EXPECT_EQ(lines.front().stroke.colour, (ui::Rgba{28, 28, 28, 28}));
    // Cells under 6 points: no grid.
    f.doc = {{100, 100}, {150, 125}};
    EXPECT_TRUE(OverlayFixture::only<ui::LineCall>(f.paint()).empty());
}

TEST(CanvasOverlays, CursorsAndTheHoverCell) {
    OverlayFixture f;
    f.state.hover = core::CellPos{1, 1};
    f.state.cursor = {1, 3, 2, no_key_button};
    auto strokes = [&] {
        std::vector<ui::RectCall> out;
        for (const auto& r : OverlayFixture::only<ui::RectCall>(f.paint()))
            if (r.stroke && r.stroke->colour != ui::Rgba::opaque(40, 48, 57)) out.push_back(r);
        return out;
    };
    auto drawn = strokes();
    ASSERT_EQ(drawn.size(), 2u);
    // Inside the cell: the stroke's centre line lies half its width in.
    EXPECT_EQ(drawn[0].rect, (Rect{{110.5f, 110.5f}, {119.5f, 119.5f}}));
    EXPECT_EQ(drawn[1].rect, (Rect{{131, 121}, {139, 129}}));
    EXPECT_EQ(drawn[1].stroke->width, 2.0f);
    // While the text tool types, its cursor shows (moved by nothing here)
    // and the keyboard cursor does not.
    f.session.tool = core::Tool::Text;
    f.session.typing = {1, 5, 4, 0};
    drawn = strokes();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rect, (Rect{{151, 141}, {159, 149}}));
}

TEST(CanvasOverlays, SizePreviewShadesWhatIsCutAndOutlinesTheNewSize) {
    struct Case {
        const char* name;
        CanvasSizePreview preview;
        std::size_t shades;
        Point outline_min;
    };
    const std::vector<Case> cases{
        {"grown to the right and down", {12, 7, 0, 0, 0}, 0, {100, 100}},
        {"grown at the left", {12, 5, 2, 0, 0}, 0, {80, 100}},
        // (7 - 10) >> 1 is -2: the outline starts two cells in.
        {"shrunk about the centre, odd", {7, 5, 1, 0, 0}, 2, {120, 100}},
        {"shrunk at the bottom", {10, 3, 0, 0, 0}, 1, {100, 100}},
    };
    for (const Case& c : cases) {
        OverlayFixture f;
        f.state.size_preview = c.preview;
        const auto calls = f.paint();
        std::size_t shades = 0;
        for (const auto& r : OverlayFixture::only<ui::RectCall>(calls))
            if (r.fill == ui::Rgba{0, 0, 0, 150}) ++shades;
        EXPECT_EQ(shades, c.shades) << c.name;
        const auto dashes = OverlayFixture::only<ui::DashedCall>(calls);
        ASSERT_EQ(dashes.size(), 1u) << c.name;
        EXPECT_EQ(dashes[0].points.front(), c.outline_min) << c.name;
        EXPECT_EQ(dashes[0].dash, 4.0f);
    }
}

TEST(CanvasOverlays, MirrorAxes) {
    OverlayFixture f;
    f.session.document.mirror_x = 10;  // the middle of 10 columns
    f.session.document.mirror_y = 3;
    ui::RecordingPainter painter;
    paint_mirror_axes(painter, f.session, std::nullopt, f.canvas, f.doc, mirror_axis_left_right);
    const auto dashes = OverlayFixture::only<ui::DashedCall>(painter.calls);
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_EQ(dashes[0].points[0], (Point{150, 100}));
    EXPECT_EQ(dashes[1].points[0], (Point{100, 115}));
    EXPECT_EQ(dashes[0].stroke.width, 1.5f);
    const auto markers = OverlayFixture::only<ui::PathCall>(painter.calls);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_TRUE(markers[0].stroke);  // the hovered axis
    EXPECT_FALSE(markers[1].stroke);
    // A marker outside the canvas is left out; its line still shows.
    ui::RecordingPainter top;
    paint_mirror_axes(top, f.session, std::nullopt, {{0, 95}, {400, 300}}, f.doc, mirror_axis_none);
    EXPECT_EQ(OverlayFixture::only<ui::DashedCall>(top.calls).size(), 2u);
    EXPECT_EQ(OverlayFixture::only<ui::PathCall>(top.calls).size(), 1u);
}

TEST(CanvasOverlays, MirrorAxisFollowsItsDrag) {
    OverlayFixture f;
    // Dragged out of a drawing that has the axis off: line and marker follow
    // the drag, the marker outlined.
    MirrorAxisDrag drag{std::nullopt, std::nullopt, 4, 6, {0, 0}, 10, 5, mirror_axis_top_bottom};
    ui::RecordingPainter painter;
    paint_mirror_axes(painter, f.session, drag, f.canvas, f.doc, mirror_axis_none);
    auto dashes = OverlayFixture::only<ui::DashedCall>(painter.calls);
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_EQ(dashes[0].points[0], (Point{100, 130}));
    auto markers = OverlayFixture::only<ui::PathCall>(painter.calls);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0].stroke);
    // Once the drawing no longer matches the drag (an undo turned an axis on),
    // the drawing's own axes show, the dragged one still outlined.
    f.session.document.mirror_y = 2;
    ui::RecordingPainter stale;
    paint_mirror_axes(stale, f.session, drag, f.canvas, f.doc, mirror_axis_none);
    dashes = OverlayFixture::only<ui::DashedCall>(stale.calls);
    ASSERT_EQ(dashes.size(), 1u);
    EXPECT_EQ(dashes[0].points[0], (Point{100, 110}));
    EXPECT_TRUE(OverlayFixture::only<ui::PathCall>(stale.calls)[0].stroke);
}

TEST(CanvasOverlays, FontTrialMarksTheLackingGlyphs) {
    OverlayFixture f;
    const core::GlyphId lacking = f.session.document.font->glyphs.at(5).id;
    core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 3, 2, core::Cell(core::CellGlyph{lacking, 1}, {}));
    core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 4, 2,
                        core::Cell(core::CellGlyph{f.session.document.font->glyphs.at(6).id, 1}, {}));
    core::FontTrial trial;
    trial.missing[lacking] = 1;
    f.session.font_trial = trial;
    EXPECT_EQ(font_trial_marks(f.session), (std::vector<core::CellPos>{{3, 2}}));
    f.session.font_trial->replace = true;
    EXPECT_TRUE(font_trial_marks(f.session).empty());
    f.session.font_trial->replace = false;
    f.session.document.layers[0].visible = false;
    EXPECT_TRUE(font_trial_marks(f.session).empty());
}

TEST(CanvasOverlays, ResizeHandlesAndTheSizeLabel) {
    OverlayFixture f;
    ui::RecordingPainter painter;
    // The canvas starts 5 points above the drawing: the top row of handles
    // (centres 9 points above) is left out.
    const Rect canvas{{0, 95}, {400, 300}};
    paint_canvas_resize_handles(painter, f.state, canvas, f.doc, std::uint8_t{1}, std::nullopt);
    const auto squares = OverlayFixture::only<ui::RectCall>(painter.calls);
    ASSERT_EQ(squares.size(), 10u);  // 5 handles, each filled then bordered
    EXPECT_EQ(squares[0].rect, (Rect{{86, 120}, {96, 130}}));
    EXPECT_EQ(squares[1].stroke->colour, ui::Rgba::opaque(40, 48, 57));
    EXPECT_EQ(squares[3].stroke->colour, ui::Rgba::opaque(88, 166, 255));  // the hovered right handle
    EXPECT_TRUE(OverlayFixture::only<ui::TextCall>(painter.calls).empty());
    // Dragged with a preview: the size by the pointer, moved left at the edge.
    f.state.size_preview = CanvasSizePreview{12, 7, 0, 0, 0};
    f.state.resize_drag = CanvasResizeDrag{{200, 150}, 7, ResizeDragState::Dragging};
    ui::RecordingPainter dragging;
    paint_canvas_resize_handles(dragging, f.state, canvas, f.doc, std::nullopt, Point{390, 150});
    const auto texts = OverlayFixture::only<ui::TextCall>(dragging.calls);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "12 × 7");
    EXPECT_EQ(texts[0].top_left, (Point{390 - 14 - 7 * 7, 164}));  // 7 bytes of 7 points
}

}  // namespace
}  // namespace quillmere::app
