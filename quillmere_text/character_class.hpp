#pragma once
// Unicode character classes the program sorts and checks characters by,
// from ICU's tables.

namespace quillmere::text {

// The Alphabetic property.
bool is_alphabetic(char32_t c);
// A number of any kind: decimal digit, letter number or other number.
bool is_number(char32_t c);

}  // namespace quillmere::text
