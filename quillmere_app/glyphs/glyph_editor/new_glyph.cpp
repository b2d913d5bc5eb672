/*
 * Runs a modal that asks for an optional character and adds a glyph for it to the font. While
 * state.new_glyph_open is set, show_new_glyph_window keeps the popup open and draws the form; the
 * form checks the field anew in each pass, shows a refusal or the message of a failed creation,
 * and asks to close on Cancel or once a glyph is made. Check and creation both read the field
 * through field_characters, so they agree on the character meant.
 */
#include "quillmere_app/glyphs/glyph_editor/new_glyph.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <imgui_internal.h>

#include <string>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/ui/popup.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::FontTextKind;

constexpr const char* window_id = "new_glyph";

// The characters of the field, at most two read: more than one is refused anyway.
struct FieldCharacters {
    std::optional<char32_t> first;
    bool more = false;
};
FieldCharacters field_characters(std::string_view text) {
    core::CharacterReader reader(text);
    FieldCharacters out;
    out.first = reader.next();
    // After one read "A" is at its end, while "AB" is not and sets more.
    out.more = !reader.at_end();
    return out;
}

using ui::backdrop_clicked;

bool topmost_without_popups() {
    const ImGuiContext& g = *GImGui;
    // The stack's last entry is the current window only when no other popup is open over it. Holds
    // only between the modal's Begin and End, where it is the current window.
    return !g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window == ImGui::GetCurrentWindow();
}

// The slot is as high as the refusal text wrapped at the width, shown or not.
void message_slot(std::optional<std::string_view> shown) {
    const float width = ImGui::GetContentRegionAvail().x;
    const std::string sizing = text::current_text(FontTextKind::UseUnassignedCharacter);
    const ImVec2 size = ImGui::CalcTextSize(sizing.c_str(), nullptr, false, width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, std::max(size.y, 0.0f)));
    if (!shown) return;
    // The text is drawn over the room already reserved, then the cursor goes back below that room,
    // so the buttons underneath keep their place whether or not a message is shown.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(at);
    // The wrap position is relative to the window, unlike the screen position set above, so it is
    // taken from GetCursorPos.
    ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + width);
    ImGui::TextUnformatted(shown->data(), shown->data() + shown->size());
    ImGui::PopTextWrapPos();
    ImGui::SetCursorScreenPos(after);
}

bool new_glyph_buttons(bool valid, bool& close) {
    bool create = false;
    ImGui::BeginDisabled(!valid);
    create = ImGui::Button(text::current_text(FontTextKind::CreateGlyph).c_str());
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(std::string(text::cancel_label(text::current_language())).c_str())) close = true;
    return create && valid;
}

// The form; true when a close was asked for in this pass.
bool new_glyph_form(GlyphEditorState& state, core::Session& session) {
    bool close = false;
    dialog_heading(text::current_text(FontTextKind::NewGlyph));
    ImGui::TextUnformatted(text::current_text(FontTextKind::CharacterOptional).c_str());
    ImGui::SetNextItemWidth(-1.0f);
    // ImGui 1.86 has no accessibility relation; the label above names the field.
    ImGui::InputText("##character", &state.character_text);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
    ImGui::TextUnformatted(text::current_text(FontTextKind::LeaveEmptyForSymbol).c_str());
    ImGui::PopStyleColor();
    // Checked after the field is drawn, so what was typed in this pass already counts for the
    // message and the button.
    const bool valid = new_glyph_text_valid(state.character_text, *session.document.font);
    const std::string refusal = text::current_text(FontTextKind::UseUnassignedCharacter);
    std::optional<std::string_view> shown;
    // An invalid field goes before a stored message, which shows again once the field is valid.
    if (!valid) shown = refusal;
    else if (state.message) shown = *state.message;
    message_slot(shown);
    if (new_glyph_buttons(valid, close) && create_new_glyph(state, session)) close = true;
    return close;
}

}  // namespace

bool new_glyph_text_valid(std::string_view text, const core::Font& font) {
    const FieldCharacters chars = field_characters(text);
    if (!chars.first) return true;
    if (chars.more) return false;
    // "A" is refused when the font already has a glyph for it, and so is a character that is not
    // visible.
    return core::is_visible_char(*chars.first) && !core::glyph_of_character(font, *chars.first);
}

bool create_new_glyph(GlyphEditorState& state, core::Session& session) {
    // Makes no check of its own: from "AB" it would take the A, so the caller must have found the
    // field valid.
    const std::optional<char32_t> character = field_characters(state.character_text).first;
    const auto made = core::create_glyph(session, character);
    if (!made) {
        state.message = font_refusal_text(made.error());
        return false;
    }
    choose_brush_glyph(session, GlyphChoice::of(*made));
    return true;
}

void show_new_glyph_window(GlyphEditorState& state, ui::Tick& frame, core::Session& session) {
    if (!state.new_glyph_open) return;
    // Opened only when it is not open yet. The flag rules: if ImGui closes the popup while the
    // flag is set, the next pass opens it again.
    if (!ImGui::IsPopupOpen(window_id)) ImGui::OpenPopup(window_id);
    const ImGuiIO& io = ImGui::GetIO();
    // The backdrop is drawn when the frame ends, from the style as it is then.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] =
        ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(MODAL_DIM));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowContentSize(ImVec2(new_glyph_width, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
    // ImGui wants EndPopup only after a Begin that returned true.
    if (!ImGui::BeginPopupModal(window_id, nullptr, flags)) return;
    bool close = new_glyph_form(state, session);
    // The order matters: Escape is consumed only when the form is not closing already and no other
    // popup lies on top, so otherwise the key stays for others.
    if (!close && topmost_without_popups() && (backdrop_clicked() || frame.consume_key(ui::Key::Escape)))
        close = true;
    if (close) {
        // Cleared together with the popup, or the next pass would open it again.
        state.new_glyph_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace quillmere::app
