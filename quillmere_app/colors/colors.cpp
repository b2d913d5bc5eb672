/*
 * Draws the colour column and carries its clicks, keys and picker moves into the session's brush
 * or the palette entry under edit. In color_column_body the swatches, brush row and edit row come
 * first, then Enter and Escape, and only then does the picker follow the current colour and write
 * a moved one back. ColorColumnState holds what must outlive a frame: the active slot, the
 * picker's colour and the eyedropper's channel. While a palette edit is pending, picker colours
 * and eyedropper clicks go to that entry instead of the active slot. The eyedropper is polled
 * separately from the drawing.
 */
#include "quillmere_app/colors/colors.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

constexpr ui::Rgba faint = WINDOW_FILL;
constexpr ui::Rgba chosen_fill = WIDGET_FILL;
constexpr float row_spacing = 4.0f;
constexpr float pick_repaint_seconds = 0.25;

ImVec2 im(ui::Point p) { return {p.x, p.y}; }
// A negative amount shrinks the rectangle; each side moves by the full amount, so the width
// changes by twice as much.
ui::Rect grown(ui::Rect r, float by) { return {r.min - ui::Point{by, by}, r.max + ui::Point{by, by}}; }

// A frame of the given width drawn inside the rectangle's edge.
void inner_frame(ui::Painter& painter, ui::Rect r, float width, ui::Rgba colour) {
    // The stroke straddles the outline it follows, so the outline moves in by half the width: a
    // 2-point frame shrinks the rectangle by 1 on each side.
    painter.rect(grown(r, -width * 0.5f), 0, std::nullopt, ui::Stroke{width, colour});
}

// The crossed look of a square without a colour.
void crossed(ui::Painter& painter, ui::Rect r) {
    painter.rect(r, 0, faint, std::nullopt);
    painter.line({r.min.x, r.max.y}, {r.max.x, r.min.y}, ui::Stroke{1.5f, WEAK_TEXT});
}

// Any value but background_slot means the glyph colour. Eyedropper codes 0 and 1 pass through here
// too, so they must stay equal to the slot numbers.
core::ColourSlot slot_of(std::uint8_t slot) {
    return slot == background_slot ? core::ColourSlot::Background : core::ColourSlot::Glyph;
}

}  // namespace

bool screen_pick_available_default() { return true; }

std::optional<ScreenPickReceiver> start_screen_pick_default(std::vector<std::string>) {
    // No eyedropper yet: the channel ends without a colour.
    auto [sender, receiver] = make_channel<ScreenPickResult>();
    // A structured binding is not moved implicitly on return, so the move is spelled out. The
    // sender dies with this scope.
    return std::move(receiver);
}

std::string color_label_text(std::uint32_t n) { return text::current_text(text::TextId::color_number(n)); }

std::string slot_name_text(std::uint8_t slot) {
    return text::current_text(slot == background_slot ? text::TextIdKind::BackgroundColor : text::TextIdKind::GlyphColor);
}

void panel_scroll_style() {
    const PanelScrollLook& look = panel_scroll_look;
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, look.bar_width);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, look.handle_least);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ui::to_imgui_colour(look.track));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, ui::to_imgui_colour(look.handle));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, ui::to_imgui_colour(look.handle_active));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, ui::to_imgui_colour(look.handle_active));
}

void undo_panel_scroll_style() {
    // The counts must match the pushes in panel_scroll_style, four colours and three variables; a
    // push added there needs its pop here.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);
}

// ---------------------------------------------------------------------------

bool track_swatch_edit(ColorColumnState& state, const core::Session& s) {
    const auto& edit = s.pending_palette_edit;
    // Compared before the fields below are overwritten. Because edit_seen drops to false when an
    // edit ends, editing the same entry again later still counts as a start.
    const bool started = edit && (!state.edit_seen || state.edit_seen_index != edit->index);
    state.edit_seen = edit.has_value();
    if (edit) state.edit_seen_index = edit->index;
    // A hover counts for one frame only, so it is cleared before the swatches are drawn again.
    state.hovered_swatch.reset();
    return started;
}

