/*
 * Describes a text without writing it: a ConvertText pairs a kind with the record of values that
 * kind's row needs, so the wording can be chosen later in whichever language is asked for. One
 * list macro yields the enum, the names and the count, and each record type names its own kind
 * through kind_of. Callers build a fixed text from its kind and others through the static
 * functions, then hand the result to convert_text or fmt_convert_text. Identifiers compare by kind
 * and values, without producing text.
 */
#pragma once
// Texts of the picture-to-character conversion workshop: title, progress,
// sections, methods, settings, glyph rules, the shade inspector and failures.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/family.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/tables/convert_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/convert_text.hpp, which also gives their names and texts.
enum class ConvertTextKind : std::uint16_t { QUILLMERE_CONVERT_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto convert_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_CONVERT_TEXTS);
// Counted from the expanded list, so it follows an added or removed text and resizes the language
// tables with it.
inline constexpr std::size_t convert_text_count = convert_text_names.size();

// Needed before its definition because Lock points to a ConvertText while ConvertText holds a
// variant that contains Lock.
struct ConvertText;

namespace convert_text_data {
// Each record here is a plain aggregate whose kind_of lets the ConvertText constructor find the
// kind from the type alone.
struct ConvertingProgress {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::ConvertingProgress;
    std::uint32_t done;
    std::uint32_t total;
    friend bool operator==(const ConvertingProgress&, const ConvertingProgress&) = default;
};
// Holds the count, not the wording; one cell and several share this kind and are told apart when
// the text is written.
struct CellsShareShade {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::CellsShareShade;
    std::uint64_t cells;
    friend bool operator==(const CellsShareShade&, const CellsShareShade&) = default;
};
// Both numbers are printed as given, so a caller that counts images from 0 has to add 1 to image
// first.
struct ImageOf {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::ImageOf;
    std::uint64_t image;
    std::uint64_t images;
    friend bool operator==(const ImageOf&, const ImageOf&) = default;
};
struct ResultSummary {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::ResultSummary;
    std::string layer;
    std::uint64_t colours_added;
    friend bool operator==(const ResultSummary&, const ResultSummary&) = default;
};
// The pointer breaks a cycle: a ConvertText held by value would have to contain itself. Copies of
// a Lock share one inner identifier, which is const and so does not change under them.
struct Lock {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::Lock;
    std::shared_ptr<const ConvertText> inner;  // never null
    // Compares the identifiers held, not where they live.
    friend bool operator==(const Lock& a, const Lock& b);
};
// square_pitch only selects the word square or native; it does not make pitch_width and
// pitch_height equal or check that they are.
struct GridSummary {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::GridSummary;
    std::uint32_t columns;
    std::uint32_t rows;
    bool square_pitch;
    std::uint32_t pitch_width;
    std::uint32_t pitch_height;
    friend bool operator==(const GridSummary&, const GridSummary&) = default;
};
struct GlyphsInRamp {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::GlyphsInRamp;
    std::uint64_t glyphs;
    friend bool operator==(const GlyphsInRamp&, const GlyphsInRamp&) = default;
};
// The three counts have one type, so their order here, in rule_counts and in Format's argument
// list must stay the same; the compiler would not notice a swap.
struct RuleCounts {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::RuleCounts;
    std::uint64_t allowed;
    std::uint64_t banned;
    std::uint64_t favourite;
    friend bool operator==(const RuleCounts&, const RuleCounts&) = default;
};
struct GlyphOnColour {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::GlyphOnColour;
    std::string glyph;
    std::string colour;
    friend bool operator==(const GlyphOnColour&, const GlyphOnColour&) = default;
};
struct InkCells {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::InkCells;
    std::string colour;
    std::uint64_t cells;
    friend bool operator==(const InkCells&, const InkCells&) = default;
};
struct GlyphChoice {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::GlyphChoice;
    std::string glyph;
    bool current;
    friend bool operator==(const GlyphChoice&, const GlyphChoice&) = default;
};
struct ColourChoice {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::ColourChoice;
    bool background;
    std::string colour;
    bool current;
    friend bool operator==(const ColourChoice&, const ColourChoice&) = default;
};
struct Cells {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::Cells;
    std::uint32_t count;
    friend bool operator==(const Cells&, const Cells&) = default;
};
struct RemoveRule {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::RemoveRule;
    std::uint64_t rule;
    friend bool operator==(const RemoveRule&, const RemoveRule&) = default;
};
struct TooLargeToConvert {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::TooLargeToConvert;
    std::uint64_t cells;
    friend bool operator==(const TooLargeToConvert&, const TooLargeToConvert&) = default;
};
struct StartFailed {
    static constexpr ConvertTextKind kind_of = ConvertTextKind::StartFailed;
    std::string reason;
    friend bool operator==(const StartFailed&, const StartFailed&) = default;
};
}  // namespace convert_text_data

