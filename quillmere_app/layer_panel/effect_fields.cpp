/*
 * Draws the editor for one effect parameter and reports what the user did to it in a FieldOutcome;
 * the stored value is passed in and never written here. show_effect_fields checks the value
 * against its descriptor and picks the integer, colour, glyph or choice editor. What must outlive
 * a frame sits in EffectFieldsState: the field whose popup is open, the field being typed into
 * with its text, and the glyph cache. Number fitting, grid layout and outcome rules are plain
 * functions without ImGui calls, which the editors below feed with what the widgets report.
 */
#include "quillmere_app/layer_panel/effect_fields.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <format>
#include <limits>
#include <vector>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/glyphs/painting.hpp"
#include "quillmere_app/widgets/number_text.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/core_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

constexpr float number_box_width = 72;
constexpr float colour_swatch_inset = 4;
constexpr float cell_swatch_inset = 2;
constexpr float cell_glyph_inset = 3;
constexpr float swatch_radius = 2;

ui::Rect shrink(ui::Rect r, float by) { return {{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}}; }


ui::Rect union_rect(ui::Rect a, ui::Rect b) {
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// The result is a view into the caller's text, so it lives no longer than that text. Text made
// only of blanks comes back empty.
std::string_view trim_blanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Hashed with seed 0, so the id depends on the field id alone and not on the ImGui id stack. The
// editors push it as an override, which lets code in different scopes reach the same widget and
// popup ids.
ImGuiID field_hash(std::uint64_t field_id) { return ImHashData(&field_id, sizeof field_id, 0); }

}  // namespace

// ---- Integers ----

std::string int_field_text(std::int32_t value, core::ParamUnit unit) {
    switch (unit) {
    case core::ParamUnit::Degrees: return std::format("{}°", value);
    case core::ParamUnit::Percent: return std::format("{}%", value);
    case core::ParamUnit::Hundredths: return format_hundredths(value);
    case core::ParamUnit::None: break;
    }
    return std::to_string(value);
}

// Text to start typing from. It leaves out the degree and percent signs of int_field_text, because
// parse_int_field_text passes what was typed to the number parser without removing any sign.
std::string int_edit_text(std::int32_t value, core::ParamUnit unit) {
    if (unit == core::ParamUnit::Hundredths) return format_hundredths(value);
    return std::to_string(value);
}

std::optional<std::int64_t> parse_int_field_text(std::string_view text, core::ParamUnit unit) {
    if (unit == core::ParamUnit::Hundredths) {
        const std::optional<double> scaled = parse_hundredths(text);
        // Far beyond any bound: held at the nearer one by the caller.
        if (!scaled) return std::nullopt;
        // Clamped before the cast, since converting a double outside the range of the integer type
        // is undefined; 1e15 fits with room to spare.
        return static_cast<std::int64_t>(std::clamp(*scaled, -1e15, 1e15));
    }
    return parse_decimal_i64(trim_blanks(text));
}

// Clamps to the descriptor's range, then rounds to the nearest step counted from the minimum, not
// from zero. With min 1, max 10 and step 4, the value 8 becomes 1 + (7 + 2) / 4 * 4 = 9. A max
// below min counts as min, and a step of 0 or less turns rounding off. The sums are done in 64
// bits so that a wide range cannot overflow.
std::int32_t fit_int_value(std::int64_t value, const core::ParamDescriptor& d) {
    const std::int64_t low = d.min;
    const std::int64_t high = std::max<std::int64_t>(d.min, d.max);
    std::int64_t v = std::clamp(value, low, high);
    if (d.step > 0) {
        const std::int64_t step = d.step;
        v = low + (v - low + step / 2) / step * step;
        // Rounding up can pass the maximum when the range is no whole number of steps. With min 0,
        // max 10 and step 4, the value 10 rounds to 12 and is taken back to 8. One step is enough,
        // as rounding adds at most half a step.
        if (v > high) v -= step;
    }
    return static_cast<std::int32_t>(v);
}

// The 80 taken off has to cover the number box beside the slider, which is 72 wide, and the gap
// between them. A width of 300 leaves 220; below 104 the slider stays at 24.
float int_slider_width(float available) { return std::max(available - 80.0f, 24.0f); }

