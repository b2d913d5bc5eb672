/*
 * Checks the font functions through their results and through the public fields of the font they
 * change. Fonts are reached through a FontHandle that shares one font among its copies, so the
 * sharing tests compare pointers and shares_with before and after a write. Small builders make the
 * fonts: make_font gives an empty one, insert adds a glyph of one repeated byte, numbered_font
 * gives pixels that can be told apart, and ramp_font gives glyphs with a chosen amount of ink.
 * Refusals come back as a value holding a FontError, and the tests then check that the font did
 * not change. The rest covers scaling, equality, character classes, grouping, ink ramps and the
 * text form of errors.
 */
#include "quillmere_core/font.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::core {
namespace {

// The largest 32-bit value, so largest plus one does not fit and prepare_glyph has to look for a
// free id below it.
constexpr GlyphId max_id = 4'294'967'295u;

FontHandle make_font(std::uint32_t w, std::uint32_t h) {
    auto font = new_font(w, h);
    // The ASSERT macros of GoogleTest return without a value and so need a void function; a helper
    // that returns a font has to use EXPECT.
    EXPECT_TRUE(font.has_value());
    return *font;
}

Bitmap filled_bitmap(const Font& font, std::uint8_t value) {
    // A bitmap holds one byte per pixel. The cast makes the product a std::size_t, the type the
    // bitmap is sized by.
    return Bitmap(static_cast<std::size_t>(font.cell_width) * font.cell_height, value);
}

void insert(FontHandle& font, GlyphId id, std::optional<char32_t> c, std::uint8_t value = 1) {
    // A failed ASSERT leaves this helper, not the test that called it; the test is marked as
    // failed but runs on.
    ASSERT_TRUE(insert_font_glyph(font, id, c, filled_bitmap(*font, value)).has_value());
}

TEST(NewFont, CellSidesOutsideOneToSixtyFourAreRefused) {
    struct Case {
        std::uint32_t w, h;
        bool ok;
    };
    // Both ends of the range are tried on both sides: 0 and 65 are refused for width and for
    // height, while 1 and 64 are accepted. The other side is a valid 8 in the refused cases, so
    // the refusal can come from one side alone.
    for (const Case c : {Case{0, 8, false}, Case{65, 8, false}, Case{8, 65, false},
                         Case{8, 0, false}, Case{1, 1, true}, Case{64, 64, true}}) {
        auto font = new_font(c.w, c.h);
        ASSERT_EQ(font.has_value(), c.ok) << c.w << " x " << c.h;
        if (c.ok) {
            EXPECT_EQ((*font)->cell_width, c.w);
            EXPECT_TRUE((*font)->glyphs.empty());
        } else {
            EXPECT_EQ(font.error(), FontError(FontErrorKind::BadCellSize));
        }
    }
}

TEST(InsertFontGlyph, ChecksSizeThenIdAndLeavesTheFontAsItWas) {
    FontHandle font = make_font(8, 8);
    insert(font, 3, U'A');
    const Font* before = font.get();
    // The size test comes first, even when the id is taken too.
    auto wrong_size = insert_font_glyph(font, 3, U'B', Bitmap(63, 1));
    ASSERT_FALSE(wrong_size);
    EXPECT_EQ(wrong_size.error(), FontError(FontErrorKind::BadBitmapSize));
    // 64 bytes fit the 8 x 8 cell, so this call gets past the size test and is refused for the id
    // 3 that is already taken.
    auto duplicate = insert_font_glyph(font, 3, U'B', Bitmap(64, 1));
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), FontError::duplicate_id(3));
    // An unchanged pointer shows that the font was not replaced, but not that nothing was written
    // into it. The glyph count and the absent U'B' cover that.
    EXPECT_EQ(font.get(), before);
    EXPECT_EQ(font->glyphs.size(), 1u);
    EXPECT_FALSE(glyph_of_character(*font, U'B'));
}

