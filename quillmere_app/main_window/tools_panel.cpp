/*
 * Draws the column of tool buttons and the mode menus that open beside them. On each pass
 * show_tools_panel has tool_button work out what every slot stands for, draws it, and hands its
 * clicks to menu_command and show_tool_mode_menu. Choosing a tool does not set it here: the Action
 * is returned to the caller. The box style, the right-click tool and the selection are changed
 * directly in the session. ToolsPanelState carries the last shape tool, the glyph cache and the
 * pass number from one pass to the next.
 */
#include "quillmere_app/main_window/tools_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

using core::BoxStyle;
using core::Tool;
using text::TextIdKind;

constexpr ui::Rgba badge_fill = AMBER;
constexpr ui::Rgba badge_text = BACKGROUND;
// WEAK_TEXT at 40 %, premultiplied.
constexpr ui::Rgba disabled_row = ui::Rgba{90, 99, 108, 102};

// What a slot shows before tool_button adjusts it to the session's mode.
struct SlotInfo {
    Icon icon;
    Action action;
    Tool tool;
};
// Indexed by the value of ToolSlot, so the rows must keep the order of that enum.
constexpr std::array<SlotInfo, tool_slot_count> slot_table{{
    {Icon::Pencil, Action::Pencil, Tool::Pencil},
    {Icon::Eraser, Action::Eraser, Tool::Eraser},
    {Icon::RoundedRect, Action::Rect, Tool::Rectangle},
    {Icon::Bucket, Action::Fill, Tool::Fill},
    {Icon::GradientBar, Action::Gradient, Tool::Gradient},
    {Icon::Eyedropper, Action::Picker, Tool::Picker},
    {Icon::Marquee, Action::Select, Tool::Select},
    {Icon::LetterT, Action::Text, Tool::Text},
    {Icon::Landscape, Action::ReferenceTool, Tool::Reference},
    {Icon::MoveArrows, Action::MoveLayerTool, Tool::MoveLayer},
}};

std::string box_style_name(BoxStyle style) {
    // Indexed by the value of BoxStyle; a new style needs its name at the same position.
    static constexpr std::array<TextIdKind, core::box_style_count> names{
        TextIdKind::Single, TextIdKind::Double, TextIdKind::Heavy, TextIdKind::Rounded, TextIdKind::Ascii};
    return text::current_text(names[static_cast<std::size_t>(style)]);
}

// The two shapes share one button, so several decisions treat them as one.
bool is_shape(Tool tool) { return tool == Tool::Rectangle || tool == Tool::Ellipse; }

// The tool the right-click line of a tooltip speaks of: Actions 0 to 7.
std::optional<Tool> right_click_line_tool(Action action) {
    switch (action) {
    case Action::Pencil: return Tool::Pencil;
    case Action::Eraser: return Tool::Eraser;
    case Action::Rect:
    case Action::Box: return Tool::Rectangle;
    case Action::Ellipse: return Tool::Ellipse;
    case Action::Fill: return Tool::Fill;
    case Action::Gradient: return Tool::Gradient;
    case Action::Picker: return Tool::Picker;
    // No tool here makes the tooltip say that the button cannot be the right-click tool. Clicks go
    // by core::may_be_right_click_tool instead, so the two have to agree.
    default: return std::nullopt;
    }
}

// True when the drawing font has every character that the style needs.
bool font_draws(BoxStyle style, const core::Session& session) {
    return core::missing_box_characters(style, *core::drawing_font(session)).empty();
}

float pixels_per_point() {
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    // Falls back to 1 when the display scale is zero or negative, so the glyph size is never
    // scaled away.
    return scale > 0.0f ? scale : 1.0f;
}


// Centres vertically only; the left edge is taken as given.
ui::Point centred(ui::Rect rect, float left, ui::Point size) {
    return {left, rect.min.y + (rect.height() - size.y) * 0.5f};
}

