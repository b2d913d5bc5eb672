/*
 * Edits and reads the slot table of a document, which holds one row per frame and one entry per
 * layer, each entry being the index of a grid in d.cels. Queries read neighbouring equal ids in a
 * layer as one block. Edits rewrite the slots, append new grids at the end of d.cels and then run
 * compact_cels, which renumbers the ids and drops grids that no slot names. An id read before an
 * edit may therefore mean another cel after it. rotate_frame_rows and write_layer_runs skip the
 * compaction, so whoever calls them has to finish with it.
 */
#include "quillmere_core/document/cel_table.hpp"

#include <algorithm>
#include <limits>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

using text::fail;

// Marks an old id that has no new number yet in compact_cels, so it must not be a real id;
// next_cel_id stops short of it.
constexpr std::uint32_t unassigned = std::numeric_limits<std::uint32_t>::max();

std::uint32_t next_cel_id(const Document& d) {
    if (d.cels.size() >= unassigned) fail();
    return static_cast<std::uint32_t>(d.cels.size());
}

// The id is read before the push, so it equals the index of the new grid. Until the caller writes
// it into a slot, a compaction would release that grid again.
std::uint32_t append_cel(Document& d, Grid grid) {
    std::uint32_t id = next_cel_id(d);
    d.cels.push_back(std::move(grid));
    return id;
}

// Slot index of a checked (layer, frame).
std::size_t slot_index(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    // Rows are frames: with a stride of 3, layer 1 of frame 2 is slot 2 * 3 + 1 = 7.
    return static_cast<std::size_t>(frame * d.slot_stride + layer);
}

// Reads without a range check, so callers test layer and frame first; slot_cel is the checked
// form.
std::uint32_t slot(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    return d.cel_slots[slot_index(d, layer, frame)];
}

}  // namespace

std::optional<std::uint64_t> total_length(std::span<const CelRun> runs) {
    std::uint64_t total = 0;
    for (const CelRun& run : runs) {
        // The length is compared with the room left before it is added, so the sum cannot wrap. An
        // empty list gives 0 rather than none, and callers that need a run test for that
        // themselves.
        if (run.length == 0 || run.length > std::numeric_limits<std::uint64_t>::max() - total) {
            return std::nullopt;
        }
        total += run.length;
    }
    return total;
}

std::uint64_t table_frame_count(const Document& d) {
    // The division drops an incomplete last row: 7 slots at stride 3 count as 2 frames.
    // check_blocks compares the exact size instead.
    return d.slot_stride == 0 ? 0 : d.cel_slots.size() / d.slot_stride;
}

std::optional<std::uint32_t> slot_cel(const Document& d, std::uint64_t layer, std::uint64_t frame) {
    if (layer >= d.slot_stride || frame >= table_frame_count(d)) return std::nullopt;
    return slot(d, layer, frame);
}

// Widens f..g to whole blocks, walking back from f and forward from g while the neighbour has the
// same id. Ids 4 4 5 5 6 with f = 1 and g = 2 give 0..3. What lies between f and g is not
// compared, so the span may hold several blocks, and an end outside the table comes back as it was
// given.
std::pair<std::uint64_t, std::uint64_t> block_span(const Document& d, std::uint64_t layer,
                                                   std::uint64_t f, std::uint64_t g) {
    std::uint64_t frames = table_frame_count(d);
    std::uint64_t first = f;
    std::uint64_t last = g;
    if (layer < d.slot_stride && f < frames) {
        while (first > 0 && slot(d, layer, first - 1) == slot(d, layer, first)) --first;
    }
    if (layer < d.slot_stride && g < frames) {
        while (last + 1 < frames && slot(d, layer, last + 1) == slot(d, layer, last)) ++last;
    }
    return {first, last};
}

std::vector<RunPair> layer_runs(const Document& d, std::uint64_t layer, std::uint64_t first,
                                std::uint64_t last) {
    std::vector<RunPair> runs;
    if (layer >= d.slot_stride || last < first || last >= table_frame_count(d)) return runs;
    for (std::uint64_t f = first; f <= last; ++f) {
        std::uint32_t id = slot(d, layer, f);
        // Ids 4 4 5 become {2, 4} and {1, 5}: an equal id lengthens the last run, another one
        // opens a new run.
        if (!runs.empty() && runs.back().cel == id) ++runs.back().length;
        else runs.push_back({1, id});
    }
    return runs;
}

