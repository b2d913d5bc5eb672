/*
 * Edits blocks by building a list of cel runs for a contiguous stretch of one layer and writing
 * that list as a single structure edit. The public edits first look up the editable block, or
 * check the layer, and return false when there is none; moving and stretching then go through
 * rewrite_block, while the others build their runs directly. apply_runs is the common way out: it
 * settles the session unless a block drag is open, applies the runs and reports whether the edit
 * count moved. Extending can also insert a frame, which affects the whole drawing and not just one
 * layer.
 */
#include "quillmere_core/session/blocks.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {

namespace {

bool in_block_drag(const Session& s) {
    return s.interaction && std::holds_alternative<BlockDrag>(*s.interaction);
}

// Inside a block drag the drag's record keeps gathering.
void settle_unless_dragging(Session& s) {
    if (!in_block_drag(s)) settle_and_deselect(s);
}

bool apply_runs(Session& s, std::uint64_t layer, std::uint64_t first, std::vector<CelRun> runs) {
    settle_unless_dragging(s);
    // The count is read after settling, so edits that settling itself makes are not reported as a
    // change by these runs.
    const std::uint64_t before = s.edit_count;
    apply_edit_or_fail(s, Structure{SetCelRuns{LayerRuns{std::move(runs), layer, first}}});
    return s.edit_count != before;
}

// A frame outside the cel table counts as not empty, so callers refuse it as a target.
bool cel_empty(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    const Grid* cel = cel_at(d, layer, frame);
    return cel && cel->filled() == 0;
}

// Needs a length of at least 1: first 0 with length 0 would wrap to the largest index.
std::uint64_t last_of(Block b) { return b.first + b.length - 1; }
bool inside(Block b, std::uint64_t f) { return f >= b.first && f <= last_of(b); }

const Grid& grid_at(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    const Grid* cel = cel_at(d, layer, frame);
    if (!cel) text::fail("block frame outside the cel table");
    return *cel;
}

}  // namespace

std::optional<Block> block_at(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    if (layer >= d.layers.size() || frame >= d.frames.size() || !slot_cel(d, layer, frame)) return std::nullopt;
    // The one-frame range is widened to the run sharing its cel. If frames 3 to 5 share one,
    // asking for frame 4 gives first 3 and length 3.
    const auto [first, last] = block_span(d, layer, frame, frame);
    return Block{first, last - first + 1};
}

std::optional<Block> editable_block_at(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    if (layer >= d.layers.size() || !layer_editable(d, layer)) return std::nullopt;
    return block_at(d, layer, frame);
}

void begin_block_drag(Session& s) {
    // A repeated call during a drag must not settle, or the open record would be closed in the
    // middle of the drag.
    if (in_block_drag(s)) return;
    settle_and_deselect(s);
    begin_interaction(s, BlockDrag{});
}

bool rewrite_block(Session& s, std::uint64_t layer, Block from, Block to, bool copy) {
    const Document& d = s.document;
    // Written as a subtraction so that a large length cannot overflow the sum. With 10 frames,
    // first 7 and length 4 is refused, since 4 is more than the 3 frames left.
    if (to.length == 0 || to.first >= d.frames.size() || to.length > d.frames.size() - to.first) return false;
    for (std::uint64_t f = to.first; f <= last_of(to); ++f) {
        // Frames the block itself is leaving may be covered again, which lets a block move or
        // stretch by less than its own length.
        if (!copy && inside(from, f)) continue;
        if (!cel_empty(d, layer, f)) return false;
    }
    // The stretch covers both ranges and is widened to whole runs at its ends, so a neighbour's
    // shared cel is not cut in two.
    const auto [first, last] =
        block_span(d, layer, std::min(from.first, to.first), std::max(last_of(from), last_of(to)));
    const Grid drawing = grid_at(d, layer, from.first);

    // Frame by frame: the block's drawing, a kept drawing (by the cel it
    // came from), or vacated.
    enum class Class : std::uint8_t { Drawing, Kept, Vacated };
    std::vector<CelRun> runs;
    Class previous = Class::Vacated;
    std::optional<std::uint32_t> previous_cel;
    for (std::uint64_t f = first; f <= last; ++f) {
        Class now = Class::Kept;
        if (inside(to, f)) now = Class::Drawing;
        else if (!copy && inside(from, f)) now = Class::Vacated;
        const auto cel = slot_cel(d, layer, f);
        // Vacated frames do not join, so each gets its own empty cel. Kept frames join while they
        // come from the same cel. Moving a block from frames 2 to 4 onto 3 to 5 gives an empty run
        // of 1 and a drawing run of 3. A copy set right beside its source stays a separate run,
        // because one is Kept and the other Drawing.
        const bool joins = !runs.empty() && now != Class::Vacated && now == previous &&
                           (now == Class::Drawing || cel == previous_cel);
        if (joins) {
            ++runs.back().length;
        } else if (now == Class::Drawing) {
            runs.push_back({drawing, 1});
        } else if (now == Class::Kept) {
            runs.push_back({grid_at(d, layer, f), 1});
        } else {
            runs.push_back({new_grid(d.width, d.height), 1});
        }
        previous = now;
        previous_cel = cel;
    }
    return apply_runs(s, layer, first, std::move(runs));
}

