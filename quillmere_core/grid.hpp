#pragma once
// Cells and grids. A Grid is a rectangle of cells in a buffer shared between
// copies: copying a grid copies no cell, and the first write into a copy that
// shares its buffer copies the buffer whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_core/shared.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {

// An index into the drawing's palette.
using ColorId = std::uint32_t;

// A cell stores each colour plus one so that 0 can mean "absent" and a cell
// fits in 12 bytes; the one colour it cannot hold is the largest ColorId,
// which only a palette of 4,294,967,296 colours could name.
inline constexpr ColorId max_cell_color = 0xFFFF'FFFE;

struct CellGlyph {
    GlyphId id = 0;
    ColorId color = 0;
    friend constexpr bool operator==(const CellGlyph&, const CellGlyph&) = default;
};

// What one canvas position shows: an optional glyph in a colour and an
// optional background. A cell with neither is empty; with either it is filled.
class Cell {
public:
    constexpr Cell() = default;
    constexpr Cell(std::optional<CellGlyph> glyph, std::optional<ColorId> background) {
        set_glyph(glyph);
        set_background(background);
    }

    constexpr std::optional<CellGlyph> glyph() const {
        if (glyph_color_ == 0) return std::nullopt;
        return CellGlyph{glyph_id_, glyph_color_ - 1};
    }
    constexpr std::optional<ColorId> background() const {
        if (background_ == 0) return std::nullopt;
        return background_ - 1;
    }
    constexpr bool has_glyph() const { return glyph_color_ != 0; }
    constexpr bool has_background() const { return background_ != 0; }
    // Without branches: counting filled cells runs over whole grids.
    constexpr bool is_filled() const { return (glyph_color_ | background_) != 0; }

    // The same cell from plain values and presence flags: the file reader's
    // inner loop makes millions of cells without the optionals' branches.
    // Masks, not branches: which parts a cell has is as good as random.
    static constexpr Cell of(bool has_glyph, CellGlyph glyph, bool has_background, ColorId background) {
        const std::uint32_t glyph_mask = 0u - static_cast<std::uint32_t>(has_glyph);
        const std::uint32_t back_mask = 0u - static_cast<std::uint32_t>(has_background);
        if (((glyph.color & glyph_mask) | (background & back_mask)) > max_cell_color) text::fail();
        Cell cell;
        cell.glyph_id_ = glyph.id & glyph_mask;
        cell.glyph_color_ = (glyph.color + 1) & glyph_mask;
        cell.background_ = (background + 1) & back_mask;
        return cell;
    }

    // The parts as plain values with their presence, the other way round:
    // an absent part's value is of no meaning.
    struct Parts {
        bool has_glyph = false;
        CellGlyph glyph;
        bool has_background = false;
        ColorId background = 0;
    };
    constexpr Parts parts() const {
        return Parts{glyph_color_ != 0, CellGlyph{glyph_id_, glyph_color_ - 1}, background_ != 0, background_ - 1};
    }

    constexpr void set_glyph(std::optional<CellGlyph> glyph) {
        glyph_id_ = glyph ? glyph->id : 0;
        glyph_color_ = glyph ? stored(glyph->color) : 0;
    }
    constexpr void set_background(std::optional<ColorId> background) {
        background_ = background ? stored(*background) : 0;
    }

    // Absent parts are equal whatever was stored in them.
    friend constexpr bool operator==(const Cell& a, const Cell& b) {
        return a.glyph() == b.glyph() && a.background() == b.background();
    }

private:
    static constexpr std::uint32_t stored(ColorId color) {
        if (color > max_cell_color) text::fail();
        return color + 1;
    }

    GlyphId glyph_id_ = 0;
    std::uint32_t glyph_color_ = 0;  // colour + 1; 0: no glyph
    std::uint32_t background_ = 0;   // colour + 1; 0: no background
};
static_assert(sizeof(Cell) == 12);

struct CellEntry;

// Cells a reader writes whole before they make a grid: never cleared, so
// millions of them are written once, not twice. A large buffer is aligned
// for large pages. Its cells hold no value until written.
class FreshCells {
public:
    FreshCells() = default;
    explicit FreshCells(std::size_t count);
    ~FreshCells();
    FreshCells(FreshCells&& other) noexcept;
    FreshCells& operator=(FreshCells&& other) noexcept;
    FreshCells(const FreshCells&) = delete;
    FreshCells& operator=(const FreshCells&) = delete;

    std::size_t size() const { return size_; }
    Cell* data() { return data_; }
    std::span<Cell> cells() { return {data_, size_}; }

private:
    void release();

    Cell* data_ = nullptr;
    std::size_t size_ = 0;
};

// A grid's cells: a vector, or fresh cells adopted whole. A copy is a vector.
class CellBuffer {
public:
    explicit CellBuffer(std::vector<Cell> cells);
    explicit CellBuffer(FreshCells cells);
    CellBuffer(const CellBuffer& other);
    CellBuffer(CellBuffer&& other) noexcept;
    CellBuffer& operator=(const CellBuffer&) = delete;
    CellBuffer& operator=(CellBuffer&&) = delete;

