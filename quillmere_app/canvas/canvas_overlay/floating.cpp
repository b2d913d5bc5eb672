/*
 * Shows a floating paste by rendering again the pieces of the canvas it changes and painting them
 * over the frame. On each pass update_floating_pieces builds a key from the session and the frame
 * texture's slot and compares it with the cached one. It then keeps the last render, shows it
 * moved along, gives a new render to a worker or makes one at once. Both ways of rendering run
 * render_floating_pieces, which reads a session and a key and touches no texture, so textures
 * change only where the results are installed. paint_floating_pieces just reads the cache, and so
 * has to follow the update to show this pass's state.
 */
#include "quillmere_app/canvas/canvas_overlay/floating.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_core/document.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/big_text.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_render/reduced.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;


// Zero and below give 0, so a value slightly left of or above the canvas lands on its first cell
// instead of reaching an unsigned cast while negative.
std::uint32_t to_cells(float v) { return v <= 0.0f ? 0u : core::saturating_cast<std::uint32_t>(v); }

// The next multiple of d at or above v: 13 with d 4 gives (13 + 3) / 4 * 4 = 16, and 12 stays 12.
// The sum is taken in 64 bits since v + d - 1 can pass 32, and the result is capped at the largest
// 32-bit value. d must not be 0.
std::uint32_t round_up(std::uint32_t v, std::uint32_t d) {
    const std::uint64_t up = (std::uint64_t{v} + d - 1) / d * d;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(up, std::numeric_limits<std::uint32_t>::max()));
}

// Saturates, so a corner near the end of the 32-bit range stops there rather than wrapping round
// to the far side of the canvas. The size is left alone.
CellBlock shifted(CellBlock b, core::CellOffset offset) {
    b.x = core::saturating_add(b.x, offset.dx);
    b.y = core::saturating_add(b.y, offset.dy);
    return b;
}

// Leaves the region's mask behind: the key and the piece rectangles work with the bounding
// rectangle alone.
CellBlock block_of(const core::Region& r) { return {r.x, r.y, r.width, r.height}; }

// With the document's left edge at 10 and cells 8 wide, a rectangle at column 3, two cells wide,
// spans 34 to 50. Nothing is clipped here.
Rect cells_in_points(const core::ComposeRect& r, Rect doc, float cw, float ch) {
    const Point min{doc.min.x + static_cast<float>(r.x) * cw, doc.min.y + static_cast<float>(r.y) * ch};
    return {min, {min.x + static_cast<float>(r.width) * cw, min.y + static_cast<float>(r.height) * ch}};
}

// The slot holds the texture's id, so the texture is destroyed before the slot is reset; the other
// way round the id would be lost. After the reset a second release does nothing.
void release(FloatingPiece& slot, ui::Textures& textures) {
    if (slot.texture) textures.destroy(*slot.texture);
    slot = FloatingPiece{};
}

// The piece in a one-layer drawing of its own, reduced as the frame is.
render::Picture render_piece_grid(core::Grid grid, const core::Session& session, const FloatingPieceKey& key) {
    // The font is the key's, not the session document's, because a paste may bring a prepared font
    // of its own.
    auto document = core::new_document(grid.width(), grid.height(), key.font);
    if (!document) text::fail("a rectangle of the canvas");
    document->palette = core::live_text_palette(session);
    core::Grid* cel = core::cel_at_mut(*document, 0, 0);
    if (!cel) text::fail("a document has a layer and a frame");
    // Taken before the grid is moved into the cel: its width and height cannot be relied on after
    // that.
    const core::ComposeRect all{0, 0, grid.width(), grid.height()};
    *cel = std::move(grid);
    auto picture = render::render_reduced(*document, 0, all, key.square, key.divisor);
    if (!picture) text::fail("a piece of the canvas fits the renderer");
    return std::move(picture->picture);
}

// True when at least one layer of a composed view has an opacity under 100. A view of another kind
// gives false whatever its items hold.
bool any_translucent(const core::FloatingPasteView& view) {
    return view.kind == core::PasteViewKind::Composed &&
           std::any_of(view.items.begin(), view.items.end(),
                       [](const core::LayerSampler& item) { return item.opacity < 100; });
}

