#pragma once
// The select tool's box around the selection or floating paste: eight
// square handles stretch the cells (mirroring them past the opposite side),
// and a press just outside a corner turns them. Every frame of a drag works
// from what the drag saw at its press; the session rebuilds the cells from
// the untransformed ones, so a drag never accumulates rounding.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float handle_reach = 7.0f;       // points from a handle's centre
inline constexpr float turn_zone_reach = 24.0f;   // points from a corner
inline constexpr float selection_handle_side = 8.0f;
inline constexpr double degrees_per_radian = 57.29577951308232;

// The handles in their fixed order, which is also the order of ties.
struct HandleDirection {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    friend bool operator==(const HandleDirection&, const HandleDirection&) = default;
};
inline constexpr std::array<HandleDirection, 8> selection_handles{{
    {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
}};

enum class HandleHitKind : std::uint8_t { Handle, TurnZone };
struct HandleHit {
    HandleHitKind kind = HandleHitKind::Handle;
    HandleDirection direction;  // for a handle
    friend bool operator==(const HandleHit&, const HandleHit&) = default;
};

// The pointer's cursor over the box; the turn zone hides the system cursor
// and paints its own sign instead.
enum class BoxCursor : std::uint8_t { Hidden, LeftRight, UpDown, DiagonalDown, DiagonalUp };

// The vector turned by the angle in degrees, clockwise on screen.
ui::Point turn_vector(ui::Point v, double degrees);
ui::Point handle_point(const TurnedBox& box, HandleDirection direction);

// The box of this frame, or none: only with the select tool, and while a
// tool stroke runs only when a handle drag runs.
std::optional<TurnedBox> selection_box(const core::Session& session, ui::Rect document, bool handle_drag_runs);

bool point_in_box(const TurnedBox& box, ui::Point p);
std::optional<HandleHit> hit_selection_handle(const TurnedBox& box, ui::Point p);

// What the handles read of one frame's pointer.
struct HandlePointer {
    std::optional<ui::Point> position;
    bool primary_pressed = false;  // a press event of the primary button in this frame
    bool primary_down = false;
    bool over_canvas = false;  // the canvas area reports the pointer over it
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

struct BoxTransform {
    double x_scale = 1.0;
    double y_scale = 1.0;
    double angle = 0.0;
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    friend bool operator==(const BoxTransform&, const BoxTransform&) = default;
};
BoxTransform handle_drag_transform(const HandleDrag& drag, ui::Point p, bool shift, bool alt, bool ctrl);

// True when the handles took the pointer this frame.
bool drag_selection_handles(const HandlePointer& pointer, core::Session& session, CanvasState& state,
                            ui::Rect document);

std::optional<BoxCursor> selection_handle_cursor(const core::Session& session, const CanvasState& state,
                                                 ui::Rect document, std::optional<ui::Point> pointer);

void paint_selection_handles(ui::Painter& painter, const core::Session& session, const CanvasState& state,
                             ui::Rect document, std::optional<ui::Point> pointer);

}  // namespace quillmere::app
