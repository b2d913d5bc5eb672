/*
 * Turns plain descriptions into font bytes in three layers, each returning a byte vector. The
 * glyph functions make single outlines, build_font makes the tables from a FontLayout, and
 * assemble puts tables behind a directory. All numbers go through put, which fixes the byte order.
 * Values are written as given and not checked, so a test can also build a font whose parts
 * disagree.
 */
#pragma once
// Builds small TrueType fonts for the tests: rectangles as glyphs, a format
// 12 or 13 character map, and the metrics tables FreeType needs.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::io::sfnt_test {

using Bytes = std::vector<std::uint8_t>;

// Big-endian: writes the low size bytes of the value, highest first, and drops the rest. put(out,
// 0x0102, 2) appends 01 02.
inline void put(Bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Rect {
    std::int16_t x_min, y_min, x_max, y_max;
};

// A point off the curve is a control point of a quadratic curve.
struct ContourPoint {
    std::int16_t x, y;
    bool on_curve = true;
};

// A simple glyph of one contour through the points; its bounding box is theirs.
inline Bytes contour_glyph(const std::vector<ContourPoint>& points) {
    // Starts from the first point, so there must be at least one.
    Rect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const ContourPoint& p : points) {
        box.x_min = std::min(box.x_min, p.x), box.y_min = std::min(box.y_min, p.y);
        box.x_max = std::max(box.x_max, p.x), box.y_max = std::max(box.y_max, p.y);
    }
    Bytes g;
    put(g, 1, 2);  // one contour
    // The cast keeps the two's complement bits: -200 is written as FF 38.
    put(g, static_cast<std::uint16_t>(box.x_min), 2);
    put(g, static_cast<std::uint16_t>(box.y_min), 2);
    put(g, static_cast<std::uint16_t>(box.x_max), 2);
    put(g, static_cast<std::uint16_t>(box.y_max), 2);
    put(g, points.size() - 1, 2);  // last point index
    put(g, 0, 2);                  // no instructions
    // One flag byte for each point, with no repeats. The bits for short or unchanged coordinates
    // stay clear, so the reader expects a signed 16-bit delta for every coordinate.
    for (const ContourPoint& p : points) g.push_back(p.on_curve ? 0x01 : 0x00);  // x and y as 16-bit deltas
    // The first delta counts from 0. For x values 100, 100, 500, 500 the deltas are 100, 0, 400,
    // 0.
    std::int16_t last = 0;
    for (const ContourPoint& p : points) {
        put(g, static_cast<std::uint16_t>(static_cast<std::int16_t>(p.x - last)), 2);
        last = p.x;
    }
    // The y values are a separate run after all x values and start from 0 again.
    last = 0;
    for (const ContourPoint& p : points) {
        put(g, static_cast<std::uint16_t>(static_cast<std::int16_t>(p.y - last)), 2);
        last = p.y;
    }
    return g;
}

// A simple glyph of one closed rectangle.
inline Bytes rect_glyph(Rect r) {
    // Clockwise from the lower left corner, the direction of a filled TrueType outline. The
    // contour closes itself, so the first point is not repeated.
    return contour_glyph({{r.x_min, r.y_min}, {r.x_min, r.y_max}, {r.x_max, r.y_max}, {r.x_max, r.y_min}});
}

// Both ends are included. In format 12 glyph belongs to the first code and counts up from there;
// in format 13 all codes of the group share it.
struct CmapGroup {
    std::uint32_t first, last, glyph;
};