// A new value is reported only when it differs from the one passed in. Began and ended are handed
// on regardless, so an edit can end in a frame that changes nothing.
FieldOutcome int_field_outcome(std::int32_t passed, const IntFieldEvents& events) {
    FieldOutcome out;
    if (events.value != passed) out.new_value = core::ParamValue(events.value);
    out.began = events.began;
    out.ended = events.ended;
    return out;
}

// ---- Chips and their popups ----

void toggle_chip_popup(EffectFieldsState& state, std::uint64_t field_id) {
    // Zero means that no popup is open, so field ids have to be non-zero. Since there is one slot
    // for all fields, opening one chip's popup takes the place of another's.
    state.open_popup = state.open_popup == field_id ? 0 : field_id;
}

// A close report counts only while this field still holds the slot, so it cannot shut a popup that
// another chip has opened since. A choice clears the slot in any case.
void settle_chip_popup(EffectFieldsState& state, std::uint64_t field_id, bool closed, bool chosen) {
    if ((closed && state.open_popup == field_id) || chosen) state.open_popup = 0;
}

// Rounds up, so a partly filled last row counts as a row and zero items give zero rows.
std::size_t popup_grid_rows(std::size_t items) {
    const auto columns = static_cast<std::size_t>(popup_grid_columns);
    return (items + columns - 1) / columns;
}

float popup_grid_height(std::size_t rows) {
    // Each row takes one pitch, and the gap below the last row is taken off again. Without this
    // test, zero rows would give a negative height.
    if (rows == 0) return 0;
    return static_cast<float>(rows) * popup_row_pitch - popup_grid_spacing;
}

