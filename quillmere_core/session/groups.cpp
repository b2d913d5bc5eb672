/*
 * Regroups, reorders and removes entries of the layer list, where a group stands right after its
 * members and nesting is only a depth number per entry. A subtree is therefore one contiguous run
 * ending at its root, and the edits here work on that run for the current layer. Each edit checks
 * its refusals, settles the session, hands its ops to apply_edit_list and then points
 * current_layer at a sensible entry, since indices shift. Moving up or down is a drop at the
 * neighbouring position, so both share the depth rules.
 */
#include "quillmere_core/session/groups.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/layer_text.hpp"

namespace quillmere::core {

namespace {

// Indices outside the subtree [first, root], in list order.
std::vector<std::size_t> remaining_entries(const Document& d, std::size_t first, std::size_t root) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        // When the entries 1 to 2 of five form the subtree, this keeps 0, 3 and 4. Drop positions
        // count within this shorter list.
        if (i < first || i > root) out.push_back(i);
    }
    return out;
}

// How deep the entry at the position lets a dropped entry go: into an open
// group as its last member, never into a closed one.
std::uint8_t drop_reach(const Document& d, std::size_t next) {
    const Layer& entry = d.layers[next];
    std::uint8_t reach = entry.depth;
    if (entry.kind == LayerKind::OpenGroup) reach = static_cast<std::uint8_t>(reach + 1);
    std::optional<std::size_t> outer_closed;
    for (auto at = enclosing_group(d, next); at; at = enclosing_group(d, *at)) {
        // The walk goes outwards and overwrites, so the outermost closed group wins. For an entry
        // at depth 2 inside a closed group of depth 0, the reach falls to 0, which fits only in
        // front of the whole group.
        if (d.layers[*at].kind == LayerKind::ClosedGroup) outer_closed = *at;
    }
    if (outer_closed) reach = std::min(reach, d.layers[*outer_closed].depth);
    return reach;
}

std::vector<LayerPlace> kept_places(const Document& d) {
    std::vector<LayerPlace> pairs;
    pairs.reserve(d.layers.size());
    for (std::size_t i = 0; i < d.layers.size(); ++i) pairs.push_back({i, d.layers[i].depth});
    return pairs;
}

// The current layer becomes the wished index and the frame stays within the
// frames; when either had to be brought back the views start over.
void keep_current_in_range(Session& s, std::uint64_t layer) {
    const std::uint64_t last_layer = s.document.layers.empty() ? 0 : s.document.layers.size() - 1;
    const std::uint64_t last_frame = s.document.frames.empty() ? 0 : s.document.frames.size() - 1;
    // Judged before the two assignments below, which would hide that anything was out of range.
    const bool clamped = layer > last_layer || s.current_frame > last_frame;
    s.current_layer = std::min(layer, last_layer);
    s.current_frame = std::min(s.current_frame, last_frame);
    if (!clamped) return;
    set_selection(s, std::nullopt);
    stop_typing(s);
    damage_views(s, Damage(Damage::Everything{}));
}

}  // namespace

// Tests the entry itself and each group around it, but not the members inside it. The index must
// lie within the list.
bool locked_in_the_way(const Document& d, std::uint64_t index) {
    for (std::optional<std::size_t> at = index; at; at = enclosing_group(d, *at)) {
        if (d.layers[*at].locked) return true;
    }
    return false;
}

std::uint64_t canvas_cells(std::uint64_t layers, std::uint64_t frames, std::uint32_t width,
                           std::uint32_t height) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // The division tests for overflow before multiplying, so a product too large becomes the
    // greatest value instead of wrapping to a small one that would pass a limit. Zero layers skip
    // the division.
    const std::uint64_t slots = layers != 0 && frames > most / layers ? most : layers * frames;
    return document_cell_count(slots, width, height);
}

Op new_layer_op(const Document& d, std::uint64_t index, Layer layer) {
    std::vector<CelRun> runs;
    runs.reserve(d.frames.size());
    // Each frame gets a blank grid of its own, so three frames give three runs of one.
    for (std::size_t f = 0; f < d.frames.size(); ++f) runs.push_back(CelRun{new_grid(d.width, d.height), 1});
    return Structure{InsertLayer{index, std::move(layer), std::move(runs)}};
}

