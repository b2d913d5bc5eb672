// The two job starters of the shell: opening a project and importing a picture.
#include <format>

#include "quillmere_app/app.hpp"
#include "quillmere_io/image_import.hpp"
#include "quillmere_io/project.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {
namespace {

using text::ShellText;

std::string shell(const ShellText& id) { return text::shell_text(id, text::current_is_french()).into_string(); }

struct PictureJob {
    std::shared_ptr<const std::string> bytes;  // taken by the one decode step
    Progress progress{0, 1};
};

}  // namespace

// Runs the first open step on the calling thread. Only a project that this step neither finishes
// nor rejects is handed to a job, which goes on from the state already reached.
void spawn_open_job(App& app, std::string name, std::string bytes, std::filesystem::path path, FileWatch watch) {
    // Read before bytes is moved into the shared string, since a moved-from string has no
    // dependable size.
    const std::uint64_t size = bytes.size();
    io::ProjectOpenJob job = io::new_project_open_job(std::make_shared<const std::string>(std::move(bytes)));
    // Counts blocks of 524,288 bytes, rounded up: 1,200,000 bytes give (1,200,000 + 524,287) /
    // 524,288 = 3. Empty input still counts as one step, so the total is never 0.
    const std::uint64_t steps = std::max<std::uint64_t>(1, (size + 524'287) / 524'288);
    job.steps_in_all = static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, 0xFFFF'FFFF));
    // Small projects open in this first step, with no thread and no dialog.
    auto first = io::open_project_job(job);
    if (!first) {
        show_error(app, std::format("{}: {}", name, text::format_error_text(first.error())));
        return;
    }
    if (first->document) {
        run_command(app, command::ProjectOpened{OpenedProject{std::move(*first->document), path, watch}});
        return;
    }
    // Name, path and watch are captured by copy, because the step can run after this function has
    // returned. A step with neither a document nor an error returns nullopt: there is no result
    // yet.
    auto step = [name, path, watch](io::ProjectOpenJob& state) -> StepResult<OpenJobResult> {
        auto outcome = io::open_project_job(state);
        if (!outcome) return OpenJobResult(std::unexpected(std::format("{}: {}", name, text::format_error_text(outcome.error()))));
        if (!outcome->document) return std::nullopt;
        return OpenJobResult(OpenedProject{std::move(*outcome->document), path, watch});
    };
    auto count = [](const io::ProjectOpenJob& state) {
        // The total was worked out from the byte count. Should the steps done pass it, the total
        // grows with them, so 5 done of an expected 4 reads as 5 of 5.
        return Progress{state.steps_done, std::max(state.steps_done, state.steps_in_all)};
    };
    auto handle = spawn_job<OpenJobResult>(std::move(job), step, count);
    if (!handle) {
        show_error(app, shell(ShellText::read_start_failed(name, handle.error())));
        return;
    }
    dialog::Working working{dialog::JobKind::ProjectOpen, std::nullopt, name, PictureDestination::Reference,
                            std::move(*handle)};
    app.slot1 = std::move(working);
}

void spawn_picture_import_job(App& app, std::string name, std::shared_ptr<const std::string> bytes,
                              PictureDestination destination) {
    // Decoding is a single call, so progress goes straight from 0 of 1 to 1 of 1. The bytes are
    // moved out of the job first, which drops its share of them when the step returns; a null
    // pointer gives an error with an empty text.
    auto step = [](PictureJob& job) -> StepResult<PictureJobResult> {
        auto bytes = std::move(job.bytes);
        job.bytes.reset();
        job.progress = Progress{1, 1};
        if (!bytes) return PictureJobResult(std::unexpected(std::string()));
        auto decoded = io::read_picture(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        if (!decoded) return PictureJobResult(std::unexpected(io::picture_error_text(decoded.error())));
        ImportedPicture out;
        out.picture.width = decoded->picture.width;
        out.picture.height = decoded->picture.height;
        if (decoded->picture.pixels) out.picture.pixels = *decoded->picture.pixels;
        out.reduced = decoded->scaled;
        return PictureJobResult(std::move(out));
    };
    auto count = [](const PictureJob& job) { return job.progress; };
    auto handle = spawn_job<PictureJobResult>(PictureJob{std::move(bytes)}, step, count);
    if (!handle) {
        show_error(app, shell(ShellText::image_read_start_failed(handle.error())));
        return;
    }
    app.slot1 = dialog::Working{dialog::JobKind::PictureImport, std::nullopt, std::move(name), destination,
                                std::move(*handle)};
}

}  // namespace quillmere::app