void swatch_edit_keys(const ui::Tick& frame, bool enter_outside_text, core::Session& s) {
    if (s.pending_palette_edit && enter_outside_text) core::commit_palette_edit(s);
    // The pending edit is tested afresh: if Enter has just committed and cleared it, an Escape in
    // the same frame has nothing left to cancel.
    if (s.pending_palette_edit && frame.has_key_press(ui::Key::Escape)) cancel_swatch_edit(s);
}

void declare_colour_column_keys(const core::Session& s, ui::Tick& frame) {
    if (s.pending_palette_edit)
        frame.claim({ui::KeyOwner::Panel, swatch_edit_claim, ui::takes::enter | ui::takes::escape});
}

std::optional<core::Rgb> picker_source(const core::Session& s, std::uint8_t active_slot) {
    if (const auto& edit = s.pending_palette_edit) {
        // An index past the end of the palette gives no colour instead of falling back to the
        // brush, so the picker stays as it is.
        if (edit->index >= s.document.palette.size()) return std::nullopt;
        return s.document.palette[edit->index];
    }
    return core::brush_color(s, slot_of(active_slot));
}

void sync_picker_to_column(ColorColumnState& state, const core::Session& s) {
    const std::optional<core::Rgb> source = picker_source(s, state.active_slot);
    // Different hue, saturation and value triples can give the same RGB; at value 0 every hue is
    // black. Leaving the picker alone while its colour already matches keeps the position a drag
    // has reached.
    if (source && state.picker_rgb != source) sync_picker_to_rgb(state, *source);
}

void apply_picker_color(ColorColumnState& state, core::Session& s) {
    const core::Rgb rgb = rgb_from_hsv(state.picker_hsv[0], state.picker_hsv[1], state.picker_hsv[2]);
    // Small moves can round to the same 8-bit colour; those write nothing. An empty picker_rgb
    // equals no colour, so the first move goes through.
    if (state.picker_rgb == rgb) return;
    state.hex_text = hex_digits(rgb);
    state.hex_invalid = false;
    state.picker_rgb = rgb;
    state.last_chosen = rgb;
    if (s.pending_palette_edit) {
        // An entry gone from the palette takes nothing here.
        if (s.pending_palette_edit->index < s.document.palette.size()) set_edited_entry(s, rgb);
        // Returns even when the entry is gone, so that a colour meant for an edit never lands in
        // the brush.
        return;
    }
    core::pick_palette_color(s, slot_of(state.active_slot), rgb);
}

void swap_brush_colors(core::Session& s) {
    auto& glyph_pick = s.colour_picks[0];
    auto& background_pick = s.colour_picks[1];
    // A background exists if there is an index or a pick; with neither there is nothing to
    // exchange.
    if (!s.brush.background && !background_pick) return;
    const core::ColorId old_glyph = s.brush.glyph_colour;
    // With only a background pick there is no index to hand over, so the glyph keeps its own:
    // glyph 7 with no background index ends as 7 and 7, and the exchanged picks carry the
    // difference.
    if (s.brush.background) s.brush.glyph_colour = *s.brush.background;
    s.brush.background = old_glyph;
    std::swap(glyph_pick, background_pick);
}

void no_background_click(core::Session& s) {
    s.brush.background.reset();
    // The pick has to go with the index, since swap_brush_colors counts a leftover pick as a
    // background.
    s.colour_picks[1].reset();
}

