/*
 * Builds grids, reads and writes their cells, and reduces lists of positions to distinct ones
 * ahead of an edit. Builders pass their cells through CellBuffer into a shared buffer, and writers
 * take a private buffer before touching a cell, so other grids on the old buffer keep their
 * contents. Builders and writers also carry the filled count along, so that reading it needs no
 * scan. The position functions choose between a table over the bounding box and a sort, and both
 * ways give the same result.
 */
#include "quillmere_core/grid.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace quillmere::core {
namespace {

// The buffer index of (x, y), or none outside the grid.
std::optional<std::size_t> cell_index(std::uint32_t width, std::uint32_t height, std::int64_t x,
                                      std::int64_t y) {
    // Both sides compare as 64-bit signed values, so a width above 2^31 still compares correctly
    // with a signed coordinate.
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    // Row-major: at width 4, (1, 2) gives 2 x 4 + 1 = 9.
    return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
}

std::vector<Cell> empty_cells(std::uint32_t width, std::uint32_t height) {
    // Two 32-bit sides multiplied in 64 bits cannot overflow, so the size test below sees the true
    // product.
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    if (count > std::vector<Cell>().max_size()) text::fail();
    try {
        return std::vector<Cell>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        text::fail();
    }
}

// The bounding box of some positions.
struct PosBox {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;

