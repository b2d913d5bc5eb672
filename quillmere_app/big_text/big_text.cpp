/*
 * Runs the modal window that turns typed text into big letters or big pixels floating over the
 * drawing. The session's big_text_point is the request: while it is set the window stays open, and
 * when it goes the window closes. In a frame, the contents are drawn first and report what was
 * clicked; after the popup has ended, the font and pixel choices are applied, the floating
 * lettering is rebuilt if its inputs changed, and then it is placed. Cancelling returns before the
 * rebuild. That order matters, since placing takes whatever floats in the session at that moment.
 */
#include "quillmere_app/big_text/big_text.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/layer_panel/effect_fields.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_core/session/big_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_io/figlet_fonts.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

constexpr const char* modal_id = "big-text";
// Taken off both the width and the height of the area; an area whose shorter side is no larger
// than this is not drawn at all.
constexpr float inset = 18;
constexpr float row_height = 52;
constexpr float heading_scale = 1.3f;
constexpr ui::Rgba row_fill = WIDGET_FILL;

// At most the field's limit of characters.
void keep_within_limit(std::string& text) {
    // The limit counts characters but resize takes bytes, so the cut falls between characters and
    // never inside a UTF-8 sequence.
    text.resize(text::first_characters(text, big_text_limit));
}

// The built-in fonts' list; the row clicked.
std::optional<std::size_t> font_list(const BigTextWindow& window, float width) {
    std::optional<std::size_t> clicked;
    ImFont* body = ImGui::GetFont();
    const float body_size = ImGui::GetFontSize();
    ImFont* mono = monospace_font();
    const auto& table = io::builtin_figlet_fonts();
    // Names and previews are read by the same index, so the shorter of the two lists sets the
    // number of rows.
    const std::size_t rows = std::min(table.size(), window.previews.size());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    for (std::size_t i = 0; i < rows; ++i) {
        // The buttons share the label "font"; the row number on the ID stack keeps their ImGui IDs
        // apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("font", ImVec2(std::max(width, 1.0f), row_height))) clicked = i;
        const bool hovered = ui::item_pointer_hovered();
        if (hovered) ui::pointing_hand();
        const bool chosen = i == window.font_index;
        // A row scrolled out of view still submits its button, which keeps the scroll height
        // right, but skips the measuring and drawing.
        if (ImGui::IsItemVisible()) {
            const ui::Rect r = ui::last_item_rect();
            ui::DrawListPainter painter = ui::DrawListPainter::for_window();
            if (hovered || chosen) painter.rect(r, 3, row_fill, std::nullopt);
            if (chosen)
                painter.rect({{r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}}, 3, std::nullopt,
                             ui::Stroke{1, ACCENT});
            const ImU32 colour = ui::to_imgui_colour(hovered || chosen ? TEXT : WEAK_TEXT);
            ImDrawList* list = ImGui::GetWindowDrawList();
            const std::string_view name = table[i].display_name;
            list->AddText(body, body_size, ImVec2(r.min.x + 4, r.min.y + 4), colour, name.data(), name.data() + name.size());
            const std::string& preview = window.previews[i];
            // The preview is measured at size 10 and then scaled to fit under the name. With a
            // body size of 14 the space below the name is 52 - 4 - 22 = 26 high; a preview
            // measuring 200 x 60 in a row 308 wide gives min(300 / 200, 26 / 60) = 0.43, so it is
            // drawn at about 4.3. Small previews stop growing at 12.
            const ImVec2 measured = mono->CalcTextSizeA(10, FLT_MAX, 0, preview.data(), preview.data() + preview.size());
            const float top = r.min.y + 4 + body_size + 4;
            // An empty preview measures zero and would divide by zero below.
            if (measured.x > 0 && measured.y > 0) {
                const float fit = std::min((r.width() - 8) / measured.x, (r.max.y - 4 - top) / measured.y);
                const float size = std::min(10 * fit, 12.0f);
                if (size > 0)
                    list->AddText(mono, size, ImVec2(r.min.x + 4, top), colour, preview.data(),
                                  preview.data() + preview.size());
            }
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    return clicked;
}

// The fonts list's scroll bar: solid, 6 points wide, its own room.
void push_list_bar_style() {
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(WINDOW_FILL)));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(WEAK_TEXT)));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(TEXT)));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(TEXT)));
}
// The counts must match the pushes above: four colours and two style variables.
void pop_list_bar_style() {
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
}