    std::span<Cell> cells() { return {data_, size_}; }
    std::span<const Cell> cells() const { return {data_, size_}; }

private:
    std::vector<Cell> vector_;
    FreshCells fresh_;
    Cell* data_ = nullptr;
    std::size_t size_ = 0;
};

class Grid {
public:
    Grid() = default;  // 0 x 0

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // How many cells hold a glyph or a background.
    std::uint64_t filled() const { return filled_; }
    // Row-major: the cell at (x, y) is entry y x width + x.
    std::span<const Cell> cells() const;
    // Both grids read the very same buffer.
    bool shares_cells_with(const Grid& other) const { return cells_.shares_with(other.cells_); }

private:
    friend Grid new_grid(std::uint32_t width, std::uint32_t height);
    friend Grid grid_from_counted_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells,
                                        std::uint64_t filled);
    friend Grid grid_from_fresh_cells(std::uint32_t width, std::uint32_t height, FreshCells cells,
                                      std::uint64_t filled);
    friend std::optional<Cell> set_grid_cell(Grid& grid, std::int32_t x, std::int32_t y, Cell cell);
    friend void swap_grid_cells(Grid& grid, std::span<CellEntry> entries);
    friend Grid resize_grid(const Grid& grid, std::uint32_t width, std::uint32_t height,
                            std::int32_t dx, std::int32_t dy);

    Shared<CellBuffer> cells_;
    std::uint64_t filled_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// A grid in the document's cel list.
using Cel = Grid;

// All cells empty, in a buffer of its own.
Grid new_grid(std::uint32_t width, std::uint32_t height);

// A grid over the given cells, row-major, which must number width x height;
// the filled count is worked out from them.
Grid grid_from_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells);

// The same, for a reader that counted the filled cells as it wrote them.
Grid grid_from_counted_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells,
                             std::uint64_t filled);

// The same over fresh cells, every one of which has been written.
Grid grid_from_fresh_cells(std::uint32_t width, std::uint32_t height, FreshCells cells, std::uint64_t filled);

// Writes one cell and gives back the one it replaced; outside the grid it
// gives none and changes nothing (a shared buffer is not copied either).
std::optional<Cell> set_grid_cell(Grid& grid, std::int32_t x, std::int32_t y, Cell cell);

// The cell at (x, y), or none outside the grid.
std::optional<Cell> grid_cell(const Grid& grid, std::int32_t x, std::int32_t y);

// A new grid of the new size holding each filled cell moved by (dx, dy);
// cells that land outside are dropped.
Grid resize_grid(const Grid& grid, std::uint32_t width, std::uint32_t height, std::int32_t dx,
                 std::int32_t dy);

// A canvas position; positions order by row, then by column.
struct CellPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(const CellPos&, const CellPos&) = default;
    friend constexpr auto operator<=>(const CellPos& a, const CellPos& b) {
        if (auto by_row = a.y <=> b.y; by_row != 0) return by_row;
        return a.x <=> b.x;
    }
};

struct PlacedCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Cell cell;
    friend constexpr bool operator==(const PlacedCell&, const PlacedCell&) = default;
};

// A cell to write and its position.
struct CellEntry {
    Cell cell;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Writes each entry's cell and leaves the one it replaced in the entry, as
// set_grid_cell would entry by entry; every position must lie inside.
void swap_grid_cells(Grid& grid, std::span<CellEntry> entries);

// Whether each position comes after the one before in row-major order, so
// that none repeats.
bool row_major_ascending(std::span<const CellPos> positions);

// The distinct positions in first-seen order, each with the marks of all
// its occurrences or-ed together (position i carries marks[i]; no marks
// leave them all 0). The cost follows the number of positions, however far
// apart they lie.
struct MarkedPos {
    CellPos at;
    std::uint8_t marks = 0;
};
std::vector<MarkedPos> first_seen_positions(std::span<const CellPos> positions, std::span<const std::uint8_t> marks);

// For each distinct position inside a width x height grid, the index of its
// last occurrence, in row-major order of the positions; positions outside
// are left out. The cost follows the number of positions, not the grid.
std::vector<std::uint32_t> last_in_row_order(std::span<const CellPos> positions, std::uint32_t width,
                                             std::uint32_t height);

// New cells an edit wants to write, in row-major order.
using CellMap = std::map<CellPos, Cell>;

// The walk of next_changed_cell. The map and the grid must outlive it.
struct ChangedCellWalk {
    CellMap::const_iterator at;
    CellMap::const_iterator end;
    const Grid* grid = nullptr;
};

ChangedCellWalk changed_cells(const CellMap& cells, const Grid& grid);

// The next entry, in map order, that lies outside the grid or differs from
// the grid's cell there; none when the map is exhausted.
std::optional<PlacedCell> next_changed_cell(ChangedCellWalk& walk);

}  // namespace quillmere::core