// Draws one box style with a preview made from the font's own glyphs, and reports a click. A style
// the font cannot fully draw stays in the list, greyed out, with a tooltip naming the missing
// characters.
bool box_style_row(const ModeRow& row, float width, GlyphCache& cache, const GlyphPass& pass,
                   const core::FontHandle& font) {
    const bool enabled = row.missing.empty();
    const std::string id = row.label;
    // The button label below is the same for all rows, so the row's name has to make the ID
    // unique.
    ImGui::PushID(id.c_str());
    bool clicked = false;
    if (enabled) clicked = ImGui::InvisibleButton("##style", ImVec2(width, mode_row_height));
    else ImGui::Dummy(ImVec2(width, mode_row_height));
    const bool hovered = ui::item_pointer_hovered();
    const ui::Rect rect = ui::last_item_rect();
    // Rows scrolled or clipped out of view skip the painting but have already taken their space.
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const bool lit = enabled && (row.selected || hovered);
        if (lit) painter.rect(rect, 3.0f, WIDGET_FILL, std::nullopt);
        const ui::Rgba colour = !enabled ? disabled_row : lit ? TEXT : WEAK_TEXT;
        // The preview sits in a square at the left, as wide as the row is high; the label starts 3
        // after it.
        const ui::Rect square{rect.min, {rect.min.x + rect.height(), rect.max.y}};
        const std::array<ui::Rect, 6> cells = box_preview_cells(*font, square);
        const std::array<char32_t, 6> chars = box_sample_characters(row.entry.style);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto glyph = core::glyph_of_character(*font, chars[i]);
            if (!glyph) continue;
            const auto index = core::glyph_index(*font, *glyph);
            // Without textures or without a glyph index the cell is left blank, and the rest of
            // the row is still drawn.
            if (!index || !pass.textures) continue;
            const auto slot = glyph_texture(cache, pass, font, *index);
            if (!slot) continue;
            paint_glyph_texture(painter, *slot, *font, cells[i], colour, pixels_per_point());
        }
        const ui::Point label_size = painter.text_size(row.label);
        painter.text(centred(rect, square.max.x + 3.0f, label_size), row.label, colour);
        if (row.key) {
            const ui::Point key_size = painter.text_size(*row.key);
            painter.text(centred(rect, rect.max.x - 12.0f - key_size.x, key_size), *row.key, WEAK_TEXT);
        }
    }
    if (!enabled) {
        ui::hover_tooltip(text::current_text(text::TextId::font_has_no(row.missing)));
    } else if (hovered) {
        ui::pointing_hand();
    }
    ImGui::PopID();
    return clicked;
}

// Every row is drawn even after one was clicked, because leaving early would cut the menu short
// for that pass.
std::optional<ToolModeEntry> mode_menu_rows(const std::vector<ModeRow>& rows, float width, GlyphCache& cache,
                                            const GlyphPass& pass, const core::FontHandle& font) {
    std::optional<ToolModeEntry> chosen;
    for (const ModeRow& row : rows) {
        if (row.entry.form == ModeForm::IconEntry) {
            std::optional<std::string_view> key;
            if (row.key) key = *row.key;
            if (icon_choice_row(width, mode_row_height, row.entry.icon, row.label, key, row.selected))
                chosen = row.entry;
        } else if (box_style_row(row, width, cache, pass, font)) {
            chosen = row.entry;
        }
    }
    return chosen;
}

