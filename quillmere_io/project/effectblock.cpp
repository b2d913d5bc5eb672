/*
 * Writes a layer's effects as an "effect" line followed by its "param" lines, and reads such lines
 * back one at a time. read_effect_line applies a param line to the last effect in the settings, so
 * lines must arrive in file order, with ParamLineOrder carrying the last index and key frame
 * between calls. In both directions the effect kind's descriptors give the meaning of a parameter
 * index. A static value equal to its default is not written; on reading it keeps what
 * default_effect_params gave it.
 */
#include "quillmere_io/project/effectblock.hpp"

#include <array>

#include "quillmere_io/project/motionblock.hpp"

namespace quillmere::io {
namespace {

using core::ParamKind;
using core::ParamValue;

std::string_view effect_name(core::EffectKind kind) {
    const core::EffectKindInfo* info = core::effect_kind_info(kind);
    // A kind without an entry has no name to write; text::fail must not return, as info is
    // dereferenced next.
    if (!info) text::fail();
    return info->name;
}

// Names the curve of a parameter key: only eased integers have one.
std::string_view param_curve_name(const core::ParamDescriptor& d, const core::ParamKey& key) {
    // The key's own easing is ignored here, and read_effect_line likewise stores hold for such
    // parameters whatever curve the line names.
    if (!core::param_interpolated(d)) return "hold";
    return easing_name(key.easing, key.controls);
}

}  // namespace

// An empty result means the token cannot be read as the descriptor's kind. Whether a colour or
// glyph exists is no part of this test.
std::optional<ParamValue> parse_param_value(const core::ParamDescriptor& d, std::string_view token) {
    switch (d.kind) {
        case ParamKind::Integer:
            if (auto value = parse_i32(token)) return ParamValue{*value};
            return std::nullopt;
        case ParamKind::Color:
            if (auto value = parse_u32(token)) return ParamValue{core::ColorParam{*value}};
            return std::nullopt;
        case ParamKind::Glyph:
            // Tested before the number: "-" is a valid value that holds no glyph, and
            // param_value_text writes it back as "-".
            if (token == "-") return ParamValue{core::GlyphParam{}};
            if (auto value = parse_u32(token)) return ParamValue{core::GlyphParam{*value}};
            return std::nullopt;
        case ParamKind::Choice:
            if (auto value = parse_u32(token)) {
                // Clamped before narrowing to eight bits: 300 becomes 255, where a bare cast would
                // turn it into 44, a different option.
                return ParamValue{core::ChoiceParam{static_cast<std::uint8_t>(*value > 255 ? 255 : *value)}};
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::string param_value_text(const ParamValue& value) {
    std::string out;
    // The alternative held by the value decides the form, not a descriptor, so a value must hold
    // the alternative of its parameter's kind to be read back.
    if (const auto* i = std::get_if<std::int32_t>(&value)) append_number(out, *i);
    else if (const auto* c = std::get_if<core::ColorParam>(&value)) append_number(out, c->color);
    else if (const auto* o = std::get_if<core::ChoiceParam>(&value)) append_number(out, std::uint32_t{o->option});
    else if (const auto* g = std::get_if<core::GlyphParam>(&value)) {
        if (g->glyph) append_number(out, *g->glyph);
        else out += '-';
    }
    return out;
}

void write_effect_lines(std::string& out, std::span<const core::EffectInstance> effects) {
    for (const core::EffectInstance& effect : effects) {
        out += "effect ";
        out += effect_name(effect.kind);
        out += effect.enabled ? " on\n" : " off\n";
        const auto params = core::effect_params(effect.kind);
        // Bounded by both lists, since a descriptor and a track are read at the same index.
        for (std::size_t i = 0; i < params.size() && i < effect.tracks.size(); ++i) {
            const core::ParamDescriptor& d = params[i];
            const core::ParamTrack& track = effect.tracks[i];
            if (!(track.static_value == core::param_default(d))) {
                out += "param ";
                append_number(out, static_cast<std::uint64_t>(i));
                out += " value ";
                out += param_value_text(track.static_value);
                out += '\n';
            }
            // Keys follow the value line because the reader refuses a value after a key of the
            // same parameter. They are written as stored, so their frames must rise strictly to be
            // read back.
            for (const core::ParamKey& key : track.keys) {
                out += "param ";
                append_number(out, static_cast<std::uint64_t>(i));
                out += " key ";
                append_number(out, key.frame);
                out += ' ';
                out += param_value_text(key.value);
                out += ' ';
                out += param_curve_name(d, key);
                out += '\n';
            }
        }
    }
}

// Every line that does not start with "effect" is treated as a param line, so the caller must pass
// only these two sorts.
std::expected<void, FormatError> read_effect_line(std::string_view line, std::uint64_t line_number,
                                                  core::LayerSettings& settings, ParamLineOrder& order,
                                                  std::vector<KeyFrameLine>& key_frames) {
    // The longest form, a key line, has six tokens; a seventh place lets a surplus token show in
    // the count and the line be refused.
    const auto first = first_tokens<7>(line);
    const auto& tokens = first.tokens;
    const std::size_t count = first.count;
    const auto fail = [&](ErrorMessage message) {
        return std::unexpected(error_at(line_number, std::move(message)));
    };
    const auto whole_line = [&] { return std::string(line); };

    if (tokens[0] == "effect") {
        if (count != 3 || (tokens[2] != "on" && tokens[2] != "off")) {
            return fail(ErrorMessage::file_effect_line(whole_line()));
        }
        const auto kind = core::effect_kind_from_name(tokens[1]);
        // An unknown effect name is reported as needing something newer, not as a malformed line.
        if (!kind) return fail(ErrorMessage::file_needs_newer(TextFileKind::Project, 8));
        if (settings.effects.size() >= core::max_layer_effects) {
            return fail(ErrorMessage::effect_limit(core::max_layer_effects));
        }
        core::EffectInstance effect = core::default_effect_params(*kind);
        effect.enabled = tokens[2] == "on";
        settings.effects.push_back(std::move(effect));
        // A new effect starts its own order. Without this, parameter 0 would be refused after
        // parameter 2 of the effect before.
        order = ParamLineOrder{};
        return {};
    }

    // A param line.
    if (settings.effects.empty()) return fail(ErrorMessage::file_effect_param(whole_line()));
    core::EffectInstance& effect = settings.effects.back();
    const auto params = core::effect_params(effect.kind);
    const auto index = count >= 2 ? parse_u64(tokens[1]) : std::nullopt;
    // The index is compared at 64 bits before it is narrowed below, and must lie in both lists.
    if (!index || *index >= params.size() || *index >= effect.tracks.size()) {
        return fail(ErrorMessage::file_effect_param(whole_line()));
    }
    // The counts are exact: "param 1 value 5" has four tokens and "param 1 key 24 5 hold" has six.
    const bool is_value = count == 4 && tokens[2] == "value";
    const bool is_key = count == 6 && tokens[2] == "key";
    if (!is_value && !is_key) return fail(ErrorMessage::file_effect_param(whole_line()));
    const auto i = static_cast<std::size_t>(*index);
    const core::ParamDescriptor& d = params[i];
    core::ParamTrack& track = effect.tracks[i];

    if (is_value) {
        // The index must be greater than the last one, which refuses a second value for a
        // parameter as well as a value after its keys.
        if (order.index && *order.index >= i) return fail(text::ErrorMessageKind::FileEffectOrder);
        const auto value = parse_param_value(d, tokens[3]);
        if (!value) return fail(ErrorMessage::file_effect_param(whole_line()));
        track.static_value = *value;
        order = ParamLineOrder{i, std::nullopt};
        return {};
    }

    auto frame = read_u64_token(line_number, tokens[3]);
    if (!frame) return std::unexpected(frame.error());
    const auto easing = easing_from_name(tokens[5]);
    if (!easing) return fail(ErrorMessage::file_motion_curve(std::string(tokens[5])));
    if (order.index) {
        // After key 10 of parameter 1, key 11 of it or key 0 of parameter 2 is accepted, while a
        // repeated key 10 or anything for parameter 0 is refused. After a value line key_frame is
        // empty, so the first key may have any frame.
        const bool ordered = (*order.index == i && order.key_frame) ? *frame > *order.key_frame
                                                                    : *order.index <= i;
        if (!ordered) return fail(text::ErrorMessageKind::FileEffectOrder);
    }
    const auto value = parse_param_value(d, tokens[4]);
    if (!value) return fail(ErrorMessage::file_effect_param(whole_line()));
    core::ParamKey key{*frame, *value, easing->easing, easing->controls};
    // The curve name must still be a known one, as it was parsed above, but only interpolated
    // parameters keep it.
    if (!core::param_interpolated(d)) key.easing = core::easing_hold;
    track.keys.push_back(key);
    order = ParamLineOrder{i, *frame};
    // No frame count is known here, so the frame is handed to the caller together with its line
    // number.
    key_frames.push_back({*frame, line_number});
    return {};
}

}  // namespace quillmere::io
