/*
 * Turns a LayerText into words: the language picks a table, the kind picks the row, and Format
 * fills the row when the kind carries data. The enum and the tables here expand the same macro
 * list, which keeps kind numbers and rows in step.
 */
#include "quillmere_text/layer_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/tables.hpp"

namespace quillmere::text {

const std::array<std::string_view, layer_text_count> layer_texts_en{ QUILLMERE_LAYER_TEXTS(QUILLMERE_TEXT_ENGLISH) };

const std::array<std::string_view, layer_text_count> layer_texts_fr{ QUILLMERE_LAYER_TEXTS(QUILLMERE_TEXT_FRENCH) };

const std::array<std::string_view, motion_property_count> motion_property_names_en{
    QUILLMERE_MOTION_PROPERTIES(QUILLMERE_TEXT_ENGLISH)};
const std::array<std::string_view, motion_property_count> motion_property_names_fr{
    QUILLMERE_MOTION_PROPERTIES(QUILLMERE_TEXT_FRENCH)};

namespace {

using namespace layer_text_data;

// A visitor with one overload for each alternative of LayerTextData; std::visit does not compile
// if a new record has none.
struct Format {
    std::string_view row;
    Language language;

    std::string_view name(MotionProperty p) const { return motion_property_name(p, language); }
    std::string_view axis(bool y_axis) const {
        const auto& rows = in_language(language, layer_texts_en, layer_texts_fr);
        return rows[static_cast<std::size_t>(y_axis ? LayerTextKind::AxisY : LayerTextKind::AxisX)];
    }

    std::string operator()(const Verbatim& d) const { return d.text; }
    std::string operator()(const SettingsOf& d) const { return fill_pattern(row, {d.name}); }
    // The temporary string lives until the whole expression ends, so the view of it stays valid
    // during fill_pattern.
    std::string operator()(const NewLayerName& d) const { return fill_pattern(row, {std::to_string(d.number)}); }
    std::string operator()(const NewGroupName& d) const { return fill_pattern(row, {std::to_string(d.number)}); }
    std::string operator()(const PropertyName& d) const { return std::string(name(d.property)); }
    std::string operator()(const Animate& d) const { return fill_pattern(row, {name(d.property)}); }
    std::string operator()(const StopAnimatingAnimated& d) const { return fill_pattern(row, {name(d.property)}); }
    std::string operator()(const StopAnimatingKeyHere& d) const { return fill_pattern(row, {name(d.property)}); }
    // With a row "{0} {1}", the property name "Position" and y_axis true, this gives "Position Y".
    std::string operator()(const PropertyAxis& d) const {
        return fill_pattern(row, {name(d.property), axis(d.y_axis)});
    }
    // Needed because std::visit must accept every alternative. layer_text sends only kinds with
    // data here.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

std::string_view motion_property_name(MotionProperty property, Language language) {
    const auto index = static_cast<std::size_t>(property);
    // An enum can hold a number cast from elsewhere, which would index past the table.
    if (index >= motion_property_count) fail();
    return in_language(language, motion_property_names_en, motion_property_names_fr)[index];
}

UiText layer_text(const LayerText& id, Language language) {
    const auto& rows = in_language(language, layer_texts_en, layer_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // kind and data are public and may have been set apart, so a mismatch stops here before a
    // record meets another kind's row.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    // A fixed text is returned as a view of the table, without a copy.
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row, language}, id.data));
}

void fmt_layer_text(std::string& out, const LayerText& id) { out += layer_text(id, current_language()).view(); }

}  // namespace quillmere::text
