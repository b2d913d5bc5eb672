/*
 * Converts between a layer's motion tracks and their "value" and "key" lines. read_motion_line
 * checks a whole line, from its property name to its numbers, before a track changes, and a
 * MotionLineOrder kept by the caller for one layer carries the order rules from line to line. The
 * writers test no order themselves, so they have to be called property by property in the order of
 * property_names, with keys rising by frame, for the text to be read back.
 */
#include "quillmere_io/project/motionblock.hpp"

#include <array>

namespace quillmere::io {
namespace {

using core::MotionPair;
using core::MotionProperty;

struct NamedCurve {
    std::string_view name;
    core::BezierControls controls;
};
// "hold" is not listed since it is an easing of its own and no curve; both lookups test for it
// before they search here.
constexpr std::array<NamedCurve, 4> named_curves{{
    {"linear", core::linear_controls},
    {"ease-in", core::ease_in_controls},
    {"ease-out", core::ease_out_controls},
    {"ease-in-out", core::ease_in_out_controls},
}};

// Indexed by the enum's numeric value in both directions, so the order must follow MotionProperty.
// It is also the order the lines of a layer have to keep.
constexpr std::array<std::string_view, core::motion_property_count> property_names{
    "position", "anchor", "scale", "rotation", "opacity"};

bool is_pair(MotionProperty property) {
    return property == MotionProperty::Position || property == MotionProperty::Anchor;
}

std::size_t value_count(MotionProperty property) { return is_pair(property) ? 2 : 1; }

std::optional<MotionProperty> property_from_name(std::string_view name) {
    for (std::size_t i = 0; i < property_names.size(); ++i) {
        if (property_names[i] == name) return static_cast<MotionProperty>(i);
    }
    return std::nullopt;
}

template <class V>
void append_key(core::Track<V>& track, std::uint64_t frame, V value, KeyEasing easing) {
    track.keys.push_back(core::MotionKey<V>{frame, value, easing.easing, easing.controls});
}

void write_key_tail(std::string& out, std::uint16_t easing, const core::BezierControls& controls) {
    out += ' ';
    out += easing_name(easing, controls);
    out += '\n';
}

std::string joined(std::span<const std::string_view> tokens) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += ' ';
        text += tokens[i];
    }
    return text;
}

// Anything but Position gives the anchor, so is_pair must have been tested first.
core::PairTrack& pair_track(core::LayerSettings& s, MotionProperty p) {
    return p == MotionProperty::Position ? s.position : s.anchor;
}

// Needs a property that is no pair: whatever is not scale or rotation ends as opacity.
core::SingleTrack& single_track(core::LayerSettings& s, MotionProperty p) {
    switch (p) {
        case MotionProperty::Scale: return s.scale;
        case MotionProperty::Rotation: return s.rotation;
        default: return s.opacity;
    }
}

}  // namespace

std::optional<KeyEasing> easing_from_name(std::string_view name) {
    if (name == "hold") return KeyEasing{core::easing_hold, core::linear_controls};
    for (const NamedCurve& curve : named_curves) {
        if (curve.name == name) return KeyEasing{core::easing_bezier, curve.controls};
    }
    return std::nullopt;
}

std::string_view easing_name(std::uint16_t easing, const core::BezierControls& controls) {
    // Comes before the table because a held key read by easing_from_name carries the linear
    // controls and would otherwise be written as "linear".
    if (easing == core::easing_hold) return "hold";
    for (const NamedCurve& curve : named_curves) {
        if (curve.controls == controls) return curve.name;
    }
    return "linear";
}

std::string_view motion_property_name(MotionProperty property) {
    return property_names[static_cast<std::size_t>(property)];
}

void write_pair_track(std::string& out, std::string_view name, const core::PairTrack& track) {
    // One coordinate off zero is enough to write both: x 0 and y 5 give "value position 0 5". The
    // line goes ahead of the keys, as the reader refuses a value after another line of the same
    // property.
    if (track.static_value.x != 0 || track.static_value.y != 0) {
        out += "value ";
        out += name;
        out += ' ';
        append_number(out, track.static_value.x);
        out += ' ';
        append_number(out, track.static_value.y);
        out += '\n';
    }
    for (const auto& key : track.keys) {
        out += "key ";
        out += name;
        out += ' ';
        append_number(out, key.frame);
        out += ' ';
        append_number(out, key.value.x);
        out += ' ';
        append_number(out, key.value.y);
        write_key_tail(out, key.easing, key.controls);
    }
}

// A static value equal to default_value leaves no line, and the reader then keeps what the
// settings already hold, so default_value must match the default of new settings.
void write_single_track(std::string& out, std::string_view name, const core::SingleTrack& track,
                        std::int32_t default_value) {
    if (track.static_value != default_value) {
        out += "value ";
        out += name;
        out += ' ';
        append_number(out, track.static_value);
        out += '\n';
    }
    for (const auto& key : track.keys) {
        out += "key ";
        out += name;
        out += ' ';
        append_number(out, key.frame);
        out += ' ';
        append_number(out, key.value);
        write_key_tail(out, key.easing, key.controls);
    }
}

