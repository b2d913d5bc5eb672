/*
 * Describes a text as a kind plus the values its wording needs, so that the language is chosen
 * only when the text is written out. The macro table gives the kinds; a kind whose wording needs
 * values has a record in font_text_data, and FontTextData holds one such record or nothing.
 * FontText joins the two, and its constructors set them as a matching pair. font_text turns the
 * pair into words for a given language, and fmt_font_text does so for the current one. A new kind
 * with data needs its table row, its record and its place in the variant.
 */
#pragma once
// Texts of the fonts window and the font library: trying and converting a
// font, outline-font import, glyph categories, the glyph bubble, the glyph
// editor and the new-glyph window.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/font_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/font_text.hpp, which also gives their names and texts.
enum class FontTextKind : std::uint16_t { QUILLMERE_FONT_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto font_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_FONT_TEXTS);
// Taken from the name list, so the count follows the macro table when a row is added.
inline constexpr std::size_t font_text_count = font_text_names.size();

namespace font_text_data {
// Each record names its kind through kind_of, which lets the FontText constructor set the kind
// from the record's type alone. The defaulted comparison is needed as well: comparing two FontText
// values compares their variants, and that requires == on every alternative.
struct FontLacks {
    static constexpr FontTextKind kind_of = FontTextKind::FontLacks;
    std::uint64_t characters;
    std::uint64_t cells;
    friend bool operator==(const FontLacks&, const FontLacks&) = default;
};
struct ConversionStartFailed {
    static constexpr FontTextKind kind_of = FontTextKind::ConversionStartFailed;
    std::string reason;
    friend bool operator==(const ConversionStartFailed&, const ConversionStartFailed&) = default;
};
// A separate kind from PixelSizeDecimal, so pixel_size(16) and pixel_size_decimal(16.0f) do not
// compare equal.
struct PixelSize {
    static constexpr FontTextKind kind_of = FontTextKind::PixelSize;
    std::uint32_t pixels;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
struct PixelSizeDecimal {
    static constexpr FontTextKind kind_of = FontTextKind::PixelSizeDecimal;
    float pixels;  // written with exactly two decimals
    // Compares the floats themselves, not the decimals shown: 12.001f and 12.004f differ here
    // although both round to 12.00. A NaN makes the record unequal to itself.
    friend bool operator==(const PixelSizeDecimal&, const PixelSizeDecimal&) = default;
};
struct ReadStartFailed {
    static constexpr FontTextKind kind_of = FontTextKind::ReadStartFailed;
    std::string reason;
    friend bool operator==(const ReadStartFailed&, const ReadStartFailed&) = default;
};
struct SizeAndCount {
    static constexpr FontTextKind kind_of = FontTextKind::SizeAndCount;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t count;  // grouped in thousands
    friend bool operator==(const SizeAndCount&, const SizeAndCount&) = default;
};
struct From {
    static constexpr FontTextKind kind_of = FontTextKind::From;
    std::string name;
    friend bool operator==(const From&, const From&) = default;
};
struct DeleteFontQuestion {
    static constexpr FontTextKind kind_of = FontTextKind::DeleteFontQuestion;
    std::string font;
    friend bool operator==(const DeleteFontQuestion&, const DeleteFontQuestion&) = default;
};
struct LibraryReadFailed {
    static constexpr FontTextKind kind_of = FontTextKind::LibraryReadFailed;
    std::string reason;
    friend bool operator==(const LibraryReadFailed&, const LibraryReadFailed&) = default;
};
// Holds the character as one 32-bit value, not as UTF-8 bytes. CharacterCode holds the same type,
// and only the kind tells which wording is meant.
struct NoGlyphForCharacter {
    static constexpr FontTextKind kind_of = FontTextKind::NoGlyphForCharacter;
    char32_t character;
    friend bool operator==(const NoGlyphForCharacter&, const NoGlyphForCharacter&) = default;
};
struct GlyphNamed {
    static constexpr FontTextKind kind_of = FontTextKind::GlyphNamed;
    std::string name;
    friend bool operator==(const GlyphNamed&, const GlyphNamed&) = default;
};
struct FontSummary {
    static constexpr FontTextKind kind_of = FontTextKind::FontSummary;
    std::string font;
    std::uint64_t count;
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const FontSummary&, const FontSummary&) = default;
};
struct CategoryGlyphCount {
    static constexpr FontTextKind kind_of = FontTextKind::CategoryGlyphCount;
    std::string name;
    std::uint64_t glyphs;
    friend bool operator==(const CategoryGlyphCount&, const CategoryGlyphCount&) = default;
};
struct CharacterCode {
    static constexpr FontTextKind kind_of = FontTextKind::CharacterCode;
    char32_t character;
    friend bool operator==(const CharacterCode&, const CharacterCode&) = default;
};
struct Uses {
    static constexpr FontTextKind kind_of = FontTextKind::Uses;
    std::uint64_t count;
    friend bool operator==(const Uses&, const Uses&) = default;
};
struct Utf8Incomplete {
    static constexpr FontTextKind kind_of = FontTextKind::Utf8Incomplete;
    std::uint64_t at;
    friend bool operator==(const Utf8Incomplete&, const Utf8Incomplete&) = default;
};
struct Utf8Invalid {
    static constexpr FontTextKind kind_of = FontTextKind::Utf8Invalid;
    std::uint64_t length;
    std::uint64_t at;
    friend bool operator==(const Utf8Invalid&, const Utf8Invalid&) = default;
};
}  // namespace font_text_data