// Runs the menu of one button: settles whether it should be open, opens or closes it, then draws
// its rows and returns the one clicked. It is called on each pass, as an ImGui popup lives only
// while it is submitted.
std::optional<ToolModeEntry> show_tool_mode_menu(ui::Rect button, const char* popup_name, MenuCommand command,
                                                 std::span<const ToolModeEntry> table, const ToolModeEntry& current,
                                                 const ShortcutContext& keys, core::Session& session,
                                                 ToolsPanelState& state, ui::Textures* textures) {
    // The ID depends on the ID stack, and show_tools_panel pushes the slot number first, so the
    // one name "mode-menu" gives each slot its own popup.
    const ImGuiID id = ImGui::GetID(popup_name);
    // A toggle counts the menu as it was at any press of the mouse button.
    const bool open_now = ImGui::IsPopupOpen(id, 0);
    // A press outside a popup makes ImGui close it, so when the button's click arrives open_now
    // may already be false. Toggling from that would reopen the menu; toggling from the state at
    // the press leaves it shut. The call stands ahead of every return so that no press is missed.
    const bool was_open = ui::popup_open_at_press(id, ImGui::GetID("menu-open-at-press"),
                                                  ImGui::IsMouseClicked(ImGuiMouseButton_Left),
                                                  command == MenuCommand::Toggle);
    bool open = open_now;
    switch (command) {
    case MenuCommand::Toggle: open = !was_open; break;
    case MenuCommand::Close: open = false; break;
    case MenuCommand::Keep: break;
    }
    if (!open) {
        // Closing is asked for only if the menu is open; Close on a menu that is already shut does
        // nothing.
        if (open_now) ui::close_popup(id);
        return std::nullopt;
    }
    if (!open_now) ImGui::OpenPopupEx(id);

    const std::vector<ModeRow> rows = mode_menu_row_list(table, current, keys, session);
    // All rows are measured first so that they share one width and the keys line up at the right.
    float widest_label = 0, widest_key = 0;
    for (const ModeRow& row : rows) {
        widest_label = std::max(widest_label, text_width(row.label));
        if (row.key) widest_key = std::max(widest_key, text_width(*row.key));
    }
    const float width = mode_menu_width(widest_label, widest_key);

    ImGui::SetNextWindowPos(ImVec2(button.max.x + 4.0f, button.min.y), ImGuiCond_Always);
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    // When this returns false the popup was not begun, and EndPopup must not be called.
    if (!ImGui::BeginPopupEx(id, flags | ImGuiWindowFlags_NoTitleBar)) return std::nullopt;
    // Pushed inside the popup and popped before EndPopup, so the spacing applies to the rows
    // alone.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 2.0f));
    const GlyphPass pass{textures, state.pass};
    const core::FontHandle& font = core::drawing_font(session);
    const std::optional<ToolModeEntry> chosen = mode_menu_rows(rows, width, state.glyphs, pass, font);
    ImGui::PopStyleVar();
    // Acts on the popup being built, so it has to come before EndPopup.
    if (chosen) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return chosen;
}

// Marks the right-click tool with a disc in the button's lower right corner. For a button ending
// at (40, 40) the centre is (33, 33) and the disc reaches 39, staying inside the button.
void paint_badge(ui::Rect button) {
    const ui::Point centre{button.max.x - 7.0f, button.max.y - 7.0f};
    const ImVec2 min(centre.x - 6.0f, centre.y - 6.0f);
    const ImVec2 max(centre.x + 6.0f, centre.y + 6.0f);
    if (!ImGui::IsRectVisible(min, max)) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The small text style: four fifths of the body size.
    ui::DrawListPainter painter(list, ImGui::GetFont(), ImGui::GetFontSize() * 0.8f);
    painter.circle(centre, 6.0f, badge_fill, std::nullopt);
    const std::string r = text::current_text(TextIdKind::RightClickMark);
    const ui::Point size = painter.text_size(r);
    painter.text({centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, r, badge_text);
    // Its name, "Right-click tool", is for accessibility, which ImGui 1.86 does not offer.
}

// A small triangle in the lower left corner, with legs of 5, drawn on buttons that have a mode
// menu.
void paint_mode_marker(ui::Rect button, bool lit) {
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    const std::array<ui::Point, 3> corners{ui::Point{button.min.x + 3.0f, button.max.y - 3.0f},
                                           ui::Point{button.min.x + 8.0f, button.max.y - 3.0f},
                                           ui::Point{button.min.x + 3.0f, button.max.y - 8.0f}};
    painter.path(corners, true, lit ? ACCENT : TEXT, std::nullopt);
}

}  // namespace

// All actions of one family map to the same table, whichever mode is active. An empty span means
// the button has no menu, and show_tools_panel relies on that.
std::span<const ToolModeEntry> mode_table(Action action) {
    switch (action) {
    case Action::Rect:
    case Action::Box:
    case Action::Ellipse: return shape_modes;
    case Action::Select:
    case Action::Lasso:
    case Action::Wand: return select_modes;
    case Action::Text:
    case Action::BigLetters:
    case Action::BigPixels: return text_modes;
    default: return {};
    }
}

