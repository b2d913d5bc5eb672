/*
 * Describes each effect kind by a constant table of parameter rows and resolves an effect's stored
 * tracks to plain values at a frame. A row number ties everything together: descriptor, track and
 * resolved value of one parameter share it. Reading goes from effect_values_at through
 * effect_param_at, which eases or holds between keys, and ends in clamp_effect_params. Writing
 * goes through set_effect_param, which fits the value and keeps the keys sorted by frame, as the
 * lookups need. effect_valid tests a whole instance against the same descriptors, and
 * fit_effect_params bends stored values to them.
 */
#include "quillmere_core/effects.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "quillmere_core/numbers.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::core {
namespace {

using F = text::FilterTextKind;

constexpr CoreText filter(F id) { return {CoreTextFamily::Filter, static_cast<std::uint16_t>(id)}; }
constexpr CoreText main_text(text::TextIdKind id) {
    return {CoreTextFamily::Main, static_cast<std::uint16_t>(id)};
}
constexpr CoreText convert(text::ConvertTextKind id) {
    return {CoreTextFamily::Convert, static_cast<std::uint16_t>(id)};
}

// The kind labels open the filter texts, in kind order.
constexpr CoreText kind_label(EffectKind kind) { return {CoreTextFamily::Filter, static_cast<std::uint16_t>(kind)}; }
// kind_label casts a kind straight to a filter text number, which works only while both enums
// number the kinds alike. The build stops if the last kind, Trails, no longer matches.
static_assert(static_cast<int>(F::Trails) == static_cast<int>(EffectKind::Trails));
constexpr CoreText heading_color_and_glyph = filter(F::ColorAndGlyph);
constexpr CoreText heading_motion = filter(F::Motion);
constexpr CoreText t_direction = filter(F::Direction);
constexpr CoreText t_rows = filter(F::Rows);
constexpr CoreText t_columns = filter(F::Columns);
constexpr CoreText t_amplitude = filter(F::Amplitude);
constexpr CoreText t_wavelength = filter(F::Wavelength);
constexpr CoreText t_speed = filter(F::Speed);
constexpr CoreText t_unit = filter(F::Unit);
constexpr CoreText t_layer = filter(F::Layer);
constexpr CoreText t_cells = filter(F::Cells);
constexpr CoreText t_amount = filter(F::Amount);
constexpr CoreText t_hold = filter(F::Hold);
constexpr CoreText t_distance = filter(F::Distance);
constexpr CoreText t_all = filter(F::All);
constexpr CoreText t_up = filter(F::Up);
constexpr CoreText t_down = filter(F::Down);
constexpr CoreText t_left = filter(F::Left);
constexpr CoreText t_right = filter(F::Right);
constexpr CoreText t_length = filter(F::Length);
constexpr CoreText t_fade = filter(F::Fade);
constexpr CoreText t_solid = filter(F::Solid);
constexpr CoreText t_thin_out = filter(F::ThinOut);
constexpr CoreText t_saturation = filter(F::Saturation);
constexpr CoreText t_lightness = filter(F::Lightness);
constexpr CoreText t_black = filter(F::Black);
constexpr CoreText t_white = filter(F::White);
constexpr CoreText t_from = filter(F::From);
constexpr CoreText t_to = filter(F::To);
constexpr CoreText t_background = filter(F::Background);
constexpr CoreText t_both = filter(F::Both);
constexpr CoreText t_hue = main_text(text::TextIdKind::Hue);
constexpr CoreText t_writes = main_text(text::TextIdKind::Writes);
constexpr CoreText t_color = main_text(text::TextIdKind::Color);
constexpr CoreText t_seed = convert(text::ConvertTextKind::Seed);
constexpr CoreText t_gamma = convert(text::ConvertTextKind::Gamma);

// The step is fixed at 1 here, so the rows built this way take any whole number from min to max. A
// stepped row holds each key's value until the next key.
constexpr ParamDescriptor integer(CoreText label, ParamUnit unit, std::int32_t min,
                                  std::int32_t max, std::int32_t def, bool stepped = false) {
    ParamDescriptor d{};
    d.label = label;
    d.kind = ParamKind::Integer;
    d.unit = unit;
    d.stepped = stepped;
    d.min = min;
    d.max = max;
    d.step = 1;
    d.default_value = def;
    return d;
}
// For colors and glyphs, which have neither a range nor options; param_default gives them color 0
// and no glyph.
constexpr ParamDescriptor of_kind(CoreText label, ParamKind kind) {
    ParamDescriptor d{};
    d.label = label;
    d.kind = kind;
    return d;
}
constexpr ParamDescriptor choice(CoreText label, std::span<const CoreText> options,
                                 std::uint8_t def) {
    ParamDescriptor d{};
    d.label = label;
    d.kind = ParamKind::Choice;
    d.options = options;
    d.default_option = def;
    return d;
}

// A stored choice is an index into its array, so reordering an array changes what existing values
// mean. The descriptors keep only spans, so the arrays must outlive them, as these constants do.
constexpr std::array writes_options{t_color, t_background, t_both};
constexpr std::array wave_directions{t_rows, t_columns};
constexpr std::array jitter_units{t_layer, t_rows, t_cells};
constexpr std::array scatter_directions{t_all, t_up, t_down, t_left, t_right};
constexpr std::array trail_fades{t_solid, t_thin_out};

// Default option 2 is t_both. The row comes last wherever it is used: row 3 for hue and levels,
// row 2 for replace-color.
constexpr ParamDescriptor writes = choice(t_writes, writes_options, 2);

// The order of rows in this and the following arrays is the order of an instance's tracks.
// Inserting or moving a row would pair existing tracks with the wrong descriptors.
constexpr std::array hue_params{
    integer(t_hue, ParamUnit::Degrees, -180, 180, 0),
    integer(t_saturation, ParamUnit::Percent, -100, 100, 0),
    integer(t_lightness, ParamUnit::Percent, -100, 100, 0),
    writes,
};
// Gamma is stored in hundredths: 10 to 990 stands for 0.10 to 9.90, and the default 100 for 1.00.
constexpr std::array levels_params{
    integer(t_black, ParamUnit::None, 0, 255, 0),
    integer(t_white, ParamUnit::None, 0, 255, 255),
    integer(t_gamma, ParamUnit::Hundredths, 10, 990, 100),
    writes,
};
constexpr std::array replace_color_params{
    of_kind(t_from, ParamKind::Color),
    of_kind(t_to, ParamKind::Color),
    writes,
};
constexpr std::array replace_glyph_params{
    of_kind(t_from, ParamKind::Glyph),
    of_kind(t_to, ParamKind::Glyph),
};
// Only the wavelength is stepped here, so it jumps at its keys while amplitude and speed ease
// between theirs.
constexpr std::array wave_params{
    choice(t_direction, wave_directions, 0),
    integer(t_amplitude, ParamUnit::None, 0, 16, 2),
    integer(t_wavelength, ParamUnit::None, 2, 200, 12, true),
    integer(t_speed, ParamUnit::Hundredths, -400, 400, 50),
};
constexpr std::array jitter_params{
    choice(t_unit, jitter_units, 0),
    integer(t_amount, ParamUnit::None, 0, 8, 1),
    integer(t_hold, ParamUnit::None, 1, 20, 2, true),
    integer(t_seed, ParamUnit::None, 0, 999, 0, true),
};
constexpr std::array scatter_params{
    integer(t_amount, ParamUnit::Percent, 0, 100, 50),
    integer(t_distance, ParamUnit::None, 1, 64, 12),
    choice(t_direction, scatter_directions, 0),
    integer(t_seed, ParamUnit::None, 0, 999, 0, true),
};
constexpr std::array trails_params{
    integer(t_length, ParamUnit::None, 1, 8, 3, true),
    choice(t_fade, trail_fades, 1),
};

// effect_kind_info indexes this table by the number of the kind, so the rows must stay in enum
// order. The name is the keyword that effect_kind_from_name looks for.
constexpr std::array<EffectKindInfo, effect_kind_count> kind_table{{
    {kind_label(EffectKind::Hue), "hue", hue_params, EffectKind::Hue},
    {kind_label(EffectKind::Levels), "levels", levels_params, EffectKind::Levels},
    {kind_label(EffectKind::ReplaceColor), "replace-color", replace_color_params,
     EffectKind::ReplaceColor},
    {kind_label(EffectKind::ReplaceGlyph), "replace-glyph", replace_glyph_params,
     EffectKind::ReplaceGlyph},
    {kind_label(EffectKind::Wave), "wave", wave_params, EffectKind::Wave},
    {kind_label(EffectKind::Jitter), "jitter", jitter_params, EffectKind::Jitter},
    {kind_label(EffectKind::Scatter), "scatter", scatter_params, EffectKind::Scatter},
    {kind_label(EffectKind::Trails), "trails", trails_params, EffectKind::Trails},
}};

// The key whose value holds at the frame: the last at or before it, or the
// first when every key lies after it.
const ParamKey& held_key(const std::vector<ParamKey>& keys, std::uint64_t frame) {
    // The keys must be sorted and not empty. With keys at 10 and 20, frame 15 gives the key at 10,
    // frame 20 the one at 20, and frame 5 falls back to the first.
    std::size_t at = key_insert_point(keys, frame);
    if (at < keys.size() && keys[at].frame == frame) return keys[at];
    return at == 0 ? keys.front() : keys[at - 1];
}

// A value of another type counts as the minimum, so the arithmetic in integer_at has a number to
// work with.
double integer_or_min(const ParamValue& value, const ParamDescriptor& d) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    return d.min;
}

