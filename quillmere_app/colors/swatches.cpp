// The palette swatches and the swatch-edit row: clicks give a palette colour
// to the brush, a double-click or "Edit shared swatch" starts a live edit of
// the entry, "Done" keeps it as one undo step and "Cancel" gives it back.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

constexpr ui::Rgba add_fill = WINDOW_FILL;
constexpr ui::Rgba add_fill_hovered = WIDGET_FILL;
constexpr ui::Rgba light_outline = TEXT;
constexpr ui::Rgba blue_outline = ACCENT;
// Serves as the stroke width, as the inset that puts a second outline inside the first, and,
// halved, as the inset of the stroke's centre line.
constexpr float outline_width = 2.0f;
constexpr float edit_button_side = 32.0f;

// The inset applies to each side, so a 20-point square shrunk by 2 is 16 points wide.
ui::Rect shrunk(ui::Rect r, float by) { return {r.min + ui::Point{by, by}, r.max - ui::Point{by, by}}; }

// The cursor moved down so that an item of this height sits centred in the row.
void centre_in_row(float row_top, float row_height, float item_height) {
    // An item of 32 in a row of 40 starts 4 below the top; one taller than the row starts at the
    // top. The position is relative to the window, so row_top must come from GetCursorPosY and not
    // from screen coordinates.
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (row_height - item_height) * 0.5f));
}

}  // namespace

// Rounds up: with 8 to a row, 17 cells would need (17 + 7) / 8 = 3 rows. The caller counts the add
// cell in.
std::uint32_t swatch_rows(std::uint32_t cell_count) { return (cell_count + swatches_per_row - 1) / swatches_per_row; }

std::string swatch_tooltip_text(core::Rgb colour) { return text::current_text(text::TextId::swatch_tooltip(hex_digits(colour))); }

// An empty mark equals no index, so it outlines nothing. When both marks fall on one cell, the
// light outline keeps the edge and the blue one moves in by outline_width, so both stay visible.
std::vector<SwatchOutline> swatch_outlines(ui::Rect cell, std::uint32_t index, std::optional<core::ColorId> glyph_mark,
                                           std::optional<core::ColorId> background_mark) {
    std::vector<SwatchOutline> out;
    const bool background = background_mark == index;
    if (background) out.push_back({cell, light_outline});
    if (glyph_mark == index) out.push_back({background ? shrunk(cell, outline_width) : cell, blue_outline});
    return out;
}

// Any slot other than background_slot means the glyph colour. The index must already be checked
// against the palette, as the callers do.
void give_index_to_slot(core::Session& s, std::uint8_t slot, core::ColorId index) {
    if (slot == background_slot) s.brush.background = index;
    else s.brush.glyph_colour = index;
    // A free colour pick left in the slot would keep edit_target disabled and hide the slot's
    // mark, so the new index clears it.
    s.colour_picks[slot == background_slot ? 1 : 0].reset();
}

// An edit still running is committed first, so that choosing another swatch keeps its colour. The
// index comes from a snapshot and is therefore checked against the live palette; last_chosen takes
// it either way.
void swatch_primary_click(core::Session& s, ColorColumnState& state, core::ColorId index, std::uint8_t active_slot) {
    core::commit_palette_edit(s);
    if (index < s.document.palette.size()) give_index_to_slot(s, active_slot, index);
    state.last_chosen = index;
}

// Gives the colour to the background slot whichever slot is active.
void swatch_secondary_click(core::Session& s, ColorColumnState& state, core::ColorId index) {
    core::commit_palette_edit(s);
    if (index < s.document.palette.size()) give_index_to_slot(s, background_slot, index);
    state.last_chosen = index;
}

// Commits a running edit before the palette is searched or extended, so the edited entry has its
// final colour by then. The returned index is range-checked before the brush takes it.
void add_color_click(core::Session& s, ColorColumnState& state, const Hsv& hsv, std::uint8_t active_slot) {
    core::commit_palette_edit(s);
    const core::Rgb rgb = rgb_from_hsv(hsv[0], hsv[1], hsv[2]);
    const core::ColorId index = core::find_or_add_color(s, rgb);
    if (index < s.document.palette.size()) give_index_to_slot(s, active_slot, index);
    state.last_chosen = index;
}

// Earlier work is finished first, in this order, so the colour remembered as original is the
// entry's settled one. If the index is out of range, the earlier edit is still committed but no
// new one starts.
void start_swatch_edit(core::Session& s, core::ColorId index) {
    core::settle_interaction(s);
    core::commit_palette_edit(s);
    if (index < s.document.palette.size()) s.pending_palette_edit = core::PendingPaletteEdit{index, s.document.palette[index]};
}

