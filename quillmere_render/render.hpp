#pragma once
// Cells to RGBA pixels with the drawing's font and palette: one grid, a list
// of composed planes blended by their opacity, or a rectangle of a frame.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/picture.hpp"
#include "quillmere_core/worker_pool.hpp"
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

// The font's glyphs by identifier for one render's inner loops: a small
// table in front of the font's map, so that most cells cost one probe.
// One per thread: finding fills the table.
class GlyphLookup {
public:
    explicit GlyphLookup(const core::Font& font) : font_(&font) {}
    const core::Font& font() const { return *font_; }
    const core::Glyph* find(core::GlyphId id);
    // The glyph's bitmap, checked once to hold the font's cell; none when
    // the font lacks the glyph.
    const std::uint8_t* ink_bits(core::GlyphId id);

private:
    struct Slot {
        core::GlyphId id = 0;
        const core::Glyph* glyph = nullptr;
        const std::uint8_t* bits = nullptr;  // set with the glyph once checked
        bool filled = false;
    };
    Slot& slot_of(core::GlyphId id);
    const core::Font* font_;
    std::array<Slot, 256> slots_{};
};

// Values worked out once per glyph bitmap, for one render's inner loops: a
// few slots in front of a map. The values stay where they are while the
// table lives: a cell can hold those of all its planes at once, whichever
// slots they share. One per thread.
template <class T>
class PerBitmap {
public:
    // `work_out(bitmap)` gives the values the first time.
    template <class WorkOut>
    const T* find(const core::Bitmap& bitmap, WorkOut work_out) {
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(&bitmap) >> 4) % slots_.size()];
        if (slot.bitmap == &bitmap) return slot.values;
        std::vector<T>& values = values_[&bitmap];
        if (values.empty()) values = work_out(bitmap);
        slot = Slot{&bitmap, values.data()};
        return slot.values;
    }

private:
    struct Slot {
        const core::Bitmap* bitmap = nullptr;
        const T* values = nullptr;
    };
    std::array<Slot, 64> slots_{};
    std::unordered_map<const core::Bitmap*, std::vector<T>> values_;
};

// cell_ink through the table.
std::optional<CellInk> cell_ink(GlyphLookup& glyphs, const core::Palette& palette, const core::Cell& cell);

// A zero-filled picture; OutOfMemory when the buffer cannot be had.
RenderResult<Picture> blank_picture(std::uint32_t width, std::uint32_t height);

// A picture of that size whose pixels are left as they come, for a render
// that writes every one of them: the recycled picture's buffer when one is
// given (it is taken over), so that renders of one size in a row allocate
// nothing.
RenderResult<Picture> sized_picture(std::uint32_t width, std::uint32_t height, Picture* recycled);
// Whether sized_picture would take the recycled buffer as it is.
bool recycles(const Picture* recycled, std::size_t bytes);

// From this size on, fresh_picture makes the buffer ready on a worker
// thread while the caller does its own work.
inline constexpr std::size_t picture_worth_spreading = std::size_t{4} << 20;

// From this size on, renders write their pixels around the caches: the
// picture would not stay in them anyway.
inline constexpr std::size_t picture_worth_streaming = std::size_t{32} << 20;

// The pixels of a picture being made ready while other work runs: they may
// be written once ready. One thread alone has nothing to do meanwhile, so
// `wait` makes them ready there when no other thread has begun to.
class ComingPixels {
public:
    ComingPixels(std::uint8_t* data, const core::WorkerTask* making) : data_(data), making_(making) {}
    bool ready() const { return !making_ || making_->done(); }
    std::uint8_t* wait() const {
        if (making_) making_->wait();
        return data_;
    }

private:
    std::uint8_t* data_;
    const core::WorkerTask* making_;  // none when ready from the start
};

// blank_picture with the fresh buffer in large pages made ready over the
// pool (one thread alone pays for faulting in a large picture), while
// `alongside`, when given, runs on the calling thread; a large picture's
// pixels come to it while the pool makes them ready. OutOfMemory when
// the buffer cannot be had; `alongside` has not run then.
RenderResult<Picture> fresh_picture(std::uint32_t width, std::uint32_t height, core::WorkerPool* pool,
                                    const std::function<void(const ComingPixels&)>& alongside = {});

