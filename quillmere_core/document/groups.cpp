/*
 * Reads the layer tree out of a flat list in which a group follows its members, so parents are
 * found by walking towards higher indices and children towards lower ones. Visibility, locking and
 * the chain of ancestors all repeat the one step of enclosing_group until it gives nothing. The
 * tree_pairs functions reduce a list, with an entry left out or added, to the depths and group
 * flags that layer_tree_ok tests, while arrange_layers builds the list in a new order with new
 * depths.
 */
#include "quillmere_core/document/groups.hpp"

#include <algorithm>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {

// The first later entry with a smaller depth is the parent. With depths 1, 2, 1, 0, entry 1
// belongs to entry 2, while entry 0 passes over both and belongs to entry 3.
std::optional<std::size_t> enclosing_group(const Document& d, std::size_t index) {
    if (index >= d.layers.size()) return std::nullopt;
    std::uint8_t depth = d.layers[index].depth;
    if (depth == 0) return std::nullopt;
    for (std::size_t i = index + 1; i < d.layers.size(); ++i) {
        if (d.layers[i].depth < depth) return i;
    }
    return std::nullopt;
}

std::vector<std::size_t> layer_chain(const Document& d, std::size_t layer,
                                     std::optional<std::size_t> stop) {
    std::vector<std::size_t> chain;
    // Groups are met from the inside out, hence the reverse below. A stop that is absent or not an
    // ancestor lets the walk run to the top level.
    for (auto group = enclosing_group(d, layer); group && group != stop;
         group = enclosing_group(d, *group)) {
        chain.push_back(*group);
    }
    std::reverse(chain.begin(), chain.end());
    chain.push_back(layer);
    return chain;
}

bool layer_editable(const Document& d, std::size_t layer) {
    if (layer >= d.layers.size()) return false;
    const Layer& entry = d.layers[layer];
    if (entry.kind != LayerKind::Plain || entry.locked) return false;
    for (auto group = enclosing_group(d, layer); group; group = enclosing_group(d, *group)) {
        if (d.layers[*group].locked) return false;
    }
    return true;
}

bool shown_in_tree(const Document& d, std::size_t index) {
    if (index >= d.layers.size() || !d.layers[index].visible) return false;
    for (auto group = enclosing_group(d, index); group; group = enclosing_group(d, *group)) {
        if (!d.layers[*group].visible) return false;
    }
    return true;
}

std::size_t subtree_start(const Document& d, std::size_t root) {
    if (root >= d.layers.size()) return root;
    std::uint8_t depth = d.layers[root].depth;
    // With depths 0, 1, 2, 0 and root 3 this stops at 1, since entry 0 is no deeper than root.
    std::size_t n = root;
    while (n > 0 && d.layers[n - 1].depth > depth) --n;
    return n;
}

// Unlike in shown_in_tree, neither root's own visible flag nor those of the groups above it count
// here.
bool shown_in_subtree(const Document& d, std::size_t root, std::size_t index) {
    if (root >= d.layers.size() || index > root || index < subtree_start(d, root)) return false;
    if (index == root) return true;
    if (!d.layers[index].visible) return false;
    for (auto group = enclosing_group(d, index); group && *group < root;
         group = enclosing_group(d, *group)) {
        if (!d.layers[*group].visible) return false;
    }
    return true;
}

bool layer_tree_ok(std::span<const TreePair> pairs) {
    // Nothing stands above the last entry, so its depth must be 0. Under a group the limit is one
    // more than the group's depth; under a plain entry it is that entry's own depth.
    unsigned limit = 0;
    for (std::size_t i = pairs.size(); i-- > 0;) {
        const TreePair& p = pairs[i];
        if (p.depth > limit || p.depth > max_layer_depth) return false;
        limit = p.depth + (p.group ? 1u : 0u);
    }
    return true;
}

std::vector<TreePair> tree_pairs(std::span<const Layer> layers) {
    std::vector<TreePair> out;
    out.reserve(layers.size());
    for (const Layer& l : layers) out.push_back({l.depth, is_group(l.kind)});
    return out;
}

std::vector<TreePair> tree_pairs_without(std::span<const Layer> layers, std::size_t index) {
    std::vector<TreePair> out;
    out.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (i != index) out.push_back({layers[i].depth, is_group(layers[i].kind)});
    }
    return out;
}

std::vector<TreePair> tree_pairs_with(std::span<const Layer> before, std::optional<TreePair> extra,
                                      std::span<const Layer> after) {
    std::vector<TreePair> out = tree_pairs(before);
    if (extra) out.push_back(*extra);
    for (const TreePair& p : tree_pairs(after)) out.push_back(p);
    return out;
}

std::vector<Layer> arrange_layers(std::vector<Layer> layers, std::span<const LayerPlace> pairs) {
    std::vector<bool> taken(layers.size(), false);
    std::vector<Layer> out;
    out.reserve(pairs.size());
    for (const LayerPlace& p : pairs) {
        // A permutation takes each once.
        if (p.source >= layers.size() || taken[p.source]) text::fail();
        // The layer is moved out next, so a second take would read an emptied one.
        taken[p.source] = true;
        Layer layer = std::move(layers[p.source]);
        layer.depth = p.depth;
        out.push_back(std::move(layer));
    }
    return out;
}

}  // namespace quillmere::core
