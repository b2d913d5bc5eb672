#pragma once
// The options bar above the canvas: the settings of the drawing tools in five
// sections, left to right: size, Writes, Fill reach, Filled, Mirror. Sections
// the tools in use have no use for stay in place, drawn disabled, and say on
// hover which tools they serve. Rows break where the next section would not
// fit, decided from the computed section widths alone.
//
// The bar is rebuilt every pass from the Session's tool settings and writes
// changes straight back into them; it reports no Action.
#include <array>
#include <optional>
#include <vector>

#include "quillmere_app/main_window/options_bar/size_section.hpp"
#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float options_separator_width = 6.0f;
inline constexpr float fill_reach_height = 30.0f;
inline constexpr float filled_width = 30.0f;
inline constexpr float mirror_width = 63.0f;
// The frame the main layout puts around the bar.
inline constexpr ui::Point options_frame_margin{8.0f, 6.0f};

// What the tools in use ask of the sections in this pass.
struct OptionsBarPlan {
    SizeSection size;
    bool size_enabled = false;
    std::optional<text::TextIdKind> size_hint;
    bool reach_enabled = false;
    bool fill_on_button = false;
    text::TextIdKind frames_note = text::TextIdKind::FramesIsForFillWand;
    bool filled_enabled = false;
};
OptionsBarPlan options_bar_plan(const core::Session& session);

// Where the five sections and the separators go, from the bar's top-left.
struct OptionsBarLayout {
    std::array<ui::Rect, 5> sections;
    std::array<bool, 5> new_row{};  // section k began a row of its own (k >= 1)
    std::vector<ui::Rect> separators;
    float height = 0;
};
// `sizes`: width and height of each section; `available` the row's width at
// its start; `spacing` the horizontal item spacing; `row_gap` between rows.
OptionsBarLayout options_bar_layout(float available, float spacing, float row_gap,
                                    const std::array<ui::Point, 5>& sizes);

// Draws the bar at the cursor, `width` points wide; its height.
float show_options_bar(core::Session& session, ToolOptionsState& state, ui::Textures* textures, float width);
// The bar in its frame (8 points left and right, 6 above and below, filled
// rgb(22,27,34)) at the cursor, `width` wide; the frame's height.
float show_options_bar_frame(core::Session& session, ToolOptionsState& state, ui::Textures* textures, float width);

}  // namespace quillmere::app
