/*
 * Builds small layer lists and checks how nesting is judged, walked and edited. The layers lie
 * bottom first in one flat list, so a group stands after its members and the tree is carried by
 * each layer's depth and kind alone. The cases give such entries to one builder, or bare depth and
 * group pairs straight to the validity check, and compare the answers with indices and pairs
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "quillmere_core/document/groups.hpp"
#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

struct Entry {
    std::uint8_t depth;
    LayerKind kind;
    bool visible = true;
    bool locked = false;
};

// Entry i becomes layer i, so the indices in the tests can be read straight off the braces. Each
// layer gets a one-letter block, "A" for the lowest.
Document tree(std::vector<Entry> entries) {
    std::vector<std::string> layers;
    for (std::size_t i = 0; i < entries.size(); ++i) layers.push_back(std::string(1, char('A' + i)));
    Document d = fixtures::doc_from_blocks(layers);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        d.layers[i].depth = entries[i].depth;
        d.layers[i].kind = entries[i].kind;
        d.layers[i].visible = entries[i].visible;
        d.layers[i].locked = entries[i].locked;
    }
    return d;
}

constexpr LayerKind plain = LayerKind::Plain;
constexpr LayerKind group = LayerKind::OpenGroup;

TEST(LayerTree, DepthsDescribeATree) {
    struct Case {
        std::vector<TreePair> pairs;
        bool ok;
    };
    const Case cases[] = {
        {{}, true},
        {{{1, false}, {1, false}, {0, true}}, true},
        {{{1, false}, {0, false}}, false},  // the entry above is not a group
        {{{0, false}, {1, false}}, false},  // the top entry nested
        {{{2, false}, {0, true}}, false},   // two levels under one group
        {{{2, false}, {1, true}, {0, true}}, true},
        {{{9, false}, {8, true}, {7, true}, {6, true}, {5, true}, {4, true}, {3, true}, {2, true}, {1, true}, {0, true}},
         false},  // deeper than eight
    };
    // The ten-pair case nests correctly at every step, so the depth limit alone must turn it down.
    for (const Case& c : cases) EXPECT_EQ(layer_tree_ok(c.pairs), c.ok) << c.pairs.size();
}

TEST(LayerTree, ChainsWalkOutwardToTheStop) {
    // Bottom first: a layer three groups deep, then its groups.
    Document d = tree({{3, plain}, {2, group}, {1, group}, {0, group}, {0, plain}});
    EXPECT_EQ(enclosing_group(d, 0), 1u);
    EXPECT_EQ(enclosing_group(d, 1), 2u);
    EXPECT_EQ(enclosing_group(d, 3), std::nullopt);
    EXPECT_EQ(layer_chain(d, 0, std::nullopt), (std::vector<std::size_t>{3, 2, 1, 0}));
    // The stop is itself left out: {3, 2, 1, 0} cut at 2 leaves {1, 0}.
    EXPECT_EQ(layer_chain(d, 0, std::size_t{2}), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(layer_chain(d, 4, std::nullopt), (std::vector<std::size_t>{4}));
    EXPECT_EQ(layer_chain(d, 2, std::nullopt), (std::vector<std::size_t>{3, 2}));
}

TEST(LayerTree, LocksReachDownAndVisibilityHidesSubtrees) {
    Document d = tree({{1, plain}, {1, plain, false}, {0, group, true, true}, {0, plain, false}});
    EXPECT_FALSE(layer_editable(d, 0));  // its group is locked
    EXPECT_FALSE(layer_editable(d, 2));  // a group is never drawn on
    EXPECT_TRUE(layer_editable(d, 3));   // hidden but unlocked
    EXPECT_FALSE(layer_editable(d, 9));

    Document hidden = tree({{1, plain}, {1, plain}, {0, group, false}});
    // The member's own flag is still true here; the hidden group is what hides it.
    EXPECT_FALSE(shown_in_tree(hidden, 0));
    hidden.layers[2].visible = true;
    EXPECT_TRUE(shown_in_tree(hidden, 0));

    // Composing the group alone: the root always, hidden members not.
    Document sub = tree({{1, plain}, {1, plain, false}, {0, group, false}, {0, plain}});
    EXPECT_EQ(subtree_start(sub, 2), 0u);
    EXPECT_EQ(subtree_start(sub, 3), 3u);
    EXPECT_TRUE(shown_in_subtree(sub, 2, 2));
    EXPECT_TRUE(shown_in_subtree(sub, 2, 0));
    EXPECT_FALSE(shown_in_subtree(sub, 2, 1));
    // Layer 3 is visible but lies outside the range 0 to 2 that the group covers.
    EXPECT_FALSE(shown_in_subtree(sub, 2, 3));
}

TEST(LayerTree, PairsAroundAnInsertionOrRemoval) {
    Document d = tree({{1, plain}, {0, group}});
    EXPECT_EQ(tree_pairs_without(d.layers, 0), (std::vector<TreePair>{{0, true}}));
    std::span<const Layer> all = d.layers;
    // The new pair goes between the layers below it and those above, here at index 1 under the
    // group.
    EXPECT_EQ(tree_pairs_with(all.first(1), TreePair{1, false}, all.subspan(1)),
              (std::vector<TreePair>{{1, false}, {1, false}, {0, true}}));
    // Each place names a source index and its new depth, bottom first: the group moves to the
    // bottom and its former member ends above it at depth 0.
    std::vector<Layer> arranged = arrange_layers(d.layers, std::vector<LayerPlace>{{1, 0}, {0, 0}});
    EXPECT_EQ(arranged[0].kind, group);
    EXPECT_EQ(arranged[1].depth, 0);
}

}  // namespace
}  // namespace quillmere::core
