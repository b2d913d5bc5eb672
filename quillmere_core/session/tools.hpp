#pragma once
// The canvas tools' pointer gestures: a press, a drag on every later frame
// while the button stays down, and a release. Each call gets the canvas cell
// under the pointer; the gesture lives in the Session's interaction as a tool
// stroke. Pencil, eraser, fill and move-layer strokes collect their edits in
// one open record; shapes, gradients and selections are committed at the
// release. Refusals show only as the Session's notices.
//
// The overlay's previews of a gesture are brush_preview_cells
// (session/paint.hpp) and shape_preview_cells (session/shapes.hpp).
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_core/grid.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

inline constexpr std::int32_t tool_cell_limit = 4096;  // tool cells stay within -4096..4096
inline constexpr std::uint8_t primary_button = 0;
inline constexpr std::uint8_t secondary_button = 1;

// Button 0 uses the current tool, button 1 the right-click tool.
void tool_press(Session& session, std::uint8_t button, std::int32_t x, std::int32_t y);
void tool_drag(Session& session, std::int32_t x, std::int32_t y);
void tool_release(Session& session, std::uint8_t button, std::int32_t x, std::int32_t y);

// Selection gestures of the select tool.

// The running rectangle gesture's combined preview, from its start point to
// its last point; raises the revision so the overlay redraws.
void update_rect_selection_preview(Session& session);

// The stroke's area (rectangle or lasso up to the end cell) combined with the
// selection at press becomes the selection.
void finish_select_gesture(Session& session, const ToolStroke& stroke, CellPos end);

// The cells a lasso path encloses, its own cells included, inside the
// width x height canvas; the path is closed back to its first cell.
std::optional<Region> lasso_region(const std::vector<CellPos>& path, std::uint32_t width, std::uint32_t height);

}  // namespace quillmere::core
