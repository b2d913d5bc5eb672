#include "quillmere_render/render.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

// Writes the box row r of one cell, each font pixel as scale equal pixels.
// Positions that nothing paints stay as they are.
void paint_box_row(std::uint8_t* row, std::span<const std::int32_t> map_row, const std::optional<CellInk>& ink,
                   std::optional<std::uint32_t> background, std::uint32_t scale) {
    for (std::size_t c = 0; c < map_row.size(); ++c) {
        const std::int32_t index = map_row[c];
        std::uint32_t pixel = 0;
        if (ink && index >= 0 && (*ink->bitmap)[static_cast<std::size_t>(index)] != 0) {
            pixel = ink->pixel;
        } else if (background) {
            pixel = *background;
        } else {
            continue;
        }
        std::uint8_t* out = row + c * scale * 4;
        for (std::uint32_t k = 0; k < scale; ++k) std::memcpy(out + std::size_t{k} * 4, &pixel, 4);
    }
}

}  // namespace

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

std::optional<CellInk> cell_ink(const core::Font& font, const core::Palette& palette, const core::Cell& cell) {
    const std::optional<core::CellGlyph> glyph = cell.glyph();
    if (!glyph) return std::nullopt;
    const core::Glyph* found = core::find_glyph(font, glyph->id);
    if (!found) return std::nullopt;
    const std::optional<std::uint32_t> pixel = palette_pixel(palette, glyph->color);
    if (!pixel) return std::nullopt;
    if (!found->bitmap || found->bitmap->size() < std::size_t{font.cell_width} * font.cell_height) {
        text::fail("glyph bitmap shorter than the font's cell");
    }
    return CellInk{found->bitmap.get(), *pixel};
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

RenderResult<Picture> render_cells(const core::Grid& grid, const core::Font& font, const core::Palette& palette,
                                   RenderOptions options) {
    if (options.scale < 1 || options.scale > max_render_scale) return std::unexpected(RenderError::BadScale);
    const CellBox box = cell_box(font, options.square);
    const std::uint64_t width = std::uint64_t{grid.width()} * box.width * options.scale;
    const std::uint64_t height = std::uint64_t{grid.height()} * box.height * options.scale;
    if (width == 0 || height == 0) return std::unexpected(RenderError::Empty);
    // Each side alone first, so that the product cannot overflow.
    if (width > max_render_pixels || height > max_render_pixels || width * height > max_render_pixels) {
        return std::unexpected(RenderError::TooLarge);
    }
    const std::vector<std::int32_t> map = box_map(font, box);
    RenderResult<Picture> picture = blank_picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!picture) return picture;

    const std::span<const core::Cell> cells = grid.cells();
    if (cells.size() != std::size_t{grid.width()} * grid.height()) text::fail("grid holds the wrong cell count");
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t box_row_bytes = std::size_t{box.width} * options.scale * 4;
    std::uint8_t* const data = picture->pixels.data();
    for (std::uint32_t cy = 0; cy < grid.height(); ++cy) {
        for (std::uint32_t cx = 0; cx < grid.width(); ++cx) {
            const core::Cell& cell = cells[std::size_t{cy} * grid.width() + cx];
            const std::optional<core::ColorId> background_id = cell.background();
            const std::optional<std::uint32_t> background =
                background_id ? palette_pixel(palette, *background_id) : std::nullopt;
            const std::optional<CellInk> ink = cell_ink(font, palette, cell);
            if (!background && !ink) continue;
            for (std::uint32_t r = 0; r < box.height; ++r) {
                const std::size_t pixel_row = (std::size_t{cy} * box.height + r) * options.scale;
                std::uint8_t* row = data + pixel_row * stride + std::size_t{cx} * box_row_bytes;
                paint_box_row(row, std::span(map).subspan(std::size_t{r} * box.width, box.width), ink, background,
                              options.scale);
                for (std::uint32_t k = 1; k < options.scale; ++k) {
                    std::memcpy(row + std::size_t{k} * stride, row, box_row_bytes);
                }
            }
        }
    }
    return picture;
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
                                  RenderOptions options) {
    const core::Font& font = document_font(document);
    return blend_planes(planes, [&](const core::Grid& grid) {
        return render_cells(grid, font, document.palette, options);
    });
}

}  // namespace

RenderResult<Picture> render_planes(const core::Document& document,
                                    const std::optional<std::vector<core::Plane>>& planes, std::uint32_t scale) {
    if (!planes) return std::unexpected(RenderError::NoSuchFrame);
    return blend_cells(document, *planes, RenderOptions{scale, document_square(document)});
}

RenderResult<Picture> render_frame(const core::Document& document, std::uint64_t frame, core::ComposeRect rect,
                                   RenderOptions options, const ComposeOptions& compose) {
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    const std::optional<std::vector<core::Plane>> planes =
        core::compose_frame(document, frame, rect, compose.root, compose.raw_layer, compose.cache);
    if (!planes) return std::unexpected(RenderError::OutsideCanvas);
    return blend_cells(document, *planes, options);
}

}  // namespace quillmere::render