    // A box of 2^32 positions a side would wrap around.
    std::uint64_t area() const {
        // Divides rather than multiplies to find the overflow: with both sides 2^32, most / width
        // is 2^32 - 1, the height exceeds it and the area saturates. The width is at least 1 in a
        // box from BoxBuilder, so the division is defined.
        constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        return height > most / width ? most : width * height;
    }
    std::size_t index(CellPos p) const {
        // The corner is subtracted in 64 bits, so positions at opposite ends of the 32-bit range
        // do not overflow. The position must lie inside the box.
        return static_cast<std::size_t>(static_cast<std::uint64_t>(p.y - top) * width +
                                        static_cast<std::uint64_t>(p.x - left));
    }
};

class BoxBuilder {
public:
    void add(CellPos p) {
        left_ = std::min<std::int64_t>(left_, p.x);
        right_ = std::max<std::int64_t>(right_, p.x);
        top_ = std::min<std::int64_t>(top_, p.y);
        bottom_ = std::max<std::int64_t>(bottom_, p.y);
    }
    // At least one position was added.
    PosBox box() const {
        return {left_, top_, static_cast<std::uint64_t>(right_ - left_ + 1),
                static_cast<std::uint64_t>(bottom_ - top_ + 1)};
    }

private:
    // The limits start inside out, so the first position added sets all four.
    std::int64_t left_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t top_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t right_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom_ = std::numeric_limits<std::int64_t>::min();
};

// A slot per box cell is worth it while the box is not much larger than the
// positions; far-apart positions are sorted instead.
bool box_pays(const PosBox& box, std::size_t count) { return box.area() <= 4 * std::uint64_t{count} + 4096; }

// Orders positions as CellPos does: by row, then by column.
std::uint64_t row_major_key(CellPos p) {
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000, just after it.
    const auto biased = [](std::int32_t v) { return static_cast<std::uint32_t>(v) ^ 0x8000'0000U; };
    return (std::uint64_t{biased(p.y)} << 32) | biased(p.x);
}

// Positions are counted in 32-bit slots.
void check_position_count(std::size_t count) {
    // The largest 32-bit value is refused too: the tables below store an index plus one, with 0
    // for an unused slot, and that sum must still fit.
    if (count >= std::numeric_limits<std::uint32_t>::max()) text::fail();
}

using KeyedIndex = std::pair<std::uint64_t, std::uint32_t>;

// From one large page up, aligned to large pages, so that a reader can ask
// for them over the whole buffer.
constexpr std::size_t large_page = std::size_t{2} << 20;

// Allocation and release both derive the alignment from the byte count here, since an aligned
// delete must be given the alignment used by its new. At 12 bytes a cell, 174,763 cells are the
// fewest that reach a large page.
std::align_val_t fresh_alignment(std::size_t bytes) {
    return std::align_val_t{bytes < large_page ? alignof(Cell) : large_page};
}

}  // namespace

FreshCells::FreshCells(std::size_t count) {
    // No allocation for zero cells: the pointer stays null, which release() takes as nothing to
    // free.
    if (count == 0) return;
    if (count > std::vector<Cell>().max_size()) text::fail();
    try {
        data_ = static_cast<Cell*>(::operator new(count * sizeof(Cell), fresh_alignment(count * sizeof(Cell))));
    } catch (const std::bad_alloc&) {
        text::fail();
    }
    size_ = count;
}

FreshCells::~FreshCells() { release(); }

FreshCells::FreshCells(FreshCells&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FreshCells& FreshCells::operator=(FreshCells&& other) noexcept {
    // Moving onto itself would otherwise free the buffer and lose the cells.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void FreshCells::release() {
    // A moved-from object has a null pointer, so its destructor ends here. Otherwise size_ must
    // still be the allocated count, as the alignment is worked out from it.
    if (!data_) return;
    ::operator delete(data_, fresh_alignment(size_ * sizeof(Cell)));
    data_ = nullptr;
    size_ = 0;
}

// The storage members are declared before data_ and size_, so they are initialised first and the
// view is taken from the buffer after it has moved in.
CellBuffer::CellBuffer(std::vector<Cell> cells)
    : vector_(std::move(cells)), data_(vector_.data()), size_(vector_.size()) {}

CellBuffer::CellBuffer(FreshCells cells) : fresh_(std::move(cells)), data_(fresh_.data()), size_(fresh_.size()) {}

// Copies through the view, so it works whichever member holds the cells.
CellBuffer::CellBuffer(const CellBuffer& other) : CellBuffer(std::vector<Cell>(other.data_, other.data_ + other.size_)) {}

// A vector's move keeps its buffer where it is.
CellBuffer::CellBuffer(CellBuffer&& other) noexcept
    : vector_(std::move(other.vector_)),
      fresh_(std::move(other.fresh_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

std::span<const Cell> Grid::cells() const {
    // A default-made grid has no buffer at all.
    if (!cells_) return {};
    return cells_->cells();
}

Grid new_grid(std::uint32_t width, std::uint32_t height) {
    Grid grid;
    grid.cells_ = Shared<CellBuffer>(CellBuffer(empty_cells(width, height)));
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

Grid grid_from_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells) {
    // Counted before the vector is moved away below.
    const auto filled = static_cast<std::uint64_t>(
        std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.is_filled(); }));
    return grid_from_counted_cells(width, height, std::move(cells), filled);
}

Grid grid_from_counted_cells(std::uint32_t width, std::uint32_t height, std::vector<Cell> cells,
                             std::uint64_t filled) {
    // The filled count is only bounded here, not recounted, so the caller must pass the exact
    // number.
    if (cells.size() != static_cast<std::uint64_t>(width) * height || filled > cells.size()) text::fail();
    Grid grid;
    grid.filled_ = filled;
    grid.cells_ = Shared<CellBuffer>(CellBuffer(std::move(cells)));
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

Grid grid_from_fresh_cells(std::uint32_t width, std::uint32_t height, FreshCells cells, std::uint64_t filled) {
    if (cells.size() != static_cast<std::uint64_t>(width) * height || filled > cells.size()) text::fail();
    Grid grid;
    grid.filled_ = filled;
    grid.cells_ = Shared<CellBuffer>(CellBuffer(std::move(cells)));
    grid.width_ = width;
    grid.height_ = height;
    return grid;
}

std::optional<Cell> set_grid_cell(Grid& grid, std::int32_t x, std::int32_t y, Cell cell) {
    // Checked before make_private(), so that a miss costs no copy of a shared buffer.
    const std::optional<std::size_t> index = cell_index(grid.width_, grid.height_, x, y);
    if (!index) return std::nullopt;
    Cell& slot = grid.cells_.make_private().cells()[*index];
    const Cell old = slot;
    slot = cell;
    // Subtracting first cannot go below zero, as a filled old cell is already in the count.
    // Clearing a filled cell takes 5 to 4; replacing it with another filled one leaves 5.
    grid.filled_ = grid.filled_ - (old.is_filled() ? 1 : 0) + (cell.is_filled() ? 1 : 0);
    return old;
}

void swap_grid_cells(Grid& grid, std::span<CellEntry> entries) {
    if (entries.empty()) return;
    // Made private once for the whole batch; the span stays good because nothing in the loop
    // replaces the buffer.
    const std::span<Cell> cells = grid.cells_.make_private().cells();
    // Signed, because a batch may clear more cells than it fills.
    std::int64_t filled = 0;
    for (CellEntry& entry : entries) {
        const std::optional<std::size_t> index = cell_index(grid.width_, grid.height_, entry.x, entry.y);
        if (!index) text::fail();
        Cell& slot = cells[*index];
        filled += (entry.cell.is_filled() ? 1 : 0) - (slot.is_filled() ? 1 : 0);
        // With a repeated position the later entry receives what the earlier one wrote: over A,
        // entries B then C leave C in the grid and A, B in the entries. Swapping back therefore
        // has to run in reverse order.
        std::swap(slot, entry.cell);
    }
    grid.filled_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(grid.filled_) + filled);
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
    const std::span<Cell> out = resized.cells_.make_private().cells();
    const std::span<const Cell> in = grid.cells();
    // The ranges are in old coordinates, clipped so that each target lies inside the new grid.
    // From width 10 to 8 with dx = -3, old columns 3 to 9 land on 0 to 6; with dx = 2, columns 0
    // to 5 land on 2 to 7. A shift wholly outside leaves the end at or below the start, and the
    // loop does not run. Widening before the negation keeps the smallest 32-bit shift from
    // overflowing.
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
            // The target is already empty, so skipping keeps it right and filled_ counts just the
            // cells copied.
            if (!cell.is_filled()) continue;
            out[to + static_cast<std::size_t>(x + dx)] = cell;
            ++resized.filled_;
        }
    }
    return resized;
}

