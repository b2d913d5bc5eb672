#pragma once
// The strip of buttons that floats over the canvas while there is a
// selection or a floating paste: flip and turn, which report their Action,
// and for a floating paste Apply and Cancel, which act on the session at
// once. It sits just below or above the drawing, centred on the visible
// part of the selection, and moves into the canvas area only when the
// drawing leaves no room outside it.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/status_text.hpp"

namespace quillmere::app {

inline constexpr float selection_bar_button_side = 28.0f;
inline constexpr float selection_bar_gap = 2.0f;           // between the row's items
inline constexpr float selection_bar_separator_space = 6.0f;
inline constexpr float selection_bar_margin = 3.0f;        // inside the frame
inline constexpr float selection_bar_rounding = 6.0f;
inline constexpr float selection_bar_distance = 20.0f;     // from the drawing's edge
inline constexpr float selection_bar_room = 34.0f;         // the bar's height when placed outside
inline constexpr float selection_bar_inset = 6.0f;         // from the canvas area's edges

struct SelectionBarButton {
    Icon icon;
    Action action;
};
// Left to right.
inline constexpr std::array<SelectionBarButton, 4> selection_bar_buttons{{
    {Icon::FlipH, Action::FlipHorizontal},
    {Icon::FlipV, Action::FlipVertical},
    {Icon::TurnRight, Action::RotateRight},
    {Icon::TurnLeft, Action::RotateLeft},
}};

// What the bar shows in one pass; none when it is not drawn.
struct SelectionBarContent {
    core::Region bounds;           // the selection's or the floating paste's cells
    bool transform_enabled = false;  // buttons 1 to 4
    bool floating = false;           // Apply and Cancel are shown
};
std::optional<SelectionBarContent> selection_bar_content(const core::Session& session, bool input);

// Where the bar goes: `at` is the point that the pivot of the bar's
// rectangle lies on ((0.5, 0) its top centre, (0.5, 1) its bottom centre).
struct SelectionBarPlacement {
    ui::Point at;
    ui::Point pivot;
    friend bool operator==(const SelectionBarPlacement&, const SelectionBarPlacement&) = default;
};
SelectionBarPlacement selection_bar_placement(ui::Rect canvas, ui::Rect document, std::uint32_t columns,
                                              std::uint32_t rows, const core::Region& bounds);

// The top-left corner of a bar of that size placed there, kept inside the
// canvas area shrunk by the inset on every side.
ui::Point selection_bar_origin(const SelectionBarPlacement& placement, ui::Size bar, ui::Rect canvas);

// Apply (word 0) or Cancel (word 1) of a floating paste.
struct FloatingPasteButton {
    text::StatusTextKind description;
    std::uint8_t word = 0;
    Icon icon;
    KeyCode key;
};
inline constexpr FloatingPasteButton apply_paste_button{text::StatusTextKind::SetsFloatingPasteDown, 0, Icon::Check,
                                                        KeyCode::Enter};
inline constexpr FloatingPasteButton cancel_paste_button{text::StatusTextKind::DropsFloatingPaste, 1, Icon::Cross,
                                                         KeyCode::Escape};

// "Apply: sets the floating paste down (Enter)" in the current language.
std::string floating_paste_tooltip(const FloatingPasteButton& button);

// Draws one of the two buttons; true when clicked.
bool floating_paste_button(const FloatingPasteButton& button);

// One pass: draws the bar when it should show and answers the Action of a
// flip or turn button clicked (60 to 63), or none. Writes `state.bar`.
std::optional<Action> show_selection_bar(ui::Tick& frame, core::Session& session, CanvasState& state,
                                         ui::Rect canvas, ui::Rect document, bool input);

}  // namespace quillmere::app
