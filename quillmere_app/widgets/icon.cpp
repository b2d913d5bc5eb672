/*
 * Runs each button in one pass per frame: sense_button reserves the space and reads the input, a
 * look is chosen from that state, and a paint function draws it into the window's draw list.
 * Sensing has to come first, so that the drawing shows this frame's hovering and pressing.
 * Painting is skipped for an item that is not visible, while its response is still returned.
 * Nothing is kept between calls, so the label or word doubles as the ImGui id and must differ
 * between buttons in the same id scope.
 */
#include "quillmere_app/widgets/icon.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"

namespace quillmere::app {
namespace {

constexpr float plate_radius = 6.0f;
constexpr float row_radius = 3.0f;
constexpr float icon_text_gap = 3.0f;
constexpr float note_inset = 12.0f;

struct Sensed {
    bool clicked = false;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool visible = false;
    ui::Rect rect;
};

// Takes exactly `size` from the layout. Enabled: senses clicks and takes the
// keyboard focus; disabled: senses hovering only.
Sensed sense_button(std::string_view id, ImVec2 size, bool enabled) {
    Sensed s;
    // Passed as a range because a string_view need not end in a zero. The button's own name is the
    // same for all, so this id alone tells them apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    if (enabled) {
        s.clicked = ImGui::InvisibleButton("##button", size);
        s.pressed = ImGui::IsItemActive();
        s.focused = ui::item_has_keyboard_focus();
    } else {
        // Takes the same space as the enabled button, so the layout does not shift; clicked,
        // pressed and focused stay false.
        ImGui::Dummy(size);
    }
    // These calls read the item submitted last, so no other item may come between the button and
    // them.
    s.hovered = ui::item_pointer_hovered();
    s.visible = ImGui::IsItemVisible();
    s.rect = ui::last_item_rect();
    ui::report_widget(id, enabled ? "enabled" : "disabled");
    ImGui::PopID();
    return s;
}

ButtonResponse response(const Sensed& s) { return {s.clicked, s.hovered, s.pressed, s.focused, s.rect}; }

// Text 14 high in a rect 22 high that starts at y 100 goes to y 104.
ui::Point vertically_centred(ui::Rect rect, float left, ui::Point size) {
    return {left, rect.min.y + (rect.height() - size.y) * 0.5f};
}

}  // namespace

IconButtonLook icon_button_look(bool selected, bool hovered, bool focused, bool enabled) {
    IconButtonLook look;
    look.plate = selected || hovered || focused;
    look.icon = look.plate ? ACCENT : TEXT;
    // Comes last so that it overrides the accent: a disabled button that is selected keeps its
    // plate but shows the faded icon.
    if (!enabled) look.icon = DISABLED_COLOR;
    return look;
}

void paint_icon_button(ui::Painter& painter, ui::Rect rect, Icon icon, IconButtonLook look) {
    if (look.plate) painter.rect(rect, plate_radius, WIDGET_FILL, std::nullopt);
    paint_icon(painter, rect, icon, look.icon);
}

ButtonResponse icon_button(Icon icon, float side, std::string_view label, std::string_view tooltip, bool selected,
                           bool enabled) {
    const Sensed s = sense_button(label, ImVec2(side, side), enabled);
    if (s.visible) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_icon_button(painter, s.rect, icon, icon_button_look(selected, s.hovered, s.focused, enabled));
    }
    if (enabled && s.hovered) ui::pointing_hand();
    ui::hover_tooltip(tooltip);
    return response(s);
}

bool icon_toggle(Icon icon, float side, std::string_view label, std::string_view tooltip, bool selected) {
    return icon_button(icon, side, label, tooltip, selected, true).clicked;
}

bool action_icon_button(Icon icon, float side, const ActionButtonText& action, bool selected, bool enabled) {
    return icon_button(icon, side, action.name, action.tooltip, selected, enabled).clicked;
}

// Padding 8, height 24 and text 50 wide give an icon 22 wide at 6, text at 6 + 22 + 3 = 31 and a
// width of 31 + 50 + 8 = 89.
IconTextLayout icon_text_layout(float padding_x, float height, float text_width) {
    IconTextLayout layout;
    layout.icon_left = std::min(padding_x, 6.0f);
    layout.icon_side = std::min(height, 22.0f);
    layout.text_left = layout.icon_left + layout.icon_side + icon_text_gap;
    layout.width = layout.text_left + text_width + std::min(padding_x, 12.0f);
    return layout;
}