// Fits one cell into the button, 4 points in from each edge, at a whole number of screen pixels
// per font pixel where possible. For a 64-point button, an 8 by 16 font in square cells and one
// pixel per point, the inside is 56, the fit 3.5 and the scale 3; the cell box is 48 by 48, and
// the glyph 24 by 48, starting 12 points from the box's left edge.
GlyphButtonLayout glyph_button_layout(ui::Rect button, const core::Font& font, bool square_cells, float ppp) {
    const ui::Rect inner = grown(button, -4.0f);
    const auto w = static_cast<float>(font.cell_width);
    const auto h = static_cast<float>(font.cell_height);
    const float m = std::max(w, h);
    const float W = square_cells ? m : w;
    const float H = square_cells ? m : h;
    GlyphButtonLayout out;
    // An empty font would divide by zero below; both boxes become the inside of the button and the
    // scale stays 0.
    if (W <= 0 || H <= 0) {
        out.cell_box = out.glyph = inner;
        return out;
    }
    float s = std::min(inner.width() / W, inner.height() / H);
    if (ppp > 0) {
        // The small addend lets a product that rounding left just under a whole number, such as
        // 2.9999, count as 3.
        const float f = std::floor(s * ppp + 0.001f);
        // A font too large for even one pixel per font pixel keeps its fractional scale, so that
        // it still fits.
        if (f >= 1.0f) s = f / ppp;
    }
    out.scale = s;
    const ui::Point box{W * s, H * s};
    out.cell_box = ui::Rect::from_size(inner.centre() - box * 0.5f, box);
    // Floored in font pixels before scaling, so the glyph stays on the cell's pixel grid: a gap of
    // 7 puts 3 on the left and 4 on the right.
    const ui::Point offset{std::floor((W - w) / 2.0f) * s, std::floor((H - h) / 2.0f) * s};
    out.glyph = ui::Rect::from_size(out.cell_box.min + offset, {w * s, h * s});
    return out;
}

std::array<ui::Rect, 2> slot_squares(ui::Point p) {
    // The squares span 0 to 26 and 16 to 42 on both axes, so they share a 10-point corner.
    return {ui::Rect{p, p + ui::Point{slot_side, slot_side}},
            ui::Rect{p + ui::Point{16, 16}, p + ui::Point{slots_side, slots_side}}};
}

void paint_glyph_button(ui::Painter& painter, ui::Rect button, const core::Session& s, GlyphCache& cache,
                        const GlyphPass& pass, float ppp, bool lit) {
    painter.rect(button, 0, faint, std::nullopt);
    const core::Document& doc = s.document;
    // Without a font only the button's fill and frame are drawn.
    if (doc.font) {
        const core::Font& font = *doc.font;
        const GlyphButtonLayout layout =
            glyph_button_layout(button, font, doc.cell_shape == core::cell_shape_square, ppp);
        const ui::Rect box = layout.cell_box;
        if (const std::optional<core::Rgb> background = core::brush_color(s, core::ColourSlot::Background)) {
            painter.rect(box, 0, ui::Rgba::opaque(*background), std::nullopt);
        } else {
            // No background colour shows as a two-by-two check, with the top left and bottom right
            // quarters in the fainter fill.
            const ui::Point c = box.centre();
            painter.rect({box.min, c}, 0, faint, std::nullopt);
            painter.rect({{c.x, box.min.y}, {box.max.x, c.y}}, 0, chosen_fill, std::nullopt);
            painter.rect({{box.min.x, c.y}, {c.x, box.max.y}}, 0, chosen_fill, std::nullopt);
            painter.rect({c, box.max}, 0, faint, std::nullopt);
        }
        // A missing glyph, texture set, font entry or texture slot each leaves the cell painted
        // but empty; a missing ink colour alone falls back to the text colour.
        if (s.brush.has_glyph && pass.textures) {
            if (const auto index = core::glyph_index(font, s.brush.glyph)) {
                if (const auto slot = glyph_texture(cache, pass, doc.font, *index)) {
                    const std::optional<core::Rgb> ink = core::brush_color(s, core::ColourSlot::Glyph);
                    paint_glyph_texture(painter, *slot, font, layout.glyph, ink ? ui::Rgba::opaque(*ink) : TEXT, ppp);
                }
            }
        }
    }
    // Half a point out, the 1-point stroke runs just outside the button and covers none of the
    // cell.
    painter.rect(grown(button, 0.5f), 0, std::nullopt, ui::Stroke{1.0f, lit ? ACCENT : BORDER});
}

void paint_color_slots(ui::Painter& painter, ui::Point top_left, const core::Session& s, std::uint8_t active_slot) {
    const std::array<ui::Rect, 2> squares = slot_squares(top_left);
    // The background goes first so that the glyph square covers the shared corner, matching the
    // square that takes the pointer there in color_slots.
    for (const std::uint8_t slot : {background_slot, glyph_slot}) {
        const ui::Rect r = squares[slot];
        if (const std::optional<core::Rgb> colour = core::brush_color(s, slot_of(slot)))
            painter.rect(r, 0, ui::Rgba::opaque(*colour), std::nullopt);
        else
            crossed(painter, r);
        if (slot != active_slot) inner_frame(painter, r, 1.0f, BORDER);
    }
    // Drawn after both squares, or the glyph square would hide part of the background's accent
    // frame.
    inner_frame(painter, squares[active_slot == background_slot ? 1 : 0], 2.0f, ACCENT);
}

