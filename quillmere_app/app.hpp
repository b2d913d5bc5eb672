#pragma once
// The application object the GUI host calls every frame: the editing state
// of the drawing, the two dialog slots, the platform services, and the
// shell's operations shared by the frame update, the command runner and the
// saving by file kind.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "quillmere_app/dialogs.hpp"
#include "quillmere_app/gui_host.hpp"
#include "quillmere_app/platform.hpp"
#include "quillmere_app/preferences.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {

// The program's own web page: the only address the program ever opens.
inline constexpr std::string_view program_web_page = "https://quillmere.org/";

// Opens the program's own page with xdg-open, started with an argument
// vector (no shell); any other address is dropped. True when started.
bool open_link(std::string_view address);

struct SavedMark {
    std::uint64_t state_id = 0;
    std::uint64_t colour_additions = 0;
    friend bool operator==(const SavedMark&, const SavedMark&) = default;
};

struct CanvasView {
    float pan_x = 0, pan_y = 0;
    float zoom = 1.0f;
};

struct EditorState {
    core::Session session;
    std::optional<SavedMark> saved;
    std::optional<std::filesystem::path> path;
    std::optional<FileWatch> watch;
    CanvasView view;
    std::uint64_t number = 0;
};

struct ExportChoices {
    std::uint8_t format = 0;  // PNG
    std::uint32_t scale = 4;
    bool loop = true;
};

// The built-in 8 x 8 font and the 80 x 25 drawing a new window starts with.
EditorState initial_editor_state();
// A saved mark taken from the session as it is.
SavedMark mark_of(const core::Session& session);

struct App {
    EditorState editor;
    std::uint8_t duration_unit = 0;  // the timeline's frame-duration unit
    std::optional<std::filesystem::path> fonts_folder;
    std::optional<std::string> fonts_message;
    Preferences preferences;
    std::optional<std::filesystem::path> preferences_path;
    std::optional<SavedWindow> saved_window;
    std::optional<std::filesystem::path> recovery_folder;
    std::optional<Dialog> slot1;
    std::optional<Dialog> slot2;
    std::string window_title;
    std::optional<std::string> backup_notice;
    std::optional<std::string> language_code;
    ExportChoices export_choices;
    std::unique_ptr<PlatformServices> services = std::make_unique<DesktopServices>();
    std::optional<ui::Size> last_fitted_size;
    bool quit_requested = false;
    bool picture_for_workshop = false;
    bool web_page_requested = false;
};

App new_app();
App with_preferences(App app, Preferences preferences, std::optional<std::filesystem::path> path);

// What program_main hands to the creator.
struct StartOptions {
    Preferences preferences;
    std::optional<std::filesystem::path> preferences_path;
    bool french = false;
    std::optional<std::filesystem::path> start_file;
    std::shared_ptr<std::atomic<bool>> started;
};
std::unique_ptr<HostedApp> create_app(const CreationContext& context, StartOptions start);
// The steps of create_app after the window: testable without one.
App start_app(std::unique_ptr<PlatformServices> services, StartOptions start);

bool is_saved(const App& app);
void show_error(App& app, std::string text);
std::string document_display_name(const App& app);
std::string window_title(const App& app);
bool any_window_open(const App& app);

void update_frame(App& app, ui::Frame& frame);
void run_command(App& app, DialogCommand command);
// What the dialog host does with a dialog's command: slot 1 emptied, the
// command run, then the waiting dialog moves up.
void run_dialog_command(App& app, DialogCommand command);
void run_follow_up(App& app, const FollowUp& follow_up);
void ask_unsaved_then(App& app, FollowUp follow_up);
void start_new_session(App& app, EditorState editor);

// Saving, opening and exporting by file kind.
bool save_current(App& app, bool force_dialog, std::optional<FollowUp> follow_up);
void request_file_dialog(App& app, FileRequest request);
void save_dialog_result(App& app, FileRequest request, std::optional<std::filesystem::path> path);
void save_by_kind(App& app, FileRequest request, const std::filesystem::path& path);
void open_project_path(App& app, const std::filesystem::path& path);
void open_start_file(App& app, const std::filesystem::path& path);
void spawn_png_export(App& app, std::uint32_t scale, std::optional<std::filesystem::path> target);
std::expected<void, std::string> save_project_to(App& app, const std::filesystem::path& path);
std::expected<void, std::string> write_export_bytes(App& app, const std::filesystem::path& path,
                                                    std::string_view bytes);
bool is_current_file(const App& app, const std::filesystem::path& path);
void spawn_open_job(App& app, std::string name, std::string bytes, std::filesystem::path path, FileWatch watch);
void spawn_picture_import_job(App& app, std::string name, std::shared_ptr<const std::string> bytes,
                              PictureDestination destination);
std::expected<EditorState, std::string> open_editor_from_path(const std::filesystem::path& path);

// "{0}: {1}" of a path and a reason.
std::string file_error_text(const std::filesystem::path& path, std::string_view reason);
// The limit text of a file kind ("{0} exceeds the {1} MiB limit.").
std::string file_too_big_text(text::ShellTextKind file, std::uint64_t limit_mib);

}  // namespace quillmere::app
