#pragma once
// Effect kinds, their typed parameters and the values those parameters take
// at a frame. What the effects do with the values lives elsewhere.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_core/core_text.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/motion/easing.hpp"

namespace quillmere::core {

enum class EffectKind : std::uint8_t {
    Hue = 0,
    Levels = 1,
    ReplaceColor = 2,
    ReplaceGlyph = 3,
    Wave = 4,
    Jitter = 5,
    Scatter = 6,
    Trails = 7,
};
inline constexpr std::size_t effect_kind_count = 8;
// The most parameters any kind has.
inline constexpr std::size_t max_effect_params = 4;
// The most effects one layer's stack may hold.
inline constexpr std::size_t max_layer_effects = 8;

enum class ParamKind : std::uint8_t { Integer = 0, Color = 1, Glyph = 2, Choice = 3 };
enum class ParamUnit : std::uint8_t { None = 0, Degrees = 1, Percent = 2, Hundredths = 3 };

struct ParamDescriptor {
    CoreText label;
    ParamKind kind = ParamKind::Integer;
    // Integers only.
    ParamUnit unit = ParamUnit::None;
    bool stepped = false;  // held from key to key, never interpolated
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 1;
    std::int32_t default_value = 0;
    // Choices only.
    std::span<const CoreText> options;
    std::uint8_t default_option = 0;
};

struct EffectKindInfo {
    CoreText label;
    std::string_view name;
    std::span<const ParamDescriptor> params;
    EffectKind kind;
};

// The values a parameter can hold. Two glyph values without a glyph are
// equal whatever else was stored.
struct GlyphParam {
    std::optional<GlyphId> glyph;
    friend bool operator==(const GlyphParam&, const GlyphParam&) = default;
};
struct ColorParam {
    ColorId color = 0;
    friend bool operator==(const ColorParam&, const ColorParam&) = default;
};
struct ChoiceParam {
    std::uint8_t option = 0;
    friend bool operator==(const ChoiceParam&, const ChoiceParam&) = default;
};
using ParamValue = std::variant<GlyphParam, std::int32_t, ColorParam, ChoiceParam>;

using ParamKey = MotionKey<ParamValue>;
using ParamTrack = Track<ParamValue>;

struct EffectInstance {
    EffectKind kind = EffectKind::Hue;
    bool enabled = true;
    std::vector<ParamTrack> tracks;  // one per parameter of the kind, in order
};

// An effect's parameters resolved at one frame, one value per descriptor.
struct EffectValues {
    EffectKind kind = EffectKind::Hue;
    std::vector<ParamValue> values;
};

// The integer or choice at a row; 0 for a missing row or another type.
std::int32_t effect_int_at(const EffectValues& values, std::size_t row);
std::uint8_t effect_choice_at(const EffectValues& values, std::size_t row);

// The whole table, in kind order.
std::span<const EffectKindInfo> effect_kinds();
// The row of a kind; nullptr for a byte that names no kind.
const EffectKindInfo* effect_kind_info(EffectKind kind);
// The descriptors of a kind; empty for a byte that names no kind.
std::span<const ParamDescriptor> effect_params(EffectKind kind);
// The labels that head the two groups of kinds.
CoreText color_and_glyph_heading();
CoreText motion_heading();

// Wave, jitter, scatter and trails move cells; the others recolour them.
bool is_live_effect(EffectKind kind);
ParamKind param_value_kind(const ParamValue& value);
bool param_matches(const ParamDescriptor& descriptor, const ParamValue& value);
// An integer that is not stepped eases between keys; everything else holds.
bool param_interpolated(const ParamDescriptor& descriptor);
ParamValue param_default(const ParamDescriptor& descriptor);

// Exact, case-sensitive match of the file keyword.
std::optional<EffectKind> effect_kind_from_name(std::string_view name);
EffectInstance default_effect_params(EffectKind kind);
// None for a row past the kind's parameters.
std::optional<ParamValue> effect_param_at(const EffectInstance& instance, std::size_t row,
                                          std::uint64_t frame);
EffectValues effect_values_at(const EffectInstance& instance, std::uint64_t frame);
ParamValue check_effect_param(const ParamDescriptor& descriptor, const ParamValue& value);
EffectValues clamp_effect_params(EffectKind kind, std::span<const ParamValue> values);
bool set_effect_param(EffectInstance& instance, std::size_t row, bool animated,
                      std::uint64_t frame, const ParamValue& value);
bool set_live_param(EffectInstance& instance, std::size_t row, const ParamKey& key);
bool effect_valid(const EffectInstance& instance, std::uint64_t frame_count);

// Fits every stored value to its descriptor (as setting it would) and makes
// the keys of held parameters holds; a missing track gets the default and
// surplus tracks go. Key frames are left as they are.
void fit_effect_params(EffectInstance& instance);

}  // namespace quillmere::core
