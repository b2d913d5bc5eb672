/*
 * Turns the conversion settings and the remembered filter values into lines of text and reads them
 * back, one line at a time. The writers append whole lines to a string the caller owns; the
 * readers get a key and a value already split, and change a record that already holds defaults or
 * earlier lines. Bad text is never reported: a conversion setting keeps the value it had, while a
 * filter parameter takes a fallback so that the list keeps its length. The number parsers near the
 * middle serve both halves, and they report overflow as no value instead of wrapping.
 */
#include "quillmere_app/shell/preferences/convert.hpp"

#include <format>
#include <limits>

#include "quillmere_app/shell/preferences/store.hpp"

namespace quillmere::app {
namespace {

// Changes the field only for a value inside the range; a missing or outside value leaves it alone,
// so brightness "150" keeps the earlier brightness. The bounds must fit in T, because the cast
// does not check.
template <class T>
void set_if_in(T& field, std::optional<std::int64_t> value, std::int64_t min, std::int64_t max) {
    if (value && *value >= min && *value <= max) field = static_cast<T>(*value);
}

std::optional<bool> zero_or_one(std::string_view value) {
    if (value == "1") return true;
    if (value == "0") return false;
    return std::nullopt;
}

// Brings an unsigned number into the signed type that set_if_in takes. A minus sign is refused by
// the parser, and a number above the signed maximum gives none instead of turning negative.
std::optional<std::int64_t> unsigned_as_signed(std::string_view value) {
    auto n = parse_decimal_u64(value);
    if (!n || *n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(*n);
}

// A glyph value: a lone "-", or hexadecimal digits (optional plus sign)
// naming a scalar value.
std::optional<FilterGlyph> parse_glyph_piece(std::string_view piece) {
    // A glyph value without a character is a real value, not an error, and filter_value_text
    // writes it back as the same "-".
    if (piece == "-") return FilterGlyph{};
    // Only the first token is taken below, so without this test "41 42" would pass as 41.
    if (piece.empty() || piece.find(' ') != std::string_view::npos) return std::nullopt;
    PrefTokens tokens(piece);
    auto c = tokens.next();
    if (!c || tokens.failed()) return std::nullopt;
    return FilterGlyph{*c};
}

// Splits at runs of blanks, tabs and line ends, and yields no empty pieces: " 3  7 " gives "3" and
// "7". The pieces are views into value and must not outlive its text.
std::vector<std::string_view> split_white(std::string_view value) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    auto is_white = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    while (i < value.size()) {
        while (i < value.size() && is_white(value[i])) ++i;
        const std::size_t start = i;
        while (i < value.size() && !is_white(value[i])) ++i;
        if (i > start) pieces.push_back(value.substr(start, i - start));
    }
    return pieces;
}

// The value for a parameter whose piece is missing or cannot be read. Numbers and choices have a
// default in the descriptor; a colour falls back to index 0 and a glyph to no character.
FilterValue filter_fallback(const core::ParamDescriptor& d) {
    switch (d.kind) {
    case core::ParamKind::Integer: return std::int32_t{d.default_value};
    case core::ParamKind::Color: return FilterColour{0};
    case core::ParamKind::Glyph: return FilterGlyph{};
    case core::ParamKind::Choice: return FilterChoice{d.default_option};
    }
    return std::int32_t{0};
}

// Reads one piece according to the kind of its parameter. None means the text itself is unusable,
// and read_filter_setting then uses filter_fallback; a number that does parse is passed through
// core::check_effect_param for integers and choices, and what that returns is kept.
std::optional<FilterValue> read_filter_piece(const core::ParamDescriptor& d, std::string_view piece) {
    switch (d.kind) {
    case core::ParamKind::Integer: {
        auto n = parse_decimal_i64(piece);
        // Checked before the cast to 32 bits, which would otherwise turn a huge number into an
        // unrelated small one.
        if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        const auto checked = core::check_effect_param(d, core::ParamValue(static_cast<std::int32_t>(*n)));
        return std::get<std::int32_t>(checked);
    }
    case core::ParamKind::Color: {
        auto n = parse_decimal_u64(piece);
        if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return FilterColour{static_cast<std::uint32_t>(*n)};
    }
    case core::ParamKind::Glyph: {
        auto g = parse_glyph_piece(piece);
        if (!g) return std::nullopt;
        return *g;
    }
    case core::ParamKind::Choice: {
        auto n = parse_decimal_u64(piece);
        // The option is a single byte, so 256 would become option 0 if it reached the cast.
        if (!n || *n > 255) return std::nullopt;
        const auto checked =
            core::check_effect_param(d, core::ParamValue(core::ChoiceParam{static_cast<std::uint8_t>(*n)}));
        return FilterChoice{std::get<core::ChoiceParam>(checked).option};
    }
    }
    return std::nullopt;
}

// The opposite of read_filter_piece. None of these forms contains white space, which matters
// because split_white later takes the line apart at white space.
std::string filter_value_text(const FilterValue& value) {
    struct Writer {
        std::string operator()(std::int32_t n) const { return std::to_string(n); }
        std::string operator()(const FilterColour& c) const { return std::to_string(c.index); }
        std::string operator()(const FilterGlyph& g) const {
            return g.character ? std::format("{:x}", static_cast<std::uint32_t>(*g.character)) : "-";
        }
        std::string operator()(const FilterChoice& c) const { return std::to_string(c.option); }
        std::string operator()(bool b) const { return b ? "1" : "0"; }
    };
    return std::visit(Writer{}, value);
}

}  // namespace

// Needs at least one digit, and every character after the single optional sign must be a digit, so
// "", "-", "+-5" and "5 " all give none.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate toward minus so that the smallest value fits.
    std::int64_t value = 0;
    // "42" goes to -4, then -42, and is turned round at the end.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before it can happen, as signed overflow is undefined. With
        // -922337203685477580 so far, a digit 8 gives a limit of -922337203685477580 and passes,
        // reaching the smallest value exactly; a digit 9 gives -922337203685477579, and the number
        // is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The smallest value has no positive counterpart, so 9223372036854775808 without a minus is
    // refused instead of overflowing in the negation.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The limit depends on the digit to come. After 1844674407370955161 a 5 is allowed and
        // gives the largest value, while a 6 lowers the limit to 1844674407370955160 and is
        // refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// U+2588 followed by a blank becomes "2588 20", so characters that would break a line or a list
// can be stored. An empty list gives empty text, which is why the callers treat empty lists
// separately.
std::string format_codepoints(const std::vector<char32_t>& characters) {
    std::string out;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i) out += ' ';
        out += std::format("{:x}", static_cast<std::uint32_t>(characters[i]));
    }
    return out;
}

