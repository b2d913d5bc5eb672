/*
 * Edits the effects of a layer, their parameters and keys, and bakes an effect into cells. Every
 * edit except Apply hands edit_layer_settings a view to show and a function that changes a copy of
 * the settings, answering false when the row, parameter or key is missing or there is nothing to
 * do. Apply takes another path: it checks, settles pending work, checks again, gathers the baked
 * Ops, and then writes them and takes the effect off in one record. Refusals come back as a notice
 * kind, while an empty result means that nothing was refused, not that something changed.
 */
#include "quillmere_core/session/effect_edits.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/stack.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {

namespace {

// Points into the given settings, so it is good only until their effect list changes.
EffectInstance* effect_at(LayerSettings& settings, std::uint64_t row) {
    return row < settings.effects.size() ? &settings.effects[row] : nullptr;
}

ParamTrack* track_at(LayerSettings& settings, std::uint64_t row, std::uint64_t param) {
    EffectInstance* effect = effect_at(settings, row);
    // The index is tested against the stored tracks and against the parameter list of the kind, so
    // callers may index either with it afterwards.
    if (!effect || param >= effect->tracks.size() || param >= effect_params(effect->kind).size()) return nullptr;
    return &effect->tracks[param];
}

ViewTarget param_view(std::uint64_t row, std::uint64_t param, std::uint64_t layer, std::uint64_t frame) {
    return EffectKeyView{row, param, layer, frame};
}

// Callers read a result equal to the number of keys as no key on that frame.
std::size_t key_at(const ParamTrack& track, std::uint64_t frame) { return key_index_at(track.keys, frame); }

// The plain layers that a bake of the layer's effect writes into.
std::vector<std::size_t> bake_targets(const Document& d, std::size_t layer) {
    std::vector<std::size_t> targets;
    // A group's members lie just below it in the list, so the walk runs from the start of the
    // subtree up to the layer itself.
    for (std::size_t i = subtree_start(d, layer); i <= layer; ++i) {
        if (d.layers[i].kind == LayerKind::Plain) targets.push_back(i);
    }
    return targets;
}

// Pending work Apply settles; a tool stroke or reference drag keeps running.
void settle_for_apply(Session& s) {
    end_recording_drag(s);
    commit_palette_edit(s);
    stop_typing(s);
}

// Leaves opening a record to the caller. The cells and the settings without the effect go into the
// same one, since undoing just one of them would show the effect twice or not at all.
void apply_baked_effect(Session& s, std::vector<Op> bake, LayerSettings without, const ViewTarget& view) {
    if (s.open_record) s.open_record->view = view;
    for (Op& op : bake) (void)apply_op_recorded(s, std::move(op));
    (void)apply_op_recorded(s, Structure{SetLayerSettings{s.current_layer, std::move(without)}});
}

EffectEditResult refuse(Session& s, EffectEditResult refusal) {
    if (refusal) raise_notice(s, *refusal);
    return refusal;
}

}  // namespace

// Switched-off effects do not count. The layer left out is the one whose own stack the caller
// judges separately.
bool group_has_effect_on(const Document& d, std::size_t first, std::size_t end, std::size_t left_out) {
    for (std::size_t i = first; i < end && i < d.layers.size(); ++i) {
        if (i == left_out) continue;
        for (const EffectInstance& effect : d.layers[i].settings.effects) {
            if (effect.enabled) return true;
        }
    }
    return false;
}

EffectEditResult add_layer_effect(Session& s, EffectKind kind) {
    const std::uint64_t layer = s.current_layer;
    if (layer >= s.document.layers.size()) return std::nullopt;
    if (locked_in_the_way(s.document, layer)) {
        raise_notice(s, NoticeKind::LayerLocked);
        return NoticeKind::LayerLocked;
    }
    // The old count is also the row the new effect will get, which is why the view names it. The
    // lock is tested before the limit, so a locked layer with a full stack reports the lock.
    const std::size_t count = s.document.layers[layer].settings.effects.size();
    if (count >= max_layer_effects) {
        raise_notice(s, NoticeKind::EffectLimit);
        return NoticeKind::EffectLimit;
    }
    return edit_layer_settings(s, layer, EffectView{layer, s.current_frame, count}, [&](LayerSettings& copy) {
        copy.effects.push_back(default_effect_params(kind));
        return true;
    });
}

