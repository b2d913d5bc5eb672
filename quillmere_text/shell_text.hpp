/*
 * Describes a shell sentence as a value, apart from any language: a kind, plus a record of data
 * when its text has placeholders. The table numbers the kinds, each record names its kind through
 * kind_of, and ShellTextData lists the records that can be held. ShellText ties the two together,
 * through its constructors or the named functions that build a record and wrap it. Words appear
 * only when shell_text is given a language, so a stored ShellText can be written in English now
 * and in French later.
 */
#pragma once
// Texts of the application shell: product name and title, name rules,
// file-dialog kinds, size limits, backups and the failure report.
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
#include "quillmere_text/tables/shell_text.hpp"

namespace quillmere::text {

// The kinds in the order of tables/shell_text.hpp, which also gives their names and texts.
enum class ShellTextKind : std::uint16_t { QUILLMERE_SHELL_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto shell_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_SHELL_TEXTS);
// Taken from the table's rows, so a new row lengthens the language arrays and the range of kinds
// together.
inline constexpr std::size_t shell_text_count = shell_text_names.size();

namespace shell_text_data {
// The pattern of the records: kind_of links the type to its row in the table, and the other fields
// are the values for the placeholders. A new record also needs a place in ShellTextData and an
// overload in the visitor that formats it.
struct WindowTitle {
    static constexpr ShellTextKind kind_of = ShellTextKind::WindowTitle;
    std::string drawing;
    friend bool operator==(const WindowTitle&, const WindowTitle&) = default;
};
// Holds the kind of file rather than its name, so the name is looked up in the language of the
// sentence when that is written.
struct FileExceedsLimit {
    static constexpr ShellTextKind kind_of = ShellTextKind::FileExceedsLimit;
    ShellTextKind file;  // ProjectFile, FontFile or ImageFile
    // Written as a plain decimal number: 64 gives the characters 64, so a unit has to come from
    // the row's pattern.
    std::uint64_t limit_mib;
    friend bool operator==(const FileExceedsLimit&, const FileExceedsLimit&) = default;
};
struct BrowserDownloadFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::BrowserDownloadFailed;
    std::string file_name;
    friend bool operator==(const BrowserDownloadFailed&, const BrowserDownloadFailed&) = default;
};
struct BrowserBackupUnreadable {
    static constexpr ShellTextKind kind_of = ShellTextKind::BrowserBackupUnreadable;
    std::string reason;
    friend bool operator==(const BrowserBackupUnreadable&, const BrowserBackupUnreadable&) = default;
};
struct ExportStartFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::ExportStartFailed;
    std::string reason;
    friend bool operator==(const ExportStartFailed&, const ExportStartFailed&) = default;
};
// Both fields are strings, so swapping their order would still compile but would exchange the
// values that read_start_failed stores by position.
struct ReadStartFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::ReadStartFailed;
    std::string what;
    std::string reason;
    friend bool operator==(const ReadStartFailed&, const ReadStartFailed&) = default;
};
struct ImageReadStartFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::ImageReadStartFailed;
    std::string reason;
    friend bool operator==(const ImageReadStartFailed&, const ImageReadStartFailed&) = default;
};
struct AutomaticBackupFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::AutomaticBackupFailed;
    std::string reason;
    friend bool operator==(const AutomaticBackupFailed&, const AutomaticBackupFailed&) = default;
};
struct BackupRemoveFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::BackupRemoveFailed;
    std::string reason;
    friend bool operator==(const BackupRemoveFailed&, const BackupRemoveFailed&) = default;
};
// Has the same shape as the two records after it, but stays a type of its own: the type selects
// kind_of, and with it the row that is used.
struct WindowFailedDisplay {
    static constexpr ShellTextKind kind_of = ShellTextKind::WindowFailedDisplay;
    std::string details;
    friend bool operator==(const WindowFailedDisplay&, const WindowFailedDisplay&) = default;
};
struct WindowFailedDriver {
    static constexpr ShellTextKind kind_of = ShellTextKind::WindowFailedDriver;
    std::string details;
    friend bool operator==(const WindowFailedDriver&, const WindowFailedDriver&) = default;
};
struct WindowFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::WindowFailed;
    std::string details;
    friend bool operator==(const WindowFailed&, const WindowFailed&) = default;
};
struct StartFailed {
    static constexpr ShellTextKind kind_of = ShellTextKind::StartFailed;
    std::string details;
    friend bool operator==(const StartFailed&, const StartFailed&) = default;
};
// Differs from StartFailed only in its kind, which is enough to give it another sentence for the
// same details.
struct InternalFailure {
    static constexpr ShellTextKind kind_of = ShellTextKind::InternalFailure;
    std::string details;
    friend bool operator==(const InternalFailure&, const InternalFailure&) = default;
};
// Joins two finished strings, the failure and its position, which fill {0} and {1} in that order.
struct FailureAt {
    static constexpr ShellTextKind kind_of = ShellTextKind::FailureAt;
    std::string failure;
    std::string position;
    friend bool operator==(const FailureAt&, const FailureAt&) = default;
};
}  // namespace shell_text_data

