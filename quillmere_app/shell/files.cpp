/*
 * Carries the file commands from the user's request to the work that reads or writes. A request
 * goes from save_current or request_file_dialog to save_dialog_result, which completes the chosen
 * path, and on to save_by_kind, which picks the action. Where an answer has to be awaited, the
 * request is parked in app.shown_dialog with what is needed to go on. Projects, exports and
 * pictures are handed to jobs, while a font is written on the spot. Exports and fonts pass
 * is_current_file before anything is written, so they can't replace a project.
 */
#include "quillmere_app/fonts/import.hpp"
#include "quillmere_app/shell/files.hpp"

#include <atomic>
#include <format>
#include <thread>

#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/export/export.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/status_text.hpp"

namespace quillmere::app {
namespace {

using text::ShellText;
using text::ShellTextKind;

void set_remembered_folder(App& app, const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    // A bare file name has no parent; the folder stored earlier then stays.
    if (!parent.empty()) app.services->set_stored_text(parent.string());
}

bool name_has_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // The search starts at the second character, so ".hidden" has no extension, while "a." counts
    // as having one.
    return name.size() > 1 && name.find('.', 1) != std::string::npos;
}

}  // namespace

// Before anything is saved or exported: what is written is what the user sees.
void settle_for_save(core::Session& session) {
    core::settle_interaction(session);
    core::set_floating_down(session);
    core::commit_palette_edit(session);
    core::end_font_trial(session);
}

// Saves straight to the known path unless a dialog is forced, no path is known yet, or the watch
// reports that the file has changed on disk. Each of these branches carries the follow-up along,
// so it isn't lost while the user is being asked.
void save_current(App& app, bool force_dialog, std::optional<FollowUp> follow_up) {
    settle_for_save(app.editor.session);
    FileRequest request = make_request(FileKind::SaveProject);
    request.follow_up = std::move(follow_up);
    if (app.editor.path && !force_dialog) {
        const auto path = *app.editor.path;
        if (app.editor.watch && file_changed_on_disk(*app.editor.watch, path)) {
            app.shown_dialog = dialog::FileChanged{file_name_text(path), request.follow_up};
            return;
        }
        save_project_to(app, path, std::move(request.follow_up));
        return;
    }
    request_file_dialog(app, std::move(request));
}

void request_file_dialog(App& app, FileRequest request) {
    std::optional<std::string> name;
    switch (request.kind) {
    case FileKind::SaveProject: case FileKind::SavePng: case FileKind::SaveGif: case FileKind::SaveText:
        name = document_display_name(app);
        break;
    case FileKind::SaveFont: name = request.font_name; break;
    default: break;
    }
    // With an answers object the request waits in the shown dialog and this call returns. Without
    // one the path is picked right here and goes directly to save_dialog_result. The name is
    // passed as a copy because the second way needs it again.
    if (auto answers = app.services->begin_file_request(FileDialogAsk{request.kind, name})) {
        app.shown_dialog = dialog::FileDialogWait{std::move(request), std::move(answers)};
        return;
    }
    auto chosen = pick_by_kind(*app.services, request.kind, name);
    save_dialog_result(app, std::move(request), std::move(chosen));
}

void save_dialog_result(App& app, FileRequest request, std::optional<std::filesystem::path> path) {
    if (!path) {
        // No path can mean that the user cancelled or that no dialog could be shown; the services
        // tell the two apart, and a cancel stays silent.
        if (app.services->file_dialog_failed(request, path)) show_error(app, text::current_text(ShellTextKind::NoFileDialog));
        return;
    }
    set_remembered_folder(app, *path);
    if (!is_save_kind(request.kind)) {
        save_by_kind(app, std::move(request), *path);
        return;
    }
    std::filesystem::path final_path = *path;
    bool appended = false;
    // Whatever extension the user typed is kept, even one that doesn't fit the kind; just a name
    // without one is completed.
    if (!name_has_extension(final_path)) {
        final_path += ".";
        final_path += std::string(kind_extension(request.kind));
        appended = true;
    }
    // For an export or a font aimed at a project file the replace question is skipped, because
    // save_by_kind refuses that path anyway.
    const bool project_file = request.kind != FileKind::SaveProject && is_current_file(app, final_path);
    std::error_code error;
    // The dialog was answered with the shorter name, so it can't have asked about the completed
    // one. If the existence test itself fails, it counts as no file and the save goes on.
    if (appended && std::filesystem::exists(final_path, error) && !project_file) {
        app.shown_dialog = dialog::ReplaceFile{final_path, std::move(request)};
        return;
    }
    save_by_kind(app, std::move(request), final_path);
}

