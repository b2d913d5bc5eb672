/*
 * Converts colours between sRGB bytes, linear light, OKLab and OKLCh. Bytes enter through a lazily
 * built table, pass a matrix, a cube root and a second matrix to reach OKLab, and become OKLCh
 * through a square root and an arctangent. The way back cubes instead of taking roots, reduces
 * chroma until the colour fits, and searches the same table's midpoints for the bytes. The batched
 * conversion repeats the single one's steps in eight lanes and hands unusual values back to the
 * scalar cube root, so a change to one path must be made in the other.
 */
#include "quillmere_core/colour.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "quillmere_text/hex.hpp"

namespace quillmere::core {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLog2E = 1.4426950408889634;
constexpr double kLn2 = 0.6931471805599453;

// Tolerance of the gamut test, in single precision.
constexpr float kGamutLow = -0.000001f;
// The small margin keeps rounding errors from pushing a colour on the edge of the gamut into the
// chroma search. Values within it but beyond 0 or 1 still become byte 0 or 255.
constexpr float kGamutHigh = 1.000001f;

// Bytes 0 to 10 take the straight piece, since 10 / 255 is about 0.0392, and byte 11 is the first
// on the power curve. The linear values rise with the byte, so the midpoints are sorted too, which
// the threshold search relies on.
SrgbTable build_table() {
    SrgbTable t;
    for (int i = 0; i < 256; ++i) {
        const double x = static_cast<double>(i) / 255.0;
        const double v = x <= 0.04045 ? x / 12.92 : power((x + 0.055) / 1.055, 2.4);
        t.linear[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    for (std::size_t j = 0; j < 255; ++j) t.thresholds[j] = (t.linear[j] + t.linear[j + 1]) * 0.5f;
    return t;
}

// NaN fails both comparisons, so a colour with a NaN channel counts as outside.
bool in_gamut(const LinearRgb& c) {
    auto inside = [](float v) { return v >= kGamutLow && v <= kGamutHigh; };
    return inside(c.r) && inside(c.g) && inside(c.b);
}

Rgb bytes_from_linear(const LinearRgb& c) {
    return {srgb_byte_from_linear(c.r), srgb_byte_from_linear(c.g), srgb_byte_from_linear(c.b)};
}

// Arctangent of min/max of two magnitudes, 0..pi/4, after halving the angle twice.
double octant_arctangent(double r) {
    // Each line replaces tan(t) by tan(t / 2). The largest input, 1, becomes about 0.4142 and then
    // 0.1989, so m stays below 0.04 and the alternating series can stop at the 21st power. The
    // factor 4 at the end undoes both halvings.
    r = r / (std::sqrt(r * r + 1.0) + 1.0);
    r = r / (std::sqrt(r * r + 1.0) + 1.0);
    const double m = r * r;
    double p = 1.0 / 21.0;
    p = p * m - 1.0 / 19.0;
    p = p * m + 1.0 / 17.0;
    p = p * m - 1.0 / 15.0;
    p = p * m + 1.0 / 13.0;
    p = p * m - 1.0 / 11.0;
    p = p * m + 1.0 / 9.0;
    p = p * m - 1.0 / 7.0;
    p = p * m + 1.0 / 5.0;
    p = p * m - 1.0 / 3.0;
    p = p * m + 1.0;
    return 4.0 * r * p;
}

double hue_degrees(float a, float b) {
    // Grey has no direction, so it gets hue 0; this also avoids dividing zero by zero below.
    if (!std::isfinite(a) || !std::isfinite(b) || (a == 0.0f && b == 0.0f)) return 0.0;
    const double da = std::fabs(static_cast<double>(a));
    const double db = std::fabs(static_cast<double>(b));
    const double r = (da < db ? da : db) / (da < db ? db : da);
    double t = octant_arctangent(r);
    // The ratio was inverted to stay at most 1, so the angle is mirrored about 45 degrees. The
    // signs then choose the quadrant: a = -1, b = 1 gives 180 - 45 = 135, and a = -1, b = -1 gives
    // 360 - 135 = 225.
    if (da < db) t = kHalfPi - t;
    double h = a < 0.0f ? (kPi - t) * kDegreesPerRadian : t * kDegreesPerRadian;
    if (b < 0.0f) h = 360.0 - h;
    // Subtracting a tiny angle from 360 can round to 360 itself, which has to wrap to 0.
    if (h >= 360.0) h = 0.0;
    return h;
}

struct SineCosine {
    double sine;
    double cosine;
};

// Splits the angle into q quarter turns and a rest of at most 45 degrees either way, then swaps
// and negates the two series results by quarter. For 120 degrees, q is 1 and the rest 30, so the
// sine is cos 30 = 0.866 and the cosine is -sin 30 = -0.5.
SineCosine sine_cosine_degrees(double h) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(h)) return {nan, nan};
    const double h1 = h - std::round(h / 360.0) * 360.0;
    const double q = std::round(h1 / 90.0);
    const double x = (h1 - 90.0 * q) * kRadiansPerDegree;
    const double x2 = x * x;
    // Taylor series nested from the last term inwards. Each divisor is a product of two successive
    // factorial factors, from 210 = 14 * 15 down to 6 = 2 * 3 for the sine, and from 182 = 13 * 14
    // down to 2 = 1 * 2 for the cosine.
    double s = 1.0 - x2 / 210.0;
    s = 1.0 - x2 / 156.0 * s;
    s = 1.0 - x2 / 110.0 * s;
    s = 1.0 - x2 / 72.0 * s;
    s = 1.0 - x2 / 42.0 * s;
    s = 1.0 - x2 / 20.0 * s;
    s = 1.0 - x2 / 6.0 * s;
    const double sx = x * s;
    double c = 1.0 - x2 / 182.0;
    c = 1.0 - x2 / 132.0 * c;
    c = 1.0 - x2 / 90.0 * c;
    c = 1.0 - x2 / 56.0 * c;
    c = 1.0 - x2 / 30.0 * c;
    c = 1.0 - x2 / 12.0 * c;
    const double cx = 1.0 - x2 / 2.0 * c;
    // q is -2..2 for any hue whose reduction is exact; the quarter is taken
    // modulo 4 so that a huge hue cannot pick a quarter that does not exist.
    const double quarter = q - std::floor(q / 4.0) * 4.0;
    if (quarter == 1.0) return {cx, -sx};
    if (quarter == 2.0) return {-sx, -cx};
    if (quarter == 3.0) return {-cx, sx};
    return {sx, cx};
}

}  // namespace

