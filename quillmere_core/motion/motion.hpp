#pragma once
// A layer's settings: five motion properties, each fixed or animated by keys
// with easing, and its effect stack; reading values at a frame and editing
// the tracks.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/motion/easing.hpp"

namespace quillmere::core {

enum class MotionProperty : std::uint8_t {
    Position = 0,
    Anchor = 1,
    Scale = 2,
    Rotation = 3,
    Opacity = 4,
};
inline constexpr std::size_t motion_property_count = 5;

struct MotionPair {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const MotionPair&, const MotionPair&) = default;
};

// A pair for position and anchor, one number for the others.
using MotionValue = std::variant<std::int32_t, MotionPair>;

using PairTrack = Track<MotionPair>;
using SingleTrack = Track<std::int32_t>;

struct LayerSettings {
    PairTrack position;             // cells, x right and y down
    PairTrack anchor;               // cells from the canvas centre
    SingleTrack scale{{}, 100};     // percent
    SingleTrack rotation;           // degrees, clockwise on screen
    SingleTrack opacity{{}, 100};   // percent
    std::vector<EffectInstance> effects;
};

struct MotionRange {
    std::int32_t min;
    std::int32_t max;
};
// The allowed range of each component of a property.
MotionRange motion_range(MotionProperty property);

struct PairAt {
    double x;
    double y;
};

// Values between keys are fractional; these give them unrounded.
PairAt value_pair_at(const PairTrack& track, double frame);
double value_at(const SingleTrack& track, double frame);

// At a whole frame, each component rounded half away from zero.
MotionValue motion_value_at(const LayerSettings& settings, MotionProperty property,
                            std::uint64_t frame);
std::optional<MotionKey<MotionValue>> motion_key_at(const LayerSettings& settings,
                                                    MotionProperty property, std::uint64_t frame);
// True whenever any of the five tracks holds a key.
bool has_motion_keys(const LayerSettings& settings);

// Sets the static value (no frame) or the key at the frame, clamped to the
// range. False, changing nothing, for a value of the wrong shape.
bool set_track_value(LayerSettings& settings, MotionProperty property,
                     std::optional<std::uint64_t> frame, const MotionValue& value);
std::optional<MotionKey<MotionValue>> remove_motion_key(LayerSettings& settings,
                                                        MotionProperty property,
                                                        std::uint64_t frame);
// The frame the key ended at: never past or onto a neighbouring key.
std::optional<std::uint64_t> move_track_key(LayerSettings& settings, MotionProperty property,
                                            std::uint64_t from, std::uint64_t to);
std::optional<std::uint64_t> move_pair_key(std::vector<MotionKey<MotionPair>>& keys,
                                           std::uint64_t from, std::uint64_t to);
std::optional<std::uint64_t> move_single_key(std::vector<MotionKey<std::int32_t>>& keys,
                                             std::uint64_t from, std::uint64_t to);
bool set_key_easing(LayerSettings& settings, MotionProperty property, std::uint64_t frame,
                    std::uint16_t easing, const BezierControls& controls);
void freeze_motion_track(LayerSettings& settings, MotionProperty property, std::uint64_t frame);

// Every value in range, keys strictly ordered and below the frame count, at
// most eight effects, each well formed.
bool settings_valid(const LayerSettings& settings, std::uint64_t frame_count);

// Brings every stored value into its range (motion values clamped, effect
// parameters fitted) without touching key frames.
void fit_layer_settings(LayerSettings& settings);

}  // namespace quillmere::core
