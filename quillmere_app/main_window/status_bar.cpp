/*
 * Lays out the status row as two child windows side by side, rebuilt from the session on each
 * pass. On the left, swatch_usage_text feeds a StatusInputs, status_items turns that and the
 * session into toned texts, and row_text draws them after the hover cell. On the right, the
 * controls are placed from the edge inwards. Two things outlive a pass: the swatch count kept in
 * the colour column, and the canvas flags, which the toggles flip in place. A zoom click goes back
 * to the caller through `result`.
 */
#include "quillmere_app/main_window/status_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <format>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/canvas/zoom.hpp"
#include "quillmere_app/main_window/top_bar.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/status_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using text::StatusText;
using text::StatusTextKind;

// Joins the parts of one paste report; the same in every language.
constexpr std::string_view report_joiner = " \u00B7 ";
constexpr std::int32_t hover_reach = 1024;

// Names the parts of a cell that the tools write. The test for all three comes first because the
// pair tests below would match it too. Writing everything yields no text, and neither does writing
// nothing.
std::optional<StatusTextKind> writes_kind(const core::Session& s) {
    const bool g = s.write_glyph, c = s.write_colour, b = s.write_background;
    if (g && c && b) return std::nullopt;
    if (g && c) return StatusTextKind::WritesGlyphAndColor;
    if (g && b) return StatusTextKind::WritesGlyphAndBackground;
    if (g) return StatusTextKind::WritesGlyphOnly;
    if (c && b) return StatusTextKind::WritesColorAndBackground;
    // While the erase notice is up, this text gives way to ColorAloneErasesNothing, which
    // status_items adds under the same condition, so the two do not appear together.
    if (c) return core::erase_notice_shown(s) ? std::nullopt : std::optional{StatusTextKind::WritesColorOnly};
    if (b) return StatusTextKind::WritesBackgroundOnly;
    return std::nullopt;
}

