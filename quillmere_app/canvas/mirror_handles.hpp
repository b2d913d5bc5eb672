#pragma once
// The handles of the two mirror axes: the left-right axis's above the
// drawing, the top-bottom axis's to its left. Dragging one moves its axis in
// half-cell steps; only the release changes the drawing, as one undoable
// edit, and Escape puts the axis back.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/canvas/resize.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr std::uint8_t axis_left_right = 0;
inline constexpr std::uint8_t axis_top_bottom = 1;
inline constexpr std::uint8_t no_axis = 2;

// The drawing still has the axes and size the drag began with.
bool mirror_drag_valid(const MirrorAxisDrag& drag, const core::Document& document);

// An axis's shown position: a valid drag's on its own axis, else the drawing's.
std::optional<std::uint32_t> shown_axis_position(const core::Document& document,
                                                 const std::optional<MirrorAxisDrag>& drag, std::uint8_t axis);

// Each axis's handle centre this frame, none where it has no handle.
std::array<std::optional<ui::Point>, 2> mirror_handle_centres(const core::Session& session,
                                                               const CanvasState& state, ui::Rect canvas,
                                                               ui::Rect document);

struct MirrorHandlesResult {
    std::uint8_t hovered = no_axis;
    std::optional<HandleCursor> cursor;
};

// The handles' logic for one frame, given each handle area's answer.
MirrorHandlesResult mirror_axis_step(const std::array<std::optional<AreaSense>, 2>& senses,
                                     const HandleFrame& frame, core::Session& session, CanvasState& state,
                                     ui::Rect document);

// The handles as toolkit areas over the canvas in the current ImGui window;
// the axis whose handle the pointer is over (no_axis for none).
std::uint8_t mirror_axis_handles(ui::Tick& frame, core::Session& session, CanvasState& state, ui::Rect canvas,
                                 ui::Rect document);

}  // namespace quillmere::app
