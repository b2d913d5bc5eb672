#pragma once
// The ten bitmap fonts the program carries, embedded at build time from
// data/fonts/ (tools/make_builtin_fonts.py), each with its display name and
// the credit sentence of the fonts it comes from.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

struct BuiltinFontText {
    std::string_view name;
    std::string_view credit;
    std::string_view text;  // a whole "quillface 1" file
};

// In the order of the font library's "Built-in" section; the first is the
// font of the drawing the program starts with.
extern const std::array<BuiltinFontText, 10> BUILTIN_FONT_TEXTS;

struct BuiltinFont {
    std::string name;
    std::string credit;
    core::FontHandle font;
};

// Every built-in font text goes through this one reader.
std::expected<core::FontHandle, text::FormatError> parse_builtin_font_text(std::string_view text);

// The ten fonts, read on first use and shared for the program's life. A text
// that does not read stops the program.
const std::vector<BuiltinFont>& builtin_fonts();

// Each credit sentence once, in table order.
std::vector<std::string_view> builtin_font_credits();

// The text of the start drawing's font (the first of the table).
std::string_view builtin_font_text();

// That font read on its own; one that does not read stops the program.
core::FontHandle default_builtin_font();

// "the built-in font {name} is invalid: {error}" in the current language.
std::string invalid_builtin_bitmap_font_message(std::string_view name, const text::FormatError& error);

}  // namespace quillmere::io