std::optional<std::vector<CelRun>> block_cels(const Document& d, std::uint64_t layer,
                                              std::uint64_t first, std::uint64_t last) {
    if (last < first || d.slot_stride == 0 || layer >= d.slot_stride) return std::nullopt;
    if (last >= table_frame_count(d)) return std::nullopt;
    // A range that starts or ends inside a block is refused, since its outer run would come out
    // shorter than the block really is.
    if (block_span(d, layer, first, last) != std::pair{first, last}) return std::nullopt;
    std::vector<CelRun> out;
    for (const RunPair& run : layer_runs(d, layer, first, last)) {
        if (run.cel >= d.cels.size()) fail();
        out.push_back({d.cels[run.cel], run.length});
    }
    return out;
}

// Collects, for each layer, the whole blocks that touch lo..hi, and keeps a layer only if one of
// its runs is longer than a frame, as a block of one frame cannot be cut. Entries come out in
// ascending layer order and cover lo..hi, the shape restore_frame_move asks for.
std::vector<LayerRuns> blocks_across(const Document& d, std::uint64_t lo, std::uint64_t hi) {
    std::vector<LayerRuns> out;
    for (std::uint64_t layer = 0; layer < d.slot_stride; ++layer) {
        auto [first, last] = block_span(d, layer, lo, hi);
        auto runs = block_cels(d, layer, first, last);
        if (!runs) continue;
        bool long_run = std::any_of(runs->begin(), runs->end(),
                                    [](const CelRun& r) { return r.length > 1; });
        if (long_run) out.push_back({std::move(*runs), layer, first});
    }
    return out;
}

std::expected<void, DocumentError> check_blocks(const Document& d, std::uint64_t frame_count) {
    // Tested by division because a wrapped product could happen to equal the slot count.
    if (d.slot_stride != 0 &&
        frame_count > std::numeric_limits<std::uint64_t>::max() / d.slot_stride) {
        return std::unexpected(DocumentErrorKind::CelCount);
    }
    if (d.slot_stride * frame_count != d.cel_slots.size()) {
        return std::unexpected(DocumentErrorKind::CelCount);
    }
    std::vector<bool> seen(d.cels.size(), false);
    for (std::uint64_t layer = 0; layer < d.slot_stride; ++layer) {
        for (std::uint64_t f = 0; f < frame_count; ++f) {
            std::uint32_t id = slot(d, layer, f);
            // A slot equal to the one a frame earlier continues its block. Any other slot starts a
            // block and needs an id not seen yet, in this layer or an earlier one: 0 0 1 0 fails
            // at the last slot.
            if (f > 0 && id == slot(d, layer, f - 1)) continue;
            if (id >= d.cels.size() || seen[id]) return std::unexpected(DocumentErrorKind::BadBlocks);
            seen[id] = true;
        }
    }
    // A cel that no slot names breaks the rule too.
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) {
        return std::unexpected(DocumentErrorKind::BadBlocks);
    }
    return {};
}

bool cels_compacted(const Document& d) {
    std::uint32_t next = 0;
    for (std::uint32_t id : d.cel_slots) {
        // next is the number of distinct ids met so far, so an id may be at most next. 0 1 0 2
        // passes with three cels, while 0 2 1 fails at the 2.
        if (id > next) return false;
        if (id == next) ++next;
    }
    return next == d.cels.size();
}

// Renumbers the cels in the order the slots first name them. With three cels, slots 2 0 2 become 0
// 1 0, the new list holds old grids 2 and 0, and the result still has a grid at index 1 only.
ReleasedCels compact_cels(Document& d) {
    ReleasedCels old;
    old.reserve(d.cels.size());
    for (Grid& grid : d.cels) old.emplace_back(std::move(grid));
    std::vector<Grid> fresh;
    std::vector<std::uint32_t> new_id(old.size(), unassigned);
    for (std::uint32_t& id : d.cel_slots) {
        if (id >= old.size()) fail();
        // The first slot to name a cel moves its grid across and fixes the new id; later slots
        // with that id are only rewritten.
        if (new_id[id] == unassigned) {
            if (!old[id]) fail();
            new_id[id] = static_cast<std::uint32_t>(fresh.size());
            fresh.push_back(std::move(*old[id]));
            old[id].reset();
        }
        id = new_id[id];
    }
    d.cels = std::move(fresh);
    return old;
}

