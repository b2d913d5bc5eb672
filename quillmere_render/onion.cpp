#include "quillmere_render/onion.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <vector>

namespace quillmere::render {
namespace {

struct Neighbour {
    std::uint64_t frame = 0;
    std::uint64_t distance = 0;  // 1 = adjacent
    std::uint8_t side = 0;       // 0 before, 1 after
};

render::RenderResult<render::ReducedImage> render_one(const core::Document& document, std::uint64_t frame,
                                                      const OnionRender& s) {
    return render::render_reduced(document, frame, s.rect, s.square, s.divisor, s.compose, s.pool);
}

using Ink = std::array<std::uint8_t, 4>;

// How a neighbour is drawn where it shows.
Ink ink_of(const Neighbour& n) {
    const std::array<std::uint8_t, 3>& tint = n.side == 0 ? onion_tint_before : onion_tint_after;
    return {tint[0], tint[1], tint[2], onion_alphas[n.distance - 1]};
}

// A neighbour's render and its ink.
struct Tinted {
    const render::Picture* picture = nullptr;
    Ink ink{};
};

Tinted tinted(const Neighbour& n, const render::ReducedImage& image) { return {&image.picture, ink_of(n)}; }

// Where the divisor divides both sides of the cell box (1 included), every
// pixel lies in one cell and follows from that cell's composed stack alone:
// a neighbour shows nothing in a cell whose stack is the current frame's, or
// which holds no cell in any plane (transparent pixels). Only the other cells
// are painted and compared, tile by tile while the tile is in the cache.
struct CellFrames {
    std::vector<core::FramePlan> plans;  // the current frame first, then the neighbours in order
    std::vector<std::vector<render::PixelLay>> lays;
    std::vector<bool> current_runs;  // the plan's runs stack as the current frame's do
    std::vector<Ink> inks;           // by plan; the current frame's unused
};

// Each frame planned once; with a pool and no cache side by side.
std::optional<CellFrames> plan_frames(const core::Document& document, std::uint64_t frame,
                                      std::span<const Neighbour> neighbours, const OnionRender& s) {
    std::vector<std::optional<core::FramePlan>> plans(neighbours.size() + 1);
    const auto plan = [&](std::size_t i, core::LiveCache* cache) {
        plans[i] = core::plan_frame(document, i == 0 ? frame : neighbours[i - 1].frame, s.compose.root,
                                    s.compose.raw_layer, cache);
    };
    if (s.compose.cache == nullptr && s.pool != nullptr && s.pool->size() > 1) {
        s.pool->run(plans.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) plan(i, nullptr);
        });
    } else {
        for (std::size_t i = 0; i < plans.size(); ++i) plan(i, s.compose.cache);
    }
    CellFrames f;
    const auto opacities = [](const core::FramePlan& p) {
        std::vector<std::uint8_t> out;
        for (const core::PlaneRun& run : p.runs) out.push_back(run.opacity);
        return out;
    };
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (!plans[i]) return std::nullopt;
        f.lays.push_back(render::run_lays(plans[i]->runs));
        f.current_runs.push_back(i == 0 || opacities(*plans[i]) == opacities(f.plans.front()));
        f.inks.push_back(i == 0 ? Ink{} : ink_of(neighbours[i - 1]));
        f.plans.push_back(std::move(*plans[i]));
    }
    return f;
}

// The side of the tiles of cells worked at once: the tile's three scratch
// pictures stay within a core's cache.
std::uint32_t tile_side(std::uint32_t across, std::uint32_t down) {
    std::uint32_t side = render::RectTiles::cells;
    while (side > 8 && std::size_t{side} * side * across * down * 4 > (std::size_t{128} << 10)) side /= 2;
    return side;
}

// Each plane's cells, of the current frame and of a neighbour.
struct CellViews {
    std::vector<std::span<const core::Cell>> mine;
    std::vector<std::span<const core::Cell>> theirs;
};

