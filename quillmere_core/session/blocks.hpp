#pragma once
// Blocks of a layer (runs of frames that show one shared cel) as the
// timeline moves, stretches, clears, splits, extends and merges them. Each
// change is one SetCelRuns; during a block drag they all join the drag's
// record, so the whole drag is one undo step.
#include <cstdint>
#include <expected>
#include <optional>

#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

struct Block {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    friend bool operator==(const Block&, const Block&) = default;
};

// The block holding the frame; none outside the drawing.
std::optional<Block> block_at(const Document& document, std::uint64_t layer, std::uint64_t frame);
// As block_at, on a plain layer that neither it nor an enclosing group locks.
std::optional<Block> editable_block_at(const Document& document, std::uint64_t layer, std::uint64_t frame);

void begin_block_drag(Session& session);

// Each gives true when the drawing changed.
bool move_block(Session& session, std::uint64_t layer, std::uint64_t frame, std::uint64_t first, bool copy);
bool stretch_block(Session& session, std::uint64_t layer, std::uint64_t frame, std::uint64_t first,
                   std::uint64_t length);
bool clear_block(Session& session, std::uint64_t layer, std::uint64_t frame);
bool make_frame_unique(Session& session, std::uint64_t layer, std::uint64_t frame);
bool split_block(Session& session, std::uint64_t layer, std::uint64_t frame);
std::expected<bool, DocumentError> extend_block(Session& session, std::uint64_t layer, std::uint64_t frame);
bool merge_identical_frames(Session& session, std::uint64_t layer);
// The block's drawing over the new range; frames it leaves get empty cels
// of their own unless copying. Refused unless the new range lies in the
// drawing over empty cels.
bool rewrite_block(Session& session, std::uint64_t layer, Block from, Block to, bool copy);

}  // namespace quillmere::core