// Keeps the shared shape button on the shape last used. The left tool wins over the right-click
// tool; with neither a shape, the remembered one stays. With Pencil at the left and Ellipse at the
// right, the button shows the ellipse.
Tool remember_shape_tool(Tool remembered, const core::Session& session) {
    if (is_shape(session.tool)) return session.tool;
    if (is_shape(session.right_click_tool)) return session.right_click_tool;
    return remembered;
}

// Starts from the slot's table row and replaces icon, action and tool where the slot has modes.
// Whether it may be the right-click tool is settled from the table's tool, before the mode is
// applied.
ToolButton tool_button(ToolSlot slot, const core::Session& session, Tool remembered_shape) {
    const SlotInfo& info = slot_table[static_cast<std::size_t>(slot)];
    ToolButton b{slot, info.icon, info.action, info.tool, core::may_be_right_click_tool(info.tool), {}};
    auto take = [&](const ToolModeEntry& mode, Icon icon, Action action, Tool tool) {
        b.mode = mode;
        b.icon = icon;
        b.action = action;
        b.tool = tool;
    };
    switch (slot) {
    case ToolSlot::Shape:
        // The ellipse is tested first, so box_shape counts only while the remembered shape is not
        // the ellipse. The indexes rely on shape_modes starting with rectangle, then ellipse.
        if (remembered_shape == Tool::Ellipse)
            take(shape_modes[1], Icon::Oval, Action::Ellipse, Tool::Ellipse);
        else if (session.box_shape)
            take(ToolModeEntry::box_style(session.box_style), Icon::BoxLines, Action::Box, Tool::Rectangle);
        else
            take(shape_modes[0], Icon::RoundedRect, Action::Rect, Tool::Rectangle);
        break;
    case ToolSlot::Select: {
        // Capped at 2, so a mode value beyond the third still reads a valid entry. The text slot
        // does the same.
        const auto m = std::min<std::size_t>(static_cast<std::size_t>(session.select_mode), 2);
        take(select_modes[m], select_modes[m].icon, select_modes[m].action, Tool::Select);
        break;
    }
    case ToolSlot::Text: {
        const auto m = std::min<std::size_t>(static_cast<std::size_t>(session.text_mode), 2);
        take(text_modes[m], text_modes[m].icon, text_modes[m].action, Tool::Text);
        break;
    }
    default: break;
    }
    return b;
}

// Hands out one mode per call and moves `position` past it, skipping the current mode. With three
// entries and the second current, the calls give the first, the third, then none.
std::optional<std::string> next_tool_hint(std::span<const ToolModeEntry> table, std::size_t& position,
                                          const ToolModeEntry& current, const ShortcutContext& keys) {
    while (position < table.size()) {
        const ToolModeEntry& entry = table[position++];
        if (entry == current) continue;
        if (entry.form == ModeForm::BoxStyleEntry)
            return text::current_text(text::TextId::box_style(box_style_name(entry.style)));
        return action_name_with_keys(keys, entry.action);
    }
    return std::nullopt;
}

// Builds the tooltip line by line: the action with its keys, the shift-click help for pencil and
// eraser, the other modes that a further click offers, and last whether this is or can be the
// right-click tool.
std::string tool_button_tooltip(const ShortcutContext& keys, Action action, const ToolModeEntry& current,
                                Tool right_click_tool) {
    std::string out = action_tooltip(keys, action);
    auto line = [&](const std::string& s) {
        out += '\n';
        out += s;
    };
    if (action == Action::Pencil || action == Action::Eraser) line(text::current_text(TextIdKind::ShiftClickHelp));
    const std::span<const ToolModeEntry> table = mode_table(action);
    if (!table.empty()) {
        std::vector<text::UiText> choices;
        std::size_t position = 0;
        while (auto hint = next_tool_hint(table, position, current, keys)) choices.emplace_back(std::move(*hint));
        if (!choices.empty()) line(text::current_text(text::TextId::click_again(std::move(choices))));
    }
    if (const auto tool = right_click_line_tool(action))
        line(text::current_text(*tool == right_click_tool ? TextIdKind::ThisIsRightClickTool : TextIdKind::SetAsRightClickTool));
    else
        line(text::current_text(TextIdKind::CannotBeRightClickTool));
    return out;
}

