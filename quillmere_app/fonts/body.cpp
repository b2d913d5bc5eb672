/*
 * Lays out the content of the fonts window from top to bottom each frame and carries out what the
 * user asks for there. The list is drawn first, and its request and rename outcome are applied
 * straight after, so that the coverage, notice and button rows below already read the changed
 * state. Exporting and picking a file are left to the caller through the FontsRequest slot.
 * Changes to library files reach the disk first and the entry in memory second, so a refused one
 * leaves the list as it was. Entries are addressed by index, which sorting and removing can shift.
 */
#include "quillmere_app/fonts/body.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <format>
#include <span>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/fonts/measures.hpp"
#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_app/fonts/settings.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/text_field.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

constexpr float body_spacing = 6;
constexpr float button_side = 32;
constexpr float list_margin = 6;
constexpr float heading_scale = 1.3f;

// Indices arrive in requests or are kept between frames in the rename, deletion and selection
// state, so they are checked against the present list before use.
void check_entry(const FontsWindow& window, std::size_t index) {
    if (index >= window.entries.size()) text::fail("a library index outside the list");
}

// The rule of a finished rename or deletion.
void settle_message(FontsWindow& window) {
    // The notice line goes back to the failure noted for the last converted font, but only while
    // that font's entry is selected; otherwise it is cleared.
    const auto& outline = window.last_outline;
    if (outline && window.selected == FontSource{FontSourceKind::Library, outline->entry} && outline->message)
        window.message = outline->message;
    else
        window.message.reset();
}

// Writes the drawing's own font to the library folder, then adds it as an entry, selects it and
// opens its name for editing. Without a folder nothing happens, and a failed write leaves the list
// untouched.
void keep_document_font(FontsWindow& window, core::Session& session) {
    if (!window.folder) return;
    // Has to come before drawing_font, so that the font is taken with no stroke still open.
    core::end_glyph_stroke(session);
    const core::FontHandle font = core::drawing_font(session);
    auto written = write_font_file(*window.folder, text::current_text(text::FontTextKind::MyFont), *font);
    if (!written) {
        window.message = std::format("{}: {}", window.folder->string(), written.error());
        return;
    }
    // Name, file and stamp come from the result of the write, as the name given can differ from
    // the one asked for.
    window.entries.push_back(LibraryEntry{written->name, font, written->file, GlyphCache{}, written->stamp});
    // The index is right only while the new entry is the last one, so selecting comes before
    // sorting. The rename state below then reads window.selected again, relying on the sort to
    // keep the selection on the same entry.
    select_font(window, FontSource{FontSourceKind::Library, window.entries.size() - 1}, session);
    sort_font_library(window);
    if (window.selected.kind == FontSourceKind::Library) {
        window.delete_confirm.reset();
        window.rename = RenameState{window.entries[window.selected.index].name, window.selected.index, false};
    }
    window.scroll_to_selected = true;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Compares the spelling component by component without asking the file system. Doubled
    // separators make no difference, but "Ink" and "ink" do, so a change of letter case alone
    // still leads to a rename.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The new name of an entry with a file, on disk first; the text of a refusal.
std::optional<std::string> rename_file(FontsWindow& window, std::size_t i, const std::string& name) {
    // The caller makes sure that both window.folder and the entry's file are set, since both are
    // dereferenced without a test.
    LibraryEntry& entry = window.entries[i];
    const std::filesystem::path target = *window.folder / (name + ".quillface");
    if (!same_path(target, *entry.file)) {
        std::error_code error;
        bool replacing_itself = false;
        // symlink_status does not follow links, so a link that leads nowhere still counts as a
        // taken name. So does a target whose status can't be read, because its type is then not
        // not_found.
        if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) {
            std::error_code a_error, b_error;
            const auto a = std::filesystem::canonical(target, a_error);
            const auto b = std::filesystem::canonical(*entry.file, b_error);
            // Both paths are resolved to their real location; if they are equal, the target is the
            // entry's own file under another spelling. If either can't be resolved, the name is
            // treated as belonging to another file and refused.
            replacing_itself = !a_error && !b_error && a == b;
            if (!replacing_itself) return text::current_text(text::FontTextKind::ChooseDifferentName);
        }
        if (replacing_itself) {
            // Only the letter case changes on a file system that ignores it.
            if (std::rename(entry.file->c_str(), target.c_str()) != 0) return std::string(std::strerror(errno));
        } else if (auto moved = rename_without_replacing(*entry.file, target); !moved) {
            return moved.error();
        }
        // The stamp has to follow the file, because a later conversion overwrites it only while
        // the recorded stamp matches the one on disk.
        entry.stamp = file_stamp(target);
    }
    // Reached only once the disk agrees with the new name; the refusals above return with the
    // entry unchanged.
    entry.file = target;
    entry.name = name;
    return std::nullopt;
}

}  // namespace

