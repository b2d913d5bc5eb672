/*
 * Turns a TimelineText into its English or French wording and names the easing kinds.
 * timeline_text takes the row for the kind from the table of the asked language, checks that the
 * record fits, and returns the row itself or has Format fill it. Format also carries the language,
 * because property names, easing names, decimals and the plural of moving frames depend on it.
 * fmt_timeline_text does the same with the current language and appends the result.
 */
#include "quillmere_text/timeline_text.hpp"

#include <string>
#include <string_view>

#include "quillmere_text/family_tables.hpp"

namespace quillmere::text {

// Rows are found by the numeric value of the kind, so both language tables have to keep the order
// of the enum; expanding the same list for each ensures it.
const std::array<std::string_view, timeline_text_count> timeline_texts_en{
    QUILLMERE_TIMELINE_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, timeline_text_count> timeline_texts_fr{
    QUILLMERE_TIMELINE_TEXTS(QUILLMERE_TEXT_FRENCH)};

// The plural forms stand apart because the MovingFrames row in the tables is the singular one.
const std::string_view moving_frames_other_en = "Moving {0} frames";
const std::string_view moving_frames_other_fr = "Déplacement de {0} images";

// Indexed by EasingKind and read through easing_kind_name, which checks the range.
const std::array<std::string_view, easing_kind_count> easing_names_en{
    QUILLMERE_EASING_KINDS(QUILLMERE_TEXT_ENGLISH)};
const std::array<std::string_view, easing_kind_count> easing_names_fr{
    QUILLMERE_EASING_KINDS(QUILLMERE_TEXT_FRENCH)};

namespace {

using namespace timeline_text_data;

std::string number(std::uint64_t n) { return std::to_string(n); }

struct Format {
    // The row is already in the right language; the language beside it serves the parts that are
    // looked up separately.
    std::string_view row;
    Language language;

    std::string_view name(MotionProperty p) const { return motion_property_name(p, language); }
    // Both languages keep the decimal point, so the two forms agree.
    std::string decimal(double value, std::uint32_t decimals) const {
        // Trailing zeros are dropped, so the number of decimals is an upper limit: 12.5 with 2
        // decimals gives "12.5", and 24 with 1 gives "24".
        return language == Language::French ? trimmed_decimal_fr(value, decimals) : trimmed_decimal_en(value, decimals);
    }

    std::string operator()(const PickedFramesDuration& d) const { return fill_pattern(row, {number(d.frames)}); }
    std::string operator()(const FramesPerSecond& d) const { return fill_pattern(row, {decimal(d.value, d.decimals)}); }
    std::string operator()(const DecimalNumber& d) const { return fill_pattern(row, {decimal(d.value, d.decimals)}); }
    std::string operator()(const Milliseconds& d) const { return fill_pattern(row, {number(d.duration)}); }
    std::string operator()(const MovingFrames& d) const {
        // The row has its number written in ("Moving 1 frame", "Déplacement d'une image"), so
        // there is nothing to fill.
        if (d.count == 1) return std::string(row);
        // Reached by 0 as well as by 2 and more: 0 gives "Moving 0 frames" and "Déplacement de 0
        // images".
        return fill_pattern(in_language(language, moving_frames_other_en, moving_frames_other_fr), {number(d.count)});
    }
    std::string operator()(const LayerFrameCell& d) const {
        return fill_pattern(row, {number(d.layer), number(d.frame)});
    }
    std::string operator()(const HeldFromTo& d) const { return fill_pattern(row, {number(d.first), number(d.last)}); }
    std::string operator()(const LayerVisible& d) const { return fill_pattern(row, {number(d.layer)}); }
    std::string operator()(const LayerLocked& d) const { return fill_pattern(row, {number(d.layer)}); }
    std::string operator()(const LayerSolo& d) const { return fill_pattern(row, {number(d.layer)}); }
    std::string operator()(const FrameNumber& d) const { return fill_pattern(row, {number(d.frame)}); }
    std::string operator()(const FrameNamed& d) const { return fill_pattern(row, {number(d.frame), d.name}); }
    std::string operator()(const LayerContent& d) const { return fill_pattern(row, {number(d.layer)}); }
    std::string operator()(const LayerTracks& d) const { return fill_pattern(row, {number(d.layer)}); }
    // The record keeps the property itself and its name is found here: layer 2 with Anchor gives
    // "Layer 2, Anchor" or "Calque 2, Ancre".
    std::string operator()(const LayerProperty& d) const {
        return fill_pattern(row, {number(d.layer), name(d.property)});
    }
    std::string operator()(const LayerPropertyFrame& d) const {
        return fill_pattern(row, {number(d.layer), name(d.property), number(d.frame)});
    }
    // Fills the same values as the frame form above; the word for the key comes from the row.
    std::string operator()(const LayerPropertyKey& d) const {
        return fill_pattern(row, {number(d.layer), name(d.property), number(d.frame)});
    }
    // The punctuation belongs to the row, which is how French gets "Wave : Speed" and English
    // "Wave: Speed".
    std::string operator()(const LabelValue& d) const { return fill_pattern(row, {d.label, d.value}); }
    std::string operator()(const LayerNamedRow& d) const {
        return fill_pattern(row, {number(d.layer), d.first, d.second});
    }
    // The two names are inserted as given, without translation, between the layer and the frame
    // number.
    std::string operator()(const LayerNamedRowFrame& d) const {
        return fill_pattern(row, {number(d.layer), d.first, d.second, number(d.frame)});
    }
    std::string operator()(const LayerNamedRowKey& d) const {
        return fill_pattern(row, {number(d.layer), d.first, d.second, number(d.frame)});
    }
    // The identifier holds only the easing kind, so its name follows the language of the lookup.
    std::string operator()(const EasingName& d) const {
        return fill_pattern(row, {easing_kind_name(d.easing, language)});
    }
    // Fixed texts are returned before the visit, so an empty record does not reach this in a
    // normal lookup; std::visit still requires the overload.
    std::string operator()(const std::monostate&) const { fail(); }
};

}  // namespace

std::string_view easing_kind_name(EasingKind easing, Language language) {
    const auto index = static_cast<std::size_t>(easing);
    // An enum can hold a value outside its list after a cast, so the index is checked before it
    // reaches the array.
    if (index >= easing_kind_count) fail();
    return in_language(language, easing_names_en, easing_names_fr)[index];
}

UiText timeline_text(const TimelineText& id, Language language) {
    // Bound by reference, so choosing a language does not copy a whole table.
    const auto& rows = in_language(language, timeline_texts_en, timeline_texts_fr);
    const std::string_view row = rows[static_cast<std::size_t>(id.kind)];
    const bool with_data = carries_data(id.kind);
    // Has to come before the visit: a record of another kind would otherwise fill a row that was
    // not written for it.
    if (!record_matches(id.kind, with_data, id.data)) fail();
    if (!with_data) return UiText(row);
    return UiText(std::visit(Format{row, language}, id.data));
}

// Reads the language at the moment of the call and appends, keeping what out already holds.
void fmt_timeline_text(std::string& out, const TimelineText& id) {
    out += timeline_text(id, current_language()).view();
}

}  // namespace quillmere::text
