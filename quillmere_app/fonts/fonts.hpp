#pragma once
// The fonts window's state as the shell fills and reads it: the user's
// library, its folder, and the one-line messages of loading and saving.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_app/shell/work.hpp"
#include "quillmere_core/font.hpp"

namespace quillmere::app {

// One font file of the user's library: the parsed font, or why it could not be read.
struct LibraryEntry {
    std::string name;
    std::filesystem::path path;
    std::variant<core::FontHandle, std::string> font;
};

// What the library reader sends back.
struct LibraryScan {
    std::vector<LibraryEntry> entries;
    std::optional<std::string> message;  // why the folder could not be listed
};

struct FontsWindow {
    bool open = false;
    std::optional<std::string> message;          // results of loading and saving a font file
    std::optional<std::filesystem::path> folder;  // the user's fonts folder, found at start
    std::vector<LibraryEntry> library;
    std::optional<std::string> library_message;
    std::optional<core::FontHandle> selected;  // the font shown; the drawing's own after a reload
    std::optional<WorkHandle<LibraryScan>> library_job;  // the folder being read
};

}  // namespace quillmere::app
