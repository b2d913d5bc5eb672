#pragma once
// FIGlet ("flf2a") and TOIlet ("tlf2a") fonts: the reader, the big-letter
// layout with fitting and smushing, and the stop for a bundled font that
// does not read.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

// Layout bits of the font header, low byte of the full layout.
inline constexpr std::uint8_t FIGLET_RULE_EQUAL = 1;
inline constexpr std::uint8_t FIGLET_RULE_UNDERSCORE = 2;
inline constexpr std::uint8_t FIGLET_RULE_HIERARCHY = 4;
inline constexpr std::uint8_t FIGLET_RULE_OPPOSITE_PAIR = 8;
inline constexpr std::uint8_t FIGLET_RULE_BIG_X = 16;
inline constexpr std::uint8_t FIGLET_RULE_HARDBLANK = 32;
inline constexpr std::uint8_t FIGLET_FITTING = 64;
inline constexpr std::uint8_t FIGLET_SMUSHING = 128;

// One letter: exactly `height` rows of code points; rows may differ in
// length and may be empty.
using FigletGlyph = std::vector<std::u32string>;

struct FigletFont {
    std::map<char32_t, FigletGlyph> glyphs;
    std::int64_t height = 1;
    std::int64_t baseline = 1;  // validated and kept; the layout does not use it
    std::uint8_t layout = 0;    // rules 1..32, fitting 64, smushing 128
    char32_t hardblank = U'$';
    bool right_to_left = false;

    friend bool operator==(const FigletFont&, const FigletFont&) = default;
};

struct FigletError {
    enum class Kind : std::uint8_t {
        NotFont,
        Compressed,
        NotUtf8,
        BadHeader,      // always reported at line 1
        UnexpectedEnd,  // line: the first missing line
        NoEndMark,      // line
        BadCode,        // line and the code's text
    };
    Kind kind = Kind::NotFont;
    std::uint64_t line = 0;  // 1-based; 0 for the kinds without a line
    std::string code;        // BadCode only, UTF-8

    friend bool operator==(const FigletError&, const FigletError&) = default;
};

// Reads a whole font text. The bytes are not kept.
std::expected<FigletFont, FigletError> parse_figlet_font(std::span<const std::uint8_t> bytes);
std::expected<FigletFont, FigletError> parse_figlet_font(std::string_view bytes);

// What smushing looks at besides the two characters.
struct SmushContext {
    std::uint8_t layout = 0;
    char32_t hardblank = U'$';
    bool right_to_left = false;
    std::int64_t previous_width = 0;  // width of the letter already laid out
    std::int64_t current_width = 0;   // width of the letter being added
};

// Merges two overlapping characters (none: past the end of a row); none
// when they do not merge.
std::optional<char32_t> smush_characters(std::optional<char32_t> left, std::optional<char32_t> right,
                                         const SmushContext& context);

// The rows the font draws for a UTF-8 text, `height` rows per line of the
// text. Never fails: characters the font cannot draw are skipped.
std::vector<std::string> layout_figlet_text(const FigletFont& font, std::string_view text);

// The message that reports a reading error: the three first kinds alone, the
// others inside "line {line}: ...".
text::ErrorMessage to_error_message(const FigletError& error);

// The text of a reading error in the current language.
std::string figlet_error_text(const FigletError& error);

// "the bundled font {} is invalid: {}" in the current language's error text.
std::string invalid_builtin_font_message(std::string_view display_name, const FigletError& error);

// A bundled font that does not read is a fault of the program itself.
[[noreturn]] void stop_on_invalid_builtin_font(std::string_view display_name, const FigletError& error);

}  // namespace quillmere::io