// The local static is initialised on first use, once even when threads race. build_table must
// therefore not call anything that asks for this table.
const SrgbTable& srgb_to_linear_table() {
    static const SrgbTable table = build_table();
    return table;
}

// A binary search without branches. Before the last step, s is 0 or the greatest index whose
// threshold is at most x; the last step turns that index into the count of such thresholds, which
// is the byte. For x between t[5] and t[6], the steps add 4 and 1, and the last makes 6. Starting
// with 127 rather than 128 keeps the index within 254. Negative input ends at 0 and input above 1
// at 255.
std::uint8_t srgb_byte_from_linear(float x) {
    const auto& t = srgb_to_linear_table().thresholds;
    unsigned s = 127u * static_cast<unsigned>(x >= t[127]);
    s += 64u * static_cast<unsigned>(x >= t[s + 64]);
    s += 32u * static_cast<unsigned>(x >= t[s + 32]);
    s += 16u * static_cast<unsigned>(x >= t[s + 16]);
    s += 8u * static_cast<unsigned>(x >= t[s + 8]);
    s += 4u * static_cast<unsigned>(x >= t[s + 4]);
    s += 2u * static_cast<unsigned>(x >= t[s + 2]);
    s += 1u * static_cast<unsigned>(x >= t[s + 1]);
    s += static_cast<unsigned>(x >= t[s]);
    return static_cast<std::uint8_t>(s);
}