// What one pass over the contents reported, acted on after the popup has ended. pixel_field is
// empty when the field was not edited, whereas an edit that cleared it gives an empty string.
struct WindowClicks {
    bool place = false;
    bool cancel = false;
    bool text_focused = false;
    std::optional<std::size_t> font;
    std::optional<std::string> pixel_field;
};

// Draws the contents from top to bottom. The typed text and the pending focus are changed here
// directly; the other choices go back to the caller.
WindowClicks window_contents(BigTextWindow& window, core::Session& session, const ui::Rect& area) {
    WindowClicks out;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = area.width() - inset;
    const float budget = area.height() - inset;
    const float top = ImGui::GetCursorPosY();
    const bool pixels = session.text_mode == core::TextMode::BigPixels;

    ImGui::SetWindowFontScale(heading_scale);
    const std::string heading = text::current_text(pixels ? text::ActionTextKind::BigPixels : text::ActionTextKind::BigLetters);
    ImGui::TextUnformatted(heading.c_str());
    ImGui::SetWindowFontScale(1.0f);

    // The focus goes to the next widget, the text field, once per opening. Asking for it again in
    // later frames would pull the keyboard back from the other controls.
    if (window.focus_pending) {
        ImGui::SetKeyboardFocusHere();
        window.focus_pending = false;
    }
    // Taken before the field is submitted, because the cursor then moves on and the hint must be
    // drawn over the field's first line.
    const ImVec2 field_at = ImGui::GetCursorScreenPos();
    const float field_height = 3 * ImGui::GetTextLineHeight() + 2 * style.FramePadding.y;
    if (ImGui::InputTextMultiline("##big-text", &window.text, ImVec2(width, field_height)))
        keep_within_limit(window.text);
    // Refers to the last submitted item, so it has to follow the text field directly. The caller
    // uses it to leave Enter to the field for a new line.
    out.text_focused = ImGui::IsItemActive();
    if (window.text.empty()) {
        const std::string hint = text::current_text(text::TextIdKind::TypeHere);
        ImGui::GetWindowDrawList()->AddText(ImVec2(field_at.x + style.FramePadding.x, field_at.y + style.FramePadding.y),
                                            ui::to_imgui_colour(WEAK_TEXT), hint.c_str());
    }

    const float button_h = std::max(std::ceil(ImGui::GetTextLineHeight() + 2 * style.FramePadding.y), ImGui::GetFrameHeight());
    const float used = ImGui::GetCursorPosY() - top;
    // The height left between the text field and the button row, which keeps the buttons at the
    // bottom in both modes. With a budget of 382, 120 used, buttons 26 high and a spacing of 4,
    // the region is 232. It is held at zero because ImGui reads a negative child size as a
    // distance from the far edge.
    const float region = std::max(0.0f, std::floor(budget - used - button_h - style.ItemSpacing.y));
    ImGui::BeginChild("choices", ImVec2(width, region), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (pixels) {
        ImGui::BeginChild("pixel_row", ImVec2(width, button_h), false, ImGuiWindowFlags_NoScrollbar);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text::current_text(text::TextIdKind::PixelCharacter).c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(36);
        // The field edits a copy; the window's own character changes through edit_pixel_character,
        // which reduces the field to one character.
        std::string field = window.pixel_char;
        if (ImGui::InputText("##pixel", &field))
            out.pixel_field = std::move(field);
        ui::hover_tooltip(text::current_text(text::TextIdKind::PixelCharacterHint));
        ImGui::EndChild();
        ImGui::BeginChild("pixel_note", ImVec2(width, 2 * ImGui::GetTextLineHeight()), false, ImGuiWindowFlags_NoScrollbar);
        const std::uint32_t chosen = session.big_pixel_glyph;
        // 0xFFFF'FFFF means that no character is chosen, so there is nothing to report. Otherwise
        // the note appears when the glyph used for the ink is not the one chosen.
        if (chosen != 0xFFFF'FFFF && core::big_pixel_ink_glyph(session) != chosen)
            ImGui::TextWrapped("%s", text::current_text(text::TextId::font_has_no({static_cast<char32_t>(chosen)})).c_str());
        ImGui::EndChild();
    } else if (window.fonts) {
        ImGui::TextUnformatted(text::current_text(text::TextIdKind::FigletFonts).c_str());
        const float list_h = std::max(0.0f, region - ImGui::GetTextLineHeight() - style.ItemSpacing.y);
        push_list_bar_style();
        ImGui::BeginChild("figlet_fonts", ImVec2(width, list_h), false, 0);
        // ImGui draws a scroll bar while the child window begins, so the style can go before the
        // rows are submitted and does not reach them.
        pop_list_bar_style();
        out.font = font_list(window, ImGui::GetContentRegionAvail().x);
        ImGui::EndChild();
    }
    ImGui::EndChild();

    ImGui::BeginChild("buttons", ImVec2(width, button_h), false, ImGuiWindowFlags_NoScrollbar);
    const text::Language language = text::current_language();
    const std::string place = text::current_text(text::TextIdKind::Place);
    const std::string cancel(text::cancel_label(language));
    const float place_w = icon_text_layout(style.FramePadding.x, button_h, ImGui::CalcTextSize(place.c_str()).x).width;
    // The width of the whole button group: the Place button, the spacing and the cross, whose side
    // is button_h. For 80, 8 and 26 that is 114.
    push_to_right(width, place_w + button_h + style.ItemSpacing.x, button_h);
    if (icon_text_button(Icon::Check, place, hint_text(place, text::current_text(text::TextIdKind::PlaceHint), key_label(KeyCode::Enter)),
                         true, button_h)
            .clicked)
        out.place = true;
    ImGui::SameLine();
    if (icon_button(Icon::Cross, button_h, cancel,
                    hint_text(cancel, text::current_text(text::TextIdKind::ClosesWithoutWritingLetters), key_label(KeyCode::Escape)),
                    false, true)
            .clicked)
        out.cancel = true;
    ImGui::EndChild();
    return out;
}

}  // namespace

// Brings the window in line with the session's request and returns whether it should be shown this
// frame. Opening clears the text but keeps the font index, so the last chosen font is still
// selected.
bool follow_big_text_request(BigTextWindow& window, core::Session& session) {
    if (!window.open) {
        if (!session.big_text_point) return false;
        // While a tool stroke is still running the request waits; a later frame opens the window
        // once the stroke is over.
        if (session.interaction && std::holds_alternative<core::ToolStroke>(*session.interaction)) return false;
        window.open = true;
        window.text.clear();
        window.pixel_char = text::utf8_of(core::big_pixel_ink_glyph(session));
        // With no remembered key, the first redo_big_text after opening cannot be skipped as
        // unchanged.
        window.made_for.reset();
        window.focus_pending = true;
        // The fonts and previews are loaded on the first opening and kept for later ones.
        if (!window.fonts) {
            io::BuiltinFigletFonts loaded = io::load_builtin_figlet_fonts();
            window.fonts = std::move(loaded.fonts);
            window.previews = std::move(loaded.previews);
        }
        return true;
    }
    // The request was dropped while the window was open, so the window closes without touching the
    // session.
    if (!session.big_text_point) {
        window.open = false;
        window.made_for.reset();
        return false;
    }
    return true;
}

// Returns the last character that is not white space, so typing "@" after "#" replaces it: "#@"
// gives "@". A field with nothing but white space gives an empty string.
std::string last_pixel_character(std::string_view field) {
    std::string last;
    for (std::size_t pos = 0; pos < field.size();) {
        const std::size_t start = pos;
        const auto c = text::decode_utf8_at(field, pos);
        // Bytes that do not decode are stepped over one at a time, which also guarantees that the
        // loop ends.
        if (!c) {
            ++pos;
            continue;
        }
        if (!text::is_white_space(*c)) last = std::string(field.substr(start, pos - start));
    }
    return last;
}

void edit_pixel_character(BigTextWindow& window, core::Session& session, std::string field) {
    window.pixel_char = last_pixel_character(field);
    std::size_t pos = 0;
    const auto c = window.pixel_char.empty() ? std::nullopt : text::decode_utf8_at(window.pixel_char, pos);
    // The session keeps the code point, for example 233 for "é", or 0xFFFF'FFFF when the field
    // holds no usable character.
    session.big_pixel_glyph = c ? static_cast<std::uint32_t>(*c) : 0xFFFF'FFFF;
}

// Rebuilds the floating lettering when the text, font, ink glyph or text mode differs from the
// last build. It is called each frame the window is shown, so the key comparison spares the layout
// and leaves the floating piece alone while nothing changes.
void redo_big_text(BigTextWindow& window, core::Session& session) {
    if (!window.fonts) return;
    BigTextKey key{window.text, window.font_index, core::big_pixel_ink_glyph(session),
                   static_cast<std::uint8_t>(session.text_mode)};
    if (window.made_for && *window.made_for == key) return;
    std::vector<std::string> lines;
    if (session.text_mode == core::TextMode::BigPixels) {
        lines = core::big_pixels_clip(session, window.text);
    } else {
        // The index is used in letters mode alone, so it is checked here, before the unchecked
        // access below.
        if (window.font_index >= window.fonts->size()) text::fail("the big-text font index is in the list");
        lines = io::layout_figlet_text((*window.fonts)[window.font_index], window.text);
    }
    core::float_big_text(session, lines);
    window.made_for = std::move(key);
}

void cancel_big_text(BigTextWindow& window, core::Session& session) {
    // Drops a floating paste and the note on its letters, with no history step.
    core::place_big_text_anchor(session, std::nullopt);
    window.open = false;
    window.made_for.reset();
}

// Writes the floating letters into the drawing. When nothing floats, the request is still cleared;
// a point left set would open the window again on the next frame.
void place_big_text_letters(BigTextWindow& window, core::Session& session) {
    if (session.big_text_point && session.floating)
        core::place_big_text(session);
    else
        session.big_text_point.reset();
    window.open = false;
    window.made_for.reset();
}

void big_text_window(BigTextWindow& window, ui::Tick& frame, App& app) {
    core::Session& session = app.editor.session;
    // ImGui derives the ID from the current ID stack, so it is taken here, outside the popup, and
    // reused for closing after the popup has ended.
    const ImGuiID modal = ImGui::GetID(modal_id);
    if (!follow_big_text_request(window, session)) {
        ui::close_popup(modal);
        return;
    }
    // Without a usable area the window stays open in its state but draws nothing and rebuilds
    // nothing this frame.
    if (!window.area || std::min(window.area->width(), window.area->height()) <= inset) return;
    const ui::Rect area = *window.area;
    const bool shown = begin_rect_modal(modal_id, area, 8, 8);
    if (!shown) return;
    ImGuiContext& g = *GImGui;
    // Both stacks are equally deep only when no other popup is open above this one. Otherwise
    // Escape and Enter are left to that popup. This must be read before EndPopup shortens the
    // begin stack.
    const bool top_most = g.OpenPopupStack.Size == g.BeginPopupStack.Size;
    WindowClicks clicks = window_contents(window, session, area);
    if (top_most && frame.consume_key(ui::Key::Escape)) clicks.cancel = true;
    // The focus tests come before consume_key, so an Enter meant for the text field or another
    // focused control is not taken away from it.
    if (top_most && !clicks.text_focused && !frame.input.focus_live && frame.consume_key(ui::Key::Enter))
        clicks.place = true;
    ImGui::EndPopup();

    // Applied before redo_big_text, so a new font or pixel character shows in the lettering in the
    // same frame.
    if (clicks.font) window.font_index = *clicks.font;
    if (clicks.pixel_field) edit_pixel_character(window, session, std::move(*clicks.pixel_field));
    // Cancel wins over Place when both arrive in one frame, and returning here keeps redo_big_text
    // from floating the letters again.
    if (clicks.cancel) {
        cancel_big_text(window, session);
        ui::close_popup(modal);
        return;
    }
    // Runs before placing, so the letters written include this frame's last edit.
    redo_big_text(window, session);
    if (clicks.place) {
        place_big_text_letters(window, session);
        ui::close_popup(modal);
    }
}

}  // namespace quillmere::app
