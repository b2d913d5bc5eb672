#pragma once
// The cells of the rectangle, ellipse and box tools between a start and an
// end cell, with the fill option, the square-or-circle modifier, the shape
// thickness and the mirror axes; and the one SetCells a shape commits.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/boxes.hpp"
#include "quillmere_core/brush_tip.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/cell_geometry.hpp"

namespace quillmere::core {

// The end moved so that the shape's pixel extents are as equal as whole
// cells allow; a zero extent grows to the right or downwards.
CellPos square_end(CellPos start, CellPos end, CellAspect aspect);

// Filled shapes are cut to the canvas and its mirror images.
CellBounds shape_clip_bounds(const Session& session);

// Side thickness in columns and top-bottom thickness in rows.
struct ShapeThickness {
    std::int32_t columns = 1;
    std::int32_t rows = 1;
};

ShapeThickness shape_thickness(std::uint8_t thickness, CellAspect aspect);

// Empty unless the stroke's tool is the rectangle or the ellipse.
std::vector<StrokeCell> shape_cells(const Session& session, const ToolStroke& stroke, CellPos end);

// Each resolved cell with its box-drawing glyph (tag: its mirror copy), or
// without glyph for the filled interior; cells whose character the font
// lacks are left out.
std::vector<BoxGlyphCell> box_cells(const Session& session, CellPos start, CellPos end, BoxStyle style);

struct ShapePreviewCell {
    CellPos at;
    MirrorVariant variant = 0;
    std::optional<GlyphId> box_glyph;  // a box-drawing character
};

// The pending rectangle, ellipse or box of the running stroke, from its
// start point to its last point; empty without a stroke. Changes nothing.
std::vector<ShapePreviewCell> shape_preview_cells(const Session& session);

// The commits, one SetCells with the cells that change, or none.
std::optional<Op> shape_paint_op(Session& session, std::span<const StrokeCell> cells);
std::optional<Op> box_paint_op(Session& session, std::span<const BoxGlyphCell> entries);

}  // namespace quillmere::core