// Gives the rows to build as a half-open range, with one spare row past the lower edge. If the
// range runs past the end, it is moved up rather than cut. With top at 2 pitches, bottom at 5 and
// only 5 rows, 2 to 6 becomes 1 to 5.
PopupRows popup_visible_rows(float top, float bottom, std::size_t rows) {
    const double first = std::floor(std::max(0.0f, top) / popup_row_pitch);
    const double last = std::ceil(std::max(0.0f, bottom) / popup_row_pitch) + 1;
    PopupRows range{static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
    if (range.last > rows) {
        const std::size_t over = range.last - rows;
        range.last = rows;
        range.first = range.first > over ? range.first - over : 0;
    }
    range.first = std::min(range.first, range.last);
    return range;
}

void paint_colour_chip_swatch(ui::Painter& painter, ui::Rect chip, const core::Palette& palette,
                              core::ColorId index) {
    const ui::Rect swatch = shrink(chip, colour_swatch_inset);
    if (index < palette.size()) painter.rect(swatch, swatch_radius, ui::Rgba::opaque(palette[index]), std::nullopt);
    // The stroke lies inside the swatch's edge; an index past the palette
    // shows this frame alone.
    painter.rect(shrink(swatch, 0.5f), swatch_radius, std::nullopt, ui::Stroke{1.0f, chip_border});
}

void paint_chip(ui::Painter& painter, ui::Rect rect, bool hovered) {
    painter.rect(rect, chip_corner, hovered ? chip_hover_fill : chip_fill, std::nullopt);
    // Shrinking by half the stroke's width keeps the whole 1-pixel line inside the chip.
    painter.rect(shrink(rect, 0.5f), chip_corner, std::nullopt, ui::Stroke{1.0f, chip_border});
}

void paint_small_chip(ui::Painter& painter, ui::Rect rect, bool hovered, bool selected) {
    painter.rect(rect, chip_corner, hovered ? chip_hover_fill : chip_fill, std::nullopt);
    // 0.75 is half of the 1.5 stroke, so the selection frame too stays inside the chip and does
    // not reach its neighbours.
    if (selected) painter.rect(shrink(rect, 0.75f), chip_corner, std::nullopt, ui::Stroke{1.5f, chip_selected_stroke});
}

// Empty both when no glyph is set and when the font has no glyph with the stored id.
std::string glyph_chip_text(const core::Font& font, const core::GlyphParam& value) {
    if (!value.glyph) return {};
    const core::Glyph* glyph = core::find_glyph(font, *value.glyph);
    return glyph ? glyph_tooltip_text(*glyph) : std::string();
}

// ---- Choices ----

float choice_row_width(std::span<const float> text_widths, float padding_x, float spacing) {
    float width = 0;
    for (float w : text_widths) width += w + 2 * padding_x;
    // The test matters because size() - 1 on an empty span would wrap round to a huge unsigned
    // number. Texts 30 and 40 wide with padding 4 and spacing 8 need 38 + 48 + 8 = 94.
    if (!text_widths.empty()) width += static_cast<float>(text_widths.size() - 1) * spacing;
    return width;
}

std::optional<core::ParamValue> choice_clicked(std::uint8_t current, std::size_t clicked) {
    // The option is stored in 8 bits, so an index such as 256 is refused instead of wrapping to 0.
    // Clicking the current option is no change.
    if (clicked == current || clicked > std::numeric_limits<std::uint8_t>::max()) return std::nullopt;
    return core::ParamValue(core::ChoiceParam{static_cast<std::uint8_t>(clicked)});
}

// ---- ImGui ----

namespace {

// The button's own name is fixed, so the pushed id is what tells chips apart; chips with equal ids
// in one scope need an outer PushID, as popup_grid gives its cells. The state is read right after
// the button because those queries concern the last item submitted.
ButtonResponse sense_chip(std::string_view id, ImVec2 size) {
    ButtonResponse r;
    ImGui::PushID(id.data(), id.data() + id.size());
    r.clicked = ImGui::InvisibleButton("##chip", size);
    r.pressed = ImGui::IsItemActive();
    r.focused = ui::item_has_keyboard_focus();
    r.hovered = ui::item_pointer_hovered();
    r.rect = ui::last_item_rect();
    ImGui::PopID();
    if (r.hovered && !(GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled)) ui::pointing_hand();
    return r;
}


struct NumberBoxEvents {
    bool began = false;
    bool ended = false;
    bool hovered = false;
    ui::Rect rect;
};

// A box that shows the number: dragged sideways it changes the value, a
// click without moving starts typing; the typed text counts when the box
// is left.
NumberBoxEvents number_box(EffectFieldsState& state, std::uint64_t field_id, std::int32_t& value,
                           const core::ParamDescriptor& d) {
    NumberBoxEvents out;
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return out;
    const ImGuiID id = window->GetID("##number");
    const ImVec2 size(number_box_width, ImGui::GetFrameHeight());
    const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
    ImGui::ItemSize(size, g.Style.FramePadding.y);
    if (!ImGui::ItemAdd(bb, id, nullptr, ImGuiItemFlags_Inputable)) return out;
    const bool hovered = ImGui::ItemHoverable(bb, id);
    // The box has two modes under one id: dragging, drawn by hand below, and typing, where ImGui's
    // temporary text input takes over the same rectangle.
    bool typing = ImGui::TempInputIsActive(id);
    if (!typing) {
        const bool focus_requested = (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0;
        const bool clicked = hovered && g.IO.MouseClicked[0];
        // A mouse press only makes the box active, as it may turn out to be a drag. Tabbing into
        // the box or a keyboard request for input starts typing at once.
        if (focus_requested || clicked || g.NavActivateId == id || g.NavActivateInputId == id) {
            ImGui::SetActiveID(id, window);
            ImGui::SetFocusID(id, window);
            ImGui::FocusWindow(window);
            // Keeps the left and right arrows for the active box, so they do not move the focus to
            // another widget.
            g.ActiveIdUsingNavDirMask = (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
            if (focus_requested || g.NavActivateInputId == id) typing = true;
        }
        // A release counts as a click only if the pointer stayed within half the usual drag
        // threshold; anything further was a drag.
        if (!typing && g.ActiveId == id && hovered && g.IO.MouseReleased[0] &&
            !ImGui::IsMouseDragPastThreshold(0, g.IO.MouseDragThreshold * 0.5f)) {
            // The text input looks for its id here to activate itself. The mouse press happened in
            // an earlier frame, so nothing else would give it the keyboard now.
            g.NavActivateInputId = id;
            typing = true;
        }
    }
    if (typing) {
        // The text is loaded only in the first frame of typing. Later frames keep what was typed,
        // even if the value changes meanwhile.
        if (state.number_field != field_id) {
            state.number_field = field_id;
            state.number_text = int_edit_text(value, d.unit);
        }
        char buffer[64];
        // Holds at most 63 bytes plus the terminator; longer text is cut.
        const std::size_t n = std::min(state.number_text.size(), sizeof buffer - 1);
        std::memcpy(buffer, state.number_text.data(), n);
        buffer[n] = '\0';
        // Edits go to the state's text alone. The value stays as it is until the box is left.
        if (ImGui::TempInputText(bb, id, "##number", buffer, sizeof buffer,
                                 static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_AutoSelectAll) |
                                     static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_NoMarkEdited)))
            state.number_text = buffer;
    } else {
        std::int32_t dragged = value;
        const std::int32_t low = d.min, high = std::max(d.min, d.max);
        // Value change per pixel: the whole range takes about 200 pixels. A range of 0 to 360
        // gives 1.8, while 0 to 10 would give 0.05 and is raised to 0.1.
        const float speed = std::max(0.1f, static_cast<float>(high - low) / 200.0f);
        if (ImGui::DragBehavior(id, ImGuiDataType_S32, &dragged, speed, &low, &high, "%d",
                                ImGuiSliderFlags_AlwaysClamp))
            value = fit_int_value(dragged, d);
        const ImU32 fill = ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_FrameBgActive
                                              : hovered        ? ImGuiCol_FrameBgHovered
                                                               : ImGuiCol_FrameBg);
        ImGui::RenderNavHighlight(bb, id);
        ImGui::RenderFrame(bb.Min, bb.Max, fill, true, g.Style.FrameRounding);
        const std::string shown = int_field_text(value, d.unit);
        ImGui::RenderTextClipped(bb.Min, bb.Max, shown.c_str(), shown.c_str() + shown.size(), nullptr,
                                 ImVec2(0.5f, 0.5f));
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    }
    // Both queries concern the last item submitted, so no other item may come between the box and
    // these lines.
    out.began = ImGui::IsItemActivated();
    out.ended = ImGui::IsItemDeactivated();
    // Leaving the box commits the typed text, fitted to range and step; text that does not parse
    // leaves the value alone. After a plain drag number_field does not match, so nothing is
    // parsed. Clearing both makes the next typing start from the current value.
    if (out.ended && state.number_field == field_id) {
        if (const auto typed = parse_int_field_text(state.number_text, d.unit)) value = fit_int_value(*typed, d);
        state.number_field = 0;
        state.number_text.clear();
    }
    out.hovered = ui::item_pointer_hovered();
    out.rect = {{bb.Min.x, bb.Min.y}, {bb.Max.x, bb.Max.y}};
    return out;
}

// Shows a slider and a number box for the same value. The box starts from the slider's result of
// this frame, and both are merged into one outcome, so the caller sees a single field with one
// rectangle.
FieldOutcome integer_editor(EffectFieldsState& state, std::uint64_t field_id, const core::ParamDescriptor& d,
                            std::int32_t passed) {
    IntFieldEvents events;
    events.value = passed;
    std::int32_t v = passed;
    const std::int32_t low = d.min, high = std::max(d.min, d.max);
    ImGui::PushOverrideID(field_hash(field_id));
    ImGui::SetNextItemWidth(int_slider_width(ImGui::GetContentRegionAvail().x));
    // The empty format hides the slider's own number, which the box shows already, and NoInput
    // stops the slider from turning into a text field.
    if (ImGui::SliderScalar("##slider", ImGuiDataType_S32, &v, &low, &high, "",
                            ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput))
        events.value = fit_int_value(v, d);
    events.began = ImGui::IsItemActivated();
    events.ended = ImGui::IsItemDeactivated();
    const ui::Rect slider = ui::last_item_rect();
    const bool slider_hovered = ui::item_pointer_hovered();
    ImGui::SameLine();
    std::int32_t boxed = events.value;
    const NumberBoxEvents box = number_box(state, field_id, boxed, d);
    events.value = boxed;
    events.began = events.began || box.began;
    events.ended = events.ended || box.ended;
    ImGui::PopID();
    FieldOutcome out = int_field_outcome(passed, events);
    out.widget.rect = union_rect(slider, box.rect);
    out.widget.hovered = slider_hovered || box.hovered;
    return out;
}

// Lays out count cells in a scrolling child window, calling cell(k) only for the rows in view, and
// returns the index of the cell that reported a click. Cells must not count on being called in
// every frame.
template <class Cell>
std::optional<std::size_t> popup_grid(std::size_t count, Cell&& cell) {
    std::optional<std::size_t> chosen;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(popup_grid_spacing, popup_grid_spacing));
    const std::size_t rows = popup_grid_rows(count);
    const float content = popup_grid_height(rows);
    const float columns = popup_grid_columns;
    const float width = columns * small_chip_side + (columns - 1) * popup_grid_spacing;
    const bool scrolls = content > popup_grid_max_height;
    const float shown = std::min(content, popup_grid_max_height);
    ImGui::BeginChild("##popup-grid",
                      ImVec2(width + (scrolls ? ImGui::GetStyle().ScrollbarSize : 0.0f), std::max(shown, 1.0f)),
                      false, scrolls ? 0 : ImGuiWindowFlags_NoScrollbar);
    const float top = ImGui::GetScrollY();
    const PopupRows visible = popup_visible_rows(top, top + shown, rows);
    const auto per_row = static_cast<std::size_t>(columns);
    for (std::size_t row = visible.first; row < visible.last; ++row) {
        // Placed by row number within the scrolled content, so rows that were skipped above still
        // take up their space.
        ImGui::SetCursorPos(ImVec2(0, static_cast<float>(row) * popup_row_pitch));
        for (std::size_t k = row * per_row; k < std::min(count, (row + 1) * per_row); ++k) {
            if (k > row * per_row) ImGui::SameLine();
            ImGui::PushID(static_cast<int>(k));
            if (cell(k)) chosen = k;
            ImGui::PopID();
        }
    }
    // The content keeps its full height whatever rows were built.
    ImGui::SetCursorPos(ImVec2(0, content));
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return chosen;
}

