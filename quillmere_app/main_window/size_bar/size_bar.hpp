#pragma once
// The canvas size in the top bar: the columns and rows boxes with their Add
// and Remove buttons, the size in pixels and the cell-shape button. A typed
// number or one quick step resizes the canvas at once, keeping the top-left
// corner; holding a button proposes a growing step count that is applied
// once, as one undo step, when the button is let go.
//
// size_bar_step holds the decisions over plain records; show_size_bar only
// senses the widgets and hands their answers to it.
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

inline constexpr std::uint32_t canvas_side_max = 1024;
inline constexpr float size_step_width = 16.0f;
inline constexpr float size_step_height = 13.0f;
inline constexpr float size_bar_spacing = 4.0f;
inline constexpr double size_hold_repaint = 0.05;  // seconds

enum class SizeAxis : std::uint8_t { Columns = 0, Rows = 1, None = 2 };

// One step button: its axis and whether it adds (else removes).
struct SizeStep {
    SizeAxis axis = SizeAxis::Columns;
    bool add = true;
    friend bool operator==(const SizeStep&, const SizeStep&) = default;
};

// Kept by the App from pass to pass.
struct SizeBarState {
    std::optional<std::string> columns_box;  // the digits being typed
    std::optional<std::string> rows_box;
    double press_time = 0;  // input time in seconds when the held button went down
    std::uint32_t columns_at_press = 0;
    std::uint32_t rows_at_press = 0;
    std::uint64_t state_at_press = 0;  // the document state identifier
    std::uint64_t stamp_at_press = 0;  // the session stamp
    std::uint32_t pending_columns = 0;
    std::uint32_t pending_rows = 0;
    SizeAxis held_axis = SizeAxis::None;
    std::uint8_t held_direction = 0;  // 1 add, 0 remove
    bool popup_open = false;          // the cell-shape pop-up
    bool pending_square = false;      // the choice shown in the pop-up

    bool holding() const { return held_axis != SizeAxis::None; }
    SizeStep hold() const { return {held_axis, held_direction == 1}; }
};

struct CanvasSize {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

// The pending size while a hold runs, else the drawing's.
CanvasSize shown_size(const SizeBarState& state, const core::Session& session);

// The largest count of an axis that the cell limit allows with `other` on
// the other axis, at most 1024; none when layers x frames x other is 0.
// The product saturates at the largest 64-bit value.
std::optional<std::uint32_t> cell_limit_maximum(std::uint64_t layers, std::uint64_t frames, std::uint32_t other,
                                                std::uint64_t cell_limit);

// The hover text of a step button at its limit, or none when it can step.
std::optional<text::TextId> step_limit_text(const core::Session& session, CanvasSize shown, SizeStep step);

// The count after `steps` steps from `count`: adding stops at the larger of
// the count itself and the limit maximum, removing at 1.
std::uint32_t stepped_count(std::uint32_t count, std::uint32_t steps, bool add, std::optional<std::uint32_t> maximum);

// Steps of a hold after `elapsed` seconds: 1 below 400 ms, then one more
// every 100 ms from 2 at 400 ms.
std::uint32_t hold_steps(double elapsed);

// What the row reported in one pass.
struct SizeBarRowResult {
    std::optional<std::uint32_t> columns_typed;
    std::optional<std::uint32_t> rows_typed;
    std::optional<SizeStep> held;     // the first step button held down
    std::optional<SizeStep> clicked;  // the first pressed and let go in this pass
};

struct SizeBarOutcome {
    bool repaint = false;
    std::optional<double> repaint_after;  // seconds
};

// Everything one pass asks for, given the row's answers; the preview is
// updated last.
SizeBarOutcome size_bar_step(SizeBarState& state, core::Session& session, CanvasState& view,
                             const SizeBarRowResult& row, double now);

// Resizes to the size, keeping the top-left corner; the crop notice on
// success. Nothing when it is the drawing's size.
bool apply_canvas_size(core::Session& session, CanvasState& view, CanvasSize size);

// The preview of the pop-up or of a hold; none otherwise, unless a handle
// drag owns it.
void update_size_preview(const SizeBarState& state, const core::Session& session, CanvasState& view);

// "· 640 × 400 px" for the shown size.
text::TextId pixel_size_text(const core::Session& session, const CanvasState& view, CanvasSize shown);

// The widgets, in the current ImGui window.
std::optional<std::uint32_t> size_field(std::optional<std::string>& box, SizeAxis axis, std::uint32_t shown);
SizeBarRowResult size_bar_row(ui::Tick& frame, CanvasSize shown, SizeBarState& state, core::Session& session,
                              CanvasState& view);
void show_size_bar(ui::Tick& frame, core::Session& session, SizeBarState& state, CanvasState& view);

// Whether Escape belongs to the size bar in this pass: a box is being typed
// into or the cell-shape pop-up is open.
bool size_bar_takes_escape(const SizeBarState& state);

inline constexpr std::string_view cell_shape_popup_claim = "cell-shape pop-up";
inline constexpr std::string_view size_fields_claim = "size fields";
// The open cell-shape pop-up takes every key (its Enter applies it); a box
// being typed into takes Enter and Escape.
void declare_size_bar_keys(const SizeBarState& state, ui::Tick& frame);

}  // namespace quillmere::app
