/*
 * Models dialog texts as values: a DialogText holds a kind and, for texts with placeholders, a
 * record with what goes into them. The kinds, their names and their count all come from one list
 * macro, while kind_of in each record links the type back to its kind. A fixed text is made
 * straight from its kind and a text with values by a static function; dialog_text or
 * fmt_dialog_text then gives the wording. No finished wording is stored in the object, so one
 * DialogText can be written in either language.
 */
#pragma once
// Texts of the modal dialogs and the windows beside them: new drawing,
// export with previews, unsaved changes, recovery, replace, settings, the
// shortcut sheet's mouse page, the about box and what's new.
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
#include "quillmere_text/tables/dialog_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/dialog_text.hpp, which also gives their names and texts.
enum class DialogTextKind : std::uint16_t { QUILLMERE_DIALOG_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto dialog_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_DIALOG_TEXTS);
// Sizes both language tables, so neither can differ in length from the list of kinds.
inline constexpr std::size_t dialog_text_count = dialog_text_names.size();

namespace dialog_text_data {
struct PixelSize {
    static constexpr DialogTextKind kind_of = DialogTextKind::PixelSize;
    std::uint64_t width;
    std::uint64_t height;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
// count is printed in full digits, not shortened to a larger unit: 1536 stays 1536.
struct Bytes {
    static constexpr DialogTextKind kind_of = DialogTextKind::Bytes;
    std::uint64_t count;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};
// Neither number is compared with the other here; 0 and 0 are printed just as 3 and 10 are.
struct PreparingGifProgress {
    static constexpr DialogTextKind kind_of = DialogTextKind::PreparingGifProgress;
    std::uint32_t done;
    std::uint32_t total;
    friend bool operator==(const PreparingGifProgress&, const PreparingGifProgress&) = default;
};
struct GifStartFailed {
    static constexpr DialogTextKind kind_of = DialogTextKind::GifStartFailed;
    std::string reason;
    friend bool operator==(const GifStartFailed&, const GifStartFailed&) = default;
};
// written_as is one code point, not text; it becomes UTF-8 only when the text is written.
struct GlyphsWithoutCharacter {
    static constexpr DialogTextKind kind_of = DialogTextKind::GlyphsWithoutCharacter;
    std::uint64_t cells;
    char32_t written_as;
    friend bool operator==(const GlyphsWithoutCharacter&, const GlyphsWithoutCharacter&) = default;
};
struct SaveChangesQuestion {
    static constexpr DialogTextKind kind_of = DialogTextKind::SaveChangesQuestion;
    std::string drawing;
    friend bool operator==(const SaveChangesQuestion&, const SaveChangesQuestion&) = default;
};
struct BackupsFound {
    static constexpr DialogTextKind kind_of = DialogTextKind::BackupsFound;
    std::uint64_t count;
    friend bool operator==(const BackupsFound&, const BackupsFound&) = default;
};
// Has the same shape as BackupsFound and BrowserKeptBackups but must be a type of its own, because
// the type alone decides the kind.
struct DiscardBackupsQuestion {
    static constexpr DialogTextKind kind_of = DialogTextKind::DiscardBackupsQuestion;
    std::uint64_t count;
    friend bool operator==(const DiscardBackupsQuestion&, const DiscardBackupsQuestion&) = default;
};
struct BrowserKeptBackups {
    static constexpr DialogTextKind kind_of = DialogTextKind::BrowserKeptBackups;
    std::uint64_t count;
    friend bool operator==(const BrowserKeptBackups&, const BrowserKeptBackups&) = default;
};
struct AnotherProgramChanged {
    static constexpr DialogTextKind kind_of = DialogTextKind::AnotherProgramChanged;
    std::string file_name;
    friend bool operator==(const AnotherProgramChanged&, const AnotherProgramChanged&) = default;
};
// Kept apart from AnotherProgramChanged for the same reason, although both hold just a file name.
struct ReplaceQuestion {
    static constexpr DialogTextKind kind_of = DialogTextKind::ReplaceQuestion;
    std::string file_name;
    friend bool operator==(const ReplaceQuestion&, const ReplaceQuestion&) = default;
};
struct AboutVersion {
    static constexpr DialogTextKind kind_of = DialogTextKind::AboutVersion;
    std::string version;
    friend bool operator==(const AboutVersion&, const AboutVersion&) = default;
};
// Both fields are text, so a swapped pair still compiles; version is the first value given to the
// row and date the second. The date is inserted as given, not formatted for the language.
struct ReleaseHeading {
    static constexpr DialogTextKind kind_of = DialogTextKind::ReleaseHeading;
    std::string version;
    std::string date;
    friend bool operator==(const ReleaseHeading&, const ReleaseHeading&) = default;
};
}  // namespace dialog_text_data

using DialogTextData =
    std::variant<std::monostate, dialog_text_data::PixelSize, dialog_text_data::Bytes,
                 dialog_text_data::PreparingGifProgress, dialog_text_data::GifStartFailed,
                 dialog_text_data::GlyphsWithoutCharacter, dialog_text_data::SaveChangesQuestion,
                 dialog_text_data::BackupsFound, dialog_text_data::DiscardBackupsQuestion,
                 dialog_text_data::BrowserKeptBackups, dialog_text_data::AnotherProgramChanged,
                 dialog_text_data::ReplaceQuestion, dialog_text_data::AboutVersion, dialog_text_data::ReleaseHeading>;

using DialogTextKinds = FamilyKinds<DialogTextKind, dialog_text_count, DialogTextData>;

// The kind's number is the index, so the argument must be a declared enumerator, not an arbitrary
// number cast to the type.
constexpr bool carries_data(DialogTextKind kind) { return DialogTextKinds::carries[static_cast<std::size_t>(kind)]; }

// Both fields are public and can be changed apart, so dialog_text checks that they still match.
struct DialogText {
    DialogTextKind kind;
    DialogTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    DialogText(DialogTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // Only the kind was set, which leaves data at std::monostate; that is right for a fixed
        // text and for no other.
        if (carries_data(fixed)) fail();
    }
    // The kind is read from the record's type, not its value, so moving the record into data loses
    // nothing. BackupsFound{2} gives kind BackupsFound with count 2.
    template <DataRecordOf<DialogTextKind> Record>
    explicit DialogText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static DialogText pixel_size(std::uint64_t width, std::uint64_t height) {
        return DialogText(dialog_text_data::PixelSize{width, height});
    }
    static DialogText bytes(std::uint64_t count) { return DialogText(dialog_text_data::Bytes{count}); }
    static DialogText preparing_gif_progress(std::uint32_t done, std::uint32_t total) {
        return DialogText(dialog_text_data::PreparingGifProgress{done, total});
    }
    // The string is taken by value and moved all the way into data, so a caller that passes a
    // temporary pays for no copy.
    static DialogText gif_start_failed(std::string reason) {
        return DialogText(dialog_text_data::GifStartFailed{std::move(reason)});
    }
    static DialogText glyphs_without_character(std::uint64_t cells, char32_t written_as) {
        return DialogText(dialog_text_data::GlyphsWithoutCharacter{cells, written_as});
    }
    static DialogText save_changes_question(std::string drawing) {
        return DialogText(dialog_text_data::SaveChangesQuestion{std::move(drawing)});
    }
    static DialogText backups_found(std::uint64_t count) { return DialogText(dialog_text_data::BackupsFound{count}); }
    static DialogText discard_backups_question(std::uint64_t count) {
        return DialogText(dialog_text_data::DiscardBackupsQuestion{count});
    }
    static DialogText browser_kept_backups(std::uint64_t count) {
        return DialogText(dialog_text_data::BrowserKeptBackups{count});
    }
    static DialogText another_program_changed(std::string file_name) {
        return DialogText(dialog_text_data::AnotherProgramChanged{std::move(file_name)});
    }
    static DialogText replace_question(std::string file_name) {
        return DialogText(dialog_text_data::ReplaceQuestion{std::move(file_name)});
    }
    static DialogText about_version(std::string version) {
        return DialogText(dialog_text_data::AboutVersion{std::move(version)});
    }
    static DialogText release_heading(std::string version, std::string date) {
        return DialogText(dialog_text_data::ReleaseHeading{std::move(version), std::move(date)});
    }

    // Equal means same kind and same values, so backups_found(2) differs from
    // discard_backups_question(2).
    friend bool operator==(const DialogText&, const DialogText&) = default;
};

// Returns the wording in the language given and fails if kind and data do not match.
UiText dialog_text(const DialogText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_dialog_text(std::string& out, const DialogText& id);

}  // namespace quillmere::text
