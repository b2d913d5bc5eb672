#pragma once
// The cel table: which cel each layer shows in each frame. A cel is shared
// only by one block (one run of consecutive frames of one layer), and every
// change leaves the cels numbered in the order the slots first name them.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_core/document.hpp"

namespace quillmere::core {

// A grid shown by a run of consecutive frames as one cel.
struct CelRun {
    Grid grid;
    std::uint64_t length = 0;
};

// The runs of one layer laid one after the other from a first frame on.
struct LayerRuns {
    std::vector<CelRun> runs;
    std::uint64_t layer = 0;
    std::uint64_t first = 0;
};

// What one layer shows in a frame being inserted.
enum class NewFrameCelKind : std::uint8_t {
    New,           // the grid becomes a cel of its own
    WithPrevious,  // the cel of the frame before grows by one frame
    WithNext,      // the cel of the frame at the insertion point grows by one frame
};
struct NewFrameCel {
    NewFrameCelKind kind = NewFrameCelKind::New;
    Grid grid;  // New only

    static NewFrameCel fresh(Grid grid) { return {NewFrameCelKind::New, std::move(grid)}; }
    static NewFrameCel with_previous() { return {NewFrameCelKind::WithPrevious, Grid{}}; }
    static NewFrameCel with_next() { return {NewFrameCelKind::WithNext, Grid{}}; }
};

// One maximal run of equal cel ids in a layer.
struct RunPair {
    std::uint64_t length = 0;
    std::uint32_t cel = 0;
    friend bool operator==(const RunPair&, const RunPair&) = default;
};

// Cels handed back by a compaction, at the ids they had; the used ones are
// empty.
using ReleasedCels = std::vector<std::optional<Grid>>;

// The frames the runs cover one after the other; none when a run is empty
// or the sum does not fit.
std::optional<std::uint64_t> total_length(std::span<const CelRun> runs);

// Frames in the table: its slots divided by the stride (0 without layers).
std::uint64_t table_frame_count(const Document& document);
// The cel id of a slot, or none outside the table.
std::optional<std::uint32_t> slot_cel(const Document& document, std::uint64_t layer,
                                      std::uint64_t frame);

// Queries.
std::pair<std::uint64_t, std::uint64_t> block_span(const Document& document, std::uint64_t layer,
                                                   std::uint64_t f, std::uint64_t g);
std::vector<RunPair> layer_runs(const Document& document, std::uint64_t layer,
                                std::uint64_t first, std::uint64_t last);
std::optional<std::vector<CelRun>> block_cels(const Document& document, std::uint64_t layer,
                                              std::uint64_t first, std::uint64_t last);
std::vector<LayerRuns> blocks_across(const Document& document, std::uint64_t lo,
                                     std::uint64_t hi);
// CelCount or BadBlocks when the block rule does not hold.
std::expected<void, DocumentError> check_blocks(const Document& document,
                                                std::uint64_t frame_count);
// The slots name the cels 0, 1, 2, ... in order of first appearance and name
// every cel.
bool cels_compacted(const Document& document);

// Changes. Each refuses whole, leaving the table as it was.
bool insert_frame_slots(Document& document, std::uint64_t f, std::vector<NewFrameCel> entries);
std::optional<std::vector<NewFrameCel>> remove_frame_slots(Document& document, std::uint64_t f);
bool insert_layer_slots(Document& document, std::uint64_t l, std::vector<CelRun> runs);
std::optional<std::vector<CelRun>> remove_layer_slots(Document& document, std::uint64_t l);
void move_frame_slots(Document& document, std::uint64_t from, std::uint64_t to);
// The undo of move_frame_slots; refused as well when the runs would leave a
// cel shown by two runs.
bool restore_frame_move(Document& document, std::uint64_t from, std::uint64_t to,
                        std::vector<LayerRuns> runs);
void permute_layer_slots(Document& document, std::span<const std::uint64_t> order);
// Moves layer from's column of slots to position to in every frame.
void move_layer_slots(Document& document, std::uint64_t from, std::uint64_t to);
ReleasedCels compact_cels(Document& document);

// Steps inside the changes above; they leave the table uncompacted.
void write_layer_runs(Document& document, std::uint64_t layer, std::uint64_t first,
                      std::vector<CelRun> runs);
void rotate_frame_rows(Document& document, std::uint64_t from, std::uint64_t to);

// The cels of recorded runs taken out of a compaction's leftovers, or none
// when an id is missing or taken twice.
std::optional<std::vector<CelRun>> take_runs(ReleasedCels& released, std::span<const RunPair> runs);

}  // namespace quillmere::core