// With translucent layers a composed cell cannot show the blend: the drawing
// with the paste set down is composed into planes and blended as the frame
// texture is, and only the cells the paste changes are kept.
render::Picture render_translucent(const core::Session& session, const core::FloatingPasteView& view,
                                   const core::ComposeRect& p, const std::vector<bool>& changed,
                                   const FloatingPieceKey& key) {
    // The paste is set down in a copy, since the session itself must stay as it is while the paste
    // floats.
    core::Document set_down = session.document;
    core::Grid* cel = core::cel_at_mut(set_down, session.current_layer, session.current_frame);
    if (!cel) text::fail("the paste's layer has a cel");
    // compose_frame below puts the layers together, so the cells set into the current layer are
    // asked for with the view's kind changed and its effects taken off. Cells already composed
    // would bring the other layers into this one a second time.
    core::FloatingPasteView raw = view;
    raw.kind = core::PasteViewKind::EffectsOnly;
    raw.effects.reset();
    const core::CellOffset shift = core::layer_offset(session);
    for (std::uint32_t y = p.y; y < p.y + p.height; ++y) {
        for (std::uint32_t x = p.x; x < p.x + p.width; ++x) {
            // The flags run row by row from the piece's corner, not the canvas's: in a piece 4
            // wide starting at column 8, the cell at column 10 of the second row has index 1 * 4 +
            // 2 = 6.
            if (!changed[std::size_t{y - p.y} * p.width + (x - p.x)]) continue;
            const auto cx = static_cast<std::int32_t>(x), cy = static_cast<std::int32_t>(y);
            // x and y are canvas cells while the cel counts from its layer's own corner, so the
            // offset is taken off: with dx 5, canvas column 12 is the cel's column 7.
            if (const std::optional<core::Cell> cell = core::floating_paste_cell(raw, cx, cy))
                core::set_grid_cell(*cel, cx - shift.dx, cy - shift.dy, *cell);
        }
    }
    std::optional<std::vector<core::Plane>> planes =
        core::compose_frame(set_down, session.current_frame, p, std::nullopt, std::nullopt, nullptr);
    if (!planes) text::fail("a piece of the canvas fits the renderer");
    // Cells the paste leaves alone are blanked in each plane, or the piece would draw them a
    // second time over the frame. The planes cover just the piece, so positions start at 0 here.
    for (core::Plane& plane : *planes)
        for (std::uint32_t y = 0; y < p.height; ++y)
            for (std::uint32_t x = 0; x < p.width; ++x)
                if (!changed[std::size_t{y} * p.width + x])
                    core::set_grid_cell(plane.grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                        core::Cell{});
    // Each grid the blend asks for is rendered as an opaque piece is, with the same font, square
    // setting and divisor, so both kinds of piece follow the frame's reduction.
    auto picture = render::blend_planes(*planes, [&](const core::Grid& grid) -> render::RenderResult<render::Picture> {
        return render_piece_grid(grid, session, key);
    });
    if (!picture) text::fail("a piece of the canvas fits the renderer");
    return std::move(*picture);
}

