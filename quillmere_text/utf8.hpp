#pragma once
// UTF-8 for the whole program: one decoder, one encoder, and the Unicode
// White_Space test and trim the name and list filters share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::text {

// Decodes one scalar value at pos and advances pos; none (pos unchanged)
// for a malformed, overlong or surrogate sequence, or at the end.
std::optional<char32_t> decode_utf8_at(std::string_view bytes, std::size_t& pos);
// The one scalar value that is the whole text; none for an empty text, a
// longer one or a malformed one.
std::optional<char32_t> single_character(std::string_view bytes);
// The whole text decoded, or none at the first malformed sequence.
std::optional<std::u32string> decode_utf8_strict(std::string_view bytes);
// The character at pos, pos moved past it; a byte that starts no valid
// sequence reads as U+FFFD on its own. U+FFFD, pos unchanged, at the end.
char32_t decode_utf8_lossy_at(std::string_view bytes, std::size_t& pos);
// Malformed bytes become U+FFFD, one per byte.
std::u32string decode_utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The text with every byte that starts no valid sequence as U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Where the first malformed sequence starts; none for valid UTF-8.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);
// The first malformed sequence: where it starts, how many of its bytes are
// well formed (the lead and the continuation bytes that fit it; 1 for a byte
// that leads none), and whether the text ends before the sequence does.
struct Utf8Fault {
    std::size_t at = 0;
    std::size_t well_formed = 0;
    bool ends_inside = false;
    friend bool operator==(const Utf8Fault&, const Utf8Fault&) = default;
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes);
// The character at pos, pos moved past it; a malformed sequence reads as one
// U+FFFD over its well-formed bytes (as a fault counts them), as browsers
// and ICU read it. U+FFFD, pos unchanged, at the end.
char32_t decode_utf8_or_replacement(std::string_view bytes, std::size_t& pos);

// A Unicode scalar value: at most U+10FFFF and no surrogate.
constexpr bool is_scalar_value(std::uint64_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
// A byte of the form 10xxxxxx continues a sequence and starts no character.
constexpr bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
// The characters of the text, counted as the bytes that start one.
std::size_t character_count(std::string_view text);
// The byte length of the text's first n characters; the whole text when it
// has no more.
std::size_t first_characters(std::string_view text, std::size_t n);
// The start of the character after the one at pos, or the end.
std::size_t next_boundary(std::string_view text, std::size_t pos);
// The start of the character before pos, or 0.
std::size_t previous_boundary(std::string_view text, std::size_t pos);

// UTF-8 form of one Unicode scalar value appended to out; a value that is
// not a scalar value (a surrogate, or past U+10FFFF) is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);
// The UTF-8 form of one character, or of a run of them, as append_utf8 writes it.
std::string utf8_of(char32_t c);
std::string utf8_of(std::u32string_view chars);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// The text without the White_Space characters at its ends (or its end); a
// byte that starts no valid sequence is never white space.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

}  // namespace quillmere::text
