#pragma once
// The conversion workshop's settings and the filters' last values as the
// preferences file keeps them: glyphs as characters, so that they survive a
// change of font. Lines beginning "convert-" and "filter-".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/font.hpp"

namespace quillmere::app {

struct ConvertPreferences {
    std::vector<char32_t> banned;
    std::vector<char32_t> favourite;
    std::optional<std::vector<char32_t>> ramp;
    std::uint32_t seed = 0;
    std::int8_t brightness = 0;   // -100..100
    std::int8_t contrast = 0;     // -100..100
    std::uint8_t gamma = 10;      // 2..50
    std::uint8_t sharpen = 0;     // 0..100
    std::uint8_t texture = 50;    // 0..100
    std::uint8_t dither = 0;      // 0..100
    std::uint8_t variants = 0;    // 0..100
    std::uint8_t edge_threshold = 30;
    std::uint8_t method = 0;      // shape, density, edges, blocks
    std::optional<std::uint8_t> image_colours = 16;  // none: the drawing's palette
    std::uint8_t count = 16;      // remembered image colour count, 2..64
    bool lock_method = false;
    bool lock_image = false;
    bool lock_colours = false;
    bool lock_dither = false;
    friend bool operator==(const ConvertPreferences&, const ConvertPreferences&) = default;
};

// One parameter value of a remembered filter.
struct FilterColour {
    std::uint32_t index = 0;
    friend bool operator==(const FilterColour&, const FilterColour&) = default;
};
struct FilterGlyph {
    std::optional<char32_t> character;
    friend bool operator==(const FilterGlyph&, const FilterGlyph&) = default;
};
struct FilterChoice {
    std::uint8_t option = 0;
    friend bool operator==(const FilterChoice&, const FilterChoice&) = default;
};
using FilterValue = std::variant<std::int32_t, FilterColour, FilterGlyph, FilterChoice, bool>;

struct FilterSetting {
    core::EffectKind kind = core::EffectKind::Hue;
    std::vector<FilterValue> values;  // one per parameter of the kind
    friend bool operator==(const FilterSetting&, const FilterSetting&) = default;
};

// Lower-case hexadecimal code points separated by single blanks.
std::string format_codepoints(const std::vector<char32_t>& characters);
// The whole list, or none for any bad or empty piece.
std::optional<std::vector<char32_t>> parse_codepoints(std::string_view value);

void write_convert_line(std::string& out, std::string_view key, std::string_view value);
void write_convert_settings(const ConvertPreferences& convert, std::string& out);
// One "convert-" line; other keys change nothing.
void read_convert_setting(ConvertPreferences& convert, std::string_view key, std::string_view value);

void write_filter_settings(const std::vector<FilterSetting>& filters, std::string& out);
// One "filter-" line.
void read_filter_setting(std::vector<FilterSetting>& filters, std::string_view key, std::string_view value);

// The font's glyphs for the characters, in order, leaving out those it lacks.
std::vector<core::GlyphId> glyph_ids_of_chars(const core::Font& font, const std::vector<char32_t>& characters);

// The usual text forms of integers: an optional sign (minus only when
// signed), then digits only, within the type.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

}  // namespace quillmere::app