// One slot's render; none when the slot has no piece.
std::optional<PieceRender> render_slot(std::optional<core::ComposeRect> piece, const core::Session& session,
                                       const FloatingPieceKey& key) {
    if (!piece) return std::nullopt;
    const core::ComposeRect p = *piece;
    const std::optional<core::FloatingPasteView> view = core::floating_paste_layer_view(session);
    core::Grid grid = core::new_grid(p.width, p.height);
    std::vector<core::ComposeRect> runs;
    const std::size_t palette_size = session.document.palette.size();
    const bool translucent = view && any_translucent(*view);
    // One flag for each cell of the piece, set where the paste gives a cell. The translucent
    // render uses it to tell which cells to set down and which to blank.
    std::vector<bool> changed(std::size_t{p.width} * p.height, false);
    for (std::uint32_t y = p.y; y < p.y + p.height; ++y) {
        for (std::uint32_t x = p.x; x < p.x + p.width; ++x) {
            if (!view) continue;
            const std::optional<core::Cell> cell =
                core::floating_paste_cell(*view, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            // No cell means the paste changes nothing here: the grid keeps its blank cell and no
            // backdrop is asked for, so the frame below stays in view.
            if (!cell) continue;
            changed[std::size_t{y - p.y} * p.width + (x - p.x)] = true;
            core::set_grid_cell(grid, static_cast<std::int32_t>(x - p.x), static_cast<std::int32_t>(y - p.y), *cell);
            // A blend may let the backdrop through even where a background is.
            const std::optional<core::ColorId> background = cell->background();
            // A background past the end of the palette counts as none: with 16 colours, index 16
            // gets a backdrop run and 15 does not.
            if (!translucent && background && *background < palette_size) continue;
            // A cell that follows directly on the last run in the same row widens it; otherwise a
            // new run begins. Changed cells at columns 4, 5 and 7 give a run of two at 4 and a run
            // of one at 7. The row test keeps runs one row high.
            if (!runs.empty() && runs.back().y == y && runs.back().x + runs.back().width == x) ++runs.back().width;
            else runs.push_back(core::ComposeRect{x, y, 1, 1});
        }
    }
    // The grid filled above is used for the opaque render alone. The translucent one starts again
    // from the session and needs just the flags; translucent is true only with a view, so the
    // dereference holds.
    render::Picture pixels = translucent ? render_translucent(session, *view, p, changed, key)
                                         : render_piece_grid(std::move(grid), session, key);
    // Levels the driver makes cost it a shader compiled the first time, a
    // fifth of a second in the window: they come with the render instead.
    std::vector<render::Picture> levels;
    if (key.options.mipmap != 2) levels = smaller_levels(pixels, nullptr);
    return PieceRender{std::move(pixels), std::move(runs), p, std::move(levels)};
}

// Puts a render into its slot, its texture updated in place when it has one.
void install_slot(FloatingPiece& slot, std::optional<PieceRender> made, const FloatingPieceKey& key,
                  ui::Textures& textures) {
    // A slot without a render gives up its texture, so a piece that has gone out of view does not
    // leave its old picture on the canvas.
    if (!made) {
        release(slot, textures);
        return;
    }
    const render::Picture& pixels = made->pixels;
    if (made->levels.empty()) {
        if (slot.texture) textures.replace(*slot.texture, pixels.width, pixels.height, pixels.pixels, key.options);
        else slot.texture = textures.create(pixels.width, pixels.height, pixels.pixels, key.options, "floating-selection");
    } else {
        std::vector<ui::TextureLevel> levels{{pixels.width, pixels.height, pixels.pixels}};
        for (const render::Picture& level : made->levels) levels.push_back({level.width, level.height, level.pixels});
        if (slot.texture) textures.replace_levels(*slot.texture, levels, key.options);
        else slot.texture = textures.create_with_levels(levels, key.options, "floating-selection");
    }
    // The runs and the piece must change together with the texture: painting places the picture by
    // the piece and lays the runs under it.
    slot.backdrop_runs = std::move(made->backdrop_runs);
    slot.piece = made->piece;
}

// Records the block of the key the render was made for. With a worker's render this can be an
// older place than the one in cache.key, and show_moved measures from it.
void install(FloatingPieceCache& cache, PieceRenders made, const FloatingPieceKey& key, ui::Textures& textures) {
    for (std::size_t i = 0; i < cache.slots.size(); ++i) install_slot(cache.slots[i], std::move(made[i]), key, textures);
    cache.rendered = key.floating;
}

// Both slots count together, in 64 bits: a paste of 300 by 200 cells and a lifted place of 100 by
// 100 make 70,000, over the default limit of 65,536, though neither is alone.
std::uint64_t piece_cells(const FloatingPieceKey& key) {
    std::uint64_t cells = 0;
    for (const std::optional<core::ComposeRect>& piece : key.pieces)
        if (piece) cells += std::uint64_t{piece->width} * piece->height;
    return cells;
}

// What the overlay reads of the session, for a worker: the drawing and the
// paste are copies, their cells shared.
core::Session overlay_session(const core::Session& session) {
    // A session field that rendering comes to read has to be copied here as well. Left out, it
    // would have its default value on the worker, and a large paste would look different from a
    // small one.
    core::Session copy;
    copy.document = session.document;
    copy.floating = session.floating;
    copy.current_layer = session.current_layer;
    copy.current_frame = session.current_frame;
    copy.live_edit_layer = session.live_edit_layer;
    copy.big_text_point = session.big_text_point;
    copy.colour_picks = session.colour_picks;
    return copy;
}

// Owns its session copy and its key, so the worker does not depend on the session the user goes on
// editing.
struct PieceJob {
    core::Session session;
    FloatingPieceKey key;
    bool done = false;
};

// The whole render is a single step, so progress is 0 or 1 of 1. None comes back when the job
// cannot be started, and the caller then renders at once.
std::optional<WorkHandle<PieceRenders>> start_piece_job(const core::Session& session, const FloatingPieceKey& key) {
    auto step = [](PieceJob& job) -> StepResult<PieceRenders> {
        job.done = true;
        return render_floating_pieces(job.session, job.key);
    };
    auto count = [](const PieceJob& job) { return Progress{job.done ? 1u : 0u, 1}; };
    auto job = spawn_job<PieceRenders>(PieceJob{overlay_session(session), key}, step, count);
    if (!job) return std::nullopt;
    return std::move(*job);
}

// Measured from the block that was rendered, not from the last place shown, so the steps of a drag
// do not add up: rendered at x 10 and now at 17, the shift is 7 however it got there. The
// difference is taken in 64 bits before it is narrowed.
void show_moved(FloatingPieceCache& cache, const FloatingPieceKey& key) {
    cache.shift_x = static_cast<std::int32_t>(std::int64_t{key.floating.x} - cache.rendered.x);
    cache.shift_y = static_cast<std::int32_t>(std::int64_t{key.floating.y} - cache.rendered.y);
}

// A worker's render that has come in takes the slots.
void land_pending(FloatingPieceCache& cache, ui::Textures& textures) {
    if (!cache.pending) return;
    Poll<PieceRenders> poll = cache.pending->job.poll(nullptr);
    if (poll.state == Poll<PieceRenders>::State::Running) return;
    // The job is taken out of the cache before its result is looked at, so one that ended without
    // a result ends the wait too and leaves the slots as they were.
    PendingPieces pending = std::move(*cache.pending);
    cache.pending.reset();
    if (!poll.message) return;
    install(cache, std::move(*poll.message), pending.key, textures);
    // The paste may have been dragged on while the worker ran. The rest timer is stopped only if
    // this render is for the place the cache shows now; otherwise it runs on and leads to a render
    // there.
    if (same_key(pending.key, cache.key)) cache.moved_at.reset();
    // Installing changed the block the shift is measured from, so the shift has to be worked out
    // again.
    show_moved(cache, cache.key);
}

}  // namespace

