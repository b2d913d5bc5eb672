/*
 * Reads, checks, repairs, measures and trims UTF-8, and writes it from code points. Whatever needs
 * a character's value goes through decode_utf8_at, which moves pos only on success; on failure
 * each caller decides how far to step, by one byte or by the well-formed part that fault_at
 * measures. Counting and boundary search look only at the continuation bits, so they also run over
 * malformed text. The trims return views into the caller's bytes, which must outlive them.
 */
#include "quillmere_text/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace quillmere::text {

std::optional<char32_t> decode_utf8_at(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t min = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. For E2 82 AC
    // the lead gives 2, then the loop makes 0x82 and at last 0x20AC.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Subtracting is free of wraparound because pos is already known to lie below the size.
    if (bytes.size() - pos < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    // Catches what the bit patterns let through: E0 9F BF gives 0x7FF, below min and so overlong;
    // ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (value < min || !is_scalar_value(value)) return std::nullopt;
    pos += length;
    return value;
}

std::optional<char32_t> single_character(std::string_view bytes) {
    std::size_t pos = 0;
    const auto c = decode_utf8_at(bytes, pos);
    // The first character of a longer text decodes well too; only pos at the very end proves there
    // is nothing after it.
    if (!c || pos != bytes.size()) return std::nullopt;
    return c;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t at = pos;
        if (!decode_utf8_at(bytes, pos)) return at;
    }
    return std::nullopt;
}

namespace {

// The length a lead byte announces and the range its second byte must fall
// in (no overlong form, no surrogate, nothing past U+10FFFF); length 0 for
// a byte that leads no sequence.
struct Lead {
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

// These ranges must reject the same sequences as decode_utf8_at does through min and
// is_scalar_value. ED has to be tested before the range E1 to EF that contains it, or its
// surrogates would count as fitting.
Lead lead_of(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2};
    if (b == 0xE0) return {3, 0xA0};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3};
    if (b == 0xF0) return {4, 0x90};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {4};
    return {};
}

// The well-formed start of the malformed sequence at pos: the lead and the
// continuation bytes that fit it, and whether the text ends inside it.
Utf8Fault fault_at(std::string_view bytes, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const Lead lead = lead_of(byte(pos));
    for (std::size_t k = 1; k < lead.length; ++k) {
        // E2 82 at the end of the text returns 2 bytes and true; E2 82 41 returns 2 and false,
        // since 41 fails the test below.
        if (pos + k >= bytes.size()) return {pos, k, true};
        const std::uint8_t c = byte(pos + k);
        const bool fits = k == 1 ? c >= lead.low && c <= lead.high : c >= 0x80 && c <= 0xBF;
        if (!fits) return {pos, k, false};
    }
    // Reached with length 0, when the loop has not run. As k also starts at 1, the count is never
    // 0 and a caller that steps by it always advances.
    return {pos, 1, false};
}

}  // namespace

std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
    const auto at = first_invalid_utf8(bytes);
    if (!at) return std::nullopt;
    return fault_at(bytes, *at);
}

char32_t decode_utf8_or_replacement(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return U'\uFFFD';
    if (const auto c = decode_utf8_at(bytes, pos)) return *c;
    pos += fault_at(bytes, pos).well_formed;
    return U'\uFFFD';
}

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    // A malformed text gets a count as well, but stray continuation bytes add nothing to it.
    for (const char byte : text) n += is_continuation_byte(byte) ? 0 : 1;
    return n;
}

std::size_t first_characters(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation_byte(text[i])) continue;
        // Stops at the start of character n + 1, so the cut never splits a character: for C3 A9 61
        // and n = 1 it returns 2.
        if (count == n) return i;
        ++count;
    }
    return text.size();
}

std::size_t next_boundary(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    // Steps off the current byte first; otherwise a pos already at a character's start would stay
    // there.
    ++pos;
    while (pos < text.size() && is_continuation_byte(text[pos])) ++pos;
    return pos;
}

std::size_t previous_boundary(std::string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    if (pos == 0) return 0;
    // From inside a character this leads to that character's own start, not to the one before.
    --pos;
    while (pos > 0 && is_continuation_byte(text[pos])) --pos;
    return pos;
}

std::optional<std::u32string> decode_utf8_strict(std::string_view bytes) {
    std::u32string out;
    // Enough for any input, since each decoded character uses up at least one byte.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto c = decode_utf8_at(bytes, pos);
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

char32_t decode_utf8_lossy_at(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return U'\uFFFD';
    if (const auto c = decode_utf8_at(bytes, pos)) return *c;
    // A single byte, unlike decode_utf8_or_replacement: a cut-off E2 82 gives two U+FFFD here and
    // one there.
    ++pos;
    return U'\uFFFD';
}

std::u32string decode_utf8_lossy(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) out.push_back(decode_utf8_lossy_at(bytes, pos));
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();)
        if (!decode_utf8_at(bytes, pos)) return false;
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        if (decode_utf8_at(bytes, pos)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            out += "\xEF\xBF\xBD";
            ++pos;
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // A surrogate or a value past U+10FFFF has no UTF-8 form; never write broken bytes.
    if (!is_scalar_value(c)) c = 0xFFFD;
    // After the replacement above c is at most 0x10FFFF, so the last branch can't produce a lead
    // past F4.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_of(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

std::string utf8_of(std::u32string_view chars) {
    std::string out;
    for (const char32_t c : chars) append_utf8(out, c);
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_end_white_space(std::string_view text) {
    // The end of the last character to keep. It stays 0 for an empty or all-white text, which then
    // gives an empty view.
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = decode_utf8_at(text, pos);
        if (!c) {
            ++pos;  // an invalid byte is no white space
            keep = pos;
        } else if (!is_white_space(*c)) {
            keep = pos;
        }
    }
    return text.substr(0, keep);
}

std::string_view trim_white_space(std::string_view text) {
    text = trim_end_white_space(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decodes with a copy, so that pos still marks the first character to keep when the loop
        // breaks.
        std::size_t next = pos;
        const auto c = decode_utf8_at(text, next);
        if (!c || !is_white_space(*c)) break;
        pos = next;
    }
    return text.substr(pos);
}

}  // namespace quillmere::text
