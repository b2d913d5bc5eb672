#pragma once
// Checks shared by the tests of the text tables: both languages have a text
// for every kind, French rows are translations that keep the placeholders,
// and French spacing holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::text::testing {

struct TablePair {
    std::string_view family;
    std::span<const std::string_view> en;
    std::span<const std::string_view> fr;
};

// Texts that read the same in French.
inline const std::set<std::string_view> same_in_french{
    // patterns and units
    "{0}", "{0} px", " px", "{0}×{1} · {2}", "{0} · {1} · {2}×{3}", "{0} · U+{1}", " ms", "99999 ms", "{0} ms",
    "{0} × {1} pixels", "{0} · {1}", "{0} #{1}{2}", "{0} / {1}", "{0} ({1})", "Quillmere {0}",
    // words French shares
    "S", "PNG", "GIF", "TXT", "Pause", "Timeline", "Braille", "Direction", "Amplitude", "Distance", "Saturation",
    "IMAGE", "Gamma", "Rectangle", "Ellipse", "Lasso", "Action", "Animation",
    // key names
    "Cmd+", "Ctrl+", "←", "→", "↑", "↓", "PgUp", "PgDn",
};

inline void expect_complete(const TablePair& t, std::size_t count) {
    ASSERT_EQ(t.en.size(), count) << t.family;
    ASSERT_EQ(t.fr.size(), count) << t.family;
    for (std::size_t i = 0; i < count; ++i) {
        // An array given too few rows fills the rest with empty texts.
        EXPECT_FALSE(t.en[i].empty()) << t.family << " English row " << i;
        EXPECT_FALSE(t.fr[i].empty()) << t.family << " French row " << i;
    }
}

inline void expect_translated(const TablePair& t) {
    std::string identical;
    for (std::size_t i = 0; i < t.en.size() && i < t.fr.size(); ++i) {
        if (t.en[i] == t.fr[i] && !same_in_french.contains(t.en[i]))
            identical += "\n  " + std::to_string(i) + ": " + std::string(t.en[i]);
    }
    EXPECT_TRUE(identical.empty()) << t.family << " rows left in English:" << identical;
}

inline std::set<std::string> placeholders(std::string_view text) {
    static const std::regex placeholder(R"(\{\d+\})");
    std::set<std::string> found;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// French rows name the English placeholders; the rows in `french_plurals`
// may name more (the plural "s" of a count, which English leaves out).
inline void expect_same_placeholders(const TablePair& t, const std::set<std::size_t>& french_plurals = {}) {
    for (std::size_t i = 0; i < t.en.size() && i < t.fr.size(); ++i) {
        const auto en = placeholders(t.en[i]);
        const auto fr = placeholders(t.fr[i]);
        if (french_plurals.contains(i)) {
            EXPECT_TRUE(std::includes(fr.begin(), fr.end(), en.begin(), en.end()) && fr.size() > en.size())
                << t.family << " " << i << ": " << t.en[i] << " / " << t.fr[i];
        } else {
            EXPECT_EQ(en, fr) << t.family << " " << i << ": " << t.en[i] << " / " << t.fr[i];
        }
    }
}

// French puts a blank before ":", ";", "?" and "!" and inside « »; the only
// no-break space is the digit separator, which no row holds.
inline void expect_french_spacing(const TablePair& t) {
    for (std::size_t i = 0; i < t.fr.size(); ++i) {
        const std::string_view row = t.fr[i];
        for (std::size_t k = 0; k < row.size(); ++k) {
            const char c = row[k];
            if (c == ':' || c == ';' || c == '?' || c == '!') {
                EXPECT_TRUE(k > 0 && row[k - 1] == ' ') << t.family << " " << i << ": " << row;
            }
        }
        for (std::size_t k = row.find("«"); k != std::string_view::npos; k = row.find("«", k + 1))
            EXPECT_EQ(row.substr(k + std::string_view("«").size(), 1), " ") << t.family << " " << i << ": " << row;
        for (std::size_t k = row.find("»"); k != std::string_view::npos; k = row.find("»", k + 1))
            EXPECT_TRUE(k > 0 && row[k - 1] == ' ') << t.family << " " << i << ": " << row;
        EXPECT_EQ(row.find("\u00A0"), std::string_view::npos) << t.family << " " << i << ": " << row;
        EXPECT_EQ(row.find("d'Quillmere"), std::string_view::npos) << t.family << " " << i << ": " << row;
    }
    for (std::size_t i = 0; i < t.en.size(); ++i) {
        EXPECT_EQ(t.en[i].find(" :"), std::string_view::npos) << t.family << " " << i << ": " << t.en[i];
        EXPECT_EQ(t.en[i].find("«"), std::string_view::npos) << t.family << " " << i << ": " << t.en[i];
    }
}

inline void expect_sound_tables(const TablePair& t, std::size_t count,
                                const std::set<std::size_t>& french_plurals = {}) {
    expect_complete(t, count);
    expect_translated(t);
    expect_same_placeholders(t, french_plurals);
    expect_french_spacing(t);
}

}  // namespace quillmere::text::testing