// One thread's painter and scratch, kept from tile to tile.
struct TileWork {
    TileWork(const core::Document& document, const render::CellBox& box, std::uint32_t divisor, std::uint32_t side)
        : painter(*document.font, document.palette, box, divisor, std::size_t{side} * box.width / divisor * 4),
          stride(std::size_t{side} * painter.across() * 4),
          mine(stride * side * painter.down()),
          theirs(mine.size()),
          drawn(mine.size()) {}

    render::BlockPainter painter;
    std::size_t stride = 0;             // of the scratch pictures, a whole tile wide
    std::vector<std::uint8_t> mine;     // the current frame's pixels of the tile
    std::vector<std::uint8_t> theirs;   // a neighbour's
    std::vector<std::uint8_t> drawn;    // the onion skin's
    std::vector<std::uint8_t> blank;    // by cell: the current frame holds nothing, its pixels transparent
    std::vector<std::uint8_t> painted;  // by cell: the current frame's pixels are there
    std::vector<std::uint8_t> shows;    // by cell: the neighbour may show
    // By cell, where the current frame's pixels are first wanted for this
    // neighbour: painted, or cleared where the frame holds nothing.
    std::vector<std::uint8_t> own;
    std::vector<std::uint8_t> clear;
    CellViews views;
};

// By cell, whether the neighbour's planes may show other pixels than the
// current frame's where the cell lies: not where every plane's cell is the
// current frame's and the planes lie as theirs do, nor where the neighbour
// holds nothing and `alone` (each pixel lies in one cell; else a pixel may
// take another cell's ink in place of this one's). Equal bytes are equal
// cells; others are compared as cells. False when none may.
bool mark_shown(std::span<const core::Plane> mine, std::span<const core::Plane> theirs, bool same_runs, bool alone,
                CellViews& views, std::vector<std::uint8_t>& shows) {
    views.mine.clear();
    views.theirs.clear();
    for (const core::Plane& plane : mine) views.mine.push_back(plane.grid.cells());
    for (const core::Plane& plane : theirs) views.theirs.push_back(plane.grid.cells());
    const bool compare = same_runs && mine.size() == theirs.size();
    bool any = false;
    for (std::size_t i = 0; i < shows.size(); ++i) {
        bool filled = false;
        bool same = compare;
        for (std::size_t p = 0; p < views.theirs.size(); ++p) {
            const core::Cell& cell = views.theirs[p][i];
            filled = filled || cell.is_filled();
            if (same) {
                const core::Cell& own = views.mine[p][i];
                same = std::memcmp(&cell, &own, sizeof(core::Cell)) == 0 || cell == own;
            }
        }
        const bool shown = (filled || (compare && !alone)) && !same;
        shows[i] = shown ? 1 : 0;
        any = any || shown;
    }
    return any;
}

// The cells where the neighbour may show, and where the current frame's
// pixels are first wanted for it.
bool find_shown(std::span<const core::Plane> mine, std::span<const core::Plane> theirs, bool same_runs,
                TileWork& w) {
    if (!mark_shown(mine, theirs, same_runs, true, w.views, w.shows)) return false;
    for (std::size_t i = 0; i < w.shows.size(); ++i) {
        const bool fresh = w.shows[i] != 0 && w.painted[i] == 0;
        w.own[i] = fresh && w.blank[i] == 0 ? 1 : 0;
        w.clear[i] = fresh && w.blank[i] != 0 ? 1 : 0;
        w.painted[i] = static_cast<std::uint8_t>(w.painted[i] | (fresh ? 1 : 0));
    }
    return true;
}

// Calls at(offset) with the byte offset of each pixel row of every flagged
// cell's box in a tile's scratch picture.
template <class At>
void each_box_row(const TileWork& w, std::span<const std::uint8_t> flags, std::uint32_t tile_width, At at) {
    const std::uint32_t across = w.painter.across();
    const std::uint32_t down = w.painter.down();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] == 0) continue;
        const std::size_t x = (i % tile_width) * across * 4;
        const std::size_t y = (i / tile_width) * down;
        for (std::uint32_t r = 0; r < down; ++r) at(y + r, x);
    }
}

