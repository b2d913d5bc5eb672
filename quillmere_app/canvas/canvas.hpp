#pragma once
// The canvas view: the drawing at a zoom and pan in the middle of the main
// window. Each pass it brings the frame textures up to date, fits, zooms and
// pans the view, finds the cell under the pointer or the keyboard cursor,
// turns pointer presses, drags and releases into the session's tool calls,
// and paints the canvas with its overlays.
//
// The logic runs on plain records (CanvasInput in, CanvasOutcome out) so
// that tests drive it without a window; show_canvas only gathers the input
// from ImGui and paints.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_app/canvas/canvas_overlay/floating.hpp"
#include "quillmere_app/canvas/canvas_overlay/outline.hpp"
#include "quillmere_app/canvas/canvas_overlay/preview.hpp"
#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_app/canvas/zoom.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

// Points of wheel movement that make one zoom step.
inline constexpr float wheel_step_points = 50.0f;
// At least this much of the drawing stays inside the canvas on each axis.
inline constexpr float pan_margin = 32.0f;
// Visible parts narrower than this are ignored in favour of the whole area.
inline constexpr float min_visible_width = 96.0f;

inline constexpr std::uint8_t no_key_button = 2;

struct KeyCursor {
    std::uint32_t active = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t held = no_key_button;  // 0 primary, 1 secondary, 2 none
};

// The proposed canvas size while it is being changed.
struct CanvasSizePreview {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t anchor_x = 0;  // 0 keeps the left edge, 1 the centre, 2 the right
    std::uint8_t anchor_y = 0;
    std::uint8_t cell_shape = 0;  // the drawing's cell shape at the proposal
};

// The selection's box on screen for one frame: unscaled size, the scale
// (negative when mirrored), the turn in degrees (clockwise on screen) and
// the whole cells its centre has moved.
struct TurnedBox {
    ui::Point centre;
    ui::Point size;
    ui::Point cell;
    double x_scale = 1.0;
    double y_scale = 1.0;
    double angle = 0.0;
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    friend bool operator==(const TurnedBox&, const TurnedBox&) = default;
};

enum class HandleDragKind : std::uint8_t { Scale = 0, Turn = 1, None = 2 };

// A drag of a selection handle: what it saw at the press.
struct HandleDrag {
    HandleDragKind kind = HandleDragKind::None;
    std::int8_t dx = 0;  // the dragged handle's direction, for a scale drag
    std::int8_t dy = 0;
    ui::Point press;
    TurnedBox box;
};

enum class ResizeDragState : std::uint8_t { Dragging = 0, Cancelled = 1, None = 2 };

// A drag of a canvas resize handle (0 left ... 7 bottom-right).
struct CanvasResizeDrag {
    ui::Point press;
    std::uint8_t handle = 0;
    ResizeDragState state = ResizeDragState::None;
};

// Whether the last resize cut off cells that held something, and the
// session's change counter just after it.
struct CanvasCrop {
    bool cropped = false;
    std::uint64_t edit_count = 0;
};

// A drag of a mirror axis handle (0 left-right, 1 top-bottom); positions in
// half cells.
struct MirrorAxisDrag {
    std::optional<std::uint32_t> axes_x;  // the drawing's axes at the press
    std::optional<std::uint32_t> axes_y;
    std::uint32_t start = 0;
    std::uint32_t current = 0;
    ui::Point press;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint8_t axis = 0;
};

struct SelectionBarRect {
    bool shown = false;
    ui::Rect rect;
};

// The canvas's state from pass to pass; a new drawing starts a new one.
struct CanvasState {
    float zoom = 1.0f;  // physical pixels per frame pixel
    ui::Point pan;      // the drawing's centre from the canvas's centre, points
    float pixels_per_point = 1.0f;
    float wheel_remainder = 0.0f;
    bool fit_request = true;
    std::optional<float> left_bound;
    std::optional<float> right_bound;
    KeyCursor cursor;
    std::optional<core::CellPos> hover;
    std::optional<ui::Rect> canvas_rect;
    std::optional<ui::Rect> document_rect;
    SelectionBarRect bar;
    std::optional<ui::Point> selection_menu_request;
    std::optional<CanvasSizePreview> size_preview;
    HandleDrag handle_drag;
    CanvasResizeDrag resize_drag;
    std::optional<CanvasCrop> crop;
    std::optional<MirrorAxisDrag> mirror_drag;
};

