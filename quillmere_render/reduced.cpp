#include "quillmere_render/reduced.hpp"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Output pixels first..last-1 of one axis, the full-size pixel span they
// cover and the cells composed for them.
struct Span {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t pixels = 0;  // full-size pixels of the canvas along the axis
    std::uint64_t first_cell = 0;
    std::uint64_t cells = 0;
};

Span reduced_span(std::uint64_t box, std::uint64_t at, std::uint64_t length, std::uint64_t canvas,
                  std::uint64_t factor) {
    Span s;
    s.first = box * at / factor;
    s.last = ceil_div(box * (at + length), factor);
    s.pixels = box * canvas;
    s.first_cell = factor * s.first / box;
    const std::uint64_t end_pixel = std::min(factor * s.last, s.pixels);
    s.cells = std::min(ceil_div(end_pixel, box), canvas) - s.first_cell;
    return s;
}

struct ReduceContext {
    const core::Font* font = nullptr;
    const core::Palette* palette = nullptr;
    CellBox box;
    std::vector<std::int32_t> map;
    Span across;
    Span down;
    std::uint64_t factor = 0;
};

// The first ink met scanning the block row by row and, within a row, cell
// by cell; else the first background met; else nothing.
// The grid holds the cells from (origin_x, origin_y) of the canvas on.
std::optional<std::uint32_t> block_pixel(const ReduceContext& c, GlyphLookup& glyphs, const core::Grid& grid,
                                         std::uint64_t origin_x, std::uint64_t origin_y, std::uint64_t bx,
                                         std::uint64_t by) {
    const std::span<const core::Cell> cells = grid.cells();
    const std::uint64_t x0 = c.factor * bx;
    const std::uint64_t x1 = std::min(c.factor * (bx + 1), c.across.pixels);
    const std::uint64_t y0 = c.factor * by;
    const std::uint64_t y1 = std::min(c.factor * (by + 1), c.down.pixels);
    std::optional<std::uint32_t> background;
    for (std::uint64_t py = y0; py < y1; ++py) {
        const std::uint64_t cy = py / c.box.height - origin_y;
        const std::uint64_t r = py % c.box.height;
        for (std::uint64_t px = x0; px < x1;) {
            const std::uint64_t cell_x = px / c.box.width;
            const std::uint64_t cell_end = std::min((cell_x + 1) * c.box.width, x1);
            const std::uint64_t cx = cell_x - origin_x;
            if (cx >= grid.width() || cy >= grid.height()) text::fail("reduced block outside its composition");
            const core::Cell& cell = cells[cy * grid.width() + cx];
            if (const std::optional<CellInk> ink = cell_ink(glyphs, *c.palette, cell)) {
                for (std::uint64_t p = px; p < cell_end; ++p) {
                    const std::int32_t index = c.map[r * c.box.width + p % c.box.width];
                    if (index >= 0 && (*ink->bitmap)[static_cast<std::size_t>(index)] != 0) return ink->pixel;
                }
            }
            if (!background) {
                if (const std::optional<core::ColorId> id = cell.background()) {
                    background = palette_pixel(*c.palette, *id);
                }
            }
            px = cell_end;
        }
    }
    return background;
}

// The cells under output pixels first..last-1 of one axis, never past the
// canvas.
std::pair<std::uint64_t, std::uint64_t> span_cells(const Span& s, std::uint64_t box, std::uint64_t factor,
                                                    std::uint64_t first, std::uint64_t last) {
    const std::uint64_t from = factor * (s.first + first) / box;
    const std::uint64_t end_pixel = std::min(factor * (s.first + last), s.pixels);
    return {from, ceil_div(end_pixel, box)};
}

// When the factor divides both sides of the cell box, every block lies in
// one cell: it shows the cell's ink when the glyph has ink anywhere in the
// block, else the cell's background, as block_pixel finds. Which blocks of a
// glyph hold ink is worked out once per glyph.
bool blocks_fit_cells(const ReduceContext& c) {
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
    c.map = box_map(*document.font, c.box);
}

BlockReducer::~BlockReducer() = default;

std::uint32_t BlockReducer::x() const { return static_cast<std::uint32_t>(parts_->c.across.first); }
std::uint32_t BlockReducer::y() const { return static_cast<std::uint32_t>(parts_->c.down.first); }
std::uint64_t BlockReducer::width() const { return parts_->c.across.last - parts_->c.across.first; }
std::uint64_t BlockReducer::height() const { return parts_->c.down.last - parts_->c.down.first; }
bool BlockReducer::fits_cells() const { return blocks_fit_cells(parts_->c); }