TrialCoverage trial_coverage(const core::Session& session) {
    // Each pair of missing is a glyph with the number of cells using it: two glyphs with 3 and 2
    // cells give glyphs 2 and cells 5. Without a trial both stay 0, which the window shows as
    // nothing lacking.
    TrialCoverage coverage;
    if (!session.font_trial) return coverage;
    for (const auto& [glyph, cells] : session.font_trial->missing) {
        ++coverage.glyphs;
        coverage.cells += cells;
    }
    return coverage;
}

void carry_out_list_request(FontsWindow& window, EditorState& editor, const FontListRequest& request,
                            FontsRequest& slot) {
    core::Session& session = editor.session;
    // Gathered here and moved to the slot at the end whatever the kind, so the slot holds an empty
    // request unless an export filled it.
    FontsRequest out;
    switch (request.kind) {
    case FontListRequest::Kind::Rename:
        check_entry(window, request.index);
        // A rename and a deletion question are never left open together: starting one here drops
        // the other.
        window.delete_confirm.reset();
        window.rename = RenameState{window.entries[request.index].name, request.index, false};
        break;
    case FontListRequest::Kind::Export:
        if (request.source.kind == FontSourceKind::Document) {
            // The document's font is no library entry, so its name is taken from the document, and
            // an open stroke is ended before the font is read.
            core::end_glyph_stroke(session);
            out = FontsRequest{FontsRequest::Kind::ExportFont, document_display_name(editor), core::drawing_font(session)};
        } else if (request.source.kind == FontSourceKind::Library) {
            check_entry(window, request.source.index);
            const LibraryEntry& entry = window.entries[request.source.index];
            // An entry whose font isn't loaded exports nothing, and neither does a source that is
            // neither the document nor a library entry.
            if (const auto* font = entry.loaded()) out = FontsRequest{FontsRequest::Kind::ExportFont, entry.name, *font};
        }
        break;
    case FontListRequest::Kind::Delete:
        check_entry(window, request.index);
        window.rename.reset();
        // Only raises the question; the file and the entry stay until delete_confirmed runs.
        window.delete_confirm = request.index;
        break;
    case FontListRequest::Kind::RemoveFromList: remove_library_font(window, request.index, session); break;
    case FontListRequest::Kind::KeepDocumentFont: keep_document_font(window, session); break;
    }
    slot = std::move(out);
}

