/*
 * Checks UTF-8 decoding, encoding, counting, stepping, fault reporting and trimming against
 * hand-written byte strings. The strict functions refuse broken bytes, while the lossy ones put
 * U+FFFD in their place. Functions that take a position move it past what they read, and the
 * reading loops here depend on that to end.
 */
#include "quillmere_text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::text {
namespace {

TEST(Utf8, DecodesEveryLengthAndRefusesBrokenSequences) {
    // One character of each length, from one byte to four.
    const std::string good = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(decode_utf8_strict(good), std::u32string(U"a\u00E9\u20AC\U0001F600"));
    // In order: an overlong form, the surrogate U+D800, a value above U+10FFFF, a sequence missing
    // its last byte, a lone continuation byte, and a five-byte form that UTF-8 does not have.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80"}) {
        std::size_t pos = 0;
        EXPECT_FALSE(decode_utf8_at(bad, pos)) << bad;
        EXPECT_EQ(pos, 0u);  // nothing taken
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
    // The literal is split after \xFF because a hex escape swallows all hex digits that follow,
    // and b is one. The cut sequence at the end gives two replacements, one per byte.
    EXPECT_EQ(decode_utf8_lossy("a\xFF" "b\xE2\x82"), std::u32string(U"a\uFFFDb\uFFFD\uFFFD"));
    // A U+FFFD already in the input is valid and passes through, so the result holds two that look
    // alike.
    EXPECT_EQ(lossy_utf8("a\xFF\xEF\xBF\xBD"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, EncodesScalarValuesAndReplacesTheRest) {
    std::string out;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(out, c);
    EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    out.clear();
    // A surrogate and the first value past U+10FFFF have no UTF-8 form; each is written as U+FFFD.
    append_utf8(out, 0xD800);
    append_utf8(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
    for (std::uint64_t c : {0x0ull, 0xD7FFull, 0xE000ull, 0x10FFFFull}) EXPECT_TRUE(is_scalar_value(c)) << c;
    // The last value has 0x41 in its low 32 bits and would pass as the letter A if it were
    // narrowed before the check.
    for (std::uint64_t c : {0xD800ull, 0xDFFFull, 0x110000ull, 0xFFFFFFFFull, 0x1'0000'0041ull})
        EXPECT_FALSE(is_scalar_value(c)) << c;
}

TEST(Utf8, CountsCutsAndStepsByCharacters) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(character_count(text), 4u);
    EXPECT_EQ(character_count(""), 0u);
    struct Case {
        std::size_t n;
        std::size_t bytes;
    };
    // The result is a byte length: three characters take 1 + 2 + 3 = 6 bytes. Asking for 9 of the
    // 4 characters gives the whole 10 bytes.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{4, 10}, Case{9, 10}})
        EXPECT_EQ(first_characters(text, c.n), c.bytes) << c.n;
    // From inside a character too: the next start after it, the start before.
    const std::size_t starts[] = {0, 1, 3, 6, 10};
    // With i = 2 the character spans bytes 3 to 5: stepping back from 6 or from 5 both give 3.
    for (std::size_t i = 0; i + 1 < std::size(starts); ++i) {
        EXPECT_EQ(next_boundary(text, starts[i]), starts[i + 1]);
        EXPECT_EQ(previous_boundary(text, starts[i + 1]), starts[i]);
        EXPECT_EQ(previous_boundary(text, starts[i + 1] - 1), starts[i]) << i;
    }
    // Stepping stops at the ends of the text. A position past the end, such as 99, counts as the
    // end, so the step back lands on the last character at 6.
    EXPECT_EQ(next_boundary(text, 10), 10u);
    EXPECT_EQ(previous_boundary(text, 0), 0u);
    EXPECT_EQ(previous_boundary(text, 99), 6u);
    EXPECT_TRUE(is_continuation_byte('\x82'));
    EXPECT_FALSE(is_continuation_byte('\xE2'));
    EXPECT_FALSE(is_continuation_byte('a'));
}

TEST(Utf8, FirstInvalidNamesWhereTheBrokenSequenceStarts) {
    EXPECT_EQ(first_invalid_utf8("plain \xC3\xA9"), std::nullopt);
    // The offset is that of the lead byte, not of the place where the text runs out.
    EXPECT_EQ(first_invalid_utf8("ab\xE2\x9C"), 2u);  // cut short
    EXPECT_EQ(first_invalid_utf8("a\xFF" "b"), 1u);
    EXPECT_EQ(first_invalid_utf8("\xC3\xA9\xED\xA0\x80"), 2u);  // a surrogate
}

TEST(Utf8, TheFaultSaysHowMuchOfTheSequenceWasWellFormed) {
    struct Case {
        std::string_view bytes;
        std::optional<Utf8Fault> fault;
    };
    // A fault holds the start offset, the number of bytes that belong together, and whether the
    // text ended before the sequence could be completed. After \xED only 80 to 9F may follow, so
    // \xED\xA0\x80 counts one byte. A byte that cannot start a sequence also counts as one.
    const Case cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt},
        {"ab\xE2\x9C", Utf8Fault{2, 2, true}},
        {"\xF0\x90\x80", Utf8Fault{0, 3, true}},
        {"a\xFF" "b", Utf8Fault{1, 1, false}},
        {"a\x80", Utf8Fault{1, 1, false}},
        {"a\xE2\x9C" "b", Utf8Fault{1, 2, false}},
        {"\xED\xA0\x80", Utf8Fault{0, 1, false}},
        {"\xE0\x80\x80", Utf8Fault{0, 1, false}},
        {"\xF4\x90\x80\x80", Utf8Fault{0, 1, false}},
        {"\xC0\xAF", Utf8Fault{0, 1, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(first_utf8_fault(c.bytes), c.fault) << testing::PrintToString(c.bytes);
}

// Two ways to read past broken bytes: one U+FFFD per byte, or one per broken
// sequence (its lead and the continuation bytes that fit it).
TEST(Utf8, StepsReadBrokenBytesAsReplacements) {
    struct Case {
        std::string_view bytes;
        std::u32string per_byte;
        std::u32string per_sequence;
    };
    // The two ways differ only where continuation bytes fit their lead: F0 9F 98 gives three
    // replacements or one. In E0 80 AF the 80 does not fit after E0, so both ways give three.
    const Case cases[] = {
        {"a\xC3\xA9", U"a\u00E9", U"a\u00E9"},
        {"a\xE2\x82" "b", U"a\uFFFD\uFFFDb", U"a\uFFFDb"},
        {"\xF0\x9F\x98", U"\uFFFD\uFFFD\uFFFD", U"\uFFFD"},
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
        {"\xFF\x80", U"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string per_byte;
        // The loop has no step of its own; each call has to move pos by at least one byte.
        for (std::size_t pos = 0; pos < c.bytes.size();) per_byte.push_back(decode_utf8_lossy_at(c.bytes, pos));
        std::u32string per_sequence;
        for (std::size_t pos = 0; pos < c.bytes.size();) per_sequence.push_back(decode_utf8_or_replacement(c.bytes, pos));
        EXPECT_EQ(per_byte, c.per_byte) << testing::PrintToString(c.bytes);
        EXPECT_EQ(per_sequence, c.per_sequence) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.per_byte);
    }
    std::size_t end = 3;
    // At the end of the text both readers return U+FFFD and leave the position alone, so the
    // result alone does not tell a caller that the text is over.
    EXPECT_EQ(decode_utf8_lossy_at("abc", end), U'\uFFFD');
    EXPECT_EQ(decode_utf8_or_replacement("abc", end), U'\uFFFD');
    EXPECT_EQ(end, 3u);
}

TEST(Utf8, WhiteSpaceIsTheUnicodeSet) {
    for (char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A', U'\u2028',
                       U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(is_white_space(c)) << static_cast<int>(c);
    // These characters are mostly invisible, yet they lack the Unicode White_Space property.
    for (char32_t c : {U'a', U'\u200B', U'\u180E', U'\uFEFF', U'\u00AD'})
        EXPECT_FALSE(is_white_space(c)) << static_cast<int>(c);
}

TEST(Utf8, TrimTakesWhiteSpaceCharactersNeverLoneBytes) {
    // The bytes around the text are U+2009 and U+3000, so trimming has to take whole three-byte
    // characters.
    EXPECT_EQ(trim_white_space("\xE2\x80\x89 #.# \xE3\x80\x80"), "#.#");
    EXPECT_EQ(trim_end_white_space(" a\xC2\xA0\t"), " a");
    // 0xA0 and 0x85 alone are broken sequences, not no-break space or next line.
    EXPECT_EQ(trim_white_space("\xA0" "1\x85"), "\xA0" "1\x85");
    // C2 is the lead byte of both U+00A0 and U+0085, but alone it is no white space and stays.
    EXPECT_EQ(trim_white_space("\xC2"), "\xC2");
    EXPECT_EQ(trim_white_space(" \t\xE2\x80\xA8"), "");
}

}  // namespace
}  // namespace quillmere::text
