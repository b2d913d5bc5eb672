#pragma once
// Eight floats or integers side by side, for the loops that do the same
// steps on many glyphs, pixels or picks at once. The lane operations are the
// scalar ones lane by lane, so the results are the same bits; the functions
// that use them carry target clones so that each processor runs the widest
// form it has.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// These helpers give lanes by value but are always inlined into their
// callers, so the calling convention of wide vectors never applies (GCC
// notes it at the end of the file, hence no pop). They take lanes by
// reference, which has no such convention to note.
#pragma GCC diagnostic ignored "-Wpsabi"

// The target clones of the functions that use lanes. clang refuses calls
// from an AVX2 clone to these helpers (a wide vector returned without AVX
// changes the calling convention), so its builds keep the default form
// alone: the same bits, only slower.
#if defined(__clang__)
#define QUILLMERE_LANE_CLONES
#else
#define QUILLMERE_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace quillmere::convert::lanes {

inline constexpr std::size_t width = 8;
typedef float Floats __attribute__((vector_size(4 * width)));
typedef std::int32_t Ints __attribute__((vector_size(4 * width)));
typedef std::uint32_t Words __attribute__((vector_size(4 * width)));

// A value in every lane, its bits as they are (-0 stays -0). As a shuffle
// of lane 0: in a target clone GCC makes `Ints{} + x` of a value in memory
// eight inserts rather than one broadcast.
[[gnu::always_inline]] inline Ints splat_int(std::int32_t x) {
#if defined(__clang__)
    return Ints{} + x;
#else
    return __builtin_shuffle(Ints{x}, Ints{});
#endif
}
[[gnu::always_inline]] inline Floats splat(float x) {
    return reinterpret_cast<Floats>(splat_int(std::bit_cast<std::int32_t>(x)));
}
[[gnu::always_inline]] inline Floats load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store(float* p, const Floats& v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline void store_int(std::int32_t* p, const Ints& v) { std::memcpy(p, &v, sizeof v); }

// Lane i of the result is lane at[i] of v, at[i] being 0 to 7: one
// instruction where the processor permutes lanes. clang has no builtin for
// lanes chosen at run time, hence its loop.
[[gnu::always_inline]] inline Ints permute_int(const Ints& v, const Ints& at) {
#if defined(__clang__)
    Ints r{};
    for (std::size_t i = 0; i < width; ++i) r[i] = v[at[i] & 7];
    return r;
#else
    return __builtin_shuffle(v, at);
#endif
}
[[gnu::always_inline]] inline Floats permute(const Floats& v, const Ints& at) {
    return reinterpret_cast<Floats>(permute_int(reinterpret_cast<Ints>(v), at));
}

// Lane by lane m ? a : b, m being all ones or zero. Written with bit
// operations, which every width lowers well.
[[gnu::always_inline]] inline Ints pick_int(const Ints& m, const Ints& a, const Ints& b) { return (m & a) | (~m & b); }
[[gnu::always_inline]] inline Floats pick(const Ints& m, const Floats& a, const Floats& b) {
    return reinterpret_cast<Floats>(pick_int(m, reinterpret_cast<Ints>(a), reinterpret_cast<Ints>(b)));
}

// The float's IEEE total order as a signed integer order.
[[gnu::always_inline]] inline Ints order_key(const Floats& v) {
    const Ints bits = reinterpret_cast<Ints>(v);
    return bits ^ reinterpret_cast<Ints>(reinterpret_cast<Words>(bits >> 31) >> 1);
}

}  // namespace quillmere::convert::lanes