bool row_major_ascending(std::span<const CellPos> positions) {
    for (std::size_t i = 1; i < positions.size(); ++i) {
        // Strictly less, so an equal neighbour also fails; lists of none or one pass.
        if (!(positions[i - 1] < positions[i])) return false;
    }
    return true;
}

std::vector<MarkedPos> first_seen_positions(std::span<const CellPos> positions, std::span<const std::uint8_t> marks) {
    if (!marks.empty() && marks.size() != positions.size()) text::fail();
    const auto mark = [&](std::size_t i) { return marks.empty() ? std::uint8_t{0} : marks[i]; };
    check_position_count(positions.size());
    std::vector<MarkedPos> out;
    if (positions.empty()) return out;
    // No position repeats: nothing to look up.
    if (row_major_ascending(positions)) {
        out.reserve(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) out.push_back({positions[i], mark(i)});
        return out;
    }
    BoxBuilder builder;
    for (const CellPos& p : positions) builder.add(p);
    const PosBox box = builder.box();

    // Ten positions allow a box of up to 4,136 cells. This bound keeps clearing the table
    // proportional to the input, plus a constant.
    if (box_pays(box, positions.size())) {
        std::vector<std::uint32_t> slot(static_cast<std::size_t>(box.area()), 0);  // out index + 1
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // For (5, 1), (2, 0), (5, 1) with marks 1, 2, 4 the box is 4 wide from column 2, so
            // (5, 1) uses slot 7. The third position finds 1 there and merges into out[0], whose
            // marks become 5.
            std::uint32_t& at = slot[box.index(positions[i])];
            if (at == 0) {
                out.push_back({positions[i], mark(i)});
                at = static_cast<std::uint32_t>(out.size());
            } else {
                out[at - 1].marks |= mark(i);
            }
        }
        return out;
    }

    std::vector<KeyedIndex> keyed;
    keyed.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        keyed.emplace_back(row_major_key(positions[i]), static_cast<std::uint32_t>(i));
    }
    // Equal keys are ordered by index, which puts the earliest occurrence at the head of its run.
    std::ranges::sort(keyed);
    // Each run of one position starts with its first occurrence.
    std::vector<std::uint8_t> first(positions.size(), 0);
    std::vector<std::uint8_t> merged(positions.size(), 0);
    // The inner loop matches at least the run's own head, so end moves past run and the loop
    // advances.
    for (std::size_t run = 0; run < keyed.size();) {
        const std::uint32_t head = keyed[run].second;
        std::uint8_t m = 0;
        std::size_t end = run;
        for (; end < keyed.size() && keyed[end].first == keyed[run].first; ++end) m |= mark(keyed[end].second);
        first[head] = 1;
        merged[head] = m;
        run = end;
    }
    // The sort lost the input order; walking the indices again restores first-seen order.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (first[i] != 0) out.push_back({positions[i], merged[i]});
    }
    return out;
}