std::uint32_t BlockReducer::tile_side() const {
    const ReduceContext& c = parts_->c;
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
    return span_cells(c.across, c.box.width, c.factor, x, x + 1);
}

std::pair<std::uint64_t, std::uint64_t> BlockReducer::rows_under(std::uint64_t y) const {
    const ReduceContext& c = parts_->c;
    return span_cells(c.down, c.box.height, c.factor, y, y + 1);
}

void BlockReducer::paint(std::uint8_t* origin, std::size_t stride, core::ComposeRect pixels,
                         std::span<const core::Plane> planes, std::span<const PixelLay> lays, GlyphLookup& glyphs,
                         std::span<const std::uint8_t> picked) const {
    const ReduceContext& c = parts_->c;
    const core::ComposeRect cells = cells_under(pixels);
    for (std::size_t p = 0; p < planes.size() && p < lays.size(); ++p) {
        const PixelLay& lay = lays[p];
        if (lay.skip()) continue;
        for (std::uint32_t y = 0; y < pixels.height; ++y) {
            std::uint8_t* out = origin + y * stride;
            const std::size_t row = std::size_t{y} * pixels.width;
            for (std::uint32_t x = 0; x < pixels.width; ++x, out += 4) {
                if (!picked.empty() && picked[row + x] == 0) continue;
                const std::optional<std::uint32_t> pixel =
                    block_pixel(c, glyphs, planes[p].grid, cells.x, cells.y, c.across.first + pixels.x + x,
                                c.down.first + pixels.y + y);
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
    if (factor == 1) {
        RenderResult<Picture> full = render_frame(document, frame, rect, RenderOptions{1, square}, compose, pool);
        if (!full) return std::unexpected(full.error());
        return ReducedImage{box.width * rect.x, box.height * rect.y, std::move(*full)};
    }
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    if (rect.width == 0 || rect.height == 0 || std::uint64_t{rect.x} + rect.width > document.width ||
        std::uint64_t{rect.y} + rect.height > document.height) {
        return std::unexpected(RenderError::OutsideCanvas);
    }
    const BlockReducer reducer(document, rect, square, factor);
    if (reducer.width() * reducer.height() > max_render_pixels) return std::unexpected(RenderError::TooLarge);
    const auto width = static_cast<std::uint32_t>(reducer.width());
    const auto height = static_cast<std::uint32_t>(reducer.height());
    std::optional<core::FramePlan> plan;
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
        if (!plan || !fit) return;
        const std::vector<PixelLay> lays = run_lays(plan->runs);
        const RectTiles& tiles = cell_tiles;
        const auto painter = [&]() -> TilePaint {
            auto blocks = std::make_shared<BlockPainter>(*document.font, document.palette, box, factor, stride,
                                                         stride * height >= picture_worth_streaming);
            return [&, blocks](std::size_t t, std::uint8_t* data, std::span<const core::Plane> planes) {
                const core::ComposeRect cells = tiles.at(t);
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
        find_plan();
        return std::unexpected(plan ? picture.error() : RenderError::OutsideCanvas);
    }
    if (!plan) return std::unexpected(RenderError::OutsideCanvas);
    if (!fit) {
        // Tiles of output pixels, each composed and reduced on one thread.
        const std::vector<PixelLay> lays = run_lays(plan->runs);
        const RectTiles tiles(core::ComposeRect{0, 0, width, height}, reducer.tile_side());
        std::atomic<bool> failed = false;
        core::parallel_for(pool, tiles.count(), tiles_per_piece(tiles.count(), pool), [&](std::size_t begin, std::size_t end) {
            GlyphLookup glyphs(*document.font);
            for (std::size_t t = begin; t < end && !failed; ++t) {
                const core::ComposeRect pixels = tiles.at(t);
                const std::optional<std::vector<core::Plane>> planes =
                    core::compose_planned(document, reducer.cells_under(pixels), *plan);
                if (!planes || planes->size() != lays.size()) {
                    failed = true;
                    continue;
                }
                reducer.paint(picture->pixels.data() + pixels.y * stride + std::size_t{pixels.x} * 4, stride, pixels,
                              *planes, lays, glyphs);
            }
        });
        painted = !failed;
    }
    if (!painted) return std::unexpected(RenderError::OutsideCanvas);
    return ReducedImage{reducer.x(), reducer.y(), std::move(*picture)};
}

}  // namespace quillmere::render
