#pragma once
// The brush chip of the pencil and of the eraser: the tip's shape and size,
// a popup with the four shapes and a size stepper, and the wheel over the chip.
#include <cstdint>

#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr std::uint8_t brush_shape_count = 4;
inline constexpr float brush_row_height = 30.0f;
inline constexpr float brush_row_extra = 45.0f;

// The pencil's or the eraser's tip; none for any other tool.
const core::BrushTip* brush_tip_of(const core::Session& session, core::Tool tool);
// Writes the pair; the size is held to 1 to 20 (0 becoming 1).
void set_brush_tip(core::Session& session, core::Tool tool, std::uint8_t shape, std::uint32_t size);

text::TextIdKind brush_shape_name(std::uint8_t shape);
Icon brush_shape_icon(std::uint8_t shape);
// "Brush: Round, size 3".
std::string brush_label(const core::BrushTip& tip);

// The chip in the current layout; nothing for a tool other than the pencil and the eraser.
void brush_options(core::Session& session, ToolOptionsState& state, core::Tool tool, bool enabled);
void brush_popup(const core::BrushTip& working, core::Session& session, core::Tool tool, ToolOptionsState& state);
void brush_size_row(core::Session& session, core::Tool tool, StepperState& stepper);

}  // namespace quillmere::app