// Gives the same id in whatever window or scope it is called, so chip_clicked opens the very popup
// that chip_popup later begins.
ImGuiID chip_popup_id(std::uint64_t field_id) {
    ImGui::PushOverrideID(field_hash(field_id));
    const ImGuiID popup = ImGui::GetID("##chip-popup");
    ImGui::PopID();
    return popup;
}

// Has to run before chip_popup in the same frame: it sets the slot and opens ImGui's popup, which
// chip_popup would otherwise take as closed from outside.
void chip_clicked(EffectFieldsState& state, std::uint64_t field_id, const ButtonResponse& chip) {
    const ImGuiID popup = chip_popup_id(field_id);
    if (!popup_button_click_counts(popup, chip)) return;
    toggle_chip_popup(state, field_id);
    if (state.open_popup == field_id) ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
}

// Shows the chip's popup while it is this field's; a chosen cell's index.
template <class Body>
std::optional<std::size_t> chip_popup(EffectFieldsState& state, std::uint64_t field_id, ui::Rect chip, Body&& body) {
    const ImGuiID popup = chip_popup_id(field_id);
    ImGui::PushOverrideID(field_hash(field_id));
    std::optional<std::size_t> chosen;
    bool closed = false;
    if (state.open_popup == field_id) {
        ImGui::SetNextWindowPos(ImVec2(chip.min.x, chip.max.y), ImGuiCond_Appearing);
        if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                           ImGuiWindowFlags_NoSavedSettings)) {
            chosen = body();
            if (ui::escape_pressed()) {
                ImGui::CloseCurrentPopup();
                closed = true;
            }
            ImGui::EndPopup();
        } else {
            closed = true;  // the toolkit closed it: a click outside
        }
    } else {
        // Brings ImGui in line with the state. A choice clears the slot only after the popup was
        // drawn, so the popup itself is closed here on the next call.
        ui::close_popup(popup);
    }
    ImGui::PopID();
    settle_chip_popup(state, field_id, closed, chosen.has_value());
    return chosen;
}

