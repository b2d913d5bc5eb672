// The per-frame update.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <format>
#include <utility>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/glyphs/glyph_editor/new_glyph.hpp"
#include "quillmere_app/main_window/layout.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/keys.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

// Only the unsaved-changes question that leads to quitting counts; the same question asked before
// another step does not.
bool holds_quit_question(const std::optional<Dialog>& slot) {
    if (!slot) return false;
    const auto* question = std::get_if<dialog::UnsavedChanges>(&*slot);
    return question && question->follow_up.kind == FollowUpKind::Quit;
}

void keep_title(App& app, ui::Tick& frame) {
    std::string title =
        text::current_text(text::ShellText::window_title(window_title(app)));
    // The title goes out only when it differs from the last one sent, so an unchanged title costs
    // the window system nothing.
    if (title != app.window_title) {
        frame.output.title = title;
        app.window_title = std::move(title);
    }
}

// Shrinks a window larger than its monitor. Unknown minimised or maximised states count as true,
// so nothing is resized until both are known to be false.
void fit_to_monitor(App& app, ui::Tick& frame) {
    const ui::Viewport& v = frame.input.viewport;
    if (v.minimised.value_or(true) || v.maximised.value_or(true) || !v.inner || !v.monitor) return;
    ui::Size decoration{0, 0};
    if (v.outer) decoration = {v.outer->width - v.inner->width, v.outer->height - v.inner->height};
    // The frame around the client area is taken off the monitor first: on 1920 by 1080 with a
    // frame of 16 by 40 the limit is 1904 by 1040, and an inner size of 2000 by 900 becomes 1904
    // by 900. The limit never falls below 880 by 560, even on a smaller monitor.
    const ui::Size limit{std::max(v.monitor->width - decoration.width, 880.0f),
                         std::max(v.monitor->height - decoration.height, 560.0f)};
    const ui::Size inner{v.inner->width, v.inner->height};
    if (inner.width <= limit.width + 0.5f && inner.height <= limit.height + 0.5f) return;
    // The size remembered is the one found too large, not the one asked for. If the window system
    // keeps the window at that size, the request is not repeated every frame.
    if (app.last_fitted_size && *app.last_fitted_size == inner) return;
    frame.output.inner_size = ui::Size{std::min(inner.width, limit.width), std::min(inner.height, limit.height)};
    app.last_fitted_size = inner;
}

bool writing_file(const App& app) {
    const auto* working = app.shown_dialog ? std::get_if<dialog::Working>(&*app.shown_dialog) : nullptr;
    return working && dialog::is_write_job(working->kind);
}

// The session is ending and nobody can answer a question: a file being
// written is waited for, then unsaved work goes into the recovery backup,
// to be offered at the next start, and the program ends.
bool end_session(App& app) {
    // False makes the caller try again in a later frame, when the job may have finished.
    if (writing_file(app)) return false;
    if (!app.autosave) return true;
    // A stroke still running is part of the work to keep.
    settle_for_save(app.editor.session);
    if (is_saved(app)) {
        leave_drawing(*app.autosave);
    } else if (auto written = write_backup_now(*app.autosave, app.editor.session); !written) {
        // A failed backup does not hold up the end of the session; the flag turns into exit code 1
        // in update_frame.
        app.backup_failed_at_end = true;
        std::fprintf(stderr, "Quillmere: %s\n",
                     text::shell_text(text::ShellText::automatic_backup_failed(written.error().message),
                                      text::current_language())
                         .into_string()
                         .c_str());
    }
    return true;
}

// True when the window is to close in this frame.
bool handle_close(App& app, ui::Tick& frame) {
    // The order matters: a quit already decided needs no question, and a session that is ending
    // must not ask one. Only after these does the user's own close request count.
    if (app.quit_requested) return true;
    if (app.ending) return end_session(app);
    if (!frame.input.viewport.close_requested) return false;
    // A file dialog or running job keeps its place on the screen, and the quit question waits
    // behind it.
    const bool busy = app.shown_dialog && (std::holds_alternative<dialog::FileDialogWait>(*app.shown_dialog) ||
                                    std::holds_alternative<dialog::Working>(*app.shown_dialog));
    if (busy) {
        put_waiting(app, dialog::UnsavedChanges{document_display_name(app), FollowUp{FollowUpKind::Quit, {}}});
        return false;
    }
    if (!is_saved(app)) {
        // Pressing close again while the quit question is shown leaves that question as it is; any
        // other dialog here is replaced by it.
        if (!holds_quit_question(app.shown_dialog))
            app.shown_dialog = dialog::UnsavedChanges{document_display_name(app), FollowUp{FollowUpKind::Quit, {}}};
        return false;
    }
    // A clean close leaves no backup behind.
    if (app.autosave) leave_drawing(*app.autosave);
    return true;
}

