#pragma once
// What the status bar and the options bar say: write channels, fill reach,
// paste and crop notices, two view toggles, and the name of an unsaved drawing.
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
#include "quillmere_text/tables/status_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/status_text.hpp, which also gives their names and texts.
enum class StatusTextKind : std::uint16_t { QUILLMERE_STATUS_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto status_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_STATUS_TEXTS);
inline constexpr std::size_t status_text_count = status_text_names.size();

namespace status_text_data {
struct CharactersNotInFont {
    static constexpr StatusTextKind kind_of = StatusTextKind::CharactersNotInFont;
    std::uint64_t count;
    friend bool operator==(const CharactersNotInFont&, const CharactersNotInFont&) = default;
};
struct CutTo {
    static constexpr StatusTextKind kind_of = StatusTextKind::CutTo;
    std::uint32_t side;  // written on both sides of the ×
    friend bool operator==(const CutTo&, const CutTo&) = default;
};
struct Cropped {
    static constexpr StatusTextKind kind_of = StatusTextKind::Cropped;
    std::string key;  // the label of the key binding that restores
    friend bool operator==(const Cropped&, const Cropped&) = default;
};
}  // namespace status_text_data

using StatusTextData = std::variant<std::monostate, status_text_data::CharactersNotInFont, status_text_data::CutTo,
                                    status_text_data::Cropped>;

using StatusTextKinds = FamilyKinds<StatusTextKind, status_text_count, StatusTextData>;

constexpr bool carries_data(StatusTextKind kind) { return StatusTextKinds::carries[static_cast<std::size_t>(kind)]; }

struct StatusText {
    StatusTextKind kind;
    StatusTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    StatusText(StatusTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        if (carries_data(fixed)) fail();
    }
    template <DataRecordOf<StatusTextKind> Record>
    explicit StatusText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static StatusText characters_not_in_font(std::uint64_t count) {
        return StatusText(status_text_data::CharactersNotInFont{count});
    }
    static StatusText cut_to(std::uint32_t side) { return StatusText(status_text_data::CutTo{side}); }
    static StatusText cropped(std::string key) { return StatusText(status_text_data::Cropped{std::move(key)}); }

    friend bool operator==(const StatusText&, const StatusText&) = default;
};

UiText status_text(const StatusText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_status_text(std::string& out, const StatusText& id);

}  // namespace quillmere::text
