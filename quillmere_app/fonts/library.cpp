#include "quillmere_app/fonts/library.hpp"

#include <algorithm>
#include <format>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {
namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string extension_after_last_dot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

constexpr std::uint64_t mib = 1ull << 20;

std::uint64_t font_limit(std::string_view name) { return is_outline_font_file(name) ? 16 * mib : 64 * mib; }

std::string font_too_big(std::string_view name) {
    return text::shell_text(text::ShellText::file_exceeds_limit(text::ShellTextKind::FontFile, font_limit(name) / mib),
                            text::current_is_french())
        .into_string();
}

LibraryEntry read_entry(const std::filesystem::path& path, std::string file_name) {
    const std::size_t dot = file_name.rfind('.');
    LibraryEntry entry{io::lossy_utf8(file_name.substr(0, dot)), path, std::string()};
    auto bytes = read_file_limited(path, font_limit(file_name));
    if (!bytes) {
        entry.font = bytes.error().too_big ? font_too_big(file_name) : bytes.error().reason;
        return entry;
    }
    if (!io::is_valid_utf8(*bytes)) {
        entry.font = text::shell_text(text::ShellTextKind::InvalidUtf8, text::current_is_french()).into_string();
        return entry;
    }
    auto font = io::parse_font_text(*bytes);
    if (!font) {
        entry.font = text::format_error_text(font.error());
        return entry;
    }
    entry.font = *font;
    return entry;
}

}  // namespace

bool is_outline_font_file(std::string_view name) {
    const std::string extension = extension_after_last_dot(name);
    return ascii_equal_ignoring_case(extension, "ttf") || ascii_equal_ignoring_case(extension, "otf");
}

bool is_library_file_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    return ascii_equal_ignoring_case(name.substr(dot + 1), "quillface");
}

LibraryScan scan_font_library(const std::filesystem::path& folder) {
    LibraryScan scan;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory)
            scan.message = std::format("{}: {}", folder.string(), error.message());
        return scan;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name == ".." || !is_library_file_name(name)) continue;
        std::error_code kind_error;
        if (!std::filesystem::is_regular_file(it->path(), kind_error)) continue;  // links followed
        scan.entries.push_back(read_entry(it->path(), name));
    }
    if (error) {
        scan.entries.clear();
        scan.message =
            text::font_text(text::FontText::library_read_failed(error.message()), text::current_is_french()).into_string();
        return scan;
    }
    std::stable_sort(scan.entries.begin(), scan.entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.name < b.name; });
    return scan;
}

bool poll_font_library(FontsWindow& window, ui::Frame* frame) {
    if (!window.library_job) return false;
    auto poll = window.library_job->poll(frame);
    if (poll.state == Poll<LibraryScan>::State::Running) return true;
    if (poll.message) {
        window.library = std::move(poll.message->entries);
        window.library_message = std::move(poll.message->message);
    }
    window.library_job.reset();
    return false;
}

void reload_font_library(App& app) {
    FontsWindow& window = app.fonts;
    core::Session& session = app.editor.session;
    core::end_font_trial(session);
    window.open = true;
    window.selected = session.document.font;
    window.message.reset();
    window.library_message.reset();
    window.library_job.reset();  // a folder still being read is read afresh
    window.library.clear();
    if (!window.folder) return;
    struct Scan {
        std::filesystem::path folder;
        bool done = false;
    };
    auto step = [](Scan& scan) -> StepResult<LibraryScan> {
        scan.done = true;
        return scan_font_library(scan.folder);
    };
    auto count = [](const Scan& scan) { return Progress{scan.done ? 1u : 0u, 1}; };
    auto handle = spawn_job<LibraryScan>(Scan{*window.folder}, step, count);
    if (!handle) {
        // No worker: the folder is read here, as a reader without threads would.
        LibraryScan scan = scan_font_library(*window.folder);
        window.library = std::move(scan.entries);
        window.library_message = std::move(scan.message);
        return;
    }
    window.library_job = std::move(*handle);
}

}  // namespace quillmere::app