std::uint32_t pixel_at(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// The onion skin's pixel, `drawn` so far, over the current frame's pixel
// `mine` and a neighbour's `theirs`: the neighbour's ink where its pixel is
// neither transparent nor the current frame's and no nearer frame's ink is
// drawn. Without branches, so that the loops using it go a vector at a time.
std::uint32_t drawn_pixel(std::uint32_t mine, std::uint32_t theirs, std::uint32_t drawn, std::uint32_t ink) {
    constexpr std::array<std::uint8_t, 4> opaque{0, 0, 0, 255};
    const std::uint32_t alpha = pixel_at(opaque.data());
    // An ink's alpha is never 0: a pixel with one is taken by a nearer frame.
    return (theirs & alpha) != 0 && theirs != mine && (drawn & alpha) == 0 ? ink : drawn;
}

// drawn_pixel over a row of pixels.
void draw_row(const std::uint8_t* mine, const std::uint8_t* theirs, std::uint8_t* drawn, std::size_t pixels,
              std::uint32_t ink) {
    for (std::size_t c = 0; c < 4 * pixels; c += 4) {
        const std::uint32_t v = drawn_pixel(pixel_at(mine + c), pixel_at(theirs + c), pixel_at(drawn + c), ink);
        std::memcpy(drawn + c, &v, 4);
    }
}

// The loops over a tile's pixels below go without branches, a vector at a
// time.
void clear_picked(std::uint8_t* __restrict pixels, std::span<const std::uint8_t> picked) {
    const std::uint8_t* __restrict flags = picked.data();
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const std::uint32_t keep = flags[i] != 0 ? 0 : ~std::uint32_t{0};
        const std::uint32_t v = pixel_at(pixels + 4 * i) & keep;
        std::memcpy(pixels + 4 * i, &v, 4);
    }
}

// drawn_pixel over the pixels flagged.
void draw_picked(const std::uint8_t* __restrict mine, const std::uint8_t* __restrict theirs,
                 std::uint8_t* __restrict drawn, std::span<const std::uint8_t> picked, std::uint32_t ink) {
    const std::uint8_t* __restrict flags = picked.data();
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const std::uint32_t q = pixel_at(drawn + 4 * i);
        const std::uint32_t v = drawn_pixel(pixel_at(mine + 4 * i), pixel_at(theirs + 4 * i), q, ink);
        const std::uint32_t kept = flags[i] != 0 ? v : q;
        std::memcpy(drawn + 4 * i, &kept, 4);
    }
}

// Flags or'd into others.
void or_into(std::span<const std::uint8_t> flags, std::uint8_t* __restrict into) {
    const std::uint8_t* __restrict from = flags.data();
    for (std::size_t i = 0; i < flags.size(); ++i) into[i] = static_cast<std::uint8_t>(into[i] | from[i]);
}

