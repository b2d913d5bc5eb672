/*
 * Turns a FilterText into its wording in the asked language. filter_text takes the row at the
 * kind's index from that language's table, checks that the data fits the kind, and returns the row
 * as it stands or lets Format fill its placeholders. An effect count of 0 leaves this path for a
 * text of its own.
 */
#include "quillmere_text/filter_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

// Both tables expand the list that also makes the enum, so row i belongs to the kind of value i.
const std::array<std::string_view, filter_text_count> filter_texts_en{
    QUILLMERE_FILTER_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, filter_text_count> filter_texts_fr{
    QUILLMERE_FILTER_TEXTS(QUILLMERE_TEXT_FRENCH)};

const std::string_view effects_none_en = "Effects";
const std::string_view effects_none_fr = "Effets";

namespace {

using namespace filter_text_data;

// Visitor with one overload per alternative of FilterTextData; a record added to the variant
// without an overload here stops std::visit from compiling.
struct Format {
    std::string_view row;

    std::string operator()(const EffectsCount& d) const { return fill_pattern(row, {std::to_string(d.count)}); }
    std::string operator()(const ShowEffect& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const HideEffect& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const ShowSettingsOf& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const HideSettingsOf& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const MenuOf& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const Animate& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const StopAnimatingAnimated& d) const { return fill_pattern(row, {d.name}); }
    std::string operator()(const StopAnimatingKeyHere& d) const { return fill_pattern(row, {d.name}); }
    // Fixed kinds return before the visit, so no valid id gets here, but std::visit needs every
    // alternative handled.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

UiText filter_text(const FilterText& id, Language language) {
    const auto& rows = in_language(language, filter_texts_en, filter_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // Has to precede the visit: the row was chosen by kind while Format chooses by the type in
    // data, so a mismatch would fill one kind's pattern with another kind's fields.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    // An empty stack reads "Effects" alone, a static text like the fixed ones.
    if (const auto* effects = std::get_if<EffectsCount>(&id.data); effects && effects->count == 0)
        return UiText(in_language(language, effects_none_en, effects_none_fr));
    return UiText(std::visit(Format{row}, id.data));
}

void fmt_filter_text(std::string& out, const FilterText& id) { out += filter_text(id, current_language()).view(); }

}  // namespace quillmere::text
