/*
 * Builds the shell's sentences from a language's row and the data of a ShellText. shell_text picks
 * the row by kind, checks that kind and data agree, then returns a fixed row as it stands or lets
 * Format fill the pattern from the record. fmt_shell_text does the same for the current language.
 */
#include "quillmere_text/shell_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// Both arrays expand the table that numbers the kinds, so the row at a kind's number is that
// kind's text.
const std::array<std::string_view, shell_text_count> shell_texts_en{ QUILLMERE_SHELL_TEXTS(QUILLMERE_TEXT_ENGLISH) };

const std::array<std::string_view, shell_text_count> shell_texts_fr{ QUILLMERE_SHELL_TEXTS(QUILLMERE_TEXT_FRENCH) };

namespace {

using namespace shell_text_data;

// Visitor with one overload per record; the order of the values in each list decides which
// placeholder they fill, the first going to {0}.
struct Format {
    std::string_view row;
    Language language;

    std::string operator()(const WindowTitle& d) const { return fill_pattern(row, {d.drawing}); }
    std::string operator()(const FileExceedsLimit& d) const {
        // The nested kind of file is written in the same language as the sentence around it.
        const UiText file = shell_text(ShellText(d.file), language);
        // file is a named local so that its view stays valid while the pattern is filled.
        return fill_pattern(row, {file.view(), std::to_string(d.limit_mib)});
    }
    std::string operator()(const BrowserDownloadFailed& d) const { return fill_pattern(row, {d.file_name}); }
    std::string operator()(const BrowserBackupUnreadable& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const ExportStartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const ReadStartFailed& d) const { return fill_pattern(row, {d.what, d.reason}); }
    std::string operator()(const ImageReadStartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const AutomaticBackupFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const BackupRemoveFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const WindowFailedDisplay& d) const { return fill_pattern(row, {d.details}); }
    std::string operator()(const WindowFailedDriver& d) const { return fill_pattern(row, {d.details}); }
    std::string operator()(const WindowFailed& d) const { return fill_pattern(row, {d.details}); }
    std::string operator()(const StartFailed& d) const { return fill_pattern(row, {d.details}); }
    std::string operator()(const InternalFailure& d) const { return fill_pattern(row, {d.details}); }
    std::string operator()(const FailureAt& d) const { return fill_pattern(row, {d.failure, d.position}); }
    // std::visit needs an overload for the empty alternative too, though shell_text returns fixed
    // texts before it visits.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText shell_text(const ShellText& id, Language language) {
    const auto& rows = in_language(language, shell_texts_en, shell_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // kind and data are public fields and can be set apart from each other, so the pair is checked
    // before the record is used.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row, language}, id.data));
}

void fmt_shell_text(std::string& out, const ShellText& id) { out += shell_text(id, current_language()).view(); }

}  // namespace quillmere::text