// Keeps the drawing's place on screen for a few passes while the panels
// around the canvas settle.
struct ViewHold {
    bool armed = false;
    ui::Point old_centre;
    ui::Point old_pan;
    std::uint8_t passes_left = 0;
};

// The App's record of the canvas's painting state.
struct CanvasView {
    FrameTextures frame;
    ViewHold hold;
    OnionSwitches onion;
    bool grid = false;
    bool transparency = false;
    std::optional<ui::TextureId> checkerboard;
    // The reference picture's texture and drag; this pass's backdrop and
    // preview cells, worked out before painting.
    ReferenceCanvas reference;
    Backdrop backdrop;
    PreviewPaint previews;
    GlyphCache glyphs;
    // The floating paste's rendered pieces and the selection outline's segments.
    std::optional<FloatingPieceCache> floating;
    std::optional<OutlineCache> outline;
};

// What the toolkit reports of the canvas area and the pointer in one pass.
struct CanvasInput {
    ui::Rect area;
    bool hovered = false;
    bool drag_started = false;  // the area's drag began with a press in this pass
    bool dragged = false;       // by any button
    std::optional<ui::Point> interact_pos;
    std::optional<ui::Point> hover_pos;
    ui::Point pointer_delta;
    std::vector<ui::PointerEvent> events;
    std::array<bool, 3> down{};  // primary, secondary, middle
    ui::Modifiers modifiers;
    bool space_down = false;
    std::uint64_t frames_done = 0;  // the toolkit's frame counter
    float pixels_per_point = 1.0f;
};

struct CanvasRects {
    ui::Rect canvas;
    ui::Rect document;
};

struct CanvasOutcome {
    std::optional<CanvasRects> rects;  // none: the drawing cannot be shown
    std::optional<ui::Cursor> cursor;  // for this frame, while hovered
    bool repaint = false;
    bool panned = false;
    bool input_allowed = false;  // what the handles and the tools saw
};

// The cell a screen point lies in, floored and saturated.
core::CellPos cell_at(ui::Point point, ui::Rect document, std::uint32_t columns, std::uint32_t rows);

// The drawing's rectangle on screen, its origin on whole physical pixels.
ui::Rect document_rect_for(ui::Rect canvas, ui::Point pan, float zoom, float pixels_per_point, std::uint32_t width,
                           std::uint32_t height);

// Wheel zoom about the pointer, drag pan, and the pan clamp; true when the
// view was panned by a drag.
bool canvas_zoom_pan(const CanvasInput& input, const core::Session& session, CanvasState& state, ui::Rect canvas,
                     std::uint32_t width, std::uint32_t height, float pixels_per_point);

// The zoom actions: one step, the pan scaled with the zoom.
void step_zoom(CanvasState& state, bool in);

// Pointer buttons into tool calls at the pointer cell c.
void stroke_road(const CanvasInput& input, core::Session& session, CanvasState& state, core::CellPos c,
                 ui::Point pointer);

// One pass of the canvas without the painting.
CanvasOutcome canvas_pass(const CanvasInput& input, core::Session& session, CanvasState& state, CanvasView& view,
                          const FramePass& pass, bool input_allowed);

// The canvas in the space left in the current ImGui window; the rectangles,
// or none when the drawing cannot be shown.
std::optional<CanvasRects> show_canvas(ui::Tick& frame, core::Session& session, CanvasState& state,
                                       CanvasView& view, const FramePass& pass, bool input_allowed);

// The eight canvas resize handles around the document rectangle (0 left, 1
// right, 2 top, 3 bottom, 4 top-left, 5 top-right, 6 bottom-left, 7
// bottom-right), and while one is dragged the proposed size by the pointer.
void paint_canvas_resize_handles(ui::Painter& painter, const CanvasState& state, ui::Rect canvas,
                                 ui::Rect document, std::optional<std::uint8_t> hovered,
                                 std::optional<ui::Point> pointer);

// The label shown in place of a canvas that cannot be rendered.
void canvas_unavailable_label();

}  // namespace quillmere::app
