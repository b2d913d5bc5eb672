/*
 * Works out and runs the layer, frame and block menus. Each menu has three steps: a function lists
 * the entries with their enabled flags, an ImGui function draws them through menu_entry, and a run
 * function carries out the chosen one. The entries are listed once per call, so their flags
 * describe the drawing as it was before a choice acted. Edits go to the core session functions or
 * the shared timeline helpers, with playback, picks and a pending rename settled here where the
 * core call receives only the session.
 */
#include "quillmere_app/animation/menus.hpp"

#include <imgui.h>

#include <string>
#include <vector>

#include "quillmere_app/animation/name.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::TimelineTextKind;

// One menu button; true when chosen. A greyed one ignores clicks.
bool menu_entry(TimelineTextKind kind, bool enabled) {
    const std::string label = text::current_text(kind);
    if (!ImGui::MenuItem(label.c_str(), nullptr, false, enabled)) return false;
    // The caller's loop goes on after this, so the entries below the chosen one are still drawn in
    // this call.
    ImGui::CloseCurrentPopup();
    return true;
}

}  // namespace

// ---- Layer menu ------------------------------------------------------------

bool has_identical_neighbours(const core::Document& d, std::uint64_t layer) {
    // Walks from block to block and compares each with the one before it, so equal blocks with a
    // different one between them do not count. Blocks on frames 0 to 2 and 3 to 4 take the loop
    // from 0 to 3 to 5.
    std::optional<core::Block> previous;
    for (std::uint64_t f = 0; f < d.frames.size();) {
        const std::optional<core::Block> block = core::block_at(d, layer, f);
        // A block of length 0 would leave f where it is and the loop would never end.
        if (!block || block->length == 0) return false;
        if (previous) {
            const core::Grid* before = core::cel_at(d, layer, previous->first);
            const core::Grid* after = core::cel_at(d, layer, block->first);
            // Two empty neighbours are not a match. Testing one of them is enough, because equal
            // grids are filled alike.
            if (before && after && after->filled() > 0 && core::grid_eq(*before, *after)) return true;
        }
        previous = block;
        f = block->first + block->length;
    }
    return false;
}

// The array order is the menu order. Renaming needs only a valid layer, so it stays available on a
// locked one, unlike the other edits of an existing layer.
std::array<LayerMenuEntry, 8> layer_menu_entries(const core::Session& session) {
    const core::Document& d = session.document;
    const std::uint64_t c = session.current_layer;
    const std::uint64_t count = d.layers.size();
    const bool valid = c < count;
    // A current layer past the list is a broken invariant; nothing but adding acts then.
    const bool locked = !valid || core::locked_in_the_way(d, c);
    // The layer moves and goes together with its subtree, which runs from s to c. In a list of
    // five, a group at 3 with s = 1 can move both ways; a group at 4 with s = 0 is the whole list
    // and can neither move nor be deleted.
    const std::uint64_t s = valid ? core::subtree_start(d, c) : 0;
    const core::Layer* layer = valid ? &d.layers[c] : nullptr;
    const bool plain = layer && layer->kind == core::LayerKind::Plain;
    const bool group = layer && core::is_group(layer->kind);
    // The order inside the conditions matters: the null test stands before the depth is read, and
    // the walk over the frames runs only for an unlocked plain layer.
    return {{
        {TimelineTextKind::AddLayer, true, LayerEditCode::AddLayer},
        {TimelineTextKind::DeleteLayer, !locked && !(s == 0 && c + 1 == count), LayerEditCode::DeleteLayer},
        {TimelineTextKind::MoveLayerUp, !locked && c + 1 < count, LayerEditCode::MoveLayerUp},
        {TimelineTextKind::MoveLayerDown, !locked && s != 0, LayerEditCode::MoveLayerDown},
        {TimelineTextKind::RenameLayer, valid, std::nullopt},
        {TimelineTextKind::MergeIdenticalFrames, !locked && plain && has_identical_neighbours(d, c),
         LayerEditCode::MergeIdenticalFrames},
        {TimelineTextKind::GroupLayer, !locked && layer && layer->depth < 8, LayerEditCode::GroupLayer},
        {TimelineTextKind::Ungroup, !locked && group, LayerEditCode::Ungroup},
    }};
}

void run_layer_menu_entry(core::Session& session, TimelineState& state, const LayerMenuEntry& entry) {
    // menu_entry already ignores a greyed entry; this keeps the same rule for a caller that runs
    // an entry directly.
    if (!entry.enabled) return;
    // Renaming is the one entry without an edit code, so whatever gets past this branch opens the
    // name field.
    if (entry.code) {
        layer_edit(session, state, *entry.code);
        return;
    }
    const std::vector<core::Layer>& layers = session.document.layers;
    // Checked again because the entry was listed earlier and the layers may have changed since.
    if (session.current_layer < layers.size())
        start_layer_rename(layers, layers.size(), state, session.current_layer);
}

// ---- Frame menu ------------------------------------------------------------

