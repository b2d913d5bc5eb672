#pragma once
// Brush tips: the mask of cells a pencil or eraser point covers. The size is
// counted along the narrower side of the font's cell and the other side is
// scaled by the cell aspect, so that a tip looks round or square on screen.
#include <cstdint>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

enum class BrushShape : std::uint8_t { Round = 0, Square = 1, HorizontalLine = 2, VerticalLine = 3 };

inline constexpr std::uint8_t max_brush_size = 20;

// 0 counts as 1, anything above the largest size as the largest.
std::uint8_t clamped_brush_size(std::uint8_t size);

// Pixel size of a cell as tips and shapes measure it: square cells take the
// larger side both ways; a zero side counts as 1.
struct CellAspect {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

CellAspect cell_aspect(const Document& document);

// round(a x s / b), half up, at least 1.
std::int64_t scaled_cells(std::int64_t s, std::int64_t a, std::int64_t b);

// Offsets row by row from the top, each row from the left. A shape byte past
// the known ones draws as round.
std::vector<CellPos> brush_tip_mask(std::uint8_t shape, std::uint8_t size, CellAspect aspect);

// Every mask offset added to every point (wrapping), each cell once in first
// order; below size 2 the points as they are.
std::vector<CellPos> stamp_points(std::span<const CellPos> points, std::uint8_t shape, std::uint8_t size,
                                  CellAspect aspect);

}  // namespace quillmere::core
