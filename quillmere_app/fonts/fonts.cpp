/*
 * Drives the fonts window and its background jobs. reload_font_library opens the window and notes
 * the canvas view, and close_fonts_window brings that view back or asks for a new fit. In between,
 * fonts_window takes in finished jobs, starts a conversion once the settings have rested, handles
 * keys and draws the body. The chosen font is in window.font and the one on trial in window.tried;
 * when they differ at the end of a frame, the chosen one is tried on the drawing. selected,
 * rename, delete_confirm and last_outline refer to entries by index, so replacing the list means
 * resetting them.
 */
#include "quillmere_app/fonts/fonts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <format>
#include <utility>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/fonts/body.hpp"
#include "quillmere_app/fonts/import.hpp"
#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

io::FontImportOptions import_options(const ImportSettings& settings) {
    return io::FontImportOptions{settings.cell_width, settings.cell_height, settings.pixel_height, settings.ink};
}

// builtins is null until reload_font_library has set it, which counts as no built-in fonts.
std::size_t builtin_count(const FontsWindow& window) { return window.builtins ? window.builtins->size() : 0; }

void cancel_font_job(FontsWindow& window) {
    // Dropping a handle raises its stop flag: the worker ends without sending.
    window.convert_job.reset();
    window.load_job.reset();
    // Settings still waiting must go too, or settle_pending_settings could start a conversion
    // again after the cancel.
    window.pending_settings.reset();
    clear_font_job(window);
}

void clear_font_job(FontsWindow& window) {
    std::optional<PendingImport> import = std::exchange(window.import, std::nullopt);
    // The selection goes back to where it was before the import only if it is still on the
    // import's row; a font the user has chosen since then is kept.
    if (import && window.selected.kind == FontSourceKind::Importing) window.selected = import->return_to;
}

std::string font_error_text(const core::FontError& error) {
    return text::current_text(io::font_error_message(error));
}

FontsWindow fonts_window_for_new_session(FontsWindow&& old) {
    // Only the library carries over to the new session. Jobs, selection, trial, rename and
    // messages belong to the old one and start from their defaults.
    FontsWindow fresh;
    fresh.entries = std::move(old.entries);
    fresh.folder = std::move(old.folder);
    fresh.memory_only = old.memory_only;
    return fresh;
}

void reload_font_library(App& app) {
    FontsWindow& window = app.fonts;
    core::Session& session = app.editor.session;
    // Ended first, so that the font read below is the drawing's own and not one left from an
    // earlier trial.
    core::cancel_font_trial(session);
    CanvasState& view = app.editor.view;
    const core::FontHandle& own = core::drawing_font(session);
    // Recorded before the bound and the fit request below can alter the view. The cell size is
    // kept with it because pan and zoom are restored only for a font of the same size.
    window.opened_view = OpenedView{view.pan, view.zoom, own->cell_width, own->cell_height};
    if (window.area)
        view.right_bound = window.area->min.x;
    else
        view.right_bound.reset();
    view.fit_request = true;
    window.open = true;
    window.font = own;
    window.tried = own;
    window.selected = FontSource{};
    window.scroll_to_selected = false;
    window.builtins = &io::builtin_fonts();
    window.message.reset();
    // The selection has been reset above, so dropping an unfinished import does not send it back
    // to an index of the list about to be reread.
    cancel_font_job(window);
    window.last_outline.reset();
    window.rename.reset();
    window.delete_confirm.reset();
    // A library held only in memory has nothing to reread, so its entries and previews stay.
    if (window.memory_only) return;
    // Previews give back their textures before the entries holding them are cleared.
    if (app.textures)
        for (LibraryEntry& entry : window.entries) release_glyph_cache(entry.preview, *app.textures);
    window.entries.clear();
    if (!window.folder) return;
    LibraryRead read = read_font_library(*window.folder);
    window.entries = std::move(read.entries);
    window.message = std::move(read.message);
}

namespace {

constexpr float window_inset = 18;
// Settings must stay unchanged this long before a conversion starts, so a run of quick edits leads
// to one conversion.
constexpr double settings_rest_seconds = 0.5;

bool no_keyboard_focus(const ui::Tick& frame) {
    // All three must be clear before the window's arrows and F2 act: focus recorded for the frame,
    // ImGui wanting text input, and a focused ImGui item.
    return !frame.input.focus_recorded && !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemFocused();
}

bool popup_open() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId); }

