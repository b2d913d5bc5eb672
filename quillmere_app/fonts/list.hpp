#pragma once
// The fonts window's scrollable list in three sections: the drawing's own
// font, the built-in fonts, and the user's fonts (with the font being
// imported). A click selects at once; a library row's menu and double click
// ask the body for renaming, exporting and deleting.
#include <cstddef>
#include <optional>
#include <utility>

#include "quillmere_app/fonts/fonts.hpp"

namespace quillmere::app {

struct FontListRequest {
    enum class Kind : std::uint8_t { Rename, Export, Delete, RemoveFromList, KeepDocumentFont } kind;
    std::size_t index = 0;  // Rename, Delete, RemoveFromList
    FontSource source;      // Export
};

enum class RenameOutcome : std::uint8_t { Editing, Commit, Cancel };

struct FontListResult {
    std::optional<FontListRequest> request;
    RenameOutcome outcome = RenameOutcome::Editing;
};

// Whether a row can write its name in the font's own glyphs.
bool name_in_font(std::string_view name, const core::Font& font);

// The row's glyph cache when the font has every character of the name;
// none otherwise, and the name is written as interface text.
GlyphCache* name_glyphs(std::string_view name, const core::FontHandle* font, GlyphCache& cache);

// The list in a scroll area h points high; the frame's one click selects.
FontListResult show_font_list(float height, FontsWindow& window, const core::Session& session, const GlyphPass& pass);

}  // namespace quillmere::app