using ShellTextData =
    std::variant<std::monostate, shell_text_data::WindowTitle, shell_text_data::FileExceedsLimit,
                 shell_text_data::BrowserDownloadFailed, shell_text_data::BrowserBackupUnreadable,
                 shell_text_data::ExportStartFailed, shell_text_data::ReadStartFailed,
                 shell_text_data::ImageReadStartFailed, shell_text_data::AutomaticBackupFailed,
                 shell_text_data::BackupRemoveFailed, shell_text_data::WindowFailedDisplay,
                 shell_text_data::WindowFailedDriver, shell_text_data::WindowFailed, shell_text_data::StartFailed,
                 shell_text_data::InternalFailure, shell_text_data::FailureAt>;

using ShellTextKinds = FamilyKinds<ShellTextKind, shell_text_count, ShellTextData>;

// The kind's number is the index, so kind has to be one of the enumerators.
constexpr bool carries_data(ShellTextKind kind) { return ShellTextKinds::carries[static_cast<std::size_t>(kind)]; }

// Keeps one rule: data is std::monostate for a fixed text and otherwise the record whose kind_of
// equals kind. The constructors set this up, but both fields can be written afterwards, so code
// that changes one must change the other with it.
struct ShellText {
    ShellTextKind kind;
    ShellTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    ShellText(ShellTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // data was default-constructed to std::monostate, the variant's first alternative, which
        // would leave a kind with placeholders without values to fill them.
        if (carries_data(fixed)) fail();
    }
    // Takes the kind from the record's type, so a caller cannot pair a record with the wrong kind.
    // Being explicit, it keeps a bare record from turning into a ShellText unnoticed.
    template <DataRecordOf<ShellTextKind> Record>
    explicit ShellText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    // Takes the string by value and moves it on, as the functions below do, so a temporary passed
    // in reaches the record without a copy of its characters.
    static ShellText window_title(std::string drawing) {
        return ShellText(shell_text_data::WindowTitle{std::move(drawing)});
    }
    // file: ProjectFile, FontFile or ImageFile; any other kind is a programming error.
    static ShellText file_exceeds_limit(ShellTextKind file, std::uint64_t limit_mib) {
        // The formatter later builds a ShellText from this kind alone, which fails for a kind that
        // carries data, and another fixed text would not name a file. Checking here stops a wrong
        // kind, such as WindowTitle, where it is passed in rather than when the sentence is
        // written.
        if (file != ShellTextKind::ProjectFile && file != ShellTextKind::FontFile && file != ShellTextKind::ImageFile)
            fail();
        return ShellText(shell_text_data::FileExceedsLimit{file, limit_mib});
    }
    static ShellText browser_download_failed(std::string file_name) {
        return ShellText(shell_text_data::BrowserDownloadFailed{std::move(file_name)});
    }
    static ShellText browser_backup_unreadable(std::string reason) {
        return ShellText(shell_text_data::BrowserBackupUnreadable{std::move(reason)});
    }
    static ShellText export_start_failed(std::string reason) {
        return ShellText(shell_text_data::ExportStartFailed{std::move(reason)});
    }
    // what comes first and reason second, matching both the fields of the record and the
    // placeholders {0} and {1}.
    static ShellText read_start_failed(std::string what, std::string reason) {
        return ShellText(shell_text_data::ReadStartFailed{std::move(what), std::move(reason)});
    }
    static ShellText image_read_start_failed(std::string reason) {
        return ShellText(shell_text_data::ImageReadStartFailed{std::move(reason)});
    }
    static ShellText automatic_backup_failed(std::string reason) {
        return ShellText(shell_text_data::AutomaticBackupFailed{std::move(reason)});
    }
    static ShellText backup_remove_failed(std::string reason) {
        return ShellText(shell_text_data::BackupRemoveFailed{std::move(reason)});
    }
    static ShellText window_failed_display(std::string details) {
        return ShellText(shell_text_data::WindowFailedDisplay{std::move(details)});
    }
    static ShellText window_failed_driver(std::string details) {
        return ShellText(shell_text_data::WindowFailedDriver{std::move(details)});
    }
    static ShellText window_failed(std::string details) {
        return ShellText(shell_text_data::WindowFailed{std::move(details)});
    }
    static ShellText start_failed(std::string details) {
        return ShellText(shell_text_data::StartFailed{std::move(details)});
    }
    static ShellText internal_failure(std::string details) {
        return ShellText(shell_text_data::InternalFailure{std::move(details)});
    }
    // Both arguments are plain strings, so the compiler cannot catch them being given in the wrong
    // order.
    static ShellText failure_at(std::string failure, std::string position) {
        return ShellText(shell_text_data::FailureAt{std::move(failure), std::move(position)});
    }

    // Compares the kind, then the record field by field: two window_failed values with different
    // details are unequal, as are window_failed and start_failed with the same details.
    friend bool operator==(const ShellText&, const ShellText&) = default;
};

// The language is a parameter, so a caller can ask for either one whatever the current language
// is.
UiText shell_text(const ShellText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_shell_text(std::string& out, const ShellText& id);

}  // namespace quillmere::text
