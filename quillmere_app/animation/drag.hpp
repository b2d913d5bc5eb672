#pragma once
// Drag and drop on the timeline: the four payloads the toolkit's slot
// carries (picked frames, a layer, a block of cels, a key), the feedback
// drawn while they travel, and the drops carried out through the Session.
// Frames, layers and moved blocks change on release; a stretch and a key
// drag change live, each drag one undo step.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

// Every payload carries the Session's change count of the moment it was
// made; a different present count makes it stale.
struct FramesDrag {
    std::vector<std::uint64_t> frames;  // sorted
    std::uint64_t change_count = 0;
    friend bool operator==(const FramesDrag&, const FramesDrag&) = default;
};
struct LayerDrag {
    std::uint64_t layer = 0;
    std::uint64_t change_count = 0;
    friend bool operator==(const LayerDrag&, const LayerDrag&) = default;
};
inline constexpr std::uint8_t block_stretch = 0;
inline constexpr std::uint8_t block_move = 1;
inline constexpr std::uint8_t start_edge = 0;
inline constexpr std::uint8_t end_edge = 1;
struct BlockDrag {
    std::uint8_t mode = block_move;
    std::uint8_t edge = end_edge;  // stretch only
    std::uint64_t layer = 0;
    // Stretch: the frame at the opposite end, which stays. Move: the grab
    // offset inside the block.
    std::uint64_t anchor = 0;
    std::uint64_t change_count = 0;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    friend bool operator==(const BlockDrag&, const BlockDrag&) = default;
};
inline constexpr std::uint8_t motion_key_drag = 0;
inline constexpr std::uint8_t effect_key_drag = 1;
struct KeyDrag {
    std::uint8_t kind = motion_key_drag;
    std::uint8_t property = 0;
    std::uint64_t effect = 0;
    std::uint64_t parameter = 0;
    std::uint64_t layer = 0;
    std::uint64_t frame = 0;  // where the key sits now
    std::uint64_t change_count = 0;
    friend bool operator==(const KeyDrag&, const KeyDrag&) = default;
};
using TimelinePayload = std::variant<FramesDrag, LayerDrag, BlockDrag, KeyDrag>;

std::uint64_t payload_change_count(const TimelinePayload& payload);
bool is_stale(const TimelinePayload& payload, const core::Session& session);

// The toolkit's drag-and-drop slot: one payload at a time, emptied when the
// pointer button that started the drag is released.
std::optional<TimelinePayload> drag_payload();
void set_drag_payload(const TimelinePayload& payload);
void clear_drag_payload();

// The payload as bytes and back; none for bytes that are not one.
std::vector<std::uint64_t> encode_payload(const TimelinePayload& payload);
std::optional<TimelinePayload> decode_payload(std::span<const std::uint64_t> words);

// The per-frame step after the sheet is painted.
void grid_drags(ui::Painter& painter, const GridLayout& layout, core::Session& session, TimelineState& state);

// The frame under a pointer x: floor((x - origin.x - 266) / W) in 0 .. F - 1.
std::uint64_t frame_under(const GridLayout& layout, float x);
// The gap between columns nearest to x, halves away from zero, in 0 .. F.
std::uint64_t frame_gap(const GridLayout& layout, float x);
// The index the dragged frames start at when dropped at the gap.
std::uint64_t drop_destination(std::span<const std::uint64_t> frames, std::uint64_t gap);
// The dragged frames are one run and the gap leaves them where they are.
bool drop_in_place(std::span<const std::uint64_t> frames, std::uint64_t gap);

// Drops the frames at the gap as one undo step.
void frame_range_edit(core::Session& session, TimelineState& state, std::vector<std::uint64_t> frames,
                      std::uint64_t gap);

// The gap of the flat layer list nearest to the pointer height, and the
// height of its line.
std::pair<std::uint64_t, float> layer_drop_gap(const GridLayout& layout, std::span<const core::Layer> layers,
                                               float y);
struct LayerDropTarget {
    std::uint64_t gap = 0;  // counted without the dragged subtree
    std::uint8_t depth = 0;
    friend bool operator==(const LayerDropTarget&, const LayerDropTarget&) = default;
};
std::optional<LayerDropTarget> layer_drop_target(const core::Session& session, std::uint64_t layer,
                                                 std::uint64_t gap, std::uint8_t depth);
// The depth a pointer x asks for over a layer drag.
std::uint8_t drop_depth_at(float x, float left);
void drop_layer(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t gap,
                std::uint8_t depth);

// Where a dragged effect key would land: never past or onto a neighbour.
std::optional<std::uint64_t> key_drag_frame(std::span<const core::ParamKey> keys, std::uint64_t frame,
                                            std::uint64_t target, std::uint64_t last);

// Moving a block: the new start for a pointer frame, and whether the Session
// would take the move or the copy there.
std::uint64_t moved_block_start(std::uint64_t pointer_frame, std::uint64_t anchor, std::uint64_t frame_count,
                                std::uint64_t length);
bool block_move_allowed(const core::Document& document, std::uint64_t layer, std::uint64_t start,
                        std::uint64_t length, std::uint64_t new_start, bool copy);
// The (start, length) a stretch reaches for the pointer frame; none when the
// anchor frame has no block.
std::optional<std::pair<std::uint64_t, std::uint64_t>> stretched_block(const core::Document& document,
                                                                       std::uint64_t layer, std::uint8_t edge,
                                                                       std::uint64_t anchor,
                                                                       std::uint64_t pointer_frame);
// The cel of the slot exists and holds no filled cell.
bool empty_cel_at(const core::Document& document, std::uint64_t layer, std::uint64_t frame);

// Vertical auto-scroll of a layer drag between top and bottom.
void drag_autoscroll(float y, float top, float bottom);

}  // namespace quillmere::app