void dialog_host(App& app, ui::Tick& frame) {
    std::optional<DialogCommand> command;
    // The choices of an export dialog are copied out before the command runs, since
    // run_dialog_command empties the slot that holds them.
    show_dialog_host(command, frame, app.shown_dialog);
    if (app.shown_dialog)
        if (auto* exporting = std::get_if<dialog::Export>(&*app.shown_dialog))
            app.export_choices = export_choices_of(*exporting);
    if (!command) return;
    run_dialog_command(app, std::move(*command));
    frame.repaint_after(0);
}

}  // namespace

void run_dialog_command(App& app, DialogCommand command) {
    // The slot is emptied before the command runs, so that a dialog opened by the command is not
    // cleared with the old one. A waiting dialog is considered last, after the command has had its
    // chance to fill the slot.
    app.shown_dialog.reset();
    run_command(app, std::move(command));
    move_waiting_up(app);
}

namespace {

// The window as the preferences keep it, in window logical units.
void remember_window(App& app, const ui::FrameInput& input) {
    const ui::Viewport& v = input.viewport;
    // A minimised window tells nothing useful about its size, so the last remembered one stays.
    if (v.minimised.value_or(false)) return;
    if (v.maximised.value_or(false)) {
        // Only the flag changes, which keeps the earlier size and position for when the window is
        // restored.
        SavedWindow saved = app.saved_window.value_or(SavedWindow{1240, 820, std::nullopt, false});
        saved.maximised = true;
        app.saved_window = saved;
        return;
    }
    if (!v.inner) return;
    // Multiplying by the zoom undoes the interface's own scaling: a width of 1000 at zoom 1.25 is
    // kept as 1250. The size comes from the inner rectangle and the position from the outer one.
    SavedWindow saved{v.inner->width * input.zoom, v.inner->height * input.zoom, std::nullopt, false};
    if (v.outer) saved.position = std::make_pair(v.outer->x * input.zoom, v.outer->y * input.zoom);
    app.saved_window = saved;
}

void run_autosave(App& app, ui::Tick& frame) {
    if (!app.autosave || app.quit_requested) return;
    // The tick returns how long it can wait, and the repaint asked for below brings an idle window
    // back in time for the next one. A tick without an error also clears an earlier notice.
    const double delay = autosave_tick(*app.autosave, frame.input.time, app.editor.session, is_clean(app.editor));
    if (app.autosave->error)
        app.backup_notice = text::current_text(text::ShellText::automatic_backup_failed(*app.autosave->error));
    else
        app.backup_notice.reset();
    frame.repaint_after(delay);
}

// Gathers the preferences and saves them one second after their last change.
void keep_preferences(App& app, ui::Tick& frame, bool force) {
    const Preferences gathered = gather_preferences(app, frame.input.viewport.minimised.value_or(false));
    // An idle window draws no frames by itself, so a waiting save asks for one; without it the
    // last change would stay unwritten until the next input.
    if (save_preferences_if_changed(app.preferences_saver, frame.input.time, gathered, force)) frame.repaint_after(1.0);
}

}  // namespace

namespace {

// The glyph window and bubble give way to the windows that take the right
// column or the keyboard.
void close_glyph_floats(App& app) {
    // This runs before the keys and the layout, so a window opened later in the same frame closes
    // the glyph floats in the next one.
    const KeyboardWindows& windows = app.keyboard_windows;
    if (app.fonts.open || app.big_text.open || windows.fonts || windows.big_text || app.workshop.open ||
        app.glyph_editor.new_glyph_open || app.editor.session.filter_preview) {
        app.glyph_window.open = false;
        app.glyph_bubble.open = false;
    }
}

void carry_out_fonts_request(App& app, FontsRequest request) {
    switch (request.kind) {
    case FontsRequest::Kind::None: return;
    case FontsRequest::Kind::PickFontFile: request_file_dialog(app, make_request(FileKind::OpenFont)); return;
    case FontsRequest::Kind::ExportFont: {
        FileRequest save = make_request(FileKind::SaveFont);
        save.font = std::move(request.font);
        save.font_name = std::move(request.name);
        request_file_dialog(app, std::move(save));
        return;
    }
    }
}

// The main layout runs only inside a toolkit frame.
void draw_main_window(App& app, ui::Tick& frame) {
    // Toolkit windows may only be begun between the toolkit's new frame and its end, so without an
    // open frame nothing is drawn. The rest of update_frame still runs.
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope) return;
    std::optional<std::string_view> failure;
    // This is a view into app.backup_notice, which must stay unchanged until the layout has
    // returned.
    if (app.backup_notice) failure = *app.backup_notice;
    const LayoutResult layout = layout_main_window(app, frame, failure);
    // The action runs before the dialog check below, so a dialog it opens hides the reference
    // panel in this same frame.
    if (layout.action) run_action(app, *layout.action, frame.input.time);
    // The reference window hangs under the button the layout has just drawn.
    if (app.shown_dialog) app.view_flags.reference_panel = false;
    carry_out_reference_request(
        app, show_reference_panel(app.reference_panel, app.view_flags.reference_panel, frame, app.editor.session));
    // The screen-picker Action asks through the colour column's request flag.
    if (std::exchange(app.requests.screen_pick, false)) app.colour_column.pick_requested = true;
    // The request flag was cleared as it was read, so one Action starts one pick.
    poll_screen_pick(frame, app.editor.session, app.colour_column);
    if (!app.shown_dialog) show_workshop(app, frame);
    carry_out_fonts_request(app, fonts_window(app.fonts, frame, app));
    big_text_window(app.big_text, frame, app);
    show_filters_window(app.filters, frame, app);
    // The new-glyph window gives way while the fonts window is open.
    if (!app.fonts.open) show_new_glyph_window(app.glyph_editor, frame, app.editor.session);
}

}  // namespace

