/*
 * Builds the small chips that open a settings popup, from sensing and painting to the popup's
 * opening, closing and mouse wheel. A caller draws a chip first and then passes its response to
 * show_chip_popup, under the same ImGui ID scope, because both derive the popup's id from one
 * string. Since chips share that id, ToolOptionsState remembers which chip came last, and the
 * popup is shut when another takes its place. The state also carries the stepper's half-typed text
 * and tells the caller whether Escape was used up here.
 */
#include "quillmere_app/main_window/options_bar/value_chip.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

// These bounds limit both the wheel and the values that stored_size lets through.
constexpr std::uint8_t least_size = 1;
constexpr std::uint8_t greatest_size = 20;
constexpr const char* popup_id = "size-chip-popup";

float text_height(std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).y; }

// Compares root windows, so a child window inside the popup counts as part of it. A popup that is
// open but has no window yet gives false.
bool pointer_over_popup(ImGuiID id) {
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.OpenPopupStack.Size; ++i)
        if (g.OpenPopupStack[i].PopupId == id) {
            const ImGuiWindow* popup = g.OpenPopupStack[i].Window;
            return popup && g.HoveredWindow && g.HoveredWindow->RootWindow == popup;
        }
    return false;
}

// The button must come first, because the queries after it read the last item. A click is reported
// on release, whereas pressed holds while the button is down.
ButtonResponse sense_chip(float width, float height) {
    ButtonResponse r;
    r.clicked = ImGui::InvisibleButton(size_chip_id, ImVec2(width, height));
    r.pressed = ImGui::IsItemActive();
    r.focused = ui::item_has_keyboard_focus();
    r.hovered = ui::item_pointer_hovered();
    r.rect = ui::last_item_rect();
    return r;
}

}  // namespace

// Reads the flag that BeginDisabled sets, so the answer depends on the scope in which it is
// called.
bool region_enabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

float chip_width_for(float two_digits_width) { return two_digits_width + 27.0f; }

// Measured on two digits whatever the value, so going from 9 to 10 does not shift the sections to
// the right.
float value_chip_width() { return chip_width_for(ImGui::CalcTextSize("00").x); }

std::array<std::string, 3> writes_labels() {
    using K = text::TextIdKind;
    return {text::current_text(K::Glyph), text::current_text(K::Color), text::current_text(K::BackgroundShort)};
}

// Text 13 high with padding 3 asks for 19; a larger least_interactive_height wins.
float row_height_for(float tallest_text, float padding_y) {
    return std::max(tallest_text + 2.0f * padding_y, least_interactive_height);
}

// Takes the tallest of the Writes labels, so the chip and the Writes section share one height in
// whatever language is shown.
float option_row_height() {
    float tallest = 0;
    for (const std::string& label : writes_labels()) tallest = std::max(tallest, text_height(label));
    return row_height_for(tallest, ImGui::GetStyle().FramePadding.y);
}

BrushKeys brush_key_labels() {
    const ShortcutContext keys = shortcut_context();
    BrushKeys out;
    if (const auto key = first_key(keys.in_page, Action::SmallerBrush)) out.smaller = binding_label(keys.mac, *key);
    if (const auto key = first_key(keys.in_page, Action::LargerBrush)) out.larger = binding_label(keys.mac, *key);
    return out;
}

ChipLook chip_look(bool open) {
    if (open) return {WIDGET_FILL, ACCENT, TEXT};
    return {WINDOW_FILL, BORDER, WEAK_TEXT};
}

// A disabled region lowers the style's alpha. The chip is painted with its own colours, so the
// fade is multiplied into them here.
ChipLook faded(ChipLook look, float alpha) {
    if (alpha >= 1.0f) return look;
    return {ui::linear_multiply(look.fill, alpha), ui::linear_multiply(look.border, alpha),
            ui::linear_multiply(look.ink, alpha)};
}

ChipLook chip_look_now(bool open) { return faded(chip_look(open), ImGui::GetStyle().Alpha); }

std::string value_chip_tooltip(std::string_view label, const text::TextId& description) {
    const ShortcutContext keys = shortcut_context();
    const std::optional<std::string> pair =
        pair_keys_label(keys, Action::SmallerBrush, Action::LargerBrush);
    std::optional<std::string_view> key;
    // The view points into pair, which must therefore outlive the call to hint_text.
    if (pair) key = *pair;
    return hint_text(label, text::current_text(description), key);
}

void paint_chip_box(ui::Painter& painter, ui::Rect rect, const ChipLook& look) {
    painter.rect(rect, chip_radius, look.fill, std::nullopt);
    // A 1-point border inside the box: its centre line half a point in.
    const ui::Rect inner{rect.min + ui::Point{0.5f, 0.5f}, rect.max - ui::Point{0.5f, 0.5f}};
    painter.rect(inner, chip_radius, std::nullopt, ui::Stroke{1.0f, look.border});
}

