#pragma once
// Our own reading of a font's "CFF " table (version 1), only as far as the
// charstring work counter needs it: the INDEXes, the Top and Private DICT
// entries that locate subroutines, the charset and the CID font data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace quillmere::io {

using CffBytes = std::span<const std::uint8_t>;

struct CffIndex {
    std::uint16_t count = 0;
    std::uint8_t offset_size = 0;
    CffBytes offsets;  // (count + 1) x offset_size bytes
    CffBytes data;

    // Objects usable through cff_index_get; 0 for an empty INDEX.
    std::uint32_t size() const;
    bool empty() const { return size() == 0; }
};

// Reads the INDEX at pos and moves pos past it; none when it does not fit.
std::optional<CffIndex> read_cff_index(CffBytes bytes, std::size_t& pos);
std::optional<CffBytes> cff_index_get(const CffIndex& index, std::uint32_t object);

// One DICT operator with the byte range of its operands.
struct DictOperator {
    std::uint16_t op = 0;  // one byte, or 1200 + the second byte of an escape
    std::size_t operands_begin = 0;
    std::size_t operands_end = 0;
};

inline constexpr std::size_t CFF_MAX_DICT_OPERANDS = 48;

// The next operator at or after pos, pos moved past it; none at the DICT's end.
std::optional<DictOperator> next_dict_operator(CffBytes dict, std::size_t& pos);
// The operands of a range (at most 48); none when a number does not read.
std::optional<std::vector<double>> parse_dict_operands(CffBytes operands);

// DICT operand to a 32-bit integer: truncated, saturating, NaN gives 0.
std::int32_t cff_operand_int(double value);

enum class PredefinedCharset : std::uint8_t { IsoAdobe = 0, Expert = 1, ExpertSubset = 2 };

struct CustomCharset {
    std::uint8_t format = 0;   // 0, 1 or 2
    std::uint32_t ranges = 0;  // formats 1 and 2
    CffBytes data;             // after the format byte: SIDs, or ranges
};

using CffCharset = std::variant<PredefinedCharset, CustomCharset>;

struct CidFontData {
    std::uint8_t fd_select_format = 0;  // 0 or 3
    CffBytes fd_select;                 // after the format byte
    CffIndex fd_array;
};

struct CffTable {
    CffIndex charstrings;
    CffIndex global_subrs;
    CffCharset charset = PredefinedCharset::IsoAdobe;
    std::variant<CffIndex, CidFontData> local_subrs;  // name-keyed Subrs, or CID data
    CffBytes data;                                    // the whole table

    bool cid_keyed() const { return std::holds_alternative<CidFontData>(local_subrs); }
};

// None when the table fails to read. The table's views point into the
// bytes, which must outlive it.
std::optional<CffTable> read_cff_table(CffBytes table);

// The Subrs INDEX named by the Private DICT at private_offset, or none.
std::optional<CffIndex> private_subrs(CffBytes table, std::size_t private_offset, std::size_t private_size);

}  // namespace quillmere::io
