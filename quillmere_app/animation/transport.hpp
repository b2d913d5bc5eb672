#pragma once
// The transport strip of the timeline: jumps to the first, previous, next and
// last frame, play or pause, loop, the onion skin with its settings popup,
// the duration of the current or picked frames, and the frame buttons. Every
// action button runs its timeline Action, so a button does what the Action's
// key does and is greyed exactly when the Action cannot run.
//
// What the bar shows is worked out by plain functions; the ImGui functions at
// the end only sense and paint.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {

inline constexpr float transport_button_side = 32.0f;
inline constexpr float onion_settings_side = 20.0f;
// The duration icon's slot before the field.
inline constexpr float duration_icon_width = 22.0f;
inline constexpr float duration_icon_height = 32.0f;

// ---- Buttons ---------------------------------------------------------------

// One action button as it shows this frame, in the current language.
struct TransportButton {
    Icon icon = Icon::Play;
    Action action = Action::PlayPause;
    std::string name;
    std::string description;
    bool selected = false;
    bool enabled = false;
};

// The bar's own description in place of the Action's hint, or the hint.
std::string transport_description(Action action, std::optional<text::TimelineTextKind> hint);
// Loop and onion skin show their flags; the others are never selected.
bool transport_selected(const TimelineState& state, Action action);

// The duplicate button says "the picked frames" when two or more are picked.
std::optional<text::TimelineTextKind> duplicate_hint(std::size_t picked);
// The delete button says so when every frame is picked, "the picked frames"
// for two or more.
std::optional<text::TimelineTextKind> delete_hint(std::size_t picked, std::uint64_t frame_count);

// Play while stopped, pause while playing: icon, name and description.
TransportButton play_pause_button(const core::Session& session, const TimelineState& state);

// The twelve action buttons in bar order (play or pause third); `picked` is
// the number of picked frames.
std::vector<TransportButton> transport_buttons(const core::Session& session, const TimelineState& state,
                                               std::size_t picked);

// ---- Frame duration field --------------------------------------------------

inline constexpr std::uint32_t shortest_duration = 1;
inline constexpr std::uint32_t longest_duration = 0xFFFF'FFFFu;
inline constexpr double lowest_field_rate = 0.001;
inline constexpr double highest_field_rate = 1000.0;
inline constexpr float duration_drag_speed = 0.25f;
inline constexpr float rate_drag_speed = 0.05f;

// 1000 / r rounded half away from zero, within 1 .. 4294967295.
std::uint32_t duration_for_rate(double rate);
// The decimals the field writes a rate with: those the frame-rate text keeps.
int rate_decimals(double rate);

// The field's number format: the value and the unit after it, " ms" or
// " fps" (" i/s" in French).
std::string duration_format(bool fps, double rate);

// The four texts the field is as wide as, in the current language.
std::vector<std::string> duration_width_samples();

// "Duration of each of the {} picked frames" for two or more, else
// "Duration of the frame".
std::string duration_field_tooltip(std::size_t picked);

// One SetDuration for each listed frame whose duration differs, ascending.
std::vector<core::Op> duration_ops(const core::Document& document, std::span<const std::uint64_t> frames,
                                   std::uint32_t duration);

// Applies the SetDurations in list order, each through apply_edit.
void apply_duration_ops(std::vector<core::Op> ops, core::Session& session);

// A drag of the field starts or it gains the keyboard focus: the duration
// drag begins unless it runs already.
void begin_duration_edit(core::Session& session);
// The field reports a new duration for the picked frames: playback stops,
// the durations change (into the running drag's record, or as one step of
// their own), and the picked frames stay picked.
void change_picked_durations(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked,
                             std::uint32_t duration);
// The drag stops or the field loses the focus: the drag's record becomes
// one undo step when it holds changes.
void end_duration_edit(core::Session& session);

// What the field reported this frame.
struct DurationFieldEvents {
    bool started = false;  // a drag began or the field took the keyboard focus
    std::optional<std::uint32_t> changed;  // the new duration
    bool ended = false;    // the drag stopped or the field lost the focus
};

// Runs the three steps of one frame in their order.
void run_duration_field(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked,
                        const DurationFieldEvents& events);

// ---- ImGui -----------------------------------------------------------------

// Where the controls went in one pass, for the windows that hang under them
// and for tests.
struct TransportPass {
    std::vector<ui::Rect> buttons;  // the twelve action buttons in bar order
    ui::Rect onion_settings;
    ui::Rect duration_field;
};

// One action button; `hint` replaces the Action's own description. True when clicked.
bool transport_button(core::Session& session, TimelineState& state, Icon icon, Action action,
                      std::optional<text::TimelineTextKind> hint);
// Draws the button and runs the Action on a click; true when clicked.
bool timeline_action_button(core::Session& session, TimelineState& state, Icon icon, Action action,
                            std::string_view name, std::string_view description, bool selected);

// The two onion counts, each a drag field of whole numbers 0 to 5.
void onion_settings_popup(std::uint8_t& before, std::uint8_t& after);

// The field, after the duration icon.
void frame_duration_field(core::Session& session, TimelineState& state, std::span<const std::uint64_t> picked);

// The strip, left to right, in the current window's row.
void transport_bar(core::Session& session, TimelineState& state);
TransportPass transport_bar_pass(core::Session& session, TimelineState& state);

}  // namespace quillmere::app
