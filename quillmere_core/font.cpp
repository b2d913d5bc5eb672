/*
 * Builds, searches and edits a bitmap font behind a shared handle, and sorts characters into
 * categories and ink order. Glyphs sit in a vector; one map leads from an id to an index in it,
 * another from a character to an id, so finding a glyph by character takes both maps.
 * insert_font_glyph fills all three together, and prepare_glyph picks an id and goes through it.
 * Nothing here removes or reorders glyphs, so a stored index stays right. Both writers call
 * make_private first, which leaves other holders of the font with what they had.
 */
#include "quillmere_core/font.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <format>
#include <limits>
#include <numeric>

#include "quillmere_text/character_class.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::core {
namespace {

// Counts decoded characters, repeats included, not distinct ones.
constexpr std::size_t ramp_character_limit = 64;

// Refusing 0 keeps a cell from having no pixels; the upper bound keeps a bitmap at 64 x 64 = 4096
// bytes or less.
bool valid_cell_side(std::uint32_t side) { return side >= 1 && side <= max_font_cell_side; }

std::string_view kind_name(FontErrorKind kind) {
    switch (kind) {
        case FontErrorKind::BadCellSize:
            return "BadCellSize";
        case FontErrorKind::BadBitmapSize:
            return "BadBitmapSize";
        case FontErrorKind::DuplicateId:
            return "DuplicateId";
        case FontErrorKind::UnknownGlyph:
            return "UnknownGlyph";
        case FontErrorKind::IdExhausted:
            return "IdExhausted";
        case FontErrorKind::TooManyGlyphs:
            return "TooManyGlyphs";
        case FontErrorKind::UnusableCharacter:
            return "UnusableCharacter";
        case FontErrorKind::CharacterTaken:
            return "CharacterTaken";
        case FontErrorKind::EditRefused:
            return "EditRefused";
    }
    // Reached when the value is none of the named kinds. The switch has no default, so a compiler
    // can warn about a kind added without a name.
    text::fail();
}

// The lowest identifier above every one in use, else the lowest free one.
std::optional<GlyphId> next_glyph_id(const Font& font) {
    if (font.ids.empty()) return 0;
    const GlyphId largest = font.ids.rbegin()->first;
    // The usual case: ids 0 and 5 give 6, and the gap between them stays free.
    if (largest < std::numeric_limits<GlyphId>::max()) return largest + 1;
    // The top id is taken, so look for the first gap. The map walks ids in ascending order, so the
    // first one that differs from the counter marks it: 0, 1, 3 and the maximum give 2.
    std::uint64_t candidate = 0;
    for (const auto& entry : font.ids) {
        if (entry.first != candidate) break;
        ++candidate;
    }
    // With every 32-bit id in use the counter ends one past the maximum, which its 64 bits hold
    // without wrapping to 0.
    if (candidate > std::numeric_limits<GlyphId>::max()) return std::nullopt;
    return static_cast<GlyphId>(candidate);
}

// Adds the byte values, so a pixel of 255 weighs more than one of 1. The largest cell sums to 4096
// x 255 = 1,044,480, well within 32 bits.
std::uint32_t ink_of(const Bitmap& bitmap) {
    return std::accumulate(bitmap.begin(), bitmap.end(), std::uint32_t{0});
}

// Both ends belong to the range.
struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Formatting characters and combining marks that show nothing on their own,
// sorted by first code point.
constexpr std::array<CodeRange, 37> invisible_ranges{{
    {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F},
    {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180E, 0x180E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F},   {0x20D0, 0x20FF},   {0x3099, 0x309A}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
}};

// The binary search below gives wrong answers on an unsorted table, so a range added out of order
// stops the build.
static_assert(std::ranges::is_sorted(invisible_ranges, {}, &CodeRange::first));

// For 0x0301 the range found is 0x0300 to 0x036F, which holds it. 0x0400 finds the same range but
// lies past its end, so it is visible. Below 0x00AD no range starts early enough, and the test
// against begin keeps std::prev from stepping before the table.
bool in_invisible_range(std::uint32_t c) {
    // The last range that starts at or before c.
    auto after = std::upper_bound(invisible_ranges.begin(), invisible_ranges.end(), c,
                                  [](std::uint32_t v, const CodeRange& r) { return v < r.first; });
    return after != invisible_ranges.begin() && c <= std::prev(after)->last;
}

bool in(char32_t c, std::uint32_t first, std::uint32_t last) { return c >= first && c <= last; }

}  // namespace

