/*
 * Models the open dialog and its answer as two variants of plain structs. The shell fills a
 * Dialog, dialog_body may change it in place from frame to frame, and a DialogCommand comes back
 * once there is something to do. Work that was interrupted travels along as a FollowUp or
 * FileRequest, so the answer itself says what to continue with. Background work sits in a Working
 * dialog as a handle, and poll_working turns its result into a command. The order of the command
 * alternatives matters, because their index serves as a number.
 */
#pragma once
// The dialogs as far as the shell makes and reads them, and the command a
// dialog hands back. The dialog host that draws them belongs to the dialogs
// module, not built yet: until then `dialog_body` is a plain default (a
// message with a button; the question about unsaved changes with its three
// answers; the working dialog polling its job).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/platform.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/work.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_io/picture.hpp"

namespace quillmere::app {

// What a finished job sends.
struct OpenedProject {
    core::Document document;
    // Optional, so whoever takes over the document must handle a project that has no file path.
    std::optional<std::filesystem::path> path;
    std::optional<FileWatch> watch;
};
using PngJobResult = std::expected<std::shared_ptr<const std::string>, std::string>;
using OpenJobResult = std::expected<OpenedProject, std::string>;
// The reduced flag is handed on by the ReferencePicture command; WorkshopPicture has no such field
// and carries an optional source path instead.
struct ImportedPicture {
    io::Picture picture;
    bool reduced = false;
};
using PictureJobResult = std::expected<ImportedPicture, std::string>;

namespace dialog {
struct Settings { std::uint8_t duration_unit = 0; };
// The default size is repeated in command::NewDrawing, so change both together.
struct NewDocument { std::uint32_t columns = 80, rows = 25; };
// One dialog leads to three commands. ExportPng carries just the scale, while ExportGif and
// ExportText carry finished data.
struct Export { std::uint8_t format = 0; std::uint32_t scale = 4; bool loop = true; };
struct UnsavedChanges { std::string name; FollowUp follow_up; };
// Without a follow_up this is a plain save with nothing to continue. UnsavedChanges, by contrast,
// must have one, since it interrupts another step.
struct SaveDrawing { std::string name; std::optional<FollowUp> follow_up; bool flag = false; };
struct Error { std::string text; };
struct Message { std::string text; };
struct PasteImage {};
// The list goes along to the discard question and back through AskDiscardBackups and
// BackToRecover, so moving between the two dialogs does not lose it.
struct RecoverWork { std::vector<std::filesystem::path> backups; };
struct DiscardBackups { std::vector<std::filesystem::path> backups; };
struct FileChanged { std::string file_name; FileRequest request; };
// Both fields return in ReplaceConfirmed, but in the other order, which matters when the structs
// are filled by position.
struct ReplaceFile { std::filesystem::path path; FileRequest request; };
// Starts true in a newly made value, which tells a menu's first frame from the later ones;
// SelectionMenu does the same.
struct HelpMenu { bool just_opened = true; };
struct SelectionMenu { float x = 0, y = 0; bool just_opened = true; };
struct WhatsNew {};
struct About {};
struct Shortcuts {};
struct CustomizeShortcuts {};
// Holds the request while the file dialog is open; FileDialogAnswer pairs the same type with the
// path.
struct FileDialogWait { FileRequest request; };
// Listed in the same order as the handle alternatives in Working.
enum class JobKind : std::uint8_t { PngExport, ProjectOpen, PictureImport };
struct Working {
    // Nothing in the type ties this to the alternative held in handle, so set both together:
    // PngExport goes with PngJobResult, ProjectOpen with OpenJobResult and PictureImport with
    // PictureJobResult.
    JobKind kind = JobKind::ProjectOpen;
    std::optional<std::filesystem::path> target;  // PNG export
    std::string file_name;
    PictureDestination destination = PictureDestination::Reference;
    std::variant<WorkHandle<PngJobResult>, WorkHandle<OpenJobResult>, WorkHandle<PictureJobResult>> handle;
};
struct BrowserBackups { std::vector<std::string> names; };
}  // namespace dialog

using Dialog = std::variant<dialog::Settings, dialog::NewDocument, dialog::Export, dialog::UnsavedChanges,
                            dialog::SaveDrawing, dialog::Error, dialog::Message, dialog::PasteImage,
                            dialog::RecoverWork, dialog::DiscardBackups, dialog::FileChanged, dialog::ReplaceFile,
                            dialog::HelpMenu, dialog::SelectionMenu, dialog::WhatsNew, dialog::About,
                            dialog::Shortcuts, dialog::CustomizeShortcuts, dialog::FileDialogWait, dialog::Working,
                            dialog::BrowserBackups>;

namespace command {
// Being first, it is also what a default-made DialogCommand holds.
struct Closed {};                                                     // 0
struct Language { std::uint8_t language = 0; };                       // 1
struct OpenShortcutSheet {};                                          // 2
struct OpenShortcutEditor {};                                         // 3
struct DurationUnit { std::uint8_t unit = 0; };                       // 4
struct RunAction { std::uint16_t action = 0; };                       // 5
struct NewDrawing { std::uint32_t columns = 80, rows = 25; };         // 6
struct ExportPng { std::uint32_t scale = 1; };                        // 7
// The bytes are shared and constant, so passing the command around does not copy a large export.
struct ExportGif { std::shared_ptr<const std::string> bytes; };       // 8
struct ExportText { std::shared_ptr<const std::string> text; };       // 9
struct SaveThenContinue { FollowUp follow_up; };                      // 10
// The optional follow_up matches the one in dialog::SaveDrawing, so a plain save is possible here
// as well.
struct SaveInBrowser { std::string name; std::optional<FollowUp> follow_up; };  // 11
struct DiscardThenContinue { FollowUp follow_up; };                   // 12
struct RecoverBackups { std::vector<std::filesystem::path> backups; };  // 13
struct AskDiscardBackups { std::vector<std::filesystem::path> backups; };  // 14
struct DiscardBackupList { std::vector<std::filesystem::path> backups; };  // 15
struct BackToRecover { std::vector<std::filesystem::path> backups; };  // 16
// This and SaveChangedFileAs may come without a follow_up, so test it before continuing.
struct ReplaceChangedFile { std::optional<FollowUp> follow_up; };     // 17
struct SaveChangedFileAs { std::optional<FollowUp> follow_up; };      // 18
struct ReplaceConfirmed { FileRequest request; std::filesystem::path path; };  // 19
struct PngExported { std::shared_ptr<const std::string> bytes; std::optional<std::filesystem::path> path; std::string file_name; };  // 20
// The three job results all use a string as their error type, which fits this text unchanged.
struct JobFailed { std::string text; };                               // 21
// The path can be empty, so the reader must test it before using the request.
struct FileDialogAnswer { FileRequest request; std::optional<std::filesystem::path> path; };  // 22
struct ProjectOpened { OpenedProject opened; };                       // 23
struct OpenBrowserBackup { std::string name; };                       // 24
struct ForgetBrowserBackups { std::vector<std::string> names; };      // 25
struct ReferencePicture { io::Picture picture; bool reduced = false; };  // 26
struct WorkshopPicture { io::Picture picture; std::optional<std::filesystem::path> source; };  // 27
}  // namespace command

// The variant's index is the command's kind byte.
using DialogCommand =
    std::variant<command::Closed, command::Language, command::OpenShortcutSheet, command::OpenShortcutEditor,
                 command::DurationUnit, command::RunAction, command::NewDrawing, command::ExportPng,
                 command::ExportGif, command::ExportText, command::SaveThenContinue, command::SaveInBrowser,
                 command::DiscardThenContinue, command::RecoverBackups, command::AskDiscardBackups,
                 command::DiscardBackupList, command::BackToRecover, command::ReplaceChangedFile,
                 command::SaveChangedFileAs, command::ReplaceConfirmed, command::PngExported, command::JobFailed,
                 command::FileDialogAnswer, command::ProjectOpened, command::OpenBrowserBackup,
                 command::ForgetBrowserBackups, command::ReferencePicture, command::WorkshopPicture>;
// RunAction, for example, gives 5. Inserting or moving an alternative renumbers those after it, so
// new commands belong at the end, with the numbers beside the structs kept in step. The byte has
// room for far more than the present last index, 27.
inline std::uint8_t command_kind(const DialogCommand& c) { return static_cast<std::uint8_t>(c.index()); }

// The working dialog's job, polled: a command once it answered, Closed when
// it ended without one.
std::optional<DialogCommand> poll_working(dialog::Working& working, ui::Frame* frame);

// Draws the open dialog and gives the command chosen, if any.
std::optional<DialogCommand> dialog_body(Dialog& dialog, ui::Frame& frame);

}  // namespace quillmere::app
