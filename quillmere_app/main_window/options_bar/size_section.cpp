/*
 * Decides from the tools in use what the first section shows, and draws it. The chosen kind
 * determines whether the section is enabled, which hint it gives while disabled and which chip is
 * drawn. The thickness and gradient chips hand their response to show_chip_popup together with a
 * callback for the popup's content, and for thickness also one for the wheel. Those callbacks hold
 * references to the session and the state and write edits directly, so they are meant for use
 * within the same pass.
 */
#include "quillmere_app/main_window/options_bar/size_section.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/main_window/options_bar/brush.hpp"
#include "quillmere_app/main_window/options_bar/gradient_popup.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

using core::Tool;
using text::TextIdKind;

// Returns nothing for a tool without a size, which lets the caller try the other mouse button.
// With Fill as the current tool and the eraser on the right button, the section ends up showing
// the eraser's brush.
std::optional<SizeSection> kind_of_tool(Tool tool, const core::Session& s) {
    if (tool == Tool::Pencil || tool == Tool::Eraser) return SizeSection{SizeSectionKind::Brush, tool};
    if (tool == Tool::Rectangle || tool == Tool::Ellipse) {
        // The box setting matters for the rectangle only; an ellipse is Thickness whatever
        // box_shape says.
        const bool box = tool == Tool::Rectangle && s.box_shape;
        return SizeSection{box ? SizeSectionKind::Box : SizeSectionKind::Thickness, Tool::Pencil};
    }
    if (tool == Tool::Gradient) return SizeSection{SizeSectionKind::Gradient, Tool::Pencil};
    return std::nullopt;
}

void thickness_chip(core::Session& session, ToolOptionsState& state, bool enabled) {
    // Only the displayed number drops to 1 while disabled; the session keeps its thickness for
    // when the section is enabled again.
    const std::uint8_t value = thickness_shown(session, enabled);
    const ChipResponse chip = value_chip(Icon::LineWidths, value, text::current_text(text::TextId::thickness_value(value)),
                                         TextIdKind::ThicknessOfLine);
    // The wheel starts from the displayed value and stores through the callback, which
    // show_chip_popup uses only while the popup is shut and the chip is enabled.
    ChipWheel wheel{value, [&](std::uint8_t v) { session.thickness = v; }};
    show_chip_popup(chip, state, ChipNumber::Thickness, enabled, std::move(wheel), [&] {
        const BrushKeys keys = brush_key_labels();
        const std::string minus = text::current_text(TextIdKind::Thinner);
        const std::string plus = text::current_text(TextIdKind::Thicker);
        const std::string name = text::current_text(TextIdKind::Thickness);
        const std::string at_min = text::current_text(TextIdKind::ThinnestLine);
        const std::string at_max = text::current_text(TextIdKind::ThickestLine);
        StepperTexts texts{minus, plus, name, at_min, at_max, std::nullopt, std::nullopt};
        // The thickness stepper names the brush size keys. An action without a key leaves its
        // entry unset.
        if (keys.smaller) texts.minus_key = *keys.smaller;
        if (keys.larger) texts.plus_key = *keys.larger;
        const StepperResult r = stepper_field(state.stepper, session.thickness, {1, core::max_thickness}, 2, texts);
        // The stepper's wide number is brought into the stored range before it goes into the
        // session's eight bits.
        if (r.changed) session.thickness = stored_size(r.value);
    });
}

void gradient_chip(core::Session& session, ToolOptionsState& state, bool enabled) {
    const bool radial = session.gradient_shape == core::gradient_radial;
    const std::string label =
        text::current_text(text::TextId::gradient_shape(text::current_text(radial ? TextIdKind::Radial : TextIdKind::Linear)));
    const ChipResponse chip =
        icon_chip(radial ? Icon::Target : Icon::GrowingDots, label, gradient_chip_tooltip(session));
    // No wheel is passed, so scrolling over this chip changes nothing.
    show_chip_popup(chip, state, ChipNumber::Gradient, enabled, std::nullopt,
                    [&] { gradient_popup(session, state); });
}

}  // namespace

// When neither button holds a tool with a size, the result is Nothing, which is still drawn, but
// disabled.
SizeSection size_section_kind(const core::Session& session) {
    if (const auto k = kind_of_tool(session.tool, session)) return *k;
    if (const auto k = kind_of_tool(session.right_click_tool, session)) return *k;
    return SizeSection{SizeSectionKind::Nothing, Tool::Pencil};
}

bool size_section_enabled(SizeSectionKind kind) {
    return kind != SizeSectionKind::Box && kind != SizeSectionKind::Nothing;
}

std::optional<TextIdKind> size_section_hint(SizeSectionKind kind) {
    if (kind == SizeSectionKind::Box) return TextIdKind::BoxLinesOneCellThick;
    if (kind == SizeSectionKind::Nothing) return TextIdKind::ChooseToolForSize;
    return std::nullopt;
}

// Has no effect on the session; the chip calls it for its number, while its popup's stepper reads
// the stored thickness.
std::uint8_t thickness_shown(const core::Session& session, bool enabled) { return enabled ? session.thickness : 1; }

std::string gradient_chip_tooltip(const core::Session& session) {
    const bool radial = session.gradient_shape == core::gradient_radial;
    const std::string label =
        text::current_text(text::TextId::gradient_shape(text::current_text(radial ? TextIdKind::Radial : TextIdKind::Linear)));
    std::string tip = hint_text(label, text::current_text(TextIdKind::LinearOrRadialAndDither), std::nullopt);
    // The font in use: a running trial's font is the document's while it runs.
    if (core::ramp_glyphs(*session.document.font, session.gradient_ramp).entries.size() < 2) {
        // Entries are the ramp characters found in the font. A ramp of ten characters of which the
        // font has one therefore gets this second line, and with two found it does not.
        tip += '\n';
        tip += text::current_text(TextIdKind::RampNeedsTwoCharacters);
    }
    return tip;
}

// The options bar already wraps this in a disabled region. Nesting is harmless to the look,
// because ImGui fades only on entering the outermost disabled scope, and an inner enabled scope
// does not lift an outer disabled one.
void size_section_area(core::Session& session, ToolOptionsState& state, const SizeSection& section, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    ImGui::BeginGroup();
    show_size_section(session, state, section, enabled);
    ImGui::EndGroup();
    ImGui::EndDisabled();
}

void show_size_section(core::Session& session, ToolOptionsState& state, const SizeSection& section, bool enabled) {
    switch (section.kind) {
    case SizeSectionKind::Brush: brush_options(session, state, section.brush_tool, enabled); return;
    // Nothing borrows the pencil's brush options, so the section keeps its place and shape while
    // no tool needs it.
    case SizeSectionKind::Nothing: brush_options(session, state, Tool::Pencil, enabled); return;
    case SizeSectionKind::Thickness:
    // Box shares the thickness chip; being disabled, it shows 1.
    case SizeSectionKind::Box: thickness_chip(session, state, enabled); return;
    case SizeSectionKind::Gradient: gradient_chip(session, state, enabled); return;
    }
}

}  // namespace quillmere::app