// Frame from ends up at index to and the rows between shift by one to fill the gap. Rows A B C D
// become B C A D for 0 to 2, and A D B C for 3 to 1.
void rotate_frame_rows(Document& d, std::uint64_t from, std::uint64_t to) {
    std::uint64_t frames = table_frame_count(d);
    if (from >= frames || to >= frames) fail();
    auto row = [&](std::uint64_t f) {
        return d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride);
    };
    if (from < to) std::rotate(row(from), row(from + 1), row(to + 1));
    else if (to < from) std::rotate(row(to), row(from), row(from + 1));
}

void write_layer_runs(Document& d, std::uint64_t layer, std::uint64_t first,
                      std::vector<CelRun> runs) {
    std::uint64_t frames = table_frame_count(d);
    if (layer >= d.slot_stride) fail();
    std::uint64_t f = first;
    for (CelRun& run : runs) {
        // Each run gets a new cel of its own, and the cels it overwrites stay in d.cels until a
        // compaction. f carries on across the runs, so from frame 2 lengths 2 and 1 fill frames 2,
        // 3 and then 4.
        std::uint32_t id = append_cel(d, std::move(run.grid));
        for (std::uint64_t i = 0; i < run.length; ++i, ++f) {
            if (f >= frames) fail();
            d.cel_slots[slot_index(d, layer, f)] = id;
        }
    }
}

bool insert_frame_slots(Document& d, std::uint64_t f, std::vector<NewFrameCel> entries) {
    std::uint64_t frames = table_frame_count(d);
    if (f > frames || entries.size() != d.slot_stride) return false;
    // All entries are judged before anything is appended, so a refusal leaves the document
    // unchanged. Frame 0 has no previous frame, a position after the last frame has no next one,
    // and an empty table has neither.
    for (std::size_t layer = 0; layer < entries.size(); ++layer) {
        NewFrameCelKind kind = entries[layer].kind;
        if (f == 0 && kind == NewFrameCelKind::WithPrevious) return false;
        if (frames == 0 && kind != NewFrameCelKind::New) return false;
        if (f == frames && frames > 0 && kind == NewFrameCelKind::WithNext) return false;
        // A new cel between two frames of one block would cut it in two.
        if (f > 0 && f < frames && kind == NewFrameCelKind::New &&
            slot(d, layer, f - 1) == slot(d, layer, f)) {
            return false;
        }
    }
    // The new row is built before it goes in, while slot f still belongs to the frame at the
    // insertion point. Taking over a neighbour's id is what makes its block grow.
    std::vector<std::uint32_t> row;
    row.reserve(entries.size());
    for (std::size_t layer = 0; layer < entries.size(); ++layer) {
        switch (entries[layer].kind) {
            case NewFrameCelKind::New: row.push_back(append_cel(d, std::move(entries[layer].grid))); break;
            case NewFrameCelKind::WithPrevious: row.push_back(slot(d, layer, f - 1)); break;
            case NewFrameCelKind::WithNext: row.push_back(slot(d, layer, f)); break;
        }
    }
    d.cel_slots.insert(d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride),
                       row.begin(), row.end());
    // A new grid sits at the end of d.cels but may be named early in the slots, so the ids need
    // renumbering.
    compact_cels(d);
    return true;
}

// Takes a row out and returns it as entries that insert_frame_slots accepts at the same f. A frame
// inside a block is recorded as WithPrevious, because that side is tested first.
std::optional<std::vector<NewFrameCel>> remove_frame_slots(Document& d, std::uint64_t f) {
    if (d.slot_stride != 0 && f > std::numeric_limits<std::uint64_t>::max() / d.slot_stride) {
        return std::nullopt;
    }
    if (f * d.slot_stride >= d.cel_slots.size()) return std::nullopt;
    std::uint64_t frames = table_frame_count(d);
    std::vector<NewFrameCel> entries;
    entries.reserve(d.slot_stride);
    for (std::uint64_t layer = 0; layer < d.slot_stride; ++layer) {
        std::uint32_t id = slot(d, layer, f);
        if (f > 0 && slot(d, layer, f - 1) == id) {
            entries.push_back(NewFrameCel::with_previous());
        } else if (f + 1 < frames && slot(d, layer, f + 1) == id) {
            entries.push_back(NewFrameCel::with_next());
        } else {
            if (id >= d.cels.size()) fail();
            // Reached when neither neighbour shows this cel. Under the block rule no other slot
            // names it, so its grid can be moved out and the compaction drops what is left.
            entries.push_back(NewFrameCel::fresh(std::move(d.cels[id])));
        }
    }
    auto row = d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride);
    d.cel_slots.erase(row, row + static_cast<std::ptrdiff_t>(d.slot_stride));
    compact_cels(d);
    return entries;
}