// A font file of these tables, in ascending tag order.
inline Bytes assemble(const std::map<std::string, Bytes>& tables, std::uint32_t magic = 0x00010000) {
    // The map's order gives the ascending tags. A tag must have four characters, or the records
    // after it would shift.
    Bytes out;
    put(out, magic, 4);
    put(out, static_cast<std::uint32_t>(tables.size()), 2);
    // The three binary search hints stay 0.
    put(out, 0, 2), put(out, 0, 2), put(out, 0, 2);
    // Table data begins after the 12-byte header and 16 bytes for each record, so at 44 with two
    // tables.
    const auto offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    Bytes data;
    for (const auto& [tag, bytes] : tables) {
        for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
        // The checksum stays 0.
        put(out, 0, 4);
        put(out, offset + static_cast<std::uint32_t>(data.size()), 4);
        // The length leaves out the padding, which is added afterwards so that the next table
        // starts on a multiple of four.
        put(out, static_cast<std::uint32_t>(bytes.size()), 4);
        data.insert(data.end(), bytes.begin(), bytes.end());
        while (data.size() % 4) data.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct FontLayout {
    std::uint16_t units_per_em = 1000;
    std::int16_t ascender = 800;
    std::int16_t descender = -200;
    std::vector<Bytes> glyphs{Bytes{}};  // glyph 0: no outline
    std::uint16_t advance = 600;
    std::uint16_t cmap_format = 12;      // 12 or 13
    std::vector<CmapGroup> groups;
    std::uint32_t extra_encoding_records = 0;  // more (3, 0) records pointing at the same subtable
    bool with_cmap = true;
    bool with_glyf = true;
    // Changes maxp alone; hhea, hmtx and loca still follow the real number of glyphs.
    std::optional<std::uint16_t> glyph_count;  // maxp's count, when it should differ
};

inline Bytes build_font(const FontLayout& layout) {
    const auto glyph_count = static_cast<std::uint16_t>(layout.glyphs.size());
    std::map<std::string, Bytes> tables;

    Bytes head;
    put(head, 0x00010000, 4);
    put(head, 0x00010000, 4);
    put(head, 0, 4);           // checksum adjustment
    put(head, 0x5F0F3CF5, 4);  // magic
    put(head, 0, 2);           // flags
    put(head, layout.units_per_em, 2);
    put(head, 0, 8);
    put(head, 0, 8);
    // The font's bounding box comes from the em size and the vertical metrics, not from the
    // glyphs.
    put(head, 0, 2), put(head, static_cast<std::uint16_t>(layout.descender), 2);
    put(head, layout.units_per_em, 2), put(head, static_cast<std::uint16_t>(layout.ascender), 2);
    put(head, 0, 2);  // mac style
    put(head, 8, 2);  // lowest ppem
    put(head, 2, 2);  // direction hint
    // Must agree with the 4-byte loca entries written below.
    put(head, 1, 2);  // long loca offsets
    put(head, 0, 2);
    tables["head"] = head;

    Bytes maxp;
    put(maxp, 0x00010000, 4);
    put(maxp, layout.glyph_count.value_or(glyph_count), 2);
    put(maxp, 64, 2), put(maxp, 8, 2), put(maxp, 64, 2), put(maxp, 8, 2);
    put(maxp, 2, 2), put(maxp, 0, 2), put(maxp, 0, 2), put(maxp, 0, 2), put(maxp, 0, 2);
    put(maxp, 64, 2), put(maxp, 0, 2), put(maxp, 4, 2), put(maxp, 4, 2);
    tables["maxp"] = maxp;

    Bytes hhea;
    put(hhea, 0x00010000, 4);
    put(hhea, static_cast<std::uint16_t>(layout.ascender), 2);
    put(hhea, static_cast<std::uint16_t>(layout.descender), 2);
    put(hhea, 0, 2);
    put(hhea, layout.advance, 2);
    for (int i = 0; i < 11; ++i) put(hhea, i == 5 ? 1 : 0, 2);  // caret slope rise 1
    put(hhea, glyph_count, 2);  // a long metric for every glyph
    tables["hhea"] = hhea;

    // Left side bearings equal to each glyph's x minimum, as fonts have them.
    Bytes hmtx;
    for (const Bytes& g : layout.glyphs) {
        put(hmtx, layout.advance, 2);
        // Bytes 2 and 3 of a glyph are its x minimum, after the contour count. A glyph with no
        // outline gets 0.
        put(hmtx, g.size() >= 4 ? (static_cast<std::uint32_t>(g[2]) << 8 | g[3]) : 0, 2);
    }
    tables["hmtx"] = hmtx;

    if (layout.with_cmap) {
        Bytes sub;
        put(sub, layout.cmap_format, 2);
        put(sub, 0, 2);
        // The length covers a 16-byte header and 12 bytes for each group: 40 for two groups.
        put(sub, static_cast<std::uint32_t>(16 + 12 * layout.groups.size()), 4);
        put(sub, 0, 4);
        put(sub, static_cast<std::uint32_t>(layout.groups.size()), 4);
        for (const CmapGroup& g : layout.groups) put(sub, g.first, 4), put(sub, g.last, 4), put(sub, g.glyph, 4);
        const std::uint32_t records = 1 + layout.extra_encoding_records;
        Bytes cmap;
        put(cmap, 0, 2);
        put(cmap, records, 2);
        // The subtable follows the records, at 12 when there are no extra ones. All records point
        // to this same place.
        const std::uint32_t offset = 4 + 8 * records;
        for (std::uint32_t i = 0; i < layout.extra_encoding_records; ++i) put(cmap, 3, 2), put(cmap, 0, 2), put(cmap, offset, 4);
        put(cmap, 3, 2), put(cmap, 10, 2), put(cmap, offset, 4);
        cmap.insert(cmap.end(), sub.begin(), sub.end());
        tables["cmap"] = cmap;
    }

    if (layout.with_glyf) {
        Bytes glyf, loca;
        for (const Bytes& g : layout.glyphs) {
            // The offset is taken before the glyph is added. An empty glyph therefore shares its
            // offset with the next entry, which means no outline.
            put(loca, static_cast<std::uint32_t>(glyf.size()), 4);
            glyf.insert(glyf.end(), g.begin(), g.end());
            while (glyf.size() % 4) glyf.push_back(0);
        }
        // One entry more than there are glyphs, as a glyph's length is the distance to the entry
        // after it.
        put(loca, static_cast<std::uint32_t>(glyf.size()), 4);
        tables["glyf"] = glyf;
        tables["loca"] = loca;
    }

    return assemble(tables);
}

}  // namespace quillmere::io::sfnt_test