void paint_value_chip(ui::Painter& painter, ui::Rect rect, Icon icon, std::uint8_t value, const ChipLook& look) {
    paint_chip_box(painter, rect, look);
    const ui::Rect column{{rect.min.x + chip_margin, rect.min.y},
                          {rect.min.x + chip_margin + chip_icon_column, rect.max.y}};
    paint_icon(painter, column, icon, look.ink);
    // The eight-bit value is promoted to an integer, so this gives decimal digits, not a character
    // code.
    const std::string digits = std::to_string(value);
    const ui::Point size = painter.text_size(digits);
    painter.text({rect.min.x + chip_value_left, rect.min.y + (rect.height() - size.y) * 0.5f}, digits, look.ink);
}

ChipResponse value_chip(Icon icon, std::uint8_t value, std::string_view label, const text::TextId& description) {
    ChipResponse chip;
    chip.button = sense_chip(value_chip_width(), option_row_height());
    // Read before show_chip_popup handles the click, so the open look follows one pass after it.
    chip.popup_open = ImGui::IsPopupOpen(ImGui::GetID(popup_id), 0);
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_value_chip(painter, chip.button.rect, icon, value, chip_look_now(chip.popup_open));
    }
    // The hand cursor appears only in an enabled region; the tooltip below has no such condition.
    if (chip.button.hovered && region_enabled()) ui::pointing_hand();
    ui::hover_tooltip(value_chip_tooltip(label, description));
    return chip;
}

ChipResponse icon_chip(Icon icon, std::string_view label, std::string_view tooltip) {
    (void)label;  // its accessible name; ImGui 1.86 has no accessibility tree
    ChipResponse chip;
    // Uses the value chip's size, so the section stays equally wide when the tool changes from a
    // brush to the gradient.
    chip.button = sense_chip(value_chip_width(), option_row_height());
    chip.popup_open = ImGui::IsPopupOpen(ImGui::GetID(popup_id), 0);
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const ChipLook look = chip_look_now(chip.popup_open);
        paint_chip_box(painter, chip.button.rect, look);
        paint_icon(painter, chip.button.rect, icon, look.ink);
    }
    if (chip.button.hovered && region_enabled()) ui::pointing_hand();
    ui::hover_tooltip(tooltip);
    return chip;
}

bool chip_popup_must_close(bool enabled, ChipNumber last, ChipNumber n) { return !enabled || last != n; }

// Zero becomes 1 and 300 becomes 20. The limit is applied before the cast, which would otherwise
// turn 300 into 44.
std::uint8_t stored_size(std::uint32_t v) {
    if (v == 0) return least_size;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(v, greatest_size));
}

void show_chip_popup(const ChipResponse& chip, ToolOptionsState& state, ChipNumber n, bool enabled,
                     std::optional<ChipWheel> wheel, const std::function<void()>& content) {
    const ImGuiID id = ImGui::GetID(popup_id);
    // The toggle counts the popup as it was at any press of the mouse button.
    const bool was_open = ui::popup_open_at_press(id, ImGui::GetID("size-chip-open-at-press"),
                                                  ImGui::IsMouseClicked(ImGuiMouseButton_Left), chip.button.clicked);
    // The chip lies outside the popup, so pressing it already shuts an open popup further down,
    // and the click arrives only on release. Judged by the state at that moment the popup would
    // open again; judged by the state at the press it stays shut.
    if (chip.button.clicked) {
        if (was_open) ui::close_popup(id);
        else ImGui::OpenPopupEx(id);
    }
    // Comes after the toggle, so a popup opened just now is shut again if the section is disabled.
    // The comparison needs the previous chip, so last_chip is updated only afterwards.
    if (chip_popup_must_close(enabled, state.last_chip, n)) ui::close_popup(id);
    state.last_chip = n;

    // Asked again after the toggle, so a popup opened in this pass shows its content in this pass.
    bool open = ImGui::IsPopupOpen(id, 0);
    if (wheel) {
        const bool active = chip.button.hovered && enabled && !open;
        // Called even when inactive, with the flag telling the stepper so. While the popup is open
        // the wheel does not change the value through the chip.
        const StepperResult r = stepper_wheel(state.stepper, active, wheel->value, {least_size, greatest_size});
        if (r.changed) wheel->store(stored_size(r.value));
    }

    bool shown = false;
    // A press outside shuts the popup. Shut it now, before its content: a
    // value box let go in this pass would take what was half typed into it.
    if (open && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !pointer_over_popup(id)) {
        ui::close_popup(id);
        open = false;
    }
    if (open) {
        // Set in each pass while open, so the popup stays under the chip when the bar moves or
        // wraps.
        ImGui::SetNextWindowPos(ImVec2(chip.button.rect.min.x, chip.button.rect.max.y), ImGuiCond_Always);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
        if (ImGui::BeginPopupEx(id, flags)) {
            shown = true;
            content();
            // Checked after the content has run and before EndPopup, since CloseCurrentPopup acts
            // on the popup being built. The flag lets the caller know that this Escape has been
            // used.
            if (ui::escape_pressed()) {
                ImGui::CloseCurrentPopup();
                state.escape_taken = true;
            }
            ImGui::EndPopup();
        }
    }
    // A number half-typed into the popup's stepper goes with the popup.
    if (!shown) state.stepper.edit_text.reset();
}

}  // namespace quillmere::app