// Plain presses of the key, consumed.
int take_presses(ui::Tick& frame, ui::Key key) {
    int count = 0;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        const auto* event = std::get_if<ui::KeyEvent>(&frame.input.events[i]);
        // Releases, other keys, presses with a modifier and events already consumed are left for
        // others.
        if (!event || !event->pressed || event->key != key || event->modifiers.any() || frame.is_consumed(i)) continue;
        frame.consume(i);
        // Counting lets several presses within one frame each have their effect.
        ++count;
    }
    return count;
}

// A converted font goes over its entry's file only while that file is the
// one last read or written; another file there is kept and the font gets a
// new name beside it.
std::optional<std::string> write_back(FontsWindow& window, LibraryEntry& entry, const core::FontHandle& font) {
    // The caller has checked that the entry has a file and the window a folder.
    const std::filesystem::path file = *entry.file;
    const std::optional<FileStamp> stamp = file_stamp(file);
    // A file that has disappeared is not created again; the caller gets a message instead.
    if (!stamp) return text::current_text(text::FontTextKind::NoLongerInLibrary);
    if (entry.stamp && *stamp == *entry.stamp) {
        if (auto written = io::write_file_safely(file, io::write_font_text(*font), io::FileAccess::Private); !written) return written.error().message;
        // The write changes the file, so its stamp is taken anew. With the old one kept, the next
        // conversion would take the entry's own file for a foreign one.
        entry.stamp = file_stamp(file);
        return std::nullopt;
    }
    // Also taken when the entry has no stamp, as nothing then shows that the file is the one last
    // read. The entry moves on to the new file, and the caller notices a changed name and sorts.
    auto written = write_font_file(*window.folder, entry.name, *font);
    if (!written) return written.error();
    entry.name = written->name;
    entry.file = written->file;
    entry.stamp = written->stamp;
    return std::nullopt;
}

void poll_load_job(FontsWindow& window, ui::Tick& frame) {
    if (!window.load_job) return;
    auto poll = window.load_job->work.poll(&frame);
    if (poll.state == decltype(poll)::State::Running) return;
    // The job can go before its message is read, since poll already holds the message.
    window.load_job.reset();
    if (!poll.message) {
        clear_font_job(window);
        window.message = text::current_text(text::FontTextKind::FileNotReadToEnd);
    } else if (auto* font = std::get_if<core::FontHandle>(&*poll.message)) {
        // window.import is left as it is here, unlike in the failing branches, because
        // save_font_to_library takes over from this point.
        save_font_to_library(window, std::move(*font));
    } else {
        clear_font_job(window);
        window.message = text::format_error_text(std::get<text::FormatError>(*poll.message));
    }
}

void poll_convert_job(FontsWindow& window, ui::Tick& frame) {
    if (!window.convert_job) return;
    auto poll = window.convert_job->work.poll(&frame);
    if (poll.state == decltype(poll)::State::Running) return;
    // Copied out before the reset destroys the job, as they are recorded below as the applied
    // ones.
    const ImportSettings settings = window.convert_job->settings;
    window.convert_job.reset();
    if (!poll.message) {
        clear_font_job(window);
        window.message = text::current_text(text::FontTextKind::ConversionUnfinished);
        return;
    }
    if (auto* error = std::get_if<io::FontImportError>(&*poll.message)) {
        clear_font_job(window);
        window.message = io::font_import_error_text(*error);
        return;
    }
    core::FontHandle font = std::get<core::FontHandle>(std::move(*poll.message));
    // While an import is open, the result is a new font for the library. Otherwise it replaces the
    // font of the entry that last_outline points to.
    if (window.import) {
        save_font_to_library(window, std::move(font));
        return;
    }
    if (!window.last_outline) return;
    OutlineSource& outline = *window.last_outline;
    // Recorded so that settle_pending_settings can tell when the settings return to what the entry
    // already has.
    outline.applied = settings;
    if (outline.entry >= window.entries.size()) text::fail("the converted font's entry is in the list");
    LibraryEntry& entry = window.entries[outline.entry];
    const std::string name_before = entry.name;
    if (entry.file && window.folder) {
        // A failed write does not stop the new font from being used in memory below. The text is
        // also kept in the outline, so settle_message can show it again after a rename or
        // deletion.
        if (auto failure = write_back(window, entry, font)) {
            const std::string text = std::format("{}: {}", window.folder->string(), *failure);
            window.message = text;
            outline.message = text;
        }
    }
    entry.font = font;
    // Changing window.font makes it differ from tried, which leads fonts_window to try the
    // converted font. If another font is selected, that one stays on trial.
    if (window.selected == FontSource{FontSourceKind::Library, outline.entry}) window.font = std::move(font);
    // Written under a new name beside another program's file: the list keeps its order.
    if (entry.name != name_before) sort_font_library(window);
}

