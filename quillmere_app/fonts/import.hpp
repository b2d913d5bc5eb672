#pragma once
// A font file brought into the library: a ".quillface" text read in steps
// of 512 KiB (the first on the UI thread, the rest on a worker), or an
// outline font converted on a worker.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/fonts/fonts.hpp"

namespace quillmere::app {

// The text of a failed start, or none.
std::optional<std::string> import_font_bytes(FontsWindow& window, std::string_view name, std::string bytes);
void start_outline_import(FontsWindow& window, std::string_view name, io::FontFileBytes bytes);
std::optional<std::string> spawn_font_conversion(FontsWindow& window, io::FontFileBytes bytes,
                                                 const ImportSettings& settings);
// A file chosen in the font picker, read within its limit; a failure becomes the window's message.
void import_font_from_path(FontsWindow& window, const std::filesystem::path& path);

}  // namespace quillmere::app