using FontTextData =
    std::variant<std::monostate, font_text_data::FontLacks, font_text_data::ConversionStartFailed,
                 font_text_data::PixelSize, font_text_data::PixelSizeDecimal, font_text_data::ReadStartFailed,
                 font_text_data::SizeAndCount, font_text_data::From, font_text_data::DeleteFontQuestion,
                 font_text_data::LibraryReadFailed, font_text_data::NoGlyphForCharacter, font_text_data::GlyphNamed,
                 font_text_data::FontSummary, font_text_data::CategoryGlyphCount, font_text_data::CharacterCode,
                 font_text_data::Uses, font_text_data::Utf8Incomplete, font_text_data::Utf8Invalid>;

using FontTextKinds = FamilyKinds<FontTextKind, font_text_count, FontTextData>;

// The kind's number is used as the index with no range check here, so the argument must be a real
// enumerator and not a number cast from elsewhere.
constexpr bool carries_data(FontTextKind kind) { return FontTextKinds::carries[static_cast<std::size_t>(kind)]; }

// Both fields are public, so code that assigns one must assign the other to match. Building a new
// FontText through a factory function is the simpler way to change a text.
struct FontText {
    FontTextKind kind;
    FontTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    FontText(FontTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // data is still monostate here, so letting such a kind through would leave its wording
        // without values. Checking at construction stops at the caller that made the mistake
        // instead of at a later rendering.
        if (carries_data(fixed)) fail();
    }
    // The kind comes from the record's type, so the two cannot disagree. A record has to be
    // wrapped on purpose, while a bare kind converts by itself.
    template <DataRecordOf<FontTextKind> Record>
    explicit FontText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static FontText font_lacks(std::uint64_t characters, std::uint64_t cells) {
        return FontText(font_text_data::FontLacks{characters, cells});
    }
    // Strings are taken by value and moved into the record, then into the variant, so passing a
    // temporary copies no characters.
    static FontText conversion_start_failed(std::string reason) {
        return FontText(font_text_data::ConversionStartFailed{std::move(reason)});
    }
    static FontText pixel_size(std::uint32_t pixels) { return FontText(font_text_data::PixelSize{pixels}); }
    static FontText pixel_size_decimal(float pixels) { return FontText(font_text_data::PixelSizeDecimal{pixels}); }
    static FontText read_start_failed(std::string reason) {
        return FontText(font_text_data::ReadStartFailed{std::move(reason)});
    }
    static FontText size_and_count(std::uint32_t width, std::uint32_t height, std::uint64_t count) {
        return FontText(font_text_data::SizeAndCount{width, height, count});
    }
    static FontText from(std::string name) { return FontText(font_text_data::From{std::move(name)}); }
    static FontText delete_font_question(std::string font) {
        return FontText(font_text_data::DeleteFontQuestion{std::move(font)});
    }
    static FontText library_read_failed(std::string reason) {
        return FontText(font_text_data::LibraryReadFailed{std::move(reason)});
    }
    static FontText no_glyph_for_character(char32_t character) {
        return FontText(font_text_data::NoGlyphForCharacter{character});
    }
    static FontText glyph_named(std::string name) { return FontText(font_text_data::GlyphNamed{std::move(name)}); }
    // The count comes before the sizes here but after them in size_and_count. Integer arguments
    // convert silently, so a swapped order still compiles.
    static FontText font_summary(std::string font, std::uint64_t count, std::uint32_t width, std::uint32_t height) {
        return FontText(font_text_data::FontSummary{std::move(font), count, width, height});
    }
    static FontText category_glyph_count(std::string name, std::uint64_t glyphs) {
        return FontText(font_text_data::CategoryGlyphCount{std::move(name), glyphs});
    }
    static FontText character_code(char32_t character) { return FontText(font_text_data::CharacterCode{character}); }
    static FontText uses(std::uint64_t count) { return FontText(font_text_data::Uses{count}); }
    static FontText utf8_incomplete(std::uint64_t at) { return FontText(font_text_data::Utf8Incomplete{at}); }
    // length comes first, then at: utf8_invalid(2, 10) stores length 2 and at 10.
    static FontText utf8_invalid(std::uint64_t length, std::uint64_t at) {
        return FontText(font_text_data::Utf8Invalid{length, at});
    }

    // Kind and data both count: from("A") equals another from("A") but not glyph_named("A"), whose
    // string is the same and whose kind is not.
    friend bool operator==(const FontText&, const FontText&) = default;
};

// The result either views a fixed text or owns a string. Keep the UiText alive while using its
// view(), because a view of an owned string ends with it.
UiText font_text(const FontText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_font_text(std::string& out, const FontText& id);

}  // namespace quillmere::text