namespace {

// The two matrices of the forward transform, shared by the single and the
// batched conversion (a float, or eight side by side) so that both give the
// same bits.
template <class V>
struct Three {
    V x;
    V y;
    V z;
};

// The weights of each row add up to 1 within rounding, so a grey gives three nearly equal cone
// values.
template <class V>
[[gnu::always_inline]] inline Three<V> cone_from_linear(const V& r, const V& g, const V& b) {
    return {
        0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b,
        0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b,
        0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b,
    };
}

// The first row adds up to about 1 and the other two to about 0, so greys land at a and b near 0,
// though not necessarily exactly there.
template <class V>
[[gnu::always_inline]] inline Three<V> lab_from_roots(const V& l_, const V& m_, const V& s_) {
    return {
        0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
        1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
        0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_,
    };
}

typedef float Floats8 __attribute__((vector_size(32)));
typedef std::uint32_t Words8 __attribute__((vector_size(32)));

// v / 3 in place, to the bit for any positive normal v: the product with
// the nearest float to 1/3, corrected once by its exact remainder (checked
// against the division over every float). One division a step fewer.
[[gnu::always_inline]] inline void third_fused(Floats8& v) {
    constexpr float kThird = 1.0f / 3.0f;
    const Floats8 q = v * kThird;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        // The fused operation rounds once, so rest holds what the rounded quotient missed. A
        // separate multiplication would round that small difference away.
        const float rest = __builtin_fmaf(-q[i], 3.0f, v[i]);
        v[i] = __builtin_fmaf(rest, kThird, q[i]);
    }
}

// cube_root of K groups of eight values in place: the same guess and
// Newton steps lane by lane, so the same bits; zero, subnormal, infinite
// and NaN lanes take the scalar path, looked for lane by lane only when one
// of the groups has one. The groups' chains of divisions are independent
// and run step by step side by side, so that they overlap. Fused: the
// division by 3 as third_fused.
template <bool Fused, int K>
[[gnu::always_inline]] inline void cube_roots(Floats8 (&x)[K]) {
    Floats8 v[K];
    Floats8 g[K];
    Words8 odd{};
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
        const Words8 bits = reinterpret_cast<Words8>(x[k]);
        const Words8 magnitude = bits & 0x7FFFFFFFu;
        v[k] = reinterpret_cast<Floats8>(magnitude);
        // The same first guess as in cube_root, taken from the bits of the magnitude.
        g[k] = reinterpret_cast<Floats8>(magnitude / 3u + 0x2A555555u);
        // Exponent 0 or 255: one less wraps to 254 or more.
        odd |= (((bits >> 23) & 0xFFu) - 1u) >= 254u;
    }
    for (int step = 0; step < 3; ++step) {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) g[k] = v[k] / (g[k] * g[k]) + (g[k] + g[k]);
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            if constexpr (Fused) {
                third_fused(g[k]);
            } else {
                g[k] = g[k] / 3.0f;
            }
        }
    }
    // Comparisons set a lane to all ones or all zeros, so folding the mask into four words tells
    // whether a lane in any group was marked.
    std::uint64_t odd_words[4];
    std::memcpy(odd_words, &odd, sizeof odd_words);
    const bool any_odd = (odd_words[0] | odd_words[1] | odd_words[2] | odd_words[3]) != 0;
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
        // The input is copied because x[k] is overwritten next, while special lanes still need
        // their original value.
        const Floats8 in = x[k];
        const Words8 bits = reinterpret_cast<Words8>(in);
        // The iteration ran on magnitudes, so its sign bit is clear and the input's sign can
        // simply be merged in.
        x[k] = reinterpret_cast<Floats8>(reinterpret_cast<Words8>(g[k]) | (bits & 0x80000000u));
        if (!any_odd) continue;
        const Words8 special = ((bits >> 23) & 0xFFu) - 1u;
        for (int i = 0; i < 8; ++i) {
            if (special[i] >= 254u) x[k][i] = cube_root(in[i]);
        }
    }
}