// Slot i is rendered from key.pieces[i] and keeps its index, which install relies on to pair
// renders with the cache's slots.
PieceRenders render_floating_pieces(const core::Session& session, const FloatingPieceKey& key) {
    PieceRenders made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = render_slot(key.pieces[i], session, key);
    return made;
}

// A field added to the key must be compared here too, or a change in it would leave an outdated
// render on the canvas. moved_only builds on this comparison.
bool same_key(const FloatingPieceKey& a, const FloatingPieceKey& b) {
    return a.pieces == b.pieces && a.frame_width == b.frame_width && a.frame_height == b.frame_height &&
           a.divisor == b.divisor && a.square == b.square && a.options == b.options &&
           a.font.shares_with(b.font) && a.floating == b.floating && a.revision == b.revision &&
           a.layer == b.layer && a.frame == b.frame && a.lifted == b.lifted && a.lifted_from == b.lifted_from;
}

// Puts a's place and floating piece into a copy of b and asks for equality, so the rest, the
// lifted place included, must match. The size is compared first because the copy would hide a
// change in it. A scroll that changes just the visible part of the paste passes as well, as a move
// by nothing.
bool moved_only(const FloatingPieceKey& a, const FloatingPieceKey& b) {
    if (a.floating.width != b.floating.width || a.floating.height != b.floating.height) return false;
    FloatingPieceKey moved = b;
    moved.floating = a.floating;
    moved.pieces[floating_slot] = a.pieces[floating_slot];
    return same_key(a, moved);
}

