#pragma once
// Number conversions used across the model: one saturating float-to-integer
// conversion (NaN gives 0) and division and modulo rounded toward minus infinity.
#include <cmath>
#include <concepts>
#include <limits>

namespace quillmere::core {

template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F value) {
    if (std::isnan(value)) return 0;
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
    if (value <= lo) return std::numeric_limits<I>::min();
    if (value >= hi) return std::numeric_limits<I>::max();
    return static_cast<I>(value);  // truncates toward zero
}

// Rounds half away from zero, then saturates as above.
template <std::integral I, std::floating_point F>
I saturating_round(F value) {
    return saturating_cast<I>(std::round(value));
}

template <std::signed_integral I>
constexpr I floor_div(I a, I b) {
    I q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

template <std::signed_integral I>
constexpr I floor_mod(I a, I b) {
    I r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// Sum of two unsigned values that stops at the type's largest value instead
// of wrapping around.
template <std::unsigned_integral U>
constexpr U saturating_add(U a, U b) {
    const U sum = static_cast<U>(a + b);
    return sum < a ? std::numeric_limits<U>::max() : sum;
}

}  // namespace quillmere::core
