/*
 * Turns the tools in use into a row or more of option sections, drawn afresh in each pass. A plan
 * is read from the Session before anything is drawn, the sections are measured, and a layout
 * relative to the bar's corner is computed and then shifted to the screen cursor. Sections write
 * their changes into the Session themselves, so the plan follows them in the next pass. The framed
 * variant draws the same bar and paints its background afterwards, beneath it.
 */
#include "quillmere_app/main_window/options_bar/options_bar.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/main_window/options_bar/writes.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

using core::Tool;
using text::TextIdKind;

// A tool counts as in use on either mouse button.
bool on_a_button(const core::Session& s, Tool tool) { return s.tool == tool || s.right_click_tool == tool; }
bool is_shape(Tool tool) { return tool == Tool::Rectangle || tool == Tool::Ellipse; }

// A region over the whole area, disabled as a whole unless enabled; the
// section draws into it; a disabled region's hover says which tools it serves.
template <class Draw>
void section_region(ui::Rect area, bool enabled, std::optional<TextIdKind> hint, Draw&& draw) {
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y));
    ImGui::BeginDisabled(!enabled);
    ImGui::BeginGroup();
    // Stretches the group over the whole area, so hovering a blank part of it also brings up the
    // hint. The cursor then goes back to the corner and the section is drawn over this space.
    ImGui::Dummy(ImVec2(area.width(), area.height()));
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y));
    draw();
    ImGui::EndGroup();
    ImGui::EndDisabled();
    // EndGroup has made the group the last item, which is what the tooltip tests. Coming after
    // EndDisabled, the tooltip is drawn without the disabled fading.
    if (!enabled && hint) ui::hover_tooltip(text::current_text(*hint));
}

ui::Rect offset(ui::Rect r, ImVec2 by) { return {r.min + ui::Point{by.x, by.y}, r.max + ui::Point{by.x, by.y}}; }

}  // namespace

OptionsBarPlan options_bar_plan(const core::Session& s) {
    OptionsBarPlan p;
    p.size = size_section_kind(s);
    p.size_enabled = size_section_enabled(p.size.kind);
    p.size_hint = size_section_hint(p.size.kind);
    p.fill_on_button = on_a_button(s, Tool::Fill);
    // Fill and Gradient count on either button, but Select counts only as the current tool and
    // only in magic wand mode.
    p.reach_enabled = p.fill_on_button || on_a_button(s, Tool::Gradient) ||
                      (s.tool == Tool::Select && s.select_mode == core::SelectMode::MagicWand);
    // Gradient decides the note even when Fill is on the other button.
    p.frames_note = on_a_button(s, Tool::Gradient) ? TextIdKind::FramesIsForFillGradient : TextIdKind::FramesIsForFillWand;
    p.filled_enabled = is_shape(s.tool) || is_shape(s.right_click_tool);
    return p;
}

// Places sections from left to right and breaks the row when the next one does not fit. With 300
// available, spacing 8 and widths 40, 100, 90, 30 and 63, the first three start at 0, 62 and 184.
// The fourth needs 44 where 18 are left, so it opens a second row at 0, and the fifth follows at
// 52.
OptionsBarLayout options_bar_layout(float available, float s, float row_gap, const std::array<ui::Point, 5>& sizes) {
    OptionsBarLayout out;
    // Each section's left edge and row, by the running width of the rule.
    std::array<float, 5> left{};
    std::array<std::size_t, 5> row{};
    std::vector<std::pair<float, std::size_t>> separators;  // left edge, row
    // The running width includes the spacing after the last section, so a separator can start
    // right at it.
    float used = sizes[0].x + s;
    std::size_t r = 0;
    for (std::size_t k = 1; k < 5; ++k) {
        const float need = options_separator_width + s + sizes[k].x;
        // A section that breaks the row gets no separator before it. One wider than the whole row
        // still goes on a row of its own and simply overruns it.
        if (need > available - used) {
            ++r;
            out.new_row[k] = true;
            left[k] = 0;
            used = sizes[k].x + s;
        } else {
            separators.emplace_back(used, r);
            left[k] = used + options_separator_width + s;
            used = used + options_separator_width + s + sizes[k].x + s;
        }
        row[k] = r;
    }
    // Row heights are known only once the sections have been assigned to rows, so vertical
    // positions wait for this second step.
    std::vector<float> heights(r + 1, 0.0f);
    for (std::size_t k = 0; k < 5; ++k) heights[row[k]] = std::max(heights[row[k]], sizes[k].y);
    std::vector<float> tops(r + 1, 0.0f);
    for (std::size_t i = 1; i <= r; ++i) tops[i] = tops[i - 1] + heights[i - 1] + row_gap;
    for (std::size_t k = 0; k < 5; ++k) {
        // Lower sections are centred in their row: 22 points in a 30-point row start 4 down.
        const float top = tops[row[k]] + (heights[row[k]] - sizes[k].y) * 0.5f;
        out.sections[k] = ui::Rect::from_size({left[k], top}, sizes[k]);
    }
    // Separators span the full height of their row, which is why only their left edge and row were
    // kept until now.
    for (const auto& [x, i] : separators)
        out.separators.push_back({{x, tops[i]}, {x + options_separator_width, tops[i] + heights[i]}});
    out.height = tops[r] + heights[r];
    return out;
}