void settle_pending_settings(FontsWindow& window, double now) {
    // With a change at 10.0 s, a frame at 10.3 s returns here and one at 10.5 s goes on.
    if (!window.pending_settings || now - window.pending_settings->changed_at < settings_rest_seconds) return;
    const ImportSettings settings = window.pending_settings->settings;
    window.pending_settings.reset();
    if (!window.last_outline) return;
    // A conversion already running with these very settings is left to finish.
    if (window.convert_job && window.convert_job->settings == settings) return;
    // Dropped before the comparison with applied, so going back to the applied settings also stops
    // a conversion that is now out of date.
    window.convert_job.reset();
    window.last_outline->requested = settings;
    if (settings == window.last_outline->applied) return;
    if (auto failed = spawn_font_conversion(window, window.last_outline->bytes, settings)) window.message = std::move(*failed);
}

void keep_previews_in_step(FontsWindow& window, ui::Textures* textures) {
    const std::size_t n = builtin_count(window);
    // Surplus previews are taken off one at a time to release their textures; the resize below
    // then only has to add empty ones.
    while (window.builtin_previews.size() > n) {
        if (textures) release_glyph_cache(window.builtin_previews.back(), *textures);
        window.builtin_previews.pop_back();
    }
    window.builtin_previews.resize(n);
}

void move_by_arrows(FontsWindow& window, ui::Tick& frame, const core::Session& session) {
    if (!no_keyboard_focus(frame) || popup_open()) return;
    // Both keys are counted before the comparison, so the presses are consumed even when they
    // cancel each other out.
    const int downs = take_presses(frame, ui::Key::Down);
    const int ups = take_presses(frame, ui::Key::Up);
    if (downs == ups) return;
    // Rows the arrows can reach, in order: the document's font, the built-in ones, a running
    // import, then the library. Entries that aren't loaded are stepped over.
    std::vector<FontSource> rows{FontSource{}};
    for (std::size_t i = 0; i < builtin_count(window); ++i) rows.push_back({FontSourceKind::BuiltIn, i});
    if (window.import) rows.push_back({FontSourceKind::Importing, 0});
    for (std::size_t i = 0; i < window.entries.size(); ++i)
        if (window.entries[i].loaded()) rows.push_back({FontSourceKind::Library, i});
    // Stays at the first row if the selection is not among the rows, for instance when its entry
    // isn't loaded.
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == window.selected) at = i;
    const auto last = static_cast<std::int64_t>(rows.size()) - 1;
    // Signed numbers let the sum fall below zero before it is clamped: from row 1, three presses
    // up give -2 and end at row 0.
    const auto next = std::clamp<std::int64_t>(static_cast<std::int64_t>(at) + downs - ups, 0, last);
    select_font(window, rows[static_cast<std::size_t>(next)], session);
    window.scroll_to_selected = true;
}

void rename_by_key(FontsWindow& window, ui::Tick& frame) {
    // F2 is consumed only when a rename can start; otherwise it is left in the frame's events.
    if (window.rename || !no_keyboard_focus(frame) || window.selected.kind != FontSourceKind::Library) return;
    if (take_presses(frame, ui::Key::F2) == 0) return;
    if (window.selected.index >= window.entries.size()) text::fail("the selected entry is in the list");
    window.delete_confirm.reset();
    window.rename = RenameState{window.entries[window.selected.index].name, window.selected.index, false};
}

void close_fonts_window(FontsWindow& window, App& app, bool kept) {
    core::Session& session = app.editor.session;
    // Must come before the document's font is read below, since the cell size that counts is that
    // of the font the drawing is left with. A kept trial was already settled by apply_font_trial.
    if (!kept) core::end_font_trial(session);
    CanvasState& view = app.editor.view;
    view.right_bound.reset();
    const std::optional<OpenedView> opened = std::exchange(window.opened_view, std::nullopt);
    const core::Font& font = *session.document.font;
    // The noted pan and zoom suit only the cell size they were taken with. Opened at 8 by 16 and
    // closed at 8 by 16, the view comes back; closed at 10 by 20, the canvas is fitted anew.
    if (opened && opened->cell_width == font.cell_width && opened->cell_height == font.cell_height) {
        view.pan = opened->pan;
        view.zoom = opened->zoom;
        view.fit_request = false;
    } else {
        view.fit_request = true;
    }
    window.open = false;
    window.tried.reset();
    cancel_font_job(window);
    window.last_outline.reset();
    window.rename.reset();
    window.delete_confirm.reset();
}

