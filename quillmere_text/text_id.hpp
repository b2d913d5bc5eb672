/*
 * Defines identifiers for interface texts, so that code can pass, store and compare a text before
 * it is put into words. One macro list gives the enum, the names and the size of the language
 * tables. A TextId pairs a kind with a variant that is empty for a fixed text or holds the record
 * belonging to that kind. Callers build one from a bare kind or through a static factory, then
 * hand it to a lookup that takes a language or to fmt_text_id, which uses the current one.
 */
#pragma once
// The general interface texts: canvas help, colours, tool options, the size
// bar, resize handles, mirror axes and the reference image.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/text_id.hpp"

namespace quillmere::text {

// The kinds in the order of tables/text_id.hpp, which also gives their names and texts.
enum class TextIdKind : std::uint16_t { QUILLMERE_TEXT_IDS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto text_id_names = QUILLMERE_TEXT_NAMES(QUILLMERE_TEXT_IDS);
// Taken from the list itself, so a new entry lengthens the enum, the names and both language
// tables together.
inline constexpr std::size_t text_id_count = text_id_names.size();

// The data of the identifiers that carry some, one record per kind.
namespace text_id_data {
// The pattern shared by the records below: kind_of ties the type to its enumerator at compile
// time, and TextId's constructor copies it, so a record cannot be given the wrong kind there.
// Equality is needed because comparing two TextIds compares their variants.
struct PalettePaintsIt {
    static constexpr TextIdKind kind_of = TextIdKind::PalettePaintsIt;
    std::string name;
    friend bool operator==(const PalettePaintsIt&, const PalettePaintsIt&) = default;
};
struct EditingSwatchUsers {
    static constexpr TextIdKind kind_of = TextIdKind::EditingSwatchUsers;
    // Also chooses the wording: exactly 1 takes the singular, other counts, 0 included, the
    // plural.
    std::uint64_t cells;
    friend bool operator==(const EditingSwatchUsers&, const EditingSwatchUsers&) = default;
};
struct ColorNumber {
    static constexpr TextIdKind kind_of = TextIdKind::ColorNumber;
    std::uint32_t number;
    friend bool operator==(const ColorNumber&, const ColorNumber&) = default;
};
struct SwatchTooltip {
    static constexpr TextIdKind kind_of = TextIdKind::SwatchTooltip;
    // The digits go into the row exactly as given, so their form is up to the caller.
    std::string hex;  // six lower-case hexadecimal digits, red, green, blue
    friend bool operator==(const SwatchTooltip&, const SwatchTooltip&) = default;
};
struct ClickToPick {
    static constexpr TextIdKind kind_of = TextIdKind::ClickToPick;
    std::string key;
    friend bool operator==(const ClickToPick&, const ClickToPick&) = default;
};
// Both strings are filled in as they are. They are not translated at lookup, so the caller passes
// them already in the language to be shown.
struct LabelValue {
    static constexpr TextIdKind kind_of = TextIdKind::LabelValue;
    std::string label;
    std::string value;
    friend bool operator==(const LabelValue&, const LabelValue&) = default;
};
struct BrushSummary {
    static constexpr TextIdKind kind_of = TextIdKind::BrushSummary;
    std::string tip;
    // Holds 0 to 255 and is written as a number, not as a character.
    std::uint8_t size;
    friend bool operator==(const BrushSummary&, const BrushSummary&) = default;
};
struct ThicknessValue {
    static constexpr TextIdKind kind_of = TextIdKind::ThicknessValue;
    std::uint8_t thickness;
    friend bool operator==(const ThicknessValue&, const ThicknessValue&) = default;
};
struct BoxStyle {
    static constexpr TextIdKind kind_of = TextIdKind::BoxStyle;
    std::string style;
    friend bool operator==(const BoxStyle&, const BoxStyle&) = default;
};
struct FontHasNo {
    static constexpr TextIdKind kind_of = TextIdKind::FontHasNo;
    // Code points rather than UTF-8; they are turned into texts only when the wording is built.
    std::vector<char32_t> missing;
    friend bool operator==(const FontHasNo&, const FontHasNo&) = default;
};
struct GradientShape {
    static constexpr TextIdKind kind_of = TextIdKind::GradientShape;
    std::string shape;
    friend bool operator==(const GradientShape&, const GradientShape&) = default;
};
struct RampLightToFull {
    static constexpr TextIdKind kind_of = TextIdKind::RampLightToFull;
    std::string ramp;
    friend bool operator==(const RampLightToFull&, const RampLightToFull&) = default;
};
struct ClickAgain {
    static constexpr TextIdKind kind_of = TextIdKind::ClickAgain;
    std::vector<UiText> choices;
    // Compares the characters shown, whatever way each text was made, so a fixed text equals a
    // built one with the same wording. Order counts: "A", "B" differs from "B", "A".
    friend bool operator==(const ClickAgain& a, const ClickAgain& b) {
        // Equal lengths have to be settled first, as the loop indexes both lists by the size of
        // the first.
        if (a.choices.size() != b.choices.size()) return false;
        for (std::size_t i = 0; i < a.choices.size(); ++i)
            if (a.choices[i].view() != b.choices[i].view()) return false;
        return true;
    }
};
struct PixelSize {
    static constexpr TextIdKind kind_of = TextIdKind::PixelSize;
    std::uint64_t width;
    std::uint64_t height;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
struct AlreadyLargestSize {
    static constexpr TextIdKind kind_of = TextIdKind::AlreadyLargestSize;
    std::uint32_t cells;
    friend bool operator==(const AlreadyLargestSize&, const AlreadyLargestSize&) = default;
};
struct NoRoomToAdd {
    static constexpr TextIdKind kind_of = TextIdKind::NoRoomToAdd;
    // Unlike the other numbers here, this one is written with the digit grouping of the language.
    std::uint64_t limit;
    friend bool operator==(const NoRoomToAdd&, const NoRoomToAdd&) = default;
};
// The order is part of the value: 8 and 16 is a different text from 16 and 8, both on screen and
// in comparison.
struct SizePair {
    static constexpr TextIdKind kind_of = TextIdKind::SizePair;
    std::uint32_t first;
    std::uint32_t second;
    friend bool operator==(const SizePair&, const SizePair&) = default;
};
struct EachCellPixels {
    static constexpr TextIdKind kind_of = TextIdKind::EachCellPixels;
    std::uint32_t cell_width;
    std::uint32_t cell_height;
    friend bool operator==(const EachCellPixels&, const EachCellPixels&) = default;
};
// The numbers fill the row in the order of these fields, cell first and glyph second. All four
// have the same type, so the compiler does not notice a swap.
struct EachCellPixelsCentered {
    static constexpr TextIdKind kind_of = TextIdKind::EachCellPixelsCentered;
    std::uint32_t cell_width;
    std::uint32_t cell_height;
    std::uint32_t glyph_width;
    std::uint32_t glyph_height;
    friend bool operator==(const EachCellPixelsCentered&, const EachCellPixelsCentered&) = default;
};
struct ImageReduced {
    static constexpr TextIdKind kind_of = TextIdKind::ImageReduced;
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const ImageReduced&, const ImageReduced&) = default;
};
}  // namespace text_id_data

using TextIdData =
    std::variant<std::monostate, text_id_data::PalettePaintsIt, text_id_data::EditingSwatchUsers,
                 text_id_data::ColorNumber, text_id_data::SwatchTooltip, text_id_data::ClickToPick,
                 text_id_data::LabelValue, text_id_data::BrushSummary, text_id_data::ThicknessValue,
                 text_id_data::BoxStyle, text_id_data::FontHasNo, text_id_data::GradientShape,
                 text_id_data::RampLightToFull, text_id_data::ClickAgain, text_id_data::PixelSize,
                 text_id_data::AlreadyLargestSize, text_id_data::NoRoomToAdd, text_id_data::SizePair,
                 text_id_data::EachCellPixels, text_id_data::EachCellPixelsCentered, text_id_data::ImageReduced>;

using TextIdKinds = FamilyKinds<TextIdKind, text_id_count, TextIdData>;

// Looks the answer up by the kind's value, so the kind has to be a real enumerator. Being
// constexpr, it can also be used at compile time.
constexpr bool carries_data(TextIdKind kind) { return TextIdKinds::carries[static_cast<std::size_t>(kind)]; }

// The kind and the data have to agree: an empty variant for a fixed text, otherwise the record
// whose kind_of equals the kind. The constructors set this up. The members stay open to change, so
// the lookups check it again and fail on a mismatch.
struct TextId {
    TextIdKind kind;
    // Starts as std::monostate, the variant's first alternative, which is what a fixed text keeps.
    TextIdData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    TextId(TextIdKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // TextId(TextIdKind::ColorNumber) ends here because its number is missing;
        // TextId::color_number(3) is the way to build that text.
        if (carries_data(fixed)) fail();
    }
    // Accepts only record types that belong to TextIdKind and takes the kind from the type, so the
    // two match by construction. The record comes by value and is moved in, which spares a copy of
    // its strings and lists.
    template <DataRecordOf<TextIdKind> Record>
    explicit TextId(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    // The factories take strings and lists by value and move them into the record, so a caller
    // that is done with its own can move it in without a copy.
    static TextId palette_paints_it(std::string name) { return TextId(text_id_data::PalettePaintsIt{std::move(name)}); }
    static TextId editing_swatch_users(std::uint64_t cells) { return TextId(text_id_data::EditingSwatchUsers{cells}); }
    static TextId color_number(std::uint32_t number) { return TextId(text_id_data::ColorNumber{number}); }
    static TextId swatch_tooltip(std::string hex) { return TextId(text_id_data::SwatchTooltip{std::move(hex)}); }
    static TextId click_to_pick(std::string key) { return TextId(text_id_data::ClickToPick{std::move(key)}); }
    // Two strings of the same type: the label comes first, the value second.
    static TextId label_value(std::string label, std::string value) {
        return TextId(text_id_data::LabelValue{std::move(label), std::move(value)});
    }
    static TextId brush_summary(std::string tip, std::uint8_t size) {
        return TextId(text_id_data::BrushSummary{std::move(tip), size});
    }
    static TextId thickness_value(std::uint8_t thickness) { return TextId(text_id_data::ThicknessValue{thickness}); }
    static TextId box_style(std::string style) { return TextId(text_id_data::BoxStyle{std::move(style)}); }
    static TextId font_has_no(std::vector<char32_t> missing) {
        return TextId(text_id_data::FontHasNo{std::move(missing)});
    }
    static TextId gradient_shape(std::string shape) { return TextId(text_id_data::GradientShape{std::move(shape)}); }
    static TextId ramp_light_to_full(std::string ramp) {
        return TextId(text_id_data::RampLightToFull{std::move(ramp)});
    }
    // The order given is the order shown, since the lookup joins the choices with commas as they
    // come.
    static TextId click_again(std::vector<UiText> choices) {
        return TextId(text_id_data::ClickAgain{std::move(choices)});
    }
    static TextId pixel_size(std::uint64_t width, std::uint64_t height) {
        return TextId(text_id_data::PixelSize{width, height});
    }
    static TextId already_largest_size(std::uint32_t cells) { return TextId(text_id_data::AlreadyLargestSize{cells}); }
    static TextId no_room_to_add(std::uint64_t limit) { return TextId(text_id_data::NoRoomToAdd{limit}); }
    static TextId size_pair(std::uint32_t first, std::uint32_t second) {
        return TextId(text_id_data::SizePair{first, second});
    }
    static TextId each_cell_pixels(std::uint32_t cell_width, std::uint32_t cell_height) {
        return TextId(text_id_data::EachCellPixels{cell_width, cell_height});
    }
    // The arguments follow the field order of the record, which is also the order in which they
    // fill the row.
    static TextId each_cell_pixels_centered(std::uint32_t cell_width, std::uint32_t cell_height,
                                            std::uint32_t glyph_width, std::uint32_t glyph_height) {
        return TextId(text_id_data::EachCellPixelsCentered{cell_width, cell_height, glyph_width, glyph_height});
    }
    static TextId image_reduced(std::uint32_t width, std::uint32_t height) {
        return TextId(text_id_data::ImageReduced{width, height});
    }

    // Compares the kind and then the data. Language plays no part, so one identifier stays equal
    // to itself across a language change.
    friend bool operator==(const TextId&, const TextId&) = default;
};

// One lookup per language; neither reads the current language.
UiText english_text(const TextId& id);
UiText french_text(const TextId& id);
// Takes the language as an argument, for callers that choose it at run time.
UiText id_text(const TextId& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_text_id(std::string& out, const TextId& id);

}  // namespace quillmere::text