// The least and greatest depth that the subtree of a may take at position p, counted in the list
// without that subtree. With depths 1, 1, 0 (an open group last) and a loose layer above them,
// dropping that layer at p = 2 gives 1 to 1: it can only join the group.
std::optional<std::pair<std::uint8_t, std::uint8_t>> drop_depth_range(const Document& d, std::uint64_t a,
                                                                      std::uint64_t p) {
    if (a >= d.layers.size()) return std::nullopt;
    const std::size_t first = subtree_start(d, a);
    const std::vector<std::size_t> rest = remaining_entries(d, first, a);
    if (p > rest.size()) return std::nullopt;

    // A root less deep than the entry just before it would cut in between that entry and its
    // group. At the end of the list nothing follows that could enclose the root, so only depth 0
    // is left.
    const std::uint8_t least = p == 0 ? 0 : d.layers[rest[p - 1]].depth;
    const std::uint8_t reach = p == rest.size() ? 0 : drop_reach(d, rest[p]);
    int deepest = 0;
    for (std::size_t i = first; i <= a; ++i) {
        // Levels the subtree reaches below its root: a root at 1 with a member at 3 gives 2, so
        // the root must stay 2 short of the maximum.
        deepest = std::max(deepest, int{d.layers[i].depth} - int{d.layers[a].depth});
    }
    const int room = int{max_layer_depth} - deepest;
    const int greatest = std::min(int{reach}, room);
    if (greatest < int{least}) return std::nullopt;
    return std::pair{least, static_cast<std::uint8_t>(greatest)};
}

std::optional<Op> drop_layer_into(Session& s, std::uint64_t p, std::uint8_t depth) {
    const Document& d = s.document;
    const std::uint64_t a = s.current_layer;
    const auto range = drop_depth_range(d, a, p);
    if (!range || depth < range->first || depth > range->second) return std::nullopt;
    if (locked_in_the_way(d, a)) return std::nullopt;

    const std::size_t first = subtree_start(d, a);
    const std::vector<std::size_t> rest = remaining_entries(d, first, a);
    // One shift for the whole subtree keeps its inner nesting as it was.
    const int shift = int{depth} - int{d.layers[a].depth};
    std::vector<LayerPlace> pairs;
    pairs.reserve(d.layers.size());
    for (std::size_t k = 0; k < p; ++k) pairs.push_back({rest[k], d.layers[rest[k]].depth});
    for (std::size_t i = first; i <= a; ++i) {
        pairs.push_back({i, static_cast<std::uint8_t>(int{d.layers[i].depth} + shift)});
    }
    for (std::size_t k = p; k < rest.size(); ++k) pairs.push_back({rest[k], d.layers[rest[k]].depth});
    // The same order and depths would make an edit that changes nothing.
    if (pairs == kept_places(d)) return std::nullopt;

    // Runs only after the checks, so a drop refused above leaves the session untouched.
    settle_and_deselect(s);
    Op op = Structure{RearrangeLayers{std::move(pairs)}};
    if (!apply_edit_list(s, {op})) return std::nullopt;
    // The root comes last in its subtree: with p = 0 and a subtree from 2 to 4 it lands at 2.
    s.current_layer = p + (a - first);
    return op;
}

std::optional<Op> move_layer_up_down(Session& s, bool up) {
    const std::uint64_t a = s.current_layer;
    if (a >= s.document.layers.size()) return std::nullopt;
    const std::size_t first = subtree_start(s.document, a);
    if (!up && first == 0) return std::nullopt;
    // Position first is where the subtree already lies, so one step passes a single entry. At the
    // top, first + 1 exceeds the remaining list and the range comes back empty.
    const std::uint64_t p = up ? first + 1 : first - 1;
    const auto range = drop_depth_range(s.document, a, p);
    if (!range) return std::nullopt;
    // The depth changes only as far as the new place demands, so a layer stepping down past an
    // open group's own entry goes into the group.
    const std::uint8_t depth = std::clamp(s.document.layers[a].depth, range->first, range->second);
    return drop_layer_into(s, p, depth);
}