using ConvertTextData =
    std::variant<std::monostate, convert_text_data::ConvertingProgress, convert_text_data::CellsShareShade,
                 convert_text_data::ImageOf, convert_text_data::ResultSummary, convert_text_data::Lock,
                 convert_text_data::GridSummary, convert_text_data::GlyphsInRamp, convert_text_data::RuleCounts,
                 convert_text_data::GlyphOnColour, convert_text_data::InkCells, convert_text_data::GlyphChoice,
                 convert_text_data::ColourChoice, convert_text_data::Cells, convert_text_data::RemoveRule,
                 convert_text_data::TooLargeToConvert, convert_text_data::StartFailed>;

using ConvertTextKinds = FamilyKinds<ConvertTextKind, convert_text_count, ConvertTextData>;

// Tells from the FamilyKinds table, indexed by the kind's number, whether the text needs a record;
// kind must be a declared enumerator.
constexpr bool carries_data(ConvertTextKind kind) { return ConvertTextKinds::carries[static_cast<std::size_t>(kind)]; }

// Keeps kind and data in step at construction only: both fields are public, so convert_text checks
// the pair again before use.
struct ConvertText {
    ConvertTextKind kind;
    ConvertTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    ConvertText(ConvertTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // data is std::monostate here, the variant's first alternative, so a kind with
        // placeholders would have no values to fill them.
        if (carries_data(fixed)) fail();
    }
    // The kind comes from Record::kind_of, so it cannot disagree with the data. For example,
    // Cells{5} gives kind Cells and a variant holding count 5.
    template <DataRecordOf<ConvertTextKind> Record>
    explicit ConvertText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static ConvertText converting_progress(std::uint32_t done, std::uint32_t total) {
        return ConvertText(convert_text_data::ConvertingProgress{done, total});
    }
    static ConvertText cells_share_shade(std::uint64_t cells) {
        return ConvertText(convert_text_data::CellsShareShade{cells});
    }
    static ConvertText image_of(std::uint64_t image, std::uint64_t images) {
        return ConvertText(convert_text_data::ImageOf{image, images});
    }
    static ConvertText result_summary(std::string layer, std::uint64_t colours_added) {
        return ConvertText(convert_text_data::ResultSummary{std::move(layer), colours_added});
    }
    // Takes the inner identifier by value and moves it into shared storage, so the pointer is set
    // from the start; lock(cells(3)) later writes the text of cells(3) inside the lock's own row.
    static ConvertText lock(ConvertText inner) {
        return ConvertText(convert_text_data::Lock{std::make_shared<const ConvertText>(std::move(inner))});
    }
    static ConvertText grid_summary(std::uint32_t columns, std::uint32_t rows, bool square_pitch,
                                    std::uint32_t pitch_width, std::uint32_t pitch_height) {
        return ConvertText(convert_text_data::GridSummary{columns, rows, square_pitch, pitch_width, pitch_height});
    }
    static ConvertText glyphs_in_ramp(std::uint64_t glyphs) {
        return ConvertText(convert_text_data::GlyphsInRamp{glyphs});
    }
    static ConvertText rule_counts(std::uint64_t allowed, std::uint64_t banned, std::uint64_t favourite) {
        return ConvertText(convert_text_data::RuleCounts{allowed, banned, favourite});
    }
    static ConvertText glyph_on_colour(std::string glyph, std::string colour) {
        return ConvertText(convert_text_data::GlyphOnColour{std::move(glyph), std::move(colour)});
    }
    static ConvertText ink_cells(std::string colour, std::uint64_t cells) {
        return ConvertText(convert_text_data::InkCells{std::move(colour), cells});
    }
    static ConvertText glyph_choice(std::string glyph, bool current) {
        return ConvertText(convert_text_data::GlyphChoice{std::move(glyph), current});
    }
    static ConvertText colour_choice(bool background, std::string colour, bool current) {
        return ConvertText(convert_text_data::ColourChoice{background, std::move(colour), current});
    }
    static ConvertText cells(std::uint32_t count) { return ConvertText(convert_text_data::Cells{count}); }
    static ConvertText remove_rule(std::uint64_t rule) { return ConvertText(convert_text_data::RemoveRule{rule}); }
    static ConvertText too_large_to_convert(std::uint64_t cells) {
        return ConvertText(convert_text_data::TooLargeToConvert{cells});
    }
    // reason is inserted as it comes, in whatever language it was written; only the text around it
    // is translated.
    static ConvertText start_failed(std::string reason) {
        return ConvertText(convert_text_data::StartFailed{std::move(reason)});
    }

    // Compares the kind and the data; two locks are equal when their inner identifiers are,
    // through Lock's own operator.
    friend bool operator==(const ConvertText&, const ConvertText&) = default;
};

UiText convert_text(const ConvertText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_convert_text(std::string& out, const ConvertText& id);

}  // namespace quillmere::text
