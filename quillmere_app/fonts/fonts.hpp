#pragma once
// The fonts window: the fonts the drawing could use (its own, the built-in
// bitmap fonts, the user's library and a font being imported), the trial
// of the selected one on the drawing, and the library's file work. This is
// its state inside the App, the control of its background jobs, and its
// per-frame operation.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/fonts/library.hpp"
#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/import_font/import_font.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::core {
struct Session;
}

namespace quillmere::app {

struct App;
struct EditorState;

enum class FontSourceKind : std::uint8_t { Document = 0, BuiltIn = 1, Importing = 2, Library = 3 };

// A row of the font list; the index counts for BuiltIn and Library only.
struct FontSource {
    FontSourceKind kind = FontSourceKind::Document;
    std::uint64_t index = 0;
    friend bool operator==(const FontSource& a, const FontSource& b) {
        if (a.kind != b.kind) return false;
        return (a.kind != FontSourceKind::BuiltIn && a.kind != FontSourceKind::Library) || a.index == b.index;
    }
};

// The options of an outline-font conversion.
struct ImportSettings {
    std::uint32_t cell_width = 8;
    std::uint32_t cell_height = 16;
    float pixel_height = 14.0f;
    std::uint8_t ink = 128;
    friend bool operator==(const ImportSettings&, const ImportSettings&) = default;
};
io::FontImportOptions import_options(const ImportSettings& settings);

struct PendingSettings {
    ImportSettings settings;
    double changed_at = 0;  // the input clock, seconds
};

// The font file being brought in.
struct PendingImport {
    FontSource return_to;
    std::string name;
    std::string path;
    io::FontFileBytes bytes;  // outline fonts only
    ImportSettings settings;
};

// The outline font last converted into a library entry, kept for converting again.
struct OutlineSource {
    std::string path;
    std::optional<std::string> message;
    io::FontFileBytes bytes;
    std::size_t entry = 0;
    ImportSettings applied;
    ImportSettings requested;
};

struct RenameState {
    std::string text;
    std::size_t entry = 0;
    bool focused = false;
};

using FontLoadResult = std::variant<core::FontHandle, text::FormatError>;
using FontConvertResult = std::variant<core::FontHandle, io::FontImportError>;

struct FontLoadJob {
    WorkHandle<FontLoadResult> work;
};
struct FontConvertJob {
    WorkHandle<FontConvertResult> work;
    ImportSettings settings;
};

// The canvas as it was when the window opened.
struct OpenedView {
    ui::Point pan;
    float zoom = 1;
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
};

// What the window asks of the application.
struct FontsRequest {
    enum class Kind : std::uint8_t { None, PickFontFile, ExportFont } kind = Kind::None;
    std::string name;
    core::FontHandle font;
};

struct FontsWindow {
    std::optional<PendingSettings> pending_settings;
    std::optional<std::size_t> delete_confirm;
    FontSource selected;
    std::optional<PendingImport> import;
    std::vector<GlyphCache> builtin_previews;
    std::vector<LibraryEntry> entries;
    std::optional<std::string> message;
    std::optional<OutlineSource> last_outline;
    std::optional<RenameState> rename;
    std::optional<std::filesystem::path> folder;
    std::optional<FontLoadJob> load_job;
    std::optional<FontConvertJob> convert_job;
    std::optional<OpenedView> opened_view;
    GlyphCache drawing_preview;
    const std::vector<io::BuiltinFont>* builtins = nullptr;  // the shared list, once opened
    std::optional<core::FontHandle> font;
    std::optional<core::FontHandle> tried;
    ImportSettings edit_settings;
    std::optional<ui::Rect> area;
    bool open = false;
    bool scroll_to_selected = false;
    bool memory_only = false;
};

// The built-in fonts the window lists: none until it first opens.
std::size_t builtin_count(const FontsWindow& window);

// Stops and forgets every job, the waiting settings edit and the import.
void cancel_font_job(FontsWindow& window);
// Forgets the import; its row's selection goes back where it was.
void clear_font_job(FontsWindow& window);

// A font error of a trial in the current language.
std::string font_error_text(const core::FontError& error);

// The window after a new drawing session: the library stays, all else is new.
FontsWindow fonts_window_for_new_session(FontsWindow&& old);

// Opens the window: the trial ends, the view is remembered, the library is read.
void reload_font_library(App& app);

// The window's frame; what it asks of the application.
FontsRequest fonts_window(FontsWindow& window, ui::Tick& frame, App& app);

}  // namespace quillmere::app