bool insert_layer_slots(Document& d, std::uint64_t l, std::vector<CelRun> runs) {
    std::uint64_t frames = table_frame_count(d);
    if (d.slot_stride == 0 || frames == 0 || l > d.slot_stride || runs.empty()) return false;
    auto total = total_length(runs);
    // The runs must cover every frame exactly, or the new column would have gaps or run over.
    if (!total || *total != frames) return false;
    std::vector<std::uint32_t> column;
    column.reserve(frames);
    for (CelRun& run : runs) {
        std::uint32_t id = append_cel(d, std::move(run.grid));
        column.insert(column.end(), run.length, id);
    }
    std::vector<std::uint32_t> slots;
    slots.reserve(d.cel_slots.size() + frames);
    // Each row is copied with one slot put in at l: at stride 2 and l = 1, row a b becomes a x b.
    // l may equal the stride, which adds the layer at the end.
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto row = d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride);
        slots.insert(slots.end(), row, row + static_cast<std::ptrdiff_t>(l));
        slots.push_back(column[f]);
        slots.insert(slots.end(), row + static_cast<std::ptrdiff_t>(l),
                     row + static_cast<std::ptrdiff_t>(d.slot_stride));
    }
    d.cel_slots = std::move(slots);
    // Raised only now, as the row offsets above are counted with the old stride.
    d.slot_stride += 1;
    compact_cels(d);
    return true;
}

std::optional<std::vector<CelRun>> remove_layer_slots(Document& d, std::uint64_t l) {
    // The only layer cannot be removed. Needing at least one full row also keeps frames - 1 below
    // from wrapping.
    if (d.slot_stride == 0 || d.cel_slots.size() < d.slot_stride || l >= d.slot_stride ||
        d.slot_stride == 1) {
        return std::nullopt;
    }
    std::uint64_t frames = table_frame_count(d);
    // Recorded with the ids from before the compaction, which are the indexes that take_runs looks
    // up in the released cels.
    std::vector<RunPair> recorded = layer_runs(d, l, 0, frames - 1);
    std::vector<std::uint32_t> slots;
    slots.reserve(d.cel_slots.size() - frames);
    for (std::size_t i = 0; i < d.cel_slots.size(); ++i) {
        if (i % d.slot_stride != l) slots.push_back(d.cel_slots[i]);
    }
    d.cel_slots = std::move(slots);
    d.slot_stride -= 1;
    ReleasedCels released = compact_cels(d);
    auto runs = take_runs(released, recorded);
    // Under the block rule the layer's cels are its own, so all come back.
    if (!runs) fail();
    return runs;
}

// Moves the row, then walks each layer to mend blocks the move has cut. With ids 0 0 1, moving
// frame 2 to 1 gives 0 1 0; the last 0 is a second block and gets a copy, so the result is 0 1 2.
void move_frame_slots(Document& d, std::uint64_t from, std::uint64_t to) {
    rotate_frame_rows(d, from, to);
    std::uint64_t frames = table_frame_count(d);
    std::vector<bool> seen(d.cels.size(), false);
    for (std::uint64_t layer = 0; layer < d.slot_stride; ++layer) {
        std::uint32_t before = 0;  // the id as it was before this repair
        std::uint32_t given = 0;
        for (std::uint64_t f = 0; f < frames; ++f) {
            std::size_t at = slot_index(d, layer, f);
            std::uint32_t id = d.cel_slots[at];
            if (f == 0 || id != before) {
                if (id >= seen.size()) fail();
                if (!seen[id]) {
                    seen[id] = true;
                    given = id;
                } else {
                    // The move cut this cel's block: the later part gets a copy
                    // that shares the cells.
                    Grid copy = d.cels[id];
                    given = append_cel(d, std::move(copy));
                }
            }
            // The comparison needs the id as it was read, not the one written. After a copy the
            // next slots of that part still carry the old id and must take the same new one.
            before = id;
            d.cel_slots[at] = given;
        }
    }
    compact_cels(d);
}

