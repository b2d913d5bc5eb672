#pragma once
// Edits of a layer's effect stack and of its effects' parameters and keys,
// and Apply, which bakes the first effect into the cels of every frame and
// takes it off the stack. Each edit is one undo step; a refused one gives
// the notice kind that refused it.
#include <cstdint>
#include <optional>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// None: done, or nothing to do.
using EffectEditResult = std::optional<NoticeKind>;

// The curve a key eases along to the next one.
struct KeyCurve {
    std::uint16_t easing = easing_bezier;
    BezierControls controls = linear_controls;
    friend bool operator==(const KeyCurve&, const KeyCurve&) = default;
};

// A parameter key on the timeline's clipboard.
struct CopiedParamKey {
    ParamValue value;
    KeyCurve curve;
};

EffectEditResult add_layer_effect(Session& session, EffectKind kind);
// To past the last row means the last row.
EffectEditResult move_layer_effect(Session& session, std::uint64_t from, std::uint64_t to);
EffectEditResult remove_layer_effect(Session& session, std::uint64_t row);
EffectEditResult set_layer_effect_enabled(Session& session, std::uint64_t row, bool on);
// At the current frame: the key there when the parameter is animated.
EffectEditResult set_layer_effect_param(Session& session, std::uint64_t row, std::uint64_t param,
                                        const ParamValue& value);
EffectEditResult set_layer_effect_param_animated(Session& session, std::uint64_t row, std::uint64_t param,
                                                 bool on);
EffectEditResult move_layer_effect_key(Session& session, std::uint64_t layer, std::uint64_t row,
                                       std::uint64_t param, std::uint64_t from, std::uint64_t to);
EffectEditResult delete_layer_effect_key(Session& session, std::uint64_t layer, std::uint64_t row,
                                         std::uint64_t param, std::uint64_t frame);
// Interpolated integer parameters only; the others hold from key to key.
EffectEditResult set_layer_effect_key_curve(Session& session, std::uint64_t layer, std::uint64_t row,
                                            std::uint64_t param, std::uint64_t frame, KeyCurve curve);
EffectEditResult paste_layer_effect_key(Session& session, std::uint64_t row, std::uint64_t param,
                                        const CopiedParamKey& key);

// Whether Apply of the current layer's effect at the row is possible, and
// if not, why.
EffectEditResult check_effect_apply(const Session& session, std::uint64_t row);
EffectEditResult apply_layer_effect(Session& session, std::uint64_t row);

// Whether any layer in [first, end) other than the left-out one has an
// effect switched on.
bool group_has_effect_on(const Document& document, std::size_t first, std::size_t end, std::size_t left_out);

}  // namespace quillmere::core
