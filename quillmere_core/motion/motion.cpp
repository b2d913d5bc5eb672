/*
 * Reads and edits the keyed tracks behind a layer's motion. Each public call names a property,
 * which is routed to either a pair track or a single-number track, and templates shared by both
 * value types do the editing. Reading interpolates in doubles and rounds only in motion_value_at.
 * The code relies on keys sorted by frame with no frame repeated, and its edits keep that order.
 * set_track_value clamps what it stores, settings_valid tests whole settings, and
 * fit_layer_settings pulls stored values back into range.
 */
#include "quillmere_core/motion/motion.hpp"

#include <algorithm>

#include "quillmere_core/numbers.hpp"

namespace quillmere::core {
namespace {

// Decides which alternative of MotionValue a property uses. Callers test this before picking a
// track, because the pickers below do not check the property themselves.
bool is_pair_property(MotionProperty property) {
    return property == MotionProperty::Position || property == MotionProperty::Anchor;
}

// Anything but Position yields the anchor track, so a single-number property passed here would
// silently edit the anchor.
PairTrack& pair_track(LayerSettings& s, MotionProperty property) {
    return property == MotionProperty::Position ? s.position : s.anchor;
}
const PairTrack& pair_track(const LayerSettings& s, MotionProperty property) {
    return property == MotionProperty::Position ? s.position : s.anchor;
}
// The default covers Opacity but would also catch a pair property, so is_pair_property must have
// ruled those out first.
SingleTrack& single_track(LayerSettings& s, MotionProperty property) {
    switch (property) {
        case MotionProperty::Scale: return s.scale;
        case MotionProperty::Rotation: return s.rotation;
        default: return s.opacity;
    }
}
const SingleTrack& single_track(const LayerSettings& s, MotionProperty property) {
    switch (property) {
        case MotionProperty::Scale: return s.scale;
        case MotionProperty::Rotation: return s.rotation;
        default: return s.opacity;
    }
}

// std::clamp needs min <= max, which every range given by motion_range meets.
std::int32_t clamp_to(MotionRange range, std::int32_t v) { return std::clamp(v, range.min, range.max); }
MotionPair clamp_to(MotionRange range, MotionPair v) {
    return {clamp_to(range, v.x), clamp_to(range, v.y)};
}
bool in_range(MotionRange range, std::int32_t v) { return v >= range.min && v <= range.max; }
bool in_range(MotionRange range, MotionPair v) { return in_range(range, v.x) && in_range(range, v.y); }

// Wraps the typed value in the variant, so that pair and single tracks can return the same key
// type.
template <class V>
MotionKey<MotionValue> widen(const MotionKey<V>& key) {
    return {key.frame, MotionValue{key.value}, key.easing, key.controls};
}

// Without a frame only the static value changes. While the track holds keys that value stays
// hidden, since reading uses it only when there are none.
template <class V>
void set_value(Track<V>& track, std::optional<std::uint64_t> frame, V value) {
    if (!frame) {
        track.static_value = value;
        return;
    }
    auto& keys = track.keys;
    std::size_t at = key_insert_point(keys, *frame);
    if (at < keys.size() && keys[at].frame == *frame) {
        // A key already at the frame keeps its easing and controls; a second key there would break
        // the strict order.
        keys[at].value = value;
    } else {
        // Inserting at the found place keeps the keys sorted: with keys at 0 and 10, a new key at
        // 4 goes in at index 1.
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at),
                    MotionKey<V>{*frame, value, easing_bezier, linear_controls});
    }
}

template <class V>
std::optional<MotionKey<MotionValue>> remove_key(Track<V>& track, std::uint64_t frame) {
    std::size_t at = key_index_at(track.keys, frame);
    if (at == track.keys.size()) return std::nullopt;
    // Copied before the erase, because the value is still needed for the static value and the
    // result.
    MotionKey<V> removed = track.keys[at];
    track.keys.erase(track.keys.begin() + static_cast<std::ptrdiff_t>(at));
    // The property keeps showing what its last key showed.
    if (track.keys.empty()) track.static_value = removed.value;
    return widen(removed);
}

// Moves a key as far as its neighbours allow, so the list never needs sorting again. With keys at
// 2, 5 and 9, moving 5 to 20 ends at 8, and moving it to 0 ends at 3.
template <class V>
std::optional<std::uint64_t> move_key(std::vector<MotionKey<V>>& keys, std::uint64_t from,
                                      std::uint64_t to) {
    std::size_t at = key_index_at(keys, from);
    if (at == keys.size()) return std::nullopt;
    std::uint64_t lower = at == 0 ? 0 : keys[at - 1].frame + 1;
    std::uint64_t target = std::max(to, lower);
    // The last key has no upper limit here, as the frame count is not known; settings_valid is
    // what tests it.
    if (at + 1 < keys.size()) target = std::min(target, keys[at + 1].frame - 1);
    keys[at].frame = target;
    return target;
}

