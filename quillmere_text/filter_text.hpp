/*
 * Defines the identifier of a filter text: a kind, plus a record for the kinds that need a count
 * or a name. The enum, the name array and its size come from one table list, while each record
 * names its kind through kind_of. FamilyKinds gathers those into the lookup behind carries_data,
 * which the fixed-kind constructor and filter_text use to keep kind and data in step. An id built
 * from a bare kind or by a factory holds no wording; filter_text supplies that later, in the
 * language it is given.
 */
#pragma once
// Texts of the filters window and the effects stack: the eight effect kinds
// (in effect-kind order), their settings and choices, the reach of a filter,
// and the stack's buttons and tooltips.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/filter_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/filter_text.hpp, which also gives their names and texts.
enum class FilterTextKind : std::uint16_t { QUILLMERE_FILTER_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto filter_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_FILTER_TEXTS);
// Sizes the language tables and the carries array. The enum comes from the same list, so a listed
// kind cast to an index stays below it.
inline constexpr std::size_t filter_text_count = filter_text_names.size();

namespace filter_text_data {
// kind_of is what ties a record to its row. Two records with the same kind_of fail the
// static_assert in FamilyKinds, and a record left out of FilterTextData would make its kind count
// as a fixed one.
struct EffectsCount {
    static constexpr FilterTextKind kind_of = FilterTextKind::EffectsCount;
    // 0 selects the separate text without a number in filter_text; other values are written as
    // plain decimal digits.
    std::uint64_t count;
    friend bool operator==(const EffectsCount&, const EffectsCount&) = default;
};
// This record and those below hold the same single field but must stay separate types, since the
// type alone gives the constructor its kind and record_matches something to compare.
struct ShowEffect {
    static constexpr FilterTextKind kind_of = FilterTextKind::ShowEffect;
    std::string name;
    friend bool operator==(const ShowEffect&, const ShowEffect&) = default;
};
struct HideEffect {
    static constexpr FilterTextKind kind_of = FilterTextKind::HideEffect;
    std::string name;
    friend bool operator==(const HideEffect&, const HideEffect&) = default;
};
struct ShowSettingsOf {
    static constexpr FilterTextKind kind_of = FilterTextKind::ShowSettingsOf;
    std::string name;
    friend bool operator==(const ShowSettingsOf&, const ShowSettingsOf&) = default;
};
struct HideSettingsOf {
    static constexpr FilterTextKind kind_of = FilterTextKind::HideSettingsOf;
    std::string name;
    friend bool operator==(const HideSettingsOf&, const HideSettingsOf&) = default;
};
struct MenuOf {
    static constexpr FilterTextKind kind_of = FilterTextKind::MenuOf;
    std::string name;
    friend bool operator==(const MenuOf&, const MenuOf&) = default;
};
struct Animate {
    static constexpr FilterTextKind kind_of = FilterTextKind::Animate;
    std::string name;
    friend bool operator==(const Animate&, const Animate&) = default;
};
struct StopAnimatingAnimated {
    static constexpr FilterTextKind kind_of = FilterTextKind::StopAnimatingAnimated;
    std::string name;
    friend bool operator==(const StopAnimatingAnimated&, const StopAnimatingAnimated&) = default;
};
struct StopAnimatingKeyHere {
    static constexpr FilterTextKind kind_of = FilterTextKind::StopAnimatingKeyHere;
    std::string name;
    friend bool operator==(const StopAnimatingKeyHere&, const StopAnimatingKeyHere&) = default;
};
}  // namespace filter_text_data

using FilterTextData =
    std::variant<std::monostate, filter_text_data::EffectsCount, filter_text_data::ShowEffect,
                 filter_text_data::HideEffect, filter_text_data::ShowSettingsOf, filter_text_data::HideSettingsOf,
                 filter_text_data::MenuOf, filter_text_data::Animate, filter_text_data::StopAnimatingAnimated,
                 filter_text_data::StopAnimatingKeyHere>;

using FilterTextKinds = FamilyKinds<FilterTextKind, filter_text_count, FilterTextData>;

// Indexes the array directly, so kind must be one of the listed enumerators.
constexpr bool carries_data(FilterTextKind kind) { return FilterTextKinds::carries[static_cast<std::size_t>(kind)]; }

// Both fields are public and can be changed apart from each other after construction, which is why
// filter_text checks the pair again. Equality covers both: two ShowEffect ids with different names
// are different ids.
struct FilterText {
    FilterTextKind kind;
    FilterTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    FilterText(FilterTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // data is still std::monostate here, which suits only a fixed kind.
        // FilterText(FilterTextKind::ShowEffect) would lack its name and so ends in fail.
        if (carries_data(fixed)) fail();
    }
    // Takes the kind from the record's type, so the two agree from the start; the concept turns
    // away records whose kind_of belongs to another family's enum.
    template <DataRecordOf<FilterTextKind> Record>
    explicit FilterText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    // effects_count(3) gives kind EffectsCount with a count of 3, and effects_count(0) keeps that
    // same kind.
    static FilterText effects_count(std::uint64_t count) { return FilterText(filter_text_data::EffectsCount{count}); }
    // The name comes by value and is moved through the record into the variant, so the id owns its
    // text and does not depend on the caller's string living on.
    static FilterText show_effect(std::string name) {
        return FilterText(filter_text_data::ShowEffect{std::move(name)});
    }
    static FilterText hide_effect(std::string name) {
        return FilterText(filter_text_data::HideEffect{std::move(name)});
    }
    static FilterText show_settings_of(std::string name) {
        return FilterText(filter_text_data::ShowSettingsOf{std::move(name)});
    }
    static FilterText hide_settings_of(std::string name) {
        return FilterText(filter_text_data::HideSettingsOf{std::move(name)});
    }
    static FilterText menu_of(std::string name) { return FilterText(filter_text_data::MenuOf{std::move(name)}); }
    static FilterText animate(std::string name) { return FilterText(filter_text_data::Animate{std::move(name)}); }
    static FilterText stop_animating_animated(std::string name) {
        return FilterText(filter_text_data::StopAnimatingAnimated{std::move(name)});
    }
    static FilterText stop_animating_key_here(std::string name) {
        return FilterText(filter_text_data::StopAnimatingKeyHere{std::move(name)});
    }

    friend bool operator==(const FilterText&, const FilterText&) = default;
};

// Depends on the language argument, not on the current language. A kind and data that do not match
// end in fail rather than in a wrong text.
UiText filter_text(const FilterText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_filter_text(std::string& out, const FilterText& id);

}  // namespace quillmere::text
