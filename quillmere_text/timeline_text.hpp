/*
 * Pairs each timeline text with the values it needs, so that it can be passed around and compared
 * before it is put into words in some language. A TimelineText holds a kind and a variant: a fixed
 * text leaves the variant empty, any other holds the record whose kind_of names its kind. The
 * factories build the record and hand it to the record constructor, which sets both halves
 * together. The enum, its names and their count come from one list macro; the records, the variant
 * and the factories are written by hand and have to be kept in step with that list.
 */
#pragma once
// Texts of the timeline: transport and onion skin, durations and frame
// rates, frame and layer rows, blocks of cels, motion-key rows and help lines.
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
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/tables/easing_kind.hpp"
#include "quillmere_text/tables/timeline_text.hpp"

namespace quillmere::text {

// The easings of a motion key, in key order.
enum class EasingKind : std::uint8_t { QUILLMERE_EASING_KINDS(QUILLMERE_TEXT_NAME) };

// Built from the same list as EasingKind, so an easing added to that list reaches the enum and the
// names together and in the same order.
inline constexpr auto easing_kind_names = QUILLMERE_TEXT_NAMES(QUILLMERE_EASING_KINDS);
inline constexpr std::size_t easing_kind_count = easing_kind_names.size();

// The result is a view and owns no characters; a caller that needs a string of its own has to copy
// it.
std::string_view easing_kind_name(EasingKind easing, Language language);

// The kinds in the order of tables/timeline_text.hpp, which also gives their names and texts.
enum class TimelineTextKind : std::uint16_t { QUILLMERE_TIMELINE_TEXTS(QUILLMERE_TEXT_NAME) };

// The kinds' names as the code spells them.
inline constexpr auto timeline_text_names = QUILLMERE_TEXT_NAMES(QUILLMERE_TIMELINE_TEXTS);
// Handed to FamilyKinds below as the number of kinds, so it follows the list without a number to
// update by hand.
inline constexpr std::size_t timeline_text_count = timeline_text_names.size();

namespace timeline_text_data {
// Like the records after it, this is a plain aggregate tied to one kind by kind_of. The
// constructor of TimelineText reads kind_of from the type, so a record copied as a pattern for a
// new one needs its own kind there, or the new text would go out under the old kind.
struct PickedFramesDuration {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::PickedFramesDuration;
    std::uint64_t frames;
    friend bool operator==(const PickedFramesDuration&, const PickedFramesDuration&) = default;
};
// The decimals belong to the value's identity: {12.0, 1} and {12.0, 2} compare unequal although
// the rate is the same. The rate is compared as a double, exactly and without a tolerance, and a
// NaN is unequal even to itself.
struct FramesPerSecond {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::FramesPerSecond;
    double value;
    std::uint32_t decimals;
    friend bool operator==(const FramesPerSecond&, const FramesPerSecond&) = default;
};
// Has the same fields as FramesPerSecond but is a type of its own, so the variant and the
// comparison keep a bare number apart from a rate.
struct DecimalNumber {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::DecimalNumber;
    double value;
    std::uint32_t decimals;
    friend bool operator==(const DecimalNumber&, const DecimalNumber&) = default;
};
struct Milliseconds {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::Milliseconds;
    std::uint32_t duration;
    friend bool operator==(const Milliseconds&, const Milliseconds&) = default;
};
struct MovingFrames {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::MovingFrames;
    std::uint64_t count;
    friend bool operator==(const MovingFrames&, const MovingFrames&) = default;
};
// Both numbers have the same type, so the compiler can't notice them swapped; the order is layer,
// then frame, here and in the factory.
struct LayerFrameCell {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerFrameCell;
    std::uint64_t layer;
    std::uint64_t frame;
    friend bool operator==(const LayerFrameCell&, const LayerFrameCell&) = default;
};
// Both ends are kept as given, with no check that first comes before last.
struct HeldFromTo {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::HeldFromTo;
    std::uint64_t first;
    std::uint64_t last;
    friend bool operator==(const HeldFromTo&, const HeldFromTo&) = default;
};
struct LayerVisible {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerVisible;
    std::uint64_t layer;
    friend bool operator==(const LayerVisible&, const LayerVisible&) = default;
};
struct LayerLocked {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerLocked;
    std::uint64_t layer;
    friend bool operator==(const LayerLocked&, const LayerLocked&) = default;
};
struct LayerSolo {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerSolo;
    std::uint64_t layer;
    friend bool operator==(const LayerSolo&, const LayerSolo&) = default;
};
struct FrameNumber {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::FrameNumber;
    std::uint64_t frame;
    friend bool operator==(const FrameNumber&, const FrameNumber&) = default;
};
// Owns its name, so the text stays valid after the caller's string is gone.
struct FrameNamed {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::FrameNamed;
    std::uint64_t frame;
    std::string name;
    friend bool operator==(const FrameNamed&, const FrameNamed&) = default;
};
struct LayerContent {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerContent;
    std::uint64_t layer;
    friend bool operator==(const LayerContent&, const LayerContent&) = default;
};
struct LayerTracks {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerTracks;
    std::uint64_t layer;
    friend bool operator==(const LayerTracks&, const LayerTracks&) = default;
};
struct LayerProperty {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerProperty;
    std::uint64_t layer;
    MotionProperty property;
    friend bool operator==(const LayerProperty&, const LayerProperty&) = default;
};
// Property and frame together pick the text. LayerPropertyKey below has the same three fields, and
// only the type, through kind_of, tells the two apart.
struct LayerPropertyFrame {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerPropertyFrame;
    std::uint64_t layer;
    MotionProperty property;
    std::uint64_t frame;
    friend bool operator==(const LayerPropertyFrame&, const LayerPropertyFrame&) = default;
};
struct LayerPropertyKey {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerPropertyKey;
    std::uint64_t layer;
    MotionProperty property;
    std::uint64_t frame;
    friend bool operator==(const LayerPropertyKey&, const LayerPropertyKey&) = default;
};
// Both parts arrive as finished strings. They keep the wording they were built with, even if the
// text around them is later asked for in another language.
struct LabelValue {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LabelValue;
    std::string label;
    std::string value;
    friend bool operator==(const LabelValue&, const LabelValue&) = default;
};
// The row is named by two strings here, where LayerProperty uses a MotionProperty; the strings are
// stored as given, empty ones included.
struct LayerNamedRow {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerNamedRow;
    std::uint64_t layer;
    std::string first;
    std::string second;
    friend bool operator==(const LayerNamedRow&, const LayerNamedRow&) = default;
};
struct LayerNamedRowFrame {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerNamedRowFrame;
    std::uint64_t layer;
    std::string first;
    std::string second;
    std::uint64_t frame;
    friend bool operator==(const LayerNamedRowFrame&, const LayerNamedRowFrame&) = default;
};
// Same fields as LayerNamedRowFrame. Code that visits the variant must go by the type or the kind,
// since the contents can't tell a key from a frame.
struct LayerNamedRowKey {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::LayerNamedRowKey;
    std::uint64_t layer;
    std::string first;
    std::string second;
    std::uint64_t frame;
    friend bool operator==(const LayerNamedRowKey&, const LayerNamedRowKey&) = default;
};
// Stores the easing itself and not its name, so the choice of language stays open until the text
// is written.
struct EasingName {
    static constexpr TimelineTextKind kind_of = TimelineTextKind::EasingName;
    EasingKind easing;
    friend bool operator==(const EasingName&, const EasingName&) = default;
};
}  // namespace timeline_text_data

using TimelineTextData =
    std::variant<std::monostate, timeline_text_data::PickedFramesDuration, timeline_text_data::FramesPerSecond,
                 timeline_text_data::DecimalNumber, timeline_text_data::Milliseconds,
                 timeline_text_data::MovingFrames, timeline_text_data::LayerFrameCell,
                 timeline_text_data::HeldFromTo, timeline_text_data::LayerVisible, timeline_text_data::LayerLocked,
                 timeline_text_data::LayerSolo, timeline_text_data::FrameNumber, timeline_text_data::FrameNamed,
                 timeline_text_data::LayerContent, timeline_text_data::LayerTracks,
                 timeline_text_data::LayerProperty, timeline_text_data::LayerPropertyFrame,
                 timeline_text_data::LayerPropertyKey, timeline_text_data::LabelValue,
                 timeline_text_data::LayerNamedRow, timeline_text_data::LayerNamedRowFrame,
                 timeline_text_data::LayerNamedRowKey, timeline_text_data::EasingName>;

using TimelineTextKinds = FamilyKinds<TimelineTextKind, timeline_text_count, TimelineTextData>;

// The kind's number is used directly as the index, with no range check here, so the argument must
// be one of the enum's own values and not a number cast to it.
constexpr bool carries_data(TimelineTextKind kind) {
    return TimelineTextKinds::carries[static_cast<std::size_t>(kind)];
}

// The kind and the variant must agree: monostate for a fixed text, otherwise the record with that
// kind_of. The constructors establish this, but both members are public and can be assigned, so
// code that changes one has to change the other too.
struct TimelineText {
    TimelineTextKind kind;
    TimelineTextData data;

