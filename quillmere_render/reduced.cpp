/*
 * Shrinks a rectangle of a frame so that each output pixel stands for one block of full-size
 * pixels. render_reduced checks its arguments and takes one of three routes: factor 1 goes to
 * render_frame, a factor dividing both sides of the cell box goes through BlockPainter on tiles of
 * cells, and other factors go through BlockReducer on tiles of output pixels. A BlockReducer holds
 * just geometry and pointers, so threads share it, while each piece of work brings its own Scratch
 * with the tables and glyph ink kept between tiles.
 */
#include "quillmere_render/reduced.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

using core::ceil_div;

// Output pixels first..last-1 of one axis, the full-size pixel span they
// cover and the cells composed for them.
struct Span {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t pixels = 0;  // full-size pixels of the canvas along the axis
    std::uint64_t first_cell = 0;
    std::uint64_t cells = 0;
};

// The output grows to whole blocks, and the cells to whatever those blocks touch. With box 8, at
// 3, length 2, canvas 10 and factor 3, full-size pixels 24 to 39 give first 8 and last 14; the
// last block ends before pixel 42, so first_cell is 3 and cells is 3, one more than was asked for.
Span reduced_span(std::uint64_t box, std::uint64_t at, std::uint64_t length, std::uint64_t canvas,
                  std::uint64_t factor) {
    Span s;
    s.first = box * at / factor;
    s.last = ceil_div(box * (at + length), factor);
    s.pixels = box * canvas;
    // Taken from where the first block starts, not from `at`: with box 8, at 2 and factor 3, first
    // is 5, its block starts at pixel 15, and so first_cell is 1, left of the rectangle.
    s.first_cell = factor * s.first / box;
    // The last block can hang over the far edge of the canvas; the clip keeps cells beyond it from
    // being counted.
    const std::uint64_t end_pixel = std::min(factor * s.last, s.pixels);
    s.cells = std::min(ceil_div(end_pixel, box), canvas) - s.first_cell;
    return s;
}

// The pointers lead into the document the reducer was made from, which must therefore outlive it
// with its font and palette in place.
struct ReduceContext {
    const core::Font* font = nullptr;
    const core::Palette* palette = nullptr;
    CellBox box;
    Span across;
    Span down;
    std::uint64_t factor = 0;
};

// A glyph's ink by row of the cell's box, a bit per column: a block of a
// factor that does not divide the box takes parts of several cells. Worked
// out once per glyph; the rows stay where they are while this lives.
class RowInk {
public:
    RowInk(const core::Font& font, const CellBox& box) : map_(box_map(font, box)), box_(box) {}

    // Gives one word per row of the box, box_.height of them. Callers keep the pointer while they
    // look up further glyphs.
    const std::uint64_t* rows(const core::Bitmap& bitmap) {
        return rows_.find(bitmap, [this](const core::Bitmap& b) { return work_out(b); });
    }

private:
    std::vector<std::uint64_t> work_out(const core::Bitmap& bitmap) const {
        std::vector<std::uint64_t> rows(box_.height, 0);
        for (std::uint32_t r = 0; r < box_.height; ++r) {
            for (std::uint32_t x = 0; x < box_.width; ++x) {
                const std::int32_t index = map_[std::size_t{r} * box_.width + x];
                // A negative index marks a place in the box with no pixel of the glyph behind it,
                // and its bit stays clear. A row is one 64-bit word, so the shift needs a box of
                // at most 64 columns.
                if (index >= 0 && bitmap[static_cast<std::size_t>(index)] != 0) rows[r] |= std::uint64_t{1} << x;
            }
        }
        return rows;
    }

    std::vector<std::int32_t> map_;
    CellBox box_;
    PerBitmap<std::uint64_t> rows_;
};

// What a block needs of one cell of a plane.
struct CellSummary {
    const std::uint64_t* ink_rows = nullptr;  // none where the cell paints no ink
    std::uint32_t ink = 0;
    std::uint32_t background = 0;
    // A flag of its own, since a background of 0 could not be told from no background by its
    // value.
    bool has_background = false;
};

