#include "quillmere_core/grid.hpp"

#include <algorithm>
#include <limits>
#include <new>

namespace quillmere::core {
namespace {

// The buffer index of (x, y), or none outside the grid.
std::optional<std::size_t> cell_index(std::uint32_t width, std::uint32_t height, std::int64_t x,
                                      std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
}

std::vector<Cell> empty_cells(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    if (count > std::vector<Cell>().max_size()) text::fail();
    try {
        return std::vector<Cell>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        text::fail();
    }
}

}  // namespace

std::span<const Cell> Grid::cells() const {
    if (!cells_) return {};
    return *cells_;
}

Grid new_grid(std::uint32_t width, std::uint32_t height) {
    Grid grid;
    grid.cells_ = Shared<std::vector<Cell>>(empty_cells(width, height));
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

Grid grid_from_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells) {
    if (cells.size() != static_cast<std::uint64_t>(width) * height) text::fail();
    Grid grid;
    grid.filled_ = static_cast<std::uint64_t>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.is_filled(); }));
    grid.cells_ = Shared<std::vector<Cell>>(std::move(cells));
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

std::optional<Cell> set_grid_cell(Grid& grid, std::int32_t x, std::int32_t y, Cell cell) {
    const std::optional<std::size_t> index = cell_index(grid.width_, grid.height_, x, y);
    if (!index) return std::nullopt;
    Cell& slot = grid.cells_.make_private()[*index];
    const Cell old = slot;
    slot = cell;
    grid.filled_ = grid.filled_ - (old.is_filled() ? 1 : 0) + (cell.is_filled() ? 1 : 0);
    return old;
}

std::optional<Cell> grid_cell(const Grid& grid, std::int32_t x, std::int32_t y) {
    const std::optional<std::size_t> index = cell_index(grid.width(), grid.height(), x, y);
    if (!index) return std::nullopt;
    return grid.cells()[*index];
}

Grid resize_grid(const Grid& grid, std::uint32_t width, std::uint32_t height, std::int32_t dx,
                 std::int32_t dy) {
    Grid resized = new_grid(width, height);
    // The new buffer is held by nobody else: write it directly, skipping the
    // old rows and columns that land outside.
    std::vector<Cell>& out = resized.cells_.make_private();
    const std::span<const Cell> in = grid.cells();
    const std::int64_t x_first = std::max<std::int64_t>(0, -std::int64_t{dx});
    const std::int64_t x_end =
        std::min<std::int64_t>(grid.width(), std::int64_t{width} - std::int64_t{dx});
    const std::int64_t y_first = std::max<std::int64_t>(0, -std::int64_t{dy});
    const std::int64_t y_end =
        std::min<std::int64_t>(grid.height(), std::int64_t{height} - std::int64_t{dy});
    for (std::int64_t y = y_first; y < y_end; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * grid.width();
        const std::size_t to = static_cast<std::size_t>(y + dy) * width;
        for (std::int64_t x = x_first; x < x_end; ++x) {
            const Cell& cell = in[from + static_cast<std::size_t>(x)];
            if (!cell.is_filled()) continue;
            out[to + static_cast<std::size_t>(x + dx)] = cell;
            ++resized.filled_;
        }
    }
    return resized;
}

ChangedCellWalk changed_cells(const CellMap& cells, const Grid& grid) {
    return ChangedCellWalk{cells.begin(), cells.end(), &grid};
}

std::optional<PlacedCell> next_changed_cell(ChangedCellWalk& walk) {
    while (walk.at != walk.end) {
        const auto& [pos, cell] = *walk.at;
        ++walk.at;
        const std::optional<Cell> current = grid_cell(*walk.grid, pos.x, pos.y);
        if (!current || *current != cell) return PlacedCell{pos.x, pos.y, cell};
    }
    return std::nullopt;
}

}  // namespace quillmere::core