// Rounds to the nearest step counted from min, then clamps. Counting from min makes halves go up
// even for negative values: with min -400 and step 1, -12.5 is 387.5 steps, rounds to 388 and
// gives -12.
std::int32_t snap(const ParamDescriptor& d, double value) {
    double s = d.step >= 2 ? d.step : 1;
    double v = std::round((value - d.min) / s) * s + d.min;
    return std::clamp(saturating_cast<std::int32_t>(v), d.min, d.max);
}

ParamValue integer_at(const ParamTrack& track, const ParamDescriptor& d, std::uint64_t frame) {
    const auto& keys = track.keys;
    // Without keys the static value holds at every frame; once there is a key, the static value is
    // no longer read.
    if (keys.empty()) return snap(d, integer_or_min(track.static_value, d));
    if (d.stepped) return snap(d, integer_or_min(held_key(keys, frame).value, d));
    // Outside the keys the nearest end value holds. These two returns also leave only frames
    // strictly between the first and the last key, so keys[i + 1] below exists. A single key is
    // always caught here.
    if (frame <= keys.front().frame) return snap(d, integer_or_min(keys.front().value, d));
    if (frame >= keys.back().frame) return snap(d, integer_or_min(keys.back().value, d));
    double f = static_cast<double>(frame);
    std::size_t i = key_before(keys, f);
    const ParamKey& k0 = keys[i];
    const ParamKey& k1 = keys[i + 1];
    double a = integer_or_min(k0.value, d);
    double b = integer_or_min(k1.value, d);
    // Easing works on doubles and only the result is rounded. From 2 to 5 at an eased fraction of
    // 0.5 the value is 3.5, which snaps to 4 when min is 0.
    return snap(d, a + (b - a) * eased_fraction(k0, k1, f));
}

}  // namespace

