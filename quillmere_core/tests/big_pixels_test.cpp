#include "quillmere_core/big_pixels.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::core {
namespace {

using Rows = std::vector<std::string>;

// A font whose glyphs are drawn as rows of '1' (ink) and '0'.
FontHandle drawn_font(std::uint32_t w, std::uint32_t h,
                      std::initializer_list<std::pair<char32_t, std::vector<std::string>>> glyphs) {
    FontHandle font = *new_font(w, h);
    GlyphId id = 0;
    for (const auto& [c, picture] : glyphs) {
        Bitmap bitmap;
        for (const std::string& row : picture) {
            for (char p : row) bitmap.push_back(p == '1' ? 255 : 0);
        }
        EXPECT_TRUE(insert_font_glyph(font, id++, c, std::move(bitmap)));
    }
    return font;
}

// 2 x 4 pixel letters: A has ink at its top left and bottom right, B fills
// its left column.
FontHandle tall_font() {
    return drawn_font(2, 4, {{U'A', {"10", "00", "00", "01"}}, {U'B', {"10", "10", "10", "10"}}});
}

TEST(BigPixels, BlockIsTheLongSideOverTheShortRoundedHalfUp) {
    struct Case {
        std::uint32_t w, h;
        PixelBlock block;
    };
    for (const Case& c : {Case{8, 16, {1, 2}}, Case{16, 16, {1, 1}}, Case{16, 8, {2, 1}}, Case{9, 16, {1, 2}},
                          Case{6, 13, {1, 2}}, Case{3, 16, {1, 5}}, Case{7, 2, {4, 1}}, Case{0, 0, {1, 1}},
                          Case{0xFFFF'FFFF, 1, {0xFFFF'FFFF, 1}}}) {
        EXPECT_EQ(big_pixel_block(c.w, c.h), c.block) << c.w << " x " << c.h;
    }
}

TEST(BigPixels, EachCellStandsForItsBlockOfPixels) {
    const FontHandle font = tall_font();
    // Native 2 x 4 cells: blocks of 1 x 2, two rows per letter.
    EXPECT_EQ(big_pixels(*font, 2, 4, "A", U'#'), (Rows{"# ", " #"}));
    EXPECT_EQ(big_pixels(*font, 2, 4, "AB", U'#'), (Rows{"# # ", " ## "}));
    // Square cells: one cell per pixel.
    EXPECT_EQ(big_pixels(*font, 4, 4, "A", U'#'), (Rows{"# ", "  ", "  ", " #"}));
    // Wide cells: blocks of 2 x 1.
    EXPECT_EQ(big_pixels(*font, 4, 2, "A", U'#'), (Rows{"#", " ", " ", "#"}));
}

TEST(BigPixels, RaggedLastBlockReadsOnlyTheGlyphsPixels) {
    // 2 x 3 letters in blocks of 1 x 2: the second row looks at pixel row 2 only.
    const FontHandle font = drawn_font(2, 3, {{U'A', {"00", "00", "10"}}});
    EXPECT_EQ(big_pixels(*font, 2, 4, "A", U'#'), (Rows{"  ", "# "}));
}

TEST(BigPixels, LinesAndMissingCharacters) {
    const FontHandle font = tall_font();
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    };
    for (const Case& c :
         {Case{"missing characters are skipped", "A?B", {"# # ", " ## "}},
          Case{"carriage return and line feed", "A\r\nB", {"# ", " #", "# ", "# "}},
          Case{"a final line feed adds no line", "A\n", {"# ", " #"}},
          Case{"a lone line feed", "\n", {"", ""}}, Case{"only missing characters", "??", {"", ""}},
          Case{"broken bytes are skipped", "A\xC3", {"# ", " #"}}, Case{"nothing", "", {}}}) {
        EXPECT_EQ(big_pixels(*font, 2, 4, c.text, U'#'), c.rows) << c.name;
    }
}

TEST(BigPixels, InkIsWrittenInUtf8) {
    const FontHandle font = tall_font();
    EXPECT_EQ(big_pixels(*font, 2, 4, "A", 0x2588), (Rows{"\xE2\x96\x88 ", " \xE2\x96\x88"}));
}

}  // namespace
}  // namespace quillmere::core
