#pragma once
// The context menus of the timeline sheet: the layer menu of a layer name,
// the frame menu of a frame number and the block menu of a cel. Each is
// worked out afresh every frame from the Session, greys what the drawing's
// rules refuse, and runs the chosen entry through the timeline's edits.
//
// The entries and what they run are plain functions; the ImGui functions at
// the end draw them inside the popup the caller has opened.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {

// ---- Layer menu ------------------------------------------------------------

struct LayerMenuEntry {
    text::TimelineTextKind text = text::TimelineTextKind::AddLayer;
    bool enabled = false;
    std::optional<LayerEditCode> code;  // none: the rename
    friend bool operator==(const LayerMenuEntry&, const LayerMenuEntry&) = default;
};

// Two neighbouring blocks of the layer hold equal drawings that are not empty.
bool has_identical_neighbours(const core::Document& document, std::uint64_t layer);

// The eight entries for the current layer, always in menu order.
std::array<LayerMenuEntry, 8> layer_menu_entries(const core::Session& session);

// Runs an entry: its layer edit, or the rename of the current layer.
void run_layer_menu_entry(core::Session& session, TimelineState& state, const LayerMenuEntry& entry);

// ---- Frame menu ------------------------------------------------------------

enum class FrameMenuChoice : std::uint8_t { AddFrame, DuplicateFrame, DeleteFrame, MoveFrameLeft, MoveFrameRight };

struct FrameMenuEntry {
    FrameMenuChoice choice = FrameMenuChoice::AddFrame;
    text::TimelineTextKind text = text::TimelineTextKind::AddFrame;
    bool enabled = false;
    friend bool operator==(const FrameMenuEntry&, const FrameMenuEntry&) = default;
};

// The five entries for the picked frames (ascending, never empty).
std::array<FrameMenuEntry, 5> frame_menu_entries(std::span<const std::uint64_t> picked, std::uint64_t frame_count);

void run_frame_menu_entry(core::Session& session, TimelineState& state, FrameMenuChoice choice);

// ---- Block menu ------------------------------------------------------------

enum class BlockMenuChoice : std::uint8_t { SplitHere, MakeUnique, DeleteBlock, Extend };

struct BlockMenuEntry {
    BlockMenuChoice choice = BlockMenuChoice::SplitHere;
    text::TimelineTextKind text = text::TimelineTextKind::SplitHere;
    bool enabled = false;
    friend bool operator==(const BlockMenuEntry&, const BlockMenuEntry&) = default;
};

// The four entries for the block holding the cel of (layer, frame); none
// when the layer, the frame or its slot does not exist.
std::optional<std::array<BlockMenuEntry, 4>> block_menu_entries(const core::Document& document, std::uint64_t layer,
                                                                std::uint64_t frame);

// Stops playback, commits a rename in progress, then runs the block edit.
void run_block_menu_entry(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame,
                          BlockMenuChoice choice);

// ---- ImGui -----------------------------------------------------------------

// The contents of the open popup; a chosen entry runs and closes it.
void layer_menu(core::Session& session, TimelineState& state);
void frame_menu(core::Session& session, TimelineState& state);
void block_menu(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame);

}  // namespace quillmere::app
