// Every font file the program embeds has its licence beside it in data/, and
// the credit the About dialog shows for it names that licence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quillmere_io/builtin.hpp"
#include "quillmere_io/figlet_fonts.hpp"

namespace quillmere::io {
namespace {

const std::filesystem::path data_root = std::filesystem::path(QUILLMERE_TEST_DATA) / ".." / ".." / ".." / "data";

struct Covered {
    std::string file;
    std::string licence;
    std::string licence_file;
};

// The LICENCES list of a data folder: a font file, its licence, the file
// holding that licence; "#" starts a comment line.
std::vector<Covered> licence_list(const std::filesystem::path& folder) {
    std::ifstream in(folder / "LICENCES");
    std::vector<Covered> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        Covered c;
        words >> c.file >> c.licence >> c.licence_file;
        out.push_back(c);
    }
    return out;
}

// How each licence is named in the credits.
const std::map<std::string, std::string> credit_words{
    {"public-domain", "public domain"}, {"OFL-1.1", "Open Font License 1.1"}, {"MIT", "MIT"},
    {"BSD-2-Clause", "BSD 2-Clause"},   {"BSD-3-Clause", "BSD 3-Clause"},     {"WTFPL-2", "WTFPL"}};

void expect_covered(const std::filesystem::path& folder, const std::vector<Covered>& list,
                    const std::vector<std::string>& extensions) {
    for (const Covered& c : list) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / c.file));
        EXPECT_TRUE(credit_words.contains(c.licence)) << c.licence;
        EXPECT_GT(std::filesystem::file_size(folder / c.licence_file), 0u);
    }
    // No font file in the folder goes without a line.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const Covered& c) { return c.file == name; }))
            << name << " has no licence line";
    }
}

TEST(ShippedLicences, EachBitmapFontHasItsLicenceAndItsCreditNamesIt) {
    const std::filesystem::path folder = data_root / "fonts";
    const std::vector<Covered> list = licence_list(folder);
    ASSERT_EQ(list.size(), BUILTIN_FONT_TEXTS.size());
    expect_covered(folder, list, {".quillface"});
    // The list follows the built-in table's order.
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].file);
        EXPECT_NE(BUILTIN_FONT_TEXTS[i].credit.find(credit_words.at(list[i].licence)), std::string_view::npos)
            << BUILTIN_FONT_TEXTS[i].credit;
    }
}

TEST(ShippedLicences, EachBigTextFontHasItsLicenceAndItsCreditNamesIt) {
    const std::filesystem::path folder = data_root / "figlet";
    const std::vector<Covered> list = licence_list(folder);
    ASSERT_EQ(list.size(), BUILTIN_FIGLET_FONTS.size());
    expect_covered(folder, list, {".flf", ".tlf"});
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].file);
        EXPECT_EQ(BUILTIN_FIGLET_FONTS[i].file_name, list[i].file);
        EXPECT_NE(BUILTIN_FIGLET_FONTS[i].provenance.find(credit_words.at(list[i].licence)), std::string_view::npos);
    }
    const std::vector<std::string_view> credits = builtin_figlet_credits();
    ASSERT_EQ(credits.size(), 2u);
    EXPECT_EQ(credits[0], BUILTIN_FIGLET_FONTS[0].provenance);
    EXPECT_EQ(credits[1], BUILTIN_FIGLET_FONTS[15].provenance);
}

}  // namespace
}  // namespace quillmere::io