// Eight colours of three floats, three loads dealt into their channels.
[[gnu::always_inline]] inline Three<Floats8> channels_of(const LinearRgb* colours) {
    // The loads treat eight colours as 24 consecutive floats, which holds only without padding.
    static_assert(sizeof(LinearRgb) == 3 * sizeof(float));
    const auto* f = reinterpret_cast<const float*>(colours);
    Floats8 p0, p1, p2;
    std::memcpy(&p0, f, sizeof p0);
    std::memcpy(&p1, f + 8, sizeof p1);
    std::memcpy(&p2, f + 16, sizeof p2);
    // Indices 0 to 7 pick from the first vector and 8 to 15 from the second. The first sixteen
    // floats hold six reds, five greens and five blues; the trailing zeros are placeholders that
    // the second round replaces with values from p2.
    const Floats8 r = __builtin_shufflevector(p0, p1, 0, 3, 6, 9, 12, 15, 0, 0);
    const Floats8 g = __builtin_shufflevector(p0, p1, 1, 4, 7, 10, 13, 0, 0, 0);
    const Floats8 b = __builtin_shufflevector(p0, p1, 2, 5, 8, 11, 14, 0, 0, 0);
    return {
        __builtin_shufflevector(r, p2, 0, 1, 2, 3, 4, 5, 10, 13),
        __builtin_shufflevector(g, p2, 0, 1, 2, 3, 4, 8, 11, 14),
        __builtin_shufflevector(b, p2, 0, 1, 2, 3, 4, 9, 12, 15),
    };
}

// The inverse: eight colours' channels woven into three stores.
[[gnu::always_inline]] inline void store_colours(const Three<Floats8>& c, Oklab* out) {
    static_assert(sizeof(Oklab) == 3 * sizeof(float));
    // The first round places x and y in their final lanes and leaves every third output float as a
    // placeholder; the second round fills those from z. p0 thus becomes x0 y0 z0 x1 y1 z1 x2 y2.
    const Floats8 t0 = __builtin_shufflevector(c.x, c.y, 0, 8, 0, 1, 9, 0, 2, 10);
    const Floats8 t1 = __builtin_shufflevector(c.x, c.y, 0, 3, 11, 0, 4, 12, 0, 5);
    const Floats8 t2 = __builtin_shufflevector(c.x, c.y, 13, 0, 6, 14, 0, 7, 15, 0);
    const Floats8 p0 = __builtin_shufflevector(t0, c.z, 0, 1, 8, 3, 4, 9, 6, 7);
    const Floats8 p1 = __builtin_shufflevector(t1, c.z, 10, 1, 2, 11, 4, 5, 12, 7);
    const Floats8 p2 = __builtin_shufflevector(t2, c.z, 0, 13, 2, 3, 14, 5, 6, 15);
    auto* f = reinterpret_cast<float*>(out);
    std::memcpy(f, &p0, sizeof p0);
    std::memcpy(f + 8, &p1, sizeof p1);
    std::memcpy(f + 16, &p2, sizeof p2);
}

}  // namespace

Oklab oklab_from_linear(LinearRgb c) {
    const Three<float> cone = cone_from_linear(c.r, c.g, c.b);
    const Three<float> lab = lab_from_roots(cube_root(cone.x), cube_root(cone.y), cube_root(cone.z));
    return {lab.x, lab.y, lab.z};
}

namespace {

// G groups of eight colours, lane by lane the steps of the single
// conversion (the same products and sums in the same order), so the same
// bits; all the groups' cone roots side by side.
template <bool Fused, int G>
[[gnu::always_inline]] inline void oklab_groups(const LinearRgb* colours, Oklab* out) {
    Floats8 cones[3 * G];
    for (int k = 0; k < G; ++k) {
        const Three<Floats8> rgb = channels_of(colours + 8 * k);
        const Three<Floats8> cone = cone_from_linear(rgb.x, rgb.y, rgb.z);
        cones[3 * k] = cone.x;
        cones[3 * k + 1] = cone.y;
        cones[3 * k + 2] = cone.z;
    }
    // The number of vectors is deduced from the array: nine for three groups, three for one.
    cube_roots<Fused>(cones);
    for (int k = 0; k < G; ++k) {
        store_colours(lab_from_roots(cones[3 * k], cones[3 * k + 1], cones[3 * k + 2]), out + 8 * k);
    }
}

template <bool Fused>
[[gnu::always_inline]] inline void oklab_many(std::span<const LinearRgb> colours, std::span<Oklab> out) {
    // The shorter span decides, so neither is overrun when the lengths differ.
    const std::size_t n = std::min(colours.size(), out.size());
    std::size_t i = 0;
    // Three groups at once: nine chains of divisions in flight, which the
    // processor overlaps better than six.
    for (; i + 24 <= n; i += 24) oklab_groups<Fused, 3>(&colours[i], &out[i]);
    // With 61 colours, two rounds of 24 leave 13; one group of eight runs here and the last five
    // go one at a time.
    for (; i + 8 <= n; i += 8) oklab_groups<Fused, 1>(&colours[i], &out[i]);
    for (; i < n; ++i) out[i] = oklab_from_linear(colours[i]);
}

// Must run only on a processor with both features, which oklab_from_linear_many checks. The
// templates are forced inline so that their bodies are compiled for this function's instruction
// set.
__attribute__((target("avx2,fma"))) void oklab_many_fused(std::span<const LinearRgb> colours, std::span<Oklab> out) {
    oklab_many<true>(colours, out);
}

// The compiler builds one copy per listed target and the program picks the fitting one at run
// time, so this path needs no check by the caller.
__attribute__((target_clones("avx2", "default"))) void oklab_many_divided(std::span<const LinearRgb> colours,
                                                                         std::span<Oklab> out) {
    oklab_many<false>(colours, out);
}

}  // namespace