// The part of one cell's row of pixels inside a block's columns.
struct Segment {
    std::uint32_t cell = 0;  // column of the composed grid
    std::uint64_t columns = 0;  // a bit per column of the cell's box
};

// One row of pixels of a block.
struct BlockRow {
    std::uint32_t cell = 0;  // row of the composed grid
    std::uint32_t row = 0;   // of the cell's box
};

// The bits of columns [a, b) of a row, b at most 64.
std::uint64_t column_bits(std::uint64_t a, std::uint64_t b) {
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for b; a must be below
    // 64 for the same reason. For a 3 and b 6, below_b is 63, and clearing its low three bits
    // leaves 56, which is bits 3 to 5.
    const std::uint64_t below_b = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
    return below_b & ~((std::uint64_t{1} << a) - 1);
}

// The cells under output pixels first..last-1 of one axis, never past the
// canvas.
std::pair<std::uint64_t, std::uint64_t> span_cells(const Span& s, std::uint64_t box, std::uint64_t factor,
                                                    std::uint64_t first, std::uint64_t last) {
    // `first` and `last` count from the output's origin, so s.first is added before scaling, while
    // the cells returned count from the canvas's edge. With s.first 0, box 8 and factor 3, output
    // column 2 covers pixels 6 to 8 and gives {0, 2}.
    const std::uint64_t from = factor * (s.first + first) / box;
    const std::uint64_t end_pixel = std::min(factor * (s.first + last), s.pixels);
    return {from, ceil_div(end_pixel, box)};
}

// When the factor divides both sides of the cell box, every block lies in
// one cell: it shows the cell's ink when the glyph has ink anywhere in the
// block, else the cell's background, as block_pixel finds. Which blocks of a
// glyph hold ink is worked out once per glyph.
bool blocks_fit_cells(const ReduceContext& c) {
    // For a box of 8 by 16, factor 4 fits and 3 does not. Neither does 16, since 8 % 16 is 8: a
    // factor larger than a side never divides it.
    return c.box.width % c.factor == 0 && c.box.height % c.factor == 0;
}

}  // namespace

struct BlockReducer::Parts {
    ReduceContext c;
};

BlockReducer::BlockReducer(const core::Document& document, core::ComposeRect rect, bool square,
                           std::uint32_t factor)
    : parts_(std::make_unique<Parts>()) {
    ReduceContext& c = parts_->c;
    c.font = &*document.font;
    c.palette = &document.palette;
    c.box = cell_box(*document.font, square);
    c.factor = factor;
    c.across = reduced_span(c.box.width, rect.x, rect.width, document.width, factor);
    c.down = reduced_span(c.box.height, rect.y, rect.height, document.height, factor);
}

// Defined here, where Parts is complete, as unique_ptr needs the whole type to delete it.
BlockReducer::~BlockReducer() = default;

struct BlockReducer::Scratch::Parts {
    Parts(const core::Font& font, const CellBox& box) : glyphs(font), ink(font, box) {}
    GlyphLookup glyphs;
    RowInk ink;
    std::vector<CellSummary> cells;
    // By output column, its segments from column_starts[x] on; by output
    // row, its rows of pixels from row_starts[y] on and the distinct rows
    // of cells among them from cell_row_starts[y] on.
    std::vector<Segment> segments;
    // Holds one entry more than there are output columns, so the segments of column x end where
    // those of x + 1 start, even for the last. row_starts and cell_row_starts work the same way.
    std::vector<std::size_t> column_starts;
    std::vector<BlockRow> rows;
    std::vector<std::size_t> row_starts;
    std::vector<std::uint32_t> cell_rows;
    std::vector<std::size_t> cell_row_starts;
    // The output pixels the tables are for: a tile is often painted more
    // than once.
    std::optional<core::ComposeRect> tables_for;

