/*
 * Checks that text is shortened between characters, never inside one, with the suffix kept whole.
 * The limit is given as a count, a test on the finished text or a measured width.
 */
#include "quillmere_app/widgets/ellipsis.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillmere::app {
namespace {

// Counts bytes, of which "…" takes three: "abc…!" is just 7.
auto fits(std::size_t n) {
    return [n](const std::string& t) { return t.size() <= n; };
}

// One unit a character, so that a cut inside a character would show.
float characters_wide(std::string_view t) { return static_cast<float>(text::character_count(t)); }

TEST(Ellipsis, CutsAtCharactersAndKeepsTheSuffix) {
    EXPECT_EQ(elide_text("héllo", 2, " · 4 × 3"), "hé… · 4 × 3");
    // The ellipsis is added even when nothing is cut.
    EXPECT_EQ(elide_text("ab", 5), "ab…");
    EXPECT_EQ(fitted_text("photo", " · 4 × 3", fits(100)), "photo · 4 × 3");
    EXPECT_EQ(fitted_text("abcdefgh", "!", fits(7)), "abc…!");
    EXPECT_EQ(fitted_text("abcdefgh", "!", fits(1)), "…!") << "with no room only the suffix is left";
}

TEST(Ellipsis, FitsAWidthMeasuredByCharacters) {
    struct Case {
        std::string_view text;
        float width;
        std::string_view shown;
    };
    // The ellipsis needs room too: width 5 leaves four letters. It stays even at width 0, while
    // empty text stays empty.
    const Case cases[] = {
        {"calque", 6, "calque"},
        {"calque", 5, "calq…"},
        {"éàüöß", 3, "éà…"},
        {"日本語の名前", 4, "日本語…"},
        {"abc", 1, "…"},
        {"abc", 0, "…"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitted_to_width(c.text, c.width, characters_wide), c.shown) << c.text << " in " << c.width;
}

}  // namespace
}  // namespace quillmere::app
