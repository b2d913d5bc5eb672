#pragma once
// The floating paste shown as it will look once set down: the parts of the
// frame it changes (at its place, and at the place it was lifted from) are
// rendered again with the paste in the current layer, with the frame
// texture's renderer and reduction, into "floating-selection" textures
// painted over the frame. The renders are kept until something they depend
// on changes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::app {

// A rectangle of canvas cells, signed at its corner.
struct CellBlock {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// Slot 0 the paste at its place, slot 1 the cells it was lifted from.
inline constexpr std::size_t floating_slot = 0;
inline constexpr std::size_t lifted_slot = 1;

struct FloatingPiece {
    std::optional<ui::TextureId> texture;  // none: the slot is empty
    std::vector<core::ComposeRect> backdrop_runs;  // changed cells without a background, one row each
    std::optional<core::ComposeRect> piece;
};

// What the pieces were rendered for.
struct FloatingPieceKey {
    std::array<std::optional<core::ComposeRect>, 2> pieces;
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::uint32_t divisor = 1;
    bool square = false;
    ui::TextureOptions options;
    core::FontHandle font;  // compared by identity
    CellBlock floating;     // after the layer offset
    std::uint64_t revision = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;
    bool lifted = false;
    std::optional<CellBlock> lifted_from;  // after the layer offset
};
bool same_key(const FloatingPieceKey& a, const FloatingPieceKey& b);
// The same but for where the floating block is (its size unchanged).
bool moved_only(const FloatingPieceKey& a, const FloatingPieceKey& b);

// A slot's render as a worker hands it over: its pixels, and the changed
// cells without a background; none when the slot is empty.
struct PieceRender {
    render::Picture pixels;
    std::vector<core::ComposeRect> backdrop_runs;
    core::ComposeRect piece;
};
using PieceRenders = std::array<std::optional<PieceRender>, 2>;

// A render of large pieces on a worker, for the key it was started with.
struct PendingPieces {
    FloatingPieceKey key;
    WorkHandle<PieceRenders> job;
};

struct FloatingPieceCache {
    std::array<FloatingPiece, 2> slots;
    FloatingPieceKey key;  // what the pass before saw
    // While the paste is dragged, or while a worker renders it, its last
    // render is shown moved along, in cells; it is rendered again where it
    // comes to rest.
    CellBlock rendered;  // the floating block the slots were rendered for
    std::int32_t shift_x = 0;
    std::int32_t shift_y = 0;
    std::optional<double> moved_at;  // the input clock's time of the last move not rendered
    std::optional<PendingPieces> pending;
    // A paste set down stays shown until the frame texture that holds it has
    // come back from its worker: the frame shows the drawing as it was until then.
    std::uint64_t edits_seen = 0;
    bool held = false;
};

// How long a moved paste rests before it is rendered where it is.
inline constexpr double floating_rest_seconds = 0.15;
// Pieces of more cells than this are rendered on a worker.
inline constexpr std::uint64_t floating_worker_cells = 65'536;

// What the canvas pass tells the overlay besides the session.
struct FloatingPass {
    double now = 0;              // the input clock
    bool frame_pending = false;  // the frame texture waits for a frame rendered on a worker
    std::uint64_t worker_cells = floating_worker_cells;
};

// The visible part of a block of cells, widened to whole multiples of the
// divisor and held to the canvas; none when nothing of it shows.
std::optional<core::ComposeRect> floating_piece_rect(CellBlock block, ui::Rect document, ui::Rect clip,
                                                     std::uint32_t columns, std::uint32_t rows,
                                                     std::uint32_t divisor);

// The slots' renders for the key, from the session as it is now; what a
// worker runs on a copy of it.
PieceRenders render_floating_pieces(const core::Session& session, const FloatingPieceKey& key);

// Brings the cache up to date for this frame; drops it (textures included)
// when no paste floats, unless a set-down waits for its frame. Clears the
// refresh flag after a render. A paste that only moved keeps its render,
// moved along, until it has rested; large pieces are rendered on a worker
// while the last render stays. The seconds until a repaint is wanted.
std::optional<double> update_floating_pieces(std::optional<FloatingPieceCache>& cache, bool& refresh,
                                             const core::Session& session, const TextureSlot& canvas_slot,
                                             ui::Textures& textures, ui::Rect document, ui::Rect clip,
                                             const FloatingPass& pass);

// Frees the textures and forgets the cache.
void drop_floating_pieces(std::optional<FloatingPieceCache>& cache, ui::Textures& textures);

// Each slot's backdrop runs, then its texture over its piece.
void paint_floating_pieces(ui::Painter& painter, const std::optional<FloatingPieceCache>& cache,
                           const Backdrop& backdrop, ui::Rect document, std::uint32_t columns, std::uint32_t rows);

}  // namespace quillmere::app
