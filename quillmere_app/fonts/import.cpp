/*
 * Turns the bytes of a font file into a finished library font or a background job. The file name
 * picks the route: an outline font goes to a conversion job, anything else must be valid UTF-8 and
 * is parsed in steps. Both kinds of job run a step function that yields nothing until it has a
 * font or an error. What happens is left in the window: its pending import, its job slots and its
 * message.
 */
#include "quillmere_app/fonts/import.hpp"

#include <format>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

constexpr std::uint64_t read_step_bytes = 524'288;

Progress read_progress(const io::FontReadState& state) { return {state.steps_done, state.steps_expected}; }

// The job counts in 64 bits but Progress holds 32, so both counts are capped rather than wrapped:
// 5,000,000,000 becomes 4,294,967,295.
Progress convert_progress(const io::FontImportJob& job) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    return {static_cast<std::uint32_t>(std::min(job.steps_done, most)),
            static_cast<std::uint32_t>(std::min(job.steps_total, most))};
}

// The reading worker's step: the font, the error, or none yet.
StepResult<FontLoadResult> read_step(io::FontReadState& state) {
    auto step = io::parse_font_file_step(state);
    if (!step) return FontLoadResult{step.error()};
    if (*step) return FontLoadResult{std::move(**step)};
    // No error and no font yet: an empty result asks for another step.
    return std::nullopt;
}

StepResult<FontConvertResult> convert_step(io::FontImportJob& job) {
    auto step = io::import_outline_font(job);
    if (!step) return FontConvertResult{step.error()};
    if (step->font) return FontConvertResult{std::move(*step->font)};
    return std::nullopt;
}

}  // namespace

// A failed outline start puts its text in the window's message, so that branch returns none. For
// other files the caller gets the text and must show it.
std::optional<std::string> import_font_bytes(FontsWindow& window, std::string_view name, std::string bytes) {
    if (is_outline_font_file(name)) {
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
        start_outline_import(window, name, std::move(shared));
        return std::nullopt;
    }
    // Earlier work ends before the new bytes are checked, so even a refused file cancels it.
    cancel_font_job(window);
    if (auto bad = utf8_error_text(bytes)) return bad;
    // Taken now because the next statement moves the bytes away.
    const std::uint64_t length = bytes.size();
    io::FontReadState state = io::new_font_read_state(std::make_shared<const std::string>(std::move(bytes)));
    // Rounds up to whole steps, at least one for an empty file: 1,200,000 bytes give 3 steps,
    // 524,288 give 1.
    const std::uint64_t expected = std::max<std::uint64_t>(1, (length + read_step_bytes - 1) / read_step_bytes);
    state.steps_done = 0;
    state.steps_expected = static_cast<std::uint32_t>(std::min<std::uint64_t>(expected, 4'294'967'295ull));
    auto first = io::parse_font_file_step(state);
    // The first step runs before the pending import begins, so a file that fails here leaves none
    // behind.
    if (!first) return text::format_error_text(first.error());
    begin_pending_import(window, name);
    // A font complete after one step is saved at once, without a worker.
    if (*first) {
        save_font_to_library(window, std::move(**first));
        return std::nullopt;
    }
    auto job = spawn_job<FontLoadResult>(std::move(state), read_step, read_progress);
    if (!job) {
        clear_font_job(window);
        return text::current_text(text::FontText::read_start_failed(job.error()));
    }
    window.load_job = FontLoadJob{std::move(*job)};
    return std::nullopt;
}

void start_outline_import(FontsWindow& window, std::string_view name, io::FontFileBytes bytes) {
    begin_pending_import(window, name);
    const ImportSettings defaults;
    // The import keeps its own hold on the bytes, taken before they are moved into the conversion
    // below.
    window.import->bytes = bytes;
    window.import->settings = defaults;
    if (auto failed = spawn_font_conversion(window, std::move(bytes), defaults)) {
        clear_font_job(window);
        window.message = std::move(*failed);
    }
}

// Replaces the running conversion. The old one is dropped first, so it is gone even when the new
// options are refused.
std::optional<std::string> spawn_font_conversion(FontsWindow& window, io::FontFileBytes bytes,
                                                 const ImportSettings& settings) {
    window.convert_job.reset();  // its stop flag is raised as it goes
    auto job = io::check_font_import_options(std::move(bytes), import_options(settings));
    if (!job) return io::font_import_error_text(job.error());
    auto started = spawn_job<FontConvertResult>(std::move(*job), convert_step, convert_progress);
    if (!started) return text::current_text(text::FontText::conversion_start_failed(started.error()));
    window.convert_job = FontConvertJob{std::move(*started), settings};
    // A started conversion clears the message, unless the selected entry is the last converted
    // outline font and has a message of its own, which is then shown.
    const auto& outline = window.last_outline;
    if (outline && window.selected == FontSource{FontSourceKind::Library, outline->entry} && outline->message)
        window.message = outline->message;
    else
        window.message.reset();
    return std::nullopt;
}

void import_font_from_path(FontsWindow& window, const std::filesystem::path& path) {
    const std::string name = path.string();
    // The limit follows the extension: 16 MiB for ttf and otf, 64 MiB for the rest.
    auto bytes = read_file_limited(path, font_read_limit(name));
    if (!bytes) {
        window.message = std::format("{}: {}", name, bytes.error().too_big ? font_too_big_text(name) : bytes.error().reason);
        return;
    }
    if (auto failed = import_font_bytes(window, name, std::move(*bytes))) window.message = std::move(*failed);
}

}  // namespace quillmere::app