std::int32_t effect_int_at(const EffectValues& values, std::size_t row) {
    if (row >= values.values.size()) return 0;
    const auto* i = std::get_if<std::int32_t>(&values.values[row]);
    return i ? *i : 0;
}

std::uint8_t effect_choice_at(const EffectValues& values, std::size_t row) {
    if (row >= values.values.size()) return 0;
    const auto* c = std::get_if<ChoiceParam>(&values.values[row]);
    return c ? c->option : 0;
}

std::span<const EffectKindInfo> effect_kinds() { return kind_table; }

const EffectKindInfo* effect_kind_info(EffectKind kind) {
    auto index = static_cast<std::size_t>(kind);
    return index < kind_table.size() ? &kind_table[index] : nullptr;
}

std::span<const ParamDescriptor> effect_params(EffectKind kind) {
    const EffectKindInfo* info = effect_kind_info(kind);
    return info ? info->params : std::span<const ParamDescriptor>{};
}

CoreText color_and_glyph_heading() { return heading_color_and_glyph; }
CoreText motion_heading() { return heading_motion; }

bool is_live_effect(EffectKind kind) {
    return kind == EffectKind::Wave || kind == EffectKind::Jitter ||
           kind == EffectKind::Scatter || kind == EffectKind::Trails;
}

// The cases follow the order of types in ParamValue, which differs from the numbering of
// ParamKind: index 0 is a glyph, but ParamKind::Glyph is 2. Casting the index would therefore give
// the wrong kind, and a change to the variant must be repeated here.
ParamKind param_value_kind(const ParamValue& value) {
    switch (value.index()) {
        case 0: return ParamKind::Glyph;
        case 1: return ParamKind::Integer;
        case 2: return ParamKind::Color;
        default: return ParamKind::Choice;
    }
}

