/*
 * Checks the two text helpers behind the searches: lowercase_text, which drops white space and
 * lower-cases the rest, and matches_filter, which looks for a query in either of two texts once
 * case and blanks no longer count.
 */
#include "quillmere_app/shortcuts/search.hpp"

#include <gtest/gtest.h>

namespace quillmere::app {
namespace {

TEST(SearchKey, WhiteSpaceGoesAndEveryCharacterTakesItsLowerCase) {
    const struct {
        std::string_view text;
        std::string_view key;
    } cases[] = {
        {" Ctrl + Shift ", "ctrl+shift"},
        {"Page Up", "pageup"},
        {"\tA\u00a0B\u3000C\u2028D\u0085E\u202f", "abcde"},
        {"\u00c9CHAP", "\u00e9chap"},
        {"\u0130", "i\u0307"},  // one character, two in lower case
        {"\u01c4\u1e9e\u0394\u0416", "\u01c6\u00df\u03b4\u0436"},
        {"\u2190 \u2212", "\u2190\u2212"},
    };
    for (const auto& c : cases) EXPECT_EQ(lowercase_text(c.text), c.key) << c.text;
}

TEST(Search, TheFilterIgnoresCaseAndBlanks) {
    // The blank inside the query goes too: "Z oom" becomes "zoom", which "zoomin" contains.
    EXPECT_TRUE(matches_filter("Z oom", "zoom in", ""));
    EXPECT_TRUE(matches_filter("", "x", "y"));
    EXPECT_TRUE(matches_filter("   ", "x", "y"));
    EXPECT_TRUE(matches_filter("\u00C9TAPE", "", "une \u00E9tape"));
    EXPECT_FALSE(matches_filter("zz", "zoom", "in"));
}

}  // namespace
}  // namespace quillmere::app