FieldOutcome colour_editor(EffectFieldsState& state, std::uint64_t field_id, std::string_view label,
                           core::ColorId value, const core::Palette& palette) {
    FieldOutcome out;
    out.widget = chip_button(label, color_label_text(value), text::current_text(text::FilterTextKind::ChoosePaletteColor));
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_colour_chip_swatch(painter, out.widget.rect, palette, value);
    }
    chip_clicked(state, field_id, out.widget);
    const auto chosen = chip_popup(state, field_id, out.widget.rect, [&] {
        return popup_grid(palette.size(), [&](std::size_t k) {
            const ButtonResponse cell = small_chip_button(color_label_text(static_cast<std::uint32_t>(k)), k == value);
            // The cell is drawn in the grid's child window, which has its own draw list, so the
            // chip's painter is not reused here.
            ui::DrawListPainter painter = ui::DrawListPainter::for_window();
            painter.rect(shrink(cell.rect, cell_swatch_inset), swatch_radius, ui::Rgba::opaque(palette[k]), std::nullopt);
            return cell.clicked;
        });
    });
    // Unlike the choice editor, picking the entry already set still reports a new value.
    if (chosen) out.new_value = core::ParamValue(core::ColorParam{static_cast<core::ColorId>(*chosen)});
    return out;
}

