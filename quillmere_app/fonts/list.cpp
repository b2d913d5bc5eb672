/*
 * Draws one frame of the font list in a child window and reports what the user asked for.
 * show_font_list styles and opens the scroll area, then hands a fresh ListPass to
 * font_library_list, which passes it through the rows, their menus and the rename field. A click
 * is kept in that pass and applied by select_font once the rows are drawn. Renaming, exporting,
 * deleting and keeping a font are only returned, as a request or a rename outcome, for the caller
 * to carry out.
 */
#include "quillmere_app/fonts/list.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_app/fonts/row.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Added to bar_gap to give ImGui's scrollbar size, 8 points in all.
constexpr float bar_width = 6;
constexpr float bar_gap = 2;

// The alpha given replaces the colour's own instead of multiplying it, so 0 hides any colour and 1
// makes it opaque.
ImVec4 colour(ui::Rgba c, float alpha) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(c));
    v.w = alpha;
    return v;
}

void section_heading(text::FontTextKind kind) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(WEAK_TEXT, 1));
    ImGui::TextUnformatted(text::current_text(kind).c_str());
    ImGui::PopStyleColor();
}

// What one frame's walk over the rows carries. The choice is copied from the window at the start,
// so all rows compare against the same selection, and the click waits here because select_font
// changes the window the walk is reading.
struct ListPass {
    FontSource choice;
    bool scroll = false;
    std::optional<FontSource> clicked;
    FontListResult result;
};

// The per-row routine: into view when it is the choice, its click kept,
// named in the tests' state report.
void remember_row(ListPass& pass, FontSource source, std::string_view name, const FontRowResponse& row) {
    ui::report_widget(name, row.rect, source == pass.choice ? "selected" : "idle");
    // ScrollToRect takes screen coordinates, which is what the row's rectangle holds.
    if (pass.scroll && source == pass.choice) ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(row.rect.min.x, row.rect.min.y, row.rect.max.x, row.rect.max.y));
    if (row.clicked) pass.clicked = source;
}

// Draws the entry as a side effect, so a caller that skips the call also leaves the entry out of
// the menu. A disabled entry is drawn grey and returns false.
bool menu_entry(text::FontTextKind kind, const char* shortcut = nullptr, bool enabled = true) {
    const std::string label = text::current_text(kind);
    const bool chosen = ImGui::MenuItem(label.c_str(), shortcut, false, enabled);
    ui::report_widget(label, enabled ? "enabled" : "disabled");
    return chosen;
}

// The popup belongs to the item drawn last, so this has to come after font_row, inside the same
// PushID scope: the id "menu" is shared by the rows and only the scope tells them apart.
void document_row_menu(const FontsWindow& window, ListPass& pass) {
    if (!ImGui::BeginPopupContextItem("menu")) return;
    // The order of the tests matters: menu_entry comes last, so without a folder, or with a
    // memory-only library, the entry is not drawn at all.
    if (!window.memory_only && window.folder && menu_entry(text::FontTextKind::KeepInMyFonts))
        pass.result.request = FontListRequest{FontListRequest::Kind::KeepDocumentFont, 0, {}};
    if (menu_entry(text::FontTextKind::ExportQuillface))
        pass.result.request = FontListRequest{FontListRequest::Kind::Export, 0, FontSource{}};
    ImGui::EndPopup();
}

// Like the document row's menu, this must follow its row within the row's id scope. Index i has to
// be valid, since the entry is read directly.
void library_row_menu(const FontsWindow& window, std::size_t i, ListPass& pass) {
    if (!ImGui::BeginPopupContextItem("menu")) return;
    // An entry whose font failed to load still shows Export, but greyed out, while renaming and
    // removal remain available.
    const bool loaded = window.entries[i].loaded() != nullptr;
    const FontSource source{FontSourceKind::Library, i};
    // A library kept in files offers Rename and Delete; a memory-only one offers neither, and has
    // RemoveFromList instead.
    if (!window.memory_only) {
        const std::string f2 = key_label(KeyCode::F2);
        if (menu_entry(text::FontTextKind::Rename, f2.c_str()))
            pass.result.request = FontListRequest{FontListRequest::Kind::Rename, i, {}};
        if (menu_entry(text::FontTextKind::ExportQuillface, nullptr, loaded))
            pass.result.request = FontListRequest{FontListRequest::Kind::Export, i, source};
        if (menu_entry(text::FontTextKind::Delete)) pass.result.request = FontListRequest{FontListRequest::Kind::Delete, i, {}};
    } else {
        if (menu_entry(text::FontTextKind::ExportQuillface, nullptr, loaded))
            pass.result.request = FontListRequest{FontListRequest::Kind::Export, i, source};
        if (menu_entry(text::FontTextKind::RemoveFromList))
            pass.result.request = FontListRequest{FontListRequest::Kind::RemoveFromList, i, {}};
    }
    ImGui::EndPopup();
}

