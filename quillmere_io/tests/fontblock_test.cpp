/*
 * Checks that a font written as text reads back as an equal font, that the reader takes looser
 * spellings than the writer makes, and that a refused text gives the exact line and message. Fonts
 * are built in memory, sent through write_font_text and parse_font_text, and compared; the
 * refusals stand in one table. The last test reads a large text in steps through a FontReadState,
 * which carries the progress between calls and refuses further steps once the read has ended in a
 * font or an error.
 */
#include "quillmere_io/fontblock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project_fixtures.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

// error() may only be called when there is no value, so a font that was read is reported by fixed
// words.
std::string describe(const std::expected<core::FontHandle, FormatError>& result) {
    return result ? std::string("a font") : text::debug_form(result.error());
}

// A 2 x 1 font file with the given glyph blocks.
std::string font_file(const std::string& count, const std::string& glyphs) {
    return "quillface 1\nfont 2 1 " + count + "\n" + glyphs;
}

TEST(FontText, WritesGlyphLinesAndRows) {
    core::FontHandle font = *core::new_font(2, 2);
    // The ids go in as 5, 3, 4 and must be written in that order, not sorted. A bitmap runs row by
    // row, so {1, 0, 0, 1} becomes "#." above ".#".
    ASSERT_TRUE(core::insert_font_glyph(font, 5, U' ', {1, 0, 0, 1}));
    ASSERT_TRUE(core::insert_font_glyph(font, 3, std::nullopt, {0, 0, 0, 2}));
    ASSERT_TRUE(core::insert_font_glyph(font, 4, U'\U0010FFFF', {0, 0, 0, 0}));
    EXPECT_EQ(write_font_text(*font),
              "quillface 1\nfont 2 2 3\n"
              "glyph 5 U+0020\n  #.\n  .#\n"
              "glyph 3 -\n  ..\n  .#\n"
              "glyph 4 U+10FFFF\n  ..\n  ..\n");
}

TEST(FontText, RoundTripKeepsOrderIdsCharactersAndInk) {
    const core::FontHandle font = fixtures::small_font();
    auto read = parse_font_text(write_font_text(*font));
    ASSERT_TRUE(read.has_value()) << describe(read);
    EXPECT_TRUE(core::font_eq(**read, *font));
    // Ink bytes other than 1 come back as 1.
    core::FontHandle heavy = *core::new_font(1, 1);
    ASSERT_TRUE(core::insert_font_glyph(heavy, 0, U'x', {200}));
    EXPECT_EQ((*(*parse_font_text(write_font_text(*heavy)))->glyphs[0].bitmap)[0], 1);
}

TEST(FontText, AcceptsWhatTheWriterDoesNotWrite) {
    // One text with many liberties: a byte order mark, CRLF line ends, a word after the version, a
    // leading blank, a tab between words, a signed count and an id with a leading zero.
    auto crlf = parse_font_text("\xEF\xBB\xBFquillface 1 extra\r\n font\t2 1 +1\r\nglyph 01 -\r\n  #.\r\n");
    ASSERT_TRUE(crlf.has_value()) << describe(crlf);
    EXPECT_EQ((*crlf)->glyphs[0].id, 1u);
    // The character of glyph 2 has an extra sign and lower-case digits, and the row of glyph 1 is
    // indented by a tab and followed by a blank. Blank lines after the last glyph do not count as
    // trailing text.
    auto read = parse_font_text(font_file("2", "glyph 1 U+0061\n\t#. \nglyph 2 U++00e9\n  .#\n\n  \n"));
    ASSERT_TRUE(read.has_value()) << describe(read);
    EXPECT_EQ((*read)->glyphs[0].character, U'a');
    EXPECT_EQ((*read)->glyphs[1].character, U'\u00e9');
    // A character taken by an earlier glyph stays mapped to that glyph.
    auto twice = parse_font_text(font_file("2", "glyph 1 U+0041\n  ##\nglyph 2 U+0041\n  ..\n"));
    ASSERT_TRUE(twice.has_value()) << describe(twice);
    EXPECT_EQ(core::glyph_of_character(**twice, U'A'), 1u);
}