void oklab_from_linear_many(std::span<const LinearRgb> colours, std::span<Oklab> out) {
    // The processor is queried on the first call and the answer is kept.
    static const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (fused) {
        oklab_many_fused(colours, out);
    } else {
        oklab_many_divided(colours, out);
    }
}

Oklab oklab_from_rgb(Rgb colour) {
    const auto& lin = srgb_to_linear_table().linear;
    return oklab_from_linear({lin[colour.red], lin[colour.green], lin[colour.blue]});
}

// Undoes the forward steps in reverse order: back to the cone roots, cube them, then back to
// linear channels. Cubing keeps the sign, so negative roots survive.
LinearRgb linear_from_oklab(Oklab c) {
    const float l_ = c.L + 0.3963377774f * c.a + 0.2158037573f * c.b;
    const float m_ = c.L - 0.1055613458f * c.a - 0.0638541728f * c.b;
    const float s_ = c.L - 0.0894841775f * c.a - 1.2914855480f * c.b;
    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;
    return {
        4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
        -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
        -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s,
    };
}

Oklch oklch_from_rgb(Rgb colour) {
    const Oklab lab = oklab_from_rgb(colour);
    const double a = lab.a;
    const double b = lab.b;
    const double chroma = std::sqrt(a * a + b * b);
    return {lab.L, static_cast<float>(chroma), static_cast<float>(hue_degrees(lab.a, lab.b))};
}

Rgb oklch_to_rgb(Oklch colour) {
    float L = colour.L;
    if (std::isnan(L)) L = 0.0f;
    L = L < 0.0f ? 0.0f : (L > 1.0f ? 1.0f : L);
    float C = colour.C;
    if (std::isnan(C) || C < 0.0f) C = 0.0f;

    const SineCosine sc = sine_cosine_degrees(static_cast<double>(colour.h));
    float sine = static_cast<float>(sc.sine);
    float cosine = static_cast<float>(sc.cosine);
    // A hue that is not finite comes back as NaN in both parts, so testing one is enough; it is
    // then treated as hue 0.
    if (std::isnan(cosine)) {
        sine = 0.0f;
        cosine = 1.0f;
    }
    auto at_chroma = [&](float chroma) { return linear_from_oklab({L, chroma * cosine, chroma * sine}); };

    const LinearRgb direct = at_chroma(C);
    if (in_gamut(direct)) return bytes_from_linear(direct);

    // The grey of the same lightness is the fallback, kept if no trial with chroma fits. An
    // infinite chroma ends here, because each midpoint stays infinite.
    LinearRgb kept = linear_from_oklab({L, 0.0f, 0.0f});
    float lo = 0.0f;
    float hi = C;
    // Chroma lo is the greatest found to fit, or 0, and hi is one that does not. Each round halves
    // the gap: from a chroma of 0.4, 24 rounds leave about 0.00000002.
    for (int round = 0; round < 24; ++round) {
        const float mid = (lo + hi) * 0.5f;
        const LinearRgb trial = at_chroma(mid);
        if (in_gamut(trial)) {
            kept = trial;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return bytes_from_linear(kept);
}

float cube_root(float x) {
    // Returning x itself keeps the sign of a negative zero or infinity.
    if (x == 0.0f || std::isinf(x) || std::isnan(x)) return x;
    // The factor is 2^24, whose cube root 256 is divided out again. It lifts even the smallest
    // subnormal, 2^-149, to 2^-125, which is normal, so the recursion goes one level deep.
    if (std::fpclassify(x) == FP_SUBNORMAL) return cube_root(x * 16777216.0f) * 0.00390625f;
    const float v = std::fabs(x);
    // Dividing the bits by 3 roughly divides the exponent by 3, and the constant restores the two
    // thirds of the exponent bias lost that way. For v = 8 the guess is already just below 2; the
    // Newton steps refine it.
    float g = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) / 3u + 0x2A555555u);
    for (int step = 0; step < 3; ++step) g = (v / (g * g) + (g + g)) / 3.0f;
    return x < 0.0f ? -g : g;
}