// Rectangle and ellipse share a button, so it keeps the badge when the right-click tool is the
// other shape.
bool carries_right_click_badge(Tool button_tool, Tool right_click_tool) {
    return button_tool == right_click_tool || (is_shape(button_tool) && is_shape(right_click_tool));
}

// The first click on a tool selects it and a further click opens its menu, so a button that is not
// current always asks for Close. Without a click the menu stays as it is.
MenuCommand menu_command(bool clicked, bool tool_current) {
    if (!tool_current) return MenuCommand::Close;
    return clicked ? MenuCommand::Toggle : MenuCommand::Keep;
}

// Lets go of what is selected or floating and returns true. It returns false, with nothing
// changed, when there is neither, and the click then toggles the menu instead.
bool second_select_click(core::Session& session) {
    if (!session.floating && !session.selection) return false;
    if (session.floating) core::set_floating_down(session);
    else core::drop_floating_paste(session);
    if (session.selection) {
        session.previous_selection = std::move(session.selection);
        // A moved-from optional still counts as holding a value, so it has to be reset for the
        // selection to be gone.
        session.selection.reset();
        ++session.revision;
    }
    return true;
}

// A box style is stored in the session here because the returned Action::Box does not say which
// style was meant. If the font lacks characters for it, the old style stays and Box is still
// returned.
Action choose_mode(core::Session& session, const ToolModeEntry& chosen) {
    if (chosen.form == ModeForm::BoxStyleEntry) {
        if (font_draws(chosen.style, session)) session.box_style = chosen.style;
        return Action::Box;
    }
    return chosen.action;
}

void right_click_tool_button(core::Session& session, const ToolButton& button) {
    if (!button.right_click_capable) return;
    session.right_click_tool = button.tool;
    // Clears the erase notice together with the change of tool; a button that is not capable
    // leaves both untouched.
    session.erase_notice.reset();
}