// With cells 8 points wide and divisor 4, a fully visible block at column 5, 6 cells wide, covers
// columns 5 to 11. Widened to multiples of 4 that is 4 to 12, so the piece starts at 4 and is 8
// wide. Starting on a multiple keeps its reduction in step with the frame's.
std::optional<core::ComposeRect> floating_piece_rect(CellBlock r, Rect doc, Rect clip, std::uint32_t columns,
                                                     std::uint32_t rows, std::uint32_t divisor) {
    const float cw = doc.width() / static_cast<float>(columns);
    const float ch = doc.height() / static_cast<float>(rows);
    const Rect v = intersect(doc, clip);
    const Point min{doc.min.x + static_cast<float>(r.x) * cw, doc.min.y + static_cast<float>(r.y) * ch};
    const Rect block{min, {min.x + static_cast<float>(r.width) * cw, min.y + static_cast<float>(r.height) * ch}};
    const Rect i = intersect(v, block);
    // Written as "not greater" so that a NaN edge counts as nothing to show.
    if (!(i.max.x > i.min.x) || !(i.max.y > i.min.y)) return std::nullopt;
    // A divisor of 0 is taken as 1; the remainder and the rounding below would divide by it.
    const std::uint32_t d = std::max<std::uint32_t>(divisor, 1);
    std::uint32_t x0 = to_cells(std::floor((i.min.x - doc.min.x) / cw));
    std::uint32_t x1 = to_cells(std::ceil((i.max.x - doc.min.x) / cw));
    std::uint32_t y0 = to_cells(std::floor((i.min.y - doc.min.y) / ch));
    std::uint32_t y1 = to_cells(std::ceil((i.max.y - doc.min.y) / ch));
    x0 -= x0 % d;
    y0 -= y0 % d;
    // The canvas edge wins over the rounding: with 78 columns and divisor 4, an end at 77 goes to
    // 80 and back to 78, so a piece at the edge may not be a whole multiple.
    x1 = std::min(round_up(x1, d), columns);
    y1 = std::min(round_up(y1, d), rows);
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    return core::ComposeRect{x0, y0, x1 - x0, y1 - y0};
}

// The textures go first, since the cache holds their ids. A worker's pending render is forgotten
// along with it.
void drop_floating_pieces(std::optional<FloatingPieceCache>& cache, ui::Textures& textures) {
    if (!cache) return;
    for (FloatingPiece& slot : cache->slots) release(slot, textures);
    cache.reset();
}

