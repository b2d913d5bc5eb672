#pragma once
// The effect lines of a layer in the project file: "effect" lines naming a
// kind and "param" lines with a parameter's static value or keys.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

// The whole token must match the descriptor's value kind; values are kept
// as read, without the descriptor's range.
std::optional<core::ParamValue> parse_param_value(const core::ParamDescriptor& descriptor,
                                                  std::string_view token);
std::string param_value_text(const core::ParamValue& value);

// The effect and param lines of a stack. Values are written as they are:
// the caller hands over settings whose values fit their descriptors.
void write_effect_lines(std::string& out, std::span<const core::EffectInstance> effects);

// A key frame of the layer with the line it was read at, for the test
// against the frame count once that is known.
struct KeyFrameLine {
    std::uint64_t frame = 0;
    std::uint64_t line = 0;
};

// The last param line of the effect read last.
struct ParamLineOrder {
    std::optional<std::size_t> index;
    std::optional<std::uint64_t> key_frame;  // when it was a key line
};

// Reads one "effect" or "param" line, already taken from the lines.
std::expected<void, FormatError> read_effect_line(std::string_view line, std::uint64_t line_number,
                                                  core::LayerSettings& settings, ParamLineOrder& order,
                                                  std::vector<KeyFrameLine>& key_frames);

}  // namespace quillmere::io