std::optional<std::vector<char32_t>> parse_codepoints(std::string_view value) {
    std::vector<char32_t> out;
    PrefTokens tokens(value);
    while (auto c = tokens.next()) out.push_back(*c);
    // The loop stops both at the end of the list and at a bad piece. Only this question tells them
    // apart; without it a damaged list would come back shortened.
    if (tokens.failed()) return std::nullopt;
    return out;
}

// The prefix is added here and taken off in read_convert_setting, so both sides name their keys
// without it.
void write_convert_line(std::string& out, std::string_view key, std::string_view value) {
    out += std::format("convert-{} {}\n", key, value);
}

void write_convert_settings(const ConvertPreferences& c, std::string& out) {
    static constexpr std::string_view methods[] = {"shape", "density", "edges", "blocks"};
    // The position in this list is the stored method number, and read_convert_setting has a list
    // of its own that must keep the same order. A number outside it is written as "shape".
    write_convert_line(out, "method", methods[c.method < 4 ? c.method : 0]);
    write_convert_line(out, "edge-threshold", std::to_string(c.edge_threshold));
    write_convert_line(out, "brightness", std::to_string(c.brightness));
    write_convert_line(out, "contrast", std::to_string(c.contrast));
    write_convert_line(out, "gamma", std::to_string(c.gamma));
    write_convert_line(out, "sharpen", std::to_string(c.sharpen));
    write_convert_line(out, "texture", std::to_string(c.texture));
    write_convert_line(out, "colours", c.image_colours ? "image" : "drawing");
    // One line carries either the image colour count or the remembered one. With image_colours 24
    // and count 16 it says 24, and both are 24 after reading.
    write_convert_line(out, "count", std::to_string(c.image_colours ? *c.image_colours : c.count));
    write_convert_line(out, "dither", std::to_string(c.dither));
    write_convert_line(out, "variants", std::to_string(c.variants));
    write_convert_line(out, "seed", std::to_string(c.seed));
    write_convert_line(out, "lock-method", c.lock_method ? "1" : "0");
    write_convert_line(out, "lock-image", c.lock_image ? "1" : "0");
    write_convert_line(out, "lock-colours", c.lock_colours ? "1" : "0");
    write_convert_line(out, "lock-dither", c.lock_dither ? "1" : "0");
    // Empty lists get no line, and reading into a fresh record leaves them empty.
    if (!c.banned.empty()) write_convert_line(out, "banned", format_codepoints(c.banned));
    if (!c.favourite.empty()) write_convert_line(out, "favourite", format_codepoints(c.favourite));
    // An empty ramp (no glyph may be used) is "-", so that it does not read back as no ramp.
    if (c.ramp) write_convert_line(out, "ramp", c.ramp->empty() ? "-" : format_codepoints(*c.ramp));
}