// The refresh flag rules out keeping or moving the old render. Passes that return before a render
// is settled leave it set, so the request is not lost.
std::optional<double> update_floating_pieces(std::optional<FloatingPieceCache>& cache, bool& refresh,
                                             const core::Session& session, const TextureSlot& canvas_slot,
                                             ui::Textures& textures, Rect doc, Rect clip, const FloatingPass& pass) {
    // Without the frame's key there is no size, divisor or reduction to match, so the cache is
    // left as it is for a later pass.
    if (!canvas_slot.key) return std::nullopt;
    const std::optional<core::Region> bounds = core::selection_bounds(session);
    if (!bounds || !session.floating) {
        // Set down (an edit since the last pass) while the frame renders
        // on a worker: the last render stays until the frame shows it.
        if (cache && pass.frame_pending && (cache->held || session.edit_count != cache->edits_seen)) {
            // Once held is set the edit count no longer matters: the cache stays until a pass
            // finds no frame pending, or until a paste floats again. A paste that goes away
            // without an edit is not held.
            cache->held = true;
            cache->pending.reset();
            return std::nullopt;
        }
        drop_floating_pieces(cache, textures);
        return std::nullopt;
    }
    const core::FloatingPaste& paste = *session.floating;
    const core::CellOffset offset = core::layer_offset(session);
    const core::Document& document = session.document;
    const RenderKey& render = *canvas_slot.key;

    FloatingPieceKey key;
    key.floating = shifted(block_of(*bounds), offset);
    key.lifted = paste.kind == core::FloatingKind::Lifted;
    // A paste that was not lifted leaves no place behind, so its second slot stays empty.
    if (key.lifted && paste.lifted_from) key.lifted_from = shifted(block_of(*paste.lifted_from), offset);
    key.pieces[floating_slot] =
        floating_piece_rect(key.floating, doc, clip, document.width, document.height, render.divisor);
    if (key.lifted_from)
        key.pieces[lifted_slot] =
            floating_piece_rect(*key.lifted_from, doc, clip, document.width, document.height, render.divisor);
    key.frame_width = render.width;
    key.frame_height = render.height;
    key.divisor = render.divisor;
    key.square = render.square;
    key.options = canvas_slot.options;
    key.font = paste.prepared_font ? *paste.prepared_font : document.font;
    key.revision = session.floating_revision;
    key.layer = session.current_layer;
    key.frame = session.current_frame;

    if (cache) {
        if (cache->held) {
            // A paste floats again (undone, or a new one): the held render is of no use.
            drop_floating_pieces(cache, textures);
        } else {
            // Kept up on each pass while the paste floats, so that the edit which sets it down
            // shows as a count that differs.
            cache->edits_seen = session.edit_count;
            land_pending(*cache, textures);
        }
    }
    const std::optional<double> waiting =
        cache && cache->pending ? std::optional(job_repaint_seconds) : std::nullopt;
    // An unchanged key needs no work unless a move is still waiting to be rendered. Moved at 10.00
    // and seen at 10.05, it asks for a repaint in 0.10 seconds; once the rest time is over it
    // falls through to the render.
    if (cache && !refresh && same_key(cache->key, key)) {
        if (!cache->moved_at) return waiting;
        const double rested = pass.now - *cache->moved_at;
        if (rested < floating_rest_seconds) return floating_rest_seconds - rested;
    } else if (cache && !refresh && moved_only(cache->key, key)) {
        // Rendering the whole piece at every step of a drag is what made it slow.
        show_moved(*cache, key);
        cache->key = std::move(key);
        // Each further move starts the rest time again, so a steady drag is not rendered until it
        // stops.
        cache->moved_at = pass.now;
        return floating_rest_seconds;
    }
    if (!cache) {
        cache.emplace();
        cache->edits_seen = session.edit_count;
    }
    refresh = false;
    cache->moved_at.reset();
    // The worker is already rendering exactly this key, so it is left to finish; starting over
    // would only delay the result.
    if (cache->pending && same_key(cache->pending->key, key)) {
        cache->key = std::move(key);
        return job_repaint_seconds;
    }
    cache->pending.reset();
    if (piece_cells(key) > pass.worker_cells) {
        // The last render stays, moved along, until the worker's comes in.
        if (std::optional<WorkHandle<PieceRenders>> job = start_piece_job(session, key)) {
            // The key is copied into the pending job and read for the shift before it is moved
            // into the cache; it cannot be used after that.
            cache->pending = PendingPieces{key, std::move(*job)};
            show_moved(*cache, key);
            cache->key = std::move(key);
            return job_repaint_seconds;
        }
    }
    // Reached by small pieces and by large ones whose job could not be started.
    install(*cache, render_floating_pieces(session, key), key, textures);
    // The render was made for the place the paste has now, so a shift left from a drag would put
    // it in the wrong place.
    cache->shift_x = 0;
    cache->shift_y = 0;
    cache->key = std::move(key);
    return std::nullopt;
}

void paint_floating_pieces(ui::Painter& painter, const std::optional<FloatingPieceCache>& cache,
                           const Backdrop& backdrop, Rect doc, std::uint32_t columns, std::uint32_t rows) {
    if (!cache) return;
    const float cw = doc.width() / static_cast<float>(columns);
    const float ch = doc.height() / static_cast<float>(rows);
    for (std::size_t i = 0; i < cache->slots.size(); ++i) {
        const FloatingPiece& slot = cache->slots[i];
        // A slot with no texture or no piece has nothing to place and is passed over.
        if (!slot.texture || !slot.piece) continue;
        // A paste being dragged shows its last render where it is now.
        const Point shift = i == floating_slot ? Point{static_cast<float>(cache->shift_x) * cw,
                                                       static_cast<float>(cache->shift_y) * ch}
                                               : Point{0, 0};
        const auto moved = [&](Rect r) { return Rect{{r.min.x + shift.x, r.min.y + shift.y}, {r.max.x + shift.x, r.max.y + shift.y}}; };
        std::vector<Rect> runs;
        runs.reserve(slot.backdrop_runs.size());
        for (const core::ComposeRect& r : slot.backdrop_runs) runs.push_back(moved(cells_in_points(r, doc, cw, ch)));
        // The backdrops have to come before the image, or they would cover it.
        paint_cell_backdrops(backdrop, painter, runs);
        painter.image(*slot.texture, moved(cells_in_points(*slot.piece, doc, cw, ch)), {0, 0}, {1, 1}, WHITE);
    }
}

}  // namespace quillmere::app