// Applies what the list reported about the open name field. Editing changes nothing, Cancel drops
// the typed text, and the remaining outcome tries to give the entry its new name.
void carry_out_rename(FontsWindow& window, RenameOutcome outcome, const core::Session&) {
    if (!window.rename || outcome == RenameOutcome::Editing) return;
    if (outcome == RenameOutcome::Cancel) {
        window.rename.reset();
        return;
    }
    RenameState& rename = *window.rename;
    const std::size_t i = rename.entry;
    check_entry(window, i);
    // A refusal keeps window.rename with the typed text, so the user can correct the name instead
    // of starting over.
    const auto refuse = [&](std::string text) {
        window.message = std::move(text);
        rename.focused = false;
    };
    auto name = valid_font_name(rename.text);
    if (!name) return refuse(name.error());
    // An entry with a file gets its name checked against the folder by rename_file. One without is
    // compared with the other entries' names; it skips itself, so confirming an unchanged name is
    // accepted.
    if (window.entries[i].file && window.folder) {
        if (auto refused = rename_file(window, i, *name)) return refuse(std::move(*refused));
    } else {
        for (std::size_t k = 0; k < window.entries.size(); ++k)
            if (k != i && window.entries[k].name == *name) return refuse(text::current_text(text::FontTextKind::ChooseDifferentName));
        window.entries[i].name = *name;
    }
    // rename refers into window.rename and ends with this reset. Sorting comes last because it may
    // move the entry, after which i no longer stands for it.
    window.rename.reset();
    settle_message(window);
    sort_font_library(window);
}

void change_replace_choice(FontsWindow& window, core::Session& session, bool replace) {
    // Without a trial, or with the choice unchanged, there is nothing to recompute.
    if (!session.font_trial || session.font_trial->replace == replace) return;
    session.font_trial->replace = replace;
    // Goes through the font tried last, or the drawing's own if none was. The new choice must
    // already be in the trial at this point, since try_font is what recomputes the coverage.
    const core::FontHandle font = session.font_trial->tried ? *session.font_trial->tried : session.font_trial->own_font;
    if (auto tried = core::try_font(session, font); !tried) window.message = font_error_text(tried.error());
}

void delete_confirmed(FontsWindow& window, const core::Session& session) {
    // To be called only while delete_confirm holds an index, as it is dereferenced without a test.
    const std::size_t i = *window.delete_confirm;
    check_entry(window, i);
    // Cleared before anything can fail: the question hides the notice line, so an error message
    // would otherwise not be seen.
    window.delete_confirm.reset();
    const LibraryEntry& entry = window.entries[i];
    std::error_code error;
    // A file that is already gone is no obstacle, and the entry alone is removed. A status that
    // can't be read does not count as gone, so the removal is still tried and reports its own
    // error.
    if (entry.file && window.folder && std::filesystem::symlink_status(*entry.file, error).type() !=
                                           std::filesystem::file_type::not_found) {
        // remove also returns false, without an error, when the file vanished in the meantime;
        // that counts as done. Only a real error keeps the entry in the list.
        if (!std::filesystem::remove(*entry.file, error) && error) {
            window.message = error.message();
            return;
        }
    }
    remove_library_font(window, i, session);
    settle_message(window);
}

bool apply_enabled(const FontsWindow& window) {
    // A running job or waiting settings may still replace the chosen font, so Apply waits until
    // they are through.
    return window.font && !window.load_job && !window.convert_job && !window.pending_settings;
}

bool apply_font_trial(FontsWindow& window, EditorState& editor) {
    core::Session& session = editor.session;
    // Taken before the trial is kept, for the comparison below.
    const core::FontHandle noted = core::drawing_font(session);
    if (auto kept = core::keep_font_trial(session); !kept) {
        core::cancel_font_trial(session);
        // With tried empty, fonts_window sees the chosen font as not yet tried and starts a new
        // trial, while the window stays open with the message.
        window.tried.reset();
        window.message = font_error_text(kept.error());
        return false;
    }
    const core::FontHandle& now = session.document.font;
    // A new number is taken only when the kept font differs in content from the earlier one.
    // shares_with is asked first, so two handles to the same font skip the full comparison.
    if (!now.shares_with(noted) && !core::font_eq(*now, *noted)) editor.number = take_editor_number();
    return true;
}

