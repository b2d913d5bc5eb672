/*
 * Edits the motion tracks of a layer and turns pointer movement of the layer tool into such edits.
 * A change is made on a copy of the layer's settings by a callback given to edit_layer_settings,
 * and commit_layer_settings turns a finished copy into one Op for the history. A running settings
 * drag collects its Ops in the gesture's open record, while an edit outside a drag first settles
 * pending work and becomes a step of its own. The pointer code works from values stored in the
 * stroke at the press, so it needs that stroke to stay alive between moves.
 */
#include "quillmere_core/session/layer_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
// A dragged scale is clamped to these bounds before it is rounded, so a drag onto the pivot cannot
// bring it to zero.
constexpr double least_scale = 1.0;
constexpr double greatest_scale = 1600.0;

// True while a gesture is itself the source of settings edits. commit_layer_settings must not
// settle then, since settling would end the very drag that is making the change.
bool in_settings_drag(const Session& s) {
    if (!s.interaction) return false;
    if (std::holds_alternative<LayerSettingDrag>(*s.interaction)) return true;
    const auto* stroke = std::get_if<ToolStroke>(&*s.interaction);
    return stroke && stroke->tool == Tool::MoveLayer;
}

// One key is enough to count as animated.
bool animated(const LayerSettings& settings, MotionProperty p) {
    switch (p) {
        case MotionProperty::Position: return !settings.position.keys.empty();
        case MotionProperty::Anchor: return !settings.anchor.keys.empty();
        case MotionProperty::Scale: return !settings.scale.keys.empty();
        case MotionProperty::Rotation: return !settings.rotation.keys.empty();
        case MotionProperty::Opacity: return !settings.opacity.keys.empty();
    }
    return false;
}

std::int32_t clamp_sum(std::int32_t base, std::int32_t to, std::int32_t from) {
    // The sum is taken in 64 bits, where it cannot overflow, and then clamped. Base 10 with a
    // press at 4 and the pointer at 9 gives 15; a base at the 32-bit maximum stays there when
    // dragged further up.
    const std::int64_t sum = std::int64_t{base} + (std::int64_t{to} - std::int64_t{from});
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

struct PointerOffset {
    double x = 0.0;
    double y = 0.0;
};

// The pointer relative to the pivot, in font pixels.
PointerOffset pivot_offset(const Session& s, const ToolStroke& stroke, std::int32_t x, std::int32_t y) {
    // The cell's centre is the fallback. The exact pointer position replaces it only when it lies
    // in the same cell, so a stale or different position is not mixed in.
    double px = x + 0.5;
    double py = y + 0.5;
    if (s.pointer && std::floor(s.pointer->x) == x && std::floor(s.pointer->y) == y) {
        px = s.pointer->x;
        py = s.pointer->y;
    }
    const Font& font = *drawing_font(s);
    double width = font.cell_width;
    double height = font.cell_height;
    // Square cells take the longer side for both axes: with an 8 by 16 font, x = 3.5 becomes 56
    // rather than 28. Without this, angles and distances would be measured in a stretched space.
    if (s.document.cell_shape == cell_shape_square) width = height = std::max(width, height);
    return {width * px - stroke.pivot.x, height * py - stroke.pivot.y};
}

}  // namespace

// A missing layer or unchanged settings return before anything is settled, so an edit without
// effect leaves the selection, the paste and the history alone.
void commit_layer_settings(Session& s, std::uint64_t layer, LayerSettings copy, ViewTarget view) {
    if (layer >= s.document.layers.size()) return;
    if (layer_settings_eq(copy, s.document.layers[layer].settings)) return;
    Op op = Structure{SetLayerSettings{layer, std::move(copy)}};
    if (in_settings_drag(s)) {
        if (s.open_record) s.open_record->view = view;
        (void)apply_edit(s, std::move(op));
        return;
    }
    settle_and_deselect(s);
    // Inside a compound edit the Op joins the record already open, which also takes this view for
    // undo and redo.
    if (s.recording) {
        if (s.open_record) s.open_record->view = view;
        (void)apply_edit(s, std::move(op));
        return;
    }
    (void)apply_edit_list(s, {std::move(op)}, view);
}

MotionEditResult set_layer_motion_value(Session& s, MotionProperty p, const MotionValue& value) {
    const std::uint64_t frame = s.current_frame;
    const MotionKeyView view{p, s.current_layer, frame};
    return edit_layer_settings(s, s.current_layer, view, [&](LayerSettings& copy) {
        // The frame is passed only when the track already has keys, so setting a value on a track
        // without keys does not ask for one.
        const bool keyed = animated(copy, p);
        return set_track_value(copy, p, keyed ? std::optional{frame} : std::nullopt, value);
    });
}

MotionEditResult set_layer_motion_animated(Session& s, MotionProperty p, bool on) {
    const std::uint64_t frame = s.current_frame;
    const MotionKeyView view{p, s.current_layer, frame};
    return edit_layer_settings(s, s.current_layer, view, [&](LayerSettings& copy) {
        if (animated(copy, p) == on) return false;
        // The first key takes the value the track already has at this frame, so switching
        // animation on does not move the layer here.
        if (on) return set_track_value(copy, p, frame, motion_value_at(copy, p, frame));
        freeze_motion_track(copy, p, frame);
        return true;
    });
}

