/*
 * Turns ICU's answers about one code point into a plain yes or no.
 */
#include "quillmere_text/character_class.hpp"

#include <unicode/uchar.h>

#include <cstdint>

namespace quillmere::text {

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_number(char32_t c) {
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    // For example '5', 'Ⅷ' and '½' each match one of these three types.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace quillmere::text
