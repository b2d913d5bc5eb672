#pragma once
// The project file: a drawing as text in format versions 1 to 8, written in
// the lowest version that holds it and read at once or in bounded steps.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/project/cel_records.hpp"
#include "quillmere_io/project/referenceblock.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

inline constexpr std::uint32_t newest_project_version = 8;

// The limit of the browser build, which alone names the desktop's limit.
inline constexpr std::uint64_t browser_cell_limit = 20'000'000;

ErrorMessage document_error_message(const core::DocumentError& error);

enum class ProjectStage : std::uint8_t { Start, Glyphs, Cels, Reference, Finished };

struct ProjectReadState {
    ProjectStage stage = ProjectStage::Start;
    std::uint32_t version = 0;
    core::LoadedParts parts;
    FontInProgress font;
    CelProgress cels;
    std::optional<ReferenceProgress> reference;
    // Raised while the picture is decoded; the caller clears it before each step.
    std::uint64_t extra_work = 0;
};

// One step: the Document, none when not finished, or the error. Stops at
// the first stop point whose line starts at or past the byte limit.
// The cel rows are read over the pool when there is one, with the same
// result as without.
std::expected<std::optional<core::Document>, FormatError> read_project_text(ProjectReadState& state,
                                                                            TextLines& lines,
                                                                            std::size_t byte_limit,
                                                                            core::WorkerPool* pool = nullptr);

// The lowest version that holds the drawing.
std::uint32_t choose_project_version(const core::Document& document);

// The project text in the lowest version that holds the drawing. Values the
// reader would refuse (out of range, of the wrong type, keys out of order or
// past the frames) are brought into line first, so the text always reads back.
// The cels are formatted over the pool when there is one, into the same bytes.
std::string write_project_text(const core::Document& document, core::WorkerPool* pool = nullptr);

std::expected<core::Document, FormatError> open_project_bytes(std::string_view text,
                                                             core::WorkerPool* pool = nullptr);

// The refusal that reading the whole file would give on its first line, as
// far as its first bytes already settle it; none when they pass or may still
// pass. `whole` says that no bytes follow them. So a file that is no project
// is refused without being read.
std::optional<FormatError> project_start_refusal(std::string_view start, bool whole);

struct ProjectOpenJob {
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const TextArrival> arrival;  // while the text is still coming
    TextLines lines;
    ProjectReadState state;
    std::uint32_t steps_done = 0;
    std::uint32_t steps_in_all = 0;
    core::WorkerPool* pool = nullptr;  // must outlive the job
    std::shared_ptr<core::WorkerPool> pool_owner;  // keeps the pool alive when set
};

// With `arrival`, the text is parsed as it comes: each line once it is in place.
ProjectOpenJob new_project_open_job(std::shared_ptr<const std::string> text, core::WorkerPool* pool = nullptr,
                                    std::shared_ptr<const TextArrival> arrival = nullptr);

struct ProjectStep {
    std::optional<core::Document> document;  // none while not finished
    std::uint64_t work = 0;
};

// One step of about 512 KiB of text (or a batch of picture rows).
std::expected<ProjectStep, FormatError> open_project_job(ProjectOpenJob& job);

// The job never looks again at the text before this offset: its owner may
// let that part go.
std::size_t project_text_done(const ProjectOpenJob& job);

}  // namespace quillmere::io
