/*
 * Turns an ActionText into finished text in a given language. The kind picks a row from the
 * English or French table; a fixed text is that row as it stands, while for the others a visitor
 * fills the row with the values of the data record. A kind and record that do not belong together,
 * or a digit out of range, end in fail().
 */
#include "quillmere_text/action_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

// Both tables expand the same list as ActionTextKind, so a kind's number is also its row in either
// language.
const std::array<std::string_view, action_text_count> action_texts_en{
    QUILLMERE_ACTION_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, action_text_count> action_texts_fr{
    QUILLMERE_ACTION_TEXTS(QUILLMERE_TEXT_FRENCH)};

namespace {

using namespace action_text_data;

// The digit actions are numbered 1 to 9; anything else is a caller's slip.
std::string digit_text(std::uint8_t digit) {
    if (digit < 1 || digit > 9) fail();
    // The digit is promoted to int here, so 7 becomes the text "7" and not the character with code
    // 7.
    return std::to_string(digit);
}

// Visitor over ActionTextData, with one overload per alternative; a record added to the variant
// needs one here too, or std::visit will not compile. Values are passed in a fixed order that the
// patterns of both languages rely on.
struct Format {
    std::string_view row;

    std::string operator()(const GlyphColorN& d) const { return fill_pattern(row, {digit_text(d.digit)}); }
    std::string operator()(const BackgroundColorN& d) const { return fill_pattern(row, {digit_text(d.digit)}); }
    std::string operator()(const HintGlyphColorN& d) const { return fill_pattern(row, {digit_text(d.digit)}); }
    std::string operator()(const HintBackgroundColorN& d) const { return fill_pattern(row, {digit_text(d.digit)}); }
    std::string operator()(const KeyUsedBy& d) const { return fill_pattern(row, {d.key, d.action}); }
    std::string operator()(const KeyComesWith& d) const { return fill_pattern(row, {d.key, d.action, d.other_key}); }
    std::string operator()(const NameHintKey& d) const { return fill_pattern(row, {d.name, d.hint, d.key}); }
    std::string operator()(const KeyPair& d) const { return fill_pattern(row, {d.first, d.second}); }
    std::string operator()(const NameKey& d) const { return fill_pattern(row, {d.name, d.key}); }
    std::string operator()(const NameHint& d) const { return fill_pattern(row, {d.name, d.hint}); }
    // Reached only if a kind that carries data came without a record, which action_text checks for
    // beforehand.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText action_text(const ActionText& id, Language language) {
    const auto& rows = in_language(language, action_texts_en, action_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // The fields of ActionText are public and can be changed separately, so the pair is checked
    // again before use.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row}, id.data));
}

void fmt_action_text(std::string& out, const ActionText& id) { out += action_text(id, current_language()).view(); }

}  // namespace quillmere::text
