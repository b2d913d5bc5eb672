#include "quillmere_render/render.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

struct PaintSetup {
    const core::Palette* palette = nullptr;
    CellBox box;
    std::vector<std::int32_t> map;
    std::uint32_t scale = 1;
    std::size_t stride = 0;  // bytes per picture row
};

// Cell rows first..last-1 of one plane into the picture. Positions that
// nothing paints stay as they are.
void paint_plane_rows(std::uint8_t* data, const PaintSetup& s, GlyphLookup& glyphs, const core::Grid& grid,
                      const PixelLay& lay, std::uint32_t first, std::uint32_t last) {
    const std::span<const core::Cell> cells = grid.cells();
    const std::size_t box_row_bytes = std::size_t{s.box.width} * s.scale * 4;
    std::vector<std::uint32_t> row_pixels(s.box.width);
    std::vector<std::uint8_t> painted(s.box.width);
    for (std::uint32_t cy = first; cy < last; ++cy) {
        for (std::uint32_t cx = 0; cx < grid.width(); ++cx) {
            const core::Cell& cell = cells[std::size_t{cy} * grid.width() + cx];
            const std::optional<core::ColorId> background_id = cell.background();
            const std::optional<std::uint32_t> background =
                background_id ? palette_pixel(*s.palette, *background_id) : std::nullopt;
            const std::optional<CellInk> ink = cell_ink(glyphs, *s.palette, cell);
            if (!background && !ink) continue;
            for (std::uint32_t r = 0; r < s.box.height; ++r) {
                const std::int32_t* map_row = s.map.data() + std::size_t{r} * s.box.width;
                for (std::uint32_t c = 0; c < s.box.width; ++c) {
                    const std::int32_t index = map_row[c];
                    painted[c] = 1;
                    if (ink && index >= 0 && (*ink->bitmap)[static_cast<std::size_t>(index)] != 0) {
                        row_pixels[c] = ink->pixel;
                    } else if (background) {
                        row_pixels[c] = *background;
                    } else {
                        painted[c] = 0;
                    }
                }
                const std::size_t pixel_row = (std::size_t{cy} * s.box.height + r) * s.scale;
                std::uint8_t* row = data + pixel_row * s.stride + std::size_t{cx} * box_row_bytes;
                // The bottom plane's rows repeat; blended rows each have their own below.
                const std::uint32_t copies = lay.over() ? s.scale : 1;
                for (std::uint32_t k = 0; k < copies; ++k) {
                    std::uint8_t* out = row + std::size_t{k} * s.stride;
                    for (std::uint32_t c = 0; c < s.box.width; ++c) {
                        if (!painted[c]) continue;
                        for (std::uint32_t j = 0; j < s.scale; ++j) lay.put(out + (std::size_t{c} * s.scale + j) * 4, row_pixels[c]);
                    }
                }
                if (!lay.over()) {
                    for (std::uint32_t k = 1; k < s.scale; ++k) {
                        std::memcpy(row + std::size_t{k} * s.stride, row, box_row_bytes);
                    }
                }
            }
        }
    }
}

}  // namespace

PixelLay PixelLay::bottom(std::uint8_t opacity) {
    PixelLay lay;
    lay.alpha_ = opacity >= 100 ? 255u : (255u * opacity + 50) / 100;
    return lay;
}

PixelLay PixelLay::above(std::uint8_t opacity) {
    PixelLay lay;
    const std::uint32_t sp = 255u * std::min<std::uint32_t>(opacity, 100);
    lay.over_ = true;
    lay.skip_ = sp <= 49;
    lay.alpha_ = (sp + 50) / 100;
    if (lay.skip_ || lay.alpha_ == 255) return lay;
    lay.below_.resize(256);
    for (std::uint32_t d = 0; d < 256; ++d) {
        const std::uint32_t t = d * (255 - lay.alpha_);
        const std::uint32_t total = lay.alpha_ * 255 + t;
        lay.below_[d] = Below{t, total / 2, (std::uint64_t{1} << reciprocal_shift) / total + 1,
                              static_cast<std::uint8_t>((total + 127) / 255)};
    }
    return lay;
}

