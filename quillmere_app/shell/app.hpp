#pragma once
// The application object the GUI host calls every frame: the editing state
// of the drawing, the shown and next dialogs, the platform services, and the
// shell's operations shared by the frame update, the command runner and the
// saving by file kind.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/shell/autosave.hpp"
#include "quillmere_app/big_text/big_text.hpp"
#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/layer_panel/filters.hpp"
#include "quillmere_app/fonts/fonts.hpp"
#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/glyphs/glyph_bubble.hpp"
#include "quillmere_app/glyphs/glyph_editor/glyph_editor.hpp"
#include "quillmere_app/glyphs/glyph_window.hpp"
#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/shell/gui_host.hpp"
#include "quillmere_app/layer_panel/layer_panel.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_app/shell/preferences/saver.hpp"
#include "quillmere_app/canvas/reference/window.hpp"
#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_app/main_window/size_bar/size_bar.hpp"
#include "quillmere_app/main_window/tools_panel.hpp"
#include "quillmere_app/workshop/state.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/conversion.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {

// The program's own web page: the only address the program ever opens.
inline constexpr std::string_view program_web_page = "https://quillmere.org/";

// Opens the program's own page with xdg-open, started with an argument
// vector (no shell); any other address is dropped. True when started.
bool open_link(std::string_view address);

// Where the drawing was when last saved.
using SavedMark = core::DrawingState;

struct EditorState {
    core::Session session;
    std::optional<SavedMark> saved;
    std::optional<std::filesystem::path> path;
    std::optional<FileWatch> watch;
    CanvasState view;  // a new drawing starts with a new one
    std::uint64_t number = 0;
};

// ExportChoices: with the export dialog (dialogs/export.hpp).

// The built-in 8 x 8 font and the 80 x 25 drawing a new window starts with.
EditorState initial_editor_state();
// A fresh editor over the document, marked as saved.
EditorState editor_over(core::Document document);

// View flags the actions toggle and the preferences keep.
// (Grid lines and the checkerboard are the canvas's own flags.)
struct ViewFlags {
    bool reference_panel = false;
    bool filters_window = false;
};

struct PanelHeights {
    float timeline = 210;
    float layers = 112;
};

// Requests the actions raise for the next frames.
struct AppRequests {
    bool screen_pick = false;
};

// The windows that hold the keyboard and the clipboard while they are open,
// besides the dialog slot, the workshop, the new-glyph window and a filter
// preview, which the App knows from their own state. A window sets its flag
// when it opens and clears it when it closes; nothing else is needed:
// any_window_open counts it, so the frame's keys no longer reach the drawing
// behind it, playback stops, and the keyboard cursor and the glyph bubble
// are off.
struct KeyboardWindows {
    bool fonts = false;
    bool big_text = false;
};

// The system clipboard as the frame's window offers it: read when a paste
// asks for it, written when the frame ends.
struct ClipboardBridge {
    std::function<std::optional<std::string>()> read;
    std::optional<std::string> written;
};

// What the interface font was asked to show: the drawing's font it last
// reported and every character reported so far.
struct ReportedCharacters {
    std::optional<core::FontHandle> font;
    std::unordered_set<char32_t> characters;
};

struct App {
    EditorState editor;
    CanvasView canvas;
    GlyphCache glyphs;
    // The graphics card's textures; none where no window is open.
    std::unique_ptr<ui::Textures> textures;
    ReportedCharacters reported_characters;
    TimelineState timeline;
    FontsWindow fonts;
    BigTextWindow big_text;
    ViewFlags view_flags;
    ReferencePanel reference_panel;  // open: view_flags.reference_panel
    PanelHeights panel_heights;
    ConvertPreferences convert_settings;
    WorkshopSlot workshop;
    FiltersState filters;  // its remembered values go through the preferences
    PreferencesSaver preferences_saver;
    std::optional<SavedWindow> saved_window;
    std::optional<AutosaveState> autosave;
    AppRequests requests;
    KeyboardWindows keyboard_windows;
    ClipboardBridge clipboard;
    ColorColumnState colour_column;
    GlyphGridState glyph_grid;  // the right-hand column's grid
    GlyphWindowState glyph_window;
    GlyphBubbleState glyph_bubble;
    GlyphEditorState glyph_editor;  // set afresh with each new or opened drawing
    LayerPanelState layer_panel;    // folded on the Layer section at start; never saved
    ToolsPanelState tools_panel;
    SizeBarState size_bar;
    ToolOptionsState tool_options;  // the options bar's
    std::optional<Dialog> shown_dialog;  // on screen
    std::optional<Dialog> next_dialog;   // shown when the shown one closes
    std::vector<Dialog> waiting;  // behind next_dialog, in the order they move up
    std::string window_title;
    std::optional<std::string> backup_notice;
    std::optional<std::string> language_code;
    ExportChoices export_choices;
    std::unique_ptr<PlatformServices> services = std::make_unique<DesktopServices>();
    // The threads whole-frame renders, project reading and writing and the
    // exports split their work over; none runs it all inline. Shared with
    // the jobs that use it, which may outlive the App.
    std::shared_ptr<core::WorkerPool> pool;
    std::optional<ui::Size> last_fitted_size;
    bool quit_requested = false;
    // A termination signal came: the program ends as soon as no file is
    // being written, its unsaved work kept in the recovery backup.
    bool ending = false;
    // Set when that backup failed: the work is lost, and the exit says so.
    bool backup_failed_at_end = false;
    bool picture_for_workshop = false;
    bool web_page_requested = false;
};

App new_app();
App with_preferences(App app, Preferences preferences, std::optional<std::filesystem::path> path);

// What program_main hands to the creator.
struct StartOptions {
    Preferences preferences;
    std::optional<std::filesystem::path> preferences_path;
    text::Language language = text::Language::English;
    std::optional<std::filesystem::path> start_file;
    std::shared_ptr<std::atomic<bool>> started;
};
std::unique_ptr<HostedApp> create_app(const CreationContext& context, StartOptions start);
// The steps of create_app after the window: testable without one.
App start_app(std::unique_ptr<PlatformServices> services, StartOptions start);

bool is_saved(const App& app);
void show_error(App& app, std::string text);
std::string document_display_name(const App& app);
std::string document_display_name(const EditorState& editor);
std::string window_title(const App& app);
// A dialog, or a window that holds the keyboard (KeyboardWindows, the
// new-glyph window, a filter preview), is open.
bool any_window_open(const App& app);

void run_command(App& app, DialogCommand command);
void run_follow_up(App& app, const FollowUp& follow_up);
void ask_unsaved_then(App& app, FollowUp follow_up);
void start_new_session(App& app, EditorState editor);

// "{0}: {1}" of a path and a reason.
std::string file_error_text(const std::filesystem::path& path, std::string_view reason);
// The limit text of a file kind ("{0} exceeds the {1} MiB limit.").
std::string file_too_big_text(text::ShellTextKind file, std::uint64_t limit_mib);

// The preferences in the running App.
App apply_preferences(App app, const Preferences& preferences, std::optional<PreferencesStore> store);
Preferences gather_preferences(const App& app, bool minimised);

// Autosave and recovery of the App: claims a recovery name and offers the
// earlier backups; leaving a clean drawing deletes this instance's file.
void start_recovery(App& app, const io::RecoveryStore& store);
bool is_clean(const EditorState& editor);

// A document identity no session of this process has had.
std::uint64_t take_editor_number();

}  // namespace quillmere::app