// Stands in for font_row while an entry is renamed and takes up the same height, so the rows below
// do not jump. It dereferences window.rename, so the caller must have checked that a rename is
// open.
void rename_field(FontsWindow& window, const LibraryEntry& entry, ListPass& pass) {
    RenameState& rename = *window.rename;
    const core::FontHandle* font = entry.loaded();
    const float ppp = std::max(ImGui::GetIO().DisplayFramebufferScale.y, 1.0f);
    const float height = font_row_height(font ? font->get() : nullptr, ppp);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 4));
    const float field_height = ImGui::GetFrameHeight();
    // Centres the field in the row: a 22-point field in a 28-point row starts 3 points down. A
    // field taller than the row starts at its top.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + std::max(0.0f, (height - field_height) / 2)));
    // Focus is requested once per rename. Asking in each frame would pull the focus back whenever
    // the user clicked elsewhere, and the field could not be left.
    if (!rename.focused) {
        ImGui::SetKeyboardFocusHere();
        rename.focused = true;
    }
    ImGui::SetNextItemWidth(width);
    ImGui::InputText("##rename", &rename.text);
    ImGui::PopStyleVar();
    if (ImGui::IsItemActivated()) ImGui::SetScrollHereY();
    // ImGui ends the edit on Enter, Escape or a loss of focus without saying which, so the keys
    // are read in that same frame. Escape is tested first, Enter on either part of the keyboard
    // commits, and a click elsewhere cancels.
    if (ImGui::IsItemDeactivated()) {
        if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape))) pass.result.outcome = RenameOutcome::Cancel;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                 ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
            pass.result.outcome = RenameOutcome::Commit;
        else
            pass.result.outcome = RenameOutcome::Cancel;
    }
    // The cursor goes back to the row's start and a Dummy claims the whole row, so the layout
    // advances by the row's height and not by the field's.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, height));
}