// ---------------------------------------------------------------------------

bool color_slot_widget(ui::Rect square, std::uint8_t slot) {
    ImGui::SetCursorScreenPos(im(square.min));
    // Both slots use the same button label, so the slot number is what keeps their ImGui IDs
    // apart.
    ImGui::PushID(slot);
    const bool clicked = ImGui::InvisibleButton("slot", ImVec2(square.width(), square.height()));
    ImGui::PopID();
    if (ui::item_pointer_hovered()) ui::pointing_hand();
    ui::hover_tooltip(text::current_text(text::TextId::palette_paints_it(slot_name_text(slot))));
    return clicked;
}

void color_slots(core::Session& s, ColorColumnState& state) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The dummy reserves the whole area in the layout; the two buttons are then placed over it by
    // screen position, and the cursor goes back to where the dummy left it.
    ImGui::Dummy(ImVec2(slots_side, slots_side));
    const bool visible = ImGui::IsItemVisible();
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const ui::Point top_left{start.x, start.y};
    const std::array<ui::Rect, 2> squares = slot_squares(top_left);
    // Painting comes before the clicks are read, so a newly chosen slot gets its accent frame in
    // the next frame.
    if (visible) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_color_slots(painter, top_left, s, state.active_slot);
    }
    // ImGui gives an overlap to the item added first: the glyph-colour slot
    // goes first so that it takes the pointer where the two squares meet.
    if (color_slot_widget(squares[0], glyph_slot)) state.active_slot = glyph_slot;
    if (color_slot_widget(squares[1], background_slot)) state.active_slot = background_slot;
    ImGui::SetCursorScreenPos(after);

    // "No background", centred under the slots.
    ImGui::SetCursorScreenPos(ImVec2(start.x + (slots_side - no_background_side) * 0.5f, after.y));
    const std::string name = text::current_text(text::TextIdKind::NoBackground);
    const bool clicked = ImGui::InvisibleButton("no-background", ImVec2(no_background_side, no_background_side));
    const ui::Rect r = ui::last_item_rect();
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        crossed(painter, r);
        painter.rect(grown(r, 0.5f), 0, std::nullopt, ui::Stroke{1.0f, BORDER});
    }
    if (ui::item_pointer_hovered()) ui::pointing_hand();
    ui::hover_tooltip(hint_text(name, text::current_text(text::TextIdKind::BrushPaintsNoBackground), std::nullopt));
    if (clicked) no_background_click(s);
}

void swap_reset_buttons(core::Session& s) {
    const auto words = [](text::ActionTextKind name, text::ActionTextKind hint) {
        const std::string n = text::current_text(name);
        return ActionButtonText{n, hint_text(n, text::current_text(hint), std::nullopt)};
    };
    if (action_icon_button(Icon::SwapArrows, swap_reset_side,
                           words(text::ActionTextKind::SwapColors, text::ActionTextKind::HintSwapColors), false, true))
        swap_brush_colors(s);
    if (action_icon_button(Icon::CircleArrow, swap_reset_side,
                           words(text::ActionTextKind::ResetColors, text::ActionTextKind::HintResetColors), false,
                           true))
        core::pick_default_colors(s);
}

