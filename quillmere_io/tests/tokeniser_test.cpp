/*
 * Drives the line, token, number and name readers with short literal texts and compares whole
 * results, with errors checked down to their line numbers. The readers are cursors that hand out
 * views, so small helpers run a cursor to its end and copy each piece into a string. A text that
 * is still arriving is imitated by a second thread that fills a buffer while the test reads it.
 */
#include "quillmere_io/tokeniser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quillmere_io/project/motionblock.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

// Each line is copied, as next_line returns a view into the text. The loop asks lines_left first,
// so the dereference always finds a value.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    TextLines lines = make_text_lines(text);
    while (lines_left(lines)) out.emplace_back(*next_line(lines));
    return out;
}

std::vector<std::string> tokens_of(std::string_view line) {
    std::vector<std::string> out;
    Tokens tokens(line);
    while (auto t = tokens.next()) out.emplace_back(*t);
    return out;
}

std::string describe(const std::expected<std::uint32_t, FormatError>& result) {
    return result ? std::to_string(*result) : text::debug_form(result.error());
}

TEST(SplitLines, LineFeedsCarriageReturnsAndTheByteOrderMark) {
    using V = std::vector<std::string>;
    // An empty text is one empty line, not none: the cursor at 0 is not past the size 0.
    EXPECT_EQ(lines_of(""), V{""});
    EXPECT_EQ(lines_of("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(lines_of("a\nb\n"), (V{"a", "b", ""}));
    EXPECT_EQ(lines_of("a\r\nb\r\n"), (V{"a", "b", ""}));
    // One carriage return goes with its line feed; the one before it, and one in the middle of a
    // line, stay as content.
    EXPECT_EQ(lines_of("a\r\r\nb\rc"), (V{"a\r", "b\rc"}));
    EXPECT_EQ(lines_of("\xEF\xBB\xBFquillmere 1\n"), (V{"quillmere 1", ""}));
    // Only a mark at the very start is skipped, and only one.
    EXPECT_EQ(lines_of("\xEF\xBB\xBF\xEF\xBB\xBFx"), (V{"\xEF\xBB\xBFx"}));
    EXPECT_EQ(lines_of("\xEF\xBB"), (V{"\xEF\xBB"}));
}

// The lines of a text as it comes in pieces of `piece` bytes, only the
// first `comes` of them (the reading stopping short there); the bytes not
// yet in place are line feeds, which a reader looking past what came
// would take for lines.
std::vector<std::string> lines_as_it_comes(const std::string& text, std::size_t piece, std::size_t comes) {
    // The buffer has its full size from the start, so it is never reallocated while the reader
    // holds views into it.
    std::string buffer(text.size(), '\n');
    TextArrival arrival(text.size());
    // Declared after the buffer and the arrival it refers to, so the thread is joined before
    // either is destroyed.
    std::jthread reading([&] {
        for (std::size_t at = 0; at < comes;) {
            const std::size_t next = std::min(comes, at + piece);
            std::memcpy(buffer.data() + at, text.data() + at, next - at);
            // The offset counts from the start of the text and is told only after its bytes are
            // copied. Five bytes in pieces of two give 2, 4 and 5, the last with the end flag.
            arrival.arrived(next, next == comes);
            at = next;
        }
        // With nothing to come the loop never runs, so the end is told here; the reader of a
        // non-empty buffer would otherwise wait for bytes that never arrive.
        if (comes == 0) arrival.arrived(0, true);
    });
    std::vector<std::string> out;
    TextLines lines = make_text_lines(buffer, &arrival);
    while (lines_left(lines)) out.emplace_back(*next_line(lines));
    return out;
}

TEST(SplitLines, ATextStillComingGivesTheLinesOfWhatCame) {
    const std::vector<std::string> texts{
        "",
        "a\nb",
        "a\r\nbb\r\n\n\nccc\n",
        "\xEF\xBB\xBFquillmere 1\ncanvas 2 2",
        std::string(5000, 'x') + "\n" + std::string(3, 'y'),
    };
    for (const std::string& text : texts) {
        // Pieces of one byte part a carriage return from its line feed and split the mark; the
        // largest piece exceeds every text, which then arrives whole.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes in pieces of " << piece);
            EXPECT_EQ(lines_as_it_comes(text, piece, text.size()), lines_of(text));
            // Stopped short: the text ends where the bytes did.
            const std::size_t half = text.size() / 2;
            // Half of the third text is 6 bytes, "a\r\nbb\r": its last carriage return is dropped
            // though no line feed follows, and both ways of reading must agree on that.
            EXPECT_EQ(lines_as_it_comes(text, piece, half), lines_of(std::string_view(text).substr(0, half)));
        }
    }
}

TEST(Tokens, RunsOfUnicodeWhiteSpaceSeparate) {
    using V = std::vector<std::string>;
    EXPECT_EQ(tokens_of("  a\tb \x0B c  "), (V{"a", "b", "c"}));
    // No-break space, ideographic space, line separator, next line.
    EXPECT_EQ(tokens_of("a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\xA8" "d\xC2\x85" "e"), (V{"a", "b", "c", "d", "e"}));
    // Other characters and broken sequences stay inside tokens.
    EXPECT_EQ(tokens_of("\xC3\xA9t\xC3\xA9 \xE2\x80\x8B \xE2\x80"), (V{"\xC3\xA9t\xC3\xA9", "\xE2\x80\x8B", "\xE2\x80"}));
    EXPECT_TRUE(tokens_of(" \t\xE2\x80\x80 ").empty());
}

TEST(FormatHeader, VersionsAndKinds) {
    struct Case {
        const char* text;
        std::expected<std::uint32_t, FormatError> result;
    };
    const auto not_project = std::unexpected(FormatError{1, ErrorMessage::file_not_of_kind(TextFileKind::Project)});
    // Tokens after the version are ignored, and a blank first line is not skipped. 4294967296 does
    // not fit 32 bits and so counts as no version, whereas 9 is a version, just above the 8 passed
    // below.
    const Case cases[] = {
        {"quillmere 8 and more", 8},
        {"quillmere +3", 3},
        {"quillmere 007", 7},
        {"\xEF\xBB\xBFquillmere 2\r\n", 2},
        {"Quillmere 1", not_project},
        {"quillmere", not_project},
        {"quillmere 0", not_project},
        {"quillmere -1", not_project},
        {"quillmere x", not_project},
        {"quillmere 4294967296", not_project},
        {"\nquillmere 1", not_project},
        {"", not_project},
        {"quillmere 9", std::unexpected(FormatError{1, ErrorMessage::file_needs_newer(TextFileKind::Project, 9)})},
    };
    for (const Case& c : cases) {
        TextLines lines = make_text_lines(c.text);
        const auto result = read_format_header(lines, "quillmere", TextFileKind::Project, 8);
        EXPECT_EQ(result, c.result) << c.text << " gave " << describe(result);
    }
}

TEST(KeywordLines, ValueCountsAndKeywords) {
    // Six lines, as the last line feed leaves an empty sixth. A call takes its line even when it
    // fails, so the expected line numbers rise by one per call.
    TextLines lines = make_text_lines(" \tcanvas  80\t 25 \ncanvas 1\ncanvas 1 2 3\nCanvas 1 2\n\n");
    auto good = expect_keyword(lines, "canvas", 2);
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ((*good)[0], "80");
    EXPECT_EQ((*good)[1], "25");
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{2, ErrorMessage::file_value_count("canvas", 2)}));
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{3, ErrorMessage::file_value_count("canvas", 2)}));
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{4, ErrorMessage::file_expected("canvas")}));
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{5, ErrorMessage::file_expected("canvas")}));
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{6, ErrorMessage::file_expected("canvas")}));
    // Nothing is left, so the error names the line that would have come next, 6 + 1.
    EXPECT_EQ(expect_keyword(lines, "canvas", 2).error(), (FormatError{7, ErrorMessageKind::FileUnexpectedEnd}));
}

