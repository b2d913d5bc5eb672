/*
 * Carries out structural edits of the timeline and the layer list: inserting, copying, deleting
 * and moving frames, adding layers and changing a layer's entry. Pure helpers first work out where
 * frame numbers, tags and animation keys land, reading the document as it is before the edit.
 * Their results travel inside the same Structure op as the frame change, so frames, tags and keys
 * change together. The add functions check the cell limit, settle pending work, apply the edit and
 * only then move the current frame or layer. The plain frame operations leave settling and the
 * current frame to their callers.
 */
#include "quillmere_core/session/animation.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/layer_text.hpp"

namespace quillmere::core {

namespace {

template <class V>
bool track_has_keys(const Track<V>& track) {
    return !track.keys.empty();
}

// Looks at the layers' motion tracks and at the parameter tracks of their effects, stopping at the
// first key found.
bool any_keys(const Document& d) {
    for (const Layer& layer : d.layers) {
        if (has_motion_keys(layer.settings)) return true;
        for (const EffectInstance& effect : layer.settings.effects) {
            if (std::any_of(effect.tracks.begin(), effect.tracks.end(),
                            [](const ParamTrack& t) { return track_has_keys(t); })) {
                return true;
            }
        }
    }
    return false;
}

// Keys taken to their new frames, sorted, one per frame: of two keys that
// meet, the first one stays.
template <class V>
void remap_track_keys(Track<V>& track, const FrameEdit& edit) {
    std::vector<MotionKey<V>> keys;
    keys.reserve(track.keys.size());
    for (MotionKey<V>& key : track.keys) {
        const auto frame = remap_frame(edit, key.frame);
        // A key on a deleted frame has no new place and is dropped.
        if (!frame) continue;
        key.frame = *frame;
        keys.push_back(std::move(key));
    }
    // Moving a frame can put keys out of order. The sort must be stable, because the unique step
    // below keeps the first of equal frames, which is then the one that came first in the track.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const MotionKey<V>& a, const MotionKey<V>& b) { return a.frame < b.frame; });
    auto last = std::unique(keys.begin(), keys.end(),
                            [](const MotionKey<V>& a, const MotionKey<V>& b) { return a.frame == b.frame; });
    keys.erase(last, keys.end());
    track.keys = std::move(keys);
}

// Slots lie frame after frame, one entry per layer with stride entries to a frame. A place past
// the end gives nullopt instead of a read outside the span.
std::optional<std::uint32_t> old_cel(std::span<const std::uint32_t> slots, std::uint64_t stride,
                                     std::uint64_t layer, std::uint64_t frame) {
    const std::uint64_t at = layer + frame * stride;
    if (at >= slots.size()) return std::nullopt;
    return slots[at];
}

}  // namespace

// Exactly the limit is still allowed. Past it, the notice for the interface and the error for the
// caller carry the same two numbers.
std::optional<DocumentError> refuse_past_cell_limit(Session& s, std::uint64_t cells) {
    if (cells <= s.cell_limit) return std::nullopt;
    raise_notice(s, NoticeKind::TooManyCells, cells, s.cell_limit);
    return DocumentError::too_many_cells(cells, s.cell_limit);
}

// Gives the index frame f has once frame from has been taken out and put back at index to. Moving
// 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2; moving 3 to 1 sends 3 to 1, 1 to 2 and 2 to 3. Frames
// outside that range keep their index.
std::uint64_t moved_frame_index(std::uint64_t f, std::uint64_t from, std::uint64_t to) {
    if (f == from) return to;
    if (from < to && f > from && f <= to) return f - 1;
    if (from > to && f >= to && f < from) return f + 1;
    return f;
}

// Only the deleted frame itself yields nullopt; an insert pushes the frame at the insertion point
// and all later ones back by one.
std::optional<std::uint64_t> remap_frame(const FrameEdit& edit, std::uint64_t f) {
    switch (edit.kind) {
        case FrameEditKind::Insert: return f >= edit.at ? f + 1 : f;
        case FrameEditKind::Delete:
            if (f == edit.at) return std::nullopt;
            return f > edit.at ? f - 1 : f;
        case FrameEditKind::Move: return moved_frame_index(f, edit.at, edit.to);
    }
    text::fail();
}

// Without any key there is nothing to shift and the op carries no settings. Otherwise the result
// holds one entry for every layer, in layer order, including layers that have no keys.
std::optional<std::vector<LayerSettings>> settings_after(const Document& d, const FrameEdit& edit) {
    if (!any_keys(d)) return std::nullopt;
    std::vector<LayerSettings> out;
    out.reserve(d.layers.size());
    for (const Layer& layer : d.layers) {
        LayerSettings settings = clone_layer_settings(layer.settings);
        remap_track_keys(settings.position, edit);
        remap_track_keys(settings.anchor, edit);
        remap_track_keys(settings.scale, edit);
        remap_track_keys(settings.rotation, edit);
        remap_track_keys(settings.opacity, edit);
        for (EffectInstance& effect : settings.effects) {
            for (ParamTrack& track : effect.tracks) remap_track_keys(track, edit);
        }
        out.push_back(std::move(settings));
    }
    return out;
}

// A tag grows when the new frame lands after its first frame and no later than its last: with tag
// 2..4, inserting at 3 gives 2..5. Inserting at 2 shifts the whole tag to 3..5, and inserting at 5
// leaves it alone.
std::vector<Tag> tags_after_insert(std::span<const Tag> tags, std::uint64_t p) {
    std::vector<Tag> out = clone_tag_list(tags);
    for (Tag& tag : out) {
        if (tag.first >= p) ++tag.first;
        if (tag.last >= p) ++tag.last;
    }
    return out;
}

std::vector<Tag> tags_after_delete(std::span<const Tag> tags, std::uint64_t p) {
    std::vector<Tag> out;
    for (const Tag& tag : tags) {
        // A tag covering just the deleted frame goes with it. This also keeps a tag 0..0 from
        // having its end decremented below zero.
        if (tag.first == p && tag.last == p) continue;
        Tag kept = tag;
        // The two comparisons differ on purpose in effect: deleting the first frame of 2..4 leaves
        // its start at 2, where the next frame slides in, while its end drops to 3.
        if (kept.first > p) --kept.first;
        if (kept.last >= p) --kept.last;
        out.push_back(std::move(kept));
    }
    return out;
}

// Each tag becomes the smallest range that covers the new places of its frames. Moving frame 3 to
// 6 sends the frames of tag 2..4 to 2, 6 and 3, so the tag becomes 2..6.
std::vector<Tag> tags_after_move(std::span<const Tag> tags, std::uint64_t from, std::uint64_t to) {
    std::vector<Tag> out = clone_tag_list(tags);
    for (Tag& tag : out) {
        if (tag.last < tag.first) text::fail("tag ends before it starts");
        std::uint64_t lo = moved_frame_index(tag.first, from, to);
        std::uint64_t hi = lo;
        // Only the moved frame and the ends of the shifted range can be extremes.
        for (std::uint64_t f : {tag.first, tag.last, from, to, from + 1, to + 1, from == 0 ? 0 : from - 1,
                                to == 0 ? 0 : to - 1}) {
            // Candidates outside the tag say nothing about its frames and would widen it wrongly.
            if (f < tag.first || f > tag.last) continue;
            const std::uint64_t g = moved_frame_index(f, from, to);
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
        tag.first = lo;
        tag.last = hi;
    }
    return out;
}

std::vector<NewFrameCel> new_frame_column(const Document& d, std::uint64_t p) {
    std::vector<NewFrameCel> out;
    out.reserve(d.layers.size());
    for (std::uint64_t layer = 0; layer < d.layers.size(); ++layer) {
        const auto before = p == 0 ? std::nullopt : slot_cel(d, layer, p - 1);
        const auto at = slot_cel(d, layer, p);
        // When the frames on both sides of the insertion point share a cel, the new frame joins
        // them, so the block is not broken. Elsewhere the layer gets an empty grid.
        if (before && at && *before == *at) out.push_back(NewFrameCel::with_previous());
        else out.push_back(NewFrameCel::fresh(new_grid(d.width, d.height)));
    }
    return out;
}

// Tags and settings are computed from the document before the op is applied, since they expect the
// old frame numbers.
void insert_frame(Session& s, std::uint64_t p, std::uint32_t duration, std::vector<NewFrameCel> cels) {
    const FrameEdit edit{FrameEditKind::Insert, p, 0};
    InsertFrame op{p, true, duration, std::move(cels), tags_after_insert(s.document.tags, p),
                   settings_after(s.document, edit)};
    apply_edit_or_fail(s, Structure{std::move(op)});
}

// A copied frame gets cels of its own, so any block running across p is first split there into two
// runs with the same content. A block over frames 2..6 with p at 4 becomes runs of 2 and 3 frames.
// This can take several ops, so the caller groups them.
void duplicate_frame(Session& s, std::uint64_t p, std::uint64_t source, std::uint32_t duration) {
    for (std::uint64_t layer = 0; layer < s.document.layers.size(); ++layer) {
        const auto before = p == 0 ? std::nullopt : slot_cel(s.document, layer, p - 1);
        const auto at = slot_cel(s.document, layer, p);
        if (!before || !at || *before != *at) continue;
        const auto [first, last] = block_span(s.document, layer, p, p);
        const Grid grid = *cel_at(s.document, layer, p);
        LayerRuns runs{{CelRun{grid, p - first}, CelRun{grid, last - p + 1}}, layer, first};
        apply_edit_or_fail(s, Structure{SetCelRuns{std::move(runs)}});
    }
    std::vector<NewFrameCel> cels;
    cels.reserve(s.document.layers.size());
    for (std::uint64_t layer = 0; layer < s.document.layers.size(); ++layer) {
        const Grid* grid = cel_at(s.document, layer, source);
        cels.push_back(NewFrameCel::fresh(grid ? *grid : new_grid(s.document.width, s.document.height)));
    }
    insert_frame(s, p, duration, std::move(cels));
}

std::expected<void, DocumentError> add_frame(Session& s, bool copy) {
    const Document& d = s.document;
    const std::uint64_t cells = canvas_cells(d.layers.size(), d.frames.size() + 1, d.width, d.height);
    // The check counts the coming frame and runs before settling, so a refusal leaves pending work
    // and selection as they were.
    if (auto refused = refuse_past_cell_limit(s, cells)) return std::unexpected(*refused);
    if (s.current_frame >= d.frames.size()) text::fail("current frame outside the frames");

    settle_and_deselect(s);
    const std::uint64_t p = s.current_frame + 1;
    const std::uint32_t duration = s.document.frames[s.current_frame];
    if (copy) {
        const std::uint64_t source = s.current_frame;
        (void)record_edit(s, [&] { duplicate_frame(s, p, source, duration); });
    } else {
        insert_frame(s, p, duration, new_frame_column(s.document, p));
    }
    s.current_frame = p;
    return {};
}

// An index out of range is ignored without an error.
void delete_frame(Session& s, std::uint64_t p) {
    // A drawing keeps one frame at least.
    if (p >= s.document.frames.size() || s.document.frames.size() == 1) return;
    const FrameEdit edit{FrameEditKind::Delete, p, 0};
    InsertFrame op{p, false, 0, {}, tags_after_delete(s.document.tags, p), settings_after(s.document, edit)};
    apply_edit_or_fail(s, Structure{std::move(op)});
}

void move_frame(Session& s, std::uint64_t from, std::uint64_t to) {
    if (from >= s.document.frames.size() || to >= s.document.frames.size()) return;
    const FrameEdit edit{FrameEditKind::Move, from, to};
    MoveFrame op{from, to, std::nullopt, tags_after_move(s.document.tags, from, to),
                 settings_after(s.document, edit)};
    apply_edit_or_fail(s, Structure{std::move(op)});
}

// Entry i of the result is the old index of the frame that ends up at i. The destination counts
// among the frames that stay: with 6 frames, moved 1 and 3 and destination 2, the rest is 0, 2, 4,
// 5 and the order becomes 0, 2, 1, 3, 4, 5.
std::optional<std::vector<std::uint64_t>> frame_move_order(std::uint64_t count,
                                                           std::span<const std::uint64_t> moved,
                                                           std::uint64_t destination) {
    // The list comes from the timeline's picks: checked, not trusted.
    for (std::size_t i = 0; i < moved.size(); ++i) {
        // Strictly rising indices below count rule out duplicates, keep the subtraction below from
        // wrapping and give the binary search its sorted input.
        if (moved[i] >= count || (i > 0 && moved[i] <= moved[i - 1])) return std::nullopt;
    }
    if (destination > count - moved.size()) return std::nullopt;
    std::vector<std::uint64_t> order;
    order.reserve(count);
    for (std::uint64_t f = 0; f < count; ++f) {
        if (!std::binary_search(moved.begin(), moved.end(), f)) order.push_back(f);
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(destination), moved.begin(), moved.end());
    return order;
}

// Joins neighbouring frames again that shared a cel before the move. The old slots must have been
// taken with the document's present stride and layer order, and order maps new places to old
// frames. Old cels A, A, B with order 2, 0, 1 now read B, A, A, so frames 1 and 2 must form one
// block.
void relink_moved_blocks(Session& s, std::span<const std::uint32_t> old_slots,
                         std::span<const std::uint64_t> order) {
    const std::uint64_t stride = s.document.slot_stride;
    const std::uint64_t frames = std::min<std::uint64_t>(order.size(), s.document.frames.size());
    for (std::uint64_t layer = 0; layer < s.document.layers.size(); ++layer) {
        std::uint64_t f = 0;
        while (f < frames) {
            const auto cel = old_cel(old_slots, stride, layer, order[f]);
            std::uint64_t end = f + 1;
            while (end < frames && cel && old_cel(old_slots, stride, layer, order[end]) == cel) ++end;
            const std::uint64_t length = end - f;
            if (length >= 2) {
                const auto [first, last] = block_span(s.document, layer, f, f);
                // An op is applied only where the present block does not already cover exactly
                // this run.
                if (first != f || last - first + 1 != length) {
                    const Grid grid = *cel_at(s.document, layer, f);
                    apply_edit_or_fail(s, Structure{SetCelRuns{LayerRuns{{CelRun{grid, length}}, layer, f}}});
                }
            }
            f = end;
        }
    }
}

std::expected<void, DocumentError> add_layer(Session& s) {
    const Document& d = s.document;
    const std::uint64_t cells = canvas_cells(d.layers.size() + 1, d.frames.size(), d.width, d.height);
    if (auto refused = refuse_past_cell_limit(s, cells)) return std::unexpected(*refused);
    if (s.current_layer >= d.layers.size()) text::fail("current layer outside the layer list");

    settle_and_deselect(s);
    Layer layer;
    text::fmt_layer_text(layer.name, text::LayerText::new_layer_name(s.document.layers.size() + 1));
    // Taking the current layer's depth puts the new layer at the same nesting level, directly
    // after it in the list.
    layer.depth = s.document.layers[s.current_layer].depth;
    const std::uint64_t index = s.current_layer + 1;
    apply_edit_or_fail(s, new_layer_op(s.document, index, std::move(layer)));
    s.current_layer = index;
    return {};
}

void set_layer_entry(Session& s, std::uint64_t index, Layer entry) {
    if (index >= s.document.layers.size()) return;
    const Layer& now = s.document.layers[index];
    // Only these four fields decide whether anything changed; when they match, pending work and
    // the selection stay untouched.
    if (now.name == entry.name && now.visible == entry.visible && now.locked == entry.locked &&
        now.kind == entry.kind) {
        return;
    }
    settle_and_deselect(s);
    apply_edit_or_fail(s, Structure{SetLayerEntry{index, std::move(entry)}});
}

}  // namespace quillmere::core
