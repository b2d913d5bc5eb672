/*
 * Checks the reading of single hex digits and of whole hexadecimal character codes, including the
 * inputs that must be refused.
 */
#include "quillmere_text/hex.hpp"

#include <gtest/gtest.h>

namespace quillmere::text {
namespace {

TEST(Hex, DigitsInEitherCase) {
    EXPECT_EQ(hex_digit_value('0'), 0);
    EXPECT_EQ(hex_digit_value('9'), 9);
    EXPECT_EQ(hex_digit_value('a'), 10);
    EXPECT_EQ(hex_digit_value('F'), 15);
    // Most of these are direct neighbours of the valid ranges in ASCII: / and : around 0 to 9, @
    // and G around A to F, ` and g around a to f.
    for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\0'}) EXPECT_EQ(hex_digit_value(c), -1) << int(c);
}

// One leading plus and extra leading zeros are accepted. Surrogates (D800 to DFFF), values above
// 10FFFF and numbers too long for 32 bits, such as 1FFFFFFFF, give nullopt.
TEST(Hex, ScalarValues) {
    const struct {
        const char* digits;
        std::optional<char32_t> value;
    } cases[] = {
        {"41", U'A'},           {"+1F600", U'\U0001F600'}, {"10FFFF", U'\U0010FFFF'}, {"0000041", U'A'},
        {"", std::nullopt},     {"+", std::nullopt},       {"++41", std::nullopt},    {"D800", std::nullopt},
        {"DFFF", std::nullopt}, {"110000", std::nullopt},  {"1FFFFFFFF", std::nullopt}, {"4 1", std::nullopt},
        {"-41", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_hex_scalar(c.digits), c.value) << c.digits;
}

}  // namespace
}  // namespace quillmere::text
