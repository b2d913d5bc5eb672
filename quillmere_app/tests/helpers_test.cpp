/*
 * Checks the small text, lookup, storage and picture helpers by value, mostly one call with a
 * literal input and the exact answer. Failures show up in three forms: an empty optional from the
 * parsers and the preference reader, a flag on the token reader, and an error value from picture
 * decoding. Most cases stand alone, but the interface language and the temporary folder outlive a
 * test, so the tests that touch them put them back.
 */
#include "quillmere_app/helpers.hpp"

#include <gtest/gtest.h>

#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

TEST(Helpers, HintTextJoinsInTheLanguage) {
    EXPECT_EQ(hint_text("Pencil", "draws", std::string_view("P")), "Pencil: draws (P)");
    EXPECT_EQ(hint_text("Pencil", "draws", std::nullopt), "Pencil: draws");
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(hint_text("Crayon", "dessine", std::nullopt), "Crayon : dessine");
    // The language is shared state, so it is reset for later tests; EXPECT_EQ does not return on a
    // mismatch, so this line is still reached.
    text::set_ui_language(text::Language::English);
}

TEST(Helpers, TenthsAndHundredths) {
    EXPECT_EQ(format_tenths(125), "12.5");
    // 12.34 is 123.4 tenths, which rounds to 123; the blanks around the number are skipped.
    EXPECT_EQ(parse_tenths("  12.34 "), 123);
    EXPECT_EQ(parse_tenths("abc"), std::nullopt);
    EXPECT_EQ(parse_tenths("-0.05"), -1);  // halves away from zero
    EXPECT_EQ(format_hundredths(5), "0.05");
    EXPECT_EQ(parse_hundredths("1.005e1"), 1005);
}

TEST(Helpers, PreferenceTokens) {
    auto read = [](std::string_view value) {
        PrefTokens tokens(value);
        std::u32string out;
        while (auto c = tokens.next()) out += *c;
        // The flag is read only after the loop has drained the tokens, since a bad token may come
        // after good ones.
        return std::make_pair(out, tokens.failed());
    };
    EXPECT_EQ(read("41 42"), std::make_pair(std::u32string(U"AB"), false));
    EXPECT_TRUE(read("41  42").second);
    EXPECT_TRUE(read("D800").second);
    EXPECT_TRUE(read("").second);
    EXPECT_TRUE(read("41 ").second);
    EXPECT_TRUE(read("+").second);
    EXPECT_TRUE(read("1FFFFFFFF").second);
    // Tokens are hexadecimal code points with one space between them; a leading plus is accepted,
    // though not alone.
    EXPECT_EQ(read("+1F600"), std::make_pair(std::u32string(U"\U0001F600"), false));
}

TEST(Helpers, FilterIgnoresCaseAndBlanks) {
    EXPECT_TRUE(matches_filter("Z oom", "zoom in", ""));
    EXPECT_TRUE(matches_filter("", "x", "y"));
    EXPECT_TRUE(matches_filter("   ", "x", "y"));
    EXPECT_TRUE(matches_filter("\u00C9TAPE", "", "une \u00E9tape"));
    EXPECT_FALSE(matches_filter("zz", "zoom", "in"));
}

TEST(Helpers, FileNameText) {
    EXPECT_EQ(file_name_text("/a/b/c.quillmere"), "c.quillmere");
    EXPECT_EQ(file_name_text("/"), "/");
    EXPECT_EQ(file_name_text("/a/\xFF.txt"), "\uFFFD.txt");
}

TEST(Helpers, OutlineRunTable) {
    const std::vector<OutlineRun> runs = {{2, 0, 3}, {2, 5, 8}, {2, 10, 12}, {4, 1, 2}};
    const auto starts = outline_line_starts(runs, 1, 5);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 0, 3, 3, 4}));
    // The run from 0 to 3 only touches the range and is left out; the one from 10 to 12 overlaps
    // it in part and is returned whole.
    const auto hit = outline_run_at(runs, starts, 1, 3, 11);  // line 2, positions [3, 11)
    ASSERT_EQ(hit.size(), 2u);
    EXPECT_EQ(hit[0].start, 5u);
    EXPECT_EQ(hit[1].start, 10u);
    EXPECT_TRUE(outline_run_at(runs, starts, 0, 0, 100).empty());
    EXPECT_TRUE(outline_line_starts({}, 0, 2) == (std::vector<std::size_t>{0, 0, 0}));
}

TEST(Helpers, PreferencesStoreRoundTrip) {
    const auto folder = std::filesystem::temp_directory_path() / "quillmere-helpers-test";
    // A failed ASSERT_TRUE below returns before the last cleanup, so leftovers of an earlier run
    // are removed first. Saving must then create both missing folders.
    std::filesystem::remove_all(folder);
    const auto path = folder / "deep" / "preferences.txt";
    ASSERT_TRUE(save_prefs_text(path, "quillmere-preferences 1\n\xFF\n"));
    EXPECT_EQ(prefs_text_lossy(path), std::optional<std::string>("quillmere-preferences 1\n\uFFFD\n"));
    EXPECT_EQ(prefs_text_lossy(folder / "none"), std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(Helpers, APictureSourceIsDecodedOnce) {
    PictureSource source;
    source.source = PicturePixels{2, 1, std::vector<std::uint8_t>(8, 200)};
    auto first = decode_picture_source(source);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(source.stage, 1u);
    ASSERT_TRUE(std::holds_alternative<io::FittedPicture>(*first));
    EXPECT_EQ(std::get<io::FittedPicture>(*first).picture.width, 2u);
    auto second = decode_picture_source(source);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), io::PictureError::unreadable(text::ErrorMessageKind::ReadAlready));
    // Bad bytes give the reader's error; all frames of clipboard pixels are one frame.
    PictureSource bytes;
    bytes.source = PictureFileBytes{std::make_shared<const std::string>("not a picture")};
    EXPECT_FALSE(decode_picture_source(bytes).has_value());
    // A failed decode leaves the stage at 0, unlike the successful one above.
    EXPECT_EQ(bytes.stage, 0u);
    PictureSource frames;
    frames.all_frames = true;
    frames.source = PicturePixels{1, 1, std::vector<std::uint8_t>(4, 9)};
    auto decoded = decode_picture_source(frames);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<std::vector<io::PictureFrame>>(*decoded).size(), 1u);
}

}  // namespace
}  // namespace quillmere::app