bool restore_frame_move(Document& d, std::uint64_t from, std::uint64_t to,
                        std::vector<LayerRuns> runs) {
    std::uint64_t frames = table_frame_count(d);
    std::uint64_t lo = std::min(from, to);
    std::uint64_t hi = std::max(from, to);
    if (d.slot_stride == 0 || hi >= frames) return false;
    // Strictly rising layers rule out a layer given twice. Each entry must start at or before lo,
    // reach at least hi and stay inside the table.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const LayerRuns& entry = runs[i];
        if (i > 0 && entry.layer <= runs[i - 1].layer) return false;
        if (entry.layer >= d.slot_stride || entry.first > lo) return false;
        auto total = total_length(entry.runs);
        if (!total || entry.runs.empty()) return false;
        if (*total > frames - entry.first) return false;
        // Each run is at least one frame long and there is at least one, so the subtraction cannot
        // wrap.
        if (entry.first + *total - 1 < hi) return false;
    }
    // Worked on a copy of the table (grid records only, no cells), so that a
    // list that would leave a block cut in two is refused with nothing changed.
    Document scratch;
    scratch.cel_slots = d.cel_slots;
    scratch.cels = d.cels;
    scratch.slot_stride = d.slot_stride;
    // The rows are rotated first because the runs describe the layers after the move back. from
    // and to are those of the move back: undoing a move from 1 to 3 takes 3 and 1.
    rotate_frame_rows(scratch, from, to);
    for (LayerRuns& entry : runs) {
        write_layer_runs(scratch, entry.layer, entry.first, std::move(entry.runs));
    }
    // Overwritten cels have to go first, since check_blocks refuses cels that no slot names.
    compact_cels(scratch);
    if (!check_blocks(scratch, frames)) return false;
    d.cel_slots = std::move(scratch.cel_slots);
    d.cels = std::move(scratch.cels);
    return true;
}

// Position i receives the column that was at order[i]: order 2 0 1 turns a b c into c a b.
// Positions beyond a shorter order keep their column. The order should name a layer once, as a
// repeated one would show the same cels in two layers.
void permute_layer_slots(Document& d, std::span<const std::uint64_t> order) {
    std::uint64_t frames = table_frame_count(d);
    std::size_t count = std::min<std::size_t>(order.size(), d.slot_stride);
    std::vector<std::uint32_t> copy(d.slot_stride);
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto row = d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride);
        // The row is overwritten in place, so the old values are read from this copy.
        std::copy(row, row + static_cast<std::ptrdiff_t>(d.slot_stride), copy.begin());
        for (std::size_t i = 0; i < count; ++i) {
            if (order[i] >= d.slot_stride) fail();
            row[static_cast<std::ptrdiff_t>(i)] = copy[order[i]];
        }
    }
    compact_cels(d);
}

void move_layer_slots(Document& d, std::uint64_t from, std::uint64_t to) {
    if (d.slot_stride == 0 || from >= d.slot_stride || to >= d.slot_stride) fail();
    std::uint64_t frames = table_frame_count(d);
    for (std::uint64_t f = 0; f < frames; ++f) {
        auto row = d.cel_slots.begin() + static_cast<std::ptrdiff_t>(f * d.slot_stride);
        auto at = [&](std::uint64_t i) { return row + static_cast<std::ptrdiff_t>(i); };
        if (from < to) std::rotate(at(from), at(from + 1), at(to + 1));
        else if (to < from) std::rotate(at(to), at(from), at(from + 1));
    }
    // Swapping columns changes which cel the slots name first, even though no block changes.
    compact_cels(d);
}

std::optional<std::vector<CelRun>> take_runs(ReleasedCels& released, std::span<const RunPair> runs) {
    // Checked whole first, so that a refusal takes nothing out.
    std::vector<bool> taken(released.size(), false);
    for (const RunPair& run : runs) {
        if (run.cel >= released.size() || !released[run.cel] || taken[run.cel]) return std::nullopt;
        taken[run.cel] = true;
    }
    std::vector<CelRun> out;
    out.reserve(runs.size());
    for (const RunPair& run : runs) {
        out.push_back({std::move(*released[run.cel]), run.length});
        // Emptied so that a later call cannot take the same cel again.
        released[run.cel].reset();
    }
    return out;
}

}  // namespace quillmere::core
