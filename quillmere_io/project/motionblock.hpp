#pragma once
// The motion lines of a layer in the project file: "value" and "key" lines
// for position, anchor, scale, rotation and opacity, with their easing names.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_core/motion/motion.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

struct KeyEasing {
    std::uint16_t easing = core::easing_hold;
    core::BezierControls controls = core::linear_controls;
};

// "linear", "ease-in", "ease-out", "ease-in-out" or "hold".
std::optional<KeyEasing> easing_from_name(std::string_view name);
// Control values other than the four named curves are written as "linear".
std::string_view easing_name(std::uint16_t easing, const core::BezierControls& controls);

std::string_view motion_property_name(core::MotionProperty property);

// A "value" line when the static value is not the default, then one "key"
// line per key.
void write_pair_track(std::string& out, std::string_view name, const core::PairTrack& track);
void write_single_track(std::string& out, std::string_view name, const core::SingleTrack& track,
                        std::int32_t default_value);

// Sets the static value or appends a key when every token reads within the
// property's range; false, changing nothing, otherwise.
bool read_pair_value(std::span<const std::string_view> tokens, bool is_key, std::uint64_t frame,
                     KeyEasing easing, core::PairTrack& track, core::MotionProperty property);
bool read_single_value(std::span<const std::string_view> tokens, bool is_key, std::uint64_t frame,
                       KeyEasing easing, core::SingleTrack& track, core::MotionProperty property);

// Where the motion lines of one layer stand, for their order rules.
struct MotionLineOrder {
    std::optional<core::MotionProperty> property;  // of the line before
    std::optional<std::uint64_t> key_frame;        // when the line before was a key
    // The largest key frame so far and the first line holding it.
    std::optional<std::uint64_t> largest_frame;
    std::uint64_t largest_line = 0;
};

// Reads one "value" or "key" line, already taken from the lines, into the
// settings.
std::expected<void, FormatError> read_motion_line(std::string_view line, std::uint64_t line_number,
                                                  std::uint32_t version, core::LayerSettings& settings,
                                                  MotionLineOrder& order);

}  // namespace quillmere::io
