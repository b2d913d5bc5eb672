/*
 * Writes status texts in a given language: the kind selects a row, which is returned as it stands
 * or filled from the record by Format. The count of characters absent from the font has a second
 * pattern outside the table, passed to Format beside the row.
 */
#include "quillmere_text/status_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/tables.hpp"

namespace quillmere::text {

const std::array<std::string_view, status_text_count> status_texts_en{
    QUILLMERE_STATUS_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, status_text_count> status_texts_fr{
    QUILLMERE_STATUS_TEXTS(QUILLMERE_TEXT_FRENCH)};

// Separate from the table because a kind has one row per language, and that row holds the form for
// a count of 1.
const std::string_view characters_not_in_font_other_en{"{0} characters not in the font: left empty"};
const std::string_view characters_not_in_font_other_fr{"{0} caractères absents de la police : laissés vides"};

namespace {

using namespace status_text_data;

struct Format {
    std::string_view row;
    std::string_view characters_other;

    std::string operator()(const CharactersNotInFont& d) const {
        // Only exactly 1 takes the row, returned unfilled; 0 goes to the other form and reads "0
        // characters not in the font: left empty".
        if (d.count == 1) return std::string(row);
        return fill_pattern(characters_other, {std::to_string(d.count)});
    }
    std::string operator()(const CutTo& d) const { return fill_pattern(row, {std::to_string(d.side)}); }
    std::string operator()(const Cropped& d) const { return fill_pattern(row, {d.key}); }
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText status_text(const StatusText& id, Language language) {
    const auto& rows = in_language(language, status_texts_en, status_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // Stops a kind paired with the wrong data before the visitor would format it with another
    // kind's row.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    // Chosen for every kind that carries data, though only the CharactersNotInFont overload reads
    // it.
    const std::string_view other =
        in_language(language, characters_not_in_font_other_en, characters_not_in_font_other_fr);
    return UiText(std::visit(Format{row, other}, id.data));
}

void fmt_status_text(std::string& out, const StatusText& id) { out += status_text(id, current_language()).view(); }

}  // namespace quillmere::text
