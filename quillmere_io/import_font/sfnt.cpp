/*
 * Reads big-endian fields out of a font file held in memory. read_sfnt_directory comes first; its
 * records let table() cut out the spans that the metric, character map and glyph readers work on.
 * Those spans are views, so the file's bytes must outlive the maps and tables built from them. A
 * failed read shows up as an empty optional, or as 0 in the metric readers that have fallbacks.
 * Several functions check a whole array with fits once and then dereference the reads inside it
 * without a further test, so the check has to stay ahead of them.
 */
#include "quillmere_io/import_font/sfnt.hpp"

#include <algorithm>

namespace quillmere::io {
namespace {

bool fits(SfntBytes bytes, std::size_t pos, std::size_t size) {
    // Compares by subtraction because pos + size could wrap around; the first test keeps the
    // subtraction from going below zero.
    return pos <= bytes.size() && bytes.size() - pos >= size;
}

std::optional<std::uint32_t> u16_at(SfntBytes bytes, std::size_t pos) {
    if (!fits(bytes, pos, 2)) return std::nullopt;
    return (static_cast<std::uint32_t>(bytes[pos]) << 8) | bytes[pos + 1];
}

std::optional<std::uint32_t> u32_at(SfntBytes bytes, std::size_t pos) {
    if (!fits(bytes, pos, 4)) return std::nullopt;
    return (static_cast<std::uint32_t>(bytes[pos]) << 24) | (static_cast<std::uint32_t>(bytes[pos + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[pos + 2]) << 8) | bytes[pos + 3];
}

// The cast to 16 bits brings back the sign: 0xFF38 becomes -200. A field out of reach looks the
// same as a stored 0, which read_vertical_metrics relies on for its fallbacks.
std::int32_t i16_or_0(SfntBytes bytes, std::size_t pos) {
    const auto v = u16_at(bytes, pos);
    return v ? static_cast<std::int16_t>(*v) : 0;
}

// Packs four letters in file order, so a tag compares directly with a u32_at read: "true" gives
// 0x74727565. The step through uint8_t keeps a negative char from spreading its sign over the
// higher bytes.
constexpr std::uint32_t tag_value(const char (&tag)[5]) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[3]));
}

bool is_font_magic(std::uint32_t magic) {
    return magic == 0x00010000 || magic == tag_value("true") || magic == tag_value("OTTO");
}

// Format 2: high-byte mapping through sub-headers.
std::optional<std::uint32_t> lookup_format2(SfntBytes data, char32_t cp) {
    if (cp > 0xFFFF) return std::nullopt;
    const std::uint32_t high = cp >> 8, low = cp & 0xFF;
    std::uint32_t sub = 0;
    if (high == 0) {
        const auto key = u16_at(data, 6 + low * 2);
        // The keys hold a sub-header's index times 8. Sub-header 0 serves the one-byte codes, so a
        // one-byte code needs key 0 and a two-byte code any other.
        if (!key || *key / 8 != 0) return std::nullopt;  // a lead byte alone maps nothing
    } else {
        const auto key = u16_at(data, 6 + high * 2);
        if (!key || *key / 8 == 0) return std::nullopt;
        sub = *key / 8;
    }
    // The sub-headers follow a 6-byte header and 256 two-byte keys, 8 bytes apiece.
    const std::size_t header = 6 + 512 + static_cast<std::size_t>(sub) * 8;
    const auto first = u16_at(data, header), count = u16_at(data, header + 2);
    const auto delta = u16_at(data, header + 4), range_offset = u16_at(data, header + 6);
    if (!first || !count || !delta || !range_offset) return std::nullopt;
    if (low < *first || low >= *first + *count) return std::nullopt;
    // The range offset counts from its own position in the sub-header, hence header + 6.
    const auto glyph = u16_at(data, header + 6 + *range_offset + (low - *first) * 2);
    if (!glyph) return std::nullopt;
    // Glyph 0 goes back before the delta is added, or the missing glyph would turn into some real
    // one.
    if (*glyph == 0) return 0;
    // The sum wraps at 65536, so a delta can act as a negative number: glyph 10 with delta 0xFFFE
    // gives 8.
    return (*glyph + *delta) & 0xFFFF;
}

