/*
 * Keeps the font library as plain files in one folder, with the file system as the only record of
 * which names are taken. Reading lists the folder, loads each matching file into an entry that
 * holds a font or an error text, then sorts by name. Writing checks the typed name, claims a free
 * file name by exclusive creation and only then fills it. Failures come back as text ready to
 * show, not as exceptions or codes. The name helpers count length in bytes but cut only between
 * whole characters.
 */
#include "quillmere_app/fonts/library.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <format>

#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_text/character_class.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_io/tokeniser.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {
namespace {

namespace fs = std::filesystem;

bool is_letter_or_digit(char32_t c) { return text::is_alphabetic(c) || text::is_number(c); }

// At most `bytes` bytes, cut at a character boundary.
std::string_view cut_at_boundary(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t next = pos;
        text::decode_utf8_lossy_at(s, next);
        // A character that would cross the limit is left out whole: "aéé" is 5 bytes, and a limit
        // of 4 keeps the 3 bytes of "aé".
        if (next > bytes) break;
        end = pos = next;
    }
    return s.substr(0, end);
}

using text::ascii_equal_ignoring_case;

std::string_view last_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of the last component; none without a dot or for a name
// that begins with its only dot.
std::optional<std::string_view> extension_of(std::string_view path) {
    const std::string_view name = last_component(path);
    // Without this test ".." would count as a name with an empty extension. A path ending in a
    // slash has an empty last component and so no extension.
    if (name.empty() || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string system_text(int error_number) { return std::strerror(error_number); }

std::string font_file_name(std::string_view name) { return std::string(name) + ".quillface"; }

// Never fails as a whole: an unreadable, oversized or malformed file still becomes an entry, with
// the reason in place of the font.
LibraryEntry read_entry(const fs::path& path) {
    const std::string file_name = path.filename().string();
    const std::string stem_bytes = file_name.substr(0, file_name.rfind('.'));
    // The shown name may hold replacement characters, so the real path is kept beside it. The
    // stamp is taken before the read, so a change made meanwhile shows up as a mismatch later.
    LibraryEntry entry{text::lossy_utf8(stem_bytes), std::string(), path, GlyphCache{}, file_stamp(path)};
    auto bytes = read_file_limited(path, font_read_limit(stem_bytes));
    if (!bytes) {
        entry.font = bytes.error().too_big ? font_too_big_text(stem_bytes) : bytes.error().reason;
        return entry;
    }
    if (auto bad = utf8_error_text(*bytes)) {
        entry.font = std::move(*bad);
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

// None also when the file vanishes between the two calls, since the second one reports its own
// error.
std::optional<FileStamp> file_stamp(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{static_cast<std::uintmax_t>(info.st_size), modified};
}

std::optional<fs::path> fonts_folder() {
    auto folder = user_folder();
    if (!folder) return std::nullopt;
    return *folder / "fonts";
}

std::expected<std::string, std::string> valid_font_name(std::string_view typed) {
    const std::string_view name = text::trim_white_space(typed);
    const auto refused = [] { return std::unexpected(text::current_text(text::FontTextKind::UseShortName)); };
    // The limit counts bytes after trimming, so 50 two-byte letters just fit.
    if (name.empty() || name.size() > max_font_name_bytes || !text::is_valid_utf8(name)) return refused();
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t c = text::decode_utf8_lossy_at(name, pos);
        if (c == U' ' || c == U'-' || c == U'_') continue;
        // Dots and slashes are refused here, which keeps the name a single path component inside
        // the fonts folder.
        if (!is_letter_or_digit(c)) return refused();
    }
    if (is_reserved_windows_name(name)) return std::unexpected(text::current_text(text::ShellTextKind::NameReserved));
    return std::string(name);
}

// Works in two passes: every character a name may not hold becomes a blank, then runs of blanks
// shrink to one. "My.Font (1)" turns into "My Font  1 " and ends as "My Font 1".
std::string font_name_from_file(std::string_view stem) {
    std::string spaced;
    for (std::size_t pos = 0; pos < stem.size();) {
        const std::size_t start = pos;
        const char32_t c = text::decode_utf8_lossy_at(stem, pos);
        // Undecodable bytes come out as U+FFFD and are blanked like any other unwanted character.
        const bool kept = c != U'\uFFFD' && (c == U'-' || c == U'_' || is_letter_or_digit(c));
        if (kept)
            spaced.append(stem.substr(start, pos - start));
        else
            spaced += ' ';
    }
    std::string name;
    for (std::size_t pos = 0; pos < spaced.size();) {
        const std::size_t blank = spaced.find(' ', pos);
        const std::size_t end = blank == std::string::npos ? spaced.size() : blank;
        if (end > pos) {
            if (!name.empty()) name += ' ';
            name.append(spaced, pos, end - pos);
        }
        // Steps past the blank. After the last word this goes beyond the size and ends the loop.
        pos = end + 1;
    }
    // The cut may fall just after a blank, so the end is trimmed once more.
    name = std::string(text::trim_end_white_space(cut_at_boundary(name, max_font_name_bytes)));
    // A stem with no usable character, such as "...", gets the default name.
    if (name.empty()) return text::current_text(text::FontTextKind::MyFont);
    if (is_reserved_windows_name(name)) name += text::current_text(text::FontTextKind::FontSuffix);
    return name;
}

std::string file_stem_text(std::string_view path) {
    const std::string_view name = last_component(path);
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
    return text::lossy_utf8(stem);
}

// Tries the plain name first, then numbered ones from 2 on, until one is free or the candidates
// run out. The returned name can therefore differ from the typed one, and callers should use it.
std::expected<WrittenFont, std::string> write_font_file(const fs::path& folder, std::string_view typed,
                                                        const core::Font& font) {
    auto name = valid_font_name(typed);
    if (!name) return std::unexpected(name.error());
    // The user's fonts are theirs alone: 0600 files in 0700 folders.
    if (auto made = io::create_private_folders(folder); !made) return std::unexpected(made.error().message);
    const std::string text = io::write_font_text(font);
    for (std::uint32_t k = 1; k <= max_font_name_candidates; ++k) {
        std::string candidate = *name;
        if (k > 1) {
            const std::string suffix = std::format(" {}", k);
            // The base is shortened to make room for the suffix: " 2" leaves 98 bytes, " 10000"
            // leaves 94, so the result stays within 100.
            candidate = std::string(text::trim_end_white_space(cut_at_boundary(*name, max_font_name_bytes - suffix.size()))) + suffix;
        }
        const fs::path file = folder / font_file_name(candidate);
        // The exclusive create reserves the name: no other font is ever replaced.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name leads to the next candidate. Any other error, such as a full disk,
            // would recur and ends the attempt.
            if (errno == EEXIST) continue;
            return std::unexpected(system_text(errno));
        }
        ::close(fd);
        // The file just created is an empty placeholder. It is removed if the write fails, so that
        // no empty font stays in the library.
        if (auto written = io::write_file_safely(file, text, io::FileAccess::Private); !written) {
            ::unlink(file.c_str());
            return std::unexpected(written.error().message);
        }
        return WrittenFont{std::move(candidate), file, file_stamp(file)};
    }
    return std::unexpected(text::current_text(text::FontTextKind::ChooseDifferentName));
}

std::expected<void, std::string> rename_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // Saved at once, because later calls may overwrite errno.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without the flag: a link fails on an existing name too.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return {};
        }
        // From here the link's error counts, so a clash found by either route gives the same text.
        error = errno;
    }
    if (error == EEXIST) return std::unexpected(text::current_text(text::FontTextKind::ChooseDifferentName));
    return std::unexpected(system_text(error));
}