TEST(FontText, RefusedTexts) {
    struct Case {
        const char* what;
        std::string text;
        FormatError error;
    };
    const std::string one = "glyph 1 U+0041\n  ##\n";
    const Case cases[] = {
        {"newer version", "quillface 2\nfont 2 1 0\n", {1, ErrorMessage::file_needs_newer(TextFileKind::Font, 2)}},
        {"a project", "quillmere 1\ncanvas 1 1\n", {1, ErrorMessage::file_not_of_kind(TextFileKind::Font)}},
        {"too many glyphs", font_file("65537", ""), {2, ErrorMessage::too_many_glyphs(65536)}},
        {"huge glyph count", font_file("18446744073709551615", ""), {2, ErrorMessage::too_many_glyphs(65536)}},
        {"count not a number", font_file("x", ""), {2, ErrorMessage::file_bad_number("x")}},
        {"cell too wide", "quillface 1\nfont 65 1 0\n", {2, ErrorMessage::bad_cell_size(64)}},
        {"cell of no height", "quillface 1\nfont 2 0 0\n", {2, ErrorMessage::bad_cell_size(64)}},
        {"lone U+", font_file("1", "glyph 1 U+\n  ##\n"), {3, ErrorMessage::file_bad_character("U+")}},
        {"lone sign", font_file("1", "glyph 1 U++\n  ##\n"), {3, ErrorMessage::file_bad_character("U++")}},
        {"lower-case u", font_file("1", "glyph 1 u+0041\n  ##\n"), {3, ErrorMessage::file_bad_character("u+0041")}},
        {"surrogate", font_file("1", "glyph 1 U+D800\n  ##\n"), {3, ErrorMessage::file_bad_character("U+D800")}},
        {"past Unicode", font_file("1", "glyph 1 U+110000\n  ##\n"), {3, ErrorMessage::file_bad_character("U+110000")}},
        {"past 32 bits", font_file("1", "glyph 1 U+100000041\n  ##\n"),
         {3, ErrorMessage::file_bad_character("U+100000041")}},
        {"dash and more", font_file("1", "glyph 1 -x\n  ##\n"), {3, ErrorMessage::file_bad_character("-x")}},
        {"short row", font_file("1", "glyph 1 -\n  #\n"), {4, ErrorMessage::file_glyph_row(2)}},
        {"other character", font_file("1", "glyph 1 -\n  #x\n"), {4, ErrorMessage::file_glyph_row(2)}},
        {"inner blank", font_file("1", "glyph 1 -\n  # \xC2\xA0\n"), {4, ErrorMessage::file_glyph_row(2)}},
        {"same id twice", font_file("2", one + one), {5, ErrorMessage::duplicate_id(1)}},
        {"one block short at the end", font_file("2", "glyph 1 -\n  ##"), {5, ErrorMessageKind::FileUnexpectedEnd}},
        {"one block short", font_file("2", one), {5, ErrorMessage::file_expected("glyph")}},
        {"row missing", font_file("1", "glyph 1 -"), {4, ErrorMessageKind::FileUnexpectedEnd}},
        {"text after the glyphs", font_file("1", one + "\n  \nmore\n"), {7, ErrorMessageKind::FileTrailing}},
        {"glyph line short", font_file("1", "glyph 1\n"), {3, ErrorMessage::file_value_count("glyph", 2)}},
    };
    for (const Case& c : cases) {
        const auto result = parse_font_text(c.text);
        // An expected equals an unexpected only if it holds an error and the errors match, so a
        // text that is wrongly accepted fails here too.
        EXPECT_EQ(result, std::unexpected(c.error)) << c.what << " gave " << describe(result);
    }
}

TEST(FontText, SteppedReadMatchesTheWholeRead) {
    // About 1.4 MiB of glyphs: three steps.
    core::FontHandle font = *core::new_font(64, 64);
    // Each glyph takes 64 rows of 67 bytes (two blanks, 64 cells, a line end) and its heading
    // line, about 4,300 bytes; 330 of them make up the size above. The pattern shifts with the id,
    // so neighbouring glyphs differ.
    for (core::GlyphId id = 0; id < 330; ++id) {
        core::Bitmap bits(64 * 64);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (i * 7 + id) % 3 == 0;
        ASSERT_TRUE(core::insert_font_glyph(font, id, static_cast<char32_t>(0x100 + id), bits));
    }
    auto text = std::make_shared<const std::string>(write_font_text(*font));
    FontReadState state = new_font_read_state(text);
    std::optional<core::FontHandle> done;
    std::uint32_t steps = 0;
    // A step gives an error, an empty optional while there is more to read, or the font. Until the
    // font comes, steps_expected stays one ahead of the steps done; at the end the two are equal.
    while (!done) {
        auto step = parse_font_file_step(state);
        ASSERT_TRUE(step.has_value()) << text::debug_form(step.error());
        ++steps;
        ASSERT_EQ(state.steps_done, steps);
        if (*step) done = **step;
        else EXPECT_EQ(state.steps_expected, steps + 1);
    }
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(state.steps_expected, steps);
    EXPECT_TRUE(core::font_eq(**done, *font));
    EXPECT_EQ(parse_font_file_step(state).error().message, ErrorMessage::file_already_read(TextFileKind::Font));

    // An error comes out of the step that meets it, and ends the read.
    FontReadState broken = new_font_read_state(std::make_shared<const std::string>(font_file("1", "glyph 1 -\n  #\n")));
    EXPECT_EQ(parse_font_file_step(broken).error(), (FormatError{4, ErrorMessage::file_glyph_row(2)}));
    EXPECT_EQ(parse_font_file_step(broken).error().message, ErrorMessage::file_already_read(TextFileKind::Font));
}

}  // namespace
}  // namespace quillmere::io