    void fill_tables(const ReduceContext& c, core::ComposeRect pixels, core::ComposeRect cells);
};

BlockReducer::Scratch::Scratch(const BlockReducer& reducer)
    : parts_(std::make_unique<Parts>(*reducer.parts_->c.font, reducer.parts_->c.box)) {}
BlockReducer::Scratch::~Scratch() = default;

std::uint32_t BlockReducer::x() const { return static_cast<std::uint32_t>(parts_->c.across.first); }
std::uint32_t BlockReducer::y() const { return static_cast<std::uint32_t>(parts_->c.down.first); }
std::uint64_t BlockReducer::width() const { return parts_->c.across.last - parts_->c.across.first; }
std::uint64_t BlockReducer::height() const { return parts_->c.down.last - parts_->c.down.first; }
bool BlockReducer::fits_cells() const { return blocks_fit_cells(parts_->c); }

std::uint32_t BlockReducer::tile_side() const {
    const ReduceContext& c = parts_->c;
    // A large factor would bring the quotient down towards 0, so a tile is kept at 8 output pixels
    // a side or more.
    return static_cast<std::uint32_t>(
        std::max<std::uint64_t>(8, RectTiles::cells * std::max(c.box.width, c.box.height) / c.factor));
}

core::ComposeRect BlockReducer::cells() const {
    const ReduceContext& c = parts_->c;
    return {static_cast<std::uint32_t>(c.across.first_cell), static_cast<std::uint32_t>(c.down.first_cell),
            static_cast<std::uint32_t>(c.across.cells), static_cast<std::uint32_t>(c.down.cells)};
}

core::ComposeRect BlockReducer::cells_under(core::ComposeRect pixels) const {
    const ReduceContext& c = parts_->c;
    const auto [x0, x1] = span_cells(c.across, c.box.width, c.factor, pixels.x, pixels.x + pixels.width);
    const auto [y0, y1] = span_cells(c.down, c.box.height, c.factor, pixels.y, pixels.y + pixels.height);
    return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
            static_cast<std::uint32_t>(y1 - y0)};
}

std::pair<std::uint64_t, std::uint64_t> BlockReducer::columns_under(std::uint64_t x) const {
    const ReduceContext& c = parts_->c;
    // Neighbouring columns can share a cell: with box 8, factor 3 and the output starting at 0,
    // column 2 gives {0, 2} and column 3 gives {1, 2}, so cell 1 belongs to both.
    return span_cells(c.across, c.box.width, c.factor, x, x + 1);
}

std::pair<std::uint64_t, std::uint64_t> BlockReducer::rows_under(std::uint64_t y) const {
    const ReduceContext& c = parts_->c;
    return span_cells(c.down, c.box.height, c.factor, y, y + 1);
}

