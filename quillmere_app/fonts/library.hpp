#pragma once
// The user's font library on disk: one ".quillface" file per font in the
// fonts folder. Names a font may bear, names made from file names, writing a
// font as a new file that never replaces another, renaming without
// replacing, the library's order, and reading the whole folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_core/font.hpp"

namespace quillmere::app {

inline constexpr std::size_t max_font_name_bytes = 100;
inline constexpr std::uint32_t max_font_name_candidates = 10'000;
inline constexpr std::uint64_t outline_font_limit = 16ull << 20;
inline constexpr std::uint64_t font_file_limit = 64ull << 20;

// What a library file looked like when the program last read or wrote it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// A regular file's stamp (links followed); none for anything else.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// One font of the user's library: its font, or why it could not be loaded.
struct LibraryEntry {
    std::string name;
    std::variant<core::FontHandle, std::string> font;
    std::optional<std::filesystem::path> file;  // none: kept for this run only
    GlyphCache preview;
    std::optional<FileStamp> stamp;  // of file, as read or written
    const core::FontHandle* loaded() const { return std::get_if<core::FontHandle>(&font); }
};

// The user's folder's "fonts"; none when there is no per-user folder.
std::optional<std::filesystem::path> fonts_folder();

// The trimmed name, or the text that refuses it.
std::expected<std::string, std::string> valid_font_name(std::string_view text);
// A valid name made of a file's stem.
std::string font_name_from_file(std::string_view stem);
// The path's last component without its last extension, as text.
std::string file_stem_text(std::string_view path);

// A new file "<name>.quillface" (or "<name> 2"… when taken) in the folder,
// created exclusively: the final name, or the text of the failure.
struct WrittenFont {
    std::string name;
    std::filesystem::path file;
    std::optional<FileStamp> stamp;
};
std::expected<WrittenFont, std::string> write_font_file(const std::filesystem::path& folder, std::string_view name,
                                                        const core::Font& font);

// Moves a file to a name that nothing holds; an existing target is never
// replaced (a clash gives the "choose a different name" text).
std::expected<void, std::string> rename_without_replacing(const std::filesystem::path& from,
                                                          const std::filesystem::path& to);

// The extension after the last dot of the last component is "ttf" or "otf", any case.
bool is_outline_font_file(std::string_view name);
// The read limit of a font file by its name.
std::uint64_t font_read_limit(std::string_view name);
// "Font file exceeds the {} MiB limit." for the name's limit.
std::string font_too_big_text(std::string_view name);
// Byte order, unsigned; a prefix first.
bool font_name_less(std::string_view a, std::string_view b);

// The library folder read: the entries in name order, or the text of a
// listing failure. A folder that does not exist is an empty library.
struct LibraryRead {
    std::vector<LibraryEntry> entries;
    std::optional<std::string> message;
};
LibraryRead read_font_library(const std::filesystem::path& folder);

// The reason a UTF-8 decoding stops, or none for valid text.
std::optional<std::string> utf8_error_text(std::string_view bytes);

}  // namespace quillmere::app