// Both integer bounds are included, and an option must be below the number of options. For colors
// and glyphs the type alone decides.
bool param_matches(const ParamDescriptor& d, const ParamValue& value) {
    if (param_value_kind(value) != d.kind) return false;
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i >= d.min && *i <= d.max;
    if (const auto* c = std::get_if<ChoiceParam>(&value)) return c->option < d.options.size();
    return true;
}

bool param_interpolated(const ParamDescriptor& d) {
    return d.kind == ParamKind::Integer && !d.stepped;
}

ParamValue param_default(const ParamDescriptor& d) {
    switch (d.kind) {
        case ParamKind::Integer: return d.default_value;
        case ParamKind::Color: return ColorParam{0};
        case ParamKind::Glyph: return GlyphParam{};
        case ParamKind::Choice: return ChoiceParam{d.default_option};
    }
    // Reached only by a kind byte outside the enum.
    return d.default_value;
}

std::optional<EffectKind> effect_kind_from_name(std::string_view name) {
    for (const EffectKindInfo& info : kind_table) {
        if (info.name == name) return info.kind;
    }
    return std::nullopt;
}

// Every track starts without keys, so its default holds at all frames. A byte that names no kind
// gives an instance without tracks, which effect_valid refuses.
EffectInstance default_effect_params(EffectKind kind) {
    EffectInstance instance;
    instance.kind = kind;
    instance.enabled = true;
    for (const ParamDescriptor& d : effect_params(kind)) {
        instance.tracks.push_back(ParamTrack{{}, param_default(d)});
    }
    return instance;
}

std::optional<ParamValue> effect_param_at(const EffectInstance& instance, std::size_t row,
                                          std::uint64_t frame) {
    auto params = effect_params(instance.kind);
    if (row >= params.size()) return std::nullopt;
    const ParamDescriptor& d = params[row];
    // An instance with too few tracks still resolves: the missing rows read as their defaults.
    if (row >= instance.tracks.size()) return param_default(d);
    const ParamTrack& track = instance.tracks[row];
    // Integers leave here snapped and in range. The other kinds come back as stored, and
    // effect_values_at checks them afterwards.
    if (d.kind == ParamKind::Integer) return integer_at(track, d, frame);
    if (track.keys.empty()) return track.static_value;
    return held_key(track.keys, frame).value;
}

EffectValues effect_values_at(const EffectInstance& instance, std::uint64_t frame) {
    auto params = effect_params(instance.kind);
    std::vector<ParamValue> values;
    values.reserve(params.size());
    for (std::size_t row = 0; row < params.size(); ++row) {
        // The row is always below the kind's parameter count, and a row past it is the one case
        // that gives nullopt, so there is a value to dereference.
        values.push_back(*effect_param_at(instance, row, frame));
    }
    return clamp_effect_params(instance.kind, values);
}

// Turns any value into one that param_matches accepts for a descriptor of a known kind. An integer
// out of range moves to the nearer bound, so a wavelength of 500 becomes 200, but a value of the
// wrong type becomes the default, 12.
ParamValue check_effect_param(const ParamDescriptor& d, const ParamValue& value) {
    switch (d.kind) {
        case ParamKind::Integer:
            if (const auto* i = std::get_if<std::int32_t>(&value)) return std::clamp(*i, d.min, d.max);
            return d.default_value;
        case ParamKind::Color:
            if (std::holds_alternative<ColorParam>(value)) return value;
            return ColorParam{0};
        case ParamKind::Glyph:
            if (std::holds_alternative<GlyphParam>(value)) return value;
            return GlyphParam{};
        case ParamKind::Choice:
            if (const auto* c = std::get_if<ChoiceParam>(&value)) {
                // An option past the end is not clamped to the last one, since neighbouring
                // options have no numeric relation; it falls back to the default.
                if (c->option < d.options.size()) return value;
            }
            return ChoiceParam{d.default_option};
    }
    return param_default(d);
}

// The result has exactly one value per parameter: missing values are filled with defaults and
// surplus ones are dropped.
EffectValues clamp_effect_params(EffectKind kind, std::span<const ParamValue> values) {
    auto params = effect_params(kind);
    EffectValues out;
    out.kind = kind;
    out.values.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        out.values.push_back(i < values.size() ? check_effect_param(params[i], values[i])
                                               : param_default(params[i]));
    }
    return out;
}