// The segments and rows of the blocks of output pixels `pixels`, over
// `cells`.
void BlockReducer::Scratch::Parts::fill_tables(const ReduceContext& c, core::ComposeRect pixels,
                                              core::ComposeRect cells) {
    Parts& s = *this;
    // clear() keeps the vectors' storage, so tiles after the first seldom allocate.
    s.segments.clear();
    s.column_starts.clear();
    for (std::uint32_t x = 0; x < pixels.width; ++x) {
        s.column_starts.push_back(s.segments.size());
        const std::uint64_t bx = c.across.first + pixels.x + x;
        const std::uint64_t x1 = std::min(c.factor * (bx + 1), c.across.pixels);
        // Each turn takes the stretch of the block up to the next cell edge or the block's end.
        // With box 8, factor 3 and bx 2, pixels 6 and 7 make a segment of cell 0 with bits 6 and
        // 7, then pixel 8 makes one of cell 1 with bit 0.
        for (std::uint64_t px = c.factor * bx; px < x1;) {
            const std::uint64_t cell_x = px / c.box.width;
            const std::uint64_t cell_end = std::min((cell_x + 1) * c.box.width, x1);
            const std::uint64_t a = px % c.box.width;
            s.segments.push_back({static_cast<std::uint32_t>(cell_x - cells.x), column_bits(a, a + cell_end - px)});
            px = cell_end;
        }
    }
    s.column_starts.push_back(s.segments.size());
    s.rows.clear();
    s.row_starts.clear();
    s.cell_rows.clear();
    s.cell_row_starts.clear();
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        s.row_starts.push_back(s.rows.size());
        s.cell_row_starts.push_back(s.cell_rows.size());
        const std::uint64_t by = c.down.first + pixels.y + y;
        const std::uint64_t y1 = std::min(c.factor * (by + 1), c.down.pixels);
        for (std::uint64_t py = c.factor * by; py < y1; ++py) {
            const auto cell = static_cast<std::uint32_t>(py / c.box.height - cells.y);
            s.rows.push_back({cell, static_cast<std::uint32_t>(py % c.box.height)});
            // The size test asks whether this output row has an entry yet. Comparing with back()
            // alone would read an empty vector at first, and later would drop the cell row
            // whenever the previous output row ended in the same one, losing its background.
            if (s.cell_rows.size() == s.cell_row_starts.back() || s.cell_rows.back() != cell) s.cell_rows.push_back(cell);
        }
    }
    s.row_starts.push_back(s.rows.size());
    s.cell_row_starts.push_back(s.cell_rows.size());
    // `cells` follows from `pixels` for a given reducer, so `pixels` alone is enough of a key as
    // long as a Scratch is used with the reducer it was made for.
    s.tables_for = pixels;
}

// The first ink met scanning a block row by row and, within a row, cell by
// cell; else the first background met; else nothing.
void BlockReducer::paint(std::uint8_t* origin, std::size_t stride, core::ComposeRect pixels,
                         std::span<const core::Plane> planes, std::span<const PixelLay> lays, Scratch& scratch,
                         std::span<const std::uint8_t> picked) const {
    const ReduceContext& c = parts_->c;
    Scratch::Parts& s = *scratch.parts_;
    const core::ComposeRect cells = cells_under(pixels);
    if (s.tables_for != pixels) s.fill_tables(c, pixels, cells);

    for (std::size_t p = 0; p < planes.size() && p < lays.size(); ++p) {
        const PixelLay& lay = lays[p];
        if (lay.skip()) continue;
        const core::Grid& grid = planes[p].grid;
        // The tables index cells from the corner of cells_under(pixels), so a smaller grid would
        // be read out of bounds. A larger one is fine, as rows are stepped by the grid's own
        // width.
        if (grid.width() < cells.width || grid.height() < cells.height) {
            text::fail("reduced block outside its composition");
        }
        const std::span<const core::Cell> grid_cells = grid.cells();
        s.cells.resize(std::size_t{grid.width()} * grid.height());
        const std::size_t grid_width = grid.width();
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            const core::Cell& cell = grid_cells[i];
            CellSummary& summary = s.cells[i];
            // resize() keeps entries of the previous plane or tile, so each is reset before the
            // optional ink and background are filled in.
            summary = CellSummary{};
            if (const std::optional<CellInk> ink = cell_ink(s.glyphs, *c.palette, cell)) {
                summary.ink_rows = s.ink.rows(*ink->bitmap);
                summary.ink = ink->pixel;
            }
            if (const std::optional<core::ColorId> id = cell.background()) {
                // A colour that palette_pixel finds no pixel for leaves the cell without a
                // background, as if it had none.
                if (const std::optional<std::uint32_t> background = palette_pixel(*c.palette, *id)) {
                    summary.background = *background;
                    summary.has_background = true;
                }
            }
        }
        for (std::uint32_t y = 0; y < pixels.height; ++y) {
            std::uint8_t* out = origin + y * stride;
            const std::size_t picked_row = std::size_t{y} * pixels.width;
            const std::span<const BlockRow> rows(s.rows.data() + s.row_starts[y], s.rows.data() + s.row_starts[y + 1]);
            const std::span<const std::uint32_t> cell_rows(s.cell_rows.data() + s.cell_row_starts[y],
                                                          s.cell_rows.data() + s.cell_row_starts[y + 1]);
            // `out` advances in the loop header, so it keeps step with x when an unpicked pixel is
            // skipped.
            for (std::uint32_t x = 0; x < pixels.width; ++x, out += 4) {
                if (!picked.empty() && picked[picked_row + x] == 0) continue;
                const std::span<const Segment> segments(s.segments.data() + s.column_starts[x],
                                                        s.segments.data() + s.column_starts[x + 1]);
                // A lambda called on the spot, so that one return leaves both nested loops at the
                // first hit.
                const auto pixel = [&]() -> std::optional<std::uint32_t> {
                    for (const BlockRow& row : rows) {
                        const CellSummary* line = s.cells.data() + row.cell * grid_width;
                        for (const Segment& segment : segments) {
                            const CellSummary& cell = line[segment.cell];
                            // One AND tests all of the segment's columns at once: columns 192
                            // (bits 6 and 7) against a row with ink in bit 7, 128, gives 128, and
                            // the block takes this cell's ink.
                            if (cell.ink_rows && (cell.ink_rows[row.row] & segment.columns) != 0) return cell.ink;
                        }
                    }
                    // Reached after the whole block has shown no ink, so ink in its last row still
                    // wins over a background in its first. A background is the same throughout a
                    // cell, so distinct cell rows suffice here.
                    for (const std::uint32_t cell_row : cell_rows) {
                        const CellSummary* line = s.cells.data() + cell_row * grid_width;
                        for (const Segment& segment : segments) {
                            if (line[segment.cell].has_background) return line[segment.cell].background;
                        }
                    }
                    return std::nullopt;
                }();
                // With neither ink nor background, nothing is put and the pixel keeps what the
                // planes below left there.
                if (pixel) lay.put(out, *pixel);
            }
        }
    }
}

