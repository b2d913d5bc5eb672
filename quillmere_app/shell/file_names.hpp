#pragma once
// Names a user types that become file names, the names files are shown by,
// and paths given as file URLs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {

std::string strip_project_extension(std::string_view name);
// The message that refuses the name, or none.
std::optional<text::ShellTextKind> check_name(std::string_view name);
bool is_reserved_windows_name(std::string_view name);

// The file name, without trailing full stops and blanks, ends with
// "quillmere" in any letter case (as given, or as the links lead).
bool is_project_path(const std::filesystem::path& path);

// The last component of the path (invalid UTF-8 as U+FFFD), else the whole path.
std::string file_name_text(const std::filesystem::path& path);

// What follows "file://" (in any letter case), or none for another argument.
std::optional<std::string_view> file_url_rest(std::string_view argument);
// A local absolute path, or none: another host, a bad escape, bytes that are
// not UTF-8, or a decoded control byte (which would change the path).
std::optional<std::filesystem::path> file_url_to_path(std::string_view rest);

}  // namespace quillmere::app
