/*
 * Reads hexadecimal digits and builds a Unicode scalar value from them, rejecting bad input with
 * an empty result.
 */
#include "quillmere_text/hex.hpp"

#include <cstdint>

#include "quillmere_text/utf8.hpp"

namespace quillmere::text {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<char32_t> parse_hex_scalar(std::string_view digits) {
    // Only one "+" is dropped, so "+41" gives U+0041 while "++41" and "U+41" give none.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checking after each digit also keeps the 64-bit value from overflowing.
        if (value > 0xFFFF'FFFFull) return std::nullopt;  // long runs of digits stop here
    }
    if (!is_scalar_value(value)) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace quillmere::text
