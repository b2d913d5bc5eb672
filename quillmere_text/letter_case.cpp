/*
 * Changes the case of whole strings by decoding them to code points and appending each one's
 * mapping, encoded again as UTF-8.
 */
#include "quillmere_text/letter_case.hpp"

#include <unicode/uchar.h>

#include "quillmere_text/utf8.hpp"

namespace quillmere::text {

void append_lower_case(std::string& out, char32_t c) {
    // u_tolower returns a single code point, so the pair U+0069 U+0307 has to be written here.
    if (c == 0x130) {
        append_utf8(out, U'i');
        append_utf8(out, 0x307);
        return;
    }
    append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
}

void append_upper_case(std::string& out, char32_t c) {
    // u_toupper would leave ß as it is; with this case straße becomes STRASSE.
    if (c == 0xDF) {
        out += "SS";
        return;
    }
    append_utf8(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
}

std::string lower_case(std::string_view text) {
    std::string out;
    for (const char32_t c : decode_utf8_lossy(text)) append_lower_case(out, c);
    return out;
}

std::string upper_case(std::string_view text) {
    std::string out;
    for (const char32_t c : decode_utf8_lossy(text)) append_upper_case(out, c);
    return out;
}

}  // namespace quillmere::text
