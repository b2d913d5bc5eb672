/*
 * Describes layer texts as values free of language: a kind, with a record beside it when the
 * wording needs a name, a number or a motion property. Several records hold a MotionProperty and
 * not its finished name, so that the name is looked up in the same language as the sentence around
 * it. A LayerText starts from a bare kind or a factory function; layer_text then finds the row by
 * the kind's number and fills it from the record.
 */
#pragma once
// Texts of the move-layer tool and the layer settings panel: help lines,
// default layer and group names, the motion properties and animate choices.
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
#include "quillmere_text/tables/layer_text.hpp"
#include "quillmere_text/tables/motion_property.hpp"

namespace quillmere::text {

// The five animatable properties of a layer, in track order.
enum class MotionProperty : std::uint8_t { QUILLMERE_MOTION_PROPERTIES(QUILLMERE_TEXT_NAME) };

// These are the spellings used in code; motion_property_name gives the words for the user.
inline constexpr auto motion_property_kind_names = QUILLMERE_TEXT_NAMES(QUILLMERE_MOTION_PROPERTIES);
// Also the first number that is no property: motion_property_name fails on an index this large or
// larger.
inline constexpr std::size_t motion_property_count = motion_property_kind_names.size();

// The view points into a static table, so it may be kept after the call.
std::string_view motion_property_name(MotionProperty property, Language language);

// The kinds in the order of tables/layer_text.hpp, which also gives their names and texts.
enum class LayerTextKind : std::uint16_t { QUILLMERE_LAYER_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto layer_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_LAYER_TEXTS);
// Sizes the English and French tables too, whose rows are read by kind number.
inline constexpr std::size_t layer_text_count = layer_text_names.size();

namespace layer_text_data {
// Carries a finished text, which layer_text returns unchanged in either language, for places that
// take a LayerText but already have the words.
struct Verbatim {
    static constexpr LayerTextKind kind_of = LayerTextKind::Verbatim;
    std::string text;
    friend bool operator==(const Verbatim&, const Verbatim&) = default;
};
struct SettingsOf {
    static constexpr LayerTextKind kind_of = LayerTextKind::SettingsOf;
    std::string name;
    friend bool operator==(const SettingsOf&, const SettingsOf&) = default;
};
// The number is written as plain digits without grouping: 1200 in a row "Calque {0}" gives "Calque
// 1200".
struct NewLayerName {
    static constexpr LayerTextKind kind_of = LayerTextKind::NewLayerName;
    std::uint64_t number;
    friend bool operator==(const NewLayerName&, const NewLayerName&) = default;
};
struct NewGroupName {
    static constexpr LayerTextKind kind_of = LayerTextKind::NewGroupName;
    std::uint64_t number;
    friend bool operator==(const NewGroupName&, const NewGroupName&) = default;
};
struct PropertyName {
    static constexpr LayerTextKind kind_of = LayerTextKind::PropertyName;
    MotionProperty property;
    friend bool operator==(const PropertyName&, const PropertyName&) = default;
};
struct Animate {
    static constexpr LayerTextKind kind_of = LayerTextKind::Animate;
    MotionProperty property;
    friend bool operator==(const Animate&, const Animate&) = default;
};
// Carries the same value as StopAnimatingKeyHere. The two differ only in kind, so the caller tells
// them apart by the factory function it picks.
struct StopAnimatingAnimated {
    static constexpr LayerTextKind kind_of = LayerTextKind::StopAnimatingAnimated;
    MotionProperty property;
    friend bool operator==(const StopAnimatingAnimated&, const StopAnimatingAnimated&) = default;
};
struct StopAnimatingKeyHere {
    static constexpr LayerTextKind kind_of = LayerTextKind::StopAnimatingKeyHere;
    MotionProperty property;
    friend bool operator==(const StopAnimatingKeyHere&, const StopAnimatingKeyHere&) = default;
};
// The axis is a flag and not a letter, because the letter is a table row of its own, looked up in
// the chosen language.
struct PropertyAxis {
    static constexpr LayerTextKind kind_of = LayerTextKind::PropertyAxis;
    MotionProperty property;
    bool y_axis;  // false: "X", true: "Y"
    friend bool operator==(const PropertyAxis&, const PropertyAxis&) = default;
};
}  // namespace layer_text_data

using LayerTextData =
    std::variant<std::monostate, layer_text_data::Verbatim, layer_text_data::SettingsOf, layer_text_data::NewLayerName,
                 layer_text_data::NewGroupName, layer_text_data::PropertyName, layer_text_data::Animate,
                 layer_text_data::StopAnimatingAnimated, layer_text_data::StopAnimatingKeyHere,
                 layer_text_data::PropertyAxis>;

using LayerTextKinds = FamilyKinds<LayerTextKind, layer_text_count, LayerTextData>;

// Indexes by the kind's number with no range check here, so pass only real enumerators.
constexpr bool carries_data(LayerTextKind kind) { return LayerTextKinds::carries[static_cast<std::size_t>(kind)]; }

// The constructors set kind and data as a pair. Both stay public, and layer_text fails if later
// assignments have left them mismatched.
struct LayerText {
    LayerTextKind kind;
    LayerTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    LayerText(LayerTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // Kinds such as Animate must come from their factory function; a bare kind would leave no
        // property to name.
        if (carries_data(fixed)) fail();
    }
    // Explicit, so a record does not turn into a LayerText unnoticed; its type alone decides the
    // kind.
    template <DataRecordOf<LayerTextKind> Record>
    explicit LayerText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static LayerText verbatim(std::string text) { return LayerText(layer_text_data::Verbatim{std::move(text)}); }
    static LayerText settings_of(std::string name) { return LayerText(layer_text_data::SettingsOf{std::move(name)}); }
    static LayerText new_layer_name(std::uint64_t number) { return LayerText(layer_text_data::NewLayerName{number}); }
    static LayerText new_group_name(std::uint64_t number) { return LayerText(layer_text_data::NewGroupName{number}); }
    static LayerText property_name(MotionProperty property) {
        return LayerText(layer_text_data::PropertyName{property});
    }
    static LayerText animate(MotionProperty property) { return LayerText(layer_text_data::Animate{property}); }
    static LayerText stop_animating_animated(MotionProperty property) {
        return LayerText(layer_text_data::StopAnimatingAnimated{property});
    }
    static LayerText stop_animating_key_here(MotionProperty property) {
        return LayerText(layer_text_data::StopAnimatingKeyHere{property});
    }
    static LayerText property_axis(MotionProperty property, bool y_axis) {
        return LayerText(layer_text_data::PropertyAxis{property, y_axis});
    }

    // Compares what was asked for, not the words: a verbatim text never equals a property_name
    // text, even if both read the same on screen.
    friend bool operator==(const LayerText&, const LayerText&) = default;
};

// The language is a parameter, so one LayerText can be written in both languages. Kinds with data
// return an owned string, whose view() lasts only as long as the UiText.
UiText layer_text(const LayerText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_layer_text(std::string& out, const LayerText& id);

}  // namespace quillmere::text