// The neighbours' inks over one tile of cells, into the output from `out`
// on, rows `out_stride` bytes apart. False when a frame does not compose.
bool onion_tile(const core::Document& document, const CellFrames& f, core::ComposeRect tile, TileWork& w,
                std::uint8_t* out, std::size_t out_stride) {
    const std::size_t cells = std::size_t{tile.width} * tile.height;
    const std::size_t row_bytes = std::size_t{w.painter.across()} * 4;
    w.painted.assign(cells, 0);
    w.blank.assign(cells, 1);
    w.shows.resize(cells);
    w.own.resize(cells);
    w.clear.resize(cells);
    const std::optional<std::vector<core::Plane>> mine = core::compose_planned(document, tile, f.plans[0]);
    if (!mine || mine->size() != f.lays[0].size()) return false;
    for (const core::Plane& plane : *mine) {
        const std::span<const core::Cell> own = plane.grid.cells();
        for (std::size_t i = 0; i < cells; ++i)
            if (own[i].is_filled()) w.blank[i] = 0;
    }
    bool drawing = false;
    for (std::size_t k = 1; k < f.plans.size(); ++k) {
        const std::optional<std::vector<core::Plane>> theirs = core::compose_planned(document, tile, f.plans[k]);
        if (!theirs || theirs->size() != f.lays[k].size()) return false;
        if (!find_shown(*mine, *theirs, f.current_runs[k], w)) continue;
        w.painter.paint(w.mine.data(), *mine, f.lays[0], w.own);
        w.painter.paint(w.theirs.data(), *theirs, f.lays[k], w.shows);
        if (!drawing) std::memset(w.drawn.data(), 0, w.drawn.size());
        drawing = true;
        each_box_row(w, w.clear, tile.width, [&](std::size_t y, std::size_t x) {
            std::memset(w.mine.data() + y * w.stride + x, 0, row_bytes);
        });
        const std::uint32_t ink = pixel_at(f.inks[k].data());
        each_box_row(w, w.shows, tile.width, [&](std::size_t y, std::size_t x) {
            const std::size_t at = y * w.stride + x;
            draw_row(w.mine.data() + at, w.theirs.data() + at, w.drawn.data() + at, w.painter.across(), ink);
        });
    }
    // Whole rows of the tile: the output's lines are written through, not in pieces.
    if (drawing) {
        for (std::size_t y = 0; y < std::size_t{tile.height} * w.painter.down(); ++y)
            std::memcpy(out + y * out_stride, w.drawn.data() + y * w.stride, tile.width * row_bytes);
    }
    return true;
}

// The onion skin cell by cell, the divisor dividing the cell box.
std::optional<render::ReducedImage> onion_by_cells(const core::Document& document, const CellFrames& frames,
                                                   const OnionRender& s) {
    const render::CellBox box = render::cell_box(*document.font, s.square);
    const std::uint32_t across = box.width / s.divisor;
    const std::uint32_t down = box.height / s.divisor;
    const std::uint64_t width = std::uint64_t{s.rect.width} * across;
    const std::uint64_t height = std::uint64_t{s.rect.height} * down;
    if (width * height > render::max_render_pixels) return std::nullopt;
    render::RenderResult<render::Picture> picture =
        render::fresh_picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), s.pool);
    if (!picture) return std::nullopt;

    const render::RectTiles tiles(s.rect, tile_side(across, down));
    const std::size_t out_stride = width * 4;
    std::atomic<bool> failed = false;
    core::parallel_for(s.pool, tiles.count(), render::tiles_per_piece(tiles.count(), s.pool),
                       [&](std::size_t begin, std::size_t end) {
                           TileWork w(document, box, s.divisor, tiles.side);
                           for (std::size_t t = begin; t < end && !failed; ++t) {
                               const core::ComposeRect tile = tiles.at(t);
                               std::uint8_t* out = picture->pixels.data() +
                                                   std::size_t{tile.y - s.rect.y} * down * out_stride +
                                                   std::size_t{tile.x - s.rect.x} * across * 4;
                               if (!onion_tile(document, frames, tile, w, out, out_stride)) failed = true;
                           }
                       });
    if (failed) return std::nullopt;
    return render::ReducedImage{s.rect.x * across, s.rect.y * down, std::move(*picture)};
}

// Where the divisor does not divide the cell box, an output pixel sums up
// the cells under its block: a neighbour may show there only where one of
// them may, a cell it leaves empty included. Only those pixels are reduced,
// for the neighbour and the current frame, a tile of output pixels at a
// time as the reduced render works.
struct BlockWork {
    explicit BlockWork(const render::BlockReducer& reducer) : scratch(reducer) {}
    render::BlockReducer::Scratch scratch;
    std::vector<std::uint8_t> mine;  // the tile's pixels, rows a tile wide
    std::vector<std::uint8_t> theirs;
    std::vector<std::uint8_t> drawn;
    std::vector<std::uint8_t> cell_shows;  // by cell under the tile
    // The neighbours that may show in the tile, nearest first: their plan,
    // planes and, by pixel, where they may show (a tile's pixels each).
    std::vector<std::size_t> shown_plans;
    std::vector<std::vector<core::Plane>> shown_planes;
    std::vector<std::uint8_t> shows;
    std::vector<std::uint8_t> wanted;  // by pixel: any of them may show
    // By cell column and row of the tile, the output columns and rows over
    // it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> columns;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    CellViews views;
};

