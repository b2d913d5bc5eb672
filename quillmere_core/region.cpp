/*
 * Builds, combines, turns, clips and walks sets of canvas cells held as a rectangle plus an
 * optional bit mask. The two-region operations and the clip work out a box in 64-bit edges, fill a
 * bit grid over it through build_bits and row_bits, and hand that grid to region_from_bits, which
 * trims it and drops a mask that is full. Cases whose answer is plainly a rectangle or an
 * unchanged operand return early without building bits. Positions and sizes that do not fit their
 * 32-bit fields go to text::fail. The walks carry their own position, so a caller pulls one cell
 * per call until an empty optional comes back.
 */
#include "quillmere_core/region.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

// Must equal the width of a RegionBits element, since every word index and bit offset here is a
// division or remainder by it.
constexpr unsigned word_bits = 64;

// Edges of a rectangle in 64 bits, so that x + width never overflows.
struct Box {
    std::int64_t left;
    std::int64_t top;
    // Right and bottom are one past the last cell: x = 5 with width 3 gives left 5 and right 8.
    std::int64_t right;
    std::int64_t bottom;
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
    // Boxes that do not meet leave overlap() with crossed edges, and boxes that only touch leave
    // equal ones; both count as empty.
    bool empty() const { return left >= right || top >= bottom; }
};

Box box_of(const Region& r) {
    return {r.x, r.y, std::int64_t{r.x} + r.width, std::int64_t{r.y} + r.height};
}