bool same_font(const core::FontHandle& a, const core::FontHandle& b) {
    // Fonts with equal contents count as the same even under different handles, which spares a new
    // trial.
    return a.shares_with(b) || (a && b && core::font_eq(*a, *b));
}

}  // namespace

FontsRequest fonts_window(FontsWindow& window, ui::Tick& frame, App& app) {
    if (!window.area || !window.open) return {};
    const ui::Rect area = *window.area;
    // The body gets the area less this inset on each axis, so a smaller area would leave it no
    // room.
    if (std::min(area.width(), area.height()) <= window_inset) return {};
    core::Session& session = app.editor.session;
    if (!session.font_trial) {
        // The trial may have ended outside this window. Forgetting tried makes the chosen font be
        // tried again further down.
        core::cancel_font_trial(session);
        window.tried.reset();
    }
    const double now = frame.input.time;
    // A text field that had the keys as the frame began keeps its Escape.
    const bool typing = frame.input.focus_live || ImGui::GetIO().WantTextInput;
    // Results are taken in before keys and drawing, so the list shows them in this frame. Settings
    // come after the conversion, to be compared with what it has just applied.
    poll_load_job(window, frame);
    poll_convert_job(window, frame);
    settle_pending_settings(window, now);
    keep_previews_in_step(window, app.textures.get());
    move_by_arrows(window, frame, session);
    rename_by_key(window, frame);

    FontsRequest slot;
    BodyOutcome outcome;
    ImGui::SetNextWindowPos(ImVec2(area.min.x, area.min.y));
    ImGui::SetNextWindowSize(ImVec2(area.width() - 2, area.height() - 2));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    const bool shown = ImGui::Begin("fonts", nullptr,
                                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    // Begin has already taken these two values, so they are popped here and don't reach the
    // widgets inside.
    ImGui::PopStyleVar(2);
    if (shown) {
        // Above the main window, but never above a pop-up of its own or a dialog.
        if (!popup_open()) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        const GlyphPass pass{app.textures.get(), static_cast<std::uint64_t>(ImGui::GetFrameCount())};
        outcome = fonts_window_body(area.width() - window_inset, area.height() - window_inset, window, app.editor, slot,
                                    now, frame, pass);
    }
    ImGui::End();
    // Set again each frame, because the window's area may have changed since the last one.
    app.editor.view.right_bound = area.min.x;

    bool closing = outcome.kept || outcome.closed;
    // take_presses stands last in the condition, so Escape is consumed only when this window will
    // act on it. It answers an open deletion question first, and another press closes the window.
    if (!closing && !typing && !popup_open() && take_presses(frame, ui::Key::Escape) > 0) {
        if (window.delete_confirm)
            window.delete_confirm.reset();
        else
            closing = true;
    }
    if (!closing) {
        if (window.font && (!window.tried || !same_font(*window.font, *window.tried))) {
            const core::Font& shown_font = *session.document.font;
            // Copied by value before try_font, which may replace the document's font that
            // shown_font refers to.
            const std::uint32_t w = shown_font.cell_width, h = shown_font.cell_height;
            if (auto tried = core::try_font(session, *window.font); tried) {
                window.tried = window.font;
                const core::Font& after = *session.document.font;
                if (after.cell_width != w || after.cell_height != h) app.editor.view.fit_request = true;
                // The canvas was drawn before the font came: the next frame shows it.
                frame.repaint_after(0);
            } else {
                window.message = font_error_text(tried.error());
            }
        }
        // Without this no frame might come when the settings have rested: changed at 10.0 s and
        // drawn at 10.2 s, the next one is asked for in 0.3 s.
        if (window.pending_settings)
            frame.repaint_after(std::max(0.0, window.pending_settings->changed_at + settings_rest_seconds - now));
    } else {
        close_fonts_window(window, app, outcome.kept);
    }
    return slot;
}

}  // namespace quillmere::app
