#pragma once
// What changes the fonts window's library list or its choice: keeping an
// imported font, opening an import, keeping the list in name order while
// every held index follows its entry, taking an entry out, selecting the
// font shown, and finding a name no entry bears.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_app/fonts/fonts.hpp"

namespace quillmere::app {

std::string unique_font_name(std::span<const LibraryEntry> entries, std::string_view name);
// The import's font becomes a library entry, written into the folder when there is one.
void save_font_to_library(FontsWindow& window, core::FontHandle font);
// The import of the file named opens; its row is selected.
void begin_pending_import(FontsWindow& window, std::string_view path);
void sort_font_library(FontsWindow& window);
// The entry leaves the list; its file stays.
void remove_library_font(FontsWindow& window, std::size_t index, const core::Session& session);
void select_font(FontsWindow& window, FontSource source, const core::Session& session);

}  // namespace quillmere::app