// Handles a single line, so when a key comes twice the last usable value stays. Unknown keys are
// ignored.
void read_convert_setting(ConvertPreferences& c, std::string_view key, std::string_view value) {
    if (!key.starts_with("convert-")) return;
    // Eight is the length of "convert-".
    key.remove_prefix(8);
    if (key == "method") {
        static constexpr std::string_view methods[] = {"shape", "density", "edges", "blocks"};
        for (std::uint8_t i = 0; i < 4; ++i)
            if (value == methods[i]) c.method = i;
    } else if (key == "edge-threshold") {
        set_if_in(c.edge_threshold, unsigned_as_signed(value), 0, 100);
    } else if (key == "brightness") {
        set_if_in(c.brightness, parse_decimal_i64(value), -100, 100);
    } else if (key == "contrast") {
        set_if_in(c.contrast, parse_decimal_i64(value), -100, 100);
    } else if (key == "gamma") {
        set_if_in(c.gamma, unsigned_as_signed(value), 2, 50);
    } else if (key == "sharpen") {
        set_if_in(c.sharpen, unsigned_as_signed(value), 0, 100);
    } else if (key == "texture") {
        set_if_in(c.texture, unsigned_as_signed(value), 0, 100);
    } else if (key == "colours") {
        // The count known so far is used, and a later "count" line corrects it. The two lines may
        // come in either order: "count 24" before "colours image" also ends with 24 in both
        // fields.
        if (value == "image") c.image_colours = c.count;
        else if (value == "drawing") c.image_colours.reset();
    } else if (key == "count") {
        // Zero marks a refused value, which works because accepted counts begin at 2. For "65" it
        // stays 0 and neither field changes.
        std::uint8_t count = 0;
        set_if_in(count, unsigned_as_signed(value), 2, 64);
        if (count == 0) return;
        c.count = count;
        // Only an image count already in use follows the new number; setting it regardless would
        // switch a record from the drawing's palette to image colours.
        if (c.image_colours) c.image_colours = count;
    } else if (key == "dither") {
        set_if_in(c.dither, unsigned_as_signed(value), 0, 100);
    } else if (key == "variants") {
        set_if_in(c.variants, unsigned_as_signed(value), 0, 100);
    } else if (key == "seed") {
        set_if_in(c.seed, unsigned_as_signed(value), 0, std::numeric_limits<std::uint32_t>::max());
    } else if (key == "lock-method" || key == "lock-image" || key == "lock-colours" || key == "lock-dither") {
        auto flag = zero_or_one(value);
        if (!flag) return;
        if (key == "lock-method") c.lock_method = *flag;
        else if (key == "lock-image") c.lock_image = *flag;
        else if (key == "lock-colours") c.lock_colours = *flag;
        else c.lock_dither = *flag;
    } else if (key == "banned") {
        if (auto list = parse_codepoints(value)) c.banned = std::move(*list);
    } else if (key == "favourite") {
        if (auto list = parse_codepoints(value)) c.favourite = std::move(*list);
    } else if (key == "ramp") {
        // The lone "-" must be caught before the list is parsed. It means a ramp that exists but
        // is empty, which differs from having no ramp at all.
        if (value == "-") c.ramp = std::vector<char32_t>{};
        else if (auto list = parse_codepoints(value)) c.ramp = std::move(*list);
    }
}

// The outer loop runs over the known kinds, so the lines come out in that order whatever the order
// of the list, and equal settings listed differently give the same text.
void write_filter_settings(const std::vector<FilterSetting>& filters, std::string& out) {
    for (const core::EffectKindInfo& info : core::effect_kinds()) {
        for (const FilterSetting& setting : filters) {
            if (setting.kind != info.kind) continue;
            std::string values;
            for (std::size_t i = 0; i < setting.values.size(); ++i) {
                if (i) values += ' ';
                values += filter_value_text(setting.values[i]);
            }
            out += std::format("{}{} {}\n", "filter-", info.name, values);
            break;  // only the first of a kind
        }
    }
}

// Reads by position: a name that is no known kind drops the line, missing or bad pieces take their
// fallback, and surplus pieces are ignored. With three integer parameters and "10 x", the first is
// read and the other two fall back.
void read_filter_setting(std::vector<FilterSetting>& filters, std::string_view key, std::string_view value) {
    if (!key.starts_with("filter-")) return;
    const auto kind = core::effect_kind_from_name(key.substr(7));
    if (!kind) return;
    const auto pieces = split_white(value);
    FilterSetting setting{*kind, {}};
    const auto params = core::effect_params(*kind);
    for (std::size_t i = 0; i < params.size(); ++i) {
        std::optional<FilterValue> read;
        if (i < pieces.size()) read = read_filter_piece(params[i], pieces[i]);
        // A value is added on every pass, good or not, so that values[i] belongs to params[i].
        setting.values.push_back(read ? *read : filter_fallback(params[i]));
    }
    // A second line for the same kind replaces the first one's values in place, so reading does
    // not add duplicates to the list.
    for (FilterSetting& existing : filters) {
        if (existing.kind == *kind) {
            existing.values = std::move(setting.values);
            return;
        }
    }
    filters.push_back(std::move(setting));
}

// The result can be shorter than the input, so positions in the two lists need not agree. A
// character given twice yields its glyph twice.
std::vector<core::GlyphId> glyph_ids_of_chars(const core::Font& font, const std::vector<char32_t>& characters) {
    std::vector<core::GlyphId> out;
    for (char32_t c : characters) {
        const auto found = font.characters.find(c);
        if (found != font.characters.end()) out.push_back(found->second);
    }
    return out;
}

}  // namespace quillmere::app