// Builds one text from what the last paste left behind, or none. A note that is neither missing
// characters nor cut also gives none, so the row gets no separator with an empty text after it.
std::optional<std::string> paste_report(const core::Session& s) {
    if (!s.text_notice) return std::nullopt;
    if (std::holds_alternative<core::NothingToPaste>(*s.text_notice))
        return text::current_text(StatusTextKind::NothingToPaste);
    // std::get throws on a variant that holds something else, so another kind of notice would need
    // its own branch above this line.
    const core::TextNote& note = std::get<core::TextNote>(*s.text_notice);
    std::string out;
    if (note.missing > 0) out = text::current_text(StatusText::characters_not_in_font(note.missing));
    if (note.cut) {
        if (!out.empty()) out += report_joiner;
        out += text::current_text(StatusText::cut_to(static_cast<std::uint32_t>(hover_reach)));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Walks every cell of every cel, so the cost grows with the whole document; swatch_usage_text
// caches the answer for that reason.
std::uint64_t cells_using(const core::Document& document, core::ColorId colour) {
    std::uint64_t count = 0;
    for (const core::Grid& cel : document.cels)
        for (const core::Cell& cell : cel.cells()) {
            const auto glyph = cell.glyph();
            // One test joined by "or", so a cell whose glyph and background both use the colour
            // counts once, not twice.
            if ((glyph && glyph->color == colour) || cell.background() == colour) ++count;
        }
    return count;
}

ImU32 tone_colour(StatusTone tone) {
    switch (tone) {
    case StatusTone::Amber: return ui::to_imgui_colour(status_amber);
    case StatusTone::Red: return ui::to_imgui_colour(status_red);
    case StatusTone::Plain: break;
    }
    // Plain follows the current ImGui style instead of a fixed colour.
    return ImGui::GetColorU32(ImGuiCol_Text);
}

// A text centred vertically in a box of the given width and the row's height.
void row_text(std::string_view text, ImU32 colour, float width, float height, bool centred = false) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // Centring splits the spare width evenly: a 30 wide text in a 40 wide box starts 5 in. A text
    // wider than its box would start left of it.
    const float x = centred ? at.x + (width - size.x) * 0.5f : at.x;
    ImGui::GetWindowDrawList()->AddText(ImVec2(x, at.y + (height - size.y) * 0.5f), colour, text.data(),
                                        text.data() + text.size());
    // Drawing through the draw list does not move the layout cursor. The Dummy claims the box, and
    // it is also the item whose rect show_status_bar reads for the zoom label.
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace

// Both limits are included: 1024 is still shown, while 1025 on either axis empties the whole text.
// No hovered cell gives the same empty string.
std::string hover_cell_text(std::optional<core::CellPos> hover) {
    if (!hover) return {};
    const auto inside = [](std::int32_t v) { return v >= -hover_reach && v <= hover_reach; };
    if (!inside(hover->x) || !inside(hover->y)) return {};
    return std::format("{}, {}", hover->x, hover->y);
}

// Must stay the longest text that hover_cell_text can return, so it has to change together with
// hover_reach.
std::string_view widest_hover_text() { return "-1024, -1024"; }

// Each condition adds at most one item, and the order of the tests is the order on screen. With no
// condition met the list is empty and the row shows just the hover cell.
std::vector<StatusItem> status_items(const core::Session& s, const StatusInputs& in) {
    std::vector<StatusItem> items;
    auto plain = [&](std::string text) { items.push_back({std::move(text), StatusTone::Plain}); };
    if (const auto writes = writes_kind(s)) plain(text::current_text(*writes));
    // The reach of a fill matters if either mouse button holds the Fill tool, so both are checked.
    if (s.fill_everywhere && (s.tool == core::Tool::Fill || s.right_click_tool == core::Tool::Fill))
        plain(text::current_text(s.fill_all_frames ? StatusTextKind::FillEverywhereInEveryFrame
                                              : StatusTextKind::FillEverywhereInFrame));
    // The notice expires by comparison, not by a timer: one set at edit count 41 is shown while
    // the session reads 41 and is gone once it reads 42.
    if (in.crop && in.crop->cropped && in.crop->edit_count == s.edit_count) {
        // Stays empty when there are no labels or Undo has no key; the crop text is still shown.
        std::string key;
        if (in.keys)
            if (const auto& k = in.keys->of(Action::Undo)) key = *k;
        plain(text::current_text(StatusText::cropped(std::move(key))));
    }
    if (in.swatch_usage) items.push_back({*in.swatch_usage, StatusTone::Amber});
    const bool colour_alone = s.write_colour && !s.write_glyph && !s.write_background;
    if (colour_alone && core::erase_notice_shown(s)) plain(text::current_text(StatusTextKind::ColorAloneErasesNothing));
    if (auto report = paste_report(s)) plain(std::move(*report));
    // The view is copied into a string here because a StatusItem owns its text.
    if (in.backup_failure) items.push_back({std::string(*in.backup_failure), StatusTone::Red});
    if (const auto refusal = core::shown_paste_notice(s)) items.push_back({text::current_text(*refusal), StatusTone::Red});
    if (const auto notice = core::shown_notice(s))
        items.push_back({text::current_text(*notice), StatusTone::Red});
    return items;
}

// Call this on each pass, also when no palette colour is being edited, since that is when the
// cache is cleared. Starting with index 5 counts the cells once, later passes with 5 reuse the
// number, and a change to 9 counts again.
std::optional<std::string> swatch_usage_text(ColorColumnState& column, const core::Session& s) {
    if (!s.pending_palette_edit) {
        column.swatch_usage.reset();
        return std::nullopt;
    }
    const core::ColorId index = s.pending_palette_edit->index;
    if (!column.swatch_usage || column.swatch_usage->first != index)
        column.swatch_usage = std::pair{index, cells_using(s.document, index)};
    const text::TextId id = text::TextId::editing_swatch_users(column.swatch_usage->second);
    return text::current_text(id);
}

// Sets aside room for the controls first and gives the texts the rest, never below zero. With 800
// available, spacing 8 and a 40 wide label, 174 is reserved and one more spacing taken off,
// leaving 618. The controls then need 20+8+40+8+20+6+1+6+20+8+20 = 157, which fits in the 174. A
// new control needs a larger reserve here.
float status_texts_width(float available, float spacing, float widest_zoom_label) {
    return std::max(0.0f, available - (6 * spacing + (widest_zoom_label + 80) + 6) - spacing);
}

StatusBarPass show_status_bar(std::optional<Action>& result, const core::Session& session, CanvasView& canvas,
                              const CanvasState& view, ColorColumnState& column,
                              std::optional<std::string_view> backup_failure, const ShortcutLabels& keys,
                              std::optional<CropNotice> crop) {
    StatusBarPass pass;
    const float height = std::max(status_button_side, ImGui::GetTextLineHeight());
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Measured over all the zoom levels, not the current one, so the buttons around the label stay
    // put as the zoom changes.
    float widest_zoom = 0;
    for (const std::string& level : zoom_levels()) widest_zoom = std::max(widest_zoom, ImGui::CalcTextSize(level.c_str()).x);
    pass.texts_width = status_texts_width(ImGui::GetContentRegionAvail().x, spacing, widest_zoom);

    const StatusInputs inputs{view.hover, crop, swatch_usage_text(column, session), backup_failure, &keys};
    // ImGui reads a child width of 0 as "all that remains", which would push the controls out, so
    // the child is at least 1 wide. pass.texts_width keeps the true value, and nothing is drawn
    // when it is 0.
    ImGui::BeginChild("status_texts", ImVec2(std::max(pass.texts_width, 1.0f), height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (pass.texts_width > 0) {
        const std::string_view widest = widest_hover_text();
        // The box has the same width whatever the pointer is over, blank included, so the texts
        // after it do not shift as the pointer moves.
        row_text(hover_cell_text(view.hover), tone_colour(StatusTone::Plain),
                 ImGui::CalcTextSize(widest.data(), widest.data() + widest.size()).x, height);
        for (const StatusItem& item : status_items(session, inputs)) {
            upright_separator(height, status_separator_spacing, 2.0f);
            row_text(item.text, tone_colour(item.tone), ImGui::CalcTextSize(item.text.c_str()).x, height);
        }
    }
    // EndChild must be called whatever BeginChild returned, hence no condition around it.
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("status_controls", ImVec2(0, height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Right to left from the edge, so that the controls keep their place.
    const ImVec2 origin = ImGui::GetCursorPos();
    float x = ImGui::GetWindowContentRegionMax().x;
    // Moves x left by the width and puts the cursor there. The height is set again each time
    // because ImGui drops to a new line after every item.
    auto place = [&](float width) {
        x -= width;
        ImGui::SetCursorPos(ImVec2(x, origin.y));
        return x;
    };
    auto zoom_button = [&](StatusControl which, Icon icon, Action action) {
        place(status_button_side);
        const ActionButtonText words{bar_action_name(action), bar_action_tooltip(keys, action)};
        if (action_icon_button(icon, status_button_side, words, false, true)) result = action;
        // Has to follow the button directly, as it reads the last item. The slot comes from the
        // enum value, so the drawing order need not match the order of StatusControl.
        pass.controls[static_cast<std::size_t>(which)] = ui::last_item_rect();
    };
    auto toggle = [&](StatusControl which, Icon icon, StatusTextKind label_kind, Action action, bool& flag) {
        place(status_button_side);
        const std::string label = text::current_text(label_kind);
        const std::string tip = keyed_bar_tooltip(keys, action, label, bar_action_hint(action));
        // The flag belongs to the canvas view and changes at once; the Action passed in serves
        // just the tooltip's key and hint.
        if (icon_toggle(icon, status_button_side, label, tip, flag)) flag = !flag;
        pass.controls[static_cast<std::size_t>(which)] = ui::last_item_rect();
    };

    zoom_button(StatusControl::ZoomIn, Icon::ZoomIn, Action::ZoomIn);
    x -= spacing;
    place(widest_zoom);
    row_text(zoom_label(view.zoom), tone_colour(StatusTone::Plain), widest_zoom, height, true);
    pass.controls[static_cast<std::size_t>(StatusControl::ZoomLabel)] = ui::last_item_rect();
    x -= spacing;
    zoom_button(StatusControl::ZoomOut, Icon::ZoomOut, Action::ZoomOut);
    x -= status_separator_spacing;
    {
        const ImVec2 at = ImGui::GetWindowPos();
        // x is relative to the window while the draw list takes screen coordinates, so the window
        // position is added and the scroll taken off.
        const float line_x = at.x + x - 0.5f - ImGui::GetScrollX();
        ImGui::GetWindowDrawList()->AddLine(ImVec2(line_x, at.y + origin.y + 2.0f),
                                            ImVec2(line_x, at.y + origin.y + height - 2.0f),
                                            ImGui::GetColorU32(ImGuiCol_Separator));
        // Skips the line's own width and the gap on its far side, matching the gap taken before
        // it.
        x -= 1.0f + status_separator_spacing;
    }
    toggle(StatusControl::Transparency, Icon::Checkerboard, StatusTextKind::Transparency, Action::Transparency,
           canvas.transparency);
    x -= spacing;
    toggle(StatusControl::Grid, Icon::GridLines, StatusTextKind::Grid, Action::ToggleGrid, canvas.grid);
    ImGui::EndChild();
    return pass;
}

}  // namespace quillmere::app