void save_by_kind(App& app, FileRequest request, const std::filesystem::path& path) {
    switch (request.kind) {
    case FileKind::OpenProject: open_project_path(app, path); return;
    case FileKind::SaveProject: save_project_to(app, path, std::move(request.follow_up)); return;
    case FileKind::SavePng:
        // Tested before the export starts, so no rendering is spent on a target that will be
        // refused.
        if (is_current_file(app, path)) {
            show_error(app, file_error_text(path, text::current_text(ShellTextKind::RefusingToOverwriteProject)));
            return;
        }
        spawn_png_export(app, request.scale, path);
        return;
    case FileKind::SaveGif: case FileKind::SaveText:
        // Without bytes an empty string is written, which keeps WriteSource from holding two null
        // pointers. The test against project files is made in write_export_bytes.
        write_export_bytes(app, path, request.bytes ? request.bytes : std::make_shared<const std::string>());
        return;
    case FileKind::OpenFont:
        // A file picked while the window was closed is dropped.
        if (app.fonts.open) import_font_from_path(app.fonts, path);
        return;
    case FileKind::SaveFont: {
        // Font failures are put in the font window's message instead of an error dialog.
        if (is_current_file(app, path)) {
            app.fonts.message = text::current_text(ShellTextKind::RefusingToOverwriteProjectWithFont);
            return;
        }
        if (!request.font) return;
        std::string out = "quillface 1\n";
        io::write_font_block(out, *request.font);
        auto written = io::write_file_safely(path, out);
        if (!written) app.fonts.message = file_error_text(path, written.error().message);
        return;
    }
    case FileKind::OpenPicture: {
        // 64 << 20 is 67,108,864 bytes, that is 64 MiB. The 64 in the error text below repeats
        // this limit, so change both together.
        auto bytes = read_file_limited(path, 64ull << 20);
        if (!bytes) {
            show_error(app, file_error_text(path, bytes.error().too_big
                                                      ? file_too_big_text(ShellTextKind::ImageFile, 64)
                                                      : bytes.error().reason));
            return;
        }
        // The bytes are moved into a shared constant string, so the job can hold them without a
        // second copy of the picture.
        spawn_picture_import_job(app, path.filename().string(),
                                 std::make_shared<const std::string>(std::move(*bytes)), request.destination);
        return;
    }
    }
}

void save_project_to(App& app, const std::filesystem::path& path, std::optional<FollowUp> follow_up) {
    core::Session& session = app.editor.session;
    // Needed even though save_current has settled already: after a dialog this is reached through
    // save_by_kind. It must come before the counters and the copy are taken, so that both describe
    // the same drawing.
    settle_for_save(session);
    // The counters of the drawing as copied: later edits stay unsaved.
    SaveOrigin origin{app.editor.number, core::drawing_state(session), std::move(follow_up)};
    auto copy = std::make_shared<const core::Document>(core::document_to_save(session));
    // WriteSource holds either a document or finished bytes. The origin ties the write to this
    // editor and its counters; exports pass none.
    spawn_write_job(app, path, WriteSource{std::move(copy), nullptr}, std::move(origin));
}

void write_export_bytes(App& app, const std::filesystem::path& path, std::shared_ptr<const std::string> bytes) {
    if (is_current_file(app, path)) {
        show_error(app, file_error_text(path, text::current_text(ShellTextKind::RefusingToOverwriteProject)));
        return;
    }
    spawn_write_job(app, path, WriteSource{nullptr, std::move(bytes)}, std::nullopt);
}

bool is_current_file(const App& app, const std::filesystem::path& path) {
    if (app.editor.path) {
        std::error_code a, b;
        // Both paths are resolved, so a link or a relative spelling of the open file is
        // recognised. Resolving fails for a file that doesn't exist yet, and the name then
        // decides.
        auto own = std::filesystem::canonical(*app.editor.path, a);
        auto given = std::filesystem::canonical(path, b);
        if (!a && !b && own == given) return true;
    }
    // Wider than the open file: any path that looks like a project counts, which protects other
    // drawings from exports too.
    return is_project_path(path);
}

void open_project_path(App& app, const std::filesystem::path& path) {
    // Also done in save_dialog_result; repeated here for a path that didn't come from a dialog.
    set_remembered_folder(app, path);
    // Read and parsed on a worker: a slow disk never holds the window.
    spawn_path_open_job(app, path);
}

// Settles and copies the drawing, then renders the copy step by step in a job. If the export or
// its job can't start, an error is shown and no working dialog appears.
void spawn_png_export(App& app, std::uint32_t scale, std::optional<std::filesystem::path> target) {
    settle_for_save(app.editor.session);
    auto copy = std::make_shared<const core::Document>(core::document_to_save(app.editor.session));
    auto started = io::start_png_export(std::move(copy), app.editor.session.current_frame, scale, app.pool.get());
    if (!started) {
        show_error(app, text::current_text(io::to_error_message(started.error())));
        return;
    }
    // The job holds the pool for as long as it renders.
    auto step = [pool = app.pool](io::PngExportJob& job) -> StepResult<PngJobResult> {
        // Each call does one step. An error or the finished bytes end the job with a result, while
        // no value means that more steps remain.
        auto outcome = io::step_png_export(job);
        if (!outcome)
            return PngJobResult(std::unexpected(
                text::current_text(io::to_error_message(outcome.error()))));
        auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*outcome);
        if (!bytes) return std::nullopt;
        return PngJobResult(std::make_shared<const std::string>(bytes->begin(), bytes->end()));
    };
    auto count = [](const io::PngExportJob& job) { return Progress{job.steps_done, job.steps_total}; };
    auto handle = spawn_job<PngJobResult>(std::move(*started), step, count);
    if (!handle) {
        show_error(app, text::current_text(ShellText::export_start_failed(handle.error())));
        return;
    }
    dialog::Working working;
    working.kind = dialog::JobKind::PngExport;
    working.target = std::move(target);
    // Read from working.target because target has just been moved from. Without a target the name
    // stays empty.
    working.file_name = working.target ? file_name_text(*working.target) : std::string();
    working.handle = std::move(*handle);
    // The dialog takes over the handle, so the running job is reached through app.shown_dialog
    // from here on.
    app.shown_dialog = std::move(working);
}

}  // namespace quillmere::app