// By cell of a tile, the output pixels [first, end) of one axis over it,
// from the cells under each output pixel.
template <class Under>
void pixels_over(std::uint32_t pixels, std::uint32_t first_cell, std::uint32_t cells, Under under,
                 std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    out.assign(cells, {pixels, 0});
    for (std::uint32_t p = 0; p < pixels; ++p) {
        const auto [c0, c1] = under(p);
        for (std::uint64_t c = c0; c < c1; ++c) {
            auto& [first, end] = out[c - first_cell];
            first = std::min(first, p);
            end = std::max(end, p + 1);
        }
    }
}

// The neighbours' inks over one tile of output pixels, into the output
// from `out` on, rows `out_stride` bytes apart. False when a frame does not
// compose.
bool onion_block_tile(const core::Document& document, const CellFrames& f, const render::BlockReducer& reducer,
                      core::ComposeRect pixels, BlockWork& w, std::uint8_t* out, std::size_t out_stride) {
    const core::ComposeRect cells = reducer.cells_under(pixels);
    const std::size_t count = std::size_t{pixels.width} * pixels.height;
    const std::size_t stride = std::size_t{pixels.width} * 4;
    w.cell_shows.resize(std::size_t{cells.width} * cells.height);
    pixels_over(
        pixels.width, cells.x, cells.width, [&](std::uint32_t x) { return reducer.columns_under(pixels.x + x); },
        w.columns);
    pixels_over(
        pixels.height, cells.y, cells.height, [&](std::uint32_t y) { return reducer.rows_under(pixels.y + y); },
        w.rows);
    const std::optional<std::vector<core::Plane>> mine = core::compose_planned(document, cells, f.plans[0]);
    if (!mine || mine->size() != f.lays[0].size()) return false;
    w.shown_plans.clear();
    w.shown_planes.clear();
    w.shows.clear();
    w.wanted.assign(count, 0);
    for (std::size_t k = 1; k < f.plans.size(); ++k) {
        std::optional<std::vector<core::Plane>> theirs = core::compose_planned(document, cells, f.plans[k]);
        if (!theirs || theirs->size() != f.lays[k].size()) return false;
        if (!mark_shown(*mine, *theirs, f.current_runs[k], false, w.views, w.cell_shows)) continue;
        w.shows.resize(w.shows.size() + count, 0);
        const auto shows = std::span(w.shows).last(count);
        for (std::size_t i = 0; i < w.cell_shows.size(); ++i) {
            if (w.cell_shows[i] == 0) continue;
            const auto [x0, x1] = w.columns[i % cells.width];
            const auto [y0, y1] = w.rows[i / cells.width];
            for (std::uint32_t y = y0; y < y1; ++y)
                std::fill_n(shows.begin() + std::size_t{y} * pixels.width + x0, x1 > x0 ? x1 - x0 : 0, 1);
        }
        or_into(shows, w.wanted.data());
        w.shown_plans.push_back(k);
        w.shown_planes.push_back(std::move(*theirs));
    }
    if (w.shown_plans.empty()) return true;
    // The current frame once, where any of them may show.
    w.mine.resize(4 * count);
    w.theirs.resize(4 * count);
    w.drawn.assign(4 * count, 0);
    clear_picked(w.mine.data(), w.wanted);
    reducer.paint(w.mine.data(), stride, pixels, *mine, f.lays[0], w.scratch, w.wanted);
    for (std::size_t n = 0; n < w.shown_plans.size(); ++n) {
        const std::size_t k = w.shown_plans[n];
        const auto shows = std::span(w.shows).subspan(n * count, count);
        clear_picked(w.theirs.data(), shows);
        reducer.paint(w.theirs.data(), stride, pixels, w.shown_planes[n], f.lays[k], w.scratch, shows);
        draw_picked(w.mine.data(), w.theirs.data(), w.drawn.data(), shows, pixel_at(f.inks[k].data()));
    }
    for (std::uint32_t y = 0; y < pixels.height; ++y)
        std::memcpy(out + y * out_stride, w.drawn.data() + y * stride, stride);
    return true;
}

