#pragma once
// Number conversions used across the model: one saturating float-to-integer
// conversion (NaN gives 0) and division and modulo rounded toward minus infinity.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <concepts>
#include <limits>

namespace quillmere::core {

// The 4 x 4 ordered-dither (Bayer) matrix, by row then column: gradients,
// trails and palette dithering share it.
inline constexpr std::array<std::array<std::uint8_t, 4>, 4> ordered_dither{{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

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

// The size a table indexed by identifier grows to so that `index` fits:
// at least doubled, so that rising identifiers grow it a few times only,
// and never past `limit`.
constexpr std::size_t grown_table_size(std::size_t size, std::size_t index, std::size_t limit) {
    return std::min(std::max(index + 1, size * 2), limit);
}

// Sum of two unsigned values that stops at the type's largest value instead
// of wrapping around.
template <std::unsigned_integral U>
constexpr U saturating_add(U a, U b) {
    const U sum = static_cast<U>(a + b);
    return sum < a ? std::numeric_limits<U>::max() : sum;
}

// Signed sum and product that stop at the type's limits instead of
// overflowing.
template <std::signed_integral I>
constexpr I saturating_add(I a, I b) {
    I sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

template <std::signed_integral I>
constexpr I saturating_sub(I a, I b) {
    I difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

template <std::signed_integral I>
constexpr I saturating_mul(I a, I b) {
    I product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

// Counts and sizes multiplied: the largest value instead of wrapping.
constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
    return product;
}

// a / b rounded up; b must not be 0. Unsigned values, for counts of pieces:
// no sum that could wrap.
template <std::unsigned_integral A, std::unsigned_integral B>
constexpr std::uint64_t ceil_div(A a, B b) {
    const std::uint64_t n = a;
    const std::uint64_t d = b;
    return n / d + (n % d != 0 ? 1 : 0);
}

// a / b rounded toward plus infinity; b must not be 0.
template <std::signed_integral I>
constexpr I ceil_div(I a, I b) {
    I q = a / b;
    if ((a % b != 0) && ((a < 0) == (b < 0))) ++q;
    return q;
}

// a / b rounded half away from zero, exactly; b must not be 0.
template <std::signed_integral I>
constexpr I div_round_half_away(I a, I b) {
    I q = a / b;
    I r = a % b;
    // |2r| >= |b| without overflow: compare |r| with |b| - |r|.
    I ar = r < 0 ? -r : r;
    I ab = b < 0 ? -b : b;
    if (ar >= ab - ar) q += ((a < 0) != (b < 0)) ? -1 : 1;
    return q;
}

// SplitMix64: the step its state advances by, and the mix that turns a state
// into a draw (a seed's shuffle and a conversion's random choices share it).
inline constexpr std::uint64_t splitmix64_step = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace quillmere::core
