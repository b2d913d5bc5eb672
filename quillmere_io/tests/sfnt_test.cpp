/*
 * Checks the reading of font tables on byte arrays written out by hand, from the character map
 * through the table directory to the metrics. Most tests build a table from 16-bit values with the
 * helpers at the top, and assemble wraps tables into a whole font where a directory is needed.
 * Character lookups work on single subtables and need no font around them. Damaged input is tested
 * next to good input: cut tables and foreign file types must give an empty result.
 */
#include "quillmere_io/import_font/sfnt.hpp"

#include <gtest/gtest.h>

#include "sfnt_builder.hpp"

namespace quillmere::io {
namespace {

using namespace sfnt_test;

// Keeps the low 16 bits of each value. A 32-bit field takes two values, high half first: 1, 0xF600
// stands for 0x1F600.
Bytes be16s(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (const std::uint32_t v : values) put(out, v, 2);
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Platform and encoding are the same for all lookups; the format passed here is what differs.
CmapSubtable subtable(std::uint16_t format, const Bytes& data) { return CmapSubtable{3, 1, format, data}; }

// --- Character maps ----------------------------------------------------------------

TEST(CharacterMap, UnicodeSubtablesInFontOrder) {
    const Bytes format4_empty = be16s({4, 16, 0, 2, 2, 0, 0, 0xFFFF, 0, 0xFFFF, 1, 0});
    const Bytes format12_empty = cat({be16s({12, 0}), Bytes{0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0}});
    const Bytes format6_empty = be16s({6, 10, 0, 0, 0});
    // Records: (0,3) f4, (3,0) f4, (3,10) f4, (3,10) f12, (3,1) f6, (1,0) f6.
    const std::uint32_t base = 4 + 6 * 8;
    // The subtables take 24, 16 and 10 bytes, so they start at 52, 76 and 92.
    const std::uint32_t at4 = base, at12 = at4 + 24, at6 = at12 + 16;
    Bytes cmap = be16s({0, 6});
    for (const auto& [platform, encoding, offset] :
         {std::tuple{0u, 3u, at4}, {3u, 0u, at4}, {3u, 10u, at4}, {3u, 10u, at12}, {3u, 1u, at6}, {1u, 0u, at6}}) {
        put(cmap, platform, 2), put(cmap, encoding, 2), put(cmap, offset, 4);
    }
    cmap = cat({cmap, format4_empty, format12_empty, format6_empty});
    const auto map = read_character_map(cmap);
    ASSERT_TRUE(map);
    // Counts all records in the table, including those that do not reach the unicode list.
    EXPECT_EQ(map->record_count, 6u);
    // Three of the six are kept, in the order of their records. The (3,0) record is left out, and
    // so is the (3,10) record that points at a format 4 subtable.
    ASSERT_EQ(map->unicode.size(), 3u);
    EXPECT_EQ(map->unicode[0].platform, 0);
    EXPECT_EQ(map->unicode[0].format, 4);
    EXPECT_EQ(map->unicode[1].encoding, 10);
    EXPECT_EQ(map->unicode[1].format, 12);
    EXPECT_EQ(map->unicode[2].format, 6);
    // Records that reach past the table: no character map.
    EXPECT_FALSE(read_character_map(be16s({0, 2, 3, 1})));
}

// Two kinds of miss are kept apart: 0 means that the subtable covers the code but gives it no
// glyph, and nullopt means that it does not cover the code.
TEST(CharacterMap, LookupsByFormat) {
    // Format 0: a byte per code below 256.
    Bytes f0 = be16s({0, 262, 0});
    for (int i = 0; i < 256; ++i) f0.push_back(static_cast<std::uint8_t>(i == 65 ? 9 : 0));
    EXPECT_EQ(cmap_lookup(subtable(0, f0), 65), 9u);
    EXPECT_EQ(cmap_lookup(subtable(0, f0), 66), 0u);  // mapped to 0: the font lacks it
    EXPECT_EQ(cmap_lookup(subtable(0, f0), 300), std::nullopt);

    // Format 4: 'A'..'C' by delta, 'a'..'b' through the glyph array, the final segment.
    const Bytes f4 = cat({be16s({4, 0, 0, 6, 0, 0, 0}),
                          be16s({0x43, 0x62, 0xFFFF}), be16s({0}),                       // ends, pad
                          be16s({0x41, 0x61, 0xFFFF}),                                   // starts
                          be16s({static_cast<std::uint16_t>(-0x40), 10, 1}),             // deltas
                          be16s({0, 4, 0}),                                              // range offsets
                          be16s({7, 0})});                                               // glyph array
    // The deltas add modulo 65536, so 0x41 with -0x40 gives glyph 1. The range offset of 4 counts
    // from its own position: it skips itself and the last segment's entry and lands on the glyph
    // array, where 0x61 finds 7.
    const CmapSubtable s4 = subtable(4, f4);
    EXPECT_EQ(cmap_lookup(s4, 0x41), 1u);
    EXPECT_EQ(cmap_lookup(s4, 0x43), 3u);
    // Lies between two segments: after the end 0x43 and before the start 0x61.
    EXPECT_EQ(cmap_lookup(s4, 0x44), std::nullopt);
    EXPECT_EQ(cmap_lookup(s4, 0x61), 17u);  // 7 + delta 10
    EXPECT_EQ(cmap_lookup(s4, 0x62), 0u);   // a 0 in the array stays 0
    EXPECT_EQ(cmap_lookup(s4, 0x20), std::nullopt);
    // Format 4 holds 16-bit codes. Cut to 16 bits this one would be 0x41 and wrongly find a glyph.
    EXPECT_EQ(cmap_lookup(s4, 0x10041), std::nullopt);

    // Format 6: a trimmed array.
    const Bytes f6 = be16s({6, 16, 0, 0x30, 3, 5, 6, 7});
    // Covers three codes from 0x30 with glyphs 5, 6 and 7, so 0x33 is the first code past the end.
    const CmapSubtable s6 = subtable(6, f6);
    EXPECT_EQ(cmap_lookup(s6, 0x31), 6u);
    EXPECT_EQ(cmap_lookup(s6, 0x33), std::nullopt);
    EXPECT_EQ(cmap_lookup(s6, 0x2F), std::nullopt);

    // Format 10: a trimmed array of 32-bit codes.
    const Bytes f10 = cat({be16s({10, 0, 0, 24, 0, 0, 1, 0, 0, 2}), be16s({9, 10})});
    // The start is 0x10000 and the count 2, so 0x10001 is the second entry.
    const CmapSubtable s10 = subtable(10, f10);
    EXPECT_EQ(cmap_lookup(s10, 0x10001), 10u);
    EXPECT_EQ(cmap_lookup(s10, 0x10002), std::nullopt);

    // Formats 12 and 13: groups.
    const Bytes groups = cat({be16s({0, 0x20, 0, 0x7E, 0, 1}), be16s({1, 0xF600, 1, 0xF601, 0, 500})});
    const Bytes f12 = cat({be16s({12, 0, 0, 40, 0, 0, 0, 2}), groups});
    const CmapSubtable s12 = subtable(12, f12);
    // Format 12 counts up within the group: 0x21 is one past the start, so 1 + 1 = 2.
    EXPECT_EQ(cmap_lookup(s12, 0x21), 2u);
    EXPECT_EQ(cmap_lookup(s12, 0x1F601), 501u);
    EXPECT_EQ(cmap_lookup(s12, 0x7F), std::nullopt);
    const Bytes f13 = cat({be16s({13, 0, 0, 40, 0, 0, 0, 2}), groups});
    const CmapSubtable s13 = subtable(13, f13);
    // Format 13 gives the group's glyph to each of its codes, so there is nothing to add.
    EXPECT_EQ(cmap_lookup(s13, 0x21), 1u);
    EXPECT_EQ(cmap_lookup(s13, 0x1F601), 500u);

    // Formats 8 and 14 map nothing.
    const Bytes f8(8208, 0), f14 = be16s({14, 0, 10, 0, 0});
    EXPECT_EQ(cmap_lookup(subtable(8, f8), 0x41), std::nullopt);
    EXPECT_EQ(cmap_lookup(subtable(14, f14), 0x41), std::nullopt);
    // A cut-off subtable maps nothing rather than reading past its end.
    const Bytes cut12 = be16s({12, 0, 0, 40, 0, 0, 0, 2});
    EXPECT_EQ(cmap_lookup(subtable(12, cut12), 0x21), std::nullopt);
}

TEST(CharacterMap, HighByteMapping) {
    // Format 2: byte 0x81 leads two-byte codes (sub-header 1, low bytes
    // 0x40 and 0x41); other bytes stand alone (sub-header 0).
    Bytes f2 = be16s({2, 0, 0});
    // A key is the sub-header's index times 8, so 8 selects sub-header 1.
    for (int i = 0; i < 256; ++i) put(f2, i == 0x81 ? 8 : 0, 2);
    const std::uint32_t headers = 6 + 512;
    // The keys end at 518 and the two 8-byte sub-headers at 534, where the glyph arrays start.
    const std::uint32_t array = headers + 16;
    // A range offset counts from its own field, the last of the four in a sub-header. For
    // sub-header 0 that is 534 - 524 = 10; for sub-header 1, whose glyphs follow the 512 bytes of
    // the first array, it is 1046 - 532 = 514.
    f2 = cat({f2, be16s({0, 256, 0, array - (headers + 6)}),
              be16s({0x40, 2, 100, array + 512 - (headers + 8 + 6)})});
    for (int i = 0; i < 256; ++i) put(f2, i == 0x41 ? 4 : 0, 2);
    f2 = cat({f2, be16s({20, 0})});
    const CmapSubtable s2 = subtable(2, f2);
    EXPECT_EQ(cmap_lookup(s2, 0x41), 4u);
    EXPECT_EQ(cmap_lookup(s2, 0x8140), 120u);  // 20 + delta 100
    // The array holds 0 here, and the delta of 100 is not added to it.
    EXPECT_EQ(cmap_lookup(s2, 0x8141), 0u);
    // Sub-header 1 covers two low bytes from 0x40, so 0x42 is just outside.
    EXPECT_EQ(cmap_lookup(s2, 0x8142), std::nullopt);
    EXPECT_EQ(cmap_lookup(s2, 0x81), std::nullopt);    // a lead byte alone
    EXPECT_EQ(cmap_lookup(s2, 0x4140), std::nullopt);  // 0x41 leads nothing
}

// --- Directory and metrics --------------------------------------------------------

TEST(SfntDirectory, FaceZero) {
    const Bytes font = assemble({{"head", Bytes(54, 0)}, {"maxp", Bytes(6, 0)}});
    const auto directory = read_sfnt_directory(font);
    ASSERT_TRUE(directory);
    EXPECT_TRUE(directory->has("head"));
    EXPECT_FALSE(directory->has("glyf"));
    EXPECT_EQ(directory->table(font, "head")->size(), 54u);
    // A collection: face 0 is the directory its first offset names.
    Bytes collection{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 0};
    const std::size_t start = collection.size();
    collection.insert(collection.end(), font.begin(), font.end());
    for (std::size_t i = 0; i < 2; ++i) {  // the table offsets are from the file's start
        // Skips the 12-byte header and the earlier records; the offset field is 8 bytes into a
        // record.
        const std::size_t at = start + 12 + i * 16 + 8;
        // The low two bytes are enough for a font this small. The offsets 44 and 100 become 64 and
        // 120.
        const std::uint32_t offset = (collection[at + 2] << 8 | collection[at + 3]) + static_cast<std::uint32_t>(start);
        collection[at + 2] = static_cast<std::uint8_t>(offset >> 8);
        collection[at + 3] = static_cast<std::uint8_t>(offset);
    }
    const auto face0 = read_sfnt_directory(collection);
    ASSERT_TRUE(face0);
    EXPECT_EQ(face0->table(collection, "maxp")->size(), 6u);
    // Other kinds of file, a cut directory and a table past the end.
    EXPECT_FALSE(read_sfnt_directory(Bytes{'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(read_sfnt_directory(Bytes{'t', 'y', 'p', '1', 0, 0, 0, 0, 0, 0, 0, 0}));
    // Two records need 44 bytes, so 30 cut the directory itself.
    EXPECT_FALSE(read_sfnt_directory(Bytes(font.begin(), font.begin() + 30)));
    // The font has 108 bytes and maxp starts at 100, so after the cut to 98 its record is still
    // there but its data is not. The directory can be read, and asking for the table gives
    // nothing.
    const Bytes cut(font.begin(), font.end() - 10);
    EXPECT_TRUE(read_sfnt_directory(cut)->has("maxp"));
    EXPECT_FALSE(read_sfnt_directory(cut)->table(cut, "maxp"));
}

Bytes hhea(std::int16_t ascender, std::int16_t descender, std::uint16_t long_metrics = 1) {
    Bytes t = be16s({1, 0, static_cast<std::uint16_t>(ascender), static_cast<std::uint16_t>(descender)});
    // The zeros bring the count of long metrics to byte 34, its place in the table.
    t.resize(34, 0);
    put(t, long_metrics, 2);
    return t;
}

Bytes os2(std::uint16_t version, std::uint16_t selection, std::int16_t typo_ascender, std::int16_t typo_descender,
          std::uint16_t win_ascent, std::uint16_t win_descent, std::size_t length = 78) {
    Bytes t = be16s({version});
    // Puts the selection flags at byte 62. The typographic values then fall at 68 and 70 and the
    // Windows values at 74 and 76, which makes 78 bytes in full.
    t.resize(62, 0);
    t = cat({t, be16s({selection, 0, 0, static_cast<std::uint16_t>(typo_ascender),
                       static_cast<std::uint16_t>(typo_descender), 0, win_ascent, win_descent})});
    // A shorter length cuts fields off the end: 63 splits the selection flags, and 64 keeps them
    // but drops all the metrics.
    t.resize(length, 0);
    return t;
}

TEST(SfntMetrics, AscenderAndDescender) {
    struct Case {
        const char* what;
        std::map<std::string, Bytes> tables;
        VerticalMetrics expected;
    };
    // Flag 0x80 asks for the typographic values and counts in version 4 but not in version 3.
    // Without it hhea wins unless it holds zeros. The Windows case shows that each value falls
    // back by itself: the ascender 0 becomes 900, while the descender stays -150.
    const Case cases[] = {
        {"hhea alone", {{"hhea", hhea(800, -200)}}, {800, -200}},
        {"hhea before OS/2", {{"hhea", hhea(800, -200)}, {"OS/2", os2(3, 0x80, 700, -300, 900, 250)}}, {800, -200}},
        {"typographic values asked for", {{"hhea", hhea(800, -200)}, {"OS/2", os2(4, 0x80, 700, -300, 900, 250)}},
         {700, -300}},
        {"asked for in too short a table", {{"hhea", hhea(800, -200)}, {"OS/2", os2(4, 0x80, 700, -300, 900, 250, 63)}},
         {800, -200}},
        {"zeros stand for the typographic values", {{"hhea", hhea(0, 0)}, {"OS/2", os2(3, 0, 700, -300, 900, 250)}},
         {700, -300}},
        {"then the Windows values", {{"hhea", hhea(0, -150)}, {"OS/2", os2(3, 0, 0, 0, 900, 250)}}, {900, -150}},
        {"too short for any", {{"hhea", hhea(0, 0)}, {"OS/2", os2(3, 0, 700, -300, 900, 250, 64)}}, {0, 0}},
        {"no tables", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, Bytes> tables = c.tables;
        // Gives the directory an entry even in the case without tables. The map is copied first
        // because the cases are const.
        tables["head"] = Bytes(54, 0);
        const Bytes font = assemble(tables);
        const auto directory = read_sfnt_directory(font);
        ASSERT_TRUE(directory);
        const VerticalMetrics m = read_vertical_metrics(font, *directory);
        EXPECT_EQ(m.ascender, c.expected.ascender);
        EXPECT_EQ(m.descender, c.expected.descender);
    }
}

TEST(SfntMetrics, AdvanceWidths) {
    // hhea announces two long metrics, (500, 0) and (600, 0). The 10 and 20 after them are
    // bearings without an advance and must not be read as widths.
    const Bytes font = assemble({{"hhea", hhea(800, -200, 2)}, {"hmtx", be16s({500, 0, 600, 0, 10, 20})}});
    const auto directory = read_sfnt_directory(font);
    ASSERT_TRUE(directory);
    EXPECT_EQ(advance_width(font, *directory, 0), 500);
    EXPECT_EQ(advance_width(font, *directory, 1), 600);
    EXPECT_EQ(advance_width(font, *directory, 4), 600);  // past the long metrics: the last one
    // Without hmtx the width is 0 rather than an error.
    const Bytes without = assemble({{"hhea", hhea(800, -200, 2)}});
    EXPECT_EQ(advance_width(without, *read_sfnt_directory(without), 0), 0);
}

}  // namespace
}  // namespace quillmere::io