bool is_outline_font_file(std::string_view name) {
    const auto extension = extension_of(name);
    return extension && (ascii_equal_ignoring_case(*extension, "ttf") || ascii_equal_ignoring_case(*extension, "otf"));
}

std::uint64_t font_read_limit(std::string_view name) {
    return is_outline_font_file(name) ? outline_font_limit : font_file_limit;
}

std::string font_too_big_text(std::string_view name) {
    // The shift turns bytes into MiB: 16,777,216 becomes 16.
    return text::current_text(text::ShellText::file_exceeds_limit(text::ShellTextKind::FontFile, font_read_limit(name) >> 20));
}

// Capitals sort before small letters and digits go one by one, so "Font 10" comes before "Font 2".
bool font_name_less(std::string_view a, std::string_view b) { return a < b; }

LibraryRead read_font_library(const fs::path& folder) {
    LibraryRead read;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        // A missing folder is no error: the result has neither entries nor a message.
        if (error != std::errc::no_such_file_or_directory)
            read.message = std::format("{}: {}", folder.string(), error.message());
        return read;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        const auto extension = extension_of(name);
        if (!extension || !ascii_equal_ignoring_case(*extension, "quillface")) continue;
        // Regular files only (links followed): a pipe or a device is never opened.
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error)) continue;
        read.entries.push_back(read_entry(it->path()));
    }
    // A failed increment also makes the iterator equal to the end, so the error is tested after
    // the loop. A partial list is dropped rather than shown as the whole library.
    if (error) {
        read.entries.clear();
        read.message = text::current_text(text::FontText::library_read_failed(error.message()));
        return read;
    }
    // Stable, so entries whose names are equal keep the order in which the folder listed them.
    std::stable_sort(read.entries.begin(), read.entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return font_name_less(a.name, b.name); });
    return read;
}

std::optional<std::string> utf8_error_text(std::string_view s) {
    const auto fault = text::first_utf8_fault(s);
    if (!fault) return std::nullopt;
    // Text that stops in the middle of a character is told apart from bytes that are wrong in
    // themselves.
    if (fault->ends_inside) return text::current_text(text::FontText::utf8_incomplete(fault->at));
    return text::current_text(text::FontText::utf8_invalid(fault->well_formed, fault->at));
}

}  // namespace quillmere::app
