/*
 * Writes the dialog texts: dialog_text takes the row for the kind from the English or French
 * table, checks that the record fits the kind, and lets Format fill the row's placeholders from
 * the record. Kinds without data return their row unfilled. Format needs only the row, because
 * nothing it inserts depends on the language. fmt_dialog_text does the same in the current
 * language and appends to what out already holds.
 */
#include "quillmere_text/dialog_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

const std::array<std::string_view, dialog_text_count> dialog_texts_en{
    QUILLMERE_DIALOG_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, dialog_text_count> dialog_texts_fr{
    QUILLMERE_DIALOG_TEXTS(QUILLMERE_TEXT_FRENCH)};

namespace {

using namespace dialog_text_data;

std::string number(std::uint64_t n) { return std::to_string(n); }

// No text of this family inflects a counted word: 54 writes "cell(s)".
struct Format {
    std::string_view row;

    std::string operator()(const PixelSize& d) const { return fill_pattern(row, {number(d.width), number(d.height)}); }
    std::string operator()(const Bytes& d) const { return fill_pattern(row, {number(d.count)}); }
    std::string operator()(const PreparingGifProgress& d) const {
        return fill_pattern(row, {number(d.done), number(d.total)});
    }
    std::string operator()(const GifStartFailed& d) const { return fill_pattern(row, {d.reason}); }
    std::string operator()(const GlyphsWithoutCharacter& d) const {
        // The code point is turned into UTF-8 text first, because the row is filled with text;
        // U+003F arrives as a question mark.
        std::string written_as;
        append_utf8(written_as, d.written_as);
        return fill_pattern(row, {number(d.cells), written_as});
    }
    std::string operator()(const SaveChangesQuestion& d) const { return fill_pattern(row, {d.drawing}); }
    std::string operator()(const BackupsFound& d) const { return fill_pattern(row, {number(d.count)}); }
    std::string operator()(const DiscardBackupsQuestion& d) const { return fill_pattern(row, {number(d.count)}); }
    std::string operator()(const BrowserKeptBackups& d) const { return fill_pattern(row, {number(d.count)}); }
    std::string operator()(const AnotherProgramChanged& d) const { return fill_pattern(row, {d.file_name}); }
    std::string operator()(const ReplaceQuestion& d) const { return fill_pattern(row, {d.file_name}); }
    std::string operator()(const AboutVersion& d) const { return fill_pattern(row, {d.version}); }
    std::string operator()(const ReleaseHeading& d) const { return fill_pattern(row, {d.version, d.date}); }
    // std::visit needs an overload for each alternative, this one included. There is no return
    // after fail(), so control must not come back from it.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText dialog_text(const DialogText& id, Language language) {
    const auto& rows = in_language(language, dialog_texts_en, dialog_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // Must stand before the visit: Format chooses arguments by the record's type and would fill a
    // row of another kind without noticing.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row}, id.data));
}

void fmt_dialog_text(std::string& out, const DialogText& id) { out += dialog_text(id, current_language()).view(); }

}  // namespace quillmere::text
