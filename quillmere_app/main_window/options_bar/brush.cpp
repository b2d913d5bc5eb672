/*
 * Shows and edits the brush tip of the pencil and the eraser, which the session stores separately.
 * The chip, its wheel, the shape rows and the size stepper all write through set_brush_tip, which
 * replaces shape and size as a pair. Each control therefore passes on the half it does not change.
 */
#include "quillmere_app/main_window/options_bar/brush.hpp"
#include "quillmere_text/current_text.hpp"

#include <imgui.h>

#include <algorithm>

namespace quillmere::app {
namespace {

using text::TextIdKind;

// The writable twin of brush_tip_of, kept local so that other files change a tip through
// set_brush_tip.
core::BrushTip* tip_of(core::Session& session, core::Tool tool) {
    if (tool == core::Tool::Pencil) return &session.pencil_tip;
    if (tool == core::Tool::Eraser) return &session.eraser_tip;
    return nullptr;
}

}  // namespace

const core::BrushTip* brush_tip_of(const core::Session& session, core::Tool tool) {
    if (tool == core::Tool::Pencil) return &session.pencil_tip;
    if (tool == core::Tool::Eraser) return &session.eraser_tip;
    return nullptr;
}

void set_brush_tip(core::Session& session, core::Tool tool, std::uint8_t shape, std::uint32_t size) {
    core::BrushTip* tip = tip_of(session, tool);
    // An unknown shape is refused outright, leaving the old size too, whereas a size out of range
    // is brought into it.
    if (!tip || shape >= brush_shape_count) return;
    *tip = core::BrushTip{shape, stored_size(size)};
}

text::TextIdKind brush_shape_name(std::uint8_t shape) {
    static constexpr TextIdKind names[brush_shape_count]{TextIdKind::Round, TextIdKind::Square,
                                                         TextIdKind::HorizontalLine, TextIdKind::VerticalLine};
    // A shape past the end takes the last entry: 9 is read as 3, the vertical line.
    return names[std::min<std::uint8_t>(shape, brush_shape_count - 1)];
}

Icon brush_shape_icon(std::uint8_t shape) {
    // Same order as the names above, since the shape code indexes both tables.
    static constexpr Icon icons[brush_shape_count]{Icon::DotRound, Icon::DotSquare, Icon::BarHorizontal,
                                                   Icon::BarVertical};
    return icons[std::min<std::uint8_t>(shape, brush_shape_count - 1)];
}

std::string brush_label(const core::BrushTip& tip) {
    return text::current_text(text::TextId::brush_summary(text::current_text(brush_shape_name(tip.shape)), tip.size));
}

void brush_options(core::Session& session, ToolOptionsState& state, core::Tool tool, bool enabled) {
    const core::BrushTip* tip = brush_tip_of(session, tool);
    if (!tip) return;
    // A copy, because the wheel and the popup may overwrite the session's tip while it is still in
    // use below.
    const core::BrushTip working = *tip;
    const ChipResponse chip = value_chip(brush_shape_icon(working.shape), working.size, brush_label(working),
                                         TextIdKind::ShapeAndSizeOfBrush);
    // The wheel changes the size and keeps the shape. The lambda refers to locals, so it must not
    // outlive this call.
    ChipWheel wheel{working.size, [&](std::uint8_t size) { set_brush_tip(session, tool, working.shape, size); }};
    show_chip_popup(chip, state, ChipNumber::Brush, enabled, std::move(wheel),
                    [&] { brush_popup(working, session, tool, state); });
}

void brush_popup(const core::BrushTip& working, core::Session& session, core::Tool tool, ToolOptionsState& state) {
    float widest = 0;
    // The rows share one width, taken from the widest name in the current language: 80 gives 125.
    for (std::uint8_t s = 0; s < brush_shape_count; ++s)
        widest = std::max(widest, ImGui::CalcTextSize(text::current_text(brush_shape_name(s)).c_str()).x);
    const float width = widest + brush_row_extra;
    for (std::uint8_t s = 0; s < brush_shape_count; ++s) {
        const std::string name = text::current_text(brush_shape_name(s));
        // The mark follows the copy, so a newly picked shape is marked in the next pass.
        if (icon_choice_row(width, brush_row_height, brush_shape_icon(s), name, std::nullopt, s == working.shape))
            set_brush_tip(session, tool, s, working.size);
    }
    brush_size_row(session, tool, state.stepper);
}

void brush_size_row(core::Session& session, core::Tool tool, StepperState& stepper) {
    // Read again: a shape chosen above in this pass goes along with the new size.
    const core::BrushTip tip = *brush_tip_of(session, tool);
    const BrushKeys keys = brush_key_labels();
    const std::string minus = text::current_text(TextIdKind::SmallerBrush);
    const std::string plus = text::current_text(TextIdKind::LargerBrush);
    const std::string name = text::current_text(TextIdKind::BrushSize);
    const std::string at_min = text::current_text(TextIdKind::SmallestSize);
    const std::string at_max = text::current_text(TextIdKind::LargestSize);
    StepperTexts texts{minus, plus, name, at_min, at_max, std::nullopt, std::nullopt};
    // An action without a key label leaves its text unset.
    if (keys.smaller) texts.minus_key = *keys.smaller;
    if (keys.larger) texts.plus_key = *keys.larger;
    const StepperResult r = stepper_field(stepper, tip.size, {1, 20}, 2, texts);
    if (r.changed) set_brush_tip(session, tool, tip.shape, r.value);
}

}  // namespace quillmere::app
