#include "quillmere_render/render.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quillmere_core/large_pages.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

struct PaintSetup {
    const core::Palette* palette = nullptr;
    std::vector<std::uint32_t> pixels;  // palette_pixel of each colour
    CellBox box;
    std::vector<std::int32_t> map;
    bool plain_map = false;  // every box position is the bitmap index of the same number
    std::uint32_t scale = 1;
    std::size_t stride = 0;  // bytes per picture row
};

std::vector<std::uint32_t> palette_pixels(const core::Palette& palette) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(palette.size());
    for (core::ColorId c = 0; c < palette.size(); ++c) pixels.push_back(*palette_pixel(palette, c));
    return pixels;
}

PaintSetup paint_setup(const core::Palette& palette, const core::Font& font, const CellBox& box, std::uint32_t scale,
                       std::size_t stride) {
    const bool plain = box.width == font.cell_width && box.height == font.cell_height;
    return PaintSetup{&palette, palette_pixels(palette), box, box_map(font, box), plain, scale, stride};
}

// What one plane paints in one cell: its ink where the glyph has some,
// its background elsewhere (when it has one).
struct CellPaint {
    const PixelLay* lay = nullptr;
    const std::uint8_t* bitmap = nullptr;  // none without a glyph to paint
    std::uint32_t ink = 0;
    std::uint32_t background = 0;
    bool has_background = false;
};

// A pixel's colour depends only on which of the cell's inked planes have ink
// there, so each such combination is worked out once per cell; with more
// inked planes than this every pixel is worked out on its own.
constexpr std::size_t memo_planes = 8;

// The pixel over transparent black, each plane laid over the one below:
// its ink where `inked` says the plane has ink there, else its background.
template <class Inked>
std::uint32_t layered(std::span<const CellPaint> paints, Inked inked) {
    std::uint8_t v[4] = {0, 0, 0, 0};
    for (const CellPaint& p : paints) {
        if (inked(p)) p.lay->put(v, p.ink);
        else if (p.has_background) p.lay->put(v, p.background);
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, v, 4);
    return pixel;
}

// Bit k of the mask is whether the k-th inked plane has ink there.
std::uint32_t layered_pixel(std::span<const CellPaint> paints, std::uint32_t mask) {
    std::uint32_t bit = 0;
    return layered(paints, [&](const CellPaint& p) { return p.bitmap != nullptr && ((mask >> bit++) & 1u) != 0; });
}

// At one pixel of the glyphs' bitmaps; none where the index is negative.
std::uint32_t layered_pixel_at(std::span<const CellPaint> paints, std::int32_t index) {
    return layered(paints,
                   [&](const CellPaint& p) { return p.bitmap != nullptr && index >= 0 && p.bitmap[index] != 0; });
}

// One plane laid over a pixel held as its four bytes.
void lay_pixel(const PixelLay& lay, std::uint32_t& pixel, std::uint32_t colour) {
    std::uint8_t v[4];
    std::memcpy(v, &pixel, 4);
    lay.put(v, colour);
    std::memcpy(&pixel, v, 4);
}

// One thread's scratch for painting cells.
class CellPainter {
public:
    CellPainter(const PaintSetup& s, std::size_t planes)
        : s_(s), masks_(s.map.size()), colours_(std::size_t{1} << memo_planes), stamps_(colours_.size()),
          row_(s.box.width) {
        paints_.reserve(planes);
    }

    std::vector<CellPaint>& paints() { return paints_; }

