#pragma once
// Edits of the layer tree: move the current layer or group one place up or
// down, drop it with its members at another place and depth, put it into a
// new group, dissolve a group, delete it. Each accepted edit is one undo
// step; a refused one changes nothing but, for grouping, the notice.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// The entry itself or a group enclosing it is locked; the index must be a
// layer's.
bool locked_in_the_way(const Document& document, std::uint64_t index);

// Layers x frames x columns x rows, each product saturating.
std::uint64_t canvas_cells(std::uint64_t layers, std::uint64_t frames, std::uint32_t width,
                           std::uint32_t height);

// The InsertLayer Op of the layer at the index with one empty cel of the
// canvas size per frame; nothing is applied.
Op new_layer_op(const Document& document, std::uint64_t index, Layer layer);

// The (least, greatest) depth the layer may take when dropped at the
// position, a position counting the entries outside the layer's subtree.
std::optional<std::pair<std::uint8_t, std::uint8_t>> drop_depth_range(const Document& document,
                                                                      std::uint64_t layer,
                                                                      std::uint64_t position);

// The current layer's subtree moved to the position at the depth; the
// RearrangeLayers applied, or none when refused or nothing would change.
std::optional<Op> drop_layer_into(Session& session, std::uint64_t position, std::uint8_t depth);
// Past one entry toward the top of the list (up) or the bottom.
std::optional<Op> move_layer_up_down(Session& session, bool up);

// The current layer and its members become the only content of a new open
// group in their place.
std::expected<std::vector<Op>, DocumentError> group_layer(Session& session);
// The current group's members take its place; empty when refused.
std::vector<Op> ungroup_layer(Session& session);
// The current layer with its members; empty when refused.
std::vector<Op> delete_layer(Session& session);

}  // namespace quillmere::core