std::expected<std::vector<Op>, DocumentError> group_layer(Session& s) {
    const Document& d = s.document;
    const std::uint64_t a = s.current_layer;
    if (a >= d.layers.size()) text::fail("current layer outside the layer list");
    const std::size_t first = subtree_start(d, a);
    for (std::size_t i = first; i <= a; ++i) {
        // Grouping pushes every entry of the subtree one level deeper, so none may be at the
        // maximum already.
        if (d.layers[i].depth > max_layer_depth - 1) return std::unexpected(DocumentErrorKind::BadGroups);
    }
    // The group entry counts as a layer too, with a cel for each frame.
    const std::uint64_t cells = canvas_cells(d.layers.size() + 1, d.frames.size(), d.width, d.height);
    if (cells > s.cell_limit) {
        raise_notice(s, NoticeKind::TooManyCells, cells, s.cell_limit);
        return std::unexpected(DocumentError::too_many_cells(cells, s.cell_limit));
    }

    settle_and_deselect(s);
    Layer group;
    text::fmt_layer_text(group.name, text::LayerText::new_group_name(d.layers.size() + 1));
    group.kind = LayerKind::OpenGroup;
    group.depth = d.layers[a].depth;

    std::vector<LayerPlace> pairs;
    pairs.reserve(d.layers.size() + 1);
    // The places describe the list after the insertion, so entries above the group read their old
    // depth from k - 1. Depths 0, 1, 0, 0 with the subtree at 1 to 2 become 0, 2, 1, 0, 0.
    for (std::size_t k = 0; k <= d.layers.size(); ++k) {
        std::uint8_t depth = 0;
        if (k < first) depth = d.layers[k].depth;
        else if (k <= a) depth = static_cast<std::uint8_t>(d.layers[k].depth + 1);
        else if (k == a + 1) depth = group.depth;
        else depth = d.layers[k - 1].depth;
        pairs.push_back({k, depth});
    }
    std::vector<Op> ops;
    ops.push_back(new_layer_op(d, a + 1, std::move(group)));
    ops.push_back(Structure{RearrangeLayers{std::move(pairs)}});
    if (!apply_edit_list(s, ops)) return std::unexpected(DocumentErrorKind::Outdated);
    s.current_layer = a + 1;
    return ops;
}

std::vector<Op> ungroup_layer(Session& s) {
    const Document& d = s.document;
    const std::uint64_t a = s.current_layer;
    if (a >= d.layers.size()) text::fail("current layer outside the layer list");
    if (!is_group(d.layers[a].kind) || locked_in_the_way(d, a)) return {};
    // A drawing keeps at least one layer: a lone empty group stays.
    if (d.layers.size() == 1) return {};

    settle_and_deselect(s);
    const std::size_t first = subtree_start(d, a);
    std::vector<LayerPlace> pairs = kept_places(d);
    // Members are at least one deeper than their group, so this cannot go below zero. An empty
    // group has first equal to a and skips the loop.
    for (std::size_t i = first; i < a; ++i) pairs[i].depth = static_cast<std::uint8_t>(pairs[i].depth - 1);
    std::vector<Op> ops;
    // The members rise before the group goes, otherwise they would be left a level too deep with
    // no group around them.
    ops.push_back(Structure{RearrangeLayers{std::move(pairs)}});
    ops.push_back(Structure{InsertLayer{a, std::nullopt, {}}});
    if (!apply_edit_list(s, ops)) return {};
    keep_current_in_range(s, a == 0 ? 0 : a - 1);
    return ops;
}

std::vector<Op> delete_layer(Session& s) {
    const Document& d = s.document;
    const std::uint64_t a = s.current_layer;
    if (a >= d.layers.size()) text::fail("current layer outside the layer list");
    const std::size_t first = subtree_start(d, a);
    const std::size_t count = a - first + 1;
    // Deleting a subtree that is the whole list would leave the drawing without layers.
    if (count == d.layers.size() || locked_in_the_way(d, a)) return {};

    settle_and_deselect(s);
    // Each removal moves the next entry down to first, so the same index serves every time: three
    // removals at 1 take out the old entries 1, 2 and 3.
    std::vector<Op> ops(count, Op{Structure{InsertLayer{first, std::nullopt, {}}}});
    if (!apply_edit_list(s, ops)) return {};
    // This is the entry that lay above the subtree. When there was none, the index is brought back
    // to the last layer.
    keep_current_in_range(s, first);
    return ops;
}

}  // namespace quillmere::core
