#pragma once
// The timeline's edits of frames and layers. Cels, tags, motion keys and
// effect keys are all addressed by frame, so every frame edit carries the
// tag list after the change and, when any key exists, every layer's
// settings with their keys renumbered.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/cel_table.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Raises the too-many-cells notice and gives the refusal when the count is
// past the session's limit; equal is allowed.
std::optional<DocumentError> refuse_past_cell_limit(Session& session, std::uint64_t cells);

// A frame right after the current one, empty or a copy of it; it becomes
// current.
std::expected<void, DocumentError> add_frame(Session& session, bool copy);
// A frame at the position whose cels are copies of the source frame's; a
// block the position falls inside is split first.
void duplicate_frame(Session& session, std::uint64_t position, std::uint64_t source,
                     std::uint32_t duration);
void insert_frame(Session& session, std::uint64_t position, std::uint32_t duration,
                  std::vector<NewFrameCel> cels);
// An empty frame at the position: blocks it falls inside grow, elsewhere
// the new cels are empty.
std::vector<NewFrameCel> new_frame_column(const Document& document, std::uint64_t position);
// The caller brings the current frame back within the frames; the last
// remaining frame stays.
void delete_frame(Session& session, std::uint64_t position);
// To is the index the frame has after the move; both must be frames.
void move_frame(Session& session, std::uint64_t from, std::uint64_t to);

// Where frame index f goes when the frame at from moves to to.
std::uint64_t moved_frame_index(std::uint64_t f, std::uint64_t from, std::uint64_t to);
// Entry k is the old index of the frame that ends at k when the moved
// frames (ascending, no repeats) go as one piece to the destination, an
// index among the frames not moved. None when the timeline asks for a move
// that cannot be: a destination past the frames not moved, or moved frames
// out of order, repeated or past the frames; the caller then moves nothing.
std::optional<std::vector<std::uint64_t>> frame_move_order(std::uint64_t frame_count,
                                                           std::span<const std::uint64_t> moved,
                                                           std::uint64_t destination);
// After frames were moved one by one: runs that shared one cel in the old
// slots share one again.
void relink_moved_blocks(Session& session, std::span<const std::uint32_t> old_slots,
                         std::span<const std::uint64_t> order);

// Tags after a frame edit. A tag whose last frame precedes its first is a
// broken invariant for a move.
std::vector<Tag> tags_after_insert(std::span<const Tag> tags, std::uint64_t position);
std::vector<Tag> tags_after_delete(std::span<const Tag> tags, std::uint64_t position);
std::vector<Tag> tags_after_move(std::span<const Tag> tags, std::uint64_t from, std::uint64_t to);

enum class FrameEditKind : std::uint8_t { Insert, Delete, Move };
struct FrameEdit {
    FrameEditKind kind = FrameEditKind::Insert;
    std::uint64_t at = 0;  // insert and delete position, or the frame moved
    std::uint64_t to = 0;  // move only
};
// Where a key at the frame goes, none when its frame is deleted.
std::optional<std::uint64_t> remap_frame(const FrameEdit& edit, std::uint64_t frame);
// Every layer's settings with motion and effect keys renumbered; none when
// no layer has a key.
std::optional<std::vector<LayerSettings>> settings_after(const Document& document, const FrameEdit& edit);

// A plain layer above the current one; it becomes current.
std::expected<void, DocumentError> add_layer(Session& session);
// Writes the layer's name and flags when the entry differs in them.
void set_layer_entry(Session& session, std::uint64_t index, Layer entry);

}  // namespace quillmere::core
