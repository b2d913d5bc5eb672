/*
 * Checks the layer operations that work on groups: moving, dropping, grouping, ungrouping and
 * deleting. Layers form a flat list, bottom first, in which a group's entry comes after its
 * members and each member lies one level deeper than its group. tree_session builds such a list,
 * an operation runs on the current layer or on a given index, and tree_of turns the result into a
 * short string. Accepted operations are mostly checked for one undo step that restores the
 * document exactly, refused ones for an unchanged document and an empty undo list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

using namespace fixtures;

// One layer of a test tree, listed bottom first. {plain, 1}, {open, 0} is an open group at index 1
// holding the plain layer at index 0. A third value of true locks the entry.
struct Entry {
    LayerKind kind = LayerKind::Plain;
    std::uint8_t depth = 0;
    bool locked = false;
};

constexpr LayerKind plain = LayerKind::Plain;
constexpr LayerKind open = LayerKind::OpenGroup;
constexpr LayerKind closed = LayerKind::ClosedGroup;

// One frame; each layer has its own marked cel and is named by its index.
Session tree_session(const std::vector<Entry>& entries, std::uint64_t current) {
    std::vector<std::string> blocks;
    // Gives each layer its own letter, A for index 0, B for index 1, so that cels that end up on
    // the wrong layer make same_document fail.
    for (std::size_t i = 0; i < entries.size(); ++i) blocks.push_back(std::string(1, static_cast<char>('A' + i)));
    Document d = doc_from_blocks(blocks);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        d.layers[i].kind = entries[i].kind;
        d.layers[i].depth = entries[i].depth;
        d.layers[i].locked = entries[i].locked;
    }
    // Kind, depth and lock were written straight into the layers, without any op to check them.
    // This catches a badly nested test tree before a test relies on it.
    EXPECT_TRUE(validate_document(d));
    Session s = new_session(std::move(d));
    s.current_layer = current;
    return s;
}

// The layer names (L0, L1, ...) with their depths, bottom first.
std::string tree_of(const Document& d) {
    // Names stay with their layers when the indices change, so the string shows which layer went
    // where. "L1:1 L0:1 L2:0" means L0 now lies above L1, both inside group L2.
    std::string out;
    for (const Layer& layer : d.layers) {
        if (!out.empty()) out += ' ';
        out += layer.name + ':' + std::to_string(layer.depth);
    }
    return out;
}

// A move of the layer at index current, up or down. current_after is where that same layer ends
// up, and it has no meaning for a refused move.
struct StepCase {
    std::string name;
    std::vector<Entry> entries;
    std::uint64_t current;
    bool up;
    std::string after;  // empty: refused
    std::uint64_t current_after = 0;
};

TEST(SessionGroups, MoveUpAndDownPassOneEntry) {
    const std::vector<StepCase> cases = {
        {"leaves the group above it", {{plain, 1}, {open, 0}}, 0, true, "L1:0 L0:0", 1},
        {"enters an open group as its last member",
         {{plain, 0}, {plain, 1}, {open, 0}},
         0,
         true,
         "L1:1 L0:1 L2:0",
         1},
        {"a closed group cannot be entered", {{plain, 0}, {plain, 1}, {closed, 0}}, 0, true, ""},
        {"up at the top", {{plain, 0}, {plain, 0}}, 1, true, ""},
        {"down at the bottom", {{plain, 0}, {plain, 0}}, 0, false, ""},
        {"a group moves down with its members",
         {{plain, 0}, {plain, 1}, {open, 0}},
         2,
         false,
         "L1:1 L2:0 L0:0",
         1},
        {"down into the open group below", {{plain, 1}, {open, 0}, {plain, 0}}, 2, false, "L0:1 L2:1 L1:0", 1},
        {"locked", {{plain, 0}, {plain, 0, true}, {plain, 0}}, 1, true, ""},
        {"its group locked", {{plain, 0}, {plain, 1}, {open, 0, true}, {plain, 0}}, 1, false, ""},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = tree_session(c.entries, c.current);
        const Document before = clone_document(s.document);
        const auto op = move_layer_up_down(s, c.up);
        // A refused move must leave nothing behind. There is no step to undo either, so the rest
        // of the loop is skipped.
        if (c.after.empty()) {
            EXPECT_FALSE(op);
            EXPECT_TRUE(same_document(s.document, before));
            EXPECT_TRUE(s.undo.empty());
            continue;
        }
        ASSERT_TRUE(op);
        EXPECT_EQ(tree_of(s.document), c.after);
        // The selection follows the moved entry. When the group L2 passes below L0, the list
        // becomes L1 L2 L0 and the group's own entry is at index 1.
        EXPECT_EQ(s.current_layer, c.current_after);
        ASSERT_EQ(s.undo.size(), 1U);
        ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
        EXPECT_TRUE(same_document(s.document, before));
    }
}

TEST(SessionGroups, DepthRangeAtADrop) {
    // G holds M, whose deepest member is three below G.
    Session s = tree_session({{plain, 3}, {open, 2}, {open, 1}, {open, 0}, {plain, 0}}, 3);
    // Above the last entry: nothing to enter, the least depth is L4's.
    EXPECT_EQ(drop_depth_range(s.document, 3, 1), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
    // Gaps are counted with the dragged subtree taken out. Layer 3 takes indices 0 to 3 with it
    // and leaves only L4, so gaps 0 and 1 exist and 2 does not. The next line asks for a layer
    // that is not there.
    EXPECT_FALSE(drop_depth_range(s.document, 3, 2));
    EXPECT_FALSE(drop_depth_range(s.document, 9, 0));

    // Room: a group whose member lies 3 below may go no deeper than 5.
    Session deep = tree_session({{plain, 0}, {plain, 3}, {open, 2}, {open, 1}, {open, 0}, {open, 6}, {open, 5},
                                 {open, 4}, {open, 3}, {open, 2}, {open, 1}, {open, 0}},
                                4);
    // Dropped at the start, before L0 of depth 0: the reach is 0.
    EXPECT_EQ(drop_depth_range(deep.document, 4, 0), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
    // Between L0 and the opened chain: L5 is an open group at 6, so 7; room 5.
    EXPECT_EQ(drop_depth_range(deep.document, 4, 1), (std::pair<std::uint8_t, std::uint8_t>{0, 5}));
}

TEST(SessionGroups, DropAtItsOwnPlaceChangesNothing) {
    Session s = tree_session({{plain, 0}, {plain, 0}, {plain, 0}}, 1);
    // With L1 taken out, L0 and L2 remain, and gap 1 between them is where L1 came from. A drop
    // there at the same depth must not add an undo step.
    EXPECT_FALSE(drop_layer_into(s, 1, 0));
    EXPECT_FALSE(drop_layer_into(s, 1, 1));  // outside the range
    EXPECT_TRUE(s.undo.empty());
    ASSERT_TRUE(drop_layer_into(s, 0, 0));
    EXPECT_EQ(tree_of(s.document), "L1:0 L0:0 L2:0");
    EXPECT_EQ(s.current_layer, 0U);
}

TEST(SessionGroups, GroupPutsTheSubtreeIntoANewGroup) {
    // The group being wrapped is locked, and grouping it is still allowed, unlike moving,
    // ungrouping or deleting.
    Session s = tree_session({{plain, 1}, {open, 0, true}, {plain, 0}}, 1);
    const Document before = clone_document(s.document);
    const auto ops = group_layer(s);
    ASSERT_TRUE(ops);
    // Two ops do the work, yet they have to land in one undo step. The subtree sinks one level,
    // and the new open group is placed directly above it and becomes the current layer.
    EXPECT_EQ(ops->size(), 2U);
    EXPECT_EQ(tree_of(s.document), "L0:2 L1:1 Group 4:0 L2:0");
    EXPECT_EQ(s.document.layers[2].kind, open);
    EXPECT_EQ(s.current_layer, 2U);
    ASSERT_EQ(s.undo.size(), 1U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));
}

TEST(SessionGroups, GroupRefusals) {
    // A member at depth 8 would pass the deepest level; at 7 it may.
    std::vector<Entry> chain;
    // Builds nine entries from depth 8 down to 0, each one inside the next.
    for (int depth = 8; depth >= 0; --depth) chain.push_back({depth == 8 ? plain : open, static_cast<std::uint8_t>(depth)});
    Session deep = tree_session(chain, 1);  // the group at 7 holding the layer at 8
    // Grouping would push the member from depth 8 to 9. This refusal comes back as an error only,
    // whereas the cell limit further down also leaves a notice in the session.
    EXPECT_EQ(group_layer(deep).error(), DocumentError(DocumentErrorKind::BadGroups));
    EXPECT_FALSE(deep.notice);
    Session seven = tree_session({{plain, 7}, {open, 6}, {open, 5}, {open, 4}, {open, 3}, {open, 2}, {open, 1}, {open, 0}}, 0);
    ASSERT_TRUE(group_layer(seven));
    EXPECT_EQ(seven.document.layers[0].depth, 8);

    // (3 + 1) layers x 1 frame x 3 x 2 cells = 24: allowed at 24, not at 23.
    Session at = tree_session({{plain, 0}, {plain, 0}, {plain, 0}}, 0);
    at.cell_limit = 24;
    EXPECT_TRUE(group_layer(at));
    Session past = tree_session({{plain, 0}, {plain, 0}, {plain, 0}}, 0);
    past.cell_limit = 23;
    const Document before = clone_document(past.document);
    // The error carries the cells needed and then the limit, and the notice repeats both numbers.
    EXPECT_EQ(group_layer(past).error(), DocumentError::too_many_cells(24, 23));
    EXPECT_TRUE(same_document(past.document, before));
    EXPECT_TRUE(past.undo.empty());
    ASSERT_TRUE(past.notice);
    EXPECT_EQ(past.notice->kind, NoticeKind::TooManyCells);
    EXPECT_EQ(past.notice->cells, 24U);
    EXPECT_EQ(past.notice->limit, 23U);
}

TEST(SessionGroups, UngroupLowersTheMembers) {
    Session s = tree_session({{plain, 2}, {open, 1}, {plain, 1}, {open, 0}, {plain, 0}}, 3);
    const Document before = clone_document(s.document);
    // Two ops in one undo step: the entry of L3 goes, and its members, including the nested group
    // L1 with L0, rise by one level.
    ASSERT_EQ(ungroup_layer(s).size(), 2U);
    EXPECT_EQ(tree_of(s.document), "L0:1 L1:0 L2:0 L4:0");
    // The group's entry was at index 3. The selection moves to L2, its former topmost member,
    // which is now at index 2.
    EXPECT_EQ(s.current_layer, 2U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));

    // An empty group may be ungrouped too. Only its entry disappears, and the selection falls to
    // the layer that remains.
    Session empty = tree_session({{open, 0}, {plain, 0}}, 0);
    ASSERT_FALSE(ungroup_layer(empty).empty());
    EXPECT_EQ(tree_of(empty.document), "L1:0");
    EXPECT_EQ(empty.current_layer, 0U);

    // Each case breaks one condition: the entry is no group, it is locked, a group around it is
    // locked, or its removal would leave a document without layers.
    const std::vector<std::pair<std::string, Session>> refused = {
        {"a plain layer", tree_session({{plain, 0}, {plain, 0}}, 1)},
        {"locked", tree_session({{plain, 1}, {open, 0, true}}, 1)},
        {"an enclosing group locked", tree_session({{open, 1}, {open, 0, true}}, 0)},
        {"the only entry", tree_session({{open, 0}}, 0)},
    };
    // Taken by value, since ungroup_layer needs a session it may change and the table is const.
    for (auto [name, session] : refused) {
        SCOPED_TRACE(name);
        const Document unchanged = clone_document(session.document);
        EXPECT_TRUE(ungroup_layer(session).empty());
        EXPECT_TRUE(same_document(session.document, unchanged));
        EXPECT_TRUE(session.undo.empty());
    }
}

TEST(SessionGroups, DeleteTakesTheSubtree) {
    Session s = tree_session({{plain, 0}, {plain, 1}, {plain, 1}, {open, 0}}, 3);
    s.selection = rect_region(0, 0, 1, 1);
    const Document before = clone_document(s.document);
    // Three ops for the group and its two members, undone together as one step. The selected
    // region is dropped along with the layers.
    ASSERT_EQ(delete_layer(s).size(), 3U);
    EXPECT_EQ(tree_of(s.document), "L0:0");
    EXPECT_EQ(s.current_layer, 0U);
    EXPECT_FALSE(s.selection);
    ASSERT_EQ(s.undo.size(), 1U);
    ASSERT_EQ(undo_step(s), HistoryStep::Stepped);
    EXPECT_TRUE(same_document(s.document, before));

    // This group holds every layer, so deleting it would leave none and is refused. In the next
    // case the member is not locked itself, but its group is.
    Session whole = tree_session({{plain, 1}, {plain, 1}, {open, 0}}, 2);
    EXPECT_TRUE(delete_layer(whole).empty());
    Session locked = tree_session({{plain, 0}, {plain, 1}, {open, 0, true}}, 1);
    EXPECT_TRUE(delete_layer(locked).empty());
    EXPECT_EQ(locked.document.layers.size(), 3U);
    EXPECT_TRUE(locked.undo.empty());
}

}  // namespace
}  // namespace quillmere::core
