/*
 * Checks is_alphabetic and is_number against a table of code points from several scripts, with
 * symbols and unassigned values that belong to neither class.
 */
#include "quillmere_text/character_class.hpp"

#include <gtest/gtest.h>

namespace quillmere::text {
namespace {

TEST(CharacterClass, LettersAndNumbersOfEveryScript) {
    struct Case {
        char32_t c;
        bool alphabetic;
        bool number;
    };
    // The classes can overlap: the Roman numeral U+216B is both. Numbers reach beyond decimal
    // digits, as the fraction U+00BD and the circled U+2460 show.
    const Case cases[] = {
        {U'a', true, false},       {U'\u00E9', true, false}, {U'\u0416', true, false},
        {U'\u4E2D', true, false},  {U'\u00AA', true, false}, {U'7', false, true},
        {U'\u0663', false, true},  {U'\u00BD', false, true}, {U'\u2460', false, true},
        {U'\u216B', true, true},   {U'-', false, false},     {U' ', false, false},
        {U'\u2500', false, false}, {U'\uFFFD', false, false}, {U'\U0010FFFF', false, false},
    };
    for (const Case& c : cases) {
        // The cast prints a failing code point as a hex number.
        EXPECT_EQ(is_alphabetic(c.c), c.alphabetic) << std::hex << static_cast<std::uint32_t>(c.c);
        EXPECT_EQ(is_number(c.c), c.number) << std::hex << static_cast<std::uint32_t>(c.c);
    }
}

}  // namespace
}  // namespace quillmere::text