MotionEditResult delete_layer_motion_key(Session& s, std::uint64_t layer, MotionProperty p, std::uint64_t frame) {
    return edit_layer_settings(s, layer, MotionKeyView{p, layer, frame},
                       [&](LayerSettings& copy) { return remove_motion_key(copy, p, frame).has_value(); });
}

MotionEditResult move_layer_motion_key(Session& s, std::uint64_t layer, MotionProperty p, std::uint64_t from,
                                       std::uint64_t to) {
    // The target is held to the last frame: with 12 frames, a move to 20 lands on 11. The empty
    // case is separate because size() - 1 would wrap to a huge number.
    const std::uint64_t last = s.document.frames.empty() ? 0 : s.document.frames.size() - 1;
    return edit_layer_settings(s, layer, MotionKeyView{p, layer, from}, [&](LayerSettings& copy) {
        return move_track_key(copy, p, from, std::min(to, last)).has_value();
    });
}

MotionEditResult set_layer_motion_key_curve(Session& s, std::uint64_t layer, MotionProperty p, std::uint64_t frame,
                                            KeyCurve curve) {
    return edit_layer_settings(s, layer, MotionKeyView{p, layer, frame}, [&](LayerSettings& copy) {
        return set_key_easing(copy, p, frame, curve.easing, curve.controls);
    });
}

MotionEditResult paste_layer_motion_key(Session& s, MotionProperty p, const CopiedMotionKey& key) {
    const std::uint64_t frame = s.current_frame;
    return edit_layer_settings(s, s.current_layer, MotionKeyView{p, s.current_layer, frame}, [&](LayerSettings& copy) {
        // The key must exist before it can take a curve, so the value goes first. The paste counts
        // as done even when the curve is not accepted.
        if (!set_track_value(copy, p, frame, key.value)) return false;
        (void)set_key_easing(copy, p, frame, key.curve.easing, key.curve.controls);
        return true;
    });
}

// Position and scale are worked out afresh from the press on each call, so skipped pointer events
// do no harm. Turning instead adds up small steps kept in the stroke.
void move_layer_by(Session& s, std::int32_t x, std::int32_t y) {
    if (!s.interaction) return;
    auto* held = std::get_if<ToolStroke>(&*s.interaction);
    if (!held || held->tool != Tool::MoveLayer) return;
    ToolStroke& stroke = *held;

    MotionProperty property = MotionProperty::Position;
    MotionValue value;
    switch (stroke.layer_tool_mode) {
        case LayerToolMode::Move:
            value = MotionPair{clamp_sum(stroke.layer_position_at_press.x, x, stroke.press.x),
                               clamp_sum(stroke.layer_position_at_press.y, y, stroke.press.y)};
            break;
        case LayerToolMode::Turn: {
            const PointerOffset offset = pivot_offset(s, stroke, x, y);
            // On the pivot itself there is no direction, so the stored angle is left for the next
            // move to compare with.
            if (offset.x == 0.0 && offset.y == 0.0) return;
            const double angle = std::atan2(offset.y, offset.x) * degrees_per_radian;
            // The first angle of a stroke only sets the reference, which makes its delta zero and
            // keeps the layer from jumping.
            if (stroke.angle_state != LayerAngle::Present) stroke.angle = angle;
            double delta = angle - stroke.angle;
            // Crossing the ±180° line is a small step, not a whole turn back.
            delta -= 360.0 * std::round(delta / 360.0);
            // Going from 170° to -170° gives -340, which the line above turns into +20. The total
            // is not wrapped, so several full turns add up.
            stroke.accumulated_turn += delta;
            stroke.angle = angle;
            stroke.angle_state = LayerAngle::Present;
            property = MotionProperty::Rotation;
            // Only the total is rounded: three moves of 0.4° give 1°, where rounding each step
            // would give none.
            value = saturating_round<std::int32_t>(static_cast<double>(stroke.rotation_at_press) + stroke.accumulated_turn);
            break;
        }
        case LayerToolMode::Scale: {
            const PointerOffset offset = pivot_offset(s, stroke, x, y);
            if (offset.x == 0.0 && offset.y == 0.0) return;
            const double reach =
                std::hypot(stroke.pointer_at_press.x - stroke.pivot.x, stroke.pointer_at_press.y - stroke.pivot.y);
            // A press exactly on the pivot leaves no distance to divide by.
            if (!(reach > 0.0)) return;
            // The scale follows the ratio of distances from the pivot: pressed 20 away at scale
            // 100, a pointer 30 away gives 150.
            const double scale = std::hypot(offset.x, offset.y) * stroke.scale_at_press / reach;
            property = MotionProperty::Scale;
            value = saturating_round<std::int32_t>(std::clamp(scale, least_scale, greatest_scale));
            break;
        }
    }
    (void)set_layer_motion_value(s, property, value);
}

}  // namespace quillmere::core