void cancel_swatch_edit(core::Session& s) {
    // Taking the edit out of the session first ends it in every case, even when its entry no
    // longer exists and there is nothing to restore.
    const std::optional<core::PendingPaletteEdit> edit = std::exchange(s.pending_palette_edit, std::nullopt);
    if (!edit) return;
    if (edit->index < s.document.palette.size()) s.document.palette[edit->index] = edit->original;
    core::damage_views(s, core::Damage::Everything{});
}

// Writes straight into the palette and leaves the remembered original untouched, so cancelling
// goes back to the colour from before the first change, however many followed.
void set_edited_entry(core::Session& s, core::Rgb colour) {
    if (!s.pending_palette_edit) return;
    const core::ColorId index = s.pending_palette_edit->index;
    // An entry gone from the palette takes nothing; its views are redrawn all the same.
    if (index >= s.document.palette.size()) {
        core::damage_views(s, core::Damage::Everything{});
        return;
    }
    core::Rgb& entry = s.document.palette[index];
    // Holding the pointer still sends the same colour again; leaving here avoids redrawing
    // everything for it.
    if (entry == colour) return;
    entry = colour;
    core::damage_views(s, core::Damage::Everything{});
}

// A background can be absent, in which case the index is empty and the target disabled. A free
// pick in the slot disables it too, because the colour in use is then not the palette entry.
EditTarget edit_target(const core::Session& s, std::uint8_t active_slot) {
    if (active_slot == background_slot) return {s.brush.background, s.brush.background && !s.colour_picks[1]};
    return {s.brush.glyph_colour, !s.colour_picks[0]};
}

// The grid draws from this copy, so a click that adds a colour midway through a frame cannot
// change the row count or the loop bounds. The marks follow the same conditions as edit_target.
SwatchSnapshot swatch_snapshot(const core::Session& s, std::uint8_t active_slot) {
    SwatchSnapshot snap;
    snap.palette = s.document.palette;
    if (!s.colour_picks[0]) snap.glyph_mark = s.brush.glyph_colour;
    if (s.brush.background && !s.colour_picks[1]) snap.background_mark = s.brush.background;
    snap.active_slot = active_slot;
    return snap;
}

namespace {

void swatch_cell(std::uint32_t i, const SwatchSnapshot& snap, core::Session& s, ColorColumnState& state) {
    // All cells use the name "swatch"; the pushed index is what gives each its own ImGui id.
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton(
        "swatch", ImVec2(swatch_side, swatch_side), ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const ui::Rect cell = ui::last_item_rect();
    const core::Rgb colour = snap.palette[i];
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        painter.rect(cell, 0, ui::Rgba::opaque(colour), std::nullopt);
        for (const SwatchOutline& o : swatch_outlines(cell, i, snap.glyph_mark, snap.background_mark))
            painter.rect(shrunk(o.rect, outline_width * 0.5f), 0, std::nullopt, ui::Stroke{outline_width, o.colour});
    }
    const bool hovered = ui::item_pointer_hovered();
    if (hovered) ui::pointing_hand();
    ui::hover_tooltip(swatch_tooltip_text(colour));
    if (hovered) state.hovered_swatch = i;
    // Popped before the early return below, or unclicked cells would leave the id stack
    // unbalanced.
    ImGui::PopID();

    if (!clicked) return;
    const ImGuiIO& io = ImGui::GetIO();
    const bool primary_release = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    const bool secondary_release = ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    // The button reports on release, when MouseClickedCount is already 0 again; the last count
    // still holds the 2 of a double-click. The first release of the pair has by then run the
    // primary click, so the slot has the colour before the edit starts.
    if (primary_release && io.MouseClickedLastCount[ImGuiMouseButton_Left] >= 2) {
        start_swatch_edit(s, i);
    } else if (primary_release || !secondary_release) {
        // A release of the primary button, or an activation from the keyboard.
        swatch_primary_click(s, state, i, snap.active_slot);
    } else {
        swatch_secondary_click(s, state, i);
    }
}

// Drawn as the cell after the last swatch. It adds the picker's present colour to the palette and
// gives it to the active slot.
void add_color_cell(core::Session& s, ColorColumnState& state) {
    const std::string name = text::current_text(text::TextIdKind::AddColor);
    const bool clicked = ImGui::InvisibleButton("add-color", ImVec2(swatch_side, swatch_side));
    const ui::Rect cell = ui::last_item_rect();
    const bool hovered = ui::item_pointer_hovered();
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        painter.rect(cell, 0, hovered ? add_fill_hovered : add_fill, std::nullopt);
        const ui::Point size = painter.text_size("+");
        painter.text(cell.centre() - size * 0.5f, "+", TEXT);
    }
    if (hovered) ui::pointing_hand();
    ui::hover_tooltip(hint_text(name, text::current_text(text::TextIdKind::PutsPickerColorInPalette), std::nullopt));
    if (clicked && !ImGui::IsMouseReleased(ImGuiMouseButton_Right))
        add_color_click(s, state, state.picker_hsv, state.active_slot);
}

}  // namespace