// The pixel size of a grid of cells in boxes at a scale: BadScale, Empty or
// TooLarge as render_cells refuses them.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
RenderResult<PixelSize> picture_size(std::uint32_t columns, std::uint32_t rows, const CellBox& box,
                                     std::uint32_t scale);

RenderResult<Picture> render_cells(const core::Grid& grid, const core::Font& font,
                                   const core::Palette& palette, RenderOptions options);

// The bottom plane's picture at its opacity, before anything is laid over it.
void apply_opacity(Picture& picture, std::uint8_t opacity);

// Lays a picture of the same size over another at an opacity in percent.
void blend_over(Picture& below, const Picture& above, std::uint8_t opacity);

// How one plane's painted pixels reach the picture: the bottom plane writes
// them at its alpha (apply_opacity of an opaque pixel), every other plane
// blends them over what lies below (blend_over of an opaque pixel). The
// blend's divisions by the total alpha become multiplications by
// reciprocals worked out once for each alpha below, exact for every value
// the numerators can take.
class PixelLay {
public:
    static PixelLay bottom(std::uint8_t opacity);
    static PixelLay above(std::uint8_t opacity);

    bool skip() const { return skip_; }  // a plane at 0 % changes nothing
    bool over() const { return over_; }

    void put(std::uint8_t* dst, std::uint32_t pixel) const {
        std::uint8_t src[4];
        std::memcpy(src, &pixel, 4);
        if (!over_) {
            std::memcpy(dst, src, 3);
            dst[3] = static_cast<std::uint8_t>(alpha_);
            return;
        }
        if (alpha_ == 255) {
            std::memcpy(dst, &pixel, 4);
            return;
        }
        const Below& b = below_[dst[3]];
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint64_t n = src[k] * alpha_ * 255 + b.half + dst[k] * b.t;
            dst[k] = static_cast<std::uint8_t>((n * b.reciprocal) >> reciprocal_shift);
        }
        dst[3] = b.alpha;
    }

private:
    // Numerators stay below 2^24 and totals below 2^16, so a 40-bit shift
    // leaves every quotient exact.
    static constexpr unsigned reciprocal_shift = 40;
    struct Below {
        std::uint32_t t = 0;     // the alpha below times 255 - a
        std::uint32_t half = 0;  // half the total alpha
        std::uint64_t reciprocal = 0;
        std::uint8_t alpha = 0;  // the alpha after the blend
    };
    bool over_ = false;
    bool skip_ = false;
    std::uint32_t alpha_ = 255;  // the bottom plane's alpha, or blend_over's a
    std::vector<Below> below_;   // by the alpha below, for a translucent plane over others
};

// Each plane rendered by the given function and blended bottom-up; the
// first error stops it. An empty list is Empty.
RenderResult<Picture> blend_planes(std::span<const core::Plane> planes,
                                   const std::function<RenderResult<Picture>(const core::Grid&)>& render_plane);

// Planes bottom first in the document's own cell shape; an absent list is a
// composition that failed.
RenderResult<Picture> render_planes(const core::Document& document,
                                    const std::optional<std::vector<core::Plane>>& planes,
                                    std::uint32_t scale, core::WorkerPool* pool = nullptr);

// Composed planes bottom first in one picture: the pixels blend_planes gives
// over render_cells, without a picture for each plane. Each cell's pixels are
// worked out through every plane and written once, so nothing is cleared
// first and a recycled picture's buffer serves as it is. Rows are spread over
// the pool when there is one; the pixels are the same.
RenderResult<Picture> render_composed(std::span<const core::Plane> planes, const core::Font& font,
                                      const core::Palette& palette, RenderOptions options,
                                      core::WorkerPool* pool = nullptr, Picture* recycled = nullptr);

