#pragma once
// The eight handles around the drawing that change the canvas size in whole
// cells: dragging one proposes the new size (shown by the overlays and the
// size label), releasing resizes the canvas as one undoable edit, Escape
// cancels. The opposite side stays where it is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

inline constexpr std::size_t resize_handle_count = 8;

enum class HandleCursor : std::uint8_t { LeftRight, UpDown, DiagonalDown, DiagonalUp };

struct ResizeHandleRule {
    text::TextIdKind label;
    std::int8_t width_factor;
    std::int8_t height_factor;
    std::uint8_t anchor_x;
    std::uint8_t anchor_y;
    HandleCursor cursor;
};
// 0 left, 1 right, 2 top, 3 bottom, 4 top-left, 5 top-right, 6 bottom-left,
// 7 bottom-right: the order they are laid out and asked in.
extern const std::array<ResizeHandleRule, resize_handle_count> resize_handle_rules;

// Each handle's sensitive area this frame, clipped to the canvas; none
// where it has no handle.
std::array<std::optional<ui::Rect>, resize_handle_count> resize_handle_areas(ui::Rect canvas, ui::Rect document);

// What the toolkit answered for one handle area in this frame.
struct AreaSense {
    bool hovered = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
};

// The frame's pointer and keys as the handles read them.
struct HandleFrame {
    std::optional<ui::Point> position;
    std::optional<ui::Point> press_position;
    bool primary_down = false;
    bool primary_released = false;  // a release event of the primary button
    bool escape = false;            // an Escape press among the frame's events
};

// A handle as a toolkit area in the current ImGui window that senses drags
// and lets later areas overlap it.
AreaSense handle_area(const char* id, ui::Rect area);

// This frame's pointer and keys from ImGui and the frame's events.
HandleFrame handle_frame(const ui::Tick& frame);

struct ResizeHandlesResult {
    std::optional<std::uint8_t> hovered;
    std::optional<HandleCursor> cursor;
    bool repaint = false;
};

// The handles' logic for one frame, given each area's answer.
ResizeHandlesResult canvas_resize_step(const std::array<std::optional<AreaSense>, resize_handle_count>& senses,
                                       const HandleFrame& frame, core::Session& session, CanvasState& state,
                                       ui::Rect document);

// Advances the drag by one frame; true when a resize was tried.
bool drag_canvas_edge(const HandleFrame& frame, core::Session& session, CanvasState& state, ui::Rect document,
                      bool released);

// "{} × {}" in the current language.
std::string canvas_size_text(std::uint32_t width, std::uint32_t height);

// The handles as toolkit areas laid over the canvas area in the current
// ImGui window; the hovered handle.
std::optional<std::uint8_t> canvas_resize_handles(ui::Tick& frame, core::Session& session, CanvasState& state,
                                                  ui::Rect canvas, ui::Rect document);

}  // namespace quillmere::app