FontError FontError::duplicate_id(GlyphId id) {
    FontError e(FontErrorKind::DuplicateId);
    e.id = id;
    return e;
}
FontError FontError::unknown_glyph(GlyphId id) {
    FontError e(FontErrorKind::UnknownGlyph);
    e.id = id;
    return e;
}
FontError FontError::unusable_character(char32_t c) {
    FontError e(FontErrorKind::UnusableCharacter);
    e.character = c;
    return e;
}
FontError FontError::character_taken(char32_t c) {
    FontError e(FontErrorKind::CharacterTaken);
    e.character = c;
    return e;
}

// The value travels in the id field, so for this kind id does not name a glyph.
FontError FontError::edit_refused(std::uint8_t refusal, std::uint32_t value) {
    FontError e(FontErrorKind::EditRefused);
    e.refusal = refusal;
    e.id = value;
    return e;
}

// Unknown glyph 7 gives "UnknownGlyph(7)", and a taken letter A gives "CharacterTaken(U+0041)",
// padded to at least four hex digits. An edit refusal shows the refusal byte, then its value.
std::string font_error_debug(const FontError& error) {
    std::string out(kind_name(error.kind));
    switch (error.kind) {
        case FontErrorKind::DuplicateId:
        case FontErrorKind::UnknownGlyph:
            out += std::format("({})", error.id);
            break;
        case FontErrorKind::UnusableCharacter:
        case FontErrorKind::CharacterTaken:
            out += std::format("(U+{:04X})", static_cast<std::uint32_t>(error.character));
            break;
        case FontErrorKind::EditRefused:
            out += std::format("({}, {})", error.refusal, error.id);
            break;
        default:
            break;
    }
    return out;
}

std::expected<FontHandle, FontError> new_font(std::uint32_t cell_width, std::uint32_t cell_height) {
    if (!valid_cell_side(cell_width) || !valid_cell_side(cell_height)) {
        return std::unexpected(FontErrorKind::BadCellSize);
    }
    Font font;
    font.cell_width = cell_width;
    font.cell_height = cell_height;
    return FontHandle(std::move(font));
}

// Every check runs before make_private, so a refused call neither copies nor changes the font. The
// order also decides which error is given when several apply: size, then id, then the glyph limit.
std::expected<void, FontError> insert_font_glyph(FontHandle& font, GlyphId id,
                                                 std::optional<char32_t> character, Bitmap bitmap) {
    if (!font) text::fail();
    const Font& current = *font;
    const std::size_t cell_bytes =
        static_cast<std::size_t>(current.cell_width) * current.cell_height;
    if (bitmap.size() != cell_bytes) return std::unexpected(FontErrorKind::BadBitmapSize);
    if (current.ids.contains(id)) return std::unexpected(FontError::duplicate_id(id));
    if (current.glyphs.size() >= max_font_glyphs) {
        return std::unexpected(FontErrorKind::TooManyGlyphs);
    }
    Font& mine = font.make_private();
    // The size before the push is the index the new glyph is about to get, so this line has to
    // come before push_back.
    mine.ids.emplace(id, mine.glyphs.size());
    // try_emplace leaves an existing entry alone: a second glyph for the same character still
    // records that character, but lookups by character keep giving the first one.
    if (character) mine.characters.try_emplace(*character, id);
    mine.glyphs.push_back(Glyph{SharedBitmap(std::move(bitmap)), id, character});
    return {};
}

// The id comes from the font as it stands before the insertion, so two calls in a row on an empty
// font give 0 and then 1. An insertion error is passed on as it is, and the id is then not used
// up.
std::expected<GlyphId, FontError> prepare_glyph(FontHandle& font, std::optional<char32_t> character,
                                                Bitmap bitmap) {
    if (!font) text::fail();
    const std::optional<GlyphId> id = next_glyph_id(*font);
    if (!id) return std::unexpected(FontErrorKind::IdExhausted);
    if (auto inserted = insert_font_glyph(font, *id, character, std::move(bitmap)); !inserted) {
        return std::unexpected(inserted.error());
    }
    return *id;
}