// The picture covers exactly the rectangle. With a pool, composition and
// rendering use its threads; the pixels are those of one thread. A recycled
// picture lends its buffer (see sized_picture).
RenderResult<Picture> render_frame(const core::Document& document, std::uint64_t frame,
                                   core::ComposeRect rect, RenderOptions options,
                                   const ComposeOptions& compose = {}, core::WorkerPool* pool = nullptr,
                                   Picture* recycled = nullptr);

// The bottom plane's way and the others', bottom first.
std::vector<PixelLay> plane_lays(std::span<const core::Plane> planes);

// How many rows of work each piece given to the pool takes: a few pieces
// for each thread, so that uneven rows even out.
std::size_t rows_per_piece(std::size_t rows, const core::WorkerPool* pool);

// Square blocks of a rectangle (of cells, or of pixels), row by row, for
// work spread over the pool: small enough that a block's composed cells and
// pixels stay in a core's cache, many enough that the threads even out.
struct RectTiles {
    static constexpr std::uint32_t cells = 32;  // the side of a block of cells
    core::ComposeRect rect;
    std::uint32_t side = cells;
    std::uint32_t across = 0;
    std::uint32_t down = 0;

    explicit RectTiles(core::ComposeRect r, std::uint32_t block_side = cells)
        : rect(r),
          side(block_side),
          across((r.width + block_side - 1) / block_side),
          down((r.height + block_side - 1) / block_side) {}
    std::size_t count() const { return std::size_t{across} * down; }
    core::ComposeRect at(std::size_t index) const;
};

// How many tiles each piece given to the pool takes.
std::size_t tiles_per_piece(std::size_t tiles, const core::WorkerPool* pool);

// The bottom plane's way and the others', bottom first, from the planned
// runs (which are top down).
std::vector<PixelLay> run_lays(std::span<const core::PlaneRun> runs);

// The tiles of a picture composed and painted over the pool, each taken by
// the first thread free, so that threads slowed or started late hold up
// the end by one tile at most. Tiles composed before the pixels are ready
// keep their planes until they are, then are painted by the thread that
// composed them, their cells still in its cache (or by any thread out of
// tiles). `painter` makes each thread's painting function. False, and the
// painting stopped, when a tile does not compose.
using TileCompose = std::function<std::optional<std::vector<core::Plane>>(std::size_t)>;
using TilePaint = std::function<void(std::size_t, std::uint8_t*, std::span<const core::Plane>)>;
bool compose_and_paint_tiles(core::WorkerPool* pool, std::size_t tiles, const ComingPixels& pixels,
                             const TileCompose& compose, const std::function<TilePaint()>& painter);

// Tile t of a planned frame composed, none when it does not compose to
// `planes` planes.
TileCompose planned_tiles(const core::Document& document, const RectTiles& tiles, const core::FramePlan& plan,
                          std::size_t planes);

// Composed planes of a block of cells painted into a picture reduced by a
// factor that divides both sides of the cell box, one pixel per block: the
// cell's ink where the glyph has ink in the block, else its background, each
// pixel worked out through every plane and written once, so every pixel of
// the block's cells is written, painted or not; at factor 1 the pixels of
// render_frame at scale 1. One per thread.
class BlockPainter {
public:
    // `streamed`: the picture is painted around the caches.
    BlockPainter(const core::Font& font, const core::Palette& palette, const CellBox& box, std::uint32_t factor,
                 std::size_t stride, bool streamed = false);
    ~BlockPainter();
    BlockPainter(const BlockPainter&) = delete;
    BlockPainter& operator=(const BlockPainter&) = delete;

    std::uint32_t across() const;  // pixels per cell
    std::uint32_t down() const;
    // The planes' cells from `origin`, rows of the picture `stride` bytes
    // apart; given `picked` (a flag per cell of the planes' grid, row by
    // row), only the picked cells, the others' pixels left as they are.
    void paint(std::uint8_t* origin, std::span<const core::Plane> planes, std::span<const PixelLay> lays,
               std::span<const std::uint8_t> picked = {});

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace quillmere::render