    // The cell's box, from the paints gathered, written whole at `at`.
    void paint(std::uint8_t* at) {
        std::size_t inked = 0;
        for (const CellPaint& p : paints_) inked += p.bitmap ? 1 : 0;
        if (inked == 0) {
            fill_box(at, layered_pixel(paints_, 0));
            return;
        }
        const CellBox& box = s_.box;
        if (inked > memo_planes) {
            for (std::uint32_t r = 0; r < box.height; ++r) {
                put_box_row(at, r, [&](std::uint32_t c) {
                    return layered_pixel_at(paints_, s_.map[std::size_t{r} * box.width + c]);
                });
            }
            return;
        }
        find_masks();
        if ((std::size_t{1} << inked) <= masks_.size()) {
            // Fewer combinations than pixels: every one is worked out ahead.
            fill_table();
            for (std::uint32_t r = 0; r < box.height; ++r) {
                const std::uint16_t* masks = masks_.data() + std::size_t{r} * box.width;
                put_box_row(at, r, [&](std::uint32_t c) { return colours_[masks[c]]; });
            }
            return;
        }
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
        for (std::uint32_t r = 0; r < box.height; ++r) {
            const std::uint16_t* masks = masks_.data() + std::size_t{r} * box.width;
            put_box_row(at, r, [&](std::uint32_t c) {
                const std::uint16_t m = masks[c];
                if (stamps_[m] != stamp_) {
                    stamps_[m] = stamp_;
                    colours_[m] = layered_pixel(paints_, m);
                }
                return colours_[m];
            });
        }
    }

private:
    // layered_pixel of every mask at once, the planes laid in the same order
    // over each: entry m + 2^k is entry m with the k-th inked plane's ink.
    void fill_table() {
        colours_[0] = 0;
        std::size_t known = 1;
        for (const CellPaint& p : paints_) {
            if (p.bitmap) {
                for (std::size_t m = 0; m < known; ++m) {
                    std::uint32_t inked = colours_[m];
                    lay_pixel(*p.lay, inked, p.ink);
                    colours_[m + known] = inked;
                    if (p.has_background) lay_pixel(*p.lay, colours_[m], p.background);
                }
                known *= 2;
            } else if (p.has_background) {
                for (std::size_t m = 0; m < known; ++m) lay_pixel(*p.lay, colours_[m], p.background);
            }
        }
    }

    void find_masks() {
        std::fill(masks_.begin(), masks_.end(), 0);
        std::uint16_t bit = 1;
        for (const CellPaint& p : paints_) {
            if (!p.bitmap) continue;
            const std::uint8_t* bm = p.bitmap;
            if (s_.plain_map) {
                for (std::size_t i = 0; i < masks_.size(); ++i)
                    masks_[i] = static_cast<std::uint16_t>(masks_[i] | (bm[i] != 0 ? bit : 0));
            } else {
                for (std::size_t i = 0; i < masks_.size(); ++i) {
                    const std::int32_t index = s_.map[i];
                    if (index >= 0 && bm[index] != 0) masks_[i] = static_cast<std::uint16_t>(masks_[i] | bit);
                }
            }
            bit = static_cast<std::uint16_t>(bit << 1);
        }
    }

    // Box row r, colour_at(c) for each box column: at scale 1 straight into
    // the picture, else each pixel `scale` times across and the row `scale`
    // times down.
    template <class ColourAt>
    void put_box_row(std::uint8_t* at, std::uint32_t r, ColourAt colour_at) {
        const std::uint32_t scale = s_.scale;
        std::uint8_t* out = at + std::size_t{r} * scale * s_.stride;
        if (scale == 1) {
            for (std::uint32_t c = 0; c < s_.box.width; ++c) {
                const std::uint32_t pixel = colour_at(c);
                std::memcpy(out + std::size_t{c} * 4, &pixel, 4);
            }
            return;
        }
        for (std::uint32_t c = 0; c < s_.box.width; ++c) {
            const std::uint32_t pixel = colour_at(c);
            for (std::uint32_t j = 0; j < scale; ++j) std::memcpy(out + (std::size_t{c} * scale + j) * 4, &pixel, 4);
        }
        copy_down(out);
    }

    void fill_box(std::uint8_t* at, std::uint32_t pixel) {
        const std::size_t across = std::size_t{s_.box.width} * s_.scale;
        for (std::uint32_t r = 0; r < s_.box.height * s_.scale; ++r) {
            std::uint8_t* out = at + r * s_.stride;
            for (std::size_t k = 0; k < across; ++k) std::memcpy(out + k * 4, &pixel, 4);
        }
    }

    void copy_down(std::uint8_t* out) {
        const std::size_t bytes = std::size_t{s_.box.width} * s_.scale * 4;
        for (std::uint32_t k = 1; k < s_.scale; ++k) std::memcpy(out + std::size_t{k} * s_.stride, out, bytes);
    }