// Draws one row, starting at cell index first. With 10 colours and 8 to a row, first = 8 gives end
// = min(16, 11) = 11: swatches 8 and 9, then the add cell at 10.
void palette_swatches(std::uint32_t first, const SwatchSnapshot& snap, core::Session& s, ColorColumnState& state) {
    const auto length = static_cast<std::uint32_t>(snap.palette.size());
    const std::uint32_t cells = length + 1;
    const std::uint32_t end = std::min(first + swatches_per_row, cells);
    for (std::uint32_t i = first; i < end; ++i) {
        if (i > first) ImGui::SameLine();
        if (i < length) swatch_cell(i, snap, s, state);
        else add_color_cell(s, state);
    }
}

void swatch_grid(float grid_width, const SwatchSnapshot& snap, core::Session& s, ColorColumnState& state) {
    // Without spacing the cells touch, and the group's measured width is exactly that of its
    // cells.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::BeginGroup();
    // The extra one is the add cell, which gets a row of its own when the swatches fill theirs
    // completely.
    const std::uint32_t rows = swatch_rows(static_cast<std::uint32_t>(snap.palette.size()) + 1);
    for (std::uint32_t r = 0; r < rows; ++r) palette_swatches(swatches_per_row * r, snap, s, state);
    ImGui::EndGroup();
    // The region is exactly the grid's width, whatever the last row holds.
    ImGui::SameLine(0, 0);
    // The size read here is still the group's, since the dummy becomes the last item only
    // afterwards. A grid of 200 with a group of 160 is filled up by 40.
    ImGui::Dummy(ImVec2(std::max(0.0f, grid_width - ImGui::GetItemRectSize().x), 0));
    ImGui::PopStyleVar();
}

// Shows either the edit button or the Done and Cancel pair. The choice is made once at the top, so
// a click changes the row from the next frame on. Enter and Escape appear here only as hint text;
// no key is read.
void edit_shared_swatch(ui::Size row, core::Session& s, ColorColumnState& state) {
    const float top = ImGui::GetCursorPosY();
    // Kept in screen coordinates for the reset at the end, while top is window-relative for
    // centre_in_row.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (!s.pending_palette_edit) {
        const EditTarget target = edit_target(s, state.active_slot);
        const std::string word = text::current_text(text::TextIdKind::EditSharedSwatch);
        const float height = std::max(standard_button_height(), swatch_side);
        centre_in_row(top, row.height, height);
        const ButtonResponse r = icon_text_button(
            Icon::Pencil, word,
            hint_text(word, text::current_text(text::TextIdKind::ChangesPaletteColorEverywhere), std::nullopt), target.enabled,
            height);
        // The index is tested as well as the flag, because it is an optional and is dereferenced
        // here.
        if (r.clicked && target.enabled && target.index) start_swatch_edit(s, *target.index);
    } else {
        const std::string done = text::current_text(text::TextIdKind::Done);
        const std::string cancel(text::cancel_label(text::current_language()));
        centre_in_row(top, row.height, edit_button_side);
        const bool done_clicked =
            icon_button(Icon::Check, edit_button_side, done,
                        hint_text(done, text::current_text(text::TextIdKind::KeepsNewColor),
                                  text::current_text(text::ActionTextKind::KeyEnter)),
                        false, true)
                .clicked;
        ImGui::SameLine();
        // Centred again because SameLine has just set the cursor's position anew.
        centre_in_row(top, row.height, edit_button_side);
        const bool cancel_clicked =
            icon_button(Icon::Cross, edit_button_side, cancel,
                        hint_text(cancel, text::current_text(text::TextIdKind::GivesOldColorBack),
                                  text::current_text(text::ActionTextKind::KeyEscape)),
                        false, true)
                .clicked;
        // Acted on after both buttons are drawn, so neither sees the session change halfway. Done
        // wins if both report a click.
        if (done_clicked) core::commit_palette_edit(s);
        else if (cancel_clicked) cancel_swatch_edit(s);
    }
    // The row keeps its full size whatever it shows.
    ImGui::SetCursorScreenPos(start);
    // Starting again from the saved position, the dummy covers the whole row, so what follows does
    // not shift when the buttons change.
    ImGui::Dummy(ImVec2(row.width, row.height));
}

}  // namespace quillmere::app
