#pragma once
// Reading the user's font library: every "*.quillface" file of the fonts
// folder, parsed, in name order; a file that cannot be read stays in the
// list with its reason.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/fonts/fonts.hpp"

namespace quillmere::app {

// The extension after the last dot is "ttf" or "otf", any case.
bool is_outline_font_file(std::string_view name);
// True for "<name>.quillface" in any letter case, the dot not first.
bool is_library_file_name(std::string_view name);
// The folder's fonts, sorted by name bytes (stable).
LibraryScan scan_font_library(const std::filesystem::path& folder);
// Takes the scan once it arrived; true while the folder is still being read.
bool poll_font_library(FontsWindow& window, ui::Frame* frame);

}  // namespace quillmere::app