const core::Glyph* GlyphLookup::find(core::GlyphId id) {
    Slot& slot = slots_[static_cast<std::uint32_t>(id * 2'654'435'761u) >> 24];
    if (!slot.filled || slot.id != id) slot = Slot{id, core::find_glyph(*font_, id), true};
    return slot.glyph;
}

namespace {

std::vector<PixelLay> lays_of(std::span<const std::uint8_t> opacities) {
    std::vector<PixelLay> lays;
    lays.reserve(opacities.size());
    for (std::size_t p = 0; p < opacities.size(); ++p) {
        lays.push_back(p == 0 ? PixelLay::bottom(opacities[p]) : PixelLay::above(opacities[p]));
    }
    return lays;
}

}  // namespace

std::vector<PixelLay> plane_lays(std::span<const core::Plane> planes) {
    std::vector<std::uint8_t> opacities;
    for (const core::Plane& plane : planes) opacities.push_back(plane.opacity);
    return lays_of(opacities);
}

std::vector<PixelLay> run_lays(std::span<const core::PlaneRun> runs) {
    std::vector<std::uint8_t> opacities;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) opacities.push_back(run->opacity);
    return lays_of(opacities);
}

std::size_t rows_per_piece(std::size_t rows, const core::WorkerPool* pool) {
    if (!pool) return std::max<std::size_t>(rows, 1);
    return std::max<std::size_t>(1, rows / (std::size_t{4} * pool->size()));
}

core::ComposeRect RectTiles::at(std::size_t index) const {
    const auto tx = static_cast<std::uint32_t>(index % across) * side;
    const auto ty = static_cast<std::uint32_t>(index / across) * side;
    return core::ComposeRect{rect.x + tx, rect.y + ty, std::min(side, rect.width - tx), std::min(side, rect.height - ty)};
}

std::size_t tiles_per_piece(std::size_t tiles, const core::WorkerPool* pool) {
    if (!pool) return std::max<std::size_t>(tiles, 1);
    return std::max<std::size_t>(1, tiles / (std::size_t{8} * pool->size()));
}

CellBox cell_box(const core::Font& font, bool square) {
    if (!square) return CellBox{font.cell_width, font.cell_height, 0, 0};
    const std::uint32_t side = std::max(font.cell_width, font.cell_height);
    return CellBox{side, side, (side - font.cell_width) / 2, (side - font.cell_height) / 2};
}

std::vector<std::int32_t> box_map(const core::Font& font, const CellBox& box) {
    std::vector<std::int32_t> map(std::size_t{box.width} * box.height, -1);
    for (std::uint32_t r = 0; r < font.cell_height; ++r) {
        for (std::uint32_t c = 0; c < font.cell_width; ++c) {
            const std::size_t at = std::size_t{r + box.top} * box.width + (c + box.left);
            map[at] = static_cast<std::int32_t>(r * font.cell_width + c);
        }
    }
    return map;
}

bool document_square(const core::Document& document) { return document.cell_shape == core::cell_shape_square; }

std::optional<std::uint32_t> palette_pixel(const core::Palette& palette, core::ColorId color) {
    if (color >= palette.size()) return std::nullopt;
    const core::Rgb rgb = palette[color];
    const std::uint8_t bytes[4] = {rgb.red, rgb.green, rgb.blue, 255};
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

namespace {

std::optional<CellInk> ink_of(const core::Font& font, const core::Glyph* found, const core::Palette& palette,
                              const core::CellGlyph& glyph) {
    if (!found) return std::nullopt;
    const std::optional<std::uint32_t> pixel = palette_pixel(palette, glyph.color);
    if (!pixel) return std::nullopt;
    if (!found->bitmap || found->bitmap->size() < std::size_t{font.cell_width} * font.cell_height) {
        text::fail("glyph bitmap shorter than the font's cell");
    }
    return CellInk{found->bitmap.get(), *pixel};
}

}  // namespace

std::optional<CellInk> cell_ink(const core::Font& font, const core::Palette& palette, const core::Cell& cell) {
    const std::optional<core::CellGlyph> glyph = cell.glyph();
    if (!glyph) return std::nullopt;
    return ink_of(font, core::find_glyph(font, glyph->id), palette, *glyph);
}

std::optional<CellInk> cell_ink(GlyphLookup& glyphs, const core::Palette& palette, const core::Cell& cell) {
    const std::optional<core::CellGlyph> glyph = cell.glyph();
    if (!glyph) return std::nullopt;
    return ink_of(glyphs.font(), glyphs.find(glyph->id), palette, *glyph);
}

RenderResult<Picture> blank_picture(std::uint32_t width, std::uint32_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    try {
        picture.pixels.assign(std::size_t{width} * height * 4, 0);
    } catch (const std::bad_alloc&) {
        return std::unexpected(RenderError::OutOfMemory);
    }
    return picture;
}

RenderResult<Picture> fresh_picture(std::uint32_t width, std::uint32_t height, core::WorkerPool* pool,
                                    const std::function<void()>& alongside) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t bytes = std::size_t{width} * height * 4;
    try {
        picture.pixels.reserve(bytes);
    } catch (const std::bad_alloc&) {
        return std::unexpected(RenderError::OutOfMemory);
    }
    // The reserved pages are faulted in by the kernel over the pool, so that
    // zeroing them below writes to memory that is already there.
    constexpr std::uintptr_t page = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(picture.pixels.data());
    const std::uintptr_t first_page = (start + page - 1) / page * page;
    const std::uintptr_t end_page = (start + bytes) / page * page;
    const std::size_t pages = end_page > first_page ? (end_page - first_page) / page : 0;
    const std::size_t pieces = pool && pool->size() > 1 ? std::min<std::size_t>(pages, std::size_t{4} * pool->size()) : 0;
    core::parallel_for(pool, pieces + 1, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t piece = begin; piece < end; ++piece) {
            if (piece == 0) {
                if (alongside) alongside();
                continue;
            }
#ifdef MADV_POPULATE_WRITE
            const std::uintptr_t from = first_page + pages * (piece - 1) / pieces * page;
            const std::uintptr_t to = first_page + pages * piece / pieces * page;
            // Only a hint: where the kernel cannot, the zeroing faults them in.
            (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
        }
    });
    picture.pixels.resize(bytes);
    return picture;
}