namespace {

// The drawing's characters, for the interface font: its font's whole
// character map when the font changed, and its layer and tag names.
void report_characters(App& app, ui::Tick& frame) {
    ReportedCharacters& reported = app.reported_characters;
    const core::Document& document = app.editor.session.document;
    const auto report = [&](char32_t c) {
        // ASCII is never reported, and the set lets each other character through once, however
        // many names or fonts contain it.
        if (c >= 0x80 && reported.characters.insert(c).second) frame.output.wanted_characters.push_back(c);
    };
    // Walking the whole character map is costly, so it is done only when the document's font no
    // longer shares its data with the one kept here.
    if (!reported.font || !document.font.shares_with(*reported.font)) {
        reported.font = document.font;
        for (const auto& entry : document.font->characters) report(entry.first);
    }
    const auto report_text = [&](std::string_view text) {
        // Names are looked at every frame, and a pure ASCII name ends after this byte scan without
        // being decoded. The first byte of 0x80 or more, such as those of "é" in UTF-8, has the
        // whole name decoded once.
        for (unsigned char byte : text)
            if (byte >= 0x80) {
                for (char32_t c : text::decode_utf8_lossy(text)) report(c);
                return;
            }
    };
    for (const core::Layer& layer : document.layers) report_text(layer.name);
    for (const core::Tag& tag : document.tags) report_text(tag.name);
}

}  // namespace

// Runs one frame in a fixed order: closing is settled first, then backup, keys, drawing and
// dialogs, and last the results are gathered for the window. Preferences are saved on both ways
// out, after everything that could change them.
void update_frame(App& app, ui::Tick& frame) {
    // The desktop is never inside a web page; matching and labels read this.
    set_keyboard_in_page(false);
    keep_title(app, frame);
    fit_to_monitor(app, frame);
    // The input that came before a termination signal is handled first, so
    // that the work kept holds it.
    const bool signalled = frame.input.viewport.stop_signal && !app.ending;
    if (!signalled && handle_close(app, frame)) {
        frame.output.close = true;
        if (app.backup_failed_at_end) frame.output.exit_code = 1;
        // The save is forced because no later frame will come to write it.
        keep_preferences(app, frame, true);
        return;
    }
    run_autosave(app, frame);
    // The clipboard reader is lent for this frame only: keys, windows and dialogs may use it, and
    // it is set back to null once they are done.
    app.clipboard.read = frame.input.read_clipboard;
    close_glyph_floats(app);
    run_frame_keys(app, frame);
    draw_main_window(app, frame);
    dialog_host(app, frame);
    // Taking the text out of the slot sends each copy to the system clipboard once.
    if (app.clipboard.written) frame.output.clipboard_text = std::exchange(app.clipboard.written, std::nullopt);
    app.clipboard.read = nullptr;
    if (app.web_page_requested) {
        app.web_page_requested = false;
        frame.output.open_links.emplace_back(program_web_page);
    }
    remember_window(app, frame.input);
    report_characters(app, frame);
    if (signalled) {
        app.ending = true;
        // If the user chose to quit in this very frame, that answer stands and no backup is made.
        // Otherwise a write still running keeps the window open, and the next frame is asked for
        // at once.
        if (app.quit_requested || end_session(app)) frame.output.close = true;
        else frame.repaint_after(0);
    }
    // The save is forced when this is the last frame, whether a command asked to quit or the
    // signal ended the session.
    keep_preferences(app, frame, app.quit_requested || frame.output.close);
    if (app.quit_requested) frame.output.close = true;
    if (app.backup_failed_at_end) frame.output.exit_code = 1;
}

}  // namespace quillmere::app
