#pragma once
// The file commands: saving, opening and exporting by file kind.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

// Before a save or an export: the running gesture settled into at most one
// undo step, the floating paste set down, the palette edit committed, a
// font trial ended.
void settle_for_save(core::Session& session);

// Saving, opening and exporting by file kind.
// Saving runs on a worker; the follow-up runs once the file is written.
void save_current(App& app, bool force_dialog, std::optional<FollowUp> follow_up);
void request_file_dialog(App& app, FileRequest request);
void save_dialog_result(App& app, FileRequest request, std::optional<std::filesystem::path> path);
void save_by_kind(App& app, FileRequest request, const std::filesystem::path& path);
void open_project_path(App& app, const std::filesystem::path& path);
void spawn_png_export(App& app, std::uint32_t scale, std::optional<std::filesystem::path> target);
// Saves a copy of the drawing as it is now, on a worker.
void save_project_to(App& app, const std::filesystem::path& path, std::optional<FollowUp> follow_up);
// Writes an export's bytes on a worker; never over a project file.
void write_export_bytes(App& app, const std::filesystem::path& path, std::shared_ptr<const std::string> bytes);
bool is_current_file(const App& app, const std::filesystem::path& path);

}  // namespace quillmere::app