bool set_effect_param(EffectInstance& instance, std::size_t row, bool animated,
                      std::uint64_t frame, const ParamValue& value) {
    auto params = effect_params(instance.kind);
    if (row >= params.size() || row >= instance.tracks.size()) return false;
    const ParamDescriptor& d = params[row];
    // A value of the wrong type is refused rather than replaced by a default, so the check below
    // can only alter a number or option that is out of range.
    if (param_value_kind(value) != d.kind) return false;
    ParamValue fitted = check_effect_param(d, value);
    ParamTrack& track = instance.tracks[row];
    if (!animated) {
        // Existing keys stay and keep deciding the value, so this shows only on a track without
        // keys.
        track.static_value = fitted;
        return true;
    }
    // Inserting at this point keeps the frames ascending without duplicates: with keys at 0 and
    // 10, frame 5 goes to index 1. A key already at the frame only has its value replaced and
    // keeps its easing.
    std::size_t at = key_insert_point(track.keys, frame);
    if (at < track.keys.size() && track.keys[at].frame == frame) {
        track.keys[at].value = fitted;
    } else {
        track.keys.insert(track.keys.begin() + static_cast<std::ptrdiff_t>(at),
                          ParamKey{frame, fitted, easing_bezier, linear_controls});
    }
    // Rows that are not interpolated must carry hold keys, or effect_valid would refuse the
    // instance.
    if (!param_interpolated(d)) track.keys[at].easing = easing_hold;
    return true;
}

// Lets set_effect_param check the value and place the key, then finds that key again by its frame
// to copy the easing and controls. For held rows the easing passed in is ignored.
bool set_live_param(EffectInstance& instance, std::size_t row, const ParamKey& key) {
    if (!set_effect_param(instance, row, true, key.frame, key.value)) return false;
    ParamTrack& track = instance.tracks[row];
    std::size_t at = key_index_at(track.keys, key.frame);
    if (at == track.keys.size()) return false;
    if (param_interpolated(effect_params(instance.kind)[row])) {
        track.keys[at].easing = key.easing;
        track.keys[at].controls = key.controls;
    } else {
        track.keys[at].easing = easing_hold;
    }
    return true;
}

bool effect_valid(const EffectInstance& instance, std::uint64_t frame_count) {
    auto params = effect_params(instance.kind);
    // Empty parameters mean an unknown kind. The track count must match exactly, although reading
    // would tolerate a difference.
    if (params.empty() || instance.tracks.size() != params.size()) return false;
    for (std::size_t row = 0; row < params.size(); ++row) {
        const ParamDescriptor& d = params[row];
        const ParamTrack& track = instance.tracks[row];
        if (!param_matches(d, track.static_value)) return false;
        bool held = !param_interpolated(d);
        for (std::size_t k = 0; k < track.keys.size(); ++k) {
            const ParamKey& key = track.keys[k];
            // Equal frames fail too, as two keys on one frame would leave the value there
            // ambiguous.
            if (k > 0 && key.frame <= track.keys[k - 1].frame) return false;
            if (!param_matches(d, key.value)) return false;
            if (held && key.easing != easing_hold) return false;
        }
        // The frames are known to ascend by now, so testing the last key covers them all. With 24
        // frames the last one allowed is 23.
        if (!track.keys.empty() && track.keys.back().frame >= frame_count) return false;
    }
    return true;
}

void fit_effect_params(EffectInstance& instance) {
    auto params = effect_params(instance.kind);
    // An added track may hold a value of the wrong type for its row; the check below then turns it
    // into the row's default.
    instance.tracks.resize(params.size(), ParamTrack{});
    for (std::size_t row = 0; row < params.size(); ++row) {
        const ParamDescriptor& d = params[row];
        ParamTrack& track = instance.tracks[row];
        track.static_value = check_effect_param(d, track.static_value);
        // Only values and easing are repaired. Keys out of order or past the last frame remain, so
        // effect_valid can still refuse the instance afterwards.
        for (ParamKey& key : track.keys) {
            key.value = check_effect_param(d, key.value);
            if (!param_interpolated(d)) key.easing = easing_hold;
        }
    }
}

}  // namespace quillmere::core