std::optional<render::ReducedImage> onion_by_blocks(const core::Document& document, const CellFrames& frames,
                                                    const OnionRender& s) {
    const render::BlockReducer reducer(document, s.rect, s.square, s.divisor);
    if (reducer.width() * reducer.height() > render::max_render_pixels) return std::nullopt;
    const auto width = static_cast<std::uint32_t>(reducer.width());
    const auto height = static_cast<std::uint32_t>(reducer.height());
    render::RenderResult<render::Picture> picture = render::fresh_picture(width, height, s.pool);
    if (!picture) return std::nullopt;
    const render::RectTiles tiles(core::ComposeRect{0, 0, width, height}, reducer.tile_side());
    const std::size_t out_stride = std::size_t{width} * 4;
    std::atomic<bool> failed = false;
    core::parallel_for(s.pool, tiles.count(), render::tiles_per_piece(tiles.count(), s.pool),
                       [&](std::size_t begin, std::size_t end) {
                           BlockWork w(reducer);
                           for (std::size_t t = begin; t < end && !failed; ++t) {
                               const core::ComposeRect pixels = tiles.at(t);
                               std::uint8_t* out =
                                   picture->pixels.data() + pixels.y * out_stride + std::size_t{pixels.x} * 4;
                               if (!onion_block_tile(document, frames, reducer, pixels, w, out, out_stride))
                                   failed = true;
                           }
                       });
    if (failed) return std::nullopt;
    return render::ReducedImage{reducer.x(), reducer.y(), std::move(*picture)};
}

// The onion skin tile by tile; none where anything fails, for the
// frame-by-frame way to give its own answer.
std::optional<render::ReducedImage> onion_in_tiles(const core::Document& document, std::uint64_t frame,
                                                   std::span<const Neighbour> neighbours, const OnionRender& s) {
    if (!document.font || s.divisor == 0 || frame >= document.frames.size() ||
        !core::rect_in_canvas(document, s.rect)) {
        return std::nullopt;
    }
    const std::optional<CellFrames> frames = plan_frames(document, frame, neighbours, s);
    if (!frames) return std::nullopt;
    const render::CellBox box = render::cell_box(*document.font, s.square);
    if (box.width % s.divisor == 0 && box.height % s.divisor == 0) return onion_by_cells(document, *frames, s);
    return onion_by_blocks(document, *frames, s);
}

// Draws the neighbours, nearest first, where they differ from the current
// frame and no nearer one was drawn.
void draw_neighbours(const render::Picture& own, std::span<const Tinted> neighbours, render::Picture& out,
                     core::WorkerPool* pool) {
    const std::uint8_t* mine = own.pixels.data();
    std::uint8_t* result = out.pixels.data();
    // Pixels apart from one another: any cut of the range gives the same.
    core::parallel_for(pool, own.pixels.size() / 4, 1 << 16, [&](std::size_t begin, std::size_t end) {
        for (const Tinted& n : neighbours) {
            const std::uint8_t* theirs = n.picture->pixels.data();
            const std::size_t stop = std::min(end, std::min(n.picture->pixels.size(), own.pixels.size()) / 4);
            for (std::size_t j = begin; j < stop; ++j) {
                // Two pixels that match the current frame's are passed over
                // at once: most of a neighbour is like the current frame.
                if (j + 1 < stop && std::memcmp(theirs + 4 * j, mine + 4 * j, 8) == 0) {
                    ++j;
                    continue;
                }
                if (theirs[4 * j + 3] == 0 || std::memcmp(theirs + 4 * j, mine + 4 * j, 4) == 0) continue;
                std::uint8_t* q = result + 4 * j;
                // An ink's alpha is never 0: a pixel with one is taken by a nearer frame.
                if (q[3] == 0) std::memcpy(q, n.ink.data(), 4);
            }
        }
    });
}