void font_library_list(FontsWindow& window, const core::Session& session, const GlyphPass& glyphs, ListPass& pass) {
    // Reading the flag also clears it, so the list scrolls to the choice once and then leaves the
    // user free to scroll away.
    pass.scroll = std::exchange(window.scroll_to_selected, false);
    pass.choice = window.selected;

    section_heading(text::FontTextKind::ThisDrawing);
    {
        const std::string name = text::current_text(text::FontTextKind::DocumentFont);
        const core::FontHandle& own = core::drawing_font(session);
        // font_row gives its button the same id in each row, so each needs a scope of its own or
        // ImGui would confuse their clicks and menus.
        ImGui::PushID("document");
        const FontRowResponse row = font_row(name, &own, name_glyphs(name, &own, window.drawing_preview),
                                             pass.choice.kind == FontSourceKind::Document, false, glyphs);
        remember_row(pass, FontSource{}, name, row);
        document_row_menu(window, pass);
        ImGui::PopID();
    }

    section_heading(text::FontTextKind::BuiltIn);
    // Fonts and previews are indexed together, so the loop stops at the shorter of the two.
    const std::size_t builtins = std::min(builtin_count(window), window.builtin_previews.size());
    for (std::size_t i = 0; i < builtins; ++i) {
        const io::BuiltinFont& font = (*window.builtins)[i];
        const FontSource source{FontSourceKind::BuiltIn, i};
        // The index alone would clash with the library row of the same number; the section name
        // pushed after it keeps them apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::PushID("builtin");
        const FontRowResponse row =
            font_row(font.name, &font.font, name_glyphs(font.name, &font.font, window.builtin_previews[i]),
                     pass.choice == source, false, glyphs);
        remember_row(pass, source, font.name, row);
        ImGui::PopID();
        ImGui::PopID();
    }

    section_heading(text::FontTextKind::Yours);
    // A pending import has a row of its own in this section, so the placeholder is held back then
    // too.
    if (!window.import && window.entries.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, colour(WEAK_TEXT, 1));
        ImGui::TextWrapped("%s", text::current_text(text::FontTextKind::NoneYet).c_str());
        ImGui::PopStyleColor();
    }
    if (window.import) {
        ImGui::PushID("importing");
        // There is no font yet, so the null font and cache make font_row write the name as
        // interface text, and the true flag adds the spinner.
        const FontRowResponse row = font_row(window.import->name, nullptr, nullptr,
                                             pass.choice.kind == FontSourceKind::Importing, true, glyphs);
        remember_row(pass, FontSource{FontSourceKind::Importing, 0}, window.import->name, row);
        ImGui::PopID();
    }
    // A conversion running without a pending import is redoing an outline already in the library;
    // last_outline->entry tells which row shows the spinner.
    const bool converting_again = window.convert_job && window.last_outline && !window.import;
    for (std::size_t i = 0; i < window.entries.size(); ++i) {
        LibraryEntry& entry = window.entries[i];
        const FontSource source{FontSourceKind::Library, i};
        ImGui::PushID(static_cast<int>(i));
        ImGui::PushID("library");
        if (window.rename && window.rename->entry == i) {
            rename_field(window, entry, pass);
        } else {
            const bool converting = converting_again && window.last_outline->entry == i;
            const core::FontHandle* font = entry.loaded();
            const FontRowResponse row = font_row(entry.name, font, name_glyphs(entry.name, font, entry.preview),
                                                 pass.choice == source, converting, glyphs);
            // An entry holds either a font or the reason it could not be loaded, and that reason
            // is shown on hover.
            if (const auto* reason = std::get_if<std::string>(&entry.font)) ui::hover_tooltip(*reason);
            // A menu choice made in the same frame is written later and replaces this request.
            if (row.double_clicked) pass.result.request = FontListRequest{FontListRequest::Kind::Rename, i, {}};
            remember_row(pass, source, entry.name, row);
            library_row_menu(window, i, pass);
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    // Left until the loops are done, because select_font rewrites the selection and the message.
    if (pass.clicked) select_font(window, *pass.clicked, session);
}

}  // namespace

// An empty name passes, and malformed UTF-8 fails. The loop moves on by however far the decoder
// advances next.
bool name_in_font(std::string_view name, const core::Font& font) {
    for (std::size_t pos = 0; pos < name.size();) {
        std::size_t next = pos;
        const auto c = text::decode_utf8_at(name, next);
        if (!c || !font.characters.contains(*c)) return false;
        pos = next;
    }
    return true;
}

// The pointer and the handle are both tested before the font is read, so a missing font gives
// null, which font_row takes as the sign to use interface text.
GlyphCache* name_glyphs(std::string_view name, const core::FontHandle* font, GlyphCache& cache) {
    return font && *font && name_in_font(name, **font) ? &cache : nullptr;
}

FontListResult show_font_list(float height, FontsWindow& window, const core::Session& session, const GlyphPass& glyphs) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Hover is worked out from the rectangle the child is about to fill, because the scrollbar's
    // colours must be set before BeginChild draws it.
    const bool hovered = ImGui::IsMouseHoveringRect(at, ImVec2(at.x + width, at.y + height));
    const bool busy = hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const float track = busy ? 0.7f : hovered ? 0.4f : 0.0f;
    const float handle = busy ? 1.0f : hovered ? 0.6f : 0.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar_width + bar_gap);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 12.0f);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, colour(WINDOW_FILL, track));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, colour(WEAK_TEXT, handle));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, colour(TEXT, handle));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, colour(TEXT, 1.0f));
    ImGui::BeginChild("font_list", ImVec2(width, height), false, 0);
    // The scrollbar is already drawn, so its style ends here and does not reach the rows. The
    // counts must match the four colours and two variables pushed above.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    ListPass pass;
    font_library_list(window, session, glyphs, pass);
    ImGui::PopStyleVar();
    // ImGui requires EndChild whatever BeginChild returned.
    ImGui::EndChild();
    return pass.result;
}

}  // namespace quillmere::app
