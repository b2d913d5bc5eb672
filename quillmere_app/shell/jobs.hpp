#pragma once
// Background jobs of the shell: reading and parsing a project, decoding a picture.
#include "quillmere_app/shell/app.hpp"

namespace quillmere::app {

void spawn_open_job(App& app, std::string name, std::string bytes, std::filesystem::path path, FileWatch watch);
// Reads the project file on a worker (a regular file within the limit), then parses it there.
void spawn_path_open_job(App& app, const std::filesystem::path& path);
void spawn_picture_import_job(App& app, std::string name, std::shared_ptr<const std::string> bytes,
                              PictureDestination destination);
// For the workshop every frame of an animated picture is decoded.
void spawn_picture_import_job(App& app, std::string name, PictureSource source, PictureDestination destination);

}  // namespace quillmere::app
