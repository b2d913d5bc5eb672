#pragma once
// Background jobs of the shell: reading and parsing a project, decoding a
// picture, saving a project and writing an export.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_io/image_import.hpp"
#include "quillmere_io/project/project.hpp"

namespace quillmere::app {

// The source of a picture import: taken once by its decoding step.
struct PictureFileBytes {
    std::shared_ptr<const std::string> bytes;
};
struct PicturePixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
struct PictureSource {
    std::variant<std::monostate, PictureFileBytes, PicturePixels> source;
    bool all_frames = false;
    std::uint32_t stage = 0;  // 1 once decoded
    std::shared_ptr<core::WorkerPool> pool;  // shares the decoding out; may be none
    // For the workshop: the samples of the drawing's conversion, whose lists
    // are made ready over the pool while the picture is decoded; 0 for none.
    std::uint64_t lists_for = 0;
};
using DecodedPicture = std::variant<io::FittedPicture, std::vector<io::PictureFrame>>;
// One step of the picture import: the source decoded, or its error; a
// second call finds the source taken.
io::PictureResult<DecodedPicture> decode_picture_source(PictureSource& source);
// The import's one step: the source decoded, with the workshop's lists made
// ready beside it when it asks for them and the pool has threads to spare.
StepResult<PictureJobResult> step_picture_import(PictureSource& source);

// The hash of a text made on a pool thread, and how far it has come.
struct TextHash {
    std::atomic<std::size_t> hashed{0};
    std::uint64_t value = 0;  // once the task has ended
};

// A project read from its path on the worker. With a pool of threads, the
// file is read and hashed for the changed-on-disk check in pieces while the
// parse reads the pieces that came; otherwise (and again whole when the file
// changed size while it was read) the file first, then its text, hashed
// while it is parsed. The text of a large file is let go as it is parsed
// and hashed.
struct PathOpenJob {
    std::filesystem::path path;
    std::optional<io::ProjectOpenJob> parse;
    std::optional<FileInPieces> reading;
    bool read_whole = false;  // the file is read before it is parsed
    FileWatch watch;
    Progress progress{0, 1};
    std::shared_ptr<core::WorkerPool> pool;  // kept alive for the parse
    std::shared_ptr<core::WorkerTask> hashing;
    std::shared_ptr<TextHash> hash;
    std::size_t released = 0;  // the text before is given back to the system
    // Texts from this size on are let go, this much at a time at least.
    std::size_t release_from = std::size_t{32} << 20;
    std::size_t release_step = std::size_t{8} << 20;
    // How far the reading goes past the text the parse still reads.
    std::size_t read_ahead = std::size_t{32} << 20;
};
// One step: the file read, then the parse's steps; the opened project at the end.
StepResult<OpenJobResult> step_path_open(PathOpenJob& job);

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