TEST(NumberTokens, GrammarAndRanges) {
    EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615u);
    EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(parse_u32("+0004294967295"), 4294967295u);
    EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
    // Written as a difference because 2147483648 does not fit an int, so negating it would give a
    // wider type.
    EXPECT_EQ(parse_i32("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parse_i32("2147483648"), std::nullopt);
    EXPECT_EQ(parse_i32("-0"), 0);
    EXPECT_EQ(parse_i32("5", 1, 4), std::nullopt);
    // One optional sign and then decimal digits is the whole grammar, so a lone or second sign,
    // blanks, exponents and prefixes are refused.
    for (const char* bad : {"+", "-", "", "1e3", "0x10", "++1", " 1", "1.0"}) {
        EXPECT_EQ(parse_i32(bad), std::nullopt) << bad;
        EXPECT_EQ(parse_u64(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(parse_u64("-1"), std::nullopt);
    EXPECT_EQ(read_u32_token(4, "4294967296").error(), (FormatError{4, ErrorMessage::file_bad_number("4294967296")}));
}

TEST(BlankPieces, CutAtTheFirstThreeBlanks) {
    // Only the first three blanks cut, so the name keeps its double blank and its trailing one.
    const BlankPieces named = cut_at_blanks("layer visible locked my  layer ");
    EXPECT_EQ(named.words[0], "layer");
    EXPECT_EQ(named.words[2], "locked");
    EXPECT_EQ(named.rest, "my  layer ");
    const BlankPieces short_line = cut_at_blanks("tag 0");
    EXPECT_EQ(short_line.words[1], "0");
    EXPECT_EQ(short_line.words[2], "");
    EXPECT_EQ(short_line.rest, "");
    // Each blank cuts by itself, so two in a row enclose an empty word.
    EXPECT_EQ(cut_at_blanks("layer  visible locked").words[1], "");
    EXPECT_EQ(sanitize_name("a\nb\r\nc"), "a b  c");
}

TEST(MotionLines, EasingNames) {
    // Bezier easings are told apart by their controls, while hold keeps its name even with the
    // ease-in controls.
    EXPECT_EQ(easing_name(core::easing_bezier, {100, 0, 900, 1000}), "linear");
    EXPECT_EQ(easing_name(core::easing_bezier, core::ease_in_out_controls), "ease-in-out");
    EXPECT_EQ(easing_name(core::easing_hold, core::ease_in_controls), "hold");
    EXPECT_EQ(easing_from_name("ease-out")->controls, core::ease_out_controls);
    EXPECT_EQ(easing_from_name("hold")->easing, core::easing_hold);
    EXPECT_FALSE(easing_from_name("Linear"));
}

TEST(Utf8, CheckAndRepair) {
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    // In order: an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short and a
    // byte that UTF-8 never contains.
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
    // Each byte of the cut sequence gets its own U+FFFD, so its two bytes become two replacement
    // characters, not one.
    EXPECT_EQ(lossy_utf8("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillmere::io