bool box_contains(const Box& outer, const Box& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// The result can have crossed edges, so callers test empty() before they use its width or height.
Box overlap(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Box bounding(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Region cells live at signed 32-bit canvas positions and their rectangles
// fit 32-bit sizes; anything else is a broken invariant.
std::int32_t to_coord(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        text::fail();
    }
    return static_cast<std::int32_t>(v);
}

std::uint32_t to_extent(std::int64_t v) {
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) text::fail();
    return static_cast<std::uint32_t>(v);
}

// A rectangle known to be non-empty, without a mask.
Region box_region(const Box& b) {
    // Only the top-left corner goes through to_coord. The far edges may be 2147483648, one past
    // the last position, and so go in as sizes.
    return Region{nullptr, to_coord(b.left), to_coord(b.top), to_extent(b.width()),
                  to_extent(b.height())};
}

std::uint64_t low_ones(unsigned n) {
    // Shifting a 64-bit value by 64 is undefined, so a full word has its own branch. For n = 3 the
    // result is 8 - 1 = 7.
    return n >= word_bits ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

std::size_t words_for(std::uint64_t bit_count) {
    // Rounds up without first adding 63, which could wrap for a huge count: 130 bits give 2 whole
    // words and 1 more for the last 2 bits.
    const std::uint64_t words = bit_count / word_bits + (bit_count % word_bits != 0 ? 1 : 0);
    if (words > RegionBits().max_size()) text::fail();
    return static_cast<std::size_t>(words);
}

RegionBits zero_bits(std::uint64_t bit_count) {
    try {
        return RegionBits(words_for(bit_count), 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory takes the same path as a broken invariant, so callers need not
        // handle std::bad_alloc from here.
        text::fail();
    }
}

// There is no bounds check: i must lie within the list, which callers ensure by staying inside the
// rectangle.
bool test_bit(const RegionBits& bits, std::uint64_t i) {
    return (bits[i / word_bits] >> (i % word_bits)) & 1;
}

void set_bit(RegionBits& bits, std::uint64_t i) {
    bits[i / word_bits] |= std::uint64_t{1} << (i % word_bits);
}

// n (1..64) bits starting at bit `at`, as the low bits of the result.
std::uint64_t read_bits(const RegionBits& bits, std::uint64_t at, unsigned n) {
    const std::size_t w = at / word_bits;
    const unsigned off = at % word_bits;
    std::uint64_t v = bits[w] >> off;
    // A range that crosses a word takes its high part from the next one: at = 60 and n = 10 take 4
    // bits from word 0 and 6 from word 1, moved up by 4. The next word is touched only then, so a
    // range ending at the list's last bit does not read past it.
    if (off != 0 && off + n > word_bits) v |= bits[w + 1] << (word_bits - off);
    return v & low_ones(n);
}

// ORs the low n (1..64) bits of v into the list from bit `at` on.
void or_bits(RegionBits& bits, std::uint64_t at, std::uint64_t v, unsigned n) {
    const std::size_t w = at / word_bits;
    const unsigned off = at % word_bits;
    // v must have nothing set above its low n bits, because they are not masked here and would
    // land on later cells. Both row_bits and read_bits return values of that form.
    bits[w] |= v << off;
    if (off != 0 && off + n > word_bits) bits[w + 1] |= v >> (word_bits - off);
}

// Index of the first set bit in begin..end-1. The first step runs up to a word boundary, and later
// steps test a whole word or the tail at once.
std::optional<std::uint64_t> first_set(const RegionBits& bits, std::uint64_t begin,
                                       std::uint64_t end) {
    for (std::uint64_t i = begin; i < end;) {
        const unsigned off = i % word_bits;
        const auto n = static_cast<unsigned>(std::min<std::uint64_t>(word_bits - off, end - i));
        const std::uint64_t v = (bits[i / word_bits] >> off) & low_ones(n);
        if (v != 0) return i + static_cast<unsigned>(std::countr_zero(v));
        i += n;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> last_set(const RegionBits& bits, std::uint64_t begin,
                                      std::uint64_t end) {
    for (std::uint64_t e = end; e > begin;) {
        // Using e - 1 makes an end on a word boundary fall into the word before it: e = 128 starts
        // at 64, while e = 130 starts at 128 and tests 2 bits. The max keeps bits before begin
        // out.
        const std::uint64_t start = std::max(begin, (e - 1) / word_bits * word_bits);
        const auto n = static_cast<unsigned>(e - start);
        const std::uint64_t v = (bits[start / word_bits] >> (start % word_bits)) & low_ones(n);
        // The leading zeros are counted over the full word, so v = 4 has 61 of them and gives
        // start + 2.
        if (v != 0) return start + (word_bits - 1 - static_cast<unsigned>(std::countl_zero(v)));
        e = start;
    }
    return std::nullopt;
}

// Membership of n (1..64) cells of canvas row y from column x0 on: bit k is
// column x0 + k.
std::uint64_t row_bits(const Region& r, std::int64_t y, std::int64_t x0, unsigned n) {
    const std::int64_t row = y - r.y;
    if (row < 0 || row >= r.height) return 0;
    // Only the part of the span that the rectangle covers is read, and the rest stays clear. With
    // r.x = 5, width 10, x0 = 0 and n = 64, lo is 5 and hi is 15, so 10 bits are read and then
    // moved up by 5 to put column 5 at bit 5.
    const std::int64_t lo = std::max<std::int64_t>(x0, r.x);
    const std::int64_t hi = std::min<std::int64_t>(x0 + n, std::int64_t{r.x} + r.width);
    if (lo >= hi) return 0;
    const auto count = static_cast<unsigned>(hi - lo);
    const auto shift = static_cast<unsigned>(lo - x0);
    const std::uint64_t bits = r.mask ? read_bits(*r.mask,
                                                  static_cast<std::uint64_t>(row) * r.width +
                                                      static_cast<std::uint64_t>(lo - r.x),
                                                  count)
                                      : low_ones(count);
    return bits << shift;
}

// A bit grid over the box, 64 cells of a row at a time from `cells`.
template <class RowCells>
RegionBits build_bits(const Box& box, RowCells cells) {
    // The box must not be empty, as crossed edges would turn into huge unsigned sizes here.
    const auto width = static_cast<std::uint64_t>(box.width());
    const auto height = static_cast<std::uint64_t>(box.height());
    RegionBits bits = zero_bits(width * height);
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t c = 0; c < width; c += word_bits) {
            const auto n = static_cast<unsigned>(std::min<std::uint64_t>(word_bits, width - c));
            const std::uint64_t v = cells(box.top + static_cast<std::int64_t>(r),
                                          box.left + static_cast<std::int64_t>(c), n);
            // Rows are packed without padding, so a row may start inside a word: with width 10,
            // row 7 starts at bit 70. This is why or_bits has to handle spans across two words.
            if (v != 0) or_bits(bits, r * width + c, v, n);
        }
    }
    return bits;
}

std::optional<Region> region_from_box_bits(const Box& box, RegionBits bits) {
    return region_from_bits(to_coord(box.left), to_coord(box.top), to_extent(box.width()),
                            to_extent(box.height()), std::move(bits));
}

// Needs a column and row inside the rectangle; local_member is the variant that takes positions
// outside it.
bool local_contains(const Region& r, std::uint64_t column, std::uint64_t row) {
    return !r.mask || test_bit(*r.mask, row * r.width + column);
}

// Local membership, cells outside the rectangle counting as outside the region.
bool local_member(const Region& r, std::int64_t column, std::int64_t row) {
    // The arguments are signed because region_outline asks about row -1 and column -1, which must
    // read as outside.
    if (column < 0 || row < 0 || column >= r.width || row >= r.height) return false;
    return local_contains(r, static_cast<std::uint64_t>(column), static_cast<std::uint64_t>(row));
}

bool contains_at(const Region& r, std::int64_t x, std::int64_t y) {
    return local_member(r, x - r.x, y - r.y);
}

// Appends the maximal runs of `boundary` over 0..count-1 as edges on the line.
template <class Boundary>
void add_runs(std::vector<OutlineEdge>& edges, OutlineKind kind, std::uint32_t line,
              std::uint32_t count, Boundary boundary) {
    std::optional<std::uint32_t> run_start;
    // Goes one step past the last cell to close a run that reaches the end; the i < count test
    // keeps boundary from being asked about that step. With count 5 and cells 2, 3 and 4 on, the
    // run is pushed at i = 5 as start 2, end 5.
    for (std::uint32_t i = 0; i <= count; ++i) {
        const bool on = i < count && boundary(i);
        if (on && !run_start) run_start = i;
        if (!on && run_start) {
            edges.push_back(OutlineEdge{kind, line, *run_start, i});
            run_start.reset();
        }
    }
}

}  // namespace

bool operator==(const Region& a, const Region& b) {
    if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) return false;
    // A region with a mask never equals one without. That fits sets of cells because
    // region_from_bits leaves no mask on a full rectangle.
    if (!a.mask || !b.mask) return !a.mask && !b.mask;
    // Copies that share one mask are equal by pointer, which saves comparing the words.
    return a.mask == b.mask || *a.mask == *b.mask;
}

std::optional<Region> region_from_bits(std::int32_t x, std::int32_t y, std::uint32_t width,
                                       std::uint32_t height, RegionBits bits) {
    if (width == 0 || height == 0) return std::nullopt;
    // Widened before the product: 65536 x 65536 would be 0 in 32 bits.
    const std::uint64_t total = std::uint64_t{width} * height;
    // Exactly the grid's bits: a short list reads as clear, stray bits past
    // the grid are dropped, so equal sets give equal masks.
    bits.resize(words_for(total), 0);
    // With 70 cells the second word keeps its low 6 bits. The popcount below relies on this, as a
    // stray bit would make the cell count too high.
    if (total % word_bits != 0) bits.back() &= low_ones(total % word_bits);

    std::uint64_t count = 0;
    for (std::uint64_t w : bits) count += static_cast<std::uint64_t>(std::popcount(w));
    if (count == 0) return std::nullopt;

    // At least one bit is set here, so both searches find one. Dividing by the width gives the
    // row: bit 34 in a grid 10 wide is in row 3.
    const std::uint64_t rmin = *first_set(bits, 0, total) / width;
    const std::uint64_t rmax = *last_set(bits, 0, total) / width;
    // The column limits start crossed, so the first row with a set cell replaces both.
    std::uint64_t cmin = width - 1;
    std::uint64_t cmax = 0;
    // Stops early once both limits reach the grid's edges, since no later row can widen them.
    for (std::uint64_t r = rmin; r <= rmax && (cmin > 0 || cmax < width - 1); ++r) {
        const std::uint64_t row_start = r * width;
        const std::optional<std::uint64_t> first = first_set(bits, row_start, row_start + width);
        if (!first) continue;
        cmin = std::min(cmin, *first - row_start);
        cmax = std::max(cmax, *last_set(bits, row_start, row_start + width) - row_start);
    }
    const std::uint64_t bw = cmax - cmin + 1;
    const std::uint64_t bh = rmax - rmin + 1;
    // Trimming moves the corner: a grid at x = 100 whose first set column is 3 gives a region at x
    // = 103.
    const std::int32_t bx = to_coord(std::int64_t{x} + static_cast<std::int64_t>(cmin));
    const std::int32_t by = to_coord(std::int64_t{y} + static_cast<std::int64_t>(rmin));
    // Every cell of the box must lie at a signed 32-bit position.
    to_coord(std::int64_t{bx} + static_cast<std::int64_t>(bw) - 1);
    // Called for its check alone. With by = 2147483640, 8 rows end exactly at the largest position
    // and pass, while 9 rows fail.
    to_coord(std::int64_t{by} + static_cast<std::int64_t>(bh) - 1);
    const auto box_width = static_cast<std::uint32_t>(bw);
    const auto box_height = static_cast<std::uint32_t>(bh);

    // As many set cells as the tight box has, such as 12 in a 4 x 3 box, means no gaps. The mask
    // has to go, or equal sets would compare as different.
    if (count == bw * bh) return Region{nullptr, bx, by, box_width, box_height};
    // Nothing was trimmed, so the list already has the right row width and is moved in without a
    // copy.
    if (bw == width && bh == height) {
        return Region{std::make_shared<const RegionBits>(std::move(bits)), x, y, width, height};
    }
    RegionBits box = zero_bits(bw * bh);
    for (std::uint64_t r = 0; r < bh; ++r) {
        // Repacks each row to the narrower width. With width 10, rmin 2 and cmin 3, new row 1 is
        // read from old bit (2 + 1) x 10 + 3 = 33 and written from bit bw.
        const std::uint64_t from = (rmin + r) * width + cmin;
        for (std::uint64_t c = 0; c < bw; c += word_bits) {
            const auto n = static_cast<unsigned>(std::min<std::uint64_t>(word_bits, bw - c));
            const std::uint64_t v = read_bits(bits, from + c, n);
            if (v != 0) or_bits(box, r * bw + c, v, n);
        }
    }
    return Region{std::make_shared<const RegionBits>(std::move(box)), bx, by, box_width,
                  box_height};
}

std::optional<Region> rect_region(std::int32_t x, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return box_region({x, y, std::int64_t{x} + width, std::int64_t{y} + height});
}

bool region_contains(const Region& region, std::int32_t x, std::int32_t y) {
    return contains_at(region, x, y);
}

std::optional<Region> region_intersection(const Region& a, const Region& b) {
    const Box common = overlap(box_of(a), box_of(b));
    // Has to come before box_region and build_bits, which both need a box with cells in it.
    if (common.empty()) return std::nullopt;
    if (!a.mask && !b.mask) return box_region(common);
    RegionBits bits = build_bits(common, [&](std::int64_t y, std::int64_t x0, unsigned n) {
        return row_bits(a, y, x0, n) & row_bits(b, y, x0, n);
    });
    return region_from_box_bits(common, std::move(bits));
}

Region region_union(const Region& a, const Region& b) {
    const Box ab = box_of(a);
    const Box bb = box_of(b);
    // A full rectangle that covers b's rectangle already holds b's cells whatever b's mask is.
    if (!a.mask && box_contains(ab, bb)) return a;
    if (!b.mask && box_contains(bb, ab)) return b;
    const Box all = bounding(ab, bb);
    if (!a.mask && !b.mask) {
        // Two full rectangles join into one when they share their columns and their rows overlap
        // or touch. Rows 0..3 and 4..7 have bottom 4 and top 4 and pass; rows 0..3 and 5..8 leave
        // a gap and need a mask.
        const bool same_columns = ab.left == bb.left && ab.right == bb.right &&
                                  bb.bottom >= ab.top && ab.bottom >= bb.top;
        const bool same_rows = ab.top == bb.top && ab.bottom == bb.bottom && bb.right >= ab.left &&
                               ab.right >= bb.left;
        if (same_columns || same_rows) return box_region(all);
    }
    RegionBits bits = build_bits(all, [&](std::int64_t y, std::int64_t x0, unsigned n) {
        return row_bits(a, y, x0, n) | row_bits(b, y, x0, n);
    });
    std::optional<Region> joined = region_from_box_bits(all, std::move(bits));
    if (!joined) text::fail();  // a union of two regions is not empty
    return *std::move(joined);
}

std::optional<Region> region_without(const Region& a, const Region& b) {
    const Box ab = box_of(a);
    const Box bb = box_of(b);
    // The regions share no position, so a comes back as it is, mask included.
    if (overlap(ab, bb).empty()) return a;
    if (!b.mask && box_contains(bb, ab)) return std::nullopt;
    if (!a.mask && !b.mask) {
        // Remainders of no rows or columns were taken by the test above.
        if (bb.left <= ab.left && bb.right >= ab.right) {
            // Here b spans all of a's columns and cuts off its top: rows 0..9 without rows 0..3
            // leave top 4, bottom 10. A cut through the middle leaves two pieces, matches none of
            // these cases and goes on to the bit grid.
            if (bb.top <= ab.top) return box_region({ab.left, bb.bottom, ab.right, ab.bottom});
            if (bb.bottom >= ab.bottom) return box_region({ab.left, ab.top, ab.right, bb.top});
        }
        if (bb.top <= ab.top && bb.bottom >= ab.bottom) {
            if (bb.left <= ab.left) return box_region({bb.right, ab.top, ab.right, ab.bottom});
            if (bb.right >= ab.right) return box_region({ab.left, ab.top, bb.left, ab.bottom});
        }
    }
    // The grid covers only a's box, as the result cannot reach outside a. Cells beyond b read as
    // clear in row_bits, so their inverse keeps a's cells.
    RegionBits bits = build_bits(ab, [&](std::int64_t y, std::int64_t x0, unsigned n) {
        return row_bits(a, y, x0, n) & ~row_bits(b, y, x0, n);
    });
    return region_from_box_bits(ab, std::move(bits));
}

Region turn_region(const Region& region, Turn turn) {
    const bool swaps = turn == Turn::RotateRight || turn == Turn::RotateLeft;
    const std::uint32_t w = region.width;
    const std::uint32_t h = region.height;
    const std::uint32_t nw = swaps ? h : w;
    const std::uint32_t nh = swaps ? w : h;
    if (!region.mask) {
        return box_region(
            {region.x, region.y, std::int64_t{region.x} + nw, std::int64_t{region.y} + nh});
    }
    RegionBits bits = zero_bits(std::uint64_t{nw} * nh);
    for (std::uint64_t r = 0; r < nh; ++r) {
        for (std::uint64_t c = 0; c < nw; ++c) {
            // Goes over the new cells and finds the old cell that each comes from. For a 3 x 2
            // region turned right, new cell (0, 0) takes old column 0, row 1, the bottom-left
            // corner; turned left it takes old column 2, row 0, the top-right corner.
            std::uint64_t oc = c;
            std::uint64_t orow = r;
            switch (turn) {
                case Turn::FlipHorizontal:
                    oc = w - 1 - c;
                    break;
                case Turn::FlipVertical:
                    orow = h - 1 - r;
                    break;
                case Turn::RotateRight:
                    oc = r;
                    orow = h - 1 - c;
                    break;
                case Turn::RotateLeft:
                    oc = w - 1 - r;
                    orow = c;
                    break;
            }
            if (local_contains(region, oc, orow)) set_bit(bits, r * nw + c);
        }
    }
    std::optional<Region> turned = region_from_bits(region.x, region.y, nw, nh, std::move(bits));
    if (!turned) text::fail();  // a turned region is not empty
    return *std::move(turned);
}

std::optional<Region> clip_region(const Region& region, std::uint32_t width, std::uint32_t height) {
    const Box own = box_of(region);
    const Box inside = overlap(own, {0, 0, width, height});
    if (inside.empty()) return std::nullopt;
    // Wholly inside: the same cells, and the mask stays shared.
    if (box_contains(inside, own)) return region;
    if (!region.mask) return box_region(inside);
    RegionBits bits = build_bits(inside, [&](std::int64_t y, std::int64_t x0, unsigned n) {
        return row_bits(region, y, x0, n);
    });
    // The rectangle can overlap the canvas while the set cells lie outside it, so the result may
    // still be empty.
    return region_from_box_bits(inside, std::move(bits));
}

std::vector<OutlineEdge> region_outline(const Region& r) {
    const std::uint32_t w = r.width;
    const std::uint32_t h = r.height;
    if (!r.mask) {
        return {{OutlineKind::Horizontal, 0, 0, w},
                {OutlineKind::Horizontal, h, 0, w},
                {OutlineKind::Vertical, 0, 0, h},
                {OutlineKind::Vertical, w, 0, h}};
    }
    std::vector<OutlineEdge> edges;
    // Boundary e lies between rows e - 1 and e, and is an edge wherever just one of the two cells
    // belongs. Running to h inclusive takes in the bottom border, and the rims of holes come out
    // in the same way.
    for (std::uint32_t e = 0; e <= h; ++e) {
        add_runs(edges, OutlineKind::Horizontal, e, w, [&](std::uint32_t c) {
            return local_member(r, c, std::int64_t{e} - 1) != local_member(r, c, e);
        });
    }
    for (std::uint32_t g = 0; g <= w; ++g) {
        add_runs(edges, OutlineKind::Vertical, g, h, [&](std::uint32_t row) {
            return local_member(r, std::int64_t{g} - 1, row) != local_member(r, g, row);
        });
    }
    return edges;
}

std::optional<Region> combine_regions(const std::optional<Region>& old_region,
                                      std::optional<Region> new_region, SelectCombine mode) {
    switch (mode) {
        case SelectCombine::Replace:
            return new_region;
        case SelectCombine::Add:
            if (old_region && new_region) return region_union(*old_region, *new_region);
            // At most one of the two is present here, and it becomes the result.
            return new_region ? new_region : old_region;
        case SelectCombine::Remove:
            if (old_region && new_region) return region_without(*old_region, *new_region);
            // With no old region there is nothing to remove from, and with no new one the old
            // region stays whole.
            return new_region ? std::nullopt : old_region;
        case SelectCombine::Intersect:
            if (old_region && new_region) return region_intersection(*old_region, *new_region);
            return std::nullopt;
    }
    // Every named mode returns above, so only a value outside the enum gets here.
    text::fail();
}

RegionPointWalk region_points(Region region) { return RegionPointWalk{std::move(region), 0, 0}; }

std::optional<CellPos> next_region_point(RegionPointWalk& walk) {
    const Region& r = walk.region;
    while (walk.row < r.height) {
        while (walk.column < r.width) {
            // The column moves on before the test, so the next call resumes after the cell
            // returned here.
            const std::uint32_t c = walk.column++;
            if (local_contains(r, c, walk.row)) {
                // Summed in 64 bits because x may be negative: -5 plus column 7 gives 2.
                return CellPos{static_cast<std::int32_t>(std::int64_t{r.x} + c),
                               static_cast<std::int32_t>(std::int64_t{r.y} + walk.row)};
            }
        }
        walk.column = 0;
        ++walk.row;
    }
    return std::nullopt;
}

RegionCellWalk region_cells(const Grid& grid, Region region) {
    return RegionCellWalk{region_points(std::move(region)), &grid};
}

std::optional<PlacedCell> next_region_grid_cell(RegionCellWalk& walk) {
    // One call may step over many positions, since those without a cell or with an unfilled one
    // are skipped.
    while (const std::optional<CellPos> pos = next_region_point(walk.points)) {
        const std::optional<Cell> cell = grid_cell(*walk.grid, pos->x, pos->y);
        if (cell && cell->is_filled()) return PlacedCell{pos->x, pos->y, *cell};
    }
    return std::nullopt;
}

RegionCutWalk region_cut(const Grid& grid, Region region, std::uint32_t width, std::uint32_t height,
                         std::int32_t ox, std::int32_t oy) {
    return RegionCutWalk{std::move(region), &grid, width, height, ox, oy, 0, 0};
}

std::optional<Cell> next_region_cell(RegionCutWalk& walk) {
    // A width of 0 must end the walk here: the column would never equal it after the increment, so
    // the row would not advance.
    if (walk.width == 0 || walk.row >= walk.height) return std::nullopt;
    const std::int64_t x = std::int64_t{walk.column} + walk.ox;
    const std::int64_t y = std::int64_t{walk.row} + walk.oy;
    if (++walk.column == walk.width) {
        walk.column = 0;
        ++walk.row;
    }
    // Returns an empty cell instead of skipping, so the caller can place results by counting them.
    if (!contains_at(walk.region, x, y)) return Cell{};
    // Inside the region means inside signed 32-bit positions.
    return grid_cell(*walk.grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))
        .value_or(Cell{});
}

}  // namespace quillmere::core