double power(double x, double y) {
    // The order of these tests matters: a NaN base gives NaN even for exponent 0, while zero to
    // the power 0 gives 1.
    if (x < 0.0 || std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (y == 0.0) return 1.0;
    if (x == 0.0) return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return y > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;

    // x = m * 2^e with m in [1, 2). A subnormal x is first scaled into the
    // normal range so that the split still holds.
    std::int64_t e = 0;
    if (std::fpclassify(x) == FP_SUBNORMAL) {
        x *= 4503599627370496.0;  // 2^52
        e = -52;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    e += static_cast<std::int64_t>((bits >> 52) & 0x7FF) - 1023;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // Centring m around 1 keeps s within about 0.172 either way, so the series below converges
    // quickly. For x = 3, m = 1.5 and e = 1 become 0.75 and 2, and the logarithm is -0.415 + 2 =
    // 1.585.
    if (m > kSqrt2) {
        m = m * 0.5;
        e += 1;
    }

    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    // The series for ln m is twice s + s^3/3 + s^5/5 and so on, up to s^13; kLog2E converts it to
    // base 2.
    double p = 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    p = p * s2 + 1.0;
    const double log2x = 2.0 * s * p * kLog2E + static_cast<double>(e);

    const double t = y * log2x;
    // Results below 2^-150 become 0 and those above 2^128 infinity, well before a double would run
    // out. This also keeps n + 1023 a valid exponent field further down.
    if (t < -150.0) return 0.0;
    if (t > 128.0) return std::numeric_limits<double>::infinity();

    std::int64_t n = static_cast<std::int64_t>(t);
    // The cast truncates towards zero, so negative fractions need one less to reach the floor:
    // -1.25 gives -1, then -2.
    if (static_cast<double>(n) > t) n -= 1;
    // Taking off another half centres f around 0, which shortens the series; the factor kSqrt2 in
    // the result puts it back. For t = 3.25, n is 3 and the result is 0.841 * 1.414 * 8 = 9.51.
    const double f = (t - static_cast<double>(n) - 0.5) * kLn2;
    double E = 1.0 / 362880.0;
    E = E * f + 1.0 / 40320.0;
    E = E * f + 1.0 / 5040.0;
    E = E * f + 1.0 / 720.0;
    E = E * f + 1.0 / 120.0;
    E = E * f + 1.0 / 24.0;
    E = E * f + 1.0 / 6.0;
    E = E * f + 1.0 / 2.0;
    E = E * f + 1.0;
    E = E * f + 1.0;
    // Writes n straight into the exponent bits, which gives an exact power of two.
    const double two_n = std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
    return E * kSqrt2 * two_n;
}

std::optional<Rgb> parse_hex_color(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 6> digits{};
    for (std::size_t i = 0; i < 6; ++i) {
        const int digit = text::hex_digit_value(text[i]);
        if (digit < 0) return std::nullopt;
        digits[i] = static_cast<std::uint8_t>(digit);
    }
    // Joins two digits, high one first: "ff8000" gives 255, 8 * 16 + 0 = 128, and 0.
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
    return Rgb{byte(0), byte(2), byte(4)};
}

}  // namespace quillmere::core
