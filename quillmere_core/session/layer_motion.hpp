#pragma once
// Edits of a layer's motion: the value of a property at the current frame,
// whether it is animated, its keys, and the move-layer tool's drag. Each
// edits a copy of the layer's settings and ends in commit_layer_settings.
#include <cstdint>
#include <optional>
#include <utility>

#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/record.hpp"

namespace quillmere::core {

// None: done, or nothing to do; else the notice that refused the edit.
using MotionEditResult = std::optional<NoticeKind>;

// A motion key on the timeline's clipboard.
struct CopiedMotionKey {
    MotionValue value;
    KeyCurve curve;
};

// The common end of every settings edit: a step of a value drag or of a
// move-layer stroke joins its record; any other edit settles pending work
// and becomes an undo step of its own. An unchanged copy records nothing.
void commit_layer_settings(Session& session, std::uint64_t layer, LayerSettings copy, ViewTarget view);

// The lock test, then the edit on a copy of the layer's settings, then the
// commit; the edit gives false when it changed nothing.
template <class Edit>
std::optional<NoticeKind> edit_layer_settings(Session& s, std::uint64_t layer, ViewTarget view, Edit&& edit) {
    if (layer >= s.document.layers.size()) return std::nullopt;
    if (locked_in_the_way(s.document, layer)) {
        raise_notice(s, NoticeKind::LayerLocked);
        return NoticeKind::LayerLocked;
    }
    LayerSettings copy = clone_layer_settings(s.document.layers[layer].settings);
    if (!std::forward<Edit>(edit)(copy)) return std::nullopt;
    commit_layer_settings(s, layer, std::move(copy), std::move(view));
    return std::nullopt;
}

MotionEditResult set_layer_motion_value(Session& session, MotionProperty property, const MotionValue& value);
MotionEditResult set_layer_motion_animated(Session& session, MotionProperty property, bool on);
MotionEditResult delete_layer_motion_key(Session& session, std::uint64_t layer, MotionProperty property,
                                         std::uint64_t frame);
// To past the last frame means the last frame; the key stops short of its
// neighbours.
MotionEditResult move_layer_motion_key(Session& session, std::uint64_t layer, MotionProperty property,
                                       std::uint64_t from, std::uint64_t to);
MotionEditResult set_layer_motion_key_curve(Session& session, std::uint64_t layer, MotionProperty property,
                                            std::uint64_t frame, KeyCurve curve);
MotionEditResult paste_layer_motion_key(Session& session, MotionProperty property, const CopiedMotionKey& key);

// A drag step (and the release) of the move-layer tool at the pointer cell.
void move_layer_by(Session& session, std::int32_t x, std::int32_t y);

}  // namespace quillmere::core