void brush_color_slots(core::Session& s, ColorColumnState& state, GlyphCache& cache, const GlyphPass& pass) {
    const float top = ImGui::GetCursorPosY();
    const bool clicked = ImGui::InvisibleButton("brush-glyph", ImVec2(glyph_button_side, glyph_button_side));
    const ui::Rect button = ui::last_item_rect();
    state.glyph_button_rect = button;
    const bool hovered = ui::item_pointer_hovered();
    if (ImGui::IsItemVisible()) {
        const ImGuiIO& io = ImGui::GetIO();
        // A backend that leaves the framebuffer scale at zero is treated as one pixel per point.
        const float ppp = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_glyph_button(painter, button, s, cache, pass, ppp, state.glyph_window_open || hovered);
    }
    if (hovered) ui::pointing_hand();
    const std::string name = text::current_text(text::TextIdKind::BrushGlyph);
    ui::hover_tooltip(hint_text(name, text::current_text(text::TextIdKind::GlyphTheBrushPaints), std::nullopt));
    // Only raised here, so the click stays recorded until its taker clears it.
    if (clicked) state.glyph_button_clicked = true;

    // Two top-down groups, each centred on the glyph button's height.
    ImGui::SameLine();
    // 42 + 4 + 18 makes 64, the height of the glyph button, so this group starts level with its
    // top.
    const float slots_height = slots_side + row_spacing + no_background_side;
    ImGui::SetCursorPosY(top + std::max(0.0f, (glyph_button_side - slots_height) * 0.5f));
    ImGui::BeginGroup();
    color_slots(s, state);
    ImGui::EndGroup();

    ImGui::SameLine();
    // Two buttons of 26 and a gap of 4 make 56, which puts this group 4 points down.
    const float buttons_height = 2.0f * swap_reset_side + row_spacing;
    ImGui::SetCursorPosY(top + std::max(0.0f, (glyph_button_side - buttons_height) * 0.5f));
    ImGui::BeginGroup();
    swap_reset_buttons(s);
    ImGui::EndGroup();
}

void brush_row(core::Session& s, ColorColumnState& state, GlyphCache& cache, const GlyphPass& pass) {
    const float width = ImGui::CalcItemWidth();
    // The centring in brush_color_slots counts on this spacing between stacked items; both must
    // use row_spacing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(row_spacing, row_spacing));
    ImGui::BeginGroup();
    brush_color_slots(s, state, cache, pass);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    const ui::Rect group = ui::last_item_rect();
    // The contents are 140 points wide, so the recorded rectangle is stretched to the item width
    // when that is larger.
    state.brush_row_rect = ui::Rect{group.min, {std::max(group.max.x, group.min.x + width), group.max.y}};
}

void color_column_body(ui::Tick& frame, core::Session& s, ColorColumnState& state, GlyphCache& cache,
                       const GlyphPass& pass) {
    const float width = ImGui::CalcItemWidth();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, column_gap));

    // Runs before the edit row, so an edit started by a button in this frame is reported in the
    // next one.
    const bool edit_started = track_swatch_edit(state, s);
    // The grid draws from this copy, so a click that changes the session midway cannot change the
    // palette being walked.
    const SwatchSnapshot snapshot = swatch_snapshot(s, state.active_slot);

    // The swatches scroll inside 162 points when the palette is taller.
    const std::uint32_t rows = swatch_rows(static_cast<std::uint32_t>(snapshot.palette.size()) + 1);
    // Nine rows of 18 fill the 162 points; a tenth makes the area scroll.
    const float content = static_cast<float>(rows) * swatch_side;
    panel_scroll_style();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("palette", ImVec2(width, std::min(content, swatch_area_height)), false);
    // The padding was pushed last, so it is popped first. Both pops follow BeginChild, which has
    // already used the look for the scroll bar, so the swatches inside do not inherit it.
    ImGui::PopStyleVar();
    undo_panel_scroll_style();
    swatch_grid(width - panel_scroll_reserve, snapshot, s, state);
    ImGui::EndChild();

    brush_row(s, state, cache, pass);

    // Remembered before the edit row is drawn, as the top of what a new edit scrolls into view.
    const ImVec2 edit_top = ImGui::GetCursorScreenPos();
    const float button_line = ImGui::GetFontSize() + 2.0f * style.FramePadding.y;
    edit_shared_swatch({width, std::max(32.0f, std::ceil(button_line))}, s, state);

    // The order matters from here on. An Escape puts the old colour back before the picker syncs,
    // so the picker shows it in the same frame. The sync precedes the picker so that a drag starts
    // from the current colour, and the "Hex" row comes last so that it shows the text a drag has
    // just set.
    swatch_edit_keys(frame, enter_pressed_outside_text(frame), s);
    sync_picker_to_column(state, s);
    if (show_color_picker(frame, state.picker_hsv)) apply_picker_color(state, s);
    hex_color_row(state, s);

    if (edit_started) {
        // Just enough scrolling to show the edit row, the picker and the "Hex" row.
        const ImVec2 end = ImGui::GetItemRectMax();
        ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(edit_top, ImVec2(edit_top.x + width, end.y)),
                            ImGuiScrollFlags_KeepVisibleEdgeY);
    }
    ImGui::PopStyleVar();
}

