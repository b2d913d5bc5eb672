#pragma once
// Cells to RGBA pixels with the drawing's font and palette: one grid, a list
// of composed planes blended by their opacity, or a rectangle of a frame.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/picture.hpp"
#include "quillmere_text/render_error.hpp"

namespace quillmere::render {

using text::max_render_scale;
using text::RenderError;

// No render makes a picture of more pixels than this.
inline constexpr std::uint64_t max_render_pixels = 67'108'864;

using core::Picture;

template <class T>
using RenderResult = std::expected<T, RenderError>;

struct RenderOptions {
    std::uint32_t scale = 1;  // pixels per font pixel, 1 to 64
    bool square = false;      // boxes of the font's larger side, glyph centred
    friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

// What the canvas and onion skin choose of the layers, handed to
// composition unchanged; the default is every visible layer.
struct ComposeOptions {
    std::optional<std::size_t> root;
    std::optional<std::size_t> raw_layer;
    core::LiveCache* cache = nullptr;
};

// A cell's box in font pixels and where the glyph bitmap sits in it.
struct CellBox {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

CellBox cell_box(const core::Font& font, bool square);

// Per box position, row-major: the index into the glyph bitmap, or -1 in
// the margin of a square box.
std::vector<std::int32_t> box_map(const core::Font& font, const CellBox& box);

bool document_square(const core::Document& document);

// A palette colour as the four bytes of an opaque pixel, or none when the
// index lies past the palette's end.
std::optional<std::uint32_t> palette_pixel(const core::Palette& palette, core::ColorId color);

// The ink of a cell that paints its glyph: the bitmap and the colour; none
// when the cell has no glyph, the font lacks it or its colour is not in the
// palette.
struct CellInk {
    const core::Bitmap* bitmap = nullptr;
    std::uint32_t pixel = 0;
};
std::optional<CellInk> cell_ink(const core::Font& font, const core::Palette& palette, const core::Cell& cell);

// A zero-filled picture; OutOfMemory when the buffer cannot be had.
RenderResult<Picture> blank_picture(std::uint32_t width, std::uint32_t height);

RenderResult<Picture> render_cells(const core::Grid& grid, const core::Font& font,
                                   const core::Palette& palette, RenderOptions options);

// The bottom plane's picture at its opacity, before anything is laid over it.
void apply_opacity(Picture& picture, std::uint8_t opacity);

// Lays a picture of the same size over another at an opacity in percent.
void blend_over(Picture& below, const Picture& above, std::uint8_t opacity);

// Each plane rendered by the given function and blended bottom-up; the
// first error stops it. An empty list is Empty.
RenderResult<Picture> blend_planes(std::span<const core::Plane> planes,
                                   const std::function<RenderResult<Picture>(const core::Grid&)>& render_plane);

// Planes bottom first in the document's own cell shape; an absent list is a
// composition that failed.
RenderResult<Picture> render_planes(const core::Document& document,
                                    const std::optional<std::vector<core::Plane>>& planes,
                                    std::uint32_t scale);

// The picture covers exactly the rectangle.
RenderResult<Picture> render_frame(const core::Document& document, std::uint64_t frame,
                                   core::ComposeRect rect, RenderOptions options,
                                   const ComposeOptions& compose = {});

}  // namespace quillmere::render