TEST(InsertFontGlyph, FirstGlyphOfACharacterKeepsTheMap) {
    FontHandle font = make_font(2, 2);
    insert(font, 10, U'A');
    insert(font, 11, U'A');
    insert(font, 12, std::nullopt);
    // Both glyphs name U'A', but the map still leads to id 10, the first inserted. Glyph 11 keeps
    // the character in its own record, as the check of glyphs[1] shows.
    EXPECT_EQ(glyph_of_character(*font, U'A'), 10u);
    ASSERT_EQ(font->glyphs.size(), 3u);
    EXPECT_EQ(font->glyphs[1].character, U'A');
    // glyph_index gives the position in the glyph list, not the id: 12 was inserted third, so it
    // sits at 2.
    EXPECT_EQ(glyph_index(*font, 12), 2u);
    // Three glyphs leave one map entry, because the second U'A' and the glyph without a character
    // add none.
    EXPECT_EQ(font->characters.size(), 1u);
}

TEST(InsertFontGlyph, StopsAtTheGlyphLimit) {
    FontHandle font = make_font(1, 1);
    // Stops one short of the limit, with ids 0 to max_font_glyphs - 2, so that the next insert
    // fills the last place. Ids 70'000 and 70'001 must lie above this range: with a limit over
    // 70'001 the first of them would already be taken.
    for (GlyphId id = 0; id + 1 < max_font_glyphs; ++id) insert(font, id, std::nullopt);
    EXPECT_TRUE(insert_font_glyph(font, 70'000, std::nullopt, Bitmap(1, 1)));
    auto refused = insert_font_glyph(font, 70'001, std::nullopt, Bitmap(1, 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FontError(FontErrorKind::TooManyGlyphs));
    EXPECT_EQ(font->glyphs.size(), max_font_glyphs);
}

TEST(PrepareGlyph, TakesTheNextIdentifier) {
    struct Case {
        const char* name;
        std::vector<GlyphId> ids;
        GlyphId expected;
    };
    // Normally the answer is the largest id plus one, so {0, 1, 7} gives 8 and not the free 2.
    // With max_id in use the lowest free id is taken. The third case gives 2 and so tells this
    // search from a plain wrap to 0, which the last case alone could not do.
    const Case cases[] = {
        {"empty font", {}, 0},
        {"gaps below the largest are not reused", {0, 1, 7}, 8},
        {"largest in use: lowest free", {0, 1, 3, max_id}, 2},
        {"largest in use, zero free", {5, max_id}, 0},
    };
    for (const Case& c : cases) {
        FontHandle font = make_font(1, 1);
        for (GlyphId id : c.ids) insert(font, id, std::nullopt);
        // Braces list the bytes, so Bitmap{1} is a single pixel of value 1, whereas Bitmap(3, 1)
        // would be three bytes of value 1. The call also inserts the glyph and maps its character,
        // which the last two checks confirm.
        auto id = prepare_glyph(font, U'x', Bitmap{1});
        ASSERT_TRUE(id) << c.name;
        EXPECT_EQ(*id, c.expected) << c.name;
        EXPECT_TRUE(has_glyph(*font, c.expected)) << c.name;
        EXPECT_EQ(glyph_of_character(*font, U'x'), c.expected) << c.name;
    }
}

TEST(PrepareGlyph, PassesRefusalsThrough) {
    FontHandle font = make_font(2, 2);
    // A 2 x 2 cell needs four bytes; three make the inner insert refuse, and its error must reach
    // the caller unchanged.
    auto refused = prepare_glyph(font, std::nullopt, Bitmap(3, 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FontError(FontErrorKind::BadBitmapSize));
    EXPECT_TRUE(font->glyphs.empty());
}

// Sharing has two levels, the font and the bitmap of a glyph. A write must separate both for the
// glyph written, yet leave the bitmaps of other glyphs shared, or changing one pixel would cost a
// copy of all the ink.
TEST(FontSharing, ChangingACopyLeavesTheOriginal) {
    FontHandle original = make_font(2, 2);
    insert(original, 0, U'a', 1);
    insert(original, 1, U'b', 2);
    FontHandle copy = original;
    ASSERT_TRUE(copy.shares_with(original));

    // Asking for writable bytes is what separates the copy from the original, so it has to go
    // through the handle and not through the font behind it.
    auto bytes = glyph_bitmap_mut(copy, 0);
    ASSERT_TRUE(bytes);
    (*bytes)[3] = 9;
    EXPECT_FALSE(copy.shares_with(original));
    EXPECT_EQ((*original->glyphs[0].bitmap)[3], 1);
    EXPECT_EQ((*copy->glyphs[0].bitmap)[3], 9);
    // Only the written glyph's bitmap was copied.
    EXPECT_TRUE(copy->glyphs[1].bitmap.shares_with(original->glyphs[1].bitmap));
    EXPECT_FALSE(copy->glyphs[0].bitmap.shares_with(original->glyphs[0].bitmap));

    // A second write into the now private copy copies nothing more.
    const std::uint8_t* at = copy->glyphs[0].bitmap->data();
    (*glyph_bitmap_mut(copy, 0))[0] = 5;
    EXPECT_EQ(copy->glyphs[0].bitmap->data(), at);

    // An insert has to separate the handles as well, otherwise glyph 2 and its character would
    // appear in the original.
    FontHandle third = original;
    insert(third, 2, U'c');
    EXPECT_EQ(original->glyphs.size(), 2u);
    EXPECT_FALSE(glyph_of_character(*original, U'c'));
}

TEST(FontSharing, AbsentIdCopiesNothing) {
    FontHandle original = make_font(2, 2);
    insert(original, 0, U'a');
    FontHandle copy = original;
    // The id has to be looked up before the font is copied. In the other order a call that finds
    // nothing would still end the sharing.
    EXPECT_FALSE(glyph_bitmap_mut(copy, 42));
    EXPECT_TRUE(copy.shares_with(original));
}

// A glyph whose byte at (x, y) is y x 16 + x + 1, so every pixel is distinct.
FontHandle numbered_font(std::uint32_t w, std::uint32_t h) {
    FontHandle font = make_font(w, h);
    Bitmap bitmap(static_cast<std::size_t>(w) * h);
    // With at most 16 columns and 16 rows no two pixels get the same value: the last one of an 8 x
    // 16 glyph is 15 x 16 + 7 + 1 = 248. Adding 1 keeps these values above 0, so a blank pixel
    // cannot pass for one of them.
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            bitmap[y * w + x] = static_cast<std::uint8_t>(y * 16 + x + 1);
    }
    EXPECT_TRUE(insert_font_glyph(font, 7, U'#', std::move(bitmap)));
    return font;
}

// Repeats the formula of numbered_font for the expected value, so the two must change together.
std::uint8_t numbered(std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(y * 16 + x + 1);
}

TEST(GlyphBitmapScaled, PicksNearestPixelsFromTheTopLeft) {
    FontHandle font = numbered_font(8, 16);
    const Bitmap half = glyph_bitmap_scaled(*font, 7, 4, 8);
    ASSERT_EQ(half.size(), 32u);
    EXPECT_EQ(half[0], numbered(0, 0));
    EXPECT_EQ(half[1], numbered(2, 0));
    EXPECT_EQ(half[2], numbered(4, 0));
    EXPECT_EQ(half[3], numbered(6, 0));
    // Index 4 starts the second row of the 4-wide result. Halving doubles the source position, so
    // row 1 reads source row 2, and the last pixel (3, 7) reads (6, 14).
    EXPECT_EQ(half[4], numbered(0, 2));
    EXPECT_EQ(half[4 * 7 + 3], numbered(6, 14));

    const Bitmap doubled = glyph_bitmap_scaled(*font, 7, 16, 32);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(doubled[y * 16 + x], numbered(x / 2, y / 2)) << x << ", " << y;
        }
    }
    EXPECT_EQ(glyph_bitmap_scaled(*font, 7, 8, 16), *font->glyphs[0].bitmap);
    // Unequal factors on the two axes.
    const Bitmap odd = glyph_bitmap_scaled(*font, 7, 3, 5);
    // Row 4, column 2 of a 3 x 5 result. The divisions round down: 2 x 8 / 3 = 5 and 4 x 16 / 5 =
    // 12, so the byte is 12 x 16 + 5 + 1 = 198.
    EXPECT_EQ(odd[3 * 4 + 2], numbered(2 * 8 / 3, 4 * 16 / 5));
}

TEST(GlyphBitmapScaled, MissingGlyphIsBlankAndZeroSizeIsEmpty) {
    FontHandle font = numbered_font(8, 8);
    // An unknown id still gives a bitmap of the requested size, all zeros, so a caller can draw it
    // without a check of its own: 3 x 2 gives six bytes.
    EXPECT_EQ(glyph_bitmap_scaled(*font, 99, 8, 8), Bitmap(64, 0));
    EXPECT_EQ(glyph_bitmap_scaled(*font, 99, 3, 2), Bitmap(6, 0));
    EXPECT_TRUE(glyph_bitmap_scaled(*font, 7, 0, 5).empty());
    EXPECT_TRUE(glyph_bitmap_scaled(*font, 7, 5, 0).empty());
}

TEST(FontEq, ComparesEveryPartInOrder) {
    auto build = [](std::vector<std::pair<GlyphId, std::optional<char32_t>>> glyphs,
                    std::uint8_t ink = 1) {
        FontHandle font = make_font(2, 2);
        for (auto [id, c] : glyphs) insert(font, id, c, ink);
        return font;
    };
    FontHandle a = build({{0, U'a'}, {1, std::nullopt}});
    // Built separately, the two fonts share nothing, so equality has to come from their contents
    // and not from a common pointer.
    EXPECT_TRUE(font_eq(*a, *build({{0, U'a'}, {1, std::nullopt}})));
    FontHandle shared = a;
    EXPECT_TRUE(font_eq(*a, *shared));
    // The same two glyphs in another order make a different font: the position in the list counts.
    EXPECT_FALSE(font_eq(*a, *build({{1, std::nullopt}, {0, U'a'}})));
    EXPECT_FALSE(font_eq(*a, *build({{0, U'b'}, {1, std::nullopt}})));
    EXPECT_FALSE(font_eq(*a, *build({{0, U'a'}, {1, U'b'}})));
    EXPECT_FALSE(font_eq(*a, *build({{0, U'a'}})));
    EXPECT_FALSE(font_eq(*a, *build({{0, U'a'}, {1, std::nullopt}}, 2)));
    FontHandle other_size = make_font(2, 3);
    EXPECT_FALSE(font_eq(*make_font(2, 2), *other_size));
    // Starts as a share of a, and the write through glyph_bitmap_mut separates it, so the two
    // differ in one byte, now 0 instead of 1.
    FontHandle one_pixel = a;
    (*glyph_bitmap_mut(one_pixel, 1))[2] = 0;
    EXPECT_FALSE(font_eq(*a, *one_pixel));
}

TEST(IsVisibleChar, ControlsFormattingAndCombiningMarksAreInvisible) {
    for (std::uint32_t c : {0x0009u, 0x001Fu, 0x007Fu, 0x0085u, 0x009Fu, 0x00ADu, 0x0301u, 0x05BFu,
                            0x200Du, 0x2028u, 0xFE0Fu, 0xFEFFu, 0x1D17Au, 0xE0001u, 0xE01EFu}) {
        EXPECT_FALSE(is_visible_char(c)) << std::hex << c;
    }
    // Several values sit right after an invisible one of the list above: U+00AE after U+00AD,
    // U+0370 after the combining marks that end at U+036F, U+05C0 after U+05BF and U+E01F0 after
    // U+E01EF. Spaces such as U+0020 and U+00A0 count as visible.
    for (std::uint32_t c : {0x0020u, 0x0041u, 0x007Eu, 0x00A0u, 0x00AEu, 0x036Fu + 1, 0x05C0u,
                            0x2588u, 0x1F600u, 0xE01F0u, 0x10FFFFu}) {
        EXPECT_TRUE(is_visible_char(c)) << std::hex << c;
    }
}

TEST(GlyphCategory, FirstRuleThatMatches) {
    struct Case {
        std::optional<char32_t> c;
        GlyphCategory expected;
    };
    using G = GlyphCategory;
    // Some characters would fit more than one group, so the order of the rules decides: U'+' and
    // U'|' are ASCII symbols but count as Math before Punctuation is tried. Superscripts,
    // fractions and Roman numerals go to Digits. For the drawing ranges the first code point is
    // tried, and for Lines the last one too, since U+2580 right after it is already Blocks.
    const Case cases[] = {
        {std::nullopt, G::NoCharacter},
        {U'+', G::Math},
        {U'|', G::Math},
        {0x00D7, G::Math},
        {0x2200, G::Math},
        {U'!', G::Punctuation},
        {U'/', G::Punctuation},
        {U'@', G::Punctuation},
        {U'`', G::Punctuation},
        {0x00BF, G::Punctuation},
        {0x2014, G::Punctuation},
        {0x00E9, G::Letters},
        {0x00AA, G::Letters},
        {0x00B5, G::Letters},
        {0x4E00, G::Letters},
        {U'z', G::Letters},
        {U'7', G::Digits},
        {0x00B2, G::Digits},
        {0x00BD, G::Digits},
        {0x0663, G::Digits},
        {0x2164, G::Digits},
        {U' ', G::Other},
        {0x20AC, G::Other},
        {0x0009, G::Other},
        {0x2500, G::Lines},
        {0x257F, G::Lines},
        {0x2580, G::Blocks},
        {0x25A0, G::Geometric},
        {0x2800, G::Braille},
        {0x2190, G::Arrows},
        {0x27F0, G::Arrows},
        {0x2900, G::Arrows},
    };
    for (const Case& c : cases) {
        // A case without a character prints as ffffffff, which is no valid code point and so
        // cannot be confused with a real one.
        EXPECT_EQ(glyph_category(c.c), c.expected)
            << std::hex << (c.c ? static_cast<std::uint32_t>(*c.c) : 0xFFFFFFFFu);
    }
}

TEST(GlyphsByCategory, GroupsAscendInFontOrder) {
    FontHandle font = make_font(1, 1);
    insert(font, 0, U'1');
    insert(font, 1, U'a');
    insert(font, 2, std::nullopt);
    insert(font, 3, U'2');
    insert(font, 4, U'b');
    insert(font, 5, U'!');
    // The groups come in a fixed order and not by first appearance: Digits would lead otherwise,
    // since glyph 0 is U'1'. Categories without a glyph are left out, which is why an empty font
    // gives an empty list.
    const std::vector<GlyphGroup> expected = {
        {GlyphCategory::Letters, {1, 4}},
        {GlyphCategory::Digits, {0, 3}},
        {GlyphCategory::Punctuation, {5}},
        {GlyphCategory::NoCharacter, {2}},
    };
    EXPECT_EQ(glyphs_by_category(*font), expected);
    EXPECT_TRUE(glyphs_by_category(*make_font(1, 1)).empty());
}

TEST(RecentGlyphs, SkipsIdsTheFontNoLongerHas) {
    FontHandle font = make_font(1, 1);
    insert(font, 4, std::nullopt);
    insert(font, 9, std::nullopt);
    const std::vector<GlyphId> recent = {9, 3, 4, 9};
    // The order of use and the repeated 9 are kept; the unknown 3 is dropped without a gap.
    EXPECT_EQ(recent_glyphs(*font, recent), (std::vector<GlyphId>{9, 4, 9}));
    EXPECT_TRUE(recent_glyphs(*make_font(1, 1), recent).empty());
    EXPECT_TRUE(recent_glyphs(*font, {}).empty());
}

// A 4 x 4 font where the glyph of character c has `ink` pixels of value 1.
FontHandle ramp_font(std::initializer_list<std::pair<char32_t, std::uint32_t>> glyphs) {
    FontHandle font = make_font(4, 4);
    GlyphId id = 0;
    for (auto [c, ink] : glyphs) {
        Bitmap bitmap(16, 0);
        // The ink must not exceed 16, the number of bytes in a 4 x 4 bitmap.
        for (std::uint32_t i = 0; i < ink; ++i) bitmap[i] = 1;
        EXPECT_TRUE(insert_font_glyph(font, id++, c, std::move(bitmap)));
    }
    return font;
}

TEST(RampGlyphs, OrdersByInkKeepingTextOrderOnTies) {
    FontHandle font = ramp_font({{U'#', 12},
                                 {U'.', 1},
                                 {U':', 2},
                                 {U'-', 2},
                                 {U'=', 4},
                                 {U'+', 5},
                                 {U'*', 7},
                                 {U'%', 9},
                                 {U'@', 16},
                                 {U' ', 0}});
    // U'-' and U':' both have ink 2. U'-' comes first in this text while U':' has the lower id, so
    // the result shows that ties follow the text and not the font.
    const Ramp ramp = ramp_glyphs(*font, "@#%*+=-:. ");
    std::u32string order;
    for (const RampEntry& e : ramp.entries) order += e.character;
    EXPECT_EQ(order, U" .-:=+*%#@");
    EXPECT_TRUE(ramp.missing.empty());
    EXPECT_EQ(ramp.entries[0], (RampEntry{U' ', 9, 0}));
    EXPECT_EQ(ramp.entries[9], (RampEntry{U'@', 8, 16}));
    // Ink adds the byte values, not the inked pixels.
    FontHandle heavy = make_font(1, 2);
    ASSERT_TRUE(insert_font_glyph(heavy, 0, U'x', Bitmap{200, 100}));
    // 200 + 100 = 300 does not fit in a byte, so the sum has to be kept in a wider type.
    EXPECT_EQ(ramp_glyphs(*heavy, "x").entries[0].ink, 300u);
}

TEST(RampGlyphs, ReadsSixtyFourCharactersOnceEach) {
    FontHandle font = ramp_font({{U'a', 1}, {0x00E9, 2}});
    const Ramp repeated = ramp_glyphs(*font, "aa");
    ASSERT_EQ(repeated.entries.size(), 1u);
    EXPECT_TRUE(repeated.missing.empty());

    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // \xA9 would swallow the c and the a. The text reads b, é, c, a, b and one invalid byte; the
    // second b adds nothing to the missing list.
    const Ramp mixed = ramp_glyphs(*font,
                                   "b\xC3\xA9"
                                   "ca"
                                   "b\xFF");
    EXPECT_EQ(mixed.entries.size(), 2u);
    // A byte that is no UTF-8 reads as the replacement character.
    EXPECT_EQ(mixed.missing, (std::vector<char32_t>{U'b', U'c', 0xFFFD}));

    // 100 distinct characters: only the first 64 are looked at.
    std::string text;
    // Writes two-byte UTF-8, which reaches up to U+07FF: the lead byte carries the bits above the
    // low six, the second byte the low six. U+0100 becomes C4 80.
    for (char32_t c = 0x100; c < 0x100 + 100; ++c) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    const Ramp long_text = ramp_glyphs(*font, text);
    ASSERT_EQ(long_text.missing.size(), 64u);
    EXPECT_EQ(long_text.missing.back(), char32_t{0x100 + 63});
    // Repeats count among the 64 characters read.
    std::string with_repeats(70, 'z');
    // The a is character 71 and so past the 64 that are read. The font has a glyph for it, so
    // counting distinct characters instead would give one entry.
    with_repeats += "a";
    EXPECT_TRUE(ramp_glyphs(*font, with_repeats).entries.empty());
}

TEST(FontErrorDebug, NamesTheKindAndItsPayload) {
    EXPECT_EQ(font_error_debug(FontErrorKind::BadCellSize), "BadCellSize");
    EXPECT_EQ(font_error_debug(FontErrorKind::IdExhausted), "IdExhausted");
    EXPECT_EQ(font_error_debug(FontError::duplicate_id(5)), "DuplicateId(5)");
    EXPECT_EQ(font_error_debug(FontError::unknown_glyph(max_id)), "UnknownGlyph(4294967295)");
    // Code points are written in hex with at least four digits, so 0x301 gets a leading zero and
    // 0x1F600 keeps its five; ids are written in decimal.
    EXPECT_EQ(font_error_debug(FontError::unusable_character(0x301)), "UnusableCharacter(U+0301)");
    EXPECT_EQ(font_error_debug(FontError::character_taken(0x1F600)), "CharacterTaken(U+1F600)");
}

}  // namespace
}  // namespace quillmere::core