    // A fixed text; naming a kind that carries data this way is a programming error.
    TimelineText(TimelineTextKind fixed) : kind(fixed) {  // NOLINT: implicit by design
        // By now data has been default-constructed to monostate, the first alternative of the
        // variant. A kind such as FrameNumber would then claim a frame that isn't there, so it
        // ends in fail() instead of reaching the code that writes the text.
        if (carries_data(fixed)) fail();
    }
    // The kind comes from the record's type and can't be passed separately, so it can't contradict
    // the data. The record is taken by value and moved into the variant, which spares a second
    // copy of its strings.
    template <DataRecordOf<TimelineTextKind> Record>
    explicit TimelineText(Record record) : kind(Record::kind_of), data(std::move(record)) {}

    static TimelineText picked_frames_duration(std::uint64_t frames) {
        return TimelineText(timeline_text_data::PickedFramesDuration{frames});
    }
    // The value is not rounded here: frames_per_second(12.5, 1) stores exactly 12.5 and 1 under
    // the kind FramesPerSecond.
    static TimelineText frames_per_second(double value, std::uint32_t decimals) {
        return TimelineText(timeline_text_data::FramesPerSecond{value, decimals});
    }
    static TimelineText decimal_number(double value, std::uint32_t decimals) {
        return TimelineText(timeline_text_data::DecimalNumber{value, decimals});
    }
    static TimelineText milliseconds(std::uint32_t duration) {
        return TimelineText(timeline_text_data::Milliseconds{duration});
    }
    static TimelineText moving_frames(std::uint64_t count) {
        return TimelineText(timeline_text_data::MovingFrames{count});
    }
    static TimelineText layer_frame_cell(std::uint64_t layer, std::uint64_t frame) {
        return TimelineText(timeline_text_data::LayerFrameCell{layer, frame});
    }
    // held_from_to(3, 7) stores first 3 and last 7. The numbers are passed on unchanged, so
    // whether they count from 0 or from 1 is settled outside this factory.
    static TimelineText held_from_to(std::uint64_t first, std::uint64_t last) {
        return TimelineText(timeline_text_data::HeldFromTo{first, last});
    }
    static TimelineText layer_visible(std::uint64_t layer) {
        return TimelineText(timeline_text_data::LayerVisible{layer});
    }
    static TimelineText layer_locked(std::uint64_t layer) {
        return TimelineText(timeline_text_data::LayerLocked{layer});
    }
    static TimelineText layer_solo(std::uint64_t layer) { return TimelineText(timeline_text_data::LayerSolo{layer}); }
    static TimelineText frame_number(std::uint64_t frame) {
        return TimelineText(timeline_text_data::FrameNumber{frame});
    }
    // The name is taken by value and moved on, so a caller that is done with its string can move
    // it in and avoid a copy.
    static TimelineText frame_named(std::uint64_t frame, std::string name) {
        return TimelineText(timeline_text_data::FrameNamed{frame, std::move(name)});
    }
    static TimelineText layer_content(std::uint64_t layer) {
        return TimelineText(timeline_text_data::LayerContent{layer});
    }
    static TimelineText layer_tracks(std::uint64_t layer) {
        return TimelineText(timeline_text_data::LayerTracks{layer});
    }
    static TimelineText layer_property(std::uint64_t layer, MotionProperty property) {
        return TimelineText(timeline_text_data::LayerProperty{layer, property});
    }
    static TimelineText layer_property_frame(std::uint64_t layer, MotionProperty property, std::uint64_t frame) {
        return TimelineText(timeline_text_data::LayerPropertyFrame{layer, property, frame});
    }
    static TimelineText layer_property_key(std::uint64_t layer, MotionProperty property, std::uint64_t frame) {
        return TimelineText(timeline_text_data::LayerPropertyKey{layer, property, frame});
    }
    static TimelineText label_value(std::string label, std::string value) {
        return TimelineText(timeline_text_data::LabelValue{std::move(label), std::move(value)});
    }
    // The two strings have the same type, and swapping them compiles without complaint; they go
    // into the record in the order given.
    static TimelineText layer_named_row(std::uint64_t layer, std::string first, std::string second) {
        return TimelineText(timeline_text_data::LayerNamedRow{layer, std::move(first), std::move(second)});
    }
    static TimelineText layer_named_row_frame(std::uint64_t layer, std::string first, std::string second,
                                              std::uint64_t frame) {
        return TimelineText(timeline_text_data::LayerNamedRowFrame{layer, std::move(first), std::move(second), frame});
    }
    // Differs from layer_named_row_frame only in the record it builds, and so in the kind of the
    // result.
    static TimelineText layer_named_row_key(std::uint64_t layer, std::string first, std::string second,
                                            std::uint64_t frame) {
        return TimelineText(timeline_text_data::LayerNamedRowKey{layer, std::move(first), std::move(second), frame});
    }
    static TimelineText easing_name(EasingKind easing) {
        return TimelineText(timeline_text_data::EasingName{easing});
    }

    // Compares the kind first and then the variant, which in turn compares the held alternative
    // before its fields. Two fixed texts are therefore equal exactly when their kinds are.
    friend bool operator==(const TimelineText&, const TimelineText&) = default;
};

// The language is the caller's choice here, while fmt_timeline_text below takes the current one;
// the same id can give different words through the two.
UiText timeline_text(const TimelineText& id, Language language);

// Appends the text in the current language at the moment of writing.
void fmt_timeline_text(std::string& out, const TimelineText& id);

}  // namespace quillmere::text