RenderResult<PixelSize> picture_size(std::uint32_t columns, std::uint32_t rows, const CellBox& box,
                                     std::uint32_t scale) {
    if (scale < 1 || scale > max_render_scale) return std::unexpected(RenderError::BadScale);
    const std::uint64_t width = std::uint64_t{columns} * box.width * scale;
    const std::uint64_t height = std::uint64_t{rows} * box.height * scale;
    if (width == 0 || height == 0) return std::unexpected(RenderError::Empty);
    // Each side alone first, so that the product cannot overflow.
    if (width > max_render_pixels || height > max_render_pixels || width * height > max_render_pixels) {
        return std::unexpected(RenderError::TooLarge);
    }
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

RenderResult<Picture> render_composed(std::span<const core::Plane> planes, const core::Font& font,
                                      const core::Palette& palette, RenderOptions options, core::WorkerPool* pool) {
    if (planes.empty()) return std::unexpected(RenderError::Empty);
    const core::Grid& first = planes[0].grid;
    const CellBox box = cell_box(font, options.square);
    const RenderResult<PixelSize> size = picture_size(first.width(), first.height(), box, options.scale);
    if (!size) return std::unexpected(size.error());
    for (const core::Plane& plane : planes) {
        const core::Grid& grid = plane.grid;
        if (grid.width() != first.width() || grid.height() != first.height()) {
            text::fail("blended pictures differ in size");
        }
        if (grid.cells().size() != std::size_t{grid.width()} * grid.height()) {
            text::fail("grid holds the wrong cell count");
        }
    }
    RenderResult<Picture> picture = fresh_picture(size->width, size->height, pool);
    if (!picture) return picture;
    PaintSetup setup{&palette, box, box_map(font, box), options.scale, std::size_t{size->width} * 4};
    std::uint8_t* const data = picture->pixels.data();
    const std::uint32_t rows = first.height();
    const std::vector<PixelLay> lays = plane_lays(planes);
    core::parallel_for(pool, rows, rows_per_piece(rows, pool), [&](std::size_t begin, std::size_t end) {
        GlyphLookup glyphs(font);
        for (std::size_t p = 0; p < planes.size(); ++p) {
            if (lays[p].skip()) continue;
            paint_plane_rows(data, setup, glyphs, planes[p].grid, lays[p], static_cast<std::uint32_t>(begin),
                             static_cast<std::uint32_t>(end));
        }
    });
    return picture;
}

RenderResult<Picture> render_cells(const core::Grid& grid, const core::Font& font, const core::Palette& palette,
                                   RenderOptions options) {
    const core::Plane plane{grid, 100};
    return render_composed(std::span(&plane, 1), font, palette, options);
}

void apply_opacity(Picture& picture, std::uint8_t opacity) {
    if (opacity >= 100) return;
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = static_cast<std::uint8_t>((std::uint32_t{picture.pixels[i]} * opacity + 50) / 100);
    }
}

void blend_over(Picture& below, const Picture& above, std::uint8_t opacity) {
    if (below.width != above.width || below.height != above.height || below.pixels.size() != above.pixels.size()) {
        text::fail("blended pictures differ in size");
    }
    const std::uint32_t p = std::min<std::uint32_t>(opacity, 100);
    std::uint8_t* dst = below.pixels.data();
    const std::uint8_t* src = above.pixels.data();
    for (std::size_t i = 0; i < below.pixels.size(); i += 4) {
        const std::uint32_t sp = src[i + 3] * p;
        if (sp <= 49) continue;
        const std::uint32_t a = (sp + 50) / 100;
        const std::uint32_t t = dst[i + 3] * (255 - a);
        const std::uint32_t total = a * 255 + t;
        for (std::size_t k = 0; k < 3; ++k) {
            dst[i + k] = static_cast<std::uint8_t>((src[i + k] * a * 255 + total / 2 + dst[i + k] * t) / total);
        }
        dst[i + 3] = static_cast<std::uint8_t>((total + 127) / 255);
    }
}

