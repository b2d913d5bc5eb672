#pragma once
// The name column of a layer row: the name, or the rename field while a
// rename is open; a click makes the layer current, a double click opens the
// rename, a secondary click the layer menu, and a drag moves the layer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

// Opens the rename of the layer, dropping an open one unapplied.
void start_layer_rename(std::span<const core::Layer> layers, std::size_t count, TimelineState& state,
                        std::uint64_t layer);

// The left edge of the name column: 104 + 14 d (plain) or 120 + 14 d
// (group) from the column's left edge, at most 260.
float name_left(float left, const core::Layer& layer);

// The gestures of the name (a double click opens the rename; otherwise a
// click, a secondary click or a drag start makes the layer current).
struct NameGestures {
    bool clicked = false;
    bool secondary = false;
    bool double_clicked = false;
    bool drag_started = false;
};
void name_gestures(core::Session& session, TimelineState& state, std::uint64_t layer, const NameGestures& g);

// While the rename field has lost the focus this frame: Escape drops the
// rename, anything else commits it.
void rename_focus_lost(core::Session& session, TimelineState& state, bool escape);

// The name column of layer i's row between left and the column's end.
void name_column(ui::Painter& painter, core::Session& session, TimelineState& state, std::uint64_t layer,
                 ui::Rect row, float left, float column_left, ui::Rect clip);

}  // namespace quillmere::app
