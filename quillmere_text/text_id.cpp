/*
 * Turns a TextId into its English or French wording. One macro list is expanded into a table per
 * language, indexed by kind. A lookup takes the row, checks that the record fits the kind, and
 * returns the row itself or lets Format fill its placeholders from the record. What differs
 * between languages is bundled in Tables, so the same code serves both; only fmt_text_id reads the
 * current language.
 */
#include "quillmere_text/text_id.hpp"

#include "quillmere_text/language.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// The list that makes the enum also fills both tables, so row i belongs to the kind with value i.
const std::array<std::string_view, text_id_count> text_ids_en{ QUILLMERE_TEXT_IDS(QUILLMERE_TEXT_ENGLISH) };

const std::array<std::string_view, text_id_count> text_ids_fr{ QUILLMERE_TEXT_IDS(QUILLMERE_TEXT_FRENCH) };

// The form for one has its number written out and no placeholder; the other form takes the count
// as {0}.
const CountForms swatch_users_en{"1 cell uses this swatch", "{0} cells use this swatch"};
const CountForms swatch_users_fr{"1 case utilise cette pastille", "{0} cases utilisent cette pastille"};

namespace {

using namespace text_id_data;

// Refers to the tables rather than copying them. Digit grouping is a function because its rule
// depends on the language.
struct Tables {
    const std::array<std::string_view, text_id_count>& rows;
    const CountForms& swatch_users;
    std::string (*group_digits)(std::uint64_t);
};

const Tables english{text_ids_en, swatch_users_en, group_digits_en};
const Tables french{text_ids_fr, swatch_users_fr, group_digits_fr};

// Writes plain digits without grouping, so 12000 stays 12000.
std::string number(std::uint64_t n) { return std::to_string(n); }

// Builds the text of an identifier that carries data from its row.
struct Format {
    // Needed besides the row by texts that borrow another row, a count form or the digit grouping.
    const Tables& t;
    std::string_view row;

    // std::visit picks the overload by record type; a new record type without an overload here
    // does not compile.
    std::string operator()(const PalettePaintsIt& d) const { return fill_pattern(row, {d.name}); }
    // Builds the count phrase first, then sets it beside the EditingSwatch text in the row. One
    // cell gives "1 cell uses this swatch"; 0 and 3 give "0 cells use this swatch" and "3 cells
    // use this swatch".
    std::string operator()(const EditingSwatchUsers& d) const {
        const std::string count =
            d.cells == 1 ? std::string(t.swatch_users.one) : fill_pattern(t.swatch_users.other, {number(d.cells)});
        return fill_pattern(row, {t.rows[static_cast<std::size_t>(TextIdKind::EditingSwatch)], count});
    }
    std::string operator()(const ColorNumber& d) const { return fill_pattern(row, {number(d.number)}); }
    std::string operator()(const SwatchTooltip& d) const { return fill_pattern(row, {d.hex}); }
    std::string operator()(const ClickToPick& d) const { return fill_pattern(row, {d.key}); }
    std::string operator()(const LabelValue& d) const { return fill_pattern(row, {d.label, d.value}); }
    std::string operator()(const BrushSummary& d) const { return fill_pattern(row, {d.tip, number(d.size)}); }
    std::string operator()(const ThicknessValue& d) const { return fill_pattern(row, {number(d.thickness)}); }
    std::string operator()(const BoxStyle& d) const { return fill_pattern(row, {d.style}); }
    // The missing characters become separate texts, which are joined by spaces to fill a single
    // placeholder.
    std::string operator()(const FontHasNo& d) const {
        const std::vector<UiText> chars = chars_to_texts(d.missing);
        return fill_pattern(row, {join_texts(chars, " ")});
    }
    std::string operator()(const GradientShape& d) const { return fill_pattern(row, {d.shape}); }
    std::string operator()(const RampLightToFull& d) const { return fill_pattern(row, {d.ramp}); }
    std::string operator()(const ClickAgain& d) const { return fill_pattern(row, {join_texts(d.choices, ", ")}); }
    std::string operator()(const PixelSize& d) const { return fill_pattern(row, {number(d.width), number(d.height)}); }
    std::string operator()(const AlreadyLargestSize& d) const { return fill_pattern(row, {number(d.cells)}); }
    std::string operator()(const NoRoomToAdd& d) const { return fill_pattern(row, {t.group_digits(d.limit)}); }
    std::string operator()(const SizePair& d) const { return fill_pattern(row, {number(d.first), number(d.second)}); }
    std::string operator()(const EachCellPixels& d) const {
        return fill_pattern(row, {number(d.cell_width), number(d.cell_height)});
    }
    std::string operator()(const EachCellPixelsCentered& d) const {
        return fill_pattern(
            row, {number(d.cell_width), number(d.cell_height), number(d.glyph_width), number(d.glyph_height)});
    }
    std::string operator()(const ImageReduced& d) const {
        return fill_pattern(row, {number(d.width), number(d.height)});
    }
    // The variant's empty state needs an overload too, but lookup returns fixed texts before it
    // visits.
    std::string operator()(const std::monostate&) const { fail(); }
};

UiText lookup(const TextId& id, const Tables& t) {
    const std::string_view row = t.rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // The kind and the data are public members that can be changed apart, so their match is
    // checked before the visit relies on it.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    // A fixed row skips fill_pattern and goes out as it stands in the table.
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{t, row}, id.data));
}

}  // namespace

UiText english_text(const TextId& id) { return lookup(id, english); }
UiText french_text(const TextId& id) { return lookup(id, french); }
UiText id_text(const TextId& id, Language language) { return lookup(id, in_language(language, english, french)); }

void fmt_text_id(std::string& out, const TextId& id) { out += id_text(id, current_language()).view(); }

}  // namespace quillmere::text