template <class V>
bool set_easing(std::vector<MotionKey<V>>& keys, std::uint64_t frame, std::uint16_t easing,
                const BezierControls& controls) {
    std::size_t at = key_index_at(keys, frame);
    if (at == keys.size()) return false;
    keys[at].easing = easing;
    keys[at].controls = controls;
    return true;
}

template <class V>
bool track_valid(const Track<V>& track, MotionRange range, std::uint64_t frame_count) {
    if (!in_range(range, track.static_value)) return false;
    for (std::size_t i = 0; i < track.keys.size(); ++i) {
        // Equal frames are refused too: two keys on one frame would leave no distance to
        // interpolate over.
        if (i > 0 && track.keys[i].frame <= track.keys[i - 1].frame) return false;
        if (!in_range(range, track.keys[i].value)) return false;
    }
    // The keys are known to ascend by now, so testing the last one against the frame count covers
    // them all.
    return track.keys.empty() || track.keys.back().frame < frame_count;
}

template <class V>
void fit_track(Track<V>& track, MotionRange range) {
    // Clamped even when keys hide it, because track_valid tests the static value in either case.
    track.static_value = clamp_to(range, track.static_value);
    for (auto& key : track.keys) key.value = clamp_to(range, key.value);
}

}  // namespace

MotionRange motion_range(MotionProperty property) {
    switch (property) {
        case MotionProperty::Position:
        case MotionProperty::Anchor: return {-4096, 4096};
        case MotionProperty::Scale: return {1, 1600};
        case MotionProperty::Rotation: return {-36000, 36000};
        case MotionProperty::Opacity: return {0, 100};
    }
    // Reached only by a value outside the enumeration; clamping to this range turns everything
    // into 0.
    return {0, 0};
}

// Holds the first key's value before it and the last key's value after it, and interpolates only
// in between.
PairAt value_pair_at(const PairTrack& track, double frame) {
    const auto& keys = track.keys;
    if (keys.empty()) return {double(track.static_value.x), double(track.static_value.y)};
    if (frame <= static_cast<double>(keys.front().frame)) {
        return {double(keys.front().value.x), double(keys.front().value.y)};
    }
    if (frame >= static_cast<double>(keys.back().frame)) {
        return {double(keys.back().value.x), double(keys.back().value.y)};
    }
    // The returns above leave a frame strictly between the first and last key, so there are at
    // least two keys and keys[i + 1] exists.
    std::size_t i = key_before(keys, frame);
    const auto& k0 = keys[i];
    const auto& k1 = keys[i + 1];
    // One fraction drives both components, so the point travels along the straight line between
    // the two keys.
    double e = eased_fraction(k0, k1, frame);
    // Widened to double before subtracting, so the difference cannot overflow 32 bits.
    return {k0.value.x + e * (double(k1.value.x) - double(k0.value.x)),
            k0.value.y + e * (double(k1.value.y) - double(k0.value.y))};
}

double value_at(const SingleTrack& track, double frame) {
    const auto& keys = track.keys;
    if (keys.empty()) return track.static_value;
    if (frame <= static_cast<double>(keys.front().frame)) return keys.front().value;
    if (frame >= static_cast<double>(keys.back().frame)) return keys.back().value;
    std::size_t i = key_before(keys, frame);
    const auto& k0 = keys[i];
    const auto& k1 = keys[i + 1];
    double e = eased_fraction(k0, k1, frame);
    // From 100 to 40 at a fraction of 0.25 this gives 100 + 0.25 x (-60) = 85.
    return k0.value + e * (double(k1.value) - double(k0.value));
}

// The alternative returned always matches the property, which freeze_motion_track relies on. A
// value of 2.5 becomes 3 and -2.5 becomes -3.
MotionValue motion_value_at(const LayerSettings& settings, MotionProperty property,
                            std::uint64_t frame) {
    double f = static_cast<double>(frame);
    if (is_pair_property(property)) {
        PairAt v = value_pair_at(pair_track(settings, property), f);
        return MotionPair{saturating_round<std::int32_t>(v.x), saturating_round<std::int32_t>(v.y)};
    }
    return saturating_round<std::int32_t>(value_at(single_track(settings, property), f));
}

// Finds only a key exactly at the frame; a frame between two keys gives none.
std::optional<MotionKey<MotionValue>> motion_key_at(const LayerSettings& settings,
                                                    MotionProperty property, std::uint64_t frame) {
    if (is_pair_property(property)) {
        const auto& keys = pair_track(settings, property).keys;
        std::size_t at = key_index_at(keys, frame);
        if (at == keys.size()) return std::nullopt;
        return widen(keys[at]);
    }
    const auto& keys = single_track(settings, property).keys;
    std::size_t at = key_index_at(keys, frame);
    if (at == keys.size()) return std::nullopt;
    return widen(keys[at]);
}

