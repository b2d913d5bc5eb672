/*
 * Edits the frame durations and the layer list by index, and exchanges tags and layer settings
 * with the values handed in. The removals and swaps give back what they displaced, so handing that
 * result to the matching call again restores the former state.
 */
#include "quillmere_core/document/timeline.hpp"

#include <utility>

namespace quillmere::core {

// An index equal to the size appends; remove_duration has no entry to take there and fails
// instead.
void insert_duration(std::vector<std::uint32_t>& frames, std::size_t index, std::uint32_t duration) {
    if (index > frames.size()) text::fail();
    frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(index), duration);
}

std::uint32_t remove_duration(std::vector<std::uint32_t>& frames, std::size_t index) {
    if (index >= frames.size()) text::fail();
    std::uint32_t duration = frames[index];
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(index));
    return duration;
}

void insert_layer_entry(std::vector<Layer>& layers, std::size_t index, Layer layer) {
    if (index > layers.size()) text::fail();
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

Layer remove_layer_entry(std::vector<Layer>& layers, std::size_t index) {
    if (index >= layers.size()) text::fail();
    Layer layer = std::move(layers[index]);
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(index));
    return layer;
}

std::vector<Tag> swap_tags(Document& document, std::vector<Tag> tags) {
    std::swap(document.tags, tags);
    return tags;
}

std::optional<std::vector<LayerSettings>> swap_layer_settings(
    std::vector<Layer>& layers, std::optional<std::vector<LayerSettings>> settings) {
    if (!settings) return std::nullopt;
    // The operations check the length first.
    if (settings->size() != layers.size()) text::fail();
    // Each swap leaves the old settings in the slot the new ones came from, so the same vector
    // serves as the return value.
    for (std::size_t i = 0; i < layers.size(); ++i) std::swap(layers[i].settings, (*settings)[i]);
    return settings;
}

}  // namespace quillmere::core
