#include "quillmere_app/widgets/number_text.hpp"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

TEST(NumberText, TenthsAndHundredths) {
    EXPECT_EQ(format_tenths(125), "12.5");
    EXPECT_EQ(parse_tenths("  12.34 "), 123);
    EXPECT_EQ(parse_tenths("abc"), std::nullopt);
    EXPECT_EQ(parse_tenths("-0.05"), -1);  // halves away from zero
    EXPECT_EQ(parse_tenths("\u00A0+1.5\u3000"), 15);
    // A lone 0xA0 byte is no no-break space but a broken sequence.
    EXPECT_EQ(parse_tenths("\xA0" "1"), std::nullopt);
    EXPECT_EQ(format_hundredths(5), "0.05");
    EXPECT_EQ(parse_hundredths("1.005e1"), 1005);
}

}  // namespace
}  // namespace quillmere::app