// Keyed effect parameters are not counted, only the motion tracks.
bool has_motion_keys(const LayerSettings& s) {
    return !s.position.keys.empty() || !s.anchor.keys.empty() || !s.scale.keys.empty() ||
           !s.rotation.keys.empty() || !s.opacity.keys.empty();
}

// The shape is tested before the track is touched. Values out of range are not refused but
// clamped: a scale of 0 is stored as 1, an opacity of 150 as 100.
bool set_track_value(LayerSettings& settings, MotionProperty property,
                     std::optional<std::uint64_t> frame, const MotionValue& value) {
    MotionRange range = motion_range(property);
    if (is_pair_property(property)) {
        const auto* pair = std::get_if<MotionPair>(&value);
        if (!pair) return false;
        set_value(pair_track(settings, property), frame, clamp_to(range, *pair));
        return true;
    }
    const auto* single = std::get_if<std::int32_t>(&value);
    if (!single) return false;
    set_value(single_track(settings, property), frame, clamp_to(range, *single));
    return true;
}

std::optional<MotionKey<MotionValue>> remove_motion_key(LayerSettings& settings,
                                                        MotionProperty property,
                                                        std::uint64_t frame) {
    if (is_pair_property(property)) return remove_key(pair_track(settings, property), frame);
    return remove_key(single_track(settings, property), frame);
}

std::optional<std::uint64_t> move_pair_key(std::vector<MotionKey<MotionPair>>& keys,
                                           std::uint64_t from, std::uint64_t to) {
    return move_key(keys, from, to);
}

std::optional<std::uint64_t> move_single_key(std::vector<MotionKey<std::int32_t>>& keys,
                                             std::uint64_t from, std::uint64_t to) {
    return move_key(keys, from, to);
}

std::optional<std::uint64_t> move_track_key(LayerSettings& settings, MotionProperty property,
                                            std::uint64_t from, std::uint64_t to) {
    if (is_pair_property(property)) return move_pair_key(pair_track(settings, property).keys, from, to);
    return move_single_key(single_track(settings, property).keys, from, to);
}

bool set_key_easing(LayerSettings& settings, MotionProperty property, std::uint64_t frame,
                    std::uint16_t easing, const BezierControls& controls) {
    if (is_pair_property(property)) {
        return set_easing(pair_track(settings, property).keys, frame, easing, controls);
    }
    return set_easing(single_track(settings, property).keys, frame, easing, controls);
}

void freeze_motion_track(LayerSettings& settings, MotionProperty property, std::uint64_t frame) {
    // Read before the keys are cleared, since it is worked out from them. The track then keeps the
    // rounded value, not the fractional one.
    MotionValue value = motion_value_at(settings, property, frame);
    if (is_pair_property(property)) {
        PairTrack& track = pair_track(settings, property);
        track.static_value = std::get<MotionPair>(value);
        track.keys.clear();
        return;
    }
    SingleTrack& track = single_track(settings, property);
    track.static_value = std::get<std::int32_t>(value);
    track.keys.clear();
}

bool settings_valid(const LayerSettings& s, std::uint64_t frame_count) {
    if (!track_valid(s.position, motion_range(MotionProperty::Position), frame_count)) return false;
    if (!track_valid(s.anchor, motion_range(MotionProperty::Anchor), frame_count)) return false;
    if (!track_valid(s.scale, motion_range(MotionProperty::Scale), frame_count)) return false;
    if (!track_valid(s.rotation, motion_range(MotionProperty::Rotation), frame_count)) return false;
    if (!track_valid(s.opacity, motion_range(MotionProperty::Opacity), frame_count)) return false;
    // The count is tested before the effects are looked at one by one.
    if (s.effects.size() > max_layer_effects) return false;
    return std::all_of(s.effects.begin(), s.effects.end(),
                       [&](const EffectInstance& e) { return effect_valid(e, frame_count); });
}

void fit_layer_settings(LayerSettings& s) {
    fit_track(s.position, motion_range(MotionProperty::Position));
    fit_track(s.anchor, motion_range(MotionProperty::Anchor));
    fit_track(s.scale, motion_range(MotionProperty::Scale));
    fit_track(s.rotation, motion_range(MotionProperty::Rotation));
    fit_track(s.opacity, motion_range(MotionProperty::Opacity));
    for (EffectInstance& e : s.effects) fit_effect_params(e);
}

}  // namespace quillmere::core
