#pragma once
// The layer tree carried by the depths of the flat layer list: a group's
// members are the entries right before it with a greater depth.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"

namespace quillmere::core {

// One entry as the tree test sees it.
struct TreePair {
    std::uint8_t depth = 0;
    bool group = false;
    friend bool operator==(const TreePair&, const TreePair&) = default;
};

// One position of a rearranged layer list.
struct LayerPlace {
    std::uint64_t source = 0;  // index of the layer in the present list
    std::uint8_t depth = 0;
    friend bool operator==(const LayerPlace&, const LayerPlace&) = default;
};

std::optional<std::size_t> enclosing_group(const Document& document, std::size_t index);
// Enclosing groups from the outermost in, then the layer itself; the walk
// stops before the stop group.
std::vector<std::size_t> layer_chain(const Document& document, std::size_t layer,
                                     std::optional<std::size_t> stop);
// A plain layer that neither it nor any enclosing group locks.
bool layer_editable(const Document& document, std::size_t layer);

// Visible with every enclosing group visible: taken by the top-down walk.
bool shown_in_tree(const Document& document, std::size_t index);
// The lowest index of the subtree whose root entry is root.
std::size_t subtree_start(const Document& document, std::size_t root);
// Taken by the walk of root's subtree: root always; any other entry of the
// subtree when it and its enclosing groups strictly below root are visible.
bool shown_in_subtree(const Document& document, std::size_t root, std::size_t index);

// The depths describe a tree: read from the top, each entry at most as deep
// as the one above allows and no deeper than eight.
bool layer_tree_ok(std::span<const TreePair> pairs);
std::vector<TreePair> tree_pairs(std::span<const Layer> layers);
std::vector<TreePair> tree_pairs_without(std::span<const Layer> layers, std::size_t index);
std::vector<TreePair> tree_pairs_with(std::span<const Layer> before, std::optional<TreePair> extra,
                                      std::span<const Layer> after);
// Entry i is the layer at the source of pair i with the pair's depth. A
// source named twice is a broken invariant.
std::vector<Layer> arrange_layers(std::vector<Layer> layers, std::span<const LayerPlace> pairs);

}  // namespace quillmere::core