std::optional<std::uint32_t> lookup_format4(SfntBytes data, char32_t cp) {
    if (cp > 0xFFFF) return std::nullopt;
    const auto seg_x2 = u16_at(data, 6);
    if (!seg_x2) return std::nullopt;
    const std::size_t segments = *seg_x2 / 2;
    // Four parallel arrays, with two padding bytes after the ends. With 3 segments the ends start
    // at 14, the starts at 22, the deltas at 28 and the range offsets at 34.
    const std::size_t ends = 14, starts = 16 + segments * 2, deltas = starts + segments * 2,
                      ranges = deltas + segments * 2;
    // The range offsets are the last of the four arrays, so this one check covers them all and
    // allows the unchecked dereferences below.
    if (!fits(data, ranges, segments * 2)) return std::nullopt;
    // The first segment whose end is at or after the code point.
    std::size_t lo = 0, hi = segments;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (*u16_at(data, ends + mid * 2) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo == segments) return std::nullopt;
    const std::uint32_t start = *u16_at(data, starts + lo * 2);
    if (cp < start) return std::nullopt;
    const std::uint32_t delta = *u16_at(data, deltas + lo * 2);
    const std::uint32_t range_offset = *u16_at(data, ranges + lo * 2);
    // Without a range offset the glyph follows from the code point alone: 0x41 with delta 0xFFC2
    // is 65 - 62 = 3.
    if (range_offset == 0) return (cp + delta) & 0xFFFF;
    // The offset counts from the position of this segment's own range entry, so the entry's
    // address is part of the sum.
    const auto glyph = u16_at(data, ranges + lo * 2 + range_offset + (cp - start) * 2);
    if (!glyph) return std::nullopt;
    if (*glyph == 0) return 0;
    return (*glyph + delta) & 0xFFFF;
}

std::optional<std::uint32_t> lookup_format6(SfntBytes data, char32_t cp) {
    const auto first = u16_at(data, 6), count = u16_at(data, 8);
    // The order of the tests matters: cp is known to be at or above first before the unsigned
    // subtraction, which would otherwise wrap.
    if (!first || !count || cp < *first || cp - *first >= *count) return std::nullopt;
    return u16_at(data, 10 + static_cast<std::size_t>(cp - *first) * 2);
}

std::optional<std::uint32_t> lookup_format10(SfntBytes data, char32_t cp) {
    // The same dense array as format 6, but with 32-bit fields, so it can start above 0xFFFF.
    const auto first = u32_at(data, 12), count = u32_at(data, 16);
    if (!first || !count || cp < *first || cp - *first >= *count) return std::nullopt;
    return u16_at(data, 20 + static_cast<std::size_t>(cp - *first) * 2);
}

// Formats 12 and 13: sorted groups of (start, end, glyph).
std::optional<std::uint32_t> lookup_groups(SfntBytes data, char32_t cp, bool constant) {
    const auto groups = u32_at(data, 12);
    // Covers all groups before the search, which then reads its 12-byte entries without testing
    // them.
    if (!groups || !fits(data, 16, static_cast<std::size_t>(*groups) * 12)) return std::nullopt;
    std::size_t lo = 0, hi = *groups;
    // Finds the first group whose end is at or after cp. This needs the groups sorted by end; a
    // code point in a gap lands on the next group and is turned down by its start.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t at = 16 + mid * 12;
        if (*u32_at(data, at + 4) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo == *groups) return std::nullopt;
    const std::size_t at = 16 + lo * 12;
    const std::uint32_t start = *u32_at(data, at);
    if (cp < start) return std::nullopt;
    const std::uint32_t glyph = *u32_at(data, at + 8);
    if (constant) return glyph;
    // Format 12 counts up from the group's first glyph: a group from 0x61 with glyph 10 gives 0x63
    // glyph 12. The 64-bit sum is capped so that it can't wrap to a low glyph number.
    const std::uint64_t id = static_cast<std::uint64_t>(glyph) + (cp - start);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(id, 0xFFFFFFFF));
}

}  // namespace

// Looks at the tags alone, so it can be true for a table whose range lies outside the file and for
// which table() gives none.
bool SfntDirectory::has(std::string_view tag) const {
    return std::any_of(tables.begin(), tables.end(),
                       [&](const SfntTableRecord& r) { return std::string_view(r.tag.data(), 4) == tag; });
}

std::optional<SfntBytes> SfntDirectory::table(SfntBytes file, std::string_view tag) const {
    for (const SfntTableRecord& r : tables) {
        if (std::string_view(r.tag.data(), 4) != tag) continue;
        // The first record with the tag decides; a later duplicate isn't tried even when this one
        // is out of range.
        if (!fits(file, r.offset, r.length)) return std::nullopt;
        return file.subspan(r.offset, r.length);
    }
    return std::nullopt;
}