RenderResult<ReducedImage> render_reduced(const core::Document& document, std::uint64_t frame,
                                          core::ComposeRect rect, bool square, std::uint32_t factor,
                                          const ComposeOptions& compose, core::WorkerPool* pool) {
    if (factor == 0) return std::unexpected(RenderError::BadScale);
    if (!document.font) text::fail("document without a font");
    const CellBox box = cell_box(*document.font, square);
    // Nothing is reduced here, so the origin is just the rectangle's corner in full-size pixels,
    // and render_frame's own error is passed on.
    if (factor == 1) {
        RenderResult<Picture> full = render_frame(document, frame, rect, RenderOptions{1, square}, compose, pool);
        if (!full) return std::unexpected(full.error());
        return ReducedImage{box.width * rect.x, box.height * rect.y, std::move(*full)};
    }
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    // Widened to 64 bits before adding: in 32 bits, x 4294967295 plus width 1 would wrap to 0 and
    // pass.
    if (rect.width == 0 || rect.height == 0 || std::uint64_t{rect.x} + rect.width > document.width ||
        std::uint64_t{rect.y} + rect.height > document.height) {
        return std::unexpected(RenderError::OutsideCanvas);
    }
    const BlockReducer reducer(document, rect, square, factor);
    // Compared in 64 bits, before the sides are narrowed to 32 below.
    if (reducer.width() * reducer.height() > max_render_pixels) return std::unexpected(RenderError::TooLarge);
    const auto width = static_cast<std::uint32_t>(reducer.width());
    const auto height = static_cast<std::uint32_t>(reducer.height());
    std::optional<core::FramePlan> plan;
    // Fills the `plan` outside it, which both painting routes and the error checks read later.
    const auto find_plan = [&] {
        plan = core::plan_frame(document, frame, compose.root, compose.raw_layer, compose.cache);
    };
    if (compose.root && *compose.root >= document.layers.size()) return std::unexpected(RenderError::OutsideCanvas);
    const bool fit = reducer.fits_cells();
    const RectTiles cell_tiles(reducer.cells());
    const std::size_t stride = std::size_t{width} * 4;
    bool painted = false;
    // Each tile of cells is composed and reduced on one thread, its cells
    // and pixels still in that core's cache.
    const auto plan_and_paint = [&](const ComingPixels& pixels) {
        find_plan();
        // When blocks straddle cells this step only makes the plan; the painting waits until the
        // picture exists.
        if (!plan || !fit) return;
        const std::vector<PixelLay> lays = run_lays(plan->runs);
        const RectTiles& tiles = cell_tiles;
        const auto painter = [&]() -> TilePaint {
            // Shared ownership lets the returned function be copied and keep its painter alive.
            // The rest is captured by reference, `lays` among it, so the function is good only
            // while plan_and_paint runs.
            auto blocks = std::make_shared<BlockPainter>(*document.font, document.palette, box, factor, stride,
                                                         stride * height >= picture_worth_streaming);
            return [&, blocks](std::size_t t, std::uint8_t* data, std::span<const core::Plane> planes) {
                const core::ComposeRect cells = tiles.at(t);
                // Cell positions count from the canvas, so the rectangle's corner is taken off
                // before scaling to output pixels. If a cell is 2 output pixels across, a tile
                // starting 5 cells into the rectangle starts at output column 10.
                const std::size_t out_x = std::size_t{cells.x - tiles.rect.x} * blocks->across();
                const std::size_t out_y = std::size_t{cells.y - tiles.rect.y} * blocks->down();
                blocks->paint(data + out_y * stride + out_x * 4, planes, lays);
            };
        };
        painted = compose_and_paint_tiles(pool, tiles.count(), pixels,
                                          planned_tiles(document, tiles, *plan, lays.size()), painter);
    };
    RenderResult<Picture> picture = fresh_picture(width, height, pool, plan_and_paint);
    if (!picture) {
        // The plan is worked out again because the picture may have failed before one was made. A
        // frame that cannot be planned is reported as OutsideCanvas ahead of the picture's own
        // error.
        find_plan();
        return std::unexpected(plan ? picture.error() : RenderError::OutsideCanvas);
    }
    if (!plan) return std::unexpected(RenderError::OutsideCanvas);
    if (!fit) {
        // Tiles of output pixels, each composed and reduced on one thread.
        const std::vector<PixelLay> lays = run_lays(plan->runs);
        const RectTiles tiles(core::ComposeRect{0, 0, width, height}, reducer.tile_side());
        // Shared by all the pieces: once one tile fails, the others stop before their next tile.
        std::atomic<bool> failed = false;
        core::parallel_for(pool, tiles.count(), tiles_per_piece(tiles.count(), pool), [&](std::size_t begin, std::size_t end) {
            // Made once per piece, not per tile, so glyph ink is reused; paint changes it, so
            // pieces running at once cannot share one.
            BlockReducer::Scratch scratch(reducer);
            for (std::size_t t = begin; t < end && !failed; ++t) {
                const core::ComposeRect pixels = tiles.at(t);
                const std::optional<std::vector<core::Plane>> planes =
                    core::compose_planned(document, reducer.cells_under(pixels), *plan);
                // Planes and lays are paired by index in paint, so a differing count would lay
                // planes the wrong way or drop some; it counts as a failure.
                if (!planes || planes->size() != lays.size()) {
                    failed = true;
                    continue;
                }
                reducer.paint(picture->pixels.data() + pixels.y * stride + std::size_t{pixels.x} * 4, stride, pixels,
                              *planes, lays, scratch);
            }
        });
        painted = !failed;
    }
    // Covers both routes: a single failed tile discards the whole picture, so no partly painted
    // image is returned.
    if (!painted) return std::unexpected(RenderError::OutsideCanvas);
    return ReducedImage{reducer.x(), reducer.y(), std::move(*picture)};
}

}  // namespace quillmere::render
