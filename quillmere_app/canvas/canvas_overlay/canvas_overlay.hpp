#pragma once
// What the canvas paints each frame over its area: the view's background,
// the backdrop, the frame textures, and over them what shows the session's
// state: grid, font-trial marks, text cursor, proposed canvas size, hover
// cell, keyboard cursor and lasso path; last the mirror axes. The overlays
// only read the session and the canvas state.
#include <cstdint>
#include <vector>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr std::uint8_t mirror_axis_left_right = 0;
inline constexpr std::uint8_t mirror_axis_top_bottom = 1;
inline constexpr std::uint8_t mirror_axis_none = 2;

// Grid lines show only where cells are at least this large, in points.
inline constexpr float min_grid_cell = 6.0f;

// The floating paste's pieces are brought up to date before (update_floating_pieces);
// the outline keeps its segments in the view.
void paint_canvas_overlays(ui::Painter& painter, ui::Rect canvas, ui::Rect document, const core::Session& session,
                           const CanvasState& state, CanvasView& view, DashClock& clock);

// The axes at their shown places: a running drag's position on its own axis.
void paint_mirror_axes(ui::Painter& painter, const core::Session& session, const std::optional<MirrorAxisDrag>& drag,
                       ui::Rect canvas, ui::Rect document, std::uint8_t hovered_axis);

// The cells whose glyphs a tried font lacks, in increasing index over the
// canvas, from every visible layer's cel at the current frame.
std::vector<core::CellPos> font_trial_marks(const core::Session& session);

}  // namespace quillmere::app