// Draws nothing if the pass has no textures or no texture slot comes back for this glyph; the chip
// around it is painted separately and stays visible.
void paint_glyph_at(EffectFieldsState& state, const GlyphPass& pass, const core::Document& document,
                    std::size_t index, ui::Rect rect) {
    if (!pass.textures) return;
    const auto slot = glyph_texture(state.glyph_cache, pass, document.font, index);
    if (!slot) return;
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    paint_glyph_texture(painter, *slot, *document.font, rect, chip_glyph_colour, ui_pixels_per_point());
}

FieldOutcome glyph_editor(EffectFieldsState& state, const GlyphPass& pass, std::uint64_t field_id,
                          std::string_view label, const core::GlyphParam& value, const core::Document& document) {
    FieldOutcome out;
    const core::Font& font = *document.font;
    out.widget = chip_button(label, glyph_chip_text(font, value), text::current_text(text::FilterTextKind::ChooseFontGlyph));
    if (value.glyph && ImGui::IsItemVisible()) {
        if (const auto index = core::glyph_index(font, *value.glyph))
            paint_glyph_at(state, pass, document, *index, shrink(out.widget.rect, colour_swatch_inset));
    }
    chip_clicked(state, field_id, out.widget);
    const auto chosen = chip_popup(state, field_id, out.widget.rect, [&] {
        return popup_grid(font.glyphs.size(), [&](std::size_t k) {
            const core::Glyph& glyph = font.glyphs[k];
            const ButtonResponse cell = small_chip_button(glyph_tooltip_text(glyph), value.glyph == glyph.id);
            paint_glyph_at(state, pass, document, k, shrink(cell.rect, cell_glyph_inset));
            return cell.clicked;
        });
    });
    // The grid works with positions in the font, but the parameter stores the glyph's id, so the
    // position is checked and translated here.
    if (chosen && *chosen < font.glyphs.size())
        out.new_value = core::ParamValue(core::GlyphParam{font.glyphs[*chosen].id});
    return out;
}