std::optional<SfntDirectory> read_sfnt_directory(SfntBytes file) {
    auto magic = u32_at(file, 0);
    if (!magic) return std::nullopt;
    std::size_t start = 0;
    // A collection starts with its own header; the first font's offset stands at byte 12, and the
    // magic is read again there. The table offsets in the records still count from the start of
    // the file, not from the font.
    if (*magic == tag_value("ttcf")) {
        const auto fonts = u32_at(file, 8);
        if (!fonts || *fonts == 0) return std::nullopt;
        const auto first = u32_at(file, 12);
        if (!first) return std::nullopt;
        start = *first;
        magic = u32_at(file, start);
        if (!magic) return std::nullopt;
    }
    if (!is_font_magic(*magic)) return std::nullopt;
    const auto count = u16_at(file, start + 4);
    // Proves that all 16-byte records are present before memory is reserved and before the loop
    // dereferences its reads.
    if (!count || !fits(file, start + 12, static_cast<std::size_t>(*count) * 16)) return std::nullopt;
    SfntDirectory directory;
    directory.tables.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t at = start + 12 + i * 16;
        SfntTableRecord record;
        for (std::size_t k = 0; k < 4; ++k) record.tag[k] = static_cast<char>(file[at + k]);
        // Bytes 4 to 7 of a record, the checksum, are skipped. The range isn't tested here but in
        // table(), so one bad record doesn't reject the whole font.
        record.offset = *u32_at(file, at + 8);
        record.length = *u32_at(file, at + 12);
        directory.tables.push_back(record);
    }
    return directory;
}

std::optional<CharacterMap> read_character_map(SfntBytes cmap) {
    const auto count = u16_at(cmap, 2);
    if (!count || !fits(cmap, 4, static_cast<std::size_t>(*count) * 8)) return std::nullopt;
    CharacterMap map;
    map.record_count = *count;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t at = 4 + i * 8;
        CmapSubtable subtable;
        subtable.platform = static_cast<std::uint16_t>(*u16_at(cmap, at));
        subtable.encoding = static_cast<std::uint16_t>(*u16_at(cmap, at + 2));
        const std::uint32_t offset = *u32_at(cmap, at + 4);
        const auto format = u16_at(cmap, offset);
        if (!format) continue;  // a subtable outside the table maps nothing
        subtable.format = static_cast<std::uint16_t>(*format);
        // The format read above succeeded, so offset lies inside the table and subspan's
        // precondition holds.
        subtable.data = cmap.subspan(offset);
        // Platform 0 counts with any encoding, platform 3 with encoding 1, and with encoding 10
        // only in formats 12 and 13. A format 14 subtable on platform 0 therefore gets into the
        // list, but cmap_lookup finds nothing in it.
        const bool unicode = subtable.platform == 0 || (subtable.platform == 3 && subtable.encoding == 1) ||
                             (subtable.platform == 3 && subtable.encoding == 10 &&
                              (subtable.format == 12 || subtable.format == 13));
        if (unicode) map.unicode.push_back(subtable);
    }
    return map;
}

std::optional<std::uint32_t> cmap_lookup(const CmapSubtable& subtable, char32_t code_point) {
    const SfntBytes data = subtable.data;
    switch (subtable.format) {
        case 0:
            if (code_point > 255) return std::nullopt;
            // Format 0 is a plain array of 256 one-byte glyph numbers after a 6-byte header.
            if (!fits(data, 6 + code_point, 1)) return std::nullopt;
            return data[6 + code_point];
        case 2: return lookup_format2(data, code_point);
        case 4: return lookup_format4(data, code_point);
        case 6: return lookup_format6(data, code_point);
        case 10: return lookup_format10(data, code_point);
        case 12: return lookup_groups(data, code_point, false);
        case 13: return lookup_groups(data, code_point, true);
        default: return std::nullopt;  // 8, 14 and unknown formats map nothing
    }
}

std::optional<FontMetrics> read_font_metrics(SfntBytes file, const SfntDirectory& directory) {
    const auto head = directory.table(file, "head");
    const auto maxp = directory.table(file, "maxp");
    if (!head || !maxp) return std::nullopt;
    // The values are handed on as read: a units_per_em of 0 comes through, and the location format
    // is first checked in find_glyf_tables.
    const auto upem = u16_at(*head, 18), loc_format = u16_at(*head, 50), glyphs = u16_at(*maxp, 4);
    if (!upem || !loc_format || !glyphs) return std::nullopt;
    return FontMetrics{static_cast<std::uint16_t>(*upem), static_cast<std::uint16_t>(*glyphs),
                       static_cast<std::int16_t>(*loc_format)};
}

