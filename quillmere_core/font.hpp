#pragma once
// The drawing's bitmap font: glyphs of one cell size, one byte per pixel,
// each named by a GlyphId that cells store and optionally tied to one
// character. A font is shared by handle and copied before it changes; a copy
// shares the glyph bitmaps until one of them is written.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/shared.hpp"

namespace quillmere::core {

// Names a glyph within its font; not an index, it stays put as glyphs are added.
using GlyphId = std::uint32_t;

inline constexpr std::uint32_t max_font_cell_side = 64;
inline constexpr std::size_t max_font_glyphs = 65'536;

// Row-major, top row first, one byte per pixel; any byte but 0 is ink.
using Bitmap = std::vector<std::uint8_t>;
using SharedBitmap = Shared<Bitmap>;

struct Glyph {
    SharedBitmap bitmap;  // cell_width x cell_height bytes
    GlyphId id = 0;
    std::optional<char32_t> character;  // none for a symbol of the user's own
};

struct Font {
    std::vector<Glyph> glyphs;               // insertion order: the order of every walk
    std::map<GlyphId, std::size_t> ids;      // id -> index into glyphs
    std::map<char32_t, GlyphId> characters;  // character -> first glyph inserted with it
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
};

using FontHandle = Shared<Font>;

enum class FontErrorKind : std::uint8_t {
    BadCellSize,
    BadBitmapSize,
    DuplicateId,   // id
    UnknownGlyph,  // id
    IdExhausted,
    TooManyGlyphs,
    UnusableCharacter,  // character
    CharacterTaken,     // character
    EditRefused,        // refusal (an OpErrorKind byte), id: its value
};

struct FontError {
    FontErrorKind kind = FontErrorKind::BadCellSize;
    GlyphId id = 0;          // DuplicateId, UnknownGlyph
    char32_t character = 0;  // UnusableCharacter, CharacterTaken
    std::uint8_t refusal = 0;  // EditRefused: why the drawing refused the edit's Op

    FontError(FontErrorKind k) : kind(k) {}  // NOLINT: implicit for the plain kinds
    static FontError duplicate_id(GlyphId id);
    static FontError unknown_glyph(GlyphId id);
    static FontError unusable_character(char32_t c);
    static FontError character_taken(char32_t c);
    // The drawing refused the Op of a font edit (kind and value of its OpError).
    static FontError edit_refused(std::uint8_t refusal, std::uint32_t value);
    friend bool operator==(const FontError&, const FontError&) = default;
};

// The kind's name, then the payload in parentheses for the kinds that carry one.
std::string font_error_debug(const FontError& error);

enum class GlyphCategory : std::uint8_t {
    Letters = 0,
    Digits = 1,
    Punctuation = 2,
    Math = 3,
    Arrows = 4,
    Lines = 5,
    Blocks = 6,
    Geometric = 7,
    Braille = 8,
    Other = 9,
    NoCharacter = 10,
};

struct GlyphGroup {
    GlyphCategory category = GlyphCategory::Other;
    std::vector<GlyphId> glyphs;  // in font order
    friend bool operator==(const GlyphGroup&, const GlyphGroup&) = default;
};

struct RampEntry {
    char32_t character = 0;
    GlyphId glyph = 0;
    std::uint32_t ink = 0;  // sum of the glyph's pixel bytes
    friend bool operator==(const RampEntry&, const RampEntry&) = default;
};

struct Ramp {
    std::vector<RampEntry> entries;  // lightest first
    std::vector<char32_t> missing;   // characters the font lacks, in text order
};

// An empty font, or BadCellSize when a side is outside 1..64.
std::expected<FontHandle, FontError> new_font(std::uint32_t cell_width, std::uint32_t cell_height);

// Appends a glyph. On a refusal the font is untouched and the bitmap dropped.
std::expected<void, FontError> insert_font_glyph(FontHandle& font, GlyphId id,
                                                 std::optional<char32_t> character, Bitmap bitmap);

// Inserts a glyph under the next free identifier and gives that identifier.
std::expected<GlyphId, FontError> prepare_glyph(FontHandle& font, std::optional<char32_t> character,
                                                Bitmap bitmap);

// The glyph's position in the font's list, or none.
std::optional<std::size_t> glyph_index(const Font& font, GlyphId id);
bool has_glyph(const Font& font, GlyphId id);
const Glyph* find_glyph(const Font& font, GlyphId id);
std::optional<GlyphId> glyph_of_character(const Font& font, char32_t c);

// The glyph's bitmap for writing, after the font and that bitmap are made
// private. None (and nothing copied) when the id is absent. The bytes stay
// valid until the handle changes again.
std::optional<std::span<std::uint8_t>> glyph_bitmap_mut(FontHandle& font, GlyphId id);

// The bitmap resampled to width x height by nearest neighbour from the
// top-left; blank for an id the font lacks.
Bitmap glyph_bitmap_scaled(const Font& font, GlyphId id, std::uint32_t width, std::uint32_t height);

// Same cell size, glyphs in the same order with the same ids, characters and
// pixels, and the same maps.
bool font_eq(const Font& a, const Font& b);

// Whether the character can stand in a cell as printable text.
bool is_visible_char(std::uint32_t code_point);

GlyphCategory glyph_category(std::optional<char32_t> character);

// One group per category present, categories ascending, ids in font order.
std::vector<GlyphGroup> glyphs_by_category(const Font& font);

// The ids of the recent list (most recent first) that the font still has.
std::vector<GlyphId> recent_glyphs(const Font& font, std::span<const GlyphId> recent);

// The first 64 characters of a UTF-8 text, each once, ordered by ink.
Ramp ramp_glyphs(const Font& font, std::string_view text);

}  // namespace quillmere::core
