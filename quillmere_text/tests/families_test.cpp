// Every family as its table makes it: each kind has a name of its own and a
// text in both languages, and the lookups hand out those rows.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "quillmere_text/current_text.hpp"
#include "quillmere_text/family_tables.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/release_text.hpp"
#include "quillmere_text/tables.hpp"
#include "quillmere_text/tests/language_guard.hpp"

namespace quillmere::text {
namespace {

// One family seen through its tables. Index i stands for the same kind in names, en and fr and in
// fixed_text. The spans and views own nothing, so the tables must outlive this struct.
struct Family {
    std::string_view family;
    std::span<const std::string_view> names;
    std::span<const std::string_view> en;
    std::span<const std::string_view> fr;
    // The text of kind `index` in the current language, or nothing for a
    // kind whose text is built from data.
    std::function<std::optional<std::string>(std::size_t index)> fixed_text;
};

// Makes the lookup for one family: Kind is the enum that numbers the rows, and Id is the type
// current_text takes. Leave Id out when the enum itself is the id, as ReleaseTextKind does.
template <class Kind, class Id = Kind>
std::function<std::optional<std::string>(std::size_t)> fixed_of() {
    return [](std::size_t index) -> std::optional<std::string> {
        const auto kind = static_cast<Kind>(index);
        // With a single type the check is discarded at compile time, so such a family needs no
        // carries_data overload.
        if constexpr (!std::is_same_v<Kind, Id>) {
            // This comes before Id(kind) is built, so a kind that needs values never reaches the
            // lookup without them.
            if (carries_data(kind)) return std::nullopt;
        }
        return current_text(Id(kind));
    };
}

// The list is built once, on the first call, and shared by the tests. Families given nullptr have
// an empty fixed_text: their tables are still checked for names and texts, but the lookup test
// passes over them.
const std::vector<Family>& families() {
    static const std::vector<Family> all{
        {"TextId", text_id_names, text_ids_en, text_ids_fr, fixed_of<TextIdKind, TextId>()},
        {"StatusText", status_text_names, status_texts_en, status_texts_fr, fixed_of<StatusTextKind, StatusText>()},
        {"ShellText", shell_text_names, shell_texts_en, shell_texts_fr, fixed_of<ShellTextKind, ShellText>()},
        {"LayerText", layer_text_names, layer_texts_en, layer_texts_fr, fixed_of<LayerTextKind, LayerText>()},
        {"FontText", font_text_names, font_texts_en, font_texts_fr, fixed_of<FontTextKind, FontText>()},
        {"TimelineText", timeline_text_names, timeline_texts_en, timeline_texts_fr,
         fixed_of<TimelineTextKind, TimelineText>()},
        {"ErrorMessage", error_message_names, error_messages_en, error_messages_fr, nullptr},
        {"DialogText", dialog_text_names, dialog_texts_en, dialog_texts_fr, fixed_of<DialogTextKind, DialogText>()},
        {"FilterText", filter_text_names, filter_texts_en, filter_texts_fr, fixed_of<FilterTextKind, FilterText>()},
        {"ConvertText", convert_text_names, convert_texts_en, convert_texts_fr,
         fixed_of<ConvertTextKind, ConvertText>()},
        {"ActionText", action_text_names, action_texts_en, action_texts_fr, fixed_of<ActionTextKind, ActionText>()},
        {"ReleaseText", release_text_names, release_texts_en, release_texts_fr, fixed_of<ReleaseTextKind>()},
        {"GifFault", gif_fault_names, gif_fault_texts_en, gif_fault_texts_fr, nullptr},
        {"EasingKind", easing_kind_names, easing_names_en, easing_names_fr, nullptr},
        {"MotionProperty", motion_property_kind_names, motion_property_names_en, motion_property_names_fr, nullptr},
    };
    return all;
}

TEST(Families, EveryKindHasANameOfItsOwnAndATextInBothLanguages) {
    for (const Family& f : families()) {
        // The loop below indexes en and fr with the size of names, so a length mismatch has to end
        // the test here instead of reading past the shorter table.
        ASSERT_EQ(f.en.size(), f.names.size()) << f.family;
        ASSERT_EQ(f.fr.size(), f.names.size()) << f.family;
        // A new set for each family: names must be unique within one, while two families may use
        // the same name.
        std::set<std::string_view> seen;
        for (std::size_t i = 0; i < f.names.size(); ++i) {
            EXPECT_FALSE(f.names[i].empty()) << f.family << " " << i;
            // insert reports false in second when the name is already there, which marks the
            // repeated row.
            EXPECT_TRUE(seen.insert(f.names[i]).second) << f.family << " names " << f.names[i] << " twice";
            EXPECT_FALSE(f.en[i].empty()) << f.family << " " << f.names[i] << " has no English text";
            EXPECT_FALSE(f.fr[i].empty()) << f.family << " " << f.names[i] << " has no French text";
        }
    }
}

// A fixed text comes out of the one lookup as its row, in the language in use.
TEST(Families, TheCurrentLanguageLookupGivesEachFixedRow) {
    for (const Language language : {Language::English, Language::French}) {
        // fixed_text takes no language, so the process language has to be set before it is called.
        // The guard lives for one pass of the outer loop and restores the old language before the
        // next.
        const testing::LanguageGuard guard(language);
        for (const Family& f : families()) {
            if (!f.fixed_text) continue;
            const auto rows = language == Language::French ? f.fr : f.en;
            for (std::size_t i = 0; i < f.names.size(); ++i) {
                // An empty result means the text is built from values. Its row is then a pattern
                // and not the finished text, so there is nothing to compare.
                if (const auto text = f.fixed_text(i)) {
                    EXPECT_EQ(*text, rows[i]) << f.family << " " << f.names[i];
                }
            }
        }
    }
}

// The loop ties kind_name to the table by position. The two literals after it tie enumerators to
// their own names, which would catch rows that had shifted against the enum even if kind_name read
// that same table.
TEST(Families, ErrorKindNamesAreTheTableNames) {
    for (std::size_t i = 0; i < error_message_count; ++i)
        EXPECT_EQ(kind_name(static_cast<ErrorMessageKind>(i)), error_message_names[i]);
    EXPECT_EQ(kind_name(ErrorMessageKind::BadCanvasSize), "BadCanvasSize");
    EXPECT_EQ(kind_name(ErrorMessageKind::RenderOutOfMemory), "RenderOutOfMemory");
}

}  // namespace
}  // namespace quillmere::text
