#pragma once
// Keys, tracks and the easing curve shared by motion tracks and effect
// parameters: both store a value per key frame and ease between keys alike.
#include <array>
#include <cstdint>
#include <vector>

namespace quillmere::core {

// Control values of a cubic bezier in thousandths: x1, y1, x2, y2.
using BezierControls = std::array<std::int16_t, 4>;

// The easing byte of a key: the curve from this key to the next one.
inline constexpr std::uint16_t easing_hold = 0;
inline constexpr std::uint16_t easing_bezier = 1;

// The named curves that files write as keywords.
inline constexpr BezierControls linear_controls{0, 0, 1000, 1000};
inline constexpr BezierControls ease_in_controls{420, 0, 1000, 1000};
inline constexpr BezierControls ease_out_controls{0, 0, 580, 1000};
inline constexpr BezierControls ease_in_out_controls{420, 0, 580, 1000};

template <class V>
struct MotionKey {
    std::uint64_t frame = 0;
    V value{};
    std::uint16_t easing = easing_bezier;
    BezierControls controls = linear_controls;
};

// Keys sorted by strictly increasing frame; the static value stands when
// there is no key.
template <class V>
struct Track {
    std::vector<MotionKey<V>> keys;
    V static_value{};
};

// Key equality: the control values matter only for a curved key.
template <class V>
bool key_eq(const MotionKey<V>& a, const MotionKey<V>& b) {
    if (a.frame != b.frame || !(a.value == b.value) || a.easing != b.easing) return false;
    return a.easing == easing_hold || a.controls == b.controls;
}

template <class V>
bool track_eq(const Track<V>& a, const Track<V>& b) {
    if (!(a.static_value == b.static_value) || a.keys.size() != b.keys.size()) return false;
    for (std::size_t i = 0; i < a.keys.size(); ++i) {
        if (!key_eq(a.keys[i], b.keys[i])) return false;
    }
    return true;
}

// Index of the key at exactly this frame, or the keys' size when none is.
template <class V>
std::size_t key_index_at(const std::vector<MotionKey<V>>& keys, std::uint64_t frame) {
    std::size_t lo = 0;
    std::size_t hi = keys.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (keys[mid].frame < frame) lo = mid + 1;
        else hi = mid;
    }
    return (lo < keys.size() && keys[lo].frame == frame) ? lo : keys.size();
}

// Index of the first key whose frame is not below this frame.
template <class V>
std::size_t key_insert_point(const std::vector<MotionKey<V>>& keys, std::uint64_t frame) {
    std::size_t lo = 0;
    std::size_t hi = keys.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (keys[mid].frame < frame) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The eased fraction of a cubic bezier from (0, 0) to (1, 1) at t.
double bezier_ease(const BezierControls& controls, double t);

// The index of the last key at or before frame f, found by binary search for
// the first key after it. Only for f strictly between the first and the last
// key of at least two keys.
template <class V>
std::size_t key_before(const std::vector<MotionKey<V>>& keys, double f) {
    std::size_t lo = 0;
    std::size_t hi = keys.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(keys[mid].frame) > f) hi = mid;
        else lo = mid + 1;
    }
    return lo - 1;
}

// The eased fraction from key k0 towards k1 at frame f: the curve when k0
// eases, else a hold that jumps only at k1.
template <class V>
double eased_fraction(const MotionKey<V>& k0, const MotionKey<V>& k1, double f) {
    double t = (f - static_cast<double>(k0.frame)) /
               (static_cast<double>(k1.frame) - static_cast<double>(k0.frame));
    if (k0.easing == easing_bezier) return bezier_ease(k0.controls, t);
    return t >= 1.0 ? 1.0 : 0.0;
}

}  // namespace quillmere::core
