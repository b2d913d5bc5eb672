#pragma once
// The timeline's core: its view state with the picked frames and the layer
// rename in progress, the playback clock, and the timeline actions with
// their enabling rules. Every change of the drawing goes through the
// Session; the timeline keeps only what the interface needs between frames.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_render/onion.hpp"

namespace quillmere::app {

// ---- Counters --------------------------------------------------------------

// Raised by every change that alters the drawing and by every undo or redo
// step that does: playback stops when it moves.
std::uint64_t change_count(const core::Session& session);
// Raised by every inserted, removed or moved frame, every duration set, and
// every undo or redo step: the picked frames lapse when it moves.
std::uint64_t frame_change_count(const core::Session& session);

// ---- State -----------------------------------------------------------------

struct PlayClock {
    double start_time = 0;       // seconds on the toolkit's input clock
    double start_offset_ms = 0;  // animation time at start_time
    friend bool operator==(const PlayClock&, const PlayClock&) = default;
};

// The picked frames; they hold only for the current frame and the frame
// change count they were made under.
struct FrameSelection {
    std::vector<std::uint64_t> frames;  // ascending, no repeats, never empty
    std::uint64_t anchor = 0;           // where a Shift-click run is measured from
    std::uint64_t made_at_frame = 0;
    std::uint64_t made_at_count = 0;
    friend bool operator==(const FrameSelection&, const FrameSelection&) = default;
};

// The one layer rename in progress.
struct LayerRename {
    std::string old_name;
    std::string edit_text;  // edited in place by the name field
    std::uint64_t layer = 0;
    std::uint64_t layer_count = 0;
    bool focus_requested = false;
    friend bool operator==(const LayerRename&, const LayerRename&) = default;
};

// The key put aside by "Copy key".
struct CopiedMotion {
    core::MotionProperty property = core::MotionProperty::Position;
    core::CopiedMotionKey key;
};
using CopiedKey = std::variant<CopiedMotion, core::CopiedParamKey>;

struct TimelineState {
    std::optional<PlayClock> playing;  // none: stopped
    std::optional<std::uint64_t> shown_frame;
    std::optional<LayerRename> rename;
    std::optional<CopiedKey> copied_key;
    ui::Point scroll_offset;  // of the "timeline-cels" area as last shown
    ui::Size viewport_size;   // the size of its visible rectangle as last shown
    std::set<std::uint64_t> unfolded_tracks;
    bool block_drag_open = false;
    bool key_drag_open = false;
    std::optional<FrameSelection> selection;
    std::uint64_t seen_frame_count = 0;
    std::uint64_t seen_change_count = 0;
    double now = 0;  // input time of the current interface frame, seconds
    std::uint8_t onion_before = 1;  // 0..5
    std::uint8_t onion_after = 1;   // 0..5
    bool animate = false;           // the bottom panel shows the frame columns
    bool animate_toggled = false;   // one-shot, read and cleared by the main layout
    bool onion = false;
    bool looping = true;
    bool fps_durations = false;  // durations shown and typed in frames per second
};

using render::max_onion_frames;

// The duration unit as the settings dialog and the preferences hold it:
// 0 milliseconds, 1 frames per second.
constexpr std::uint8_t duration_unit_byte(const TimelineState& state) { return state.fps_durations ? 1 : 0; }

// Back to the start values for another drawing; the onion-skin settings,
// looping and the duration unit stay.
void reset_timeline_state(TimelineState& state);

// ---- Picked frames ---------------------------------------------------------

// Present, made for the current frame and under the present count.
bool selection_valid(const std::optional<FrameSelection>& selection, std::uint64_t current, std::uint64_t count);

// The frames a command acts on: the valid selection when it holds the
// current frame and lies within the frames, else the current frame alone.
std::vector<std::uint64_t> picked_frames(const std::optional<FrameSelection>& selection, std::uint64_t current,
                                         std::uint64_t count, std::uint64_t frame_count);
// The same with the Session's current frame, count and frame count.
std::vector<std::uint64_t> picked_frames(const TimelineState& state, const core::Session& session);

// Ctrl-click on a frame number; the frame that is to become current.
std::uint64_t toggle_picked_frame(std::optional<FrameSelection>& selection, std::uint64_t current,
                                  std::uint64_t clicked, std::uint64_t count);
// Shift-click on a frame number; the caller then makes the clicked frame current.
void pick_frame_run(std::optional<FrameSelection>& selection, std::uint64_t current, std::uint64_t clicked,
                    std::uint64_t count);
// Stores the frames as the selection after an edit; an empty list clears it.
void set_picked_frames(std::optional<FrameSelection>& selection, std::vector<std::uint64_t> frames,
                       std::uint64_t current, std::uint64_t count);
// Sorted without repeats, all below the frame count; none when empty or not.
std::optional<std::vector<std::uint64_t>> normalized_frames(std::vector<std::uint64_t> frames,
                                                            std::uint64_t frame_count);

// Writes the pending rename when it still names its layer, else drops it;
// no rename is pending afterwards.
void commit_layer_rename(core::Session& session, TimelineState& state);

// ---- Playback clock --------------------------------------------------------

// The frame due at animation time t (milliseconds, 0 <= t < total) and the
// seconds until it ends. A duration of 0 counts as 1.
struct DueFrame {
    std::uint64_t frame = 0;
    double delay = 0;
    friend bool operator==(const DueFrame&, const DueFrame&) = default;
};
DueFrame due_frame(std::span<const std::uint32_t> durations, double t);
// The sum of the durations, each at least 1.
double total_duration_ms(std::span<const std::uint32_t> durations);
// Where playback starting on the frame begins: the durations before it.
double play_start_offset_ms(std::span<const std::uint32_t> durations, std::uint64_t frame);

// Once per interface frame, before any panel: unfolds the frame columns,
// stops playback when the drawing changed, makes the due frame current and
// asks for one repaint when the next frame is due.
void playback_tick(TimelineState& state, ui::Tick& frame, core::Session& session);

// ---- Timeline actions ------------------------------------------------------

enum class TimelineActionState : std::uint8_t { Disabled = 0, Enabled = 1, NotTimeline = 2 };

enum class LayerEditCode : std::uint8_t {
    AddLayer = 0,
    DeleteLayer = 1,
    MoveLayerUp = 2,
    MoveLayerDown = 3,
    MergeIdenticalFrames = 4,
    GroupLayer = 5,
    Ungroup = 6,
};

// A maximal run of consecutive picked frames.
struct FrameRun {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool flag = false;  // always false here
    friend bool operator==(const FrameRun&, const FrameRun&) = default;
};
// The runs of an ascending list without repeats, in order.
std::vector<FrameRun> frame_runs(std::span<const std::uint64_t> frames);
// order[i] is the old index of the frame that stands at i after every run
// moved one place right or left.
std::vector<std::uint64_t> shifted_frame_order(std::uint64_t frame_count, std::span<const FrameRun> runs,
                                               bool right);

TimelineActionState timeline_action_state(const core::Session& session, const TimelineState& state, Action action);
// Runs an enabled timeline Action; true for every timeline Action, enabled
// or not, so that a disabled one is swallowed. now starts playback.
bool run_timeline_action(core::Session& session, TimelineState& state, Action action, double now);

void move_selected_frames(core::Session& session, TimelineState& state, bool right);
void duplicate_selected_frames(core::Session& session, TimelineState& state);
void delete_selected_frames(core::Session& session, TimelineState& state);
void layer_edit(core::Session& session, TimelineState& state, LayerEditCode code);
// The single-frame moves of every run, then the blocks relinked as they
// were shared in the old slots; inside the caller's history step.
void shift_frame_runs(core::Session& session, std::span<const FrameRun> runs, bool right,
                      std::span<const std::uint32_t> old_slots, std::span<const std::uint64_t> order);

// Keeps every unfolded layer on its layer through one layer operation.
void renumber_unfolded_tracks(std::set<std::uint64_t>& tracks, const core::Op& op);

}  // namespace quillmere::app
