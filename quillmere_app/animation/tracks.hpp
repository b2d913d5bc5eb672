#pragma once
// The track list: the left column of the timeline sheet, pinned to the
// visible area's left edge. A layer row carries the show, lock, solo and
// tracks buttons, a fold arrow for groups and the name column; a motion or
// effect-parameter row carries a grey label.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "quillmere_app/animation/sheet.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

struct IconFace {
    Icon icon = Icon::Eye;
};
struct LetterFace {
    std::string text;
};
struct FoldArrowFace {
    bool open = false;
};
using TrackButtonFace = std::variant<IconFace, LetterFace, FoldArrowFace>;

struct TrackButtonResponse {
    bool clicked = false;
    bool hovered = false;
};

// One small button of a row: hovered, a widget-coloured plate and the face
// in the accent colour; reported as a check box.
TrackButtonResponse track_button(ui::Painter& painter, ui::Rect rect, const TrackButtonFace& face, ui::Rgba colour,
                                 std::string_view accessible, std::string_view tooltip, bool selected,
                                 ui::Rect clip);

// The layer has a key on a motion track or an effect parameter.
bool layer_has_keys(const core::Layer& layer);

// Rows of the layers outside [start, s] are veiled while s is solo.
struct SoloClear {
    std::uint64_t start = 0;
    std::uint64_t last = 0;
};
std::optional<SoloClear> solo_clear_range(const core::Session& session);
bool row_veiled(const core::Session& session, std::uint64_t layer);

// The button gestures of a layer row.
void toggle_unfolded(TimelineState& state, std::uint64_t layer);
void toggle_solo(core::Session& session, TimelineState& state, std::uint64_t layer);
// Flips the visible (or locked) flag as an undoable edit without stopping
// playback: the timeline's seen change count follows the edit.
void toggle_layer_flag(core::Session& session, TimelineState& state, std::uint64_t layer, bool lock);
void toggle_group_fold(core::Session& session, TimelineState& state, std::uint64_t layer);
// A click on a track row's label.
void pick_track_row(core::Session& session, TimelineState& state, std::uint64_t layer);

// The label of a track row and its accessible name.
struct TrackRowText {
    std::string label;
    std::string accessible;
};
TrackRowText track_row_text(const core::Document& document, const TimelineRow& row);

// Commits a rename whose layer row left the visible rows.
void commit_rename_out_of_view(core::Session& session, TimelineState& state, const GridLayout& layout,
                               VisibleRange rows);

void track_list(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout);

}  // namespace quillmere::app
