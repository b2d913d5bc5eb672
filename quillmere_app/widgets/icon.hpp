#pragma once
// The icon buttons every panel uses. They keep no state: each frame the caller
// says what they show and learns whether they were used. The painting and the
// choice of colours are plain functions of their own so that tests can check
// them without a window.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

// The icon and word of a disabled button: WEAK_TEXT at 40 % opacity.
inline constexpr ui::Rgba DISABLED_COLOR{56, 61, 66, 102};

// What ImGui reported for a button this frame.
struct ButtonResponse {
    bool clicked = false;  // primary click, or activation from the keyboard
    bool hovered = false;
    bool pressed = false;  // held down
    bool focused = false;  // keyboard focus
    ui::Rect rect;
};

struct IconButtonLook {
    bool plate = false;  // WIDGET_FILL square under the icon
    ui::Rgba icon;
};

IconButtonLook icon_button_look(bool selected, bool hovered, bool focused, bool enabled);
void paint_icon_button(ui::Painter& painter, ui::Rect rect, Icon icon, IconButtonLook look);

// A square button showing an icon. A disabled one senses hovering only: it
// cannot be clicked or focused but still shows its tooltip.
ButtonResponse icon_button(Icon icon, float side, std::string_view label, std::string_view tooltip, bool selected,
                           bool enabled);

// An icon button that shows an on or off state; true when clicked.
bool icon_toggle(Icon icon, float side, std::string_view label, std::string_view tooltip, bool selected);

// What a button needs of an action, in the current language: its name and
// its tooltip (name, hint and current keys). The shortcut table fills it.
struct ActionButtonText {
    std::string name;
    std::string tooltip;
};

// A button for one action; true when clicked. The caller returns the action
// for the application to run.
bool action_icon_button(Icon icon, float side, const ActionButtonText& action, bool selected, bool enabled);

// Where the parts of an icon-and-word button go, relative to its left edge.
struct IconTextLayout {
    float width = 0;
    float icon_left = 0;
    float icon_side = 0;
    float text_left = 0;
};

IconTextLayout icon_text_layout(float padding_x, float height, float text_width);

// The frame in the widget look of the state, the icon and the word in `colour`.
void paint_icon_text_button(ui::Painter& painter, ui::Rect rect, const IconTextLayout& layout, Icon icon,
                            std::string_view word, const WidgetLook& look, ui::Rgba colour);

// One line of button text plus the vertical button padding above and below,
// rounded up, and at least 22 points.
float standard_button_height();

ButtonResponse icon_text_button(Icon icon, std::string_view word, std::string_view tooltip, bool enabled,
                                float height);

struct ChoiceRowLook {
    bool plate = false;
    ui::Rgba colour;
};

ChoiceRowLook icon_choice_row_look(bool selected, bool hovered);
void paint_icon_choice_row(ui::Painter& painter, ui::Rect rect, Icon icon, std::string_view word,
                           std::optional<std::string_view> note, ChoiceRowLook look);

// One row of a pop-up list of choices; true when clicked.
bool icon_choice_row(float width, float height, Icon icon, std::string_view word,
                     std::optional<std::string_view> note, bool selected);

}  // namespace quillmere::app
