/*
 * Describes an action text as a value, a kind plus the data its pattern needs, so that it can be
 * stored and compared before any language is chosen. One macro list yields the kinds, their names
 * and their count, and each record struct names the kind it belongs to. ActionText joins the two,
 * either from a bare kind or through a factory that builds the record. The wording is produced
 * only when action_text or fmt_action_text is called.
 */
#pragma once
// Texts of the actions and keyboard shortcuts: the name and hint of each
// action, the shortcut editor and sheet, key and modifier names, and the
// joining forms that build tooltips and key labels.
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
#include "quillmere_text/tables/action_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/action_text.hpp, which also gives their names and texts.
enum class ActionTextKind : std::uint16_t { QUILLMERE_ACTION_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto action_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_ACTION_TEXTS);
// Also the length of the English and French tables, so a row added to the list lengthens all of
// them together.
inline constexpr std::size_t action_text_count = action_text_names.size();

namespace action_text_data {
// Each record carries its kind as kind_of, from which ActionText takes it; kind and data thus
// cannot disagree at construction. The range of the digit is not checked here but when the text is
// made.
struct GlyphColorN {
    static constexpr ActionTextKind kind_of = ActionTextKind::GlyphColorN;
    std::uint8_t digit;  // 1 to 9
    friend bool operator==(const GlyphColorN&, const GlyphColorN&) = default;
};
struct BackgroundColorN {
    static constexpr ActionTextKind kind_of = ActionTextKind::BackgroundColorN;
    std::uint8_t digit;  // 1 to 9
    friend bool operator==(const BackgroundColorN&, const BackgroundColorN&) = default;
};
// Has the same shape as GlyphColorN but is a type of its own, since the type alone decides which
// text is chosen.
struct HintGlyphColorN {
    static constexpr ActionTextKind kind_of = ActionTextKind::HintGlyphColorN;
    std::uint8_t digit;  // 1 to 9
    friend bool operator==(const HintGlyphColorN&, const HintGlyphColorN&) = default;
};
struct HintBackgroundColorN {
    static constexpr ActionTextKind kind_of = ActionTextKind::HintBackgroundColorN;
    std::uint8_t digit;  // 1 to 9
    friend bool operator==(const HintBackgroundColorN&, const HintBackgroundColorN&) = default;
};
// Records own their strings, so a stored ActionText does not depend on the life of the texts it
// was built from.
struct KeyUsedBy {
    static constexpr ActionTextKind kind_of = ActionTextKind::KeyUsedBy;
    std::string key;
    std::string action;
    friend bool operator==(const KeyUsedBy&, const KeyUsedBy&) = default;
};
// The three strings share one type, so swapping two of them compiles without complaint; the order
// is key, action, other_key here and in the factory.
struct KeyComesWith {
    static constexpr ActionTextKind kind_of = ActionTextKind::KeyComesWith;
    std::string key;
    std::string action;
    std::string other_key;
    friend bool operator==(const KeyComesWith&, const KeyComesWith&) = default;
};
struct NameHintKey {
    static constexpr ActionTextKind kind_of = ActionTextKind::NameHintKey;
    std::string name;
    std::string hint;
    std::string key;
    friend bool operator==(const NameHintKey&, const NameHintKey&) = default;
};
// Two keys in order: first and second are not interchangeable, and equality treats a swapped pair
// as different.
struct KeyPair {
    static constexpr ActionTextKind kind_of = ActionTextKind::KeyPair;
    std::string first;
    std::string second;
    friend bool operator==(const KeyPair&, const KeyPair&) = default;
};
struct NameKey {
    static constexpr ActionTextKind kind_of = ActionTextKind::NameKey;
    std::string name;
    std::string key;
    friend bool operator==(const NameKey&, const NameKey&) = default;
};
struct NameHint {
    static constexpr ActionTextKind kind_of = ActionTextKind::NameHint;
    std::string name;
    std::string hint;
    friend bool operator==(const NameHint&, const NameHint&) = default;
};
}  // namespace action_text_data

using ActionTextData =
    std::variant<std::monostate, action_text_data::GlyphColorN, action_text_data::BackgroundColorN,
                 action_text_data::HintGlyphColorN, action_text_data::HintBackgroundColorN,
                 action_text_data::KeyUsedBy, action_text_data::KeyComesWith, action_text_data::NameHintKey,
                 action_text_data::KeyPair, action_text_data::NameKey, action_text_data::NameHint>;

using ActionTextKinds = FamilyKinds<ActionTextKind, action_text_count, ActionTextData>;

// Looks the kind up in a table indexed by its number, so the kind must be one of the enumerators;
// a value cast from a larger number would read past the table.
constexpr bool carries_data(ActionTextKind kind) { return ActionTextKinds::carries[static_cast<std::size_t>(kind)]; }

// A kind with its data, built in one of two ways: implicitly from a kind whose text is fixed, or
// from a record. It holds no finished text, so the same value can be written in either language.
struct ActionText {
    ActionTextKind kind;
    // Stays std::monostate for a fixed text, and otherwise holds the record whose kind_of equals
    // kind.
    ActionTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    ActionText(ActionTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // Without this check a pattern could be chosen with nothing to fill it; the mistake shows
        // where the value is made and not later, when it is written.
        if (carries_data(fixed)) fail();
    }
    // The kind comes from the type of the record, never from the caller. The kind is read from a
    // static member, so moving the record into data does not affect it.
    template <DataRecordOf<ActionTextKind> Record>
    explicit ActionText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    // The factories are shorthand for building the matching record. A digit of 0 or 10 is accepted
    // here and reaches fail() only in action_text.
    static ActionText glyph_color_n(std::uint8_t digit) { return ActionText(action_text_data::GlyphColorN{digit}); }
    static ActionText background_color_n(std::uint8_t digit) {
        return ActionText(action_text_data::BackgroundColorN{digit});
    }
    static ActionText hint_glyph_color_n(std::uint8_t digit) {
        return ActionText(action_text_data::HintGlyphColorN{digit});
    }
    static ActionText hint_background_color_n(std::uint8_t digit) {
        return ActionText(action_text_data::HintBackgroundColorN{digit});
    }
    // Strings are taken by value and moved on, so a caller passing a temporary pays for no copy.
    static ActionText key_used_by(std::string key, std::string action) {
        return ActionText(action_text_data::KeyUsedBy{std::move(key), std::move(action)});
    }
    static ActionText key_comes_with(std::string key, std::string action, std::string other_key) {
        return ActionText(action_text_data::KeyComesWith{std::move(key), std::move(action), std::move(other_key)});
    }
    static ActionText name_hint_key(std::string name, std::string hint, std::string key) {
        return ActionText(action_text_data::NameHintKey{std::move(name), std::move(hint), std::move(key)});
    }
    static ActionText key_pair(std::string first, std::string second) {
        return ActionText(action_text_data::KeyPair{std::move(first), std::move(second)});
    }
    static ActionText name_key(std::string name, std::string key) {
        return ActionText(action_text_data::NameKey{std::move(name), std::move(key)});
    }
    static ActionText name_hint(std::string name, std::string hint) {
        return ActionText(action_text_data::NameHint{std::move(name), std::move(hint)});
    }

    // Compares kind and data, not wording: two different kinds are unequal even if their texts
    // read the same in some language.
    friend bool operator==(const ActionText&, const ActionText&) = default;
};

// Returns the text in the language asked for, whatever the current one is. It ends in fail() if
// the data does not match the kind or a digit lies outside 1 to 9.
UiText action_text(const ActionText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_action_text(std::string& out, const ActionText& id);

}  // namespace quillmere::text
