#pragma once
// The body of the timeline sheet on layer rows: the cels of a layer frame by
// frame, the blocks they form, the current cel, the picked-frame tint, clicks
// on a cel, the start of a block move or stretch, and the block menu.
// Motion and effect rows are handed to the key rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

// Makes the cel at (layer, frame) current: playback stops, a rename is
// committed, the picked frames are dropped, then the layer and the frame
// are selected where they exist. Also the click of a key cell.
void activate_cell(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame);

// A run of frames of one layer that show one cel.
struct CelBlock {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    friend bool operator==(const CelBlock&, const CelBlock&) = default;
};

// The blocks touching columns [first, end) with their true starts and lengths.
std::vector<CelBlock> blocks_in_view(const core::Document& document, std::uint64_t layer, std::uint64_t first,
                                     std::uint64_t end);

// The cel of the slot holds a filled cell; a slot outside the tables counts as empty.
bool cel_drawn(const core::Document& document, std::uint64_t layer, std::uint64_t frame);

struct CellFlags {
    bool movable = false;
    bool stretchable = false;
    friend bool operator==(const CellFlags&, const CellFlags&) = default;
};
CellFlags cell_flags(bool locked, CelBlock block, std::uint64_t frame, bool drawn);

// The backgrounds of one cell: a first and an optional second fill.
struct CellFills {
    std::optional<ui::Rgba> first;
    std::optional<ui::Rgba> second;
    friend bool operator==(const CellFills&, const CellFills&) = default;
};
CellFills cell_fills(bool current_layer, bool current_frame, bool picked);

struct BlockDragStart {
    std::uint8_t mode = 0;  // 0 stretch, 1 move
    std::uint8_t edge = 0;  // stretch: 0 the start edge, 1 the end edge
    std::uint64_t anchor = 0;
    friend bool operator==(const BlockDragStart&, const BlockDragStart&) = default;
};
// Which stretch or move a press at x starts on a cell; none when nothing starts.
std::optional<BlockDragStart> block_drag_start(CellFlags flags, CelBlock block, std::uint64_t frame, float x,
                                               float x0, float x1);

// What a cel cell tells assistive technology: a selectable item with its
// label, its state text and whether it is the current cel. (ImGui 1.86 has
// no accessibility output to hand it to.)
struct CelAccess {
    std::string label;
    std::string state;
    bool selected = false;
    friend bool operator==(const CelAccess&, const CelAccess&) = default;
};
CelAccess cel_access(const core::Session& session, std::uint64_t layer, CelBlock block, std::uint64_t frame);

// Paints and runs the cells of every visible row.
void grid_cells(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout);

}  // namespace quillmere::app
