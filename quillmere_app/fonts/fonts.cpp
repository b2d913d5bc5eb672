#include "quillmere_app/fonts/fonts.hpp"

#include <utility>

#include "quillmere_app/app.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {

io::FontImportOptions import_options(const ImportSettings& settings) {
    return io::FontImportOptions{settings.cell_width, settings.cell_height, settings.pixel_height, settings.ink};
}

std::size_t builtin_count(const FontsWindow& window) { return window.builtins ? window.builtins->size() : 0; }

void cancel_font_job(FontsWindow& window) {
    // Dropping a handle raises its stop flag: the worker ends without sending.
    window.convert_job.reset();
    window.load_job.reset();
    window.pending_settings.reset();
    clear_font_job(window);
}

void clear_font_job(FontsWindow& window) {
    std::optional<PendingImport> import = std::exchange(window.import, std::nullopt);
    if (import && window.selected.kind == FontSourceKind::Importing) window.selected = import->return_to;
}

std::string font_error_text(const core::FontError& error) {
    return text::error_text(io::font_error_message(error), text::current_is_french()).into_string();
}

FontsWindow fonts_window_for_new_session(FontsWindow&& old) {
    FontsWindow fresh;
    fresh.entries = std::move(old.entries);
    fresh.folder = std::move(old.folder);
    fresh.memory_only = old.memory_only;
    return fresh;
}

void reload_font_library(App& app) {
    FontsWindow& window = app.fonts;
    core::Session& session = app.editor.session;
    core::cancel_font_trial(session);
    CanvasState& view = app.editor.view;
    const core::FontHandle& own = core::drawing_font(session);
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
    cancel_font_job(window);
    window.last_outline.reset();
    window.rename.reset();
    window.delete_confirm.reset();
    if (window.memory_only) return;
    if (app.textures)
        for (LibraryEntry& entry : window.entries) release_glyph_cache(entry.preview, *app.textures);
    window.entries.clear();
    if (!window.folder) return;
    LibraryRead read = read_font_library(*window.folder);
    window.entries = std::move(read.entries);
    window.message = std::move(read.message);
}

}  // namespace quillmere::app
