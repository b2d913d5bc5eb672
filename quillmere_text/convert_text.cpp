/*
 * Turns a ConvertText identifier into finished text: the kind picks a row of the table for the
 * language asked for, and the record in the variant supplies the values that Format puts into that
 * row. Rows of kinds without data skip Format and go out as they stand. The tables are constant
 * and the language is an argument, so convert_text keeps no state; fmt_convert_text alone reads
 * the current language. Kind and record must agree, which is checked before any value is filled
 * in.
 */
#include "quillmere_text/convert_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

// The same list macro gives the enum, so row i belongs to kind i in both languages; reordering the
// list moves them all together.
const std::array<std::string_view, convert_text_count> convert_texts_en{
    QUILLMERE_CONVERT_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, convert_text_count> convert_texts_fr{
    QUILLMERE_CONVERT_TEXTS(QUILLMERE_TEXT_FRENCH)};

// The suffix carries its own separator, so a colour that is not current can pass an empty one. It
// is apart from current because French needs both actuel and actuelle.
const ConvertWords convert_words_en{
    .native = "native",
    .square = "square",
    .replace = "replace",
    .current = "current",
    .ink = "Ink",
    .background = "Background",
    .current_suffix = " · current",
    .one_cell_shares = "1 cell shares this shade",
};
const ConvertWords convert_words_fr{
    .native = "natif",
    .square = "carré",
    .replace = "remplacer",
    .current = "actuel",
    .ink = "Encre",
    .background = "Fond",
    .current_suffix = " · actuelle",
    .one_cell_shares = "1 case de cette nuance",
};

namespace convert_text_data {
bool operator==(const Lock& a, const Lock& b) {
    // Two null pointers are equal and one null is unequal to anything else; only past this line
    // may both be dereferenced.
    if (!a.inner || !b.inner) return a.inner == b.inner;
    return *a.inner == *b.inner;
}
}  // namespace convert_text_data

namespace {

using namespace convert_text_data;

std::string number(std::uint64_t n) { return std::to_string(n); }

// English inflects only the shade line, for one cell; the French rows take
// the plural "s" of each count as an extra argument.
struct Format {
    std::string_view row;
    Language language;

    const ConvertWords& words() const { return in_language(language, convert_words_en, convert_words_fr); }

    std::string operator()(const ConvertingProgress& d) const {
        return fill_pattern(row, {number(d.done), number(d.total)});
    }
    std::string operator()(const CellsShareShade& d) const {
        // A count of 1 takes a whole sentence of its own; 0 and 2 both go through the row with
        // their number.
        if (d.cells == 1) return std::string(words().one_cell_shares);
        return fill_pattern(row, {number(d.cells), french_plural(d.cells)});
    }
    std::string operator()(const ImageOf& d) const { return fill_pattern(row, {number(d.image), number(d.images)}); }
    std::string operator()(const ResultSummary& d) const {
        return fill_pattern(row, {d.layer, number(d.colours_added), french_plural(d.colours_added)});
    }
    // The nested text follows the language of the text around it.
    std::string operator()(const Lock& d) const {
        if (!d.inner) fail();
        // The temporary UiText lives until fill_pattern returns, so its view stays valid. A Lock
        // inside a Lock repeats this once per level.
        return fill_pattern(row, {convert_text(*d.inner, language).view()});
    }
    std::string operator()(const GridSummary& d) const {
        const std::string_view pitch = d.square_pitch ? words().square : words().native;
        // With columns 80, rows 25, square_pitch false and a pitch of 8 by 16, the English values
        // are 80, 25, native, 8, 16.
        return fill_pattern(row, {number(d.columns), number(d.rows), pitch, number(d.pitch_width),
                                  number(d.pitch_height)});
    }
    std::string operator()(const GlyphsInRamp& d) const {
        return fill_pattern(row, {number(d.glyphs), french_plural(d.glyphs)});
    }
    std::string operator()(const RuleCounts& d) const {
        return fill_pattern(row, {number(d.allowed), number(d.banned), number(d.favourite), french_plural(d.allowed),
                                  french_plural(d.banned), french_plural(d.favourite)});
    }
    std::string operator()(const GlyphOnColour& d) const { return fill_pattern(row, {d.glyph, d.colour}); }
    std::string operator()(const InkCells& d) const {
        return fill_pattern(row, {d.colour, number(d.cells), french_plural(d.cells)});
    }
    std::string operator()(const GlyphChoice& d) const {
        return fill_pattern(row, {d.glyph, d.current ? words().current : words().replace});
    }
    std::string operator()(const ColourChoice& d) const {
        return fill_pattern(row, {d.background ? words().background : words().ink, d.colour,
                                  d.current ? words().current_suffix : std::string_view{}});
    }
    std::string operator()(const Cells& d) const {
        return fill_pattern(row, {number(d.count), french_plural(d.count)});
    }
    std::string operator()(const RemoveRule& d) const { return fill_pattern(row, {number(d.rule)}); }
    std::string operator()(const TooLargeToConvert& d) const { return fill_pattern(row, {number(d.cells)}); }
    std::string operator()(const StartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText convert_text(const ConvertText& id, Language language) {
    const auto& rows = in_language(language, convert_texts_en, convert_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // The row comes from the kind but the arguments from the record's type, so a mismatch would
    // fill one kind's text with another's values.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row, language}, id.data));
}

void fmt_convert_text(std::string& out, const ConvertText& id) { out += convert_text(id, current_language()).view(); }


}  // namespace quillmere::text