std::optional<std::size_t> glyph_index(const Font& font, GlyphId id) {
    const auto found = font.ids.find(id);
    if (found == font.ids.end()) return std::nullopt;
    // An index past the list means the map and the vector no longer agree; stopping here avoids a
    // read outside the vector.
    if (found->second >= font.glyphs.size()) text::fail();
    return found->second;
}

bool has_glyph(const Font& font, GlyphId id) { return font.ids.contains(id); }

// The pointer leads into the font's glyph vector, so it must not be kept across an insertion,
// which may move the glyphs. Null means the id is absent.
const Glyph* find_glyph(const Font& font, GlyphId id) {
    const std::optional<std::size_t> index = glyph_index(font, id);
    return index ? &font.glyphs[*index] : nullptr;
}

std::optional<GlyphId> glyph_of_character(const Font& font, char32_t c) {
    const auto found = font.characters.find(c);
    if (found == font.characters.end()) return std::nullopt;
    return found->second;
}

std::optional<std::span<std::uint8_t>> glyph_bitmap_mut(FontHandle& font, GlyphId id) {
    if (!font) text::fail();
    const std::optional<std::size_t> index = glyph_index(*font, id);
    if (!index) return std::nullopt;
    // Two levels are shared, so both are made private: first the font, then this one bitmap. The
    // index found before the copy still fits, since a copied font keeps its glyph order.
    Bitmap& bytes = font.make_private().glyphs[*index].bitmap.make_private();
    return std::span<std::uint8_t>(bytes);
}

Bitmap glyph_bitmap_scaled(const Font& font, GlyphId id, std::uint32_t width,
                           std::uint32_t height) {
    const Glyph* glyph = find_glyph(font, id);
    // At the font's own size the bitmap is returned as it is, with no resampling.
    if (glyph && width == font.cell_width && height == font.cell_height) {
        return *glyph->bitmap;
    }
    Bitmap out(static_cast<std::size_t>(width) * height, 0);
    if (!glyph) return out;
    const Bitmap& source = *glyph->bitmap;
    // 64-bit products: the same pixels as 32-bit ones wherever those do not wrap.
    std::size_t at = 0;
    for (std::uint64_t y = 0; y < height; ++y) {
        // Rounds down to the source row. Going from 8 rows to 16, rows 4 and 5 both read row 2;
        // going from 16 to 8, row 3 reads row 6 and the odd rows are skipped.
        const std::uint64_t sy = y * font.cell_height / height;
        for (std::uint64_t x = 0; x < width; ++x, ++at) {
            const std::uint64_t sx = x * font.cell_width / width;
            if (sx < font.cell_width && sy < font.cell_height) {
                out[at] = source[sy * font.cell_width + sx];
            }
        }
    }
    return out;
}

bool font_eq(const Font& a, const Font& b) {
    if (a.cell_width != b.cell_width || a.cell_height != b.cell_height) return false;
    if (a.glyphs.size() != b.glyphs.size()) return false;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
        const Glyph& ga = a.glyphs[i];
        const Glyph& gb = b.glyphs[i];
        if (ga.id != gb.id || ga.character != gb.character) return false;
        // Bitmaps shared by both fonts are equal without looking at their bytes, which makes
        // comparing a font with its lightly edited copy cheap.
        if (!ga.bitmap.shares_with(gb.bitmap) && *ga.bitmap != *gb.bitmap) return false;
    }
    return a.ids == b.ids && a.characters == b.characters;
}

// Rejects the control codes below 0x20 and from 0x7F to 0x9F, then the table's ranges. A plain
// space, 0x20, passes.
bool is_visible_char(std::uint32_t code_point) {
    if (code_point < 0x20) return false;
    if (code_point >= 0x7F && code_point <= 0x9F) return false;
    return !in_invisible_range(code_point);
}

