#pragma once
// The tools panel: the column of ten tool buttons at the window's left edge,
// and the mode menus of its three family buttons (shape, select, text).
//
// A click reports the tool's Action for the application to run after the
// layout, so that buttons, keys and menus take one road. The panel writes the
// Session itself only for the right-click tool, the second click on the
// select button and a box style chosen in the shape menu.
//
// What a button shows and says is worked out by plain functions from the
// Session; show_tools_panel only senses the clicks and paints.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/boxes.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float tool_button_side = 32.0f;
inline constexpr float tool_button_spacing = 6.0f;
inline constexpr float mode_row_height = 30.0f;

// One entry of a mode table: none, an icon with its Action, or a box style.
enum class ModeForm : std::uint8_t { None, IconEntry, BoxStyleEntry };
struct ToolModeEntry {
    ModeForm form = ModeForm::None;
    Icon icon = Icon::Pencil;
    Action action = Action::Pencil;
    core::BoxStyle style = core::BoxStyle::Single;

    static constexpr ToolModeEntry none() { return {}; }
    static constexpr ToolModeEntry icon_entry(Icon icon, Action action) {
        return {ModeForm::IconEntry, icon, action, core::BoxStyle::Single};
    }
    static constexpr ToolModeEntry box_style(core::BoxStyle style) {
        return {ModeForm::BoxStyleEntry, Icon::BoxLines, Action::Box, style};
    }
    // The same mode: the same form and, by form, the same icon and Action or the same style.
    friend constexpr bool operator==(const ToolModeEntry& a, const ToolModeEntry& b) {
        if (a.form != b.form) return false;
        if (a.form == ModeForm::IconEntry) return a.icon == b.icon && a.action == b.action;
        if (a.form == ModeForm::BoxStyleEntry) return a.style == b.style;
        return true;
    }
};

inline constexpr std::array<ToolModeEntry, 7> shape_modes{
    ToolModeEntry::icon_entry(Icon::RoundedRect, Action::Rect),
    ToolModeEntry::icon_entry(Icon::Oval, Action::Ellipse),
    ToolModeEntry::box_style(core::BoxStyle::Single),
    ToolModeEntry::box_style(core::BoxStyle::Double),
    ToolModeEntry::box_style(core::BoxStyle::Heavy),
    ToolModeEntry::box_style(core::BoxStyle::Rounded),
    ToolModeEntry::box_style(core::BoxStyle::Ascii),
};
inline constexpr std::array<ToolModeEntry, 3> select_modes{
    ToolModeEntry::icon_entry(Icon::Marquee, Action::Select),
    ToolModeEntry::icon_entry(Icon::Lasso, Action::Lasso),
    ToolModeEntry::icon_entry(Icon::Wand, Action::Wand),
};
inline constexpr std::array<ToolModeEntry, 3> text_modes{
    ToolModeEntry::icon_entry(Icon::LetterT, Action::Text),
    ToolModeEntry::icon_entry(Icon::LetterA, Action::BigLetters),
    ToolModeEntry::icon_entry(Icon::PixelBlocks, Action::BigPixels),
};

// The mode table of a button's Action; empty for buttons without modes.
std::span<const ToolModeEntry> mode_table(Action action);

enum class ToolSlot : std::uint8_t {
    Pencil, Eraser, Shape, Fill, Gradient, Picker, Select, Text, Reference, MoveLayer,
};
inline constexpr std::size_t tool_slot_count = 10;

// A button as it shows in this pass.
struct ToolButton {
    ToolSlot slot = ToolSlot::Pencil;
    Icon icon = Icon::Pencil;
    Action action = Action::Pencil;
    core::Tool tool = core::Tool::Pencil;
    bool right_click_capable = false;
    ToolModeEntry mode;
};

struct ToolsPanelState {
    GlyphCache glyphs;  // the box samples of the shape menu
    core::Tool remembered_shape = core::Tool::Rectangle;
    std::uint64_t pass = 0;
};

// Follows the shape tools of the two mouse buttons; else keeps the last one.
core::Tool remember_shape_tool(core::Tool remembered, const core::Session& session);

ToolButton tool_button(ToolSlot slot, const core::Session& session, core::Tool remembered_shape);

// One step over a mode table from `position`: the text of the next entry
// that is not the current mode ("Ellipse (O)", "Double box"), or none at the
// end. The keys are the live table's.
std::optional<std::string> next_tool_hint(std::span<const ToolModeEntry> table, std::size_t& position,
                                          const ToolModeEntry& current, const ShortcutContext& keys);
std::string tool_button_tooltip(const ShortcutContext& keys, Action action, const ToolModeEntry& current,
                                core::Tool right_click_tool);

// The badge marks the right-click tool; either shape counts for the shape button.
bool carries_right_click_badge(core::Tool button_tool, core::Tool right_click_tool);

enum class MenuCommand : std::uint8_t { Toggle, Close, Keep };
MenuCommand menu_command(bool clicked, bool tool_current);

// The second click on the current select button: sets a floating paste down
// (or cancels a select drag) and clears the selection, keeping it for
// reselect. False, changing nothing, when neither a paste nor a selection exists.
bool second_select_click(core::Session& session);

// A chosen mode into the Action to report; a box style is stored only when
// the drawing's own font can draw it.
Action choose_mode(core::Session& session, const ToolModeEntry& chosen);

// A right-click on a button: its tool becomes the right-click tool when it may be one.
void right_click_tool_button(core::Session& session, const ToolButton& button);

// The rows of a mode menu.
struct ModeRow {
    ToolModeEntry entry;
    std::string label;
    std::optional<std::string> key;
    bool selected = false;
    std::vector<char32_t> missing;  // box styles: what the drawing's own font lacks
};
std::vector<ModeRow> mode_menu_row_list(std::span<const ToolModeEntry> table, const ToolModeEntry& current,
                                        const ShortcutContext& keys, const core::Session& session);
// W: the widest label + 33 + 16 + the widest key text + 12.
float mode_menu_width(float widest_label, float widest_key);

// The six cells of a 3 x 2 box sample centred in the rectangle.
std::array<ui::Rect, 6> box_preview_cells(const core::Font& font, ui::Rect rect);
// The sample's characters, top row then bottom row.
std::array<char32_t, 6> box_sample_characters(core::BoxStyle style);

// One pass of the panel in the current ImGui window; the Action asked for, if any.
std::optional<Action> show_tools_panel(core::Session& session, ToolsPanelState& state, const ShortcutContext& keys,
                                       ui::Textures* textures);

}  // namespace quillmere::app