    const PaintSetup& s_;
    std::vector<CellPaint> paints_;
    std::vector<std::uint16_t> masks_;
    std::vector<std::uint32_t> colours_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    std::vector<std::uint32_t> row_;
};

// Cell rows first..last-1 of every plane at once, from `data` on: each
// cell's box is worked out through all the planes and written once, so
// every pixel of those rows is written, painted or not. `glyphs.ink_bits`
// gives a glyph's ink over the box as the map reads it. With `picked` (a
// flag per cell, row by row) only the picked cells are painted.
template <class Ink>
void paint_cell_rows(std::uint8_t* data, const PaintSetup& s, Ink& glyphs,
                     std::span<const core::Plane> planes, std::span<const PixelLay> lays, std::uint32_t first,
                     std::uint32_t last, const std::uint8_t* picked = nullptr) {
    CellPainter painter(s, planes.size());
    std::vector<CellPaint>& paints = painter.paints();
    const std::uint32_t columns = planes[0].grid.width();
    const std::size_t box_row_bytes = std::size_t{s.box.width} * s.scale * 4;
    std::vector<std::span<const core::Cell>> cells;
    cells.reserve(planes.size());
    for (const core::Plane& plane : planes) cells.push_back(plane.grid.cells());
    std::vector<std::size_t> shown;  // the planes above 0 %
    for (std::size_t p = 0; p < planes.size(); ++p) {
        if (!lays[p].skip()) shown.push_back(p);
    }
    const std::size_t colours = s.pixels.size();
    for (std::uint32_t cy = first; cy < last; ++cy) {
        std::uint8_t* row = data + std::size_t{cy - first} * s.box.height * s.scale * s.stride;
        for (std::uint32_t cx = 0; cx < columns; ++cx) {
            const std::size_t index = std::size_t{cy} * columns + cx;
            if (picked && picked[index] == 0) continue;
            paints.clear();
            for (const std::size_t p : shown) {
                const core::Cell& cell = cells[p][index];
                if (!cell.is_filled()) continue;
                // As cell_ink and palette_pixel, through the tables.
                const core::Cell::Parts parts = cell.parts();
                const bool background = parts.has_background && parts.background < colours;
                const std::uint8_t* bits = parts.has_glyph && parts.glyph.color < colours
                                               ? glyphs.ink_bits(parts.glyph.id)
                                               : nullptr;
                if (!background && !bits) continue;
                paints.push_back(CellPaint{&lays[p], bits, bits ? s.pixels[parts.glyph.color] : 0,
                                           background ? s.pixels[parts.background] : 0, background});
            }
            painter.paint(row + cx * box_row_bytes);
        }
    }
}

// Rows copied into a picture with stores that go around the caches, in the
// whole cache lines that they cover: a picture far larger than the caches
// is not read again soon, and the cores painting it at once then need not
// fetch each line from memory before they write it.
void stream_rows(std::uint8_t* to, std::size_t to_stride, const std::uint8_t* from, std::size_t row_bytes,
                 std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint8_t* out = to + r * to_stride;
        const std::uint8_t* in = from + r * row_bytes;
#if defined(__SSE2__)
        constexpr std::size_t line = 64;
        const std::size_t head = std::min(row_bytes, (line - reinterpret_cast<std::uintptr_t>(out) % line) % line);
        const std::size_t body = (row_bytes - head) / line * line;
        std::memcpy(out, in, head);
        for (std::size_t i = head; i < head + body; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        }
        std::memcpy(out + head + body, in + head + body, row_bytes - head - body);
#else
        std::memcpy(out, in, row_bytes);
#endif
    }
#if defined(__SSE2__)
    // The lines are in memory before the painting is said to be done.
    _mm_sfence();
#endif
}

// One thread's room for painting a block of cells away from the picture.
struct PaintRoom {
    bool used = false;  // else the cells are painted straight into the picture
    PaintSetup setup;   // the picture's, with the room's rows
    std::vector<std::uint8_t> pixels;
};

// Bands of the block's cell rows this large at most are painted in the room.
constexpr std::size_t room_band_bytes = std::size_t{64} << 10;