EffectEditResult move_layer_effect(Session& s, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t layer = s.current_layer;
    std::uint64_t dest = to;
    if (layer < s.document.layers.size()) {
        const std::size_t count = s.document.layers[layer].settings.effects.size();
        // A target past the end means the last row. With rows A, B, C, moving 0 to 9 gives 2:
        // taking A out leaves B, C, and inserting at 2 gives B, C, A. An empty stack is turned
        // away below, where any source row is out of range.
        if (count > 0) dest = std::min<std::uint64_t>(to, count - 1);
    }
    return edit_layer_settings(s, layer, EffectView{layer, s.current_frame, dest}, [&](LayerSettings& copy) {
        if (from >= copy.effects.size()) return false;
        EffectInstance moved = std::move(copy.effects[from]);
        copy.effects.erase(copy.effects.begin() + static_cast<std::ptrdiff_t>(from));
        copy.effects.insert(copy.effects.begin() + static_cast<std::ptrdiff_t>(dest), std::move(moved));
        return true;
    });
}

EffectEditResult remove_layer_effect(Session& s, std::uint64_t row) {
    const std::uint64_t layer = s.current_layer;
    return edit_layer_settings(s, layer, EffectView{layer, s.current_frame, row}, [&](LayerSettings& copy) {
        if (row >= copy.effects.size()) return false;
        copy.effects.erase(copy.effects.begin() + static_cast<std::ptrdiff_t>(row));
        return true;
    });
}

EffectEditResult set_layer_effect_enabled(Session& s, std::uint64_t row, bool on) {
    const std::uint64_t layer = s.current_layer;
    return edit_layer_settings(s, layer, EffectView{layer, s.current_frame, row}, [&](LayerSettings& copy) {
        EffectInstance* effect = effect_at(copy, row);
        if (!effect) return false;
        effect->enabled = on;
        return true;
    });
}

EffectEditResult set_layer_effect_param(Session& s, std::uint64_t row, std::uint64_t param,
                                        const ParamValue& value) {
    const std::uint64_t layer = s.current_layer;
    const std::uint64_t frame = s.current_frame;
    return edit_layer_settings(s, layer, param_view(row, param, layer, frame), [&](LayerSettings& copy) {
        ParamTrack* track = track_at(copy, row, param);
        if (!track) return false;
        // Whether the track has keys decides where the value goes: an animated parameter takes it
        // at the current frame, another as its static value.
        return set_effect_param(copy.effects[row], param, !track->keys.empty(), frame, value);
    });
}

EffectEditResult set_layer_effect_param_animated(Session& s, std::uint64_t row, std::uint64_t param, bool on) {
    const std::uint64_t layer = s.current_layer;
    const std::uint64_t frame = s.current_frame;
    return edit_layer_settings(s, layer, param_view(row, param, layer, frame), [&](LayerSettings& copy) {
        ParamTrack* track = track_at(copy, row, param);
        // Also stops when the parameter is already in the wanted mode; switching on again would
        // otherwise write another key at the current frame.
        if (!track || track->keys.empty() != on) return false;
        // The value shown now is read before anything changes. It becomes the first key when
        // switching on and the static value when switching off, so the current frame looks the
        // same either way.
        const auto shown = effect_param_at(copy.effects[row], param, frame);
        if (!shown) return false;
        if (on) return set_effect_param(copy.effects[row], param, true, frame, *shown);
        track->static_value = *shown;
        track->keys.clear();
        return true;
    });
}

EffectEditResult move_layer_effect_key(Session& s, std::uint64_t layer, std::uint64_t row, std::uint64_t param,
                                       std::uint64_t from, std::uint64_t to) {
    const std::uint64_t frames = s.document.frames.size();
    return edit_layer_settings(s, layer, param_view(row, param, layer, from), [&](LayerSettings& copy) {
        ParamTrack* track = track_at(copy, row, param);
        if (!track || frames == 0) return false;
        const std::size_t at = key_at(*track, from);
        if (at == track->keys.size()) return false;
        // A key stays strictly between its neighbours, so keys keep their order and no two share a
        // frame. With keys on 2, 5 and 9 in 12 frames, moving 5 to 20 is cut to 11 by the frame
        // count and then to 8 by the next key; moving it to 0 gives 3.
        std::uint64_t target = std::min(to, frames - 1);
        const std::uint64_t low = at > 0 ? track->keys[at - 1].frame + 1 : 0;
        target = std::max(target, low);
        if (at + 1 < track->keys.size()) target = std::min(target, track->keys[at + 1].frame - 1);
        track->keys[at].frame = target;
        return true;
    });
}