void paint_icon_text_button(ui::Painter& painter, ui::Rect rect, const IconTextLayout& layout, Icon icon,
                            std::string_view word, const WidgetLook& look, ui::Rgba colour) {
    // The outline is drawn in by half its width, so that a stroke centred on its path stays inside
    // the rect.
    const float half = look.bg_stroke.width * 0.5f;
    painter.rect(rect, look.rounding, look.weak_bg_fill, std::nullopt);
    painter.rect({rect.min + ui::Point{half, half}, rect.max - ui::Point{half, half}}, look.rounding, std::nullopt,
                 look.bg_stroke);
    const ui::Point square{layout.icon_side, layout.icon_side};
    const ui::Point icon_at = vertically_centred(rect, rect.min.x + layout.icon_left, square);
    paint_icon(painter, ui::Rect::from_size(icon_at, square), icon, colour);
    const ui::Point text_size = painter.text_size(word);
    painter.text(vertically_centred(rect, rect.min.x + layout.text_left, text_size), word, colour);
}

float standard_button_height() {
    // Font size 13 with padding 3 makes 19, raised to 22; size 18 with padding 4 makes 26.
    const float line = ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().FramePadding.y;
    return std::max(std::ceil(line), 22.0f);
}

ButtonResponse icon_text_button(Icon icon, std::string_view word, std::string_view tooltip, bool enabled,
                                float height) {
    // Measured before sensing, since the item must reserve its full width when it is submitted.
    const ImVec2 text = ImGui::CalcTextSize(word.data(), word.data() + word.size());
    const IconTextLayout layout = icon_text_layout(ImGui::GetStyle().FramePadding.x, height, text.x);
    const Sensed s = sense_button(word, ImVec2(layout.width, height), enabled);
    if (s.visible) {
        const WidgetLook look =
            widget_look(enabled ? interaction_state(s.hovered, s.pressed) : WidgetState::NonInteractive);
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_icon_text_button(painter, s.rect, layout, icon, word, look,
                               enabled ? look.fg_stroke.colour : DISABLED_COLOR);
    }
    if (enabled && s.hovered) ui::pointing_hand();
    ui::hover_tooltip(tooltip);
    return response(s);
}

// Hovering lights a row just as selection does, so the two look the same.
ChoiceRowLook icon_choice_row_look(bool selected, bool hovered) {
    const bool lit = selected || hovered;
    return {lit, lit ? TEXT : WEAK_TEXT};
}

void paint_icon_choice_row(ui::Painter& painter, ui::Rect rect, Icon icon, std::string_view word,
                           std::optional<std::string_view> note, ChoiceRowLook look) {
    if (look.plate) painter.rect(rect, row_radius, WIDGET_FILL, std::nullopt);
    // The icon gets a square as wide as the row is high, and the word starts after it.
    const float side = rect.height();
    paint_icon(painter, ui::Rect::from_size(rect.min, {side, side}), icon, look.colour);
    painter.text(vertically_centred(rect, rect.min.x + side + icon_text_gap, painter.text_size(word)), word,
                 look.colour);
    if (note) {
        const ui::Point size = painter.text_size(*note);
        // Placed from the right edge: a note 40 wide in a row ending at x 200 starts at 148. It
        // keeps the weak colour even when the row is lit.
        painter.text(vertically_centred(rect, rect.max.x - note_inset - size.x, size), *note, WEAK_TEXT);
    }
}

bool icon_choice_row(float width, float height, Icon icon, std::string_view word,
                     std::optional<std::string_view> note, bool selected) {
    // The word is the id, so the rows of one list need different words.
    const Sensed s = sense_button(word, ImVec2(width, height), true);
    if (s.visible) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_icon_choice_row(painter, s.rect, icon, word, note, icon_choice_row_look(selected, s.hovered));
    }
    if (s.hovered) ui::pointing_hand();
    return s.clicked;
}

}  // namespace quillmere::app
