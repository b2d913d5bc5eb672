#pragma once
// Canvas size, cell shape and mirror axes as undoable edits. A resize moves
// every cel around an anchor, keeps the reference picture over the same
// cells and re-centres the mirror axes that are on.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Per direction: 0 keeps the left (top) edge, 1 the centre, 2 the right
// (bottom) edge.
inline constexpr std::uint8_t anchor_start = 0;
inline constexpr std::uint8_t anchor_centre = 1;
inline constexpr std::uint8_t anchor_end = 2;

struct ResizePlan {
    std::vector<Op> ops;  // the Resize, then a PlaceReference when the picture moves
    bool cells_lost = false;
};

// True when the axes were set; false when they are the present ones or an
// axis that is on lies outside the canvas.
bool set_mirror_axes(Session& session, std::optional<std::uint32_t> mirror_x,
                     std::optional<std::uint32_t> mirror_y);

// None when the size is the present one. Settles pending work when there is
// something to do.
std::expected<std::optional<ResizePlan>, DocumentError> plan_canvas_resize(Session& session, std::uint32_t width,
                                                                           std::uint32_t height,
                                                                           std::uint8_t anchor_x,
                                                                           std::uint8_t anchor_y);

// The plan's Ops with the mirror axes taken off around them and put back at
// the given positions.
void apply_resize_ops(Session& session, std::vector<Op> ops, std::uint32_t mirror_x, std::uint32_t mirror_y);

// Whether cells with content were cut off.
std::expected<bool, DocumentError> resize_canvas(Session& session, std::uint32_t width, std::uint32_t height,
                                                 std::uint8_t anchor_x, std::uint8_t anchor_y);
// The size and the cell shape in one undo step.
std::expected<bool, DocumentError> resize_canvas_and_cells(Session& session, std::uint32_t width,
                                                           std::uint32_t height, std::uint8_t anchor_x,
                                                           std::uint8_t anchor_y, bool square);

}  // namespace quillmere::core