std::vector<std::uint32_t> last_in_row_order(std::span<const CellPos> positions, std::uint32_t width,
                                             std::uint32_t height) {
    check_position_count(positions.size());
    std::vector<std::uint32_t> inside;
    inside.reserve(positions.size());
    bool ascending = true;  // then each position comes once, in order
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const CellPos p = positions[i];
        // Dropped before the box is measured, so a stray position far outside cannot stretch it.
        if (!cell_index(width, height, p.x, p.y)) continue;
        // Compared with the last position kept, not the last one read, so outside positions do not
        // break the order.
        ascending = ascending && (inside.empty() || positions[inside.back()] < p);
        inside.push_back(static_cast<std::uint32_t>(i));
    }
    if (inside.empty() || ascending) return inside;
    BoxBuilder builder;
    for (const std::uint32_t i : inside) builder.add(positions[i]);
    const PosBox box = builder.box();

    std::vector<std::uint32_t> out;
    if (box_pays(box, inside.size())) {
        // Box rows are canvas rows, so walking the box is row-major.
        std::vector<std::uint32_t> slot(static_cast<std::size_t>(box.area()), 0);  // index + 1
        // The indices in inside rise, so a later occurrence overwrites an earlier one and the last
        // remains.
        for (const std::uint32_t i : inside) slot[box.index(positions[i])] = i + 1;
        for (const std::uint32_t at : slot) {
            if (at != 0) out.push_back(at - 1);
        }
        return out;
    }

    std::vector<KeyedIndex> keyed;
    keyed.reserve(inside.size());
    for (const std::uint32_t i : inside) keyed.emplace_back(row_major_key(positions[i]), i);
    std::ranges::sort(keyed);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        // Within equal keys the highest index comes last, so the end of each run is kept: (k, 1),
        // (k, 4), (m, 2) gives 4, 2.
        if (k + 1 == keyed.size() || keyed[k + 1].first != keyed[k].first) out.push_back(keyed[k].second);
    }
    return out;
}

ChangedCellWalk changed_cells(const CellMap& cells, const Grid& grid) {
    return ChangedCellWalk{cells.begin(), cells.end(), &grid};
}

std::optional<PlacedCell> next_changed_cell(ChangedCellWalk& walk) {
    while (walk.at != walk.end) {
        const auto& [pos, cell] = *walk.at;
        // Advanced before the return so that the next call resumes after this entry; the
        // references stay valid, as they point into the map and not the iterator.
        ++walk.at;
        const std::optional<Cell> current = grid_cell(*walk.grid, pos.x, pos.y);
        // The grid is read at each call, so a write made between calls affects the entries still
        // to come.
        if (!current || *current != cell) return PlacedCell{pos.x, pos.y, cell};
    }
    return std::nullopt;
}

}  // namespace quillmere::core
