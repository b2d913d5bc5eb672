#pragma once
// Unicode case mapping for the whole program: each character takes its
// simple case mapping (ICU's tables), except the two whose full mapping the
// interface needs: İ lowers to i and a combining dot, ß uppers to SS. A byte
// that starts no valid sequence becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::text {

// ASCII letters alone, for names the program itself spells (key names, file
// extensions, language tags): other bytes stay as they are.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

void append_lower_case(std::string& out, char32_t c);
void append_upper_case(std::string& out, char32_t c);
std::string lower_case(std::string_view text);
std::string upper_case(std::string_view text);

}  // namespace quillmere::text
