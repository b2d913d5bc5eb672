// Fuzz target for the CFF table reader and the charstring counter: any
// bytes read or fail, and every walk stays within its limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quillmere_io/import_font/cff_table.hpp"
#include "quillmere_io/import_font/charstrings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::io;
    const CffBytes bytes(data, size);

    // The pieces on their own: an INDEX at the start, the bytes as a DICT.
    std::size_t pos = 0;
    if (const auto index = read_cff_index(bytes, pos)) {
        if (pos > size) std::abort();
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(index->size(), 64); ++i) (void)cff_index_get(*index, i);
    }
    pos = 0;
    while (const auto op = next_dict_operator(bytes, pos)) {
        if (op->operands_end > size || op->operands_begin > op->operands_end) std::abort();
        const auto operands = parse_dict_operands(bytes.subspan(op->operands_begin, op->operands_end - op->operands_begin));
        if (operands && operands->size() > CFF_MAX_DICT_OPERANDS) std::abort();
    }

    const auto table = read_cff_table(bytes);
    if (!table) return 0;
    if (table->charstrings.size() < 1 || table->charstrings.size() > 65535) std::abort();
    const std::uint32_t glyphs = std::min<std::uint32_t>(table->charstrings.size(), 64);
    for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        const std::uint64_t count = charstring_work(*table, static_cast<std::uint16_t>(glyph));
        if (count > CHARSTRING_OPERATION_LIMIT + 1) std::abort();
    }
    return 0;
}
