#pragma once
// Hexadecimal digits: a colour's "rrggbb", a character's "U+" value in the
// font file and the preferences, a URL's %xx escapes.
#include <optional>
#include <string_view>

namespace quillmere::text {

// 0 to 15, or -1 for a character that is no hexadecimal digit (either case).
int hex_digit_value(char c);
// The Unicode scalar value the digits name, an optional "+" first; none for
// no digits, another character, or a surrogate or a value past U+10FFFF.
std::optional<char32_t> parse_hex_scalar(std::string_view digits);

}  // namespace quillmere::text