// The first matching test wins, so the order of the tests is part of the result. The broad
// punctuation ranges come late because they overlap earlier sets: '+' and '<' have already left as
// Math by then.
GlyphCategory glyph_category(std::optional<char32_t> character) {
    if (!character) return GlyphCategory::NoCharacter;
    const char32_t c = *character;
    if (in(c, 0x2500, 0x257F)) return GlyphCategory::Lines;
    if (in(c, 0x2580, 0x259F)) return GlyphCategory::Blocks;
    if (in(c, 0x25A0, 0x25FF)) return GlyphCategory::Geometric;
    if (in(c, 0x2800, 0x28FF)) return GlyphCategory::Braille;
    if (in(c, 0x2900, 0x297F) || in(c, 0x2190, 0x21FF) || in(c, 0x27F0, 0x27FF)) {
        return GlyphCategory::Arrows;
    }
    constexpr std::array<char32_t, 11> maths{U'+', U'<',   U'=',   U'>',   U'^',  U'|',
                                             U'~', 0x00AC, 0x00B1, 0x00D7, 0x00F7};
    if (in(c, 0x2200, 0x22FF) || std::ranges::find(maths, c) != maths.end()) {
        return GlyphCategory::Math;
    }
    // Up to 0x00B1 just the ASCII digits count here; is_number decides from 0x00B2 on. Digits are
    // tested before letters, so a character that passes both tests is a digit.
    if (in(c, U'0', U'9') || (c > 0x00B1 && text::is_number(c))) return GlyphCategory::Digits;
    if (in(c, U'A', U'Z') || in(c, U'a', U'z') ||
        (c >= 0x00AA && text::is_alphabetic(c))) {
        return GlyphCategory::Letters;
    }
    // The range 0x00A1 to 0x00BF also holds characters that the number and letter tests may
    // accept, so it must follow them.
    if (in(c, 0x00A1, 0x00BF) || in(c, 0x2000, 0x206F)) return GlyphCategory::Punctuation;
    if (in(c, 0x21, 0x2F) || in(c, 0x3A, 0x40) || in(c, 0x5B, 0x60) || in(c, 0x7B, 0x7E)) {
        return GlyphCategory::Punctuation;
    }
    // A plain space ends here, since the ASCII punctuation ranges start at 0x21.
    return GlyphCategory::Other;
}

std::vector<GlyphGroup> glyphs_by_category(const Font& font) {
    std::vector<GlyphGroup> groups;
    for (const Glyph& glyph : font.glyphs) {
        const GlyphCategory category = glyph_category(glyph.character);
        auto group = std::ranges::find(groups, category, &GlyphGroup::category);
        if (group == groups.end()) {
            groups.push_back(GlyphGroup{category, {}});
            group = std::prev(groups.end());
        }
        group->glyphs.push_back(glyph.id);
    }
    // Groups were made in the order their categories first appeared; this puts them in the order
    // of the enum's values. The ids inside each group are not touched.
    std::ranges::stable_sort(groups, {}, &GlyphGroup::category);
    return groups;
}

// Keeps the order of the list, and an id listed twice comes out twice.
std::vector<GlyphId> recent_glyphs(const Font& font, std::span<const GlyphId> recent) {
    std::vector<GlyphId> out;
    for (GlyphId id : recent) {
        if (has_glyph(font, id)) out.push_back(id);
    }
    return out;
}

Ramp ramp_glyphs(const Font& font, std::string_view text) {
    Ramp ramp;
    std::vector<char32_t> seen;
    // The loop has no step of its own: decoding moves at past the character it read.
    for (std::size_t at = 0; at < text.size() && seen.size() < ramp_character_limit;) {
        const char32_t c = text::decode_utf8_or_replacement(text, at);
        const bool repeated = std::ranges::find(seen, c) != seen.end();
        // Repeats are stored too, so they use up the limit: "aab" counts as three characters but
        // gives at most two entries.
        seen.push_back(c);
        if (repeated) continue;
        if (const std::optional<GlyphId> id = glyph_of_character(font, c)) {
            const Glyph* glyph = find_glyph(font, *id);
            ramp.entries.push_back(RampEntry{c, *id, glyph ? ink_of(*glyph->bitmap) : 0});
        } else {
            ramp.missing.push_back(c);
        }
    }
    // Stable, so characters of equal ink keep their text order: inks 9, 4, 9 for a, b, c give b,
    // a, c.
    std::ranges::stable_sort(ramp.entries, {}, &RampEntry::ink);
    return ramp;
}

}  // namespace quillmere::core