// Shows the options side by side if the whole row fits the space left, otherwise as a drop-down
// list. Widths are measured afresh on each call, so a resized panel can switch between the two.
FieldOutcome choice_editor(std::uint64_t field_id, std::string_view label, const core::ParamDescriptor& d,
                           std::uint8_t current) {
    FieldOutcome out;
    (void)label;  // its accessible name; ImGui 1.86 has no accessibility tree
    std::vector<std::string> options;
    std::vector<float> widths;
    for (const core::CoreText& option : d.options) {
        options.push_back(core::core_text_string(option));
        widths.push_back(ImGui::CalcTextSize(options.back().c_str()).x);
    }
    if (options.empty()) {
        empty_label();
        return out;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushOverrideID(field_hash(field_id));
    if (ImGui::GetContentRegionAvail().x >= choice_row_width(widths, style.FramePadding.x, style.ItemSpacing.x)) {
        for (std::size_t k = 0; k < options.size(); ++k) {
            if (k > 0) ImGui::SameLine();
            ImGui::PushID(static_cast<int>(k));
            const bool clicked = ImGui::Selectable(options[k].c_str(), k == current, 0,
                                                   ImVec2(widths[k] + 2 * style.FramePadding.x, ImGui::GetFrameHeight()));
            const ui::Rect rect = ui::last_item_rect();
            // The first rectangle is taken as it is; joining it with the default one would stretch
            // the field's area to wherever that lies.
            out.widget.rect = k == 0 ? rect : union_rect(out.widget.rect, rect);
            out.widget.hovered = out.widget.hovered || ui::item_pointer_hovered();
            out.widget.clicked = out.widget.clicked || clicked;
            if (clicked) out.new_value = choice_clicked(current, k);
            ImGui::PopID();
        }
    } else {
        // Starts at the current option, so choice_clicked reports nothing unless another entry is
        // clicked.
        std::size_t chosen = current;
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        // A stored option past the end of the list shows an empty preview instead of reading out
        // of bounds.
        const char* preview = current < options.size() ? options[current].c_str() : "";
        if (ImGui::BeginCombo("##choice", preview)) {
            for (std::size_t k = 0; k < options.size(); ++k) {
                ImGui::PushID(static_cast<int>(k));
                if (ImGui::Selectable(options[k].c_str(), k == current)) chosen = k;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        out.widget.rect = ui::last_item_rect();
        out.widget.hovered = ui::item_pointer_hovered();
        out.new_value = choice_clicked(current, chosen);
    }
    ImGui::PopID();
    return out;
}

}  // namespace

// Meant to be called in each frame the dialog should show, as it opens the popup itself when it is
// not open yet. Following ImGui's rule, the caller ends the popup only if this returns true.
bool begin_rect_modal(const char* id, ui::Rect rect, float padding, float rounding) {
    const ImGuiID modal = ImGui::GetID(id);
    if (!ImGui::IsPopupOpen(modal, 0)) ImGui::OpenPopupEx(modal, ImGuiPopupFlags_None);
    ImGui::SetNextWindowPos(ImVec2(rect.min.x, rect.min.y));
    ImGui::SetNextWindowSize(ImVec2(rect.width(), rect.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ui::to_imgui_colour(MODAL_DIM));
    const bool shown = ImGui::BeginPopupModal(id, nullptr,
                                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                  ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
    // The styles are undone right after the window begins, whether it is shown or not, so they
    // shape the window but not its contents. The count has to match the three pushes above.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return shown;
}

// Tells whether a click should open the popup. ImGui closes a popup on the press outside it,
// before the release completes the click, so the state at the press decides; otherwise clicking
// the chip of an open popup would open it again. The query runs on every call, not just on clicks,
// because press and release usually fall in different frames.
bool popup_button_click_counts(std::uint32_t popup_id, const ButtonResponse& button) {
    const bool pressed_on_button = button.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false);
    const bool was_open = ui::popup_open_at_press(popup_id, popup_id, pressed_on_button, button.clicked);
    return button.clicked && !was_open;
}

ButtonResponse chip_button(std::string_view label, std::string_view text, std::string_view tooltip) {
    (void)text;  // label and text are its accessible name and value; ImGui 1.86 has no accessibility tree
    const ButtonResponse r = sense_chip(label, ImVec2(chip_size.x, chip_size.y));
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_chip(painter, r.rect, r.hovered);
    }
    ui::hover_tooltip(tooltip);
    return r;
}

// The text serves as both id and tooltip, so cells with equal texts depend on the caller's pushed
// id to stay apart.
ButtonResponse small_chip_button(std::string_view text, bool selected) {
    const ButtonResponse r = sense_chip(text, ImVec2(small_chip_side, small_chip_side));
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_small_chip(painter, r.rect, r.hovered, selected);
    }
    ui::hover_tooltip(text);
    return r;
}

FieldOutcome show_effect_fields(EffectFieldsState& state, const GlyphPass& pass, std::uint64_t field_id,
                                std::string_view label, const core::ParamDescriptor& descriptor,
                                const core::ParamValue& value, const core::Document& document) {
    // This check lets the std::get calls below rely on the value's type. A mismatch shows an empty
    // label and reports its rectangle, with no new value.
    if (!core::param_matches(descriptor, value)) {
        empty_label();
        FieldOutcome out;
        out.widget.rect = ui::last_item_rect();
        return out;
    }
    switch (descriptor.kind) {
    case core::ParamKind::Integer: return integer_editor(state, field_id, descriptor, std::get<std::int32_t>(value));
    case core::ParamKind::Color:
        return colour_editor(state, field_id, label, std::get<core::ColorParam>(value).color, document.palette);
    case core::ParamKind::Glyph:
        return glyph_editor(state, pass, field_id, label, std::get<core::GlyphParam>(value), document);
    case core::ParamKind::Choice:
        return choice_editor(field_id, label, descriptor, std::get<core::ChoiceParam>(value).option);
    }
    text::fail();
}

}  // namespace quillmere::app