std::array<FrameMenuEntry, 5> frame_menu_entries(std::span<const std::uint64_t> picked, std::uint64_t frame_count) {
    // The picked frames must be in ascending order without repeats: the first and last stand for
    // the lowest and highest, and the count is compared with the number of frames. Testing for an
    // empty list first keeps front and back from being read on an empty span.
    const bool any = !picked.empty();
    // With five frames and 1 and 4 picked, moving left is offered because 1 is not 0, and moving
    // right is not because 4 + 1 is 5. Picking all five greys the delete entry.
    return {{
        {FrameMenuChoice::AddFrame, TimelineTextKind::AddFrame, true},
        {FrameMenuChoice::DuplicateFrame, TimelineTextKind::DuplicateFrame, true},
        {FrameMenuChoice::DeleteFrame, TimelineTextKind::DeleteFrame, picked.size() != frame_count},
        {FrameMenuChoice::MoveFrameLeft, TimelineTextKind::MoveFrameLeft, any && picked.front() != 0},
        {FrameMenuChoice::MoveFrameRight, TimelineTextKind::MoveFrameRight, any && picked.back() + 1 < frame_count},
    }};
}

void run_frame_menu_entry(core::Session& session, TimelineState& state, FrameMenuChoice choice) {
    switch (choice) {
        case FrameMenuChoice::AddFrame:
            // add_frame does not receive the timeline state, so playback and picks are dropped
            // here, and they stay dropped when the frame is refused. The other choices pass the
            // state on to their helpers.
            state.playing.reset();
            state.selection.reset();
            // Past the cell limit the Session refuses and keeps its notice; the menu says nothing.
            (void)core::add_frame(session, false);
            return;
        case FrameMenuChoice::DuplicateFrame: duplicate_selected_frames(session, state); return;
        case FrameMenuChoice::DeleteFrame: delete_selected_frames(session, state); return;
        case FrameMenuChoice::MoveFrameLeft: move_selected_frames(session, state, false); return;
        case FrameMenuChoice::MoveFrameRight: move_selected_frames(session, state, true); return;
    }
}

// ---- Block menu ------------------------------------------------------------

std::optional<std::array<BlockMenuEntry, 4>> block_menu_entries(const core::Document& d, std::uint64_t layer,
                                                                std::uint64_t frame) {
    // No entries at all, rather than greyed ones, for a cell outside the document or the slot
    // table; block_menu then draws nothing.
    if (layer >= d.layers.size() || frame >= d.frames.size()) return std::nullopt;
    const std::uint64_t slot = frame * d.slot_stride + layer;
    if (slot >= d.cel_slots.size()) return std::nullopt;
    const std::optional<core::Block> block = core::block_at(d, layer, frame);
    if (!block) return std::nullopt;
    const std::uint32_t cel = d.cel_slots[slot];
    const bool drawn = cel < d.cels.size() && d.cels[cel].filled() > 0;
    const bool editable = core::layer_editable(d, layer);
    // For an editable block on frames 3 to 5, frame 3 cannot split because no frame of the block
    // comes before it, while 4 and 5 can. A single empty frame has nothing to make unique or
    // delete and offers only Extend.
    return std::array<BlockMenuEntry, 4>{{
        {BlockMenuChoice::SplitHere, TimelineTextKind::SplitHere, editable && frame > block->first},
        {BlockMenuChoice::MakeUnique, TimelineTextKind::MakeUnique, editable && block->length >= 2},
        {BlockMenuChoice::DeleteBlock, TimelineTextKind::DeleteBlock, editable && (drawn || block->length >= 2)},
        {BlockMenuChoice::Extend, TimelineTextKind::Extend, editable},
    }};
}

void run_block_menu_entry(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame,
                          BlockMenuChoice choice) {
    // Done ahead of all four choices, since the core calls below see neither playback nor a
    // pending rename.
    state.playing.reset();
    commit_layer_rename(session, state);
    switch (choice) {
        case BlockMenuChoice::SplitHere: (void)core::split_block(session, layer, frame); return;
        case BlockMenuChoice::MakeUnique: (void)core::make_frame_unique(session, layer, frame); return;
        case BlockMenuChoice::DeleteBlock: (void)core::clear_block(session, layer, frame); return;
        // A refusal at the cell limit leaves the drawing as it was; nothing is shown.
        case BlockMenuChoice::Extend: (void)core::extend_block(session, layer, frame); return;
    }
}

// ---- ImGui -----------------------------------------------------------------

void layer_menu(core::Session& session, TimelineState& state) {
    // After an entry has acted, the rest of the loop still shows the flags from before it.
    for (const LayerMenuEntry& entry : layer_menu_entries(session))
        if (menu_entry(entry.text, entry.enabled)) run_layer_menu_entry(session, state, entry);
}

void frame_menu(core::Session& session, TimelineState& state) {
    // One picked list for the whole call, even after an entry acted.
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    for (const FrameMenuEntry& entry : frame_menu_entries(picked, session.document.frames.size()))
        if (menu_entry(entry.text, entry.enabled)) run_frame_menu_entry(session, state, entry.choice);
}

void block_menu(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame) {
    const std::optional<std::array<BlockMenuEntry, 4>> entries = block_menu_entries(session.document, layer, frame);
    if (!entries) return;
    // The layer and frame are those of the cell the menu belongs to, passed on as they are, so the
    // edit does not depend on which cel is current.
    for (const BlockMenuEntry& entry : *entries)
        if (menu_entry(entry.text, entry.enabled)) run_block_menu_entry(session, state, layer, frame, entry.choice);
}

}  // namespace quillmere::app
