/*
 * Tests the FIGlet reader, the rule that merges two touching characters, and the layout that
 * builds rows of text from both. Small fonts are generated as text so that one header field, row
 * or tagged glyph can be varied at a time; the bundled fonts provide realistic layouts. Reading
 * errors are compared with their line numbers, so the generated texts have a known line structure.
 * Tests that compare message wording use a fixture that fixes the language to English.
 */
#include "quillmere_io/figlet/figlet.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quillmere_io/figlet_fonts.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::io {
namespace {

using Kind = FigletError::Kind;
using Rows = std::vector<std::string>;

// The codes every font defines, in file order.
std::vector<char32_t> required_codes() {
    std::vector<char32_t> codes;
    // 32 to 126 gives 95 codes and the line below adds 7, for 102 in total. The order matters
    // because these glyphs carry no code in the file and are told apart by position.
    for (char32_t c = 32; c <= 126; ++c) codes.push_back(c);
    for (const char32_t c : {196, 214, 220, 228, 246, 252, 223}) codes.push_back(c);
    return codes;
}

// A font text: the header line, then every required glyph of `height` rows,
// taken from `glyphs` (rows without end marks, '@' is added) or empty rows;
// `tail` follows the last required glyph.
std::string font_text(const std::string& header, int height, const std::map<char32_t, Rows>& glyphs = {},
                      const std::string& tail = "") {
    std::string text = header + "\n";
    for (const char32_t code : required_codes()) {
        const auto found = glyphs.find(code);
        for (int r = 0; r < height; ++r) {
            // A supplied glyph must have at least `height` rows, since they are indexed without a
            // check.
            text += found == glyphs.end() ? "" : found->second[static_cast<std::size_t>(r)];
            // One mark ends a row and two end the glyph's last row, as in FIGlet files.
            text += r + 1 == height ? "@@\n" : "@\n";
        }
    }
    return text + tail;
}

// Line numbers of a one-row font with no comments: the header is line 1,
// the required glyphs take lines 2 to 103.
constexpr std::uint64_t FIRST_TAG_LINE = 104;

// Records a failure and returns an empty font when the text is refused, so the caller's own checks
// go on to run against that.
FigletFont parse_ok(const std::string& text) {
    auto font = parse_figlet_font(text);
    EXPECT_TRUE(font.has_value()) << (font ? "" : figlet_error_text(font.error()));
    return font ? *font : FigletFont{};
}

// Looks up a parsed bundled font by display name. The fonts are loaded once, on first use, and
// live until the program ends, so the returned reference stays valid; a test that changes a font
// has to copy it first.
const FigletFont& builtin(std::string_view name) {
    static const std::vector<FigletFont> fonts = load_builtin_figlet_fonts().fonts;
    for (std::size_t i = 0; i < BUILTIN_FIGLET_FONTS.size(); ++i)
        if (BUILTIN_FIGLET_FONTS[i].display_name == name) return fonts[i];
    ADD_FAILURE() << "no built-in font " << name;
    return fonts[0];
}

// The language override is global, so it is cleared after each test to keep it from reaching
// others.
class FigletEnglishTexts : public ::testing::Test {
protected:
    void SetUp() override { text::language_override = text::Language::English; }
    void TearDown() override { text::language_override.reset(); }
};

// --- Reading -----------------------------------------------------------------

TEST(FigletRead, RefusedTexts) {
    // After the signature and the hardblank "$" come height 1, baseline 1, maximum length 10, old
    // layout -1 and a comment count of 0.
    const std::string good_header = "flf2a$ 1 1 10 -1 0";
    struct Case {
        const char* what;
        std::string text;
        FigletError error;
    };
    const Case cases[] = {
        {"empty", "", {Kind::NotFont, 0, {}}},
        {"zip signature alone", std::string("PK\x03\x04", 4), {Kind::Compressed, 0, {}}},
        {"zip signature and more", std::string("PK\x03\x04rest of the archive", 22), {Kind::Compressed, 0, {}}},
        {"four bytes of the signature", "flf2", {Kind::NotFont, 0, {}}},
        {"wrong fifth byte", "flf2b$ 1 1 10 -1 0\n", {Kind::NotFont, 0, {}}},
        {"other text", "hello world\n", {Kind::NotFont, 0, {}}},
        {"TOIlet font not UTF-8", "tlf2a$ 1 1 10 -1 0\n\xE9@@\n", {Kind::NotUtf8, 0, {}}},
        {"signature only", "flf2a", {Kind::BadHeader, 1, {}}},
        {"signature and hardblank only", "flf2a$\n", {Kind::BadHeader, 1, {}}},
        {"four numbers", "flf2a$ 1 1 10 -1\n", {Kind::BadHeader, 1, {}}},
        {"not a number", "flf2a$ 1 1 10 x 0\n", {Kind::BadHeader, 1, {}}},
        {"bad optional number", "flf2a$ 1 1 10 -1 0 0 1x\n", {Kind::BadHeader, 1, {}}},
        {"sign alone", "flf2a$ 1 1 10 -1 +\n", {Kind::BadHeader, 1, {}}},
        {"height 0", "flf2a$ 0 1 10 -1 0\n", {Kind::BadHeader, 1, {}}},
        {"baseline above height", "flf2a$ 2 3 10 -1 0\n", {Kind::BadHeader, 1, {}}},
        {"baseline 0", "flf2a$ 2 0 10 -1 0\n", {Kind::BadHeader, 1, {}}},
        {"old layout -2", "flf2a$ 1 1 10 -2 0\n", {Kind::BadHeader, 1, {}}},
        {"old layout 64", "flf2a$ 1 1 10 64 0\n", {Kind::BadHeader, 1, {}}},
        {"negative comment count", "flf2a$ 1 1 10 -1 -1\n", {Kind::BadHeader, 1, {}}},
        {"print direction 2", "flf2a$ 1 1 10 -1 0 2\n", {Kind::BadHeader, 1, {}}},
        {"full layout 40000", "flf2a$ 1 1 10 -1 0 0 40000\n", {Kind::BadHeader, 1, {}}},
        {"number past 64 bits", "flf2a$ 1 1 99999999999999999999 -1 0\n", {Kind::BadHeader, 1, {}}},
        {"comments cut short", "flf2a$ 1 1 10 -1 3\none\ntwo\n", {Kind::UnexpectedEnd, 4, {}}},
        {"no glyphs", good_header + "\n", {Kind::UnexpectedEnd, 2, {}}},
        {"glyph cut short", "flf2a$ 2 1 10 -1 0\n a@\n b@@\n c@\n", {Kind::UnexpectedEnd, 5, {}}},
        {"empty row", good_header + "\n@@\n\n", {Kind::NoEndMark, 3, {}}},
        {"row of white space", good_header + "\n  \t\n", {Kind::NoEndMark, 2, {}}},
        {"row starting with NUL", good_header + "\n" + std::string("\0a@", 3) + "\n", {Kind::NoEndMark, 2, {}}},
        {"tag minus one", font_text(good_header, 1, {}, "-1 NEGATIVE ONE\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "-1"}},
        {"bare hex prefix", font_text(good_header, 1, {}, "0x\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "0x"}},
        {"octal digit 8", font_text(good_header, 1, {}, "018\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "018"}},
        {"surrogate", font_text(good_header, 1, {}, "55296\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "55296"}},
        {"past Unicode", font_text(good_header, 1, {}, "0x110000\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "0x110000"}},
        {"past 64 bits", font_text(good_header, 1, {}, "0x10000000000000000\nx@\n"),
         {Kind::BadCode, FIRST_TAG_LINE, "0x10000000000000000"}},
        {"not a code", font_text(good_header, 1, {}, "é-acute\nx@\n"), {Kind::BadCode, FIRST_TAG_LINE, "é-acute"}},
        {"blank line before a tag", font_text(good_header, 1, {}, "65\nA@\n   \n66\nB@\n"),
         {Kind::BadCode, FIRST_TAG_LINE + 2, ""}},
        {"tagged glyph cut short", font_text("flf2a$ 2 1 10 -1 0", 2, {}, "0x41\nA@\n"),
         {Kind::UnexpectedEnd, 2 + 102 * 2 + 2, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto font = parse_figlet_font(c.text);
        ASSERT_FALSE(font.has_value());
        // Compares kind, line and offending token together. A bad tag is quoted without the
        // description that follows it, so "-1 NEGATIVE ONE" gives "-1".
        EXPECT_EQ(font.error(), c.error);
    }
}

TEST(FigletRead, HeaderFields) {
    struct Case {
        std::string header;
        // The single layout byte is derived from one of two header fields. The old layout maps -1
        // to 0, 0 to 64, and a positive value to 128 plus its five low bits, so 63 gives 128 + 31
        // = 159. If the optional full layout is present it is used instead, reduced to its low
        // eight bits.
        std::uint8_t layout;
        bool right_to_left;
    };
    const Case cases[] = {
        {"flf2a$ 1 1 10 -1 0", 0, false},            // old layout -1: full width
        {"flf2a$ 1 1 10 0 0", 64, false},            // 0: fitting
        {"flf2a$ 1 1 10 15 0", 143, false},          // rules 1 to 8 with smushing
        {"flf2a$ 1 1 10 32 0", 128, false},          // the hardblank rule is not carried over
        {"flf2a$ 1 1 10 63 0", 159, false},
        {"flf2a$ 1 1 10 -1 0 1", 0, true},           // print direction 1
        {"flf2a$ 1 1 10 15 0 0 24463 229", 143, false},  // vertical bits dropped
        {"flf2a$ 1 1 10 15 0 0 0", 0, false},        // the full layout wins
        {"flf2a$ 1 1 10 -1 0 +0 +64 7 extra tokens", 64, false},
        {"flf2a$\t1  1 10\r-1 0\r", 0, false},       // any white space separates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const FigletFont font = parse_ok(font_text(c.header, 1));
        EXPECT_EQ(font.layout, c.layout);
        EXPECT_EQ(font.right_to_left, c.right_to_left);
        EXPECT_EQ(font.hardblank, U'$');
        EXPECT_EQ(font.height, 1);
        // The required glyphs and no others, as these texts have no tagged ones.
        EXPECT_EQ(font.glyphs.size(), 102u);
    }
    // Height and baseline differ here, so swapping the two fields would be noticed.
    const FigletFont tall = parse_ok(font_text("flf2a# 3 2 10 -1 0", 3));
    EXPECT_EQ(tall.height, 3);
    EXPECT_EQ(tall.baseline, 2);
    EXPECT_EQ(tall.hardblank, U'#');
}

TEST(FigletRead, CommentLinesAreSkippedUnread) {
    // With an empty header, font_text begins with a bare line feed; substr(1) removes it so that
    // the glyphs follow the two comment lines directly. The second comment would look like a glyph
    // row if the count were ignored.
    const std::string text = "flf2a$ 1 1 10 -1 2\n\xFF not even text\n@@@@\n" + font_text("", 1).substr(1);
    const FigletFont font = parse_ok(text);
    EXPECT_EQ(font.glyphs.size(), 102u);
}

TEST(FigletRead, EndMarks) {
    // Row texts of the glyph for 'A', each line exactly as in the file.
    struct Case {
        // The end mark is whatever character comes last once trailing white space is dropped, and
        // its whole run at the end is removed: "a#b##" loses the final two and keeps the inner
        // one. A NUL ends the line early.
        std::string line;
        std::u32string row;
    };
    const Case cases[] = {
        {"abc@@", U"abc"},
        {"abc@@@@", U"abc"},         // every copy of the end mark goes
        {"@@", U""},
        {"a@@ \r", U"a"},            // white space after the marks
        {"a#b##", U"a#b"},           // any character can be the mark
        {std::string("ab@\0ignored", 11), U"ab"},
        {" $ @", U" $ "},            // inner spaces and hardblanks stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = font_text("flf2a$ 1 1 10 -1 0", 1);
        const std::string line_of_a = "@@\n";  // 'A' is glyph 34 (line 35)
        std::size_t pos = 0;
        for (int line = 1; line < 35; ++line) pos = text.find('\n', pos) + 1;
        text.replace(pos, line_of_a.size(), c.line + "\n");
        const FigletFont font = parse_ok(text);
        EXPECT_EQ(font.glyphs.at(U'A').at(0), c.row);
    }
}

TEST(FigletRead, CodeTaggedCharacters) {
    const std::string header = "flf2a$ 1 1 10 -1 0";
    // Tags may be decimal, octal with a leading 0 or hexadecimal with 0x or 0X, and may have a
    // plus sign. 0101 is octal for 65, so it replaces 'A' again, and the last definition wins. The
    // glyph for -2 is read and discarded, unlike -1, which is refused.
    const std::string tail =
        "0x41 CAPITAL A AGAIN\nnew A@@\n"
        "-2 dropped\nnever used@@\n"
        "0X263a\nsmile@@\n"
        "0101 octal for A is redefined once more\nlast A@@\n"
        "+9731\nsnowman@@\n"
        "0\nnul@@\n"
        "\n   \n\n";  // blank lines at the very end
    const FigletFont font = parse_ok(font_text(header, 1, {{U'A', {"old A"}}}, tail));
    EXPECT_EQ(font.glyphs.at(U'A').at(0), U"last A");
    EXPECT_EQ(font.glyphs.at(0x263A).at(0), U"smile");
    EXPECT_EQ(font.glyphs.at(0x2603).at(0), U"snowman");
    EXPECT_EQ(font.glyphs.at(0).at(0), U"nul");
    // Three codes are new: 0x263A, 0x2603 and 0. The two redefinitions of 'A' and the dropped
    // glyph add nothing.
    EXPECT_EQ(font.glyphs.size(), 102u + 3u);
}

TEST(FigletRead, TextEncodings) {
    const std::string header = "flf2a$ 1 1 10 -1 0";
    // Not UTF-8: every byte is the Latin-1 character of that code.
    const FigletFont latin1 = parse_ok(font_text(header, 1, {{U'A', {"\xE9\xFF"}}}));
    EXPECT_EQ(latin1.glyphs.at(U'A').at(0), U"\u00E9\u00FF");
    // Valid UTF-8 is used as it is.
    const FigletFont utf8 = parse_ok(font_text(header, 1, {{U'A', {"\xC3\xA9"}}}));
    // The two bytes become one character, not the two that Latin-1 would give.
    EXPECT_EQ(utf8.glyphs.at(U'A').at(0), U"\u00E9");
    // TOIlet fonts are UTF-8, hardblank included.
    const FigletFont toilet = parse_ok(font_text("tlf2a\u00B7 1 1 10 -1 0", 1, {{U'A', {"\u2588\u00B7"}}}));
    // This hardblank takes two bytes in UTF-8, so the header has to be read by character rather
    // than by byte.
    EXPECT_EQ(toilet.hardblank, U'\u00B7');
    EXPECT_EQ(toilet.glyphs.at(U'A').at(0), U"\u2588\u00B7");
}

TEST(FigletRead, TaggedGlyphRowsNeedEndMarks) {
    const std::string text = font_text("flf2a$ 1 1 10 -1 0", 1, {}, "0x41\n\n");
    const auto font = parse_figlet_font(text);
    ASSERT_FALSE(font.has_value());
    EXPECT_EQ(font.error(), (FigletError{Kind::NoEndMark, FIRST_TAG_LINE + 1, {}}));
}

TEST_F(FigletEnglishTexts, ErrorMessages) {
    struct Case {
        FigletError error;
        std::string text;
    };
    const Case cases[] = {
        {{Kind::NotFont, 0, {}}, "This is not a FIGlet font."},
        {{Kind::Compressed, 0, {}}, "This FIGlet font is compressed: unzip it first."},
        {{Kind::NotUtf8, 0, {}}, "This TOIlet font is not valid UTF-8."},
        {{Kind::BadHeader, 1, {}}, "line 1: not a valid FIGlet header"},
        {{Kind::UnexpectedEnd, 7, {}}, "line 7: unexpected end of file"},
        {{Kind::NoEndMark, 5, {}}, "line 5: a character row has no end mark"},
        {{Kind::BadCode, 104, "0x"}, "line 104: `0x` is not a valid character code"},
    };
    for (const Case& c : cases) EXPECT_EQ(figlet_error_text(c.error), c.text);
    // The line number is wrapped around the plain message, so the same kind can be worded with or
    // without a position.
    EXPECT_EQ(to_error_message({Kind::NoEndMark, 5, {}}),
              text::ErrorMessage::format_line(5, text::ErrorMessage(text::ErrorMessageKind::FigNoEndMark)));
}

TEST_F(FigletEnglishTexts, InvalidBuiltinFontStopsTheProgram) {
    const FigletError error{Kind::NoEndMark, 5, {}};
    EXPECT_EQ(invalid_builtin_font_message("Standard", error),
              "the bundled font Standard is invalid: line 5: a character row has no end mark");
    // In this style the child process runs the test again from the start instead of continuing
    // after a fork, so SetUp also selects English there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(stop_on_invalid_builtin_font("Standard", error),
                 "the bundled font Standard is invalid: line 5: a character row has no end mark");
}

// --- Smushing ------------------------------------------------------------------

TEST(FigletSmush, RulesInOrder) {
    // Bit 128 turns smushing on and the six low bits are rules 1 to 6, giving 191. With 128 and no
    // rule bit, smushing is universal: one character simply replaces the other.
    constexpr std::uint8_t all_rules = 128 | 63;
    const std::optional<char32_t> none;
    struct Case {
        const char* what;
        std::uint8_t layout;
        // An empty optional as input means that there is no character on that side; as a result it
        // means that the two cannot share a column.
        std::optional<char32_t> left, right, result;
        // Smushing needs both letters to be at least two columns wide, so the default of 5 keeps
        // this condition out of the way of the cases that test something else.
        std::int64_t previous_width = 5, current_width = 5;
        bool right_to_left = false;
    };
    const Case cases[] = {
        {"space on the left", 0, U' ', U'x', U'x'},
        {"space on the right", 0, U'x', U' ', U'x'},
        {"space against nothing", 64, U' ', none, none},
        {"narrow previous letter", all_rules, U'|', U'|', none, 1, 5},
        {"narrow current letter", all_rules, U'|', U'|', none, 5, 1},
        {"narrow letter still takes a space", all_rules, U' ', U'|', U'|', 1, 1},
        {"fitting only", 64, U'|', U'|', none},
        {"universal: the right wins", 128, U'a', U'b', U'b'},
        {"universal right to left: the left wins", 128, U'a', U'b', U'a', 5, 5, true},
        {"universal: hardblank on the left gives way", 128, U'$', U'b', U'b'},
        {"universal: hardblank on the right gives way", 128, U'a', U'$', U'a'},
        {"universal: nothing on the left", 128, none, U'b', U'b'},
        {"rule 6: two hardblanks", 128 | 32, U'$', U'$', U'$'},
        {"hardblank without rule 6", 128 | 1, U'$', U'$', none},
        {"hardblank against a letter", all_rules, U'$', U'a', none},
        {"rule 1: equal", 128 | 1, U'#', U'#', U'#'},
        {"rule 1 not set", 128 | 2, U'#', U'#', none},
        {"rule 2: underscore then bracket", 128 | 2, U'_', U'[', U'['},
        {"rule 2: slash then underscore", 128 | 2, U'/', U'_', U'/'},
        {"rule 2: underscore against a letter", 128 | 2, U'_', U'a', none},
        {"rule 3: later class wins on the right", 128 | 4, U'|', U'/', U'/'},
        {"rule 3: later class wins on the left", 128 | 4, U'>', U'{', U'>'},
        {"rule 3: same class", 128 | 4, U'/', U'\\', none},
        {"rule 4: brackets", 128 | 8, U'[', U']', U'|'},
        {"rule 4: braces reversed", 128 | 8, U'}', U'{', U'|'},
        {"rule 4: parentheses reversed", 128 | 8, U')', U'(', U'|'},
        {"rule 4: mixed pair", 128 | 8, U'(', U']', none},
        {"rule 5: slash backslash", 128 | 16, U'/', U'\\', U'|'},
        {"rule 5: backslash slash", 128 | 16, U'\\', U'/', U'Y'},
        {"rule 5: greater less", 128 | 16, U'>', U'<', U'X'},
        {"rule 5: less greater", 128 | 16, U'<', U'>', none},
        {"rule 3 comes before rule 4", 128 | 4 | 8, U'[', U')', U')'},
        {"rule 1 comes before rule 5", 128 | 1 | 16, U'/', U'/', U'/'},
        {"no rule matches", all_rules, U'a', U'b', none},
        {"nothing on the right", all_rules, U'a', none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmushContext context{c.layout, U'$', c.right_to_left, c.previous_width, c.current_width};
        // The case order reflects precedence: spaces are settled before widths, layout mode or
        // rules are considered, and among the rules the lowest matching number decides.
        EXPECT_EQ(smush_characters(c.left, c.right, context), c.result);
    }
}

// --- Layout on the built-in fonts ---------------------------------------------------

struct LayoutCase {
    const char* font;
    std::string text;
    Rows rows;
};

// Compares whole blocks, so the number of rows, their padding and the replacement of hardblanks by
// spaces are checked along with the letters.
void expect_layouts(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.font) + ": " + c.text);
        EXPECT_EQ(layout_figlet_text(builtin(c.font), c.text), c.rows);
    }
}

TEST(FigletLayout, BuiltinFonts) {
    expect_layouts({
        // Smushing, rules 1 (| with |) and 3 (| under ().
        {"Standard", "Hi",
         {" _   _ _ ", "| | | (_)", "| |_| | |", "|  _  | |", "|_| |_|_|", "         "}},
        // Rule 4: ")(" becomes "|".
        {"Standard", "!!", {" _ _ ", "| | |", "| | |", "|_|_|", "(_|_)", "     "}},
        // Rule 2: the underscore gives way to ")".
        {"Standard", "!_", {" _      ", "| |     ", "| |     ", "|_|     ", "(_)____ ", " |_____|"}},
        // Digits; rule 3: "/" over "|".
        {"Small", "42", {" _ _ ___ ", "| | |_  )", "|_  _/ / ", "  |_/___|", "         "}},
        // Universal smushing over a long word: hardblanks give way, later letters win.
        {"Mini", "Quillmere",
         {" _                    ", "/ \\   o||._ _  _ .__  ", "\\_X|_||||| | |(/_|(/_ ",
          "                      "}},
        // Fitting only: letters touch, nothing merges; hardblanks become spaces.
        {"Banner", "Hi",
         {"#     #   ", "#     # # ", "#     # # ", "####### # ", "#     # # ", "#     # # ", "#     # # ",
          "          "}},
        // Full width: glyphs side by side, a space and a digit included.
        {"Future", "Hi 4",
         {"\u257B \u257B\u257B   \u257B \u257B", "\u2523\u2501\u252B\u2503   \u2517\u2501\u252B",
          "\u2579 \u2579\u2579     \u2579"}},
    });
}

TEST(FigletLayout, FullWidthFittingAndSmushingOfOneFont) {
    // A copy, because the layout is changed below and the bundled font is shared with other tests.
    FigletFont font = builtin("Standard");
    // The three modes narrow the same text step by step: 12 columns at full width, 10 with fitting
    // and 9 with smushing. Fitting moves the first letter left over its blank column too.
    font.layout = 0;
    EXPECT_EQ(layout_figlet_text(font, "Hi"),
              (Rows{"  _   _   _ ", " | | | | (_)", " | |_| | | |", " |  _  | | |", " |_| |_| |_|", "            "}));
    font.layout = FIGLET_FITTING;
    EXPECT_EQ(layout_figlet_text(font, "Hi"),
              (Rows{" _   _  _ ", "| | | |(_)", "| |_| || |", "|  _  || |", "|_| |_||_|", "          "}));
    font.layout = 143;
    EXPECT_EQ(layout_figlet_text(font, "Hi"),
              (Rows{" _   _ _ ", "| | | (_)", "| |_| | |", "|  _  | |", "|_| |_|_|", "         "}));
}

TEST(FigletLayout, RightToLeft) {
    FigletFont font = builtin("Mini");
    // Only the print direction changes; glyphs and layout remain those of the left-to-right font.
    font.right_to_left = true;
    // The later letter stands to the left; universal smushing keeps the left one.
    EXPECT_EQ(layout_figlet_text(font, "Qu"), (Rows{"     _  ", "    / \\ ", " |_|\\_X ", "        "}));
}

TEST(FigletLayout, Lines) {
    const FigletFont& font = builtin("Future");
    // Single-letter blocks serve as building blocks for the expected results: lines of text are
    // stacked without any vertical merging.
    const Rows a = layout_figlet_text(font, "a");
    const Rows b = layout_figlet_text(font, "b");
    ASSERT_EQ(a.size(), 3u);
    const auto concat = [](std::initializer_list<Rows> blocks) {
        Rows out;
        for (const Rows& block : blocks) out.insert(out.end(), block.begin(), block.end());
        return out;
    };
    // A blank line between others still takes the font's full height, as three rows of zero width.
    const Rows empty_block(3, "");
    EXPECT_EQ(layout_figlet_text(font, ""), Rows{});
    // A final line feed ends the line and does not open another block.
    EXPECT_EQ(layout_figlet_text(font, "a\n"), a);
    EXPECT_EQ(layout_figlet_text(font, "a\n\nb"), concat({a, empty_block, b}));
    // A carriage return followed by a line feed is one break; on its own, each of carriage return,
    // vertical tab and form feed is a break as well.
    EXPECT_EQ(layout_figlet_text(font, "a\r\nb"), concat({a, b}));
    EXPECT_EQ(layout_figlet_text(font, "a\rb\vb\fa"), concat({a, b, b, a}));
    EXPECT_EQ(layout_figlet_text(font, "a\tb"), layout_figlet_text(font, "a b"));
    // Controls, C1 controls and characters the font lacks draw nothing.
    EXPECT_EQ(layout_figlet_text(font, "a\x01\u0085\u4E00\xFF" "b"), layout_figlet_text(font, "ab"));
    // If nothing on the line can be drawn, the result has no rows, the same as for empty text.
    EXPECT_EQ(layout_figlet_text(font, "\u4E00"), Rows{});
}

TEST(FigletLayout, LettersNarrowerThanTwoDoNotSmush) {
    // One-row font with universal smushing: touching letters merge only when
    // both are at least two wide.
    const FigletFont font =
        parse_ok(font_text("flf2a$ 1 1 10 -1 0 0 128", 1, {{U'a', {"aa"}}, {U'b', {"bb"}}, {U'i', {"i"}}}));
    // "aa" and "bb" overlap by one column, where the later letter wins, so four columns become
    // three.
    EXPECT_EQ(layout_figlet_text(font, "ab"), (Rows{"abb"}));
    // "i" is one column wide, so the letters touch but keep all three columns; the next case has
    // the narrow letter second.
    EXPECT_EQ(layout_figlet_text(font, "ib"), (Rows{"ibb"}));
    EXPECT_EQ(layout_figlet_text(font, "ai"), (Rows{"aai"}));
}

TEST(FigletLayout, BigXAndHardblankRules) {
    const std::map<char32_t, Rows> glyphs{{U'p', {" /"}}, {U'q', {"\\x"}}, {U'h', {"a$"}}, {U'j', {"$b"}}};
    // 176 is 128 + 32 + 16, smushing with rules 5 and 6. "/" and "\" merge into "|", and two
    // hardblanks merge into one, which is then shown as a space.
    const FigletFont with_rules = parse_ok(font_text("flf2a$ 1 1 10 -1 0 0 176", 1, glyphs));
    EXPECT_EQ(layout_figlet_text(with_rules, "pq"), (Rows{"|x"}));
    EXPECT_EQ(layout_figlet_text(with_rules, "hj"), (Rows{"a b"}));
    // 130 is 128 + 2, which leaves rule 2 alone. Neither pair matches it, so the letters just
    // touch and both hardblanks remain as two spaces.
    const FigletFont without = parse_ok(font_text("flf2a$ 1 1 10 -1 0 0 130", 1, glyphs));
    EXPECT_EQ(layout_figlet_text(without, "pq"), (Rows{"/\\x"}));
    EXPECT_EQ(layout_figlet_text(without, "hj"), (Rows{"a  b"}));
}

}  // namespace
}  // namespace quillmere::io