// Prepares the rows as plain data, so that widths can be measured before anything is drawn. Icon
// entries leave `missing` empty; for box styles a non-empty `missing` is what disables the row.
std::vector<ModeRow> mode_menu_row_list(std::span<const ToolModeEntry> table, const ToolModeEntry& current,
                                        const ShortcutContext& keys, const core::Session& session) {
    std::vector<ModeRow> rows;
    const core::Font& font = *core::drawing_font(session);
    for (const ToolModeEntry& entry : table) {
        ModeRow row;
        row.entry = entry;
        row.selected = entry == current;
        if (entry.form == ModeForm::IconEntry) {
            row.label = action_name(entry.action);
            if (const auto key = first_key(keys.in_page, entry.action)) row.key = binding_label(keys.mac, *key);
        } else {
            row.label = box_style_name(entry.style);
            // The Box key is listed only beside the style now set in the session; the other styles
            // show no key.
            if (entry.style == session.box_style)
                if (const auto key = first_key(keys.in_page, Action::Box)) row.key = binding_label(keys.mac, *key);
            row.missing = core::missing_box_characters(entry.style, font);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Margins are added even when no row has a key. A label of 60 and a key of 10 give 131, and
// box_style_row then ends the key 12 before the right edge, at 119.
float mode_menu_width(float widest_label, float widest_key) { return widest_label + 33.0f + 16.0f + widest_key + 12.0f; }

// Fits three by two font cells into the rect, keeping their proportions and a margin of 4, and
// centres them. In a 30 by 30 rect at the origin with 8 by 16 cells, the scale is min(22/24,
// 22/32) = 0.6875, so a cell is 5.5 by 11 and the first starts at (6.75, 4).
std::array<ui::Rect, 6> box_preview_cells(const core::Font& font, ui::Rect rect) {
    const auto cw = static_cast<float>(font.cell_width);
    const auto ch = static_cast<float>(font.cell_height);
    const float inner_w = (rect.max.x - 4.0f) - (rect.min.x + 4.0f);
    const float inner_h = (rect.max.y - 4.0f) - (rect.min.y + 4.0f);
    const float s = std::min(inner_w / (3.0f * cw), inner_h / (2.0f * ch));
    const float w = s * cw;
    const float h = s * ch;
    const ui::Point origin{(rect.min.x + rect.max.x) / 2.0f - 1.5f * w, (rect.min.y + rect.max.y) / 2.0f - h};
    std::array<ui::Rect, 6> cells;
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
            const ui::Point at{origin.x + static_cast<float>(c) * w, origin.y + static_cast<float>(r) * h};
            // Row by row from the top left, the same order as box_sample_characters; box_style_row
            // pairs the two by index.
            cells[r * 3 + c] = ui::Rect{at, {at.x + w, at.y + h}};
        }
    return cells;
}

// The smallest closed box: corner, line, corner for the top, then the same for the bottom. No
// vertical lines are needed at two rows.
std::array<char32_t, 6> box_sample_characters(BoxStyle style) {
    switch (style) {
    case BoxStyle::Single: return {U'\u250C', U'\u2500', U'\u2510', U'\u2514', U'\u2500', U'\u2518'};
    case BoxStyle::Double: return {U'\u2554', U'\u2550', U'\u2557', U'\u255A', U'\u2550', U'\u255D'};
    case BoxStyle::Heavy: return {U'\u250F', U'\u2501', U'\u2513', U'\u2517', U'\u2501', U'\u251B'};
    case BoxStyle::Rounded: return {U'\u256D', U'\u2500', U'\u256E', U'\u2570', U'\u2500', U'\u256F'};
    case BoxStyle::Ascii: return {U'+', U'-', U'+', U'+', U'-', U'+'};
    }
    // Reached only by a value outside the enumerators.
    text::fail("a box style is one of the five");
}

std::optional<Action> show_tools_panel(core::Session& session, ToolsPanelState& state, const ShortcutContext& keys,
                                       ui::Textures* textures) {
    // Raised before any drawing, since the menus pass this number on with each glyph they look up.
    ++state.pass;
    // Has to come before the buttons are built: the shape slot takes its tool from here, and that
    // is what lets it match the current tool and light up.
    state.remembered_shape = remember_shape_tool(state.remembered_shape, session);
    // Every decision of the pass sees the tools as the pass began.
    const Tool current = session.tool;
    std::optional<Action> result;
    ImGui::PushID("tools-panel");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(tool_button_spacing, tool_button_spacing));
    for (std::size_t i = 0; i < tool_slot_count; ++i) {
        const ToolButton b = tool_button(static_cast<ToolSlot>(i), session, state.remembered_shape);
        const bool is_current = b.tool == current;
        ImGui::PushID(static_cast<int>(i));
        const std::string label = action_name(b.action);
        const std::string tip = tool_button_tooltip(keys, b.action, b.mode, session.right_click_tool);
        const ButtonResponse r = icon_button(b.icon, tool_button_side, label, tip, is_current, true);
        const bool right_clicked = r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
        const std::span<const ToolModeEntry> table = mode_table(b.action);

        // second_select_click changes the session, so it stands last and runs only for a click on
        // the current Select button. When it lets something go, the click is used up: the menu is
        // closed and no Action is returned.
        if (b.slot == ToolSlot::Select && is_current && r.clicked && second_select_click(session)) {
            paint_mode_marker(r.rect, r.hovered || is_current);
            show_tool_mode_menu(r.rect, "mode-menu", MenuCommand::Close, table, b.mode, keys, session, state,
                                textures);
        } else if (!table.empty()) {
            paint_mode_marker(r.rect, r.hovered || is_current);
            const std::optional<ToolModeEntry> chosen =
                show_tool_mode_menu(r.rect, "mode-menu", menu_command(r.clicked, is_current), table, b.mode, keys,
                                    session, state, textures);
            // A choice from the menu wins over the button. A click on the button that is already
            // current returns nothing, as it has just toggled the menu.
            if (chosen) result = choose_mode(session, *chosen);
            else if (r.clicked && !is_current) result = b.action;
        } else if (r.clicked) {
            result = b.action;
        }
        if (right_clicked) right_click_tool_button(session, b);
        // Reads the session again after the right click above, so the badge appears on this button
        // in the same pass.
        if (carries_right_click_badge(b.tool, session.right_click_tool)) paint_badge(r.rect);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    return result;
}

}  // namespace quillmere::app
