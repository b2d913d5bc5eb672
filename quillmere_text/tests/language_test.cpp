/*
 * Checks the building blocks that the text families share: number and plural formatting, joining
 * and filling of texts, recognition of French language tags, and the choice of the current
 * language. That choice has two levels, a process-wide language and an override belonging to one
 * thread, and the last three tests follow it across threads. Tests that change the process
 * language hold a LanguageGuard.
 */
#include "quillmere_text/language.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "language_guard.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::text {
namespace {

using testing::LanguageGuard;

// The French group separator, named so that it cannot be mistaken for an ordinary space in the
// expected texts.
const std::string nbsp = "\u00A0";

// 999 gets no separator and 1000 gets the first one. Inner groups keep their zeros, as 073 does in
// the largest 64-bit value, which is also the longest input possible.
TEST(GroupDigits, InsertsTheSeparatorBeforeEachGroupOfThree) {
    struct Case {
        std::uint64_t n;
        std::string en;
        std::string fr;
    };
    const std::vector<Case> cases{
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1" + nbsp + "000"},
        {1234567, "1,234,567", "1" + nbsp + "234" + nbsp + "567"},
        {50000000, "50,000,000", "50" + nbsp + "000" + nbsp + "000"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615",
         "18" + nbsp + "446" + nbsp + "744" + nbsp + "073" + nbsp + "709" + nbsp + "551" + nbsp + "615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(group_digits_en(c.n), c.en) << c.n;
        EXPECT_EQ(group_digits_fr(c.n), c.fr) << c.n;
    }
}

// The noun is passed in the singular and gains an s when plural. Zero is where the languages part:
// "0 characters" but "0 caractère".
TEST(CountPhrase, EnglishSingularOnlyForOneFrenchForZeroAndOne) {
    EXPECT_EQ(count_phrase_en(0, "character"), "0 characters");
    EXPECT_EQ(count_phrase_en(1, "character"), "1 character");
    EXPECT_EQ(count_phrase_en(2, "character"), "2 characters");
    EXPECT_EQ(count_phrase_en(0, "cell"), "0 cells");
    EXPECT_EQ(count_phrase_fr(0, "caractère"), "0 caractère");
    EXPECT_EQ(count_phrase_fr(1, "caractère"), "1 caractère");
    EXPECT_EQ(count_phrase_fr(2, "caractère"), "2 caractères");
    EXPECT_EQ(count_phrase_fr(0, "case"), "0 case");
    EXPECT_EQ(count_phrase_fr(1, "case"), "1 case");
}

TEST(CellLimitText, GroupsEveryNumberAndAddsTheDesktopClauseOnlyWhenGiven) {
    EXPECT_EQ(cell_limit_text_en(60000000, 50000000, std::nullopt),
              "60,000,000 is over the limit of 50,000,000 (layers × frames × width × height)");
    EXPECT_EQ(cell_limit_text_en(20000001, 20000000, 50000000),
              "20,000,001 is over the limit of 20,000,000 (layers × frames × width × height); the desktop app "
              "allows 50,000,000");
    EXPECT_EQ(cell_limit_text_fr(60000000, 50000000, std::nullopt),
              "60" + nbsp + "000" + nbsp + "000 dépasse la limite de 50" + nbsp + "000" + nbsp +
                  "000 (calques × images × largeur × hauteur)");
    EXPECT_EQ(cell_limit_text_fr(20000001, 20000000, 50000000),
              "20" + nbsp + "000" + nbsp + "001 dépasse la limite de 20" + nbsp + "000" + nbsp +
                  "000 (calques × images × largeur × hauteur) ; l'application de bureau en permet 50" + nbsp + "000" +
                  nbsp + "000");
}

// Rounding comes first, so 0.004 at two decimals becomes 0.00 and then 0. Zeros are dropped only
// behind a point: 1000 at two decimals gives 1000, and 100 at none stays 100. The sign survives,
// so -0.004 ends as -0. Both languages write a point.
TEST(TrimmedDecimal, RoundsThenDropsTrailingZerosAndPoint) {
    struct Case {
        double value;
        std::uint32_t decimals;
        std::string text;
    };
    // 0.125, 0.375, 1.25, 2.5 and 3.5 are exact in binary, so they are true halves and go to the
    // even neighbour: 0.12, 0.38, 1.2, 2 and 4.
    const std::vector<Case> cases{
        {100, 0, "100"},   {12.5, 2, "12.5"},  {3, 2, "3"},        {0.004, 2, "0"},  {2.0, 3, "2"},
        {1.25, 1, "1.2"},  {10.0, 0, "10"},    {-0.5, 2, "-0.5"},  {7.50, 2, "7.5"}, {0.333, 3, "0.333"},
        {24, 1, "24"},     {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.5, 0, "2"},    {3.5, 0, "4"},
        {1000, 2, "1000"}, {120, 1, "120"},    {-0.004, 2, "-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmed_decimal_en(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
        EXPECT_EQ(trimmed_decimal_fr(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
    // 65535 is the largest number of decimals accepted; the death test below takes one more.
    EXPECT_EQ(trimmed_decimal_en(1.5, 65535), "1.5");
}

TEST(TrimmedDecimalDeathTest, MoreThan65535DecimalsStopsTheProgram) {
    EXPECT_EXIT(trimmed_decimal_en(1.0, 65536), ::testing::ExitedWithCode(1), "internal failure");
}

TEST(GifDetail, PutsTheLanguagesPrefixFirst) {
    EXPECT_EQ(gif_detail_en("missing frame"), "GIF: missing frame");
    EXPECT_EQ(gif_detail_fr("image manquante"), "GIF : image manquante");
}

// An empty list gives an empty string and a single text gets no separator. The three-part case
// mixes texts made from a string_view with one made from a std::string.
TEST(JoinTexts, SeparatesNeighboursOnly) {
    EXPECT_EQ(join_texts({}, ", "), "");
    const std::vector<UiText> one{UiText(std::string_view("Pencil"))};
    EXPECT_EQ(join_texts(one, ", "), "Pencil");
    const std::vector<UiText> three{UiText(std::string_view("a")), UiText(std::string("b")),
                                    UiText(std::string_view("c"))};
    EXPECT_EQ(join_texts(three, ", "), "a, b, c");
}

TEST(CharsToTexts, GivesOneUtf8TextPerCharacter) {
    // The first four characters need 1, 2, 3 and 4 bytes in UTF-8. The last two are a surrogate
    // and the first value beyond U+10FFFF.
    const std::vector<char32_t> chars{U'a', U'é', U'€', U'😀', char32_t{0xD800}, char32_t{0x110000}};
    const std::vector<UiText> texts = chars_to_texts(chars);
    // Values that are not characters still take up a place in the result, so text i keeps
    // belonging to character i. The ASSERT guards the indexing below.
    ASSERT_EQ(texts.size(), chars.size());
    EXPECT_EQ(texts[0], "a");
    EXPECT_EQ(texts[1], "é");
    EXPECT_EQ(texts[2], "€");
    EXPECT_EQ(texts[3], "😀");
    // Values that are not characters must not turn into broken UTF-8.
    EXPECT_EQ(texts[4], "\uFFFD");
    EXPECT_EQ(texts[5], "\uFFFD");
}

TEST(TextPairToOwned, CopiesBothTexts) {
    const auto [first, second] = text_pair_to_owned({"1.2", "2024-05-01"});
    EXPECT_EQ(first, "1.2");
    EXPECT_EQ(second, "2024-05-01");
}

// After trimming, the first two letters decide: "french" counts and "en-FR" does not. Blanks
// include U+00A0, U+2003 and U+3000, and a tag that shrinks to "f" or to nothing is not French.
TEST(IsFrenchTag, TrimsUnicodeBlanksAndIgnoresAsciiCase) {
    struct Case {
        std::string tag;
        bool french;
    };
    const std::vector<Case> cases{
        {"fr", true},
        {" FR-ca ", true},
        {"fr_FR", true},
        {"french", true},
        {"Fr", true},
        {"\tfr_CA.UTF-8\n", true},
        {"\u00A0fr\u3000", true},
        {"\u2003FR", true},
        {"f", false},
        {"", false},
        {"   ", false},
        {"en-FR", false},
        {"\u00A0", false},
        {"\u00A0f\u00A0", false},
        {"de", false},
        {"\xC2\x20" "fr", false},  // broken bytes are no blank, even when they look like one
        {"\xC0\xA0" "fr", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_french_tag(c.tag), c.french) << '"' << c.tag << '"';
}

TEST(InPlaceLabels, FollowTheFrenchFlag) {
    EXPECT_EQ(apply_label(Language::English), "Apply");
    EXPECT_EQ(apply_label(Language::French), "Appliquer");
    EXPECT_EQ(cancel_label(Language::English), "Cancel");
    EXPECT_EQ(cancel_label(Language::French), "Annuler");
    EXPECT_EQ(close_label(Language::English), "Close");
    EXPECT_EQ(close_label(Language::French), "Fermer");
    EXPECT_EQ(name_label(Language::English), "Name");
    EXPECT_EQ(name_label(Language::French), "Nom");
    EXPECT_EQ(ok_label(Language::English), "OK");
    EXPECT_EQ(ok_label(Language::French), "OK");
}

// Arguments are put in during a single pass. Replacing {0} everywhere and then {1} would turn the
// inserted "{1}" into x and give "Settings of x (x)".
TEST(FillPattern, FillsRepeatedPlaceholdersAndNeverRescansArguments) {
    EXPECT_EQ(fill_pattern("Cut to {0} × {0}", {"1024"}), "Cut to 1024 × 1024");
    EXPECT_EQ(fill_pattern("{1} then {0}", {"a", "b"}), "b then a");
    // A name that looks like a placeholder stays as the user wrote it.
    EXPECT_EQ(fill_pattern("Settings of {0} ({1})", {"{1}", "x"}), "Settings of {1} (x)");
    // Braces that are not a known placeholder are kept.
    EXPECT_EQ(fill_pattern("{} {2} {x} {", {"a"}), "{} {2} {x} {");
}

TEST(CurrentLanguage, FollowsTheProcessLanguageUntilTheThreadOverridesIt) {
    LanguageGuard guard(Language::English);
    EXPECT_EQ(current_language(), Language::English);
    set_ui_language(Language::French);
    EXPECT_EQ(current_language(), Language::French);

    language_override = Language::English;
    EXPECT_EQ(current_language(), Language::English);
    // The guard restores only the process language, so the override has to be cleared here or it
    // would carry on into later tests on this thread.
    language_override.reset();
    EXPECT_EQ(current_language(), Language::French);
}

// worker_language and fresh_thread_language start out as the opposite of what is expected, so a
// thread that never wrote its result would fail the test.
TEST(CurrentLanguage, AWorkerWithAnOverrideSeesItsLanguageAndTheMainThreadKeepsItsOwn) {
    LanguageGuard guard(Language::English);
    std::optional<Language> worker_started_with;
    Language worker_language = Language::English;
    std::string worker_text;
    Language fresh_thread_language = Language::French;

    std::thread worker([&] {
        // Read before the next line sets it, to record what a new thread begins with.
        worker_started_with = language_override;
        language_override = Language::French;
        worker_language = current_language();
        fmt_text_id(worker_text, TextIdKind::Canvas);
    });
    // The worker writes into locals of this function by reference. They may be read only after the
    // join, which also makes its writes visible here.
    worker.join();

    EXPECT_FALSE(worker_started_with.has_value()) << "a new thread starts without an override";
    EXPECT_EQ(worker_language, Language::French);
    EXPECT_EQ(worker_text, "Canevas");
    EXPECT_EQ(current_language(), Language::English);
    std::string main_text;
    fmt_text_id(main_text, TextIdKind::Canvas);
    EXPECT_EQ(main_text, "Canvas");

    // The worker's override died with it; another thread follows the process language.
    std::thread fresh([&] { fresh_thread_language = current_language(); });
    fresh.join();
    EXPECT_EQ(fresh_thread_language, Language::English);
}

// The language is set on the main thread and read on another that has no override, which shows
// that the setting is shared and not kept per thread.
TEST(CurrentLanguage, AChangeOfTheProcessLanguageReachesOtherThreads) {
    LanguageGuard guard(Language::French);
    Language seen = Language::English;
    std::thread worker([&] { seen = current_language(); });
    worker.join();
    EXPECT_EQ(seen, Language::French);
}

}  // namespace
}  // namespace quillmere::text
