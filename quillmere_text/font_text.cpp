/*
 * Turns a FontText into its wording in the asked language. font_text takes the kind's row from
 * that language's table and checks that the data belongs to the kind; fixed texts return the row
 * unchanged, while the others go through Format, which turns each field into text and fills the
 * placeholders. Format carries the language as well as the row, because counted nouns, digit
 * grouping and one plural pattern are chosen by language outside the table.
 */
#include "quillmere_text/font_text.hpp"

#include <format>
#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

// Rows follow the order of QUILLMERE_FONT_TEXTS and are looked up by kind, so the enum has to keep
// that same order.
const std::array<std::string_view, font_text_count> font_texts_en{ QUILLMERE_FONT_TEXTS(QUILLMERE_TEXT_ENGLISH) };

const std::array<std::string_view, font_text_count> font_texts_fr{ QUILLMERE_FONT_TEXTS(QUILLMERE_TEXT_FRENCH) };

const FontLacksNouns font_lacks_nouns_en{.character = "character", .cell = "cell"};
const FontLacksNouns font_lacks_nouns_fr{.character = "caractère", .cell = "case"};

const std::string_view category_glyphs_other_en = "{0}: {1} glyphs";
// French typography sets a space before the colon, unlike the English pattern.
const std::string_view category_glyphs_other_fr = "{0} : {1} glyphes";

namespace {

using namespace font_text_data;

std::string number(std::uint64_t n) { return std::to_string(n); }

// language must be the one that row was taken from, or a text would mix the two languages.
struct Format {
    std::string_view row;
    Language language;

    std::string operator()(const FontLacks& d) const {
        const FontLacksNouns& nouns = in_language(language, font_lacks_nouns_en, font_lacks_nouns_fr);
        auto phrase = in_language(language, count_phrase_en, count_phrase_fr);
        // The row receives two finished phrases, {0} for the characters and {1} for the cells,
        // each already joining its count and noun.
        return fill_pattern(row, {phrase(d.characters, nouns.character), phrase(d.cells, nouns.cell)});
    }
    std::string operator()(const ConversionStartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const PixelSize& d) const { return fill_pattern(row, {number(d.pixels)}); }
    std::string operator()(const PixelSizeDecimal& d) const {
        // Always two decimals, so 12.5 becomes 12.50. Without the L option std::format ignores the
        // locale, and the separator is a point in French too.
        return fill_pattern(row, {std::format("{:.2f}", d.pixels)});
    }
    std::string operator()(const ReadStartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const SizeAndCount& d) const {
        // Only the count is grouped by language; width and height stay plain digits.
        const std::string count = language == Language::French ? group_digits_fr(d.count) : group_digits_en(d.count);
        return fill_pattern(row, {number(d.width), number(d.height), count});
    }
    std::string operator()(const From& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const DeleteFontQuestion& d) const { return fill_pattern(row, {d.font}); }
    std::string operator()(const LibraryReadFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const NoGlyphForCharacter& d) const { return fill_pattern(row, {utf8_of(d.character)}); }
    std::string operator()(const GlyphNamed& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const FontSummary& d) const {
        return fill_pattern(row, {d.font, number(d.count), number(d.width), number(d.height)});
    }
    std::string operator()(const CategoryGlyphCount& d) const {
        // The singular row takes the name alone. Any other count, 0 included, uses the other
        // pattern: "Arrows" with 0 gives "Arrows: 0 glyphs" in English.
        if (d.glyphs == 1) return fill_pattern(row, {d.name});
        const std::string_view other = in_language(language, category_glyphs_other_en, category_glyphs_other_fr);
        return fill_pattern(other, {d.name, number(d.glyphs)});
    }
    std::string operator()(const CharacterCode& d) const {
        // At least four uppercase hex digits: the letter A gives 0041, while a code point above
        // FFFF keeps all its digits, as in 1F600.
        return fill_pattern(row, {utf8_of(d.character), std::format("{:04X}", static_cast<std::uint32_t>(d.character))});
    }
    // English has no singular here ("1 uses"); French counts from 2.
    std::string operator()(const Uses& d) const { return fill_pattern(row, {number(d.count), french_plural(d.count)}); }
    std::string operator()(const Utf8Incomplete& d) const { return fill_pattern(row, {number(d.at)}); }
    std::string operator()(const Utf8Invalid& d) const {
        // The plural follows the length, not the position: a length of 1 passes an empty third
        // argument, a length of 3 passes "s".
        return fill_pattern(row, {number(d.length), number(d.at), french_plural(d.length)});
    }
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText font_text(const FontText& id, Language language) {
    const auto& rows = in_language(language, font_texts_en, font_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // The row comes from kind but Format's overload from the type in data, so the two must agree
    // before the visit; this also keeps std::monostate away from Format.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row, language}, id.data));
}

void fmt_font_text(std::string& out, const FontText& id) { out += font_text(id, current_language()).view(); }

}  // namespace quillmere::text
