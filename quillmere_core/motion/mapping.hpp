#pragma once
// Canvas cells mapped back through layer motion. A moved layer shows at a
// canvas cell the content of some cell of its own grid, or nothing;
// composition asks for each canvas cell which grid cell lands there, so
// cells are never pushed forward. Glyphs turn with the nearest quarter turn
// of the motion, through their characters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/effects/live.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

struct Session;
enum class Tool : std::uint8_t;

// The motion of one layer or group at one frame. A grid point c lands on the
// canvas at pivot + (x, y) + scale x R(rotation) x (c - pivot), the pivot
// being the anchor plus half the canvas, R turning clockwise on screen, all
// in pixels of the drawing's cell.
struct Transform {
    std::int32_t x = 0;
    std::int32_t y = 0;
    double scale = 1.0;
    double rotation = 0.0;  // degrees
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
    friend bool operator==(const Transform&, const Transform&) = default;
};

// Pixels of one cell: the font's cell, both sides the larger one with
// square cells.
struct CellGeometry {
    double width = 1.0;
    double height = 1.0;
};

CellGeometry cell_geometry(const Document& document);

// Scale exactly 1 and a rotation that is a whole number of full turns.
bool is_pure_shift(const Transform& transform);

Transform layer_transform_at(const Document& document, std::size_t layer, std::uint64_t frame);

// The transforms of the layer and its enclosing groups below the stop that
// move anything, outermost first; empty when the layer is not moved.
std::vector<Transform> transform_chain(const Document& document, std::size_t layer,
                                       std::uint64_t frame, std::optional<std::size_t> stop);

// The cell of a W x H grid shown at the canvas cell, or none when it falls
// outside the grid.
std::optional<CellPos> point_in_cel(const Transform& transform, CellGeometry geometry,
                                    std::uint32_t width, std::uint32_t height, CellPos canvas);

// A transform made ready for mapping many cells of one W x H grid: what
// does not depend on the cell is worked out once, the same way point_in_cel
// works it out, so both give the very same cells.
struct PreparedTransform {
    Transform transform;
    bool pure_shift = true;
    bool maps_nothing = false;  // scale 0 or below
    double cell_width = 1.0;
    double cell_height = 1.0;
    double pivot_x = 0.0;
    double pivot_y = 0.0;
    double cos = 1.0;
    double sin = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

PreparedTransform prepare_transform(const Transform& transform, CellGeometry geometry, std::uint32_t width,
                                    std::uint32_t height);
std::optional<CellPos> point_in_cel(const PreparedTransform& prepared, CellPos canvas);

// Through every transform in list order over the canvas; none as soon as a
// step gives none.
std::optional<CellPos> point_through_chain(std::span<const Transform> transforms,
                                           CellGeometry geometry, std::uint32_t width,
                                           std::uint32_t height, CellPos canvas);

// Quarter turns to the right (0 to 3) that glyphs take through the chain:
// each rotation to its nearest quarter, summed.
std::uint8_t chain_quarter_turns(std::span<const Transform> transforms);

// The glyph after that many quarter turns to the right: three are one to
// the left.
GlyphId glyph_after_quarter_turns(const Font& font, GlyphId glyph, std::uint8_t turns);

// Reads canvas cells of grids through one chain with one set of cell
// effects: the quarter turns are counted once and the glyphs already turned
// are remembered. The document, the list and the effects must outlive it.
class ChainSampler {
public:
    ChainSampler(const Document& document, std::span<const Transform> transforms,
                 const CellEffects* effects, CellGeometry geometry);

    // As sample_grid_cell.
    std::optional<Cell> sample(const Grid& grid, CellPos canvas);

    // The canvas cells x0..x0+count-1 of row y through the chain, for a grid
    // of the canvas's size: the index of the grid cell each shows, or -1
    // where the layer shows nothing. The very cells sample reads, with what
    // depends on the row alone worked out once.
    void map_row(std::uint32_t x0, std::uint32_t count, std::uint32_t y, std::int32_t* out);
    // A grid cell as sample gives it once read: cell effects, glyph turned.
    Cell finish(Cell cell);
    // map_row's cells read from the cells of a grid of the canvas's size and
    // finished; where the layer shows nothing, an empty cell finished.
    void sample_row(std::span<const Cell> cells, std::uint32_t x0, std::uint32_t count, std::uint32_t y,
                    Cell* out);

private:
    GlyphId turned(GlyphId glyph);

    struct TurnEntry {
        GlyphId from = 0;
        GlyphId to = 0;
        bool used = false;
    };

    const Document* document_;
    std::vector<PreparedTransform> transforms_;
    const CellEffects* effects_;
    std::uint8_t turns_ = 0;
    std::array<TurnEntry, 256> memo_{};
    std::vector<std::int64_t> row_x_;  // map_row's first step
    std::vector<std::int64_t> row_y_;
    std::vector<std::int32_t> row_at_;  // sample_row's grid indexes
};

// A layer grid's cell as the canvas cell shows it: the cell itself, an
// empty cell where the layer shows nothing, or none when the canvas cell
// lies outside the grid. Cell effects are applied and glyphs turned.
std::optional<Cell> sample_grid_cell(const Document& document, const Grid& grid,
                                     std::span<const Transform> transforms,
                                     const CellEffects* effects, CellGeometry geometry,
                                     CellPos canvas);

// The cell of the current layer's cel under the canvas cell at the current
// frame, or none.
std::optional<CellPos> layer_point(const Session& session, CellPos canvas);

// The whole-cell shift of the current layer at the current frame; (0, 0)
// when it or a group holding it scales or turns.
CellOffset layer_offset(const Session& session);

// The cell the tool works on, or none.
std::optional<CellPos> tool_point(const Session& session, Tool tool, CellPos canvas);

}  // namespace quillmere::core