VerticalMetrics read_vertical_metrics(SfntBytes file, const SfntDirectory& directory) {
    const auto os2 = directory.table(file, "OS/2");
    const auto hhea = directory.table(file, "hhea");
    const SfntBytes os2_bytes = os2.value_or(SfntBytes{});
    const SfntBytes hhea_bytes = hhea.value_or(SfntBytes{});
    const std::int32_t typo_ascender = i16_or_0(os2_bytes, 68);
    const std::int32_t typo_descender = i16_or_0(os2_bytes, 70);
    // The font asks for its typographic values with bit 7 of the selection flags at byte 62, which
    // has that meaning from OS/2 version 4 on.
    const bool use_typo = os2 && os2_bytes.size() >= 64 && u16_at(os2_bytes, 0).value_or(0) >= 4 &&
                          (u16_at(os2_bytes, 62).value_or(0) & 0x80) != 0;
    if (use_typo) return {typo_ascender, typo_descender};
    VerticalMetrics m{i16_or_0(hhea_bytes, 4), i16_or_0(hhea_bytes, 6)};
    // Ascender and descender fall back separately, so one may come from hhea and the other from
    // OS/2.
    if (m.ascender == 0) {
        m.ascender = typo_ascender;
        if (m.ascender == 0) m.ascender = static_cast<std::int32_t>(u16_at(os2_bytes, 74).value_or(0));
    }
    if (m.descender == 0) {
        m.descender = typo_descender;
        // The Windows descent is stored as a positive distance below the baseline, so it changes
        // sign here: 200 becomes -200.
        if (m.descender == 0) m.descender = -static_cast<std::int32_t>(u16_at(os2_bytes, 76).value_or(0));
    }
    return m;
}

std::uint16_t advance_width(SfntBytes file, const SfntDirectory& directory, std::uint16_t glyph) {
    const auto hhea = directory.table(file, "hhea");
    const auto hmtx = directory.table(file, "hmtx");
    if (!hhea || !hmtx) return 0;
    const std::uint32_t long_metrics = u16_at(*hhea, 34).value_or(0);
    if (long_metrics == 0) return 0;
    // The glyphs past the last full entry share its advance. With 3 entries, glyph 7 uses index 2,
    // at byte 8. The test for zero above keeps the subtraction from wrapping.
    const std::uint32_t index = std::min<std::uint32_t>(glyph, long_metrics - 1);
    return static_cast<std::uint16_t>(u16_at(*hmtx, static_cast<std::size_t>(index) * 4).value_or(0));
}

std::optional<SfntBytes> GlyfTables::glyph_data(std::uint16_t glyph) const {
    // A glyph's end is the next glyph's start, so entry glyph + 1 must exist too. The dereferences
    // below depend on entry_count not exceeding what loca holds, as find_glyf_tables sets it.
    if (glyph == 0xFFFF || static_cast<std::uint32_t>(glyph) + 1 >= entries()) return std::nullopt;
    std::uint64_t start = 0, end = 0;
    if (long_offsets) {
        start = *u32_at(loca, static_cast<std::size_t>(glyph) * 4);
        end = *u32_at(loca, static_cast<std::size_t>(glyph) * 4 + 4);
    } else {
        // Short offsets are stored halved: entries 50 and 80 mean bytes 100 to 160.
        start = static_cast<std::uint64_t>(*u16_at(loca, static_cast<std::size_t>(glyph) * 2)) * 2;
        end = static_cast<std::uint64_t>(*u16_at(loca, static_cast<std::size_t>(glyph) * 2 + 2)) * 2;
    }
    if (start >= end || end > glyf.size()) return std::nullopt;
    return glyf.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::optional<GlyfTables> find_glyf_tables(SfntBytes file, const SfntDirectory& directory,
                                           std::int16_t index_to_loc_format, std::uint16_t glyph_count) {
    if (index_to_loc_format != 0 && index_to_loc_format != 1) return std::nullopt;
    const auto loca = directory.table(file, "loca");
    const auto glyf = directory.table(file, "glyf");
    if (!loca || !glyf) return std::nullopt;
    const bool long_offsets = index_to_loc_format == 1;
    const std::uint64_t held = loca->size() / (long_offsets ? 4 : 2);
    // A loca that is too short cuts off the last glyphs instead of failing the font. Ten bytes of
    // short offsets hold 5 entries, so glyphs 0 to 3 can be read whatever the glyph count says.
    const auto entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(held, glyph_count + 1ull));
    return GlyfTables{*loca, *glyf, long_offsets, entries};
}

}  // namespace quillmere::io
