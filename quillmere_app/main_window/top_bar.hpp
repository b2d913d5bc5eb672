#pragma once
// The strip of buttons across the top of the main window: file buttons,
// undo and redo, the reference picture window's button, and settings and
// help at the right end. The buttons report an Action for the layout to
// return; the reference button opens and closes its window directly.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/main_window/tools_panel.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float top_bar_button_side = 32.0f;
inline constexpr float top_bar_spacing = 6.0f;

// The row's buttons, left to right, then the right-aligned pair.
enum class TopBarButton : std::uint8_t { New, Open, Save, Export, Undo, Redo, Reference, Settings, Help };
inline constexpr std::size_t top_bar_button_count = 9;

struct BarButton {
    Icon icon;
    Action action;
};
inline constexpr std::array<BarButton, 6> top_bar_action_buttons{{
    {Icon::Sheet, Action::New},
    {Icon::Folder, Action::Open},
    {Icon::Floppy, Action::Save},
    {Icon::ExportArrow, Action::Export},
    {Icon::UndoArrow, Action::Undo},
    {Icon::RedoArrow, Action::Redo},
}};

// A palette colour edit in progress whose colour is no longer the one it began with.
bool palette_edit_changed(const core::Session& session);
bool can_undo(const core::Session& session);
bool can_redo(const core::Session& session);

// Names and one-line descriptions of the actions the bars show, in the
// current language (action_name and action_hint).
std::string bar_action_name(Action action);
std::string bar_action_hint(Action action);
// Name, description and keys, the keys from labels built for the pass.
std::string bar_action_tooltip(const ShortcutLabels& keys, Action action);
// The label and description with the action's first keys, or without keys.
std::string keyed_bar_tooltip(const ShortcutLabels& keys, Action action, std::string_view label,
                              std::string_view description);

// Where the reference picture window hangs: under its button, in the
// button's window. Present only in passes that drew the button.
struct ReferenceAnchor {
    ui::Rect button;
    std::uint32_t layer = 0;  // the ImGui window that holds the button
};

// What one pass drew, for the windows that hang under the buttons.
struct TopBarPass {
    std::array<ui::Rect, top_bar_button_count> buttons{};
    ReferenceAnchor reference;
    const ui::Rect& rect(TopBarButton b) const { return buttons[static_cast<std::size_t>(b)]; }
};

// Draws the row in the current window; `result` takes the Action of the
// reporting button clicked in this pass and is left alone otherwise.
// `reference_open` is the reference picture window's open flag.
// `size_bar` draws the canvas size bar in its place after the reference button.
TopBarPass show_top_bar(std::optional<Action>& result, const core::Session& session, bool& reference_open,
                        const ShortcutContext& keys, const std::function<void()>& size_bar = {});

}  // namespace quillmere::app
