#pragma once
// A rectangle of a frame at 1/factor of its full size, for the canvas and
// onion-skin textures: each output pixel summarises a factor x factor block
// of full-size pixels by the first ink in it, else the first background.
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::render {

struct ReducedImage {
    std::uint32_t x = 0;  // origin, in reduced pixels
    std::uint32_t y = 0;
    Picture picture;
    friend bool operator==(const ReducedImage&, const ReducedImage&) = default;
};

// The reduction of a rectangle of a frame by any factor, its output worked
// a tile at a time: each output pixel from the cells under its block, as
// render_reduced gives it. Read-only once made: threads share one.
class BlockReducer {
public:
    // The rectangle lies in the canvas, the factor is not 0 and the
    // document has a font.
    BlockReducer(const core::Document& document, core::ComposeRect rect, bool square, std::uint32_t factor);
    ~BlockReducer();
    BlockReducer(const BlockReducer&) = delete;
    BlockReducer& operator=(const BlockReducer&) = delete;

    // The output's origin and size, in reduced pixels.
    std::uint32_t x() const;
    std::uint32_t y() const;
    std::uint64_t width() const;
    std::uint64_t height() const;
    // Every block lies in one cell (BlockPainter's case).
    bool fits_cells() const;
    // The side of a tile of output pixels about as large as a tile of cells.
    std::uint32_t tile_side() const;
    // Every cell under the output.
    core::ComposeRect cells() const;
    // The cells under output pixels `pixels` (from the output's origin).
    core::ComposeRect cells_under(core::ComposeRect pixels) const;
    // The canvas's columns, or rows, [first, end) under one output column,
    // or row.
    std::pair<std::uint64_t, std::uint64_t> columns_under(std::uint64_t x) const;
    std::pair<std::uint64_t, std::uint64_t> rows_under(std::uint64_t y) const;
    // One thread's tables and working space for this reducer, kept from
    // tile to tile.
    class Scratch {
    public:
        explicit Scratch(const BlockReducer& reducer);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

    private:
        friend class BlockReducer;
        struct Parts;
        std::unique_ptr<Parts> parts_;
    };

    // The planes, composed over cells_under(pixels), laid into output
    // pixels `pixels` from `origin` (the first of them), rows `stride` bytes
    // apart, bottom plane first; given `picked` (a flag per pixel of
    // `pixels`, row by row), only the picked pixels, the others left as
    // they are.
    void paint(std::uint8_t* origin, std::size_t stride, core::ComposeRect pixels,
               std::span<const core::Plane> planes, std::span<const PixelLay> lays, Scratch& scratch,
               std::span<const std::uint8_t> picked = {}) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// With a pool, composition and the reduction use its threads; the pixels
// are those of one thread.
RenderResult<ReducedImage> render_reduced(const core::Document& document, std::uint64_t frame,
                                          core::ComposeRect rect, bool square, std::uint32_t factor,
                                          const ComposeOptions& compose = {}, core::WorkerPool* pool = nullptr);

}  // namespace quillmere::render