bool read_pair_value(std::span<const std::string_view> tokens, bool is_key, std::uint64_t frame,
                     KeyEasing easing, core::PairTrack& track, MotionProperty property) {
    if (tokens.size() != 2) return false;
    const core::MotionRange range = core::motion_range(property);
    const auto x = parse_i32(tokens[0], range.min, range.max);
    const auto y = parse_i32(tokens[1], range.min, range.max);
    if (!x || !y) return false;
    const MotionPair value{*x, *y};
    if (is_key) append_key(track, frame, value, easing);
    else track.static_value = value;
    return true;
}

bool read_single_value(std::span<const std::string_view> tokens, bool is_key, std::uint64_t frame,
                       KeyEasing easing, core::SingleTrack& track, MotionProperty property) {
    if (tokens.size() != 1) return false;
    const core::MotionRange range = core::motion_range(property);
    const auto value = parse_i32(tokens[0], range.min, range.max);
    if (!value) return false;
    if (is_key) append_key(track, frame, *value, easing);
    else track.static_value = *value;
    return true;
}

std::expected<void, FormatError> read_motion_line(std::string_view line, std::uint64_t line_number,
                                                  std::uint32_t version, core::LayerSettings& settings,
                                                  MotionLineOrder& order) {
    // Keyword, property, frame, two values, curve: a longer line is counted only.
    const auto first = first_tokens<6>(line);
    const auto& tokens = first.tokens;
    const std::size_t count = first.count;
    const std::string_view keyword = tokens[0];
    const bool is_key = keyword == "key";
    const auto fail = [&](ErrorMessage message) {
        return std::unexpected(error_at(line_number, std::move(message)));
    };

    const std::string_view name = count >= 2 ? tokens[1] : std::string_view{};
    const auto property = property_from_name(name);
    // Opacity in a file older than version 6 is reported like an unknown name.
    if (!property || (*property == MotionProperty::Opacity && version < 6)) {
        return fail(ErrorMessage::file_motion_property(std::string(name)));
    }
    // A key carries a frame and a curve besides its values: "key position 10 4 -2 linear" wants 4
    // tokens after the name, "key scale 10 150 hold" wants 3. The error counts the property name
    // too, hence the added 1. This check has to come before the tokens are indexed below.
    const std::size_t wanted = value_count(*property) + (is_key ? 2 : 0);
    const std::size_t remaining = count >= 2 ? count - 2 : 0;
    if (remaining != wanted) return fail(ErrorMessage::file_value_count(std::string(keyword), wanted + 1));

    const bool same_property = order.property == property;
    // Properties may be skipped but not gone back to. A value line has to be the first line of its
    // property, so a second one, or one after a key, fails as well.
    if (order.property && *property < *order.property) return fail(text::ErrorMessageKind::FileMotionOrder);
    if (!is_key && same_property) return fail(text::ErrorMessageKind::FileMotionOrder);

    std::uint64_t frame = 0;
    KeyEasing easing;
    std::span<const std::string_view> values(tokens.data() + 2, value_count(*property));
    if (is_key) {
        auto read = read_u64_token(line_number, tokens[2]);
        if (!read) return std::unexpected(read.error());
        frame = *read;
        const std::string_view curve = tokens[2 + wanted - 1];
        const auto named = easing_from_name(curve);
        if (!named) return fail(ErrorMessage::file_motion_curve(std::string(curve)));
        easing = *named;
        // Frames rise strictly, so two keys of a property cannot share one. key_frame is empty
        // after a value line, which leaves the first key free to start anywhere.
        if (same_property && order.key_frame && frame <= *order.key_frame) {
            return fail(text::ErrorMessageKind::FileMotionOrder);
        }
        values = std::span<const std::string_view>(tokens.data() + 3, value_count(*property));
    }

    const bool good = is_pair(*property)
                          ? read_pair_value(values, is_key, frame, easing, pair_track(settings, *property), *property)
                          : read_single_value(values, is_key, frame, easing, single_track(settings, *property),
                                              *property);
    if (!good) return fail(ErrorMessage::file_motion_value(joined(values)));

    // Reached only by a line that was accepted. A frame equal to the largest keeps the earlier
    // line, so a later error about the frame count names the first line holding it.
    order.property = property;
    order.key_frame = is_key ? std::optional<std::uint64_t>(frame) : std::nullopt;
    if (is_key && (!order.largest_frame || frame > *order.largest_frame)) {
        order.largest_frame = frame;
        order.largest_line = line_number;
    }
    return {};
}

}  // namespace quillmere::io
