#pragma once
// Names a user types that become file names.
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

}  // namespace quillmere::app
