#pragma once
// The frame list, the layer list and what follows a frame edit: tags and
// every layer's settings, exchanged whole.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {

// Moves the entry at from to index to, the entries between shifting by one.
// Both indices must be inside the list.
template <class T>
void move_list_item(std::vector<T>& list, std::size_t from, std::size_t to) {
    if (from >= list.size() || to >= list.size()) text::fail();
    auto at = [&](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from < to) std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from) std::rotate(at(to), at(from), at(from + 1));
}

// Index at most the list's length.
void insert_duration(std::vector<std::uint32_t>& frames, std::size_t index, std::uint32_t duration);
std::uint32_t remove_duration(std::vector<std::uint32_t>& frames, std::size_t index);
void insert_layer_entry(std::vector<Layer>& layers, std::size_t index, Layer layer);
Layer remove_layer_entry(std::vector<Layer>& layers, std::size_t index);

// Puts the list in place of the document's tags and gives the old ones.
std::vector<Tag> swap_tags(Document& document, std::vector<Tag> tags);
// With a list, layer i's settings are exchanged with entry i and the old
// settings come back in layer order; without one nothing changes.
std::optional<std::vector<LayerSettings>> swap_layer_settings(
    std::vector<Layer>& layers, std::optional<std::vector<LayerSettings>> settings);

}  // namespace quillmere::core