// Frames rendered side by side keep a pool's threads busy where one frame
// alone would not; a cache's live grids serve one composition at a time.
bool render_side_by_side(const core::Document& document, const OnionRender& s) {
    if (s.pool == nullptr || s.pool->size() == 1) return false;
    if (s.compose.cache == nullptr) return true;
    for (std::size_t layer = 0; layer < document.layers.size(); ++layer)
        if (core::has_live_effect(document, layer, std::nullopt)) return false;
    return true;
}

}  // namespace

render::RenderResult<render::ReducedImage> onion_skin(const core::Document& document, std::uint64_t frame,
                                                      const OnionRender& settings, std::uint8_t before,
                                                      std::uint8_t after) {
    const std::uint64_t b = std::min(before, max_onion_frames);
    const std::uint64_t a = std::min(after, max_onion_frames);
    std::vector<Neighbour> neighbours;
    for (std::uint64_t d = std::min(b, frame); d >= 1; --d) neighbours.push_back({frame - d, d, 0});
    for (std::uint64_t d = 1; d <= a; ++d)
        if (frame + d < document.frames.size()) neighbours.push_back({frame + d, d, 1});
    // Nearest first, and at one distance the frame after first.
    const auto rank = [](const Neighbour& n) { return 2 * n.distance - n.side; };
    std::sort(neighbours.begin(), neighbours.end(),
              [&](const Neighbour& x, const Neighbour& y) { return rank(x) < rank(y); });

    if (std::optional<render::ReducedImage> tiled = onion_in_tiles(document, frame, neighbours, settings)) {
        return std::move(*tiled);
    }
    if (!render_side_by_side(document, settings)) {
        auto current = render_one(document, frame, settings);
        if (!current) return current;
        const render::Picture& own = current->picture;
        render::ReducedImage out{current->x, current->y, render::Picture{own.width, own.height, {}}};
        out.picture.pixels.assign(own.pixels.size(), 0);
        for (const Neighbour& n : neighbours) {
            auto other = render_one(document, n.frame, settings);
            if (!other) return std::unexpected(other.error());
            const Tinted drawn = tinted(n, *other);
            draw_neighbours(own, {&drawn, 1}, out.picture, settings.pool);
        }
        return out;
    }

    // Slot 0 is the current frame; each render takes the pool too.
    OnionRender shared = settings;
    shared.compose.cache = nullptr;
    std::vector<std::optional<render::RenderResult<render::ReducedImage>>> renders(neighbours.size() + 1);
    settings.pool->run(renders.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t slot = begin; slot < end; ++slot)
            renders[slot] = render_one(document, slot == 0 ? frame : neighbours[slot - 1].frame, shared);
    });
    for (const auto& r : renders)
        if (!*r) return std::unexpected(r->error());
    const render::ReducedImage& current = **renders[0];
    render::ReducedImage out{current.x, current.y, render::Picture{current.picture.width, current.picture.height, {}}};
    out.picture.pixels.assign(current.picture.pixels.size(), 0);
    std::vector<Tinted> drawn;
    for (std::size_t i = 0; i < neighbours.size(); ++i) drawn.push_back(tinted(neighbours[i], **renders[i + 1]));
    draw_neighbours(current.picture, drawn, out.picture, settings.pool);
    return out;
}

std::optional<render::ReducedImage> build_onion_skin(const core::Document& document, std::uint64_t frame,
                                                     const OnionRender& settings, std::uint8_t before,
                                                     std::uint8_t after) {
    auto image = onion_skin(document, frame, settings, before, after);
    if (!image) return std::nullopt;
    return std::move(*image);
}

}  // namespace quillmere::render
