/*
 * Runs both case conversions on each UTF-8 input and compares them with exact strings, including
 * results of another length and a byte that is not valid UTF-8.
 */
#include "quillmere_text/letter_case.hpp"

#include <gtest/gtest.h>

namespace quillmere::text {
namespace {

TEST(LetterCase, EachCharacterTakesItsCase) {
    struct Case {
        std::string_view text;
        std::string_view lower;
        std::string_view upper;
    };
    // Upper case of ß is two letters, so "straße" gives "STRASSE", while ẞ is already upper case
    // and stays. The stray byte 0xFF becomes U+FFFD in both directions.
    const Case cases[] = {
        {"Sélection", "sélection", "SÉLECTION"},
        {"\u00ff\u0178", "\u00ff\u00ff", "\u0178\u0178"},
        {"\u0130", "i\u0307", "\u0130"},  // one character, two in lower case
        {"stra\u00dfe", "stra\u00dfe", "STRASSE"},
        {"\u01c4\u1e9e\u0394\u0416", "\u01c6\u00df\u03b4\u0436", "\u01c4\u1e9e\u0394\u0416"},
        {"\u0142\u0141\u017e", "\u0142\u0142\u017e", "\u0141\u0141\u017d"},
        {"\u2190 1+\u2212", "\u2190 1+\u2212", "\u2190 1+\u2212"},
        {"a\xFF", "a\uFFFD", "A\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_case(c.text), c.lower) << c.text;
        EXPECT_EQ(upper_case(c.text), c.upper) << c.text;
    }
}

}  // namespace
}  // namespace quillmere::text
