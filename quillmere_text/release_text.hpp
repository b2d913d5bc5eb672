#pragma once
// Texts of the what's new list, one per change of each release, and the
// credit line of the default palette (English in both languages).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/release_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/release_text.hpp, which also gives their names and texts.
enum class ReleaseTextKind : std::uint16_t { QUILLMERE_RELEASE_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto release_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_RELEASE_TEXTS);
inline constexpr std::size_t release_text_count = release_text_names.size();

UiText release_text(ReleaseTextKind id, Language language);

extern const std::array<std::string_view, release_text_count> release_texts_en;
extern const std::array<std::string_view, release_text_count> release_texts_fr;

}  // namespace quillmere::text