void show_color_column(ui::Tick& frame, core::Session& s, ColorColumnState& state, GlyphCache& cache,
                       const GlyphPass& pass) {
    panel_scroll_style();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // ImGui reads a child size of zero as "fill the rest" and a negative one as a distance from
    // the far edge; the floor of 1 keeps a squeezed panel from meaning either.
    ImGui::BeginChild("color_column", ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f)), false);
    ImGui::PopStyleVar();
    undo_panel_scroll_style();
    const float body_width = std::max(avail.x - panel_scroll_reserve, 1.0f);
    // The item width belongs to the current window, so it is pushed inside the child and popped
    // before EndChild. The body and the brush row read it back with CalcItemWidth; a 169-point
    // panel gives 161.
    ImGui::PushItemWidth(body_width);
    color_column_body(frame, s, state, cache, pass);
    ImGui::PopItemWidth();
    ImGui::EndChild();
}

// ---------------------------------------------------------------------------

ScreenPickResult screen_pick_channel_step(ColorColumnState& state) {
    // The request is used up even while an eyedropper is running, so a second press is dropped
    // instead of starting another one later.
    const bool requested = std::exchange(state.pick_requested, false);
    if (requested && !state.pick_channel && state.pick_start) state.pick_channel = state.pick_start(screen_pick_hint_lines().hint_lines);
    // Also reached when the start gave no channel. The bare code stands for a whole word whose
    // colour bytes are zero.
    if (!state.pick_channel) return screen_pick_nothing_yet;
    auto received = state.pick_channel->try_receive();
    if (const auto* word = std::get_if<ScreenPickResult>(&received)) {
        const ScreenPickResult result = *word;
        // One answer ends the eyedropper; dropping the channel lets the next request start a new
        // one.
        state.pick_channel.reset();
        return result;
    }
    // Empty means the eyedropper is still open. What remains is a channel that ended without an
    // answer, which counts as cancelled.
    if (std::holds_alternative<ChannelEmpty>(received)) return screen_pick_nothing_yet;
    state.pick_channel.reset();
    return screen_pick_cancelled;
}

void apply_screen_pick(ui::Tick& frame, core::Session& s, ColorColumnState& state, ScreenPickResult word) {
    // For example, 0x30201002 holds code 2 with red 0x10, green 0x20 and blue 0x30.
    const std::uint8_t code = screen_pick_code(word);
    const core::Rgb colour = screen_pick_rgb(word);
    if (code == screen_pick_clicked) {
        sync_picker_to_rgb(state, colour);
        if (const auto& edit = s.pending_palette_edit) {
            // As with the picker, an edit whose entry is gone takes nothing, and the brush is left
            // alone.
            if (edit->index < s.document.palette.size()) set_edited_entry(s, colour);
        } else {
            core::pick_palette_color(s, slot_of(state.active_slot), colour);
        }
    } else if (code == screen_pick_to_glyph || code == screen_pick_to_background) {
        // The key answers name a slot, so a pending edit is committed first and keeps the colour
        // it had; the new one goes to the brush.
        core::commit_palette_edit(s);
        core::pick_palette_color(s, slot_of(code), colour);
    } else {
        // Nothing yet, cancelled, or a word no eyedropper sends: nothing changes.
        if (state.pick_channel) frame.repaint_after(pick_repaint_seconds);
        return;
    }
    // Any answer with a colour gets here, even one whose edited entry is gone, so the clipboard
    // receives the colour in that case too.
    state.last_chosen = colour;
    frame.output.clipboard_text = color_hex_text(colour);
}

void poll_screen_pick(ui::Tick& frame, core::Session& s, ColorColumnState& state) {
    // The channel step runs before the answer is applied, so a finished channel is already closed
    // and asks for no further repaint.
    apply_screen_pick(frame, s, state, screen_pick_channel_step(state));
}

}  // namespace quillmere::app
