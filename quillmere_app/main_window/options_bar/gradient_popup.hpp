#pragma once
// The gradient chip's popup: the shape, the dither strength and the ramp
// text, and under them the ramp as the font in use draws it, lightest first,
// with the ramp's characters that the font lacks struck through.
#include <cstddef>
#include <string>
#include <vector>

#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float gradient_popup_width = 220.0f;
inline constexpr float gradient_shape_row_height = 30.0f;
inline constexpr float ramp_preview_gap = 2.0f;
inline constexpr std::string_view default_gradient_ramp = " .:-=+*#%@";

// The previews of the ramp strip: their size, pitch and count per row.
struct RampStripLayout {
    float scale = 0;
    ui::Point preview;  // s x w by s x h points
    ui::Point pitch;
    std::size_t per_row = 1;
    std::size_t rows = 1;
    float height = 0;  // rows x pitch height - 2
};
RampStripLayout ramp_strip_layout(std::uint32_t cell_width, std::uint32_t cell_height, std::size_t count);
// The rectangle of preview i from the strip's top-left corner.
ui::Rect ramp_preview_rect(const RampStripLayout& layout, ui::Point origin, std::size_t i);

// The ramp text the field leaves: its first 64 characters.
std::string ramp_field_text(std::string_view typed);
// "Ramp, light to full: …" and "This font has no …".
std::string ramp_strip_name(const core::Ramp& ramp);
std::string missing_row_hint(const core::Ramp& ramp);

// The missing characters row: each character with its strike from 1 point
// left to 1 point right of it, while it starts left of the row's end.
struct StruckCharacter {
    std::string text;
    ui::Point at;
    ui::Point strike_from;
    ui::Point strike_to;
};
std::vector<StruckCharacter> missing_row_layout(const core::Ramp& ramp, ui::Rect row, const ui::Painter& measure);
void paint_missing_row(ui::Painter& painter, const std::vector<StruckCharacter>& row);

void gradient_popup(core::Session& session, ToolOptionsState& state);
void dither_row(core::Session& session, StepperState& stepper);
void ramp_row(core::Session& session);

}  // namespace quillmere::app
