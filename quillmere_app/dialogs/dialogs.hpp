#pragma once
// The modal dialogs: the open or waiting `Dialog` with its payload, the
// `DialogCommand` it hands back, and the dialog host that shows slot 1 each
// frame. A dialog edits only its own payload; everything else happens in the
// application when it runs the command.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_app/dialogs/export.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/shortcuts/shortcut_editor.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/session/conversion.hpp"
#include "quillmere_io/image_import.hpp"
#include "quillmere_io/picture.hpp"
#include "quillmere_text/dialog_text.hpp"

namespace quillmere::convert {
struct GridLists;
}

namespace quillmere::app {

struct App;

// What a finished job sends.
struct OpenedProject {
    core::Document document;
    std::optional<std::filesystem::path> path;
    std::optional<FileWatch> watch;
};
using PngJobResult = std::expected<std::shared_ptr<const std::string>, std::string>;
using OpenJobResult = std::expected<OpenedProject, std::string>;
struct ImportedPicture {
    io::Picture picture;
    bool reduced = false;
    std::vector<io::PictureFrame> frames;  // every frame, for the workshop
    std::shared_ptr<convert::GridLists> lists;  // the workshop's, made ready during the decoding; or none
};
using PictureJobResult = std::expected<ImportedPicture, std::string>;
// A file a job wrote; for a saved project, what the file on disk is now.
struct WrittenFile {
    std::filesystem::path path;
    std::optional<FileWatch> watch;
};
using WriteJobResult = std::expected<WrittenFile, std::string>;

// What a finished save marks: the drawing it was copied from, its change
// counters at the copy, and what runs once the file is written.
struct SaveOrigin {
    std::uint64_t editor = 0;
    core::DrawingState mark;
    std::optional<FollowUp> follow_up;
};

// A job advanced on the UI thread: each step reports its cost or finishes.
template <class Result>
struct InPlaceStep {
    std::uint64_t cost = 0;
    std::optional<Result> outcome;
};
template <class Result>
struct InPlaceJob {
    std::function<InPlaceStep<Result>()> step;
    std::function<Progress()> progress;
    std::uint64_t budget = 1;  // cost one frame may spend
};

// Where a job's work happens: in place, on a worker (a WorkHandle, which
// keeps the last progress once it ended), or finished in place.
using JobRunner = std::variant<WorkHandle<PngJobResult>, WorkHandle<OpenJobResult>, WorkHandle<PictureJobResult>,
                               WorkHandle<WriteJobResult>,
                               InPlaceJob<PngJobResult>, InPlaceJob<OpenJobResult>, InPlaceJob<PictureJobResult>,
                               Progress>;


struct BrowserBackupEntry {
    std::string key;
    std::uint64_t value = 0;
};

namespace dialog {
struct Settings { std::uint8_t duration_unit = 0; };
struct NewDocument { std::uint32_t columns = 80, rows = 25; };
using Export = ExportDialog;
struct UnsavedChanges { std::string name; FollowUp follow_up; };
struct SaveDrawing { std::string name; std::optional<FollowUp> follow_up; bool focus_once = true; };
struct Error { std::string text; };
struct Message { std::string text; };
struct PasteImage {};
struct RecoverWork { std::vector<std::filesystem::path> backups; };  // the most recent last
struct DiscardBackups { std::vector<std::filesystem::path> backups; };
struct FileChanged { std::string file_name; std::optional<FollowUp> follow_up; };
struct ReplaceFile { std::filesystem::path path; FileRequest request; };
struct HelpMenu { std::uint64_t menu_state = 0; bool just_opened = true; };
struct SelectionMenu { std::uint64_t menu_state = 0; float x = 0, y = 0; bool just_opened = true; };
struct WhatsNew {};
struct About {};
struct Shortcuts {
    std::string search;
    bool focus_search = true;
    bool mouse_page = false;
};
struct CustomizeShortcuts {
    ShortcutEditorState state;
};
// Without a channel the answer counts as none, as when its sender is gone.
struct FileDialogWait {
    FileRequest request;
    std::shared_ptr<Receiver<FileAnswer>> answers;
};
// Saving and the last write of an export cannot be cancelled half-way.
enum class JobKind : std::uint8_t { PngExport, ProjectOpen, PictureImport, ProjectSave, FileWrite };
constexpr bool is_write_job(JobKind kind) { return kind == JobKind::ProjectSave || kind == JobKind::FileWrite; }
struct Working {
    JobKind kind = JobKind::ProjectOpen;
    std::optional<std::filesystem::path> target;  // PNG export
    std::string file_name;                        // empty for a pasted picture
    PictureDestination destination = PictureDestination::Reference;
    JobRunner handle = Progress{};
    // Picture import: the frame in which the dialog was first fully shown.
    bool shown = false;
    int shown_frame = 0;
    std::optional<SaveOrigin> save{};  // a project save
    // A write that ends within a moment shows no dialog: until then the
    // dialog is there, holding the window, but not seen.
    std::chrono::steady_clock::time_point unseen_until{};
};
struct BrowserBackups {
    std::vector<BrowserBackupEntry> backups;  // the most recent last
    bool confirming = false;
};
}  // namespace dialog

using Dialog = std::variant<dialog::Settings, dialog::NewDocument, dialog::Export, dialog::UnsavedChanges,
                            dialog::SaveDrawing, dialog::Error, dialog::Message, dialog::PasteImage,
                            dialog::RecoverWork, dialog::DiscardBackups, dialog::FileChanged, dialog::ReplaceFile,
                            dialog::HelpMenu, dialog::SelectionMenu, dialog::WhatsNew, dialog::About,
                            dialog::Shortcuts, dialog::CustomizeShortcuts, dialog::FileDialogWait, dialog::Working,
                            dialog::BrowserBackups>;
static_assert(std::variant_size_v<Dialog> == 21);

namespace command {
struct Close {};                                                      // 0
struct SetLanguage { std::uint8_t language = 0; };                    // 1
struct OpenShortcuts {};                                              // 2
struct OpenCustomizeShortcuts {};                                     // 3
struct SetDurationUnit { std::uint8_t unit = 0; };                    // 4
struct RunAction { std::uint8_t action = 0; };                        // 5
struct CreateDocument { std::uint32_t columns = 80, rows = 25; };     // 6
struct ExportPng { std::uint32_t scale = 1; };                        // 7
struct ExportGif { std::shared_ptr<const std::string> bytes; };       // 8
struct ExportText { std::shared_ptr<const std::string> text; };       // 9
struct SaveThenContinue { FollowUp follow_up; };                      // 10
struct DownloadDrawing { std::optional<FollowUp> follow_up; std::string name; };  // 11
struct ContinueWithoutSaving { FollowUp follow_up; };                 // 12
struct RecoverBackup { std::filesystem::path path; };                 // 13
struct AskDiscardBackups { std::vector<std::filesystem::path> backups; };      // 14
struct ConfirmDiscardBackups { std::vector<std::filesystem::path> backups; };  // 15
struct BackToRecovery { std::vector<std::filesystem::path> backups; };         // 16
struct OverwriteFile { std::optional<FollowUp> follow_up; };          // 17
struct SaveAsThenContinue { std::optional<FollowUp> follow_up; };     // 18
struct ConfirmReplace { FileRequest request; std::filesystem::path path; };  // 19
struct PngReady { std::shared_ptr<const std::string> bytes; std::optional<std::filesystem::path> path; std::string file_name; };  // 20
struct ShowError { std::string text; };                               // 21
struct FileDialogDone { FileRequest request; FileAnswer path; };      // 22
struct ProjectOpened { OpenedProject opened; };                       // 23
struct RecoverBrowserBackup { std::string key; };                     // 24
struct DiscardBrowserBackups { std::vector<std::string> keys; };      // 25
struct ReferencePictureReady { io::Picture picture; bool reduced = false; };  // 26
struct WorkshopPictureReady {
    std::vector<io::PictureFrame> frames;
    std::optional<std::filesystem::path> source;
    std::shared_ptr<convert::GridLists> lists;  // for the conversion's first sampling, or none
};  // 27
struct FileWritten { WrittenFile written; std::optional<SaveOrigin> save; };  // 28

// Earlier names the shell's code still uses.
using Closed = Close;
using Language = SetLanguage;
using OpenShortcutSheet = OpenShortcuts;
using OpenShortcutEditor = OpenCustomizeShortcuts;
using DurationUnit = SetDurationUnit;
using NewDrawing = CreateDocument;
using SaveInBrowser = DownloadDrawing;
using DiscardThenContinue = ContinueWithoutSaving;
using RecoverBackups = RecoverBackup;
using DiscardBackupList = ConfirmDiscardBackups;
using BackToRecover = BackToRecovery;
using ReplaceChangedFile = OverwriteFile;
using SaveChangedFileAs = SaveAsThenContinue;
using ReplaceConfirmed = ConfirmReplace;
using PngExported = PngReady;
using JobFailed = ShowError;
using FileDialogAnswer = FileDialogDone;
using OpenBrowserBackup = RecoverBrowserBackup;
using ForgetBrowserBackups = DiscardBrowserBackups;
using ReferencePicture = ReferencePictureReady;
using WorkshopPicture = WorkshopPictureReady;
}  // namespace command

// The variant's index is the command's kind byte.
using DialogCommand =
    std::variant<command::Close, command::SetLanguage, command::OpenShortcuts, command::OpenCustomizeShortcuts,
                 command::SetDurationUnit, command::RunAction, command::CreateDocument, command::ExportPng,
                 command::ExportGif, command::ExportText, command::SaveThenContinue, command::DownloadDrawing,
                 command::ContinueWithoutSaving, command::RecoverBackup, command::AskDiscardBackups,
                 command::ConfirmDiscardBackups, command::BackToRecovery, command::OverwriteFile,
                 command::SaveAsThenContinue, command::ConfirmReplace, command::PngReady, command::ShowError,
                 command::FileDialogDone, command::ProjectOpened, command::RecoverBrowserBackup,
                 command::DiscardBrowserBackups, command::ReferencePictureReady, command::WorkshopPictureReady,
                 command::FileWritten>;
static_assert(std::variant_size_v<DialogCommand> == 29);
inline constexpr std::uint8_t no_command = 255;
inline std::uint8_t command_kind(const DialogCommand& c) { return static_cast<std::uint8_t>(c.index()); }
inline std::uint8_t command_kind(const std::optional<DialogCommand>& c) { return c ? command_kind(*c) : no_command; }
inline std::uint8_t dialog_kind(const Dialog& d) { return static_cast<std::uint8_t>(d.index()); }

// ---- The window, its buttons and rows -----------------------------------------

enum class DialogButton : std::uint8_t {
    Create = 0,
    Cancel = 1,
    SaveChanges = 2,
    DiscardChanges = 3,
    Ok = 4,
    Recover = 5,
    DiscardBackups = 6,
    Later = 7,
    Back = 8,
    Replace = 9,
    SaveAs = 10,
    Close = 11,
};
inline constexpr std::size_t dialog_button_count = 12;

// The key a button's hover text names.
enum class KeyHint : std::uint8_t { None, Enter, Escape };

std::string dialog_button_label(DialogButton button);
text::DialogTextKind dialog_button_description(DialogButton button);
KeyHint dialog_button_key(DialogButton button);
bool answers_enter(DialogButton button);
// "label: description (key)" in the current language.
std::string dialog_button_hint(std::string_view label, text::DialogTextKind description, KeyHint key);

// The kinds drawn 460 points wide.
bool is_narrow_dialog(const Dialog& dialog);

// One push button; true in the frame it is clicked.
bool dialog_button(std::string_view label, text::DialogTextKind description, KeyHint key, bool enabled);
// A row of buttons in list order: the one clicked, else the first of the
// first three that answers Enter when Enter came with no widget focused.
std::optional<DialogButton> dialog_buttons(const ui::Tick& frame, std::initializer_list<DialogButton> buttons);
// A label and a drag-and-type number field held within 1..maximum.
void dialog_number_row(std::string_view label, std::uint32_t& value, std::uint32_t maximum);
// A title line in the heading style.
void dialog_heading(std::string_view text);
// A label: wrapped at the fixed width of a narrow dialog, else as wide as
// its text, so that the window takes the text's width.
void dialog_label(std::string_view text, bool narrow);
void dialog_weak_label(std::string_view text, bool narrow);

// The heights the browser-backups dialog reserves for its two forms.
float stacked_text_height(const std::vector<std::string>& texts, float wrap_width);
struct BackupTexts {
    std::string title;
    std::vector<std::string> lines;
};
BackupTexts browser_backup_texts(std::size_t count, bool question);

// ---- The host -------------------------------------------------------------------

// Draws the open dialog by its kind and stores the command chosen this
// frame (none when nothing was chosen).
void dialog_body(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame);
// The export dialog's arm: tabs, the selected tab and the Export and Cancel row.
std::optional<DialogCommand> export_dialog_body(ui::Tick& frame, ExportDialog& dialog);
// What Export gives on the selected tab; none while it has nothing to write.
std::optional<DialogCommand> export_command(const ExportDialog& dialog);
// The what's new and about arms; Close when their button is clicked.
std::optional<DialogCommand> whats_new_dialog(const ui::Tick& frame);
std::optional<DialogCommand> about_dialog(ui::Tick& frame);

// The contents of the "dialog" modal: the body in a vertical area.
void dialog_window_contents(bool narrow, std::optional<DialogCommand>& command, Dialog& dialog, ui::Tick& frame);
// What a close request of the modal gives for the kind: none, back to the
// recovery question, or close.
std::optional<DialogCommand> close_request_command(const Dialog& dialog);

// Shows slot 1 (a menu, or the "dialog" modal) and writes the frame's command.
// Without a toolkit context nothing is drawn, but the waiting and working
// dialogs still poll, so that a job's answer is never held up.
void show_dialog_host(std::optional<DialogCommand>& command, ui::Tick& frame, std::optional<Dialog>& shown_dialog);

// "{0}: {1}" of the picture's file name and the error, or the error alone
// for a pasted picture.
std::string picture_failure_text(std::string_view file_name, std::string_view error);

// ---- The two slots ------------------------------------------------------------------

// Puts a dialog behind the open one. A waiting error or quit question is
// never dropped: errors queue in the order they came, and the quit question
// stays last, so the user reads every error before the program may quit.
void put_waiting(App& app, Dialog dialog);
// After a command left slot 1 empty: the first waiting dialog moves up.
void move_waiting_up(App& app);

}  // namespace quillmere::app
