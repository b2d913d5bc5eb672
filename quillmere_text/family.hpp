#pragma once
// Shared shape of the text families: an identifier is a kind and, for the
// kinds that carry data, a per-kind record in a variant whose first
// alternative (std::monostate) stands for "no data".
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

// The columns of a family's table (tables/*.hpp): QUILLMERE_ACTION_TEXTS(
// QUILLMERE_TEXT_NAME) lists the kinds of the action texts, with
// QUILLMERE_TEXT_ENGLISH their English texts, and so on.
#define QUILLMERE_TEXT_NAME(name, english, french) name,
#define QUILLMERE_TEXT_NAME_STRING(name, english, french) std::string_view(#name),
#define QUILLMERE_TEXT_ENGLISH(name, english, french) english,
#define QUILLMERE_TEXT_FRENCH(name, english, french) french,
// A family's kind names as an array. The element type is given, not deduced:
// the deduction guide of std::array folds over every element, and clang
// stops such folds at 256 elements.
#define QUILLMERE_TEXT_NAMES(LIST) std::to_array<std::string_view>({LIST(QUILLMERE_TEXT_NAME_STRING)})

namespace quillmere::text {

// A per-kind data record of the family whose kinds are Kind.
template <class Record, class Kind>
concept DataRecordOf =
    requires { Record::kind_of; } && std::is_same_v<std::remove_cv_t<decltype(Record::kind_of)>, Kind>;

template <class Kind, std::size_t Count, class Variant>
struct FamilyKinds;

// Which kinds carry data, worked out once from the records' own `kind_of`.
template <class Kind, std::size_t Count, class... Records>
struct FamilyKinds<Kind, Count, std::variant<std::monostate, Records...>> {
    static constexpr std::array<bool, Count> carries = [] {
        std::array<bool, Count> out{};
        ((out[static_cast<std::size_t>(Records::kind_of)] = true), ...);
        return out;
    }();
    static constexpr bool records_distinct = [] {
        std::size_t marked = 0;
        for (bool b : carries) marked += b ? 1 : 0;
        return marked == sizeof...(Records);
    }();
    static_assert(records_distinct, "two data records name the same kind");
};

// True when the data is "none" for a fixed kind, or the record of the kind itself.
template <class Kind, class... Records>
bool record_matches(Kind kind, bool kind_carries_data, const std::variant<std::monostate, Records...>& data) {
    if (!kind_carries_data) return std::holds_alternative<std::monostate>(data);
    return std::visit(
        [kind](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<R, std::monostate>) {
                return false;
            } else {
                return R::kind_of == kind;
            }
        },
        data);
}

}  // namespace quillmere::text