bool move_block(Session& s, std::uint64_t layer, std::uint64_t frame, std::uint64_t first, bool copy) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block) return false;
    const Block to{first, block->length};
    if (!copy && first == block->first) return false;
    // A copy may not overlap its source, even when the source is empty and rewrite_block would let
    // it pass. For a block on frames 2 to 4, a copy at 4 is refused and one at 5 can go on.
    if (copy && to.first <= last_of(*block) && block->first <= last_of(to)) return false;
    return rewrite_block(s, layer, *block, to, copy);
}

bool stretch_block(Session& s, std::uint64_t layer, std::uint64_t frame, std::uint64_t first,
                   std::uint64_t length) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block) return false;
    if (*block == Block{first, length}) return false;
    return rewrite_block(s, layer, *block, Block{first, length}, false);
}

bool clear_block(Session& s, std::uint64_t layer, std::uint64_t frame) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block) return false;
    // A single empty frame has nothing to clear. A longer empty block still goes on, because its
    // frames are given separate cels.
    if (block->length == 1 && cel_empty(s.document, layer, block->first)) return false;
    std::vector<CelRun> runs;
    for (std::uint64_t i = 0; i < block->length; ++i) {
        runs.push_back({new_grid(s.document.width, s.document.height), 1});
    }
    return apply_runs(s, layer, block->first, std::move(runs));
}

bool make_frame_unique(Session& s, std::uint64_t layer, std::uint64_t frame) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block || block->length == 1) return false;
    const Grid drawing = grid_at(s.document, layer, block->first);
    std::vector<CelRun> runs;
    // Up to three runs hold the same drawing in separate cels. For frame 4 of a block on 2 to 6
    // the lengths are 2, 1 and 2, so the frames before and after stop sharing with each other too.
    // At either end of the block the run that would be empty is left out.
    if (frame > block->first) runs.push_back({drawing, frame - block->first});
    runs.push_back({drawing, 1});
    if (frame < last_of(*block)) runs.push_back({drawing, last_of(*block) - frame});
    return apply_runs(s, layer, block->first, std::move(runs));
}

bool split_block(Session& s, std::uint64_t layer, std::uint64_t frame) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block || frame == block->first) return false;
    const Grid drawing = grid_at(s.document, layer, block->first);
    // The given frame starts the second half: a block on 2 to 6 split at 5 gives lengths 3 and 2.
    // Splitting at the first frame was refused above, as it would make an empty run.
    std::vector<CelRun> runs{{drawing, frame - block->first}, {drawing, block->first + block->length - frame}};
    return apply_runs(s, layer, block->first, std::move(runs));
}

std::expected<bool, DocumentError> extend_block(Session& s, std::uint64_t layer, std::uint64_t frame) {
    const auto block = editable_block_at(s.document, layer, frame);
    if (!block) return false;
    const std::uint64_t after = block->first + block->length;
    const Document& d = s.document;
    // An empty frame right after the block is taken over without adding a frame.
    if (after < d.frames.size() && cel_empty(d, layer, after)) {
        return rewrite_block(s, layer, *block, Block{block->first, block->length + 1}, false);
    }
    const std::uint64_t cells = canvas_cells(d.layers.size(), d.frames.size() + 1, d.width, d.height);
    // The count includes one more frame on all layers. A refusal returns before settling, so the
    // selection is still there.
    if (auto refused = refuse_past_cell_limit(s, cells)) return std::unexpected(*refused);
    settle_and_deselect(s);
    const std::uint32_t duration = s.document.frames[after - 1];
    std::vector<NewFrameCel> cels = new_frame_column(s.document, after);
    // On this layer the new frame joins the block before it; the other layers keep what
    // new_frame_column chose.
    cels[layer] = NewFrameCel::with_previous();
    insert_frame(s, after, duration, std::move(cels));
    // Frames from the insertion point on have moved up by one, and the current frame goes with
    // them.
    if (s.current_frame >= after) ++s.current_frame;
    return true;
}

bool merge_identical_frames(Session& s, std::uint64_t layer) {
    const Document& d = s.document;
    if (layer >= d.layers.size() || !layer_editable(d, layer) || d.frames.empty()) return false;
    struct Entry {
        Grid grid;
        std::uint64_t first = 0;
        std::uint64_t length = 0;
        bool merged = false;
    };
    std::vector<Entry> entries;
    std::uint64_t frame = 0;
    for (const RunPair& run : layer_runs(d, layer, 0, d.frames.size() - 1)) {
        const Grid& grid = grid_at(d, layer, frame);
        if (!entries.empty()) {
            Entry& last = entries.back();
            // Only neighbouring runs are compared, and empty ones are not merged. Runs of 1 and 2
            // frames with equal drawings become one entry of 3.
            if (grid.filled() != 0 && last.grid.filled() != 0 && grid_eq(grid, last.grid)) {
                last.length += run.length;
                last.merged = true;
                frame += run.length;
                continue;
            }
        }
        entries.push_back({grid, frame, run.length, false});
        frame += run.length;
    }
    const auto first = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.merged; });
    if (first == entries.end()) return false;
    // The runs written must be contiguous, so unmerged entries between the first and last merged
    // ones are included, while those outside are left untouched. Since the search runs backwards,
    // last.base() is one past the last merged entry.
    const auto last = std::find_if(entries.rbegin(), entries.rend(), [](const Entry& e) { return e.merged; });
    std::vector<CelRun> runs;
    for (auto it = first; it != last.base(); ++it) runs.push_back({it->grid, it->length});
    return apply_runs(s, layer, first->first, std::move(runs));
}

}  // namespace quillmere::core