float show_options_bar(core::Session& session, ToolOptionsState& state, ui::Textures* textures, float width) {
    // The pass number goes up by one per call, and the texture source is replaced along with it;
    // it may be null, and the ramp strip then draws empty boxes.
    state.glyph_pass = GlyphPass{textures, state.glyph_pass.pass + 1};
    // Cleared before the sections run, since a chip popup sets it when it closes on Escape. After
    // the call it speaks for this pass alone.
    state.escape_taken = false;
    const OptionsBarPlan plan = options_bar_plan(session);
    // Measured anew each pass: the labels follow the language.
    const float row = option_row_height();
    // The order here is the section index used for the layout below.
    const std::array<ui::Point, 5> sizes{ui::Point{value_chip_width(), row}, ui::Point{writes_width(), row},
                                         ui::Point{fill_reach_width(), fill_reach_height},
                                         ui::Point{filled_width, option_toggle_side},
                                         ui::Point{mirror_width, option_toggle_side}};
    const ImGuiStyle& style = ImGui::GetStyle();
    const OptionsBarLayout layout = options_bar_layout(width, style.ItemSpacing.x, style.ItemSpacing.y, sizes);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID("options-bar");

    section_region(offset(layout.sections[0], origin), plan.size_enabled, plan.size_hint,
                   [&] { size_section_area(session, state, plan.size, plan.size_enabled); });
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (const ui::Rect& sep : layout.separators) {
        const ui::Rect r = offset(sep, origin);
        const float x = r.centre().x;
        list->AddLine(ImVec2(x, r.min.y), ImVec2(x, r.max.y), ui::to_imgui_colour(BORDER), 1.0f);
    }
    const ui::Rect writes = offset(layout.sections[1], origin);
    // Writes and Mirror are drawn without a section_region, as the plan has no enabled flag for
    // them.
    writes_options(session, writes);
    section_region(offset(layout.sections[2], origin), plan.reach_enabled, TextIdKind::ChooseToolForReach, [&] {
        fill_reach_options(session, offset(layout.sections[2], origin), plan.fill_on_button, plan.frames_note);
    });
    // Filled gives its own hint, from its toggle.
    section_region(offset(layout.sections[3], origin), plan.filled_enabled, std::nullopt,
                   [&] { filled_option(session, offset(layout.sections[3], origin)); });
    mirror_options(session, offset(layout.sections[4], origin));

    ImGui::PopID();
    // The sections moved the cursor to absolute positions, so it is put back at the left edge
    // under the bar.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + layout.height));
    return layout.height;
}

float show_options_bar_frame(core::Session& session, ToolOptionsState& state, ui::Textures* textures, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The fill goes under the bar, whose height is known once it is drawn.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(at.x + options_frame_margin.x, at.y + options_frame_margin.y));
    // A width of 800 leaves 784 for the bar; a frame narrower than its margins gives the bar 0
    // instead of a negative width.
    const float bar = show_options_bar(session, state, textures, std::max(width - 2.0f * options_frame_margin.x, 0.0f));
    const float height = bar + 2.0f * options_frame_margin.y;
    // Channel 0 is merged beneath channel 1, so the fill lands behind the bar although it is added
    // later. The split must be merged before the function returns.
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(at, ImVec2(at.x + width, at.y + height), ui::to_imgui_colour(WINDOW_FILL));
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(at);
    // One item the size of the frame lets the surrounding layout continue below it.
    ImGui::Dummy(ImVec2(width, height));
    return height;
}

}  // namespace quillmere::app
