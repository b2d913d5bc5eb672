/*
 * Turns the font texts compiled into the program into font objects and gives out their names and
 * credits. Both builtin_fonts and default_builtin_font parse through parse_builtin_font_text and
 * end in stop_with when a text does not parse, so their callers get fonts and no error to handle.
 * The credit and text getters read the table alone and parse nothing.
 */
#include "quillmere_io/builtin.hpp"

#include <algorithm>
#include <cstdio>
#include <format>

#include "quillmere_io/fontblock.hpp"

namespace quillmere::io {
namespace {

[[noreturn]] void stop_with(const std::string& message) {
    // The failure report records only where it stopped; the reason goes to
    // standard error first.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    text::fail();
}

std::vector<BuiltinFont> read_builtin_fonts() {
    std::vector<BuiltinFont> fonts;
    fonts.reserve(BUILTIN_FONT_TEXTS.size());
    for (const BuiltinFontText& entry : BUILTIN_FONT_TEXTS) {
        auto font = parse_builtin_font_text(entry.text);
        if (!font) stop_with(invalid_builtin_bitmap_font_message(entry.name, font.error()));
        fonts.push_back(BuiltinFont{std::string(entry.name), std::string(entry.credit), std::move(*font)});
    }
    return fonts;
}

}  // namespace

std::expected<core::FontHandle, text::FormatError> parse_builtin_font_text(std::string_view text) {
    return parse_font_text(text);
}

const std::vector<BuiltinFont>& builtin_fonts() {
    // The static is initialised by the first call, even if several threads make it at once; later
    // calls return the same vector.
    static const std::vector<BuiltinFont> fonts = read_builtin_fonts();
    return fonts;
}

std::vector<std::string_view> builtin_font_credits() {
    std::vector<std::string_view> credits;
    for (const BuiltinFontText& entry : BUILTIN_FONT_TEXTS) {
        // The views point into the table; credits A, B, A come out as A, B.
        if (std::find(credits.begin(), credits.end(), entry.credit) == credits.end()) {
            credits.push_back(entry.credit);
        }
    }
    return credits;
}

std::string_view builtin_font_text() { return BUILTIN_FONT_TEXTS.front().text; }

core::FontHandle default_builtin_font() {
    auto font = parse_builtin_font_text(builtin_font_text());
    if (!font) stop_with("the built-in font is valid");
    return std::move(*font);
}

std::string invalid_builtin_bitmap_font_message(std::string_view name, const text::FormatError& error) {
    return std::format("the built-in font {} is invalid: {}", name, text::format_error_text(error));
}

}  // namespace quillmere::io
