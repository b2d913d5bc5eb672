#pragma once
// The parts of a TrueType or OpenType file that the import reads itself:
// the table directory of face 0, the Unicode character maps, the metrics and
// the glyph locations. Every read is bounds-checked; nothing here trusts the
// file.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere::io {

using SfntBytes = std::span<const std::uint8_t>;

struct SfntTableRecord {
    std::array<char, 4> tag{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The table directory of face 0 (the first font of a collection); none when
// the bytes are no TrueType or OpenType file.
struct SfntDirectory {
    std::vector<SfntTableRecord> tables;

    bool has(std::string_view tag) const;
    // The table's bytes, or none when it is absent or reaches past the file.
    std::optional<SfntBytes> table(SfntBytes file, std::string_view tag) const;
};

std::optional<SfntDirectory> read_sfnt_directory(SfntBytes file);

// One Unicode subtable of the character map, in the font's order.
struct CmapSubtable {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    std::uint16_t format = 0;
    SfntBytes data;  // from the subtable's start to the end of the table
};

struct CharacterMap {
    std::uint32_t record_count = 0;           // every encoding record, Unicode or not
    std::vector<CmapSubtable> unicode;        // the subtables that are tried, in order
};

// None when the font has no readable "cmap" table.
std::optional<CharacterMap> read_character_map(SfntBytes cmap);

// The glyph a subtable gives a code point (0 included); none when the
// subtable does not map it.
std::optional<std::uint32_t> cmap_lookup(const CmapSubtable& subtable, char32_t code_point);

struct FontMetrics {
    std::uint16_t units_per_em = 0;
    std::uint16_t glyph_count = 0;
    std::int16_t index_to_loc_format = 0;
};

// From "head" and "maxp"; none when either is missing or too short.
std::optional<FontMetrics> read_font_metrics(SfntBytes file, const SfntDirectory& directory);

struct VerticalMetrics {
    std::int32_t ascender = 0;
    std::int32_t descender = 0;
};

// OS/2 typographic values when the font asks for them, else hhea's with
// OS/2 and Windows values standing in for zeros.
VerticalMetrics read_vertical_metrics(SfntBytes file, const SfntDirectory& directory);

// The horizontal advance from "hmtx"; 0 without the table.
std::uint16_t advance_width(SfntBytes file, const SfntDirectory& directory, std::uint16_t glyph);

// "loca" and "glyf" found within the file.
struct GlyfTables {
    SfntBytes loca;
    SfntBytes glyf;
    bool long_offsets = false;
    std::uint32_t entry_count = 0;  // offsets in "loca": one more than the glyphs, as far as it holds them

    std::uint32_t entries() const { return entry_count; }
    // The glyph's data; none for glyph 65535, an empty or broken range.
    std::optional<SfntBytes> glyph_data(std::uint16_t glyph) const;
};

std::optional<GlyfTables> find_glyf_tables(SfntBytes file, const SfntDirectory& directory,
                                           std::int16_t index_to_loc_format, std::uint16_t glyph_count);

}  // namespace quillmere::io
