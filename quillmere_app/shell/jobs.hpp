#pragma once
// Background jobs of the shell: reading and parsing a project, decoding a
// picture, saving a project and writing an export.
#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

void spawn_open_job(App& app, std::string name, std::string bytes, std::filesystem::path path, FileWatch watch);
// Reads the project file on a worker (a regular file within the limit), then parses it there.
void spawn_path_open_job(App& app, const std::filesystem::path& path);

// What a write job writes: a project formatted from its copy on the worker,
// or bytes made already.
struct WriteSource {
    std::shared_ptr<const core::Document> project;
    std::shared_ptr<const std::string> bytes;
};
// Writes the file safely on a worker behind a Working dialog that is seen
// only when the write takes longer than a moment; a project save marks the
// drawing saved, as it was at the copy, when the write succeeded.
void spawn_write_job(App& app, const std::filesystem::path& path, WriteSource source,
                     std::optional<SaveOrigin> save);
// How long a write runs before its dialog is seen.
inline constexpr std::chrono::milliseconds unseen_write = std::chrono::milliseconds(300);
void spawn_picture_import_job(App& app, std::string name, std::shared_ptr<const std::string> bytes,
                              PictureDestination destination);
// For the workshop every frame of an animated picture is decoded.
void spawn_picture_import_job(App& app, std::string name, PictureSource source, PictureDestination destination);

}  // namespace quillmere::app
