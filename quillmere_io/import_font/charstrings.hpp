#pragma once
// A walk over a Type 2 charstring that counts the work drawing it would
// cause: every token, subroutine entry and lookup step. It draws nothing.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_io/import_font/cff_table.hpp"

namespace quillmere::io {

inline constexpr std::size_t CHARSTRING_STACK_LIMIT = 48;
inline constexpr std::uint32_t CHARSTRING_MAX_DEPTH = 10;
inline constexpr std::uint64_t CHARSTRING_OPERATION_LIMIT = 65536;

enum class WalkResult : std::uint8_t { Invalid, OverLimit, Continue };

struct CharstringWalk {
    std::array<float, CHARSTRING_STACK_LIMIT> stack{};
    std::size_t stack_size = 0;
    std::uint32_t stem_count = 0;
    bool width_seen = false;
    std::uint64_t limit = CHARSTRING_OPERATION_LIMIT;
    std::uint64_t count = 0;  // never above limit + 1
    std::uint16_t glyph_id = 0;
    // Found when the walk starts (name-keyed) or at the first callsubr (CID-keyed).
    std::optional<CffIndex> local_subrs;
    bool local_subrs_looked_up = false;
    bool end_seen = false;
    bool seac_seen = false;
};

// A fresh walk of one glyph: empty stack, count 0.
CharstringWalk start_charstring_walk(const CffTable& table, std::uint16_t glyph_id,
                                     std::uint64_t limit = CHARSTRING_OPERATION_LIMIT);

WalkResult count_charstring_ops(CharstringWalk& walk, const CffTable& table, CffBytes charstring,
                                std::uint32_t depth);

// The operation count of a glyph's charstring (0 when it has none), at most
// limit + 1.
std::uint64_t charstring_work(const CffTable& table, std::uint16_t glyph_id,
                              std::uint64_t limit = CHARSTRING_OPERATION_LIMIT);

// The Standard Encoding's string id of a character code.
std::uint16_t standard_encoding_sid(std::uint8_t code);

}  // namespace quillmere::io
