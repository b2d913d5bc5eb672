#include "quillmere_render/reduced.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
std::optional<std::uint32_t> block_pixel(const ReduceContext& c, GlyphLookup& glyphs, const core::Grid& grid,
                                         std::uint64_t bx, std::uint64_t by) {
    const std::span<const core::Cell> cells = grid.cells();
    const std::uint64_t x0 = c.factor * bx;
    const std::uint64_t x1 = std::min(c.factor * (bx + 1), c.across.pixels);
    const std::uint64_t y0 = c.factor * by;
    const std::uint64_t y1 = std::min(c.factor * (by + 1), c.down.pixels);
    std::optional<std::uint32_t> background;
    for (std::uint64_t py = y0; py < y1; ++py) {
        const std::uint64_t cy = py / c.box.height - c.down.first_cell;
        const std::uint64_t r = py % c.box.height;
        for (std::uint64_t px = x0; px < x1;) {
            const std::uint64_t cell_x = px / c.box.width;
            const std::uint64_t cell_end = std::min((cell_x + 1) * c.box.width, x1);
            const std::uint64_t cx = cell_x - c.across.first_cell;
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

// Every plane's block pixels laid straight into one picture, bottom first,
// as blend_planes lays the planes' own pictures; rows over the pool.
RenderResult<Picture> reduce_planes(const ReduceContext& c, std::span<const core::Plane> planes,
                                    core::WorkerPool* pool) {
    if (planes.empty()) return std::unexpected(RenderError::Empty);
    const auto width = static_cast<std::uint32_t>(c.across.last - c.across.first);
    const auto height = static_cast<std::uint32_t>(c.down.last - c.down.first);
    RenderResult<Picture> picture = blank_picture(width, height);
    if (!picture) return picture;
    std::uint8_t* const data = picture->pixels.data();
    const std::vector<PixelLay> lays = plane_lays(planes);
    core::parallel_for(pool, height, rows_per_piece(height, pool), [&](std::size_t begin, std::size_t end) {
        GlyphLookup glyphs(*c.font);
        for (std::size_t p = 0; p < planes.size(); ++p) {
            const PixelLay& lay = lays[p];
            if (lay.skip()) continue;
            for (std::size_t y = begin; y < end; ++y) {
                std::uint8_t* out = data + y * width * 4;
                for (std::uint32_t x = 0; x < width; ++x, out += 4) {
                    const std::optional<std::uint32_t> pixel =
                        block_pixel(c, glyphs, planes[p].grid, c.across.first + x, c.down.first + y);
                    if (pixel) lay.put(out, *pixel);
                }
            }
        }
    });
    return picture;
}

// When the factor divides both sides of the cell box, every block lies in
// one cell: it shows the cell's ink when the glyph has ink anywhere in the
// block, else the cell's background, as block_pixel finds. Which blocks of a
// glyph hold ink is worked out once per glyph.
bool blocks_fit_cells(const ReduceContext& c) {
    return c.box.width % c.factor == 0 && c.box.height % c.factor == 0;
}

class BlockInk {
public:
    explicit BlockInk(const ReduceContext& c)
        : c_(&c),
          across_(static_cast<std::uint32_t>(c.box.width / c.factor)),
          down_(static_cast<std::uint32_t>(c.box.height / c.factor)) {}

    // across x down bytes, row by row: 1 where the block holds ink.
    const std::uint8_t* mask(const core::Bitmap& bitmap) {
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(&bitmap) >> 4) % slots_.size()];
        if (slot.bitmap == &bitmap) return slot.mask.data();
        slot.bitmap = &bitmap;
        slot.mask.assign(std::size_t{across_} * down_, 0);
        const auto f = static_cast<std::uint32_t>(c_->factor);
        const std::uint32_t bw = c_->box.width;
        for (std::uint32_t j = 0; j < down_; ++j) {
            for (std::uint32_t i = 0; i < across_; ++i) {
                bool ink = false;
                for (std::uint32_t r = j * f; r < (j + 1) * f && !ink; ++r) {
                    for (std::uint32_t col = i * f; col < (i + 1) * f && !ink; ++col) {
                        const std::int32_t index = c_->map[std::size_t{r} * bw + col];
                        ink = index >= 0 && bitmap[static_cast<std::size_t>(index)] != 0;
                    }
                }
                slot.mask[std::size_t{j} * across_ + i] = ink ? 1 : 0;
            }
        }
        return slot.mask.data();
    }
    std::uint32_t across() const { return across_; }
    std::uint32_t down() const { return down_; }

private:
    struct Slot {
        const core::Bitmap* bitmap = nullptr;
        std::vector<std::uint8_t> mask;
    };
    const ReduceContext* c_;
    std::uint32_t across_;
    std::uint32_t down_;
    std::array<Slot, 64> slots_{};
};

// reduce_planes cell by cell, for blocks that fit the cells; rows of cells
// over the pool.
RenderResult<Picture> reduce_planes_by_cells(const ReduceContext& c, std::span<const core::Plane> planes,
                                             core::WorkerPool* pool) {
    if (planes.empty()) return std::unexpected(RenderError::Empty);
    const auto width = static_cast<std::uint32_t>(c.across.last - c.across.first);
    const auto height = static_cast<std::uint32_t>(c.down.last - c.down.first);
    RenderResult<Picture> picture = blank_picture(width, height);
    if (!picture) return picture;
    std::uint8_t* const data = picture->pixels.data();
    const std::vector<PixelLay> lays = plane_lays(planes);
    const auto rows = static_cast<std::size_t>(c.down.cells);
    const auto columns = static_cast<std::uint32_t>(c.across.cells);
    core::parallel_for(pool, rows, rows_per_piece(rows, pool), [&](std::size_t begin, std::size_t end) {
        GlyphLookup glyphs(*c.font);
        BlockInk blocks(c);
        const std::uint32_t across = blocks.across();
        const std::uint32_t down = blocks.down();
        for (std::size_t p = 0; p < planes.size(); ++p) {
            const PixelLay& lay = lays[p];
            if (lay.skip()) continue;
            const core::Grid& grid = planes[p].grid;
            if (grid.width() < columns || grid.height() < rows) text::fail("reduced block outside its composition");
            const std::span<const core::Cell> cells = grid.cells();
            for (std::size_t cy = begin; cy < end; ++cy) {
                const core::Cell* row = cells.data() + cy * grid.width();
                for (std::uint32_t cx = 0; cx < columns; ++cx) {
                    const core::Cell& cell = row[cx];
                    const std::optional<core::ColorId> background_id = cell.background();
                    const std::optional<std::uint32_t> background =
                        background_id ? palette_pixel(*c.palette, *background_id) : std::nullopt;
                    const std::optional<CellInk> ink = cell_ink(glyphs, *c.palette, cell);
                    if (!background && !ink) continue;
                    const std::uint8_t* mask = ink ? blocks.mask(*ink->bitmap) : nullptr;
                    for (std::uint32_t j = 0; j < down; ++j) {
                        std::uint8_t* out =
                            data + ((cy * down + j) * width + std::size_t{cx} * across) * 4;
                        for (std::uint32_t i = 0; i < across; ++i, out += 4) {
                            if (mask && mask[j * across + i]) lay.put(out, ink->pixel);
                            else if (background) lay.put(out, *background);
                        }
                    }
                }
            }
        }
    });
    return picture;
}

}  // namespace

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
    ReduceContext c;
    c.font = &*document.font;
    c.palette = &document.palette;
    c.box = box;
    c.factor = factor;
    c.across = reduced_span(box.width, rect.x, rect.width, document.width, factor);
    c.down = reduced_span(box.height, rect.y, rect.height, document.height, factor);
    if ((c.across.last - c.across.first) * (c.down.last - c.down.first) > max_render_pixels) {
        return std::unexpected(RenderError::TooLarge);
    }
    c.map = box_map(*document.font, box);
    const core::ComposeRect cells{static_cast<std::uint32_t>(c.across.first_cell),
                                  static_cast<std::uint32_t>(c.down.first_cell),
                                  static_cast<std::uint32_t>(c.across.cells), static_cast<std::uint32_t>(c.down.cells)};
    const std::optional<std::vector<core::Plane>> planes =
        core::compose_frame(document, frame, cells, compose.root, compose.raw_layer, compose.cache, pool);
    if (!planes) return std::unexpected(RenderError::OutsideCanvas);
    RenderResult<Picture> picture =
        blocks_fit_cells(c) ? reduce_planes_by_cells(c, *planes, pool) : reduce_planes(c, *planes, pool);
    if (!picture) return std::unexpected(picture.error());
    return ReducedImage{static_cast<std::uint32_t>(c.across.first), static_cast<std::uint32_t>(c.down.first),
                        std::move(*picture)};
}

}  // namespace quillmere::render