EffectEditResult delete_layer_effect_key(Session& s, std::uint64_t layer, std::uint64_t row, std::uint64_t param,
                                         std::uint64_t frame) {
    return edit_layer_settings(s, layer, param_view(row, param, layer, frame), [&](LayerSettings& copy) {
        ParamTrack* track = track_at(copy, row, param);
        if (!track) return false;
        const std::size_t at = key_at(*track, frame);
        if (at == track->keys.size()) return false;
        // The last key leaves its value behind as the static one, so the parameter does not jump
        // to an older value once it is no longer animated.
        if (track->keys.size() == 1) track->static_value = track->keys[at].value;
        track->keys.erase(track->keys.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    });
}

EffectEditResult set_layer_effect_key_curve(Session& s, std::uint64_t layer, std::uint64_t row,
                                            std::uint64_t param, std::uint64_t frame, KeyCurve curve) {
    return edit_layer_settings(s, layer, param_view(row, param, layer, frame), [&](LayerSettings& copy) {
        ParamTrack* track = track_at(copy, row, param);
        if (!track) return false;
        const ParamDescriptor& descriptor = effect_params(copy.effects[row].kind)[param];
        // Easing applies between two values, so parameters that are not interpolated integers are
        // turned away.
        if (descriptor.kind != ParamKind::Integer || !param_interpolated(descriptor)) return false;
        const std::size_t at = key_at(*track, frame);
        if (at == track->keys.size()) return false;
        track->keys[at].easing = curve.easing;
        track->keys[at].controls = curve.controls;
        return true;
    });
}

EffectEditResult paste_layer_effect_key(Session& s, std::uint64_t row, std::uint64_t param,
                                        const CopiedParamKey& key) {
    const std::uint64_t layer = s.current_layer;
    const std::uint64_t frame = s.current_frame;
    return edit_layer_settings(s, layer, param_view(row, param, layer, frame), [&](LayerSettings& copy) {
        // Only a test that the parameter exists; the pointer is not needed.
        if (!track_at(copy, row, param)) return false;
        // The copied value and curve land on the current frame of the current layer.
        return set_live_param(copy.effects[row], param, ParamKey{frame, key.value, key.curve.easing, key.curve.controls});
    });
}

// Changes nothing, so it can also be asked ahead of time. The first reason found is the one
// reported. An absent layer or row gives an empty result, just as a permitted Apply does, so a
// caller still has to check the range.
EffectEditResult check_effect_apply(const Session& s, std::uint64_t row) {
    const Document& d = s.document;
    const std::uint64_t layer = s.current_layer;
    if (layer >= d.layers.size() || row >= d.layers[layer].settings.effects.size()) return std::nullopt;
    if (s.font_trial) return NoticeKind::ApplyFontTrial;
    const std::size_t first = subtree_start(d, layer);
    // The enclosing groups of the subtree's members lie in the subtree or
    // enclose the layer itself.
    bool locked = locked_in_the_way(d, layer);
    for (std::size_t i = first; i < layer && !locked; ++i) locked = d.layers[i].locked;
    if (locked) return NoticeKind::ApplyLayerLocked;
    if (!d.layers[layer].settings.effects[row].enabled) return NoticeKind::ApplyEffectOff;
    // A bake writes into the cells, which the effects of the stack start from; baking a later row
    // would put it ahead of those before it.
    if (row != 0) return NoticeKind::ApplyEffectNotFirst;
    // Effects on the members come before the group's own, so baking the group's into the cells
    // would change that order.
    if (group_has_effect_on(d, first, layer + 1, layer)) return NoticeKind::ApplyGroupHasEffects;
    return std::nullopt;
}

EffectEditResult apply_layer_effect(Session& s, std::uint64_t row) {
    // Asked before settling, so that a refused Apply leaves a live palette edit or typing as it
    // was.
    if (auto refusal = check_effect_apply(s, row)) return refuse(s, refusal);
    settle_for_apply(s);
    // Settling may have changed the drawing, so the first answer no longer holds.
    if (auto refusal = check_effect_apply(s, row)) return refuse(s, refusal);
    const std::uint64_t layer = s.current_layer;
    if (layer >= s.document.layers.size() || row >= s.document.layers[layer].settings.effects.size()) {
        return std::nullopt;
    }
    // Refers into the live document. The baked Ops and the settings without the effect are both
    // made from it before any Op is applied, as applying them changes what it refers to.
    const LayerSettings& settings = s.document.layers[layer].settings;
    const std::vector<std::size_t> targets = bake_targets(s.document, layer);
    std::vector<Op> bake;
    BakeEffectOps ops = bake_effect_ops(targets, s.document, clone_effect(settings.effects[row]));
    while (auto op = ops.next()) bake.push_back(std::move(*op));
    LayerSettings without = clone_layer_settings(settings);
    without.effects.erase(without.effects.begin() + static_cast<std::ptrdiff_t>(row));

    const ViewTarget view = EffectView{layer, s.current_frame, row};
    // Inside a compound edit the Ops join the record already open; otherwise record_edit makes a
    // record of their own.
    if (s.recording) {
        apply_baked_effect(s, std::move(bake), std::move(without), view);
    } else {
        (void)record_edit(s, [&] { apply_baked_effect(s, std::move(bake), std::move(without), view); }, view);
    }
    return std::nullopt;
}

}  // namespace quillmere::core
