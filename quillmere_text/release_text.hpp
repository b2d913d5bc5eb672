#pragma once
// Texts of the what's new list, one per change of each release, and the
// credit line of the default palette (English in both languages).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillmere_text/language.hpp"

namespace quillmere::text {

enum class ReleaseTextKind : std::uint16_t {
    Release24Item1,
    Release24Item2,
    Release23Item1,
    Release23Item2,
    Release23Item3,
    Release23Item4,
    Release22Item1,
    Release22Item2,
    Release22Item3,
    Release21Item1,
    Release20Item1,
    Release20Item2,
    Release19Item1,
    Release19Item2,
    Release18Item1,
    Release17Item1,
    Release17Item2,
    Release17Item3,
    Release17Item4,
    Release16Item1,
    Release16Item2,
    Release15Item1,
    Release15Item2,
    Release14Item1,
    Release13Item1,
    Release12Item1,
    Release12Item2,
    Release11Item1,
    Release11Item2,
    Release10Item1,
    Release10Item2,
    Release9Item1,
    Release8Item1,
    Release8Item2,
    Release7Item1,
    Release7Item2,
    Release7Item3,
    Release6Item1,
    Release6Item2,
    Release6Item3,
    Release6Item4,
    Release5Item1,
    Release5Item2,
    Release5Item3,
    Release4Item1,
    Release4Item2,
    Release4Item3,
    Release4Item4,
    Release4Item5,
    Release4Item6,
    Release4Item7,
    Release4Item8,
    Release4Item9,
    Release4Item10,
    Release4Item11,
    Release3Item1,
    Release3Item2,
    Release3Item3,
    Release3Item4,
    Release3Item5,
    Release2Item1,
    Release2Item2,
    Release2Item3,
    Release1Item1,
    Release1Item2,
    Release0Item1,
    Release0Item2,
    PaletteCredit,
};
inline constexpr std::size_t release_text_count = 68;
static_assert(static_cast<std::size_t>(ReleaseTextKind::PaletteCredit) + 1 == release_text_count);

UiText release_text(ReleaseTextKind id, bool french);

extern const std::array<std::string_view, release_text_count> release_texts_en;
extern const std::array<std::string_view, release_text_count> release_texts_fr;

}  // namespace quillmere::text