// paint_cell_rows of every row of the planes into the picture at `origin`:
// band by band in the room, which stays in the core's cache, then streamed
// out; straight into the picture without a room or when one cell row is
// larger than a band.
template <class Ink>
void paint_block(std::uint8_t* origin, const PaintSetup& s, PaintRoom& room, Ink& glyphs,
                 std::span<const core::Plane> planes, std::span<const PixelLay> lays) {
    const std::uint32_t rows = planes[0].grid.height();
    const std::size_t row_bytes = std::size_t{planes[0].grid.width()} * s.box.width * s.scale * 4;
    const std::size_t lines = std::size_t{s.box.height} * s.scale;  // picture rows per cell row
    if (!room.used || row_bytes * lines > room_band_bytes) {
        paint_cell_rows(origin, s, glyphs, planes, lays, 0, rows);
        return;
    }
    const auto band = static_cast<std::uint32_t>(std::min<std::size_t>(rows, room_band_bytes / (row_bytes * lines)));
    room.setup.stride = row_bytes;
    if (room.pixels.size() < row_bytes * lines * band) room.pixels.resize(row_bytes * lines * band);
    for (std::uint32_t first = 0; first < rows; first += band) {
        const std::uint32_t last = std::min(rows, first + band);
        paint_cell_rows(room.pixels.data(), room.setup, glyphs, planes, lays, first, last);
        stream_rows(origin + std::size_t{first} * lines * s.stride, s.stride, room.pixels.data(), row_bytes,
                    std::size_t{last - first} * lines);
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

GlyphLookup::Slot& GlyphLookup::slot_of(core::GlyphId id) {
    Slot& slot = slots_[static_cast<std::uint32_t>(id * 2'654'435'761u) >> 24];
    if (!slot.filled || slot.id != id) slot = Slot{id, core::find_glyph(*font_, id), nullptr, true};
    return slot;
}

const core::Glyph* GlyphLookup::find(core::GlyphId id) { return slot_of(id).glyph; }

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

namespace {

// A piece size giving each of the pool's threads about this many pieces;
// all in one piece without a pool.
std::size_t per_piece(std::size_t items, const core::WorkerPool* pool, std::size_t pieces_per_thread) {
    if (!pool) return std::max<std::size_t>(items, 1);
    return std::max<std::size_t>(1, items / (pieces_per_thread * pool->size()));
}

}  // namespace

std::size_t rows_per_piece(std::size_t rows, const core::WorkerPool* pool) { return per_piece(rows, pool, 4); }

core::ComposeRect RectTiles::at(std::size_t index) const {
    const auto tx = static_cast<std::uint32_t>(index % across) * side;
    const auto ty = static_cast<std::uint32_t>(index / across) * side;
    return core::ComposeRect{rect.x + tx, rect.y + ty, std::min(side, rect.width - tx), std::min(side, rect.height - ty)};
}

// Small pieces: a thread that loses its core in the middle of one holds up
// the end by what is left of it.
std::size_t tiles_per_piece(std::size_t tiles, const core::WorkerPool* pool) { return per_piece(tiles, pool, 32); }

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

const core::Bitmap& checked_bitmap(const core::Font& font, const core::Glyph& glyph) {
    if (!glyph.bitmap || glyph.bitmap->size() < std::size_t{font.cell_width} * font.cell_height) {
        text::fail("glyph bitmap shorter than the font's cell");
    }
    return *glyph.bitmap;
}

std::optional<CellInk> ink_of(const core::Font& font, const core::Glyph* found, const core::Palette& palette,
                              const core::CellGlyph& glyph) {
    if (!found) return std::nullopt;
    const std::optional<std::uint32_t> pixel = palette_pixel(palette, glyph.color);
    if (!pixel) return std::nullopt;
    return CellInk{&checked_bitmap(font, *found), *pixel};
}

}  // namespace

const std::uint8_t* GlyphLookup::ink_bits(core::GlyphId id) {
    Slot& slot = slot_of(id);
    if (!slot.bits && slot.glyph) slot.bits = checked_bitmap(*font_, *slot.glyph).data();
    return slot.bits;
}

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

// A buffer far larger than needed is let go rather than kept on.
bool recycles(const Picture* recycled, std::size_t bytes) {
    return recycled && recycled->pixels.capacity() >= bytes && recycled->pixels.capacity() / 2 <= bytes;
}

RenderResult<Picture> sized_picture(std::uint32_t width, std::uint32_t height, Picture* recycled) {
    Picture picture;
    const std::size_t bytes = std::size_t{width} * height * 4;
    if (recycles(recycled, bytes)) picture = std::move(*recycled);
    picture.width = width;
    picture.height = height;
    try {
        picture.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return std::unexpected(RenderError::OutOfMemory);
    }
    return picture;
}

RenderResult<Picture> fresh_picture(std::uint32_t width, std::uint32_t height, core::WorkerPool* pool,
                                    const std::function<void(const ComingPixels&)>& alongside) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t bytes = std::size_t{width} * height * 4;
    try {
        picture.pixels.reserve(bytes);
    } catch (const std::bad_alloc&) {
        return std::unexpected(RenderError::OutOfMemory);
    }
    // The buffer comes in large pages, made ready over the pool and cleared
    // while the caller's own work runs: faulting in tens of thousands of
    // small pages costs more than painting them, and the threads faulting
    // them at once queue on the kernel's page lists. The capacity is there,
    // so the clearing cannot throw.
    const auto ready = [&picture, bytes, pool] {
        core::reserve_large_pages(picture.pixels.data(), bytes, pool);
        picture.pixels.resize(bytes);
    };
    // A small picture (a canvas tile) is not worth waking the pool for.
    if (bytes < picture_worth_spreading || !pool || pool->size() < 2) {
        ready();
        if (alongside) alongside(ComingPixels(picture.pixels.data(), nullptr));
        return picture;
    }
    const core::WorkerTask making(pool, ready);
    if (alongside) alongside(ComingPixels(picture.pixels.data(), &making));
    making.wait();
    return picture;
}

bool compose_and_paint_tiles(core::WorkerPool* pool, std::size_t tiles, const ComingPixels& pixels,
                             const TileCompose& compose, const std::function<TilePaint()>& painter) {
    const bool spread = pool && pool->size() > 1;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Per tile composed early: 1 while its planes wait, 2 once a thread has taken them.
    constexpr std::uint8_t kept = 1;
    constexpr std::uint8_t taken = 2;
    std::vector<std::optional<std::vector<core::Plane>>> early(spread ? tiles : 0);
    std::unique_ptr<std::atomic<std::uint8_t>[]> states;
    if (spread) states = std::make_unique<std::atomic<std::uint8_t>[]>(tiles);
    const auto work = [&] {
        const TilePaint paint = painter();
        std::uint8_t* data = spread ? nullptr : pixels.wait();
        std::vector<std::size_t> mine;
        const auto paint_early = [&](std::size_t t) {
            std::uint8_t expected = kept;
            if (!states[t].compare_exchange_strong(expected, taken, std::memory_order_acquire)) return;
            paint(t, data, *early[t]);
            early[t].reset();
        };
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) return;
            const std::size_t t = next.fetch_add(1, std::memory_order_relaxed);
            if (t >= tiles) break;
            std::optional<std::vector<core::Plane>> planes = compose(t);
            if (!planes) {
                failed = true;
                return;
            }
            if (!data) {
                if (!pixels.ready()) {
                    early[t] = std::move(planes);
                    states[t].store(kept, std::memory_order_release);
                    mine.push_back(t);
                    continue;
                }
                data = pixels.wait();
                for (const std::size_t m : mine) paint_early(m);
                mine.clear();
            }
            paint(t, data, *planes);
        }
        if (!spread) return;
        // Out of tiles: this thread's early ones, then any another thread
        // has not come back to.
        if (!data) data = pixels.wait();
        for (const std::size_t m : mine) paint_early(m);
        for (std::size_t t = 0; t < tiles && !failed.load(std::memory_order_relaxed); ++t) {
            if (states[t].load(std::memory_order_relaxed) == kept) paint_early(t);
        }
    };
    if (spread) {
        pool->run(pool->size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) work();
        });
    } else {
        work();
    }
    return !failed;
}