BodyOutcome fonts_window_body(float max_width, float max_height, FontsWindow& window, EditorState& editor,
                              FontsRequest& slot, double now, ui::Tick& frame, const GlyphPass& pass) {
    core::Session& session = editor.session;
    const text::Language language = text::current_language();
    BodyOutcome outcome;
    ImGui::BeginChild("fonts_body", ImVec2(max_width, max_height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, body_spacing));
    const ImGuiStyle& style = ImGui::GetStyle();
    // At least 1, because ImGui reads a child size of 0 or below as a share of the remaining
    // space.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);

    ImGui::SetWindowFontScale(heading_scale);
    ImGui::TextUnformatted(text::current_text(text::FontTextKind::Fonts).c_str());
    ImGui::SetWindowFontScale(1.0f);

    const float a = ImGui::GetContentRegionAvail().y;
    const float r1 = settings_row_height();
    const float r2 = std::max(std::ceil(ImGui::GetTextLineHeight() + 2 * style.FramePadding.y), min_interactive_height());
    const float coverage_h = coverage_line_height();
    const float toggle_h = closest_toggle_height();
    // The height of everything below the list: five gaps, the settings block, the coverage line,
    // the toggle, two text lines for the notice and the button row. The terms must match the child
    // heights used further down, or the last row is cut off or a gap appears.
    const float fixed = 5 * body_spacing + (3 * r1 + 8) + coverage_h + toggle_h + 2 * ImGui::GetTextLineHeight() + r2;
    // The list takes what is left: 600 available and 350 fixed give 250, while 400 and 350 would
    // give 50 and are raised to 120.
    const float h = std::max(120.0f, std::floor(a - fixed));

    // The framed list.
    const float outline = style.ChildBorderSize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(list_margin, list_margin));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(BACKGROUND)));
    ImGui::BeginChild("font_list_frame", ImVec2(width, h), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    // The height inside the frame, less margin and border on both sides: with h 250, a margin of 6
    // and a border of 1, the list gets 236.
    const FontListResult list = show_font_list(h - 2 * (list_margin + outline), window, session, pass);
    ImGui::EndChild();

    // Carried out after the list has been drawn, because these calls may add, remove or reorder
    // the entries it shows.
    if (list.request) carry_out_list_request(window, editor, *list.request, slot);
    carry_out_rename(window, list.outcome, session);

    ImGui::BeginChild("import_settings", ImVec2(width, 3 * r1 + 8), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    import_settings_editor(window, now);
    ImGui::EndChild();

    const TrialCoverage coverage = trial_coverage(session);
    ImGui::BeginChild("coverage_line", ImVec2(width, coverage_h), false, ImGuiWindowFlags_NoScrollbar);
    const std::string coverage_text = coverage.glyphs != 0
                                          ? text::current_text(text::FontText::font_lacks(coverage.glyphs, coverage.cells))
                                          : text::current_text(text::FontTextKind::EveryCharacterInFont);
    ImGui::TextWrapped("%s", coverage_text.c_str());
    ImGui::EndChild();

    ImGui::BeginChild("closest_toggle", ImVec2(width, toggle_h), false, ImGuiWindowFlags_NoScrollbar);
    {
        // A copy for the check box to toggle; the trial itself changes only through
        // change_replace_choice below.
        bool replace = session.font_trial && session.font_trial->replace;
        const std::string label = text::current_text(text::FontTextKind::ReplaceWithClosest);
        const ImVec2 top = ImGui::GetCursorPos();
        const float inner = ImGui::GetStyle().ItemInnerSpacing.x;
        const float label_x = top.x + ImGui::GetFrameHeight() + inner;
        const float label_h = tallest_text_height(std::span(&label, 1), ImGui::GetContentRegionAvail().x - (label_x - top.x));
        // With no glyph lacking there is nothing to replace, so the box is disabled but keeps
        // showing the present choice.
        ImGui::BeginDisabled(coverage.glyphs == 0);
        const bool changed = ImGui::Checkbox("##closest", &replace);
        ImGui::EndDisabled();
        ui::hover_tooltip(hint_text(label, text::current_text(text::FontTextKind::LackingBecomeClosest), std::nullopt));
        // Placed by hand rather than beside the box, which would lower it by
        // the box's frame padding and cut the bottom of a wrapped label's
        // last row; a single row still lines up with the box.
        const float drop = std::clamp(toggle_h - label_h, 0.0f, ImGui::GetStyle().FramePadding.y);
        // With a row height of 24, a label of 18 and a frame padding of 3, the drop is 3; a
        // wrapped label filling all 24 gets 0.
        ImGui::SetCursorPos(ImVec2(label_x, top.y + drop));
        ImGui::TextWrapped("%s", label.c_str());
        if (changed) change_replace_choice(window, session, replace);
    }
    ImGui::EndChild();

    const std::string cancel_label(text::cancel_label(language));
    const float buttons_width = 2 * button_side + style.ItemSpacing.x;
    // The question takes the place of both the notice and the action row, so Import, Apply and its
    // Enter key are out of reach until it is answered.
    if (window.delete_confirm) {
        check_entry(window, *window.delete_confirm);
        notice_label(text::current_text(text::FontText::delete_font_question(window.entries[*window.delete_confirm].name)), TEXT);
        ImGui::BeginChild("delete_confirm_row", ImVec2(width, r2), false, ImGuiWindowFlags_NoScrollbar);
        push_to_right(width, buttons_width, 1);
        const std::string del = text::current_text(text::FontTextKind::Delete);
        const bool deleting =
            icon_button(Icon::Trash, button_side, del,
                        hint_text(del, text::current_text(text::FontTextKind::DeletesFromYourFonts), std::nullopt), false, true)
                .clicked;
        ImGui::SameLine();
        const bool keeping = icon_button(Icon::Cross, button_side, cancel_label,
                                         hint_text(cancel_label, text::current_text(text::FontTextKind::KeepsTheFont),
                                                   key_label(KeyCode::Escape)),
                                         false, true)
                                 .clicked;
        ImGui::EndChild();
        if (keeping) window.delete_confirm.reset();
        else if (deleting) delete_confirmed(window, session);
    } else {
        notice_label(window.message, TEXT);
        ImGui::BeginChild("fonts_action_row", ImVec2(width, r2), false, ImGuiWindowFlags_NoScrollbar);
        const std::string import_label = text::current_text(text::FontTextKind::Import);
        // Picking another file is possible only when neither a load nor a conversion is running.
        const bool idle = !window.load_job && !window.convert_job;
        if (icon_button(Icon::ImportTray, button_side, import_label,
                        hint_text(import_label, text::current_text(text::FontTextKind::AddsFontFromFile), std::nullopt), false, idle)
                .clicked)
            slot = FontsRequest{FontsRequest::Kind::PickFontFile, {}, {}};
        ImGui::SameLine();
        push_to_right(ImGui::GetContentRegionAvail().x, buttons_width, 1);
        const std::string apply_label(text::apply_label(language));
        const std::string apply_tip =
            hint_text(apply_label, text::current_text(text::FontTextKind::KeepsFontForDrawing), key_label(KeyCode::Enter)) +
            "\n" + text::current_text(text::FontTextKind::MatchingCharactersChange);
        const bool can_apply = apply_enabled(window);
        bool apply = icon_button(Icon::Check, button_side, apply_label, apply_tip, false, can_apply).clicked;
        // A dialog or a menu over the window takes its own Enter.
        const bool top_most = !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        // Enter counts as a press of the button and is looked for only while the button is
        // enabled.
        if (can_apply && top_most && enter_pressed_outside_text(frame)) apply = true;
        ImGui::SameLine();
        if (icon_button(Icon::Cross, button_side, cancel_label,
                        hint_text(cancel_label, text::current_text(text::FontTextKind::GivesOwnFontBack), key_label(KeyCode::Escape)),
                        false, true)
                .clicked)
            outcome.closed = true;
        ImGui::EndChild();
        // Cancel wins if both come in one frame. A failed Apply leaves kept false, so the caller
        // keeps the window open.
        if (apply && !outcome.closed) outcome.kept = apply_font_trial(window, editor);
    }
    // Pushed inside this child, so it is popped before the child ends, keeping ImGui's style stack
    // balanced.
    ImGui::PopStyleVar();
    ImGui::EndChild();
    return outcome;
}

}  // namespace quillmere::app
