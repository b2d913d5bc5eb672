#include "quillmere_render/thumbnail.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

struct Sampling {
    const core::Font* font = nullptr;
    const core::Palette* palette = nullptr;
    CellBox box;
    std::vector<std::int32_t> map;
    std::uint64_t full_width = 0;
    std::uint64_t full_height = 0;
    ThumbnailSize size;
};

std::optional<std::uint32_t> sample_pixel(const Sampling& s, const core::Cell& cell, std::uint64_t px,
                                          std::uint64_t py) {
    if (const std::optional<CellInk> ink = cell_ink(*s.font, *s.palette, cell)) {
        const std::int32_t index = s.map[(py % s.box.height) * s.box.width + px % s.box.width];
        if (index >= 0 && (*ink->bitmap)[static_cast<std::size_t>(index)] != 0) return ink->pixel;
    }
    if (const std::optional<core::ColorId> id = cell.background()) return palette_pixel(*s.palette, *id);
    return std::nullopt;
}

// Samples every output pixel, taking the cell under each sample point from
// the given function; the last cell is kept since neighbouring samples
// mostly fall in the same one.
template <class CellAt>
RenderResult<Picture> sample_picture(const Sampling& s, CellAt&& cell_at) {
    RenderResult<Picture> picture = blank_picture(s.size.width, s.size.height);
    if (!picture) return picture;
    std::uint8_t* out = picture->pixels.data();
    std::optional<core::CellPos> last_pos;
    core::Cell last_cell;
    for (std::uint32_t j = 0; j < s.size.height; ++j) {
        const std::uint64_t py = std::uint64_t{j} * s.full_height / s.size.height;
        for (std::uint32_t i = 0; i < s.size.width; ++i, out += 4) {
            const std::uint64_t px = std::uint64_t{i} * s.full_width / s.size.width;
            const core::CellPos pos{static_cast<std::int32_t>(px / s.box.width),
                                    static_cast<std::int32_t>(py / s.box.height)};
            if (pos != last_pos) {
                const std::optional<core::Cell> cell = cell_at(pos);
                if (!cell) return std::unexpected(RenderError::NoSuchFrame);
                last_cell = *cell;
                last_pos = pos;
            }
            if (const std::optional<std::uint32_t> pixel = sample_pixel(s, last_cell, px, py)) {
                std::memcpy(out, &*pixel, 4);
            }
        }
    }
    return picture;
}

}  // namespace

ThumbnailSize thumbnail_size(std::uint64_t full_width, std::uint64_t full_height, std::uint32_t max_width,
                             std::uint32_t max_height) {
    if (full_width <= max_width && full_height <= max_height) {
        return ThumbnailSize{static_cast<std::uint32_t>(full_width), static_cast<std::uint32_t>(full_height)};
    }
    if (std::uint64_t{max_width} * full_height < std::uint64_t{max_height} * full_width) {
        const std::uint64_t height = std::max<std::uint64_t>(std::uint64_t{max_width} * full_height / full_width, 1);
        return ThumbnailSize{max_width, static_cast<std::uint32_t>(height)};
    }
    const std::uint64_t width = std::max<std::uint64_t>(std::uint64_t{max_height} * full_width / full_height, 1);
    return ThumbnailSize{static_cast<std::uint32_t>(width), max_height};
}

RenderResult<Picture> render_thumbnail(const core::Document& document, std::uint64_t frame,
                                       std::uint32_t max_width, std::uint32_t max_height) {
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    if (max_width == 0 || max_height == 0) return std::unexpected(RenderError::Empty);
    if (!document.font) text::fail("document without a font");
    Sampling s;
    s.font = &*document.font;
    s.palette = &document.palette;
    s.box = cell_box(*document.font, document_square(document));
    s.full_width = std::uint64_t{s.box.width} * document.width;
    s.full_height = std::uint64_t{s.box.height} * document.height;
    if (s.full_width == 0 || s.full_height == 0) return std::unexpected(RenderError::Empty);
    s.size = thumbnail_size(s.full_width, s.full_height, max_width, max_height);
    if (std::uint64_t{s.size.width} * s.size.height > max_render_pixels) return std::unexpected(RenderError::TooLarge);
    s.map = box_map(*document.font, s.box);

    const std::vector<core::LayerSampler> items =
        core::layer_items(document, frame, std::nullopt, std::nullopt, nullptr);
    const bool opaque = std::all_of(items.begin(), items.end(),
                                    [](const core::LayerSampler& item) { return item.opacity == 100; });
    if (opaque) {
        return sample_picture(s, [&](core::CellPos pos) {
            return core::compose_cell(document, items, frame, pos, std::nullopt);
        });
    }
    const std::optional<std::vector<core::Plane>> planes = core::compose_frame(
        document, frame, core::ComposeRect{0, 0, document.width, document.height}, std::nullopt, std::nullopt,
        nullptr);
    if (!planes) return std::unexpected(RenderError::NoSuchFrame);
    return blend_planes(*planes, [&](const core::Grid& grid) {
        return sample_picture(s, [&](core::CellPos pos) { return core::grid_cell(grid, pos.x, pos.y); });
    });
}

}  // namespace quillmere::render