TileCompose planned_tiles(const core::Document& document, const RectTiles& tiles, const core::FramePlan& plan,
                          std::size_t planes) {
    return [&document, &tiles, &plan, planes](std::size_t t) {
        std::optional<std::vector<core::Plane>> composed = core::compose_planned(document, tiles.at(t), plan);
        if (composed && composed->size() != planes) composed.reset();
        return composed;
    };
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
                                      const core::Palette& palette, RenderOptions options, core::WorkerPool* pool,
                                      Picture* recycled) {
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
    RenderResult<Picture> picture = sized_picture(size->width, size->height, recycled);
    if (!picture) return picture;
    const PaintSetup setup = paint_setup(palette, font, box, options.scale, std::size_t{size->width} * 4);
    std::uint8_t* const data = picture->pixels.data();
    const std::uint32_t rows = first.height();
    const std::vector<PixelLay> lays = plane_lays(planes);
    core::parallel_for(pool, rows, rows_per_piece(rows, pool), [&](std::size_t begin, std::size_t end) {
        GlyphLookup glyphs(font);
        paint_cell_rows(data + begin * box.height * options.scale * setup.stride, setup, glyphs, planes, lays,
                        static_cast<std::uint32_t>(begin),
                        static_cast<std::uint32_t>(end));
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
                                  RenderOptions options, core::WorkerPool* pool, Picture* recycled = nullptr) {
    return render_composed(planes, document_font(document), document.palette, options, pool, recycled);
}

}  // namespace

RenderResult<Picture> render_planes(const core::Document& document,
                                    const std::optional<std::vector<core::Plane>>& planes, std::uint32_t scale,
                                    core::WorkerPool* pool) {
    if (!planes) return std::unexpected(RenderError::NoSuchFrame);
    return blend_cells(document, *planes, RenderOptions{scale, document_square(document)}, pool);
}

RenderResult<Picture> render_frame(const core::Document& document, std::uint64_t frame, core::ComposeRect rect,
                                   RenderOptions options, const ComposeOptions& compose, core::WorkerPool* pool,
                                   Picture* recycled) {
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
    // Every pixel is painted below, so a recycled buffer serves as it is.
    const std::size_t bytes = std::size_t{size->width} * size->height * 4;
    const bool reuse = recycles(recycled, bytes);
    const RectTiles tiles(rect);
    const std::size_t stride = std::size_t{size->width} * 4;
    bool painted = false;
    // Each tile is composed and painted on one thread, its cells and pixels
    // still in that core's cache.
    const auto plan_and_paint = [&](const ComingPixels& pixels) {
        find_plan();
        if (!plan) return;
        const PaintSetup setup = paint_setup(document.palette, font, box, options.scale, stride);
        const std::vector<PixelLay> lays = run_lays(plan->runs);
        const auto painter = [&]() -> TilePaint {
            struct Own {
                GlyphLookup glyphs;
                PaintRoom room;
            };
            auto own = std::make_shared<Own>(Own{GlyphLookup(font), PaintRoom{bytes >= picture_worth_streaming, setup, {}}});
            return [&, own](std::size_t t, std::uint8_t* data, std::span<const core::Plane> planes) {
                const core::ComposeRect cells = tiles.at(t);
                std::uint8_t* const origin = data +
                                             std::size_t{cells.y - rect.y} * box.height * options.scale * stride +
                                             std::size_t{cells.x - rect.x} * box.width * options.scale * 4;
                paint_block(origin, setup, own->room, own->glyphs, planes, lays);
            };
        };
        painted = compose_and_paint_tiles(pool, tiles.count(), pixels,
                                          planned_tiles(document, tiles, *plan, lays.size()), painter);
    };
    RenderResult<Picture> picture;
    if (reuse) {
        picture = sized_picture(size->width, size->height, recycled);
        if (picture) plan_and_paint(ComingPixels(picture->pixels.data(), nullptr));
    } else {
        picture = fresh_picture(size->width, size->height, pool, plan_and_paint);
    }
    if (!picture) return refuse(picture.error());
    if (!plan || !painted) return std::unexpected(RenderError::OutsideCanvas);
    return picture;
}

namespace {

// A glyph's ink over blocks of factor x factor pixels of the cell's box, for
// a factor that divides both its sides: a block holds ink when any of its
// pixels does. Worked out once per glyph.
class BlockInk {
public:
    BlockInk(const core::Font& font, const CellBox& box, std::uint32_t factor)
        : map_(box_map(font, box)),
          box_width_(box.width),
          factor_(factor),
          across_(box.width / factor),
          down_(box.height / factor) {}

    // across x down bytes, row by row: 1 where the block holds ink; they
    // stay where they are while the painter lives.
    const std::uint8_t* mask(const core::Bitmap& bitmap) {
        return masks_.find(bitmap, [this](const core::Bitmap& b) { return work_out(b); });
    }
    std::uint32_t across() const { return across_; }
    std::uint32_t down() const { return down_; }

private:
    std::vector<std::uint8_t> work_out(const core::Bitmap& bitmap) const {
        std::vector<std::uint8_t> mask(std::size_t{across_} * down_, 0);
        const std::uint32_t f = factor_;
        for (std::uint32_t j = 0; j < down_; ++j) {
            for (std::uint32_t i = 0; i < across_; ++i) {
                bool ink = false;
                for (std::uint32_t r = j * f; r < (j + 1) * f && !ink; ++r) {
                    for (std::uint32_t col = i * f; col < (i + 1) * f && !ink; ++col) {
                        const std::int32_t index = map_[std::size_t{r} * box_width_ + col];
                        ink = index >= 0 && bitmap[static_cast<std::size_t>(index)] != 0;
                    }
                }
                mask[std::size_t{j} * across_ + i] = ink ? 1 : 0;
            }
        }
        return mask;
    }

    PerBitmap<std::uint8_t> masks_;
    std::vector<std::int32_t> map_;
    std::uint32_t box_width_;
    std::uint32_t factor_;
    std::uint32_t across_;
    std::uint32_t down_;
};

// A glyph's ink as blocks, for paint_cell_rows over a box of one pixel per block.
class BlockBits {
public:
    BlockBits(const core::Font& font, const CellBox& box, std::uint32_t factor)
        : glyphs_(font), blocks_(font, box, factor) {}
    const std::uint8_t* ink_bits(core::GlyphId id) {
        const core::Glyph* glyph = glyphs_.find(id);
        return glyph ? blocks_.mask(checked_bitmap(glyphs_.font(), *glyph)) : nullptr;
    }
    const BlockInk& blocks() const { return blocks_; }

private:
    GlyphLookup glyphs_;
    BlockInk blocks_;
};

}  // namespace

struct BlockPainter::Parts {
    BlockBits bits;
    PaintSetup setup;
    PaintRoom room;
};

BlockPainter::BlockPainter(const core::Font& font, const core::Palette& palette, const CellBox& box,
                           std::uint32_t factor, std::size_t stride, bool streamed) {
    BlockBits bits(font, box, factor);
    const CellBox blocks{bits.blocks().across(), bits.blocks().down(), 0, 0};
    // One map entry per block, each the mask's own index.
    std::vector<std::int32_t> map(std::size_t{blocks.width} * blocks.height);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::int32_t>(i);
    PaintSetup setup{&palette, palette_pixels(palette), blocks, std::move(map), true, 1, stride};
    PaintRoom room{streamed, setup, {}};
    parts_ = std::make_unique<Parts>(Parts{std::move(bits), std::move(setup), std::move(room)});
}

BlockPainter::~BlockPainter() = default;

std::uint32_t BlockPainter::across() const { return parts_->setup.box.width; }
std::uint32_t BlockPainter::down() const { return parts_->setup.box.height; }

void BlockPainter::paint(std::uint8_t* origin, std::span<const core::Plane> planes, std::span<const PixelLay> lays,
                         std::span<const std::uint8_t> picked) {
    if (planes.empty()) return;
    if (!picked.empty() && picked.size() != planes[0].grid.cells().size()) text::fail("picked cells of another grid");
    // Cells left out keep their pixels, so they are painted in place.
    if (!picked.empty()) {
        paint_cell_rows(origin, parts_->setup, parts_->bits, planes, lays, 0, planes[0].grid.height(), picked.data());
        return;
    }
    paint_block(origin, parts_->setup, parts_->room, parts_->bits, planes, lays);
}

}  // namespace quillmere::render