RenderResult<Picture> blend_planes(std::span<const core::Plane> planes,
                                   const std::function<RenderResult<Picture>(const core::Grid&)>& render_plane) {
    if (planes.empty()) return std::unexpected(RenderError::Empty);
    RenderResult<Picture> result = render_plane(planes[0].grid);
    if (!result) return result;
    apply_opacity(*result, planes[0].opacity);
    for (const core::Plane& plane : planes.subspan(1)) {
        const RenderResult<Picture> above = render_plane(plane.grid);
        if (!above) return above;
        blend_over(*result, *above, plane.opacity);
    }
    return result;
}

namespace {

const core::Font& document_font(const core::Document& document) {
    if (!document.font) text::fail("document without a font");
    return *document.font;
}

RenderResult<Picture> blend_cells(const core::Document& document, std::span<const core::Plane> planes,
                                  RenderOptions options, core::WorkerPool* pool) {
    return render_composed(planes, document_font(document), document.palette, options, pool);
}

}  // namespace

RenderResult<Picture> render_planes(const core::Document& document,
                                    const std::optional<std::vector<core::Plane>>& planes, std::uint32_t scale,
                                    core::WorkerPool* pool) {
    if (!planes) return std::unexpected(RenderError::NoSuchFrame);
    return blend_cells(document, *planes, RenderOptions{scale, document_square(document)}, pool);
}

RenderResult<Picture> render_frame(const core::Document& document, std::uint64_t frame, core::ComposeRect rect,
                                   RenderOptions options, const ComposeOptions& compose, core::WorkerPool* pool) {
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    if ((compose.root && *compose.root >= document.layers.size()) || !core::rect_in_canvas(document, rect)) {
        return std::unexpected(RenderError::OutsideCanvas);
    }
    const core::Font& font = document_font(document);
    const CellBox box = cell_box(font, options.square);
    std::optional<core::FramePlan> plan;
    const auto find_plan = [&] {
        plan = core::plan_frame(document, frame, compose.root, compose.raw_layer, compose.cache);
    };
    // A frame that does not compose is refused before the picture is.
    const auto refuse = [&](RenderError error) -> RenderResult<Picture> {
        if (!plan) find_plan();
        return std::unexpected(plan ? error : RenderError::OutsideCanvas);
    };
    const RenderResult<PixelSize> size = picture_size(rect.width, rect.height, box, options.scale);
    if (!size) return refuse(size.error());
    RenderResult<Picture> picture = fresh_picture(size->width, size->height, pool, find_plan);
    if (!picture) return refuse(picture.error());
    if (!plan) return std::unexpected(RenderError::OutsideCanvas);

    // Each tile is composed and painted on one thread, its cells and pixels
    // still in that core's cache.
    const std::size_t stride = std::size_t{size->width} * 4;
    const PaintSetup setup{&document.palette, box, box_map(font, box), options.scale, stride};
    const std::vector<PixelLay> lays = run_lays(plan->runs);
    const RectTiles tiles(rect);
    std::uint8_t* const data = picture->pixels.data();
    std::atomic<bool> failed = false;
    core::parallel_for(pool, tiles.count(), tiles_per_piece(tiles.count(), pool), [&](std::size_t begin, std::size_t end) {
        GlyphLookup glyphs(font);
        for (std::size_t t = begin; t < end; ++t) {
            const core::ComposeRect cells = tiles.at(t);
            const std::optional<std::vector<core::Plane>> planes = core::compose_planned(document, cells, *plan);
            if (!planes || planes->size() != lays.size()) {
                failed = true;
                return;
            }
            std::uint8_t* const origin = data + std::size_t{cells.y - rect.y} * box.height * options.scale * stride +
                                         std::size_t{cells.x - rect.x} * box.width * options.scale * 4;
            for (std::size_t p = 0; p < planes->size(); ++p) {
                if (lays[p].skip()) continue;
                paint_plane_rows(origin, setup, glyphs, (*planes)[p].grid, lays[p], 0, cells.height);
            }
        }
    });
    if (failed) return std::unexpected(RenderError::OutsideCanvas);
    return picture;
}

}  // namespace quillmere::render
