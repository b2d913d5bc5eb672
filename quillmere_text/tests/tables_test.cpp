// The tables as data: every family has a text for every kind in both
// languages, the French rows are translations, and they keep the
// placeholders and French spacing.
#include "quillmere_text/tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::text {
namespace {

// Views of one family's rows, where the row number is the number of the kind. The spans own
// nothing, so the tables must outlive them.
struct Family {
    std::string_view name;
    std::span<const std::string_view> en;
    std::span<const std::string_view> fr;
};

// The tests below loop over this list, so a family added here comes under their row checks at
// once. The names are more than labels: "ErrorMessage" and "ShellText" are compared below to find
// rows with an exception, and renaming one here alone would switch its exception off.
const std::vector<Family>& families() {
    static const std::vector<Family> all{
        {"TextId", text_ids_en, text_ids_fr},
        {"StatusText", status_texts_en, status_texts_fr},
        {"ShellText", shell_texts_en, shell_texts_fr},
        {"LayerText", layer_texts_en, layer_texts_fr},
        {"ErrorMessage", error_messages_en, error_messages_fr},
        {"MotionProperty", motion_property_names_en, motion_property_names_fr},
        {"GifFault", gif_fault_texts_en, gif_fault_texts_fr},
        {"FormatKind", format_kind_words_en, format_kind_words_fr},
    };
    return all;
}

// Texts that read the same in French.
const std::set<std::string_view> same_in_french{
    "{0}",     "{0} · {1}", "{0} × {1}", "· {0} × {1} px",  "{0} {1}",  "×",        " %",
    "°",       "X",         "Y",         "ASCII",           "Double",   "Radial",   "Local",
    "Visible", "Images",    "Quillmere", "{0} - Quillmere", "Position", "Rotation",
};

// The sizes are written out so that adding or removing a kind shows up here; they have to change
// together with the tables. The last three families are checked only for equal length in both
// languages.
TEST(Tables, EachFamilyHasOneTextPerKindInBothLanguages) {
    EXPECT_EQ(text_ids_en.size(), 188u);
    EXPECT_EQ(status_texts_en.size(), 22u);
    EXPECT_EQ(shell_texts_en.size(), 47u);
    EXPECT_EQ(layer_texts_en.size(), 24u);
    EXPECT_EQ(error_messages_en.size(), 140u);
    for (const Family& f : families()) {
        // ASSERT leaves the test on a mismatch, because the loop below uses the English length to
        // index both spans. The later tests also run one index over both languages and rely on
        // this equality.
        ASSERT_EQ(f.en.size(), f.fr.size()) << f.name;
        for (std::size_t i = 0; i < f.en.size(); ++i) {
            // An array given too few rows fills the rest with empty texts.
            EXPECT_FALSE(f.en[i].empty()) << f.name << " English row " << i;
            EXPECT_FALSE(f.fr[i].empty()) << f.name << " French row " << i;
        }
    }
}

TEST(Tables, NoFrenchRowIsLeftInEnglish) {
    std::vector<std::string> identical;
    for (const Family& f : families()) {
        for (std::size_t i = 0; i < f.en.size(); ++i) {
            // The exception goes by the text alone, not by family or row, so one entry in
            // same_in_french excuses that text wherever it appears.
            if (f.en[i] == f.fr[i] && !same_in_french.contains(f.en[i]))
                identical.push_back(std::string(f.name) + " " + std::to_string(i) + ": " + std::string(f.en[i]));
        }
    }
    // The streamed part of the check is evaluated only on failure, so the list is built just when
    // there are rows to report, and one run names them all.
    EXPECT_TRUE(identical.empty()) << [&] {
        std::string list;
        for (const std::string& row : identical) list += "\n  " + row;
        return list;
    }();
}

// Gives the distinct placeholders with their braces: "{1} of {0}, {1}" yields "{0}" and "{1}".
// Order and repeats are lost on purpose of the comparison, since a translation may place its data
// in another order.
std::set<std::string> placeholders(std::string_view text) {
    static const std::regex placeholder(R"(\{\d+\})");
    std::set<std::string> found;
    // The regex iterator keeps iterators into the string it searches, so the view is copied into a
    // local that lives as long as the loop.
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

TEST(Tables, FrenchRowsUseTheSamePlaceholders) {
    for (const Family& f : families()) {
        for (std::size_t i = 0; i < f.en.size(); ++i) {
            std::set<std::string> fr = placeholders(f.fr[i]);
            // FileValueCount: the French row takes the plural "s" as {2}.
            if (f.name == "ErrorMessage" && i == static_cast<std::size_t>(ErrorMessageKind::FileValueCount))
                fr.erase("{2}");
            EXPECT_EQ(placeholders(f.en[i]), fr) << f.name << " " << i << ": " << f.en[i] << " / " << f.fr[i];
        }
    }
}

// French puts a blank before ":", ";" and "?" and inside « »; file syntax
// between backquotes is left alone.
TEST(Tables, FrenchRowsKeepFrenchSpacing) {
    for (const Family& f : families()) {
        for (std::size_t i = 0; i < f.fr.size(); ++i) {
            const std::string_view row = f.fr[i];
            // Each backquote flips this state and each row starts afresh, so in "`a: b` : c" the
            // first colon is skipped and the second is checked.
            bool quoted = false;
            for (std::size_t k = 0; k < row.size(); ++k) {
                const char c = row[k];
                if (c == '`') quoted = !quoted;
                if (quoted) continue;
                // A mark that opens a row has no character before it and is passed over; the k > 0
                // test also keeps row[k - 1] in range.
                if ((c == ':' || c == ';' || c == '?') && k > 0) {
                    EXPECT_EQ(row[k - 1], ' ') << f.name << " " << i << ": " << row;
                }
            }
            // « takes two bytes in UTF-8, so the next character is found by the size of the
            // literal. If « ends the row, substr gives an empty view and the check fails.
            for (std::size_t k = row.find("«"); k != std::string_view::npos; k = row.find("«", k + 1))
                EXPECT_EQ(row.substr(k + std::string_view("«").size(), 1), " ") << f.name << " " << i << ": " << row;
            for (std::size_t k = row.find("»"); k != std::string_view::npos; k = row.find("»", k + 1))
                EXPECT_TRUE(k > 0 && row[k - 1] == ' ') << f.name << " " << i << ": " << row;
            EXPECT_EQ(row.find("\u00A0"), std::string_view::npos) << "no-break spaces only between digits";
        }
    }
}

TEST(Tables, EnglishRowsNeverHaveFrenchSpacing) {
    for (const Family& f : families()) {
        for (std::size_t i = 0; i < f.en.size(); ++i) {
            // The list of characters a name cannot hold has a colon of its own.
            const bool character_list =
                f.name == "ShellText" && i == static_cast<std::size_t>(ShellTextKind::NameForbiddenCharacters);
            if (!character_list) {
                // The pattern has a blank on both sides of the colon, so ordinary English such as
                // "Hue: 120" passes.
                EXPECT_EQ(f.en[i].find(" : "), std::string_view::npos) << f.name << " " << i << ": " << f.en[i];
            }
            EXPECT_EQ(f.en[i].find("«"), std::string_view::npos) << f.name << " " << i << ": " << f.en[i];
        }
    }
}

// The name starts with a consonant, so French keeps "de" in full before it and English uses "a",
// not "an".
TEST(Tables, TheProductNameIsNeverElided) {
    for (const Family& f : families()) {
        for (std::size_t i = 0; i < f.fr.size(); ++i) {
            EXPECT_EQ(f.fr[i].find("d'Quillmere"), std::string_view::npos) << f.name << " " << i;
            EXPECT_EQ(f.en[i].find("an Quillmere"), std::string_view::npos) << f.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace quillmere::text
