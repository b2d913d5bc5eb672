#include "quillmere_convert/preselect.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "quillmere_convert/lanes.hpp"
#include "quillmere_convert/pick.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

// The pixels where each candidate differs from the split's membership,
// counted with the processor's popcount instruction where it has one. The
// candidates' bitmaps are read in their own order from `in_order` when it
// holds them, else through their atlas indices.
__attribute__((target_clones("popcnt", "default"))) void count_mismatches(
    std::span<const std::uint64_t> candidates, const GlyphAtlas& atlas, std::span<const std::uint64_t> in_order,
    const std::uint64_t* membership, std::size_t words, std::uint32_t* out) {
    const std::uint64_t stride = atlas.words_per_glyph;
    const bool ordered = in_order.size() == candidates.size() * stride;
    const std::uint64_t* bits = ordered ? in_order.data() : atlas.bits.data();
    auto glyph = [&](std::size_t j) { return bits + (ordered ? j : candidates[j]) * stride; };
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        const std::uint64_t* g = glyph(j);
        std::uint32_t hd = 0;
        for (std::size_t w = 0; w < words; ++w) hd += static_cast<std::uint32_t>(__builtin_popcountll(g[w] ^ membership[w]));
        out[j] = hd;
    }
}

Oklab minus(const Oklab& u, const Oklab& v) { return {u.L - v.L, u.a - v.a, u.b - v.b}; }
float dot(const Oklab& u, const Oklab& v) { return (u.L * v.L + u.a * v.a) + u.b * v.b; }

struct ColourPair {
    Oklab p1;
    Oklab p2;
};

std::optional<ColourPair> usable_pair(const PaletteTable& palette, std::uint16_t i, std::uint16_t j) {
    const Oklab p1 = palette.points[i];
    const Oklab p2 = palette.points[j];
    const Oklab d = minus(p2, p1);
    if (!(dot(d, d) > 0.0f)) return std::nullopt;
    return ColourPair{p1, p2};
}

// The colours the cell's ink lies between: the nearest colours of the two
// split groups, else the two nearest colours of the cell.
std::optional<ColourPair> colour_pair(const CellColourLists& lists, const PaletteTable& palette) {
    if (lists.around_first && lists.around_second && !lists.around_first->empty() &&
        !lists.around_second->empty()) {
        if (auto pair = usable_pair(palette, lists.around_first->front(), lists.around_second->front())) return pair;
    }
    if (lists.around_mean.size() >= 2) return usable_pair(palette, lists.around_mean[0], lists.around_mean[1]);
    return std::nullopt;
}

// Each candidate's score as its total order key: how far its ink is from
// the cell's share of ink (either way round) against how many pixels it
// differs from the split by (either way round), weighed by x. Gives the
// least and the largest key, and whether every ink can be drawn (neither
// none nor the whole cell).
struct KeyRange {
    std::uint32_t lo = 0xFFFF'FFFFu;
    std::uint32_t hi = 0;
    bool all_drawable = true;
};

std::uint32_t score_key(float ink, std::uint32_t hd, float ta, float ua, float x, float y, std::uint32_t area) {
    const auto m = static_cast<std::int32_t>(std::min(hd, area - hd));
    const float balance = std::min(std::fabs(ink - ta), std::fabs(ink - ua));
    return total_order_key(balance * x + static_cast<float>(m) * y);
}

// Eight candidates at a time, lane by lane the steps of score_key.
QUILLMERE_LANE_CLONES KeyRange score_keys(const float* inks, const std::uint32_t* mismatches, std::size_t n, float ta,
                                          float ua, float x, std::uint32_t area, std::uint32_t* keys) {
    using namespace lanes;
    const float y = 1.0f - x;
    const float full = static_cast<float>(area);
    KeyRange range;
    std::size_t j = 0;
    if (n >= width) {
        const Floats vta = splat(ta), vua = splat(ua), vx = splat(x), vy = splat(y);
        const Floats none = splat(0.0f), whole = splat(full);
        const Ints magnitude = splat_int(0x7FFF'FFFF);
        const Ints sign = splat_int(std::bit_cast<std::int32_t>(0x8000'0000u));
        const Words varea = Words{} + area;
        Words lo = Words{} + 0xFFFF'FFFFu;
        Words hi = Words{};
        Ints undrawable = splat_int(0);
        for (; j + width <= n; j += width) {
            const Floats ink = load(inks + j);
            Words hd;
            std::memcpy(&hd, mismatches + j, sizeof hd);
            const Words rest = varea - hd;
            const Ints m = reinterpret_cast<Ints>(pick_int(rest < hd, reinterpret_cast<Ints>(rest), reinterpret_cast<Ints>(hd)));
            const Floats to_ta = reinterpret_cast<Floats>(reinterpret_cast<Ints>(ink - vta) & magnitude);
            const Floats to_ua = reinterpret_cast<Floats>(reinterpret_cast<Ints>(ink - vua) & magnitude);
            const Floats balance = pick(to_ua < to_ta, to_ua, to_ta);
            const Floats score = balance * vx + __builtin_convertvector(m, Floats) * vy;
            const Words key = reinterpret_cast<Words>(order_key(score) ^ sign);
            std::memcpy(keys + j, &key, sizeof key);
            lo = reinterpret_cast<Words>(pick_int(key < lo, reinterpret_cast<Ints>(key), reinterpret_cast<Ints>(lo)));
            hi = reinterpret_cast<Words>(pick_int(hi < key, reinterpret_cast<Ints>(key), reinterpret_cast<Ints>(hi)));
            undrawable |= (ink == none) | (ink == whole);
        }
        // Through arrays: the undefined-behaviour checker misreads subscripts of a comparison's lanes.
        alignas(32) std::uint32_t lows[width], highs[width];
        alignas(32) std::int32_t flags[width];
        std::memcpy(lows, &lo, sizeof lo);
        std::memcpy(highs, &hi, sizeof hi);
        store_int(flags, undrawable);
        for (std::size_t l = 0; l < width; ++l) {
            range.lo = std::min(range.lo, lows[l]);
            range.hi = std::max(range.hi, highs[l]);
            range.all_drawable = range.all_drawable && flags[l] == 0;
        }
    }
    for (; j < n; ++j) {
        keys[j] = score_key(inks[j], mismatches[j], ta, ua, x, y, area);
        range.lo = std::min(range.lo, keys[j]);
        range.hi = std::max(range.hi, keys[j]);
        range.all_drawable = range.all_drawable && inks[j] != 0.0f && inks[j] != full;
    }
    return range;
}

// The positions of the keys below `first` and of those from `first` up to
// (not including) `end` go to the two lists, in position order; the counts
// come back. Eight keys at a time where the processor has the instructions;
// the lists have room for eight more than n.
struct Split {
    std::size_t below = 0;
    std::size_t edge = 0;
};

Split split_positions_scalar(const std::uint32_t* keys, std::size_t n, std::uint32_t first, std::uint64_t end,
                             std::uint32_t* below, std::uint32_t* edge) {
    Split s;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t key = keys[j];
        below[s.below] = static_cast<std::uint32_t>(j);
        edge[s.edge] = static_cast<std::uint32_t>(j);
        const bool is_below = key < first;
        s.below += is_below ? 1 : 0;
        s.edge += !is_below && key < end ? 1 : 0;
    }
    return s;
}

#if defined(__x86_64__)
// For each pattern of eight lanes, the lanes that are set, packed: byte i
// holds the i-th set lane.
constexpr std::array<std::uint64_t, 256> packed_lanes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned c = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if (((m >> b) & 1u) != 0) table[m] |= std::uint64_t{b} << (8 * c++);
        }
    }
    return table;
}();

__attribute__((target("avx2,popcnt"))) Split split_positions_avx2(const std::uint32_t* keys, std::size_t n,
                                                                  std::uint32_t first, std::uint64_t end,
                                                                  std::uint32_t* below, std::uint32_t* edge) {
    // Unsigned order as signed by flipping the top bit.
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x8000'0000u));
    const __m256i v_first = _mm256_set1_epi32(static_cast<int>(first ^ 0x8000'0000u));
    const bool endless = end > 0xFFFF'FFFFu;
    const __m256i v_end = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(end) ^ 0x8000'0000u));
    __m256i at = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    Split s;
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i key =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + j)), flip);
        const __m256i is_below = _mm256_cmpgt_epi32(v_first, key);
        const __m256i before_end = endless ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(v_end, key);
        const __m256i is_edge = _mm256_andnot_si256(is_below, before_end);
        const auto mb = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(is_below)));
        const auto me = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(is_edge)));
        const __m256i pick_b =
            _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(packed_lanes[mb])));
        const __m256i pick_e =
            _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(packed_lanes[me])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + s.below), _mm256_permutevar8x32_epi32(at, pick_b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(edge + s.edge), _mm256_permutevar8x32_epi32(at, pick_e));
        s.below += static_cast<std::size_t>(__builtin_popcount(mb));
        s.edge += static_cast<std::size_t>(__builtin_popcount(me));
        at = _mm256_add_epi32(at, eight);
    }
    const Split rest = split_positions_scalar(keys + j, n - j, first, end, below + s.below, edge + s.edge);
    for (std::size_t i = 0; i < rest.below; ++i) below[s.below + i] += static_cast<std::uint32_t>(j);
    for (std::size_t i = 0; i < rest.edge; ++i) edge[s.edge + i] += static_cast<std::uint32_t>(j);
    s.below += rest.below;
    s.edge += rest.edge;
    return s;
}
#endif

Split split_positions(const std::uint32_t* keys, std::size_t n, std::uint32_t first, std::uint64_t end,
                      std::uint32_t* below, std::uint32_t* edge) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (wide) return split_positions_avx2(keys, n, first, end, below, edge);
#endif
    return split_positions_scalar(keys, n, first, end, below, edge);
}

#if defined(__x86_64__)
// The pixels where four one-word bitmaps differ from the membership, by
// nibbles, in the low four 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i mismatches_avx2(const std::uint64_t* at, __m256i membership) {
    const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                             2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0f);
    const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), membership);
    const __m256i c = _mm256_add_epi8(_mm256_shuffle_epi8(nibbles, _mm256_and_si256(v, low)),
                                      _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
    return _mm256_permutevar8x32_epi32(_mm256_sad_epu8(c, _mm256_setzero_si256()),
                                       _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// count_mismatches and score_keys in one pass, for cells of one bitmap word
// whose candidates' words lie one after the other: the popcounts of four
// words at a time by nibbles, then the keys of eight candidates at a time,
// the very steps of score_key lane by lane.
__attribute__((target("avx2"))) KeyRange score_words_avx2(const std::uint64_t* bits, std::uint64_t membership,
                                                          const float* inks, std::size_t n, float ta, float ua,
                                                          float x, std::uint32_t area, std::uint32_t* keys) {
    const float y = 1.0f - x;
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(membership));
    const __m256 vta = _mm256_set1_ps(ta), vua = _mm256_set1_ps(ua), vx = _mm256_set1_ps(x), vy = _mm256_set1_ps(y);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFF'FFFF));
    const __m256 none = _mm256_setzero_ps(), whole = _mm256_set1_ps(static_cast<float>(area));
    const __m256i varea = _mm256_set1_epi32(static_cast<int>(area));
    const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x8000'0000u));
    __m256i lo = _mm256_set1_epi32(-1), hi = _mm256_setzero_si256();
    __m256 undrawable = _mm256_setzero_ps();
    KeyRange range;
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i hd =
            _mm256_permute2x128_si256(mismatches_avx2(bits + j, m), mismatches_avx2(bits + j + 4, m), 0x20);
        const __m256i mismatch = _mm256_min_epu32(hd, _mm256_sub_epi32(varea, hd));
        const __m256 ink = _mm256_loadu_ps(inks + j);
        const __m256 to_ta = _mm256_and_ps(_mm256_sub_ps(ink, vta), magnitude);
        const __m256 to_ua = _mm256_and_ps(_mm256_sub_ps(ink, vua), magnitude);
        // to_ua < to_ta ? to_ua : to_ta, the first operand of std::min's.
        const __m256 balance = _mm256_min_ps(to_ua, to_ta);
        const __m256 score =
            _mm256_add_ps(_mm256_mul_ps(balance, vx), _mm256_mul_ps(_mm256_cvtepi32_ps(mismatch), vy));
        const __m256i b = _mm256_castps_si256(score);
        const __m256i ordered = _mm256_xor_si256(b, _mm256_srli_epi32(_mm256_srai_epi32(b, 31), 1));
        const __m256i key = _mm256_xor_si256(ordered, sign);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + j), key);
        lo = _mm256_min_epu32(lo, key);
        hi = _mm256_max_epu32(hi, key);
        undrawable = _mm256_or_ps(undrawable, _mm256_or_ps(_mm256_cmp_ps(ink, none, _CMP_EQ_OQ),
                                                            _mm256_cmp_ps(ink, whole, _CMP_EQ_OQ)));
    }
    alignas(32) std::uint32_t lows[8], highs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), hi);
    for (std::size_t l = 0; l < 8; ++l) {
        range.lo = std::min(range.lo, lows[l]);
        range.hi = std::max(range.hi, highs[l]);
    }
    range.all_drawable = _mm256_movemask_ps(undrawable) == 0;
    for (; j < n; ++j) {
        const auto hd = static_cast<std::uint32_t>(__builtin_popcountll(bits[j] ^ membership));
        keys[j] = score_key(inks[j], hd, ta, ua, x, y, area);
        range.lo = std::min(range.lo, keys[j]);
        range.hi = std::max(range.hi, keys[j]);
        range.all_drawable = range.all_drawable && inks[j] != 0.0f && inks[j] != static_cast<float>(area);
    }
    return range;
}
#endif

// Each key's bucket, (key - lo) >> shift, which is below 256, as a byte;
// past the n keys up to 32 bytes of 255, so that walks may read 32 at a time.
void bucket_bytes_scalar(const std::uint32_t* keys, std::size_t from, std::size_t n, std::uint32_t lo,
                         unsigned shift, std::uint8_t* out) {
    for (std::size_t j = from; j < n; ++j) out[j] = static_cast<std::uint8_t>((keys[j] - lo) >> shift);
}

// How many buckets are below each of three bounds, each at most 255.
std::array<std::uint64_t, 3> count_buckets_scalar(const std::uint8_t* buckets, std::size_t from, std::size_t n,
                                                  const std::array<std::uint32_t, 3>& bounds) {
    std::array<std::uint64_t, 3> count{};
    for (std::size_t j = from; j < n; ++j) {
        for (std::size_t t = 0; t < 3; ++t) count[t] += buckets[j] < bounds[t] ? 1 : 0;
    }
    return count;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i buckets_of(const std::uint32_t* keys, __m256i lo, __m128i shift) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys));
    return _mm256_srl_epi32(_mm256_sub_epi32(k, lo), shift);
}

__attribute__((target("avx2"))) void bucket_bytes_avx2(const std::uint32_t* keys, std::size_t n, std::uint32_t lo,
                                                       unsigned shift, std::uint8_t* out) {
    const __m256i vlo = _mm256_set1_epi32(static_cast<int>(lo));
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        // Buckets below 256 pack without saturating; the packs work within
        // each half, which the permutation puts back in order.
        const __m256i ab = _mm256_packus_epi32(buckets_of(keys + j, vlo, count), buckets_of(keys + j + 8, vlo, count));
        const __m256i cd =
            _mm256_packus_epi32(buckets_of(keys + j + 16, vlo, count), buckets_of(keys + j + 24, vlo, count));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), bytes);
    }
    bucket_bytes_scalar(keys, j, n, lo, shift, out);
}

__attribute__((target("avx2"))) std::array<std::uint64_t, 3> count_buckets_avx2(
    const std::uint8_t* buckets, std::size_t n, const std::array<std::uint32_t, 3>& bounds) {
    // Unsigned bytes as signed by flipping the top bit; the padding of 255
    // is below none of the bounds.
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    __m256i limit[3];
    for (std::size_t t = 0; t < 3; ++t) limit[t] = _mm256_set1_epi8(static_cast<char>(bounds[t] ^ 0x80u));
    std::array<std::uint64_t, 3> count{};
    const __m256i zero = _mm256_setzero_si256();
    std::size_t j = 0;
    while (j < n) {
        // Each byte counts up to 255 walks, then the counts are added up.
        __m256i c[3] = {zero, zero, zero};
        const std::size_t end = std::min(n, j + 32 * 255);
        for (; j < end; j += 32) {
            const __m256i b =
                _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets + j)), flip);
            for (std::size_t t = 0; t < 3; ++t) c[t] = _mm256_sub_epi8(c[t], _mm256_cmpgt_epi8(limit[t], b));
        }
        for (std::size_t t = 0; t < 3; ++t) {
            alignas(32) std::uint64_t sums[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(c[t], zero));
            count[t] += (sums[0] + sums[1]) + (sums[2] + sums[3]);
        }
    }
    return count;
}
#endif

void bucket_bytes(const std::uint32_t* keys, std::size_t n, std::uint32_t lo, unsigned shift, std::uint8_t* out) {
    std::fill(out + n, out + n + 32, std::uint8_t{255});
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return bucket_bytes_avx2(keys, n, lo, shift, out);
#endif
    bucket_bytes_scalar(keys, 0, n, lo, shift, out);
}

// How many of the n buckets are below each bound.
std::array<std::uint64_t, 3> count_buckets(const std::uint8_t* buckets, std::size_t n,
                                           const std::array<std::uint32_t, 3>& bounds) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return count_buckets_avx2(buckets, n, bounds);
#endif
    return count_buckets_scalar(buckets, 0, n, bounds);
}

// Room for n pair keys; it only grows, so that a cell after a larger one
// writes nothing it does not use.
std::uint64_t* pair_room(PreselectRoom& room, std::size_t n) {
    if (room.best.size() < n) room.best.resize(n);
    return room.best.data();
}

// The pair keys (score, atlas index) of the k smallest pairs into
// room.best, in no particular order. The same as keeping the best in a
// buffer of 2k cut back by a quickselect whenever it fills up, but quicker:
// the scores are spread over buckets by their top bits, the buckets below
// the one that holds the k-th pair are taken whole, and only that bucket is
// selected from.
void smallest_pairs(std::span<const std::uint32_t> scores, std::span<const std::uint64_t> indices, KeyRange range,
                    std::uint64_t k, PreselectRoom& room) {
    const std::size_t n = scores.size();
    std::uint64_t* best = pair_room(room, n);
    if (n <= k) {
        for (std::size_t j = 0; j < n; ++j) best[j] = std::uint64_t{scores[j]} << 32 | indices[j];
        room.chosen = n;
        return;
    }
    const std::uint32_t lo = range.lo;
    // The least shift that leaves at most 256 buckets.
    const unsigned shift = static_cast<unsigned>(std::max(8, static_cast<int>(std::bit_width(range.hi - lo))) - 8);
    // The bucket of the k-th pair, by quartering: the first bucket whose end
    // has k keys below it, three bucket ends counted in each walk over the
    // buckets, which take a byte a key.
    if (room.buckets.size() < n + 32) room.buckets.resize(n + 32);
    bucket_bytes(scores.data(), n, lo, shift, room.buckets.data());
    std::uint32_t edge = 0;
    for (std::uint32_t top = static_cast<std::uint32_t>((range.hi - lo) >> shift); edge < top;) {
        // Buckets edge .. top, the last known to end with k below it.
        const std::uint32_t span = top - edge;
        const std::array<std::uint32_t, 3> mid{edge + span / 4, edge + span / 2, edge + (3 * span) / 4};
        const std::array<std::uint32_t, 3> bounds{mid[0] + 1, mid[1] + 1, mid[2] + 1};
        const std::array<std::uint64_t, 3> below = count_buckets(room.buckets.data(), n, bounds);
        if (below[0] >= k) {
            top = mid[0];
        } else if (below[1] >= k) {
            edge = mid[0] + 1;
            top = mid[1];
        } else if (below[2] >= k) {
            edge = mid[1] + 1;
            top = mid[2];
        } else {
            edge = mid[2] + 1;
        }
    }
    // Every pair of the buckets before the edge, then the edge bucket's
    // ones behind them and the rest selected from those.
    const std::uint32_t first = lo + (edge << shift);
    const std::uint64_t end = std::uint64_t{first} + (std::uint64_t{1} << shift);
    if (room.below.size() < n + 8) room.below.resize(n + 8);
    if (room.edge.size() < n + 8) room.edge.resize(n + 8);
    const Split split = split_positions(scores.data(), n, first, end, room.below.data(), room.edge.data());
    const std::uint64_t below = split.below;
    if (below >= k || below + split.edge < k) text::fail();  // the search found the k-th pair's bucket
    for (std::size_t i = 0; i < split.below; ++i) {
        const std::uint32_t j = room.below[i];
        best[i] = std::uint64_t{scores[j]} << 32 | indices[j];
    }
    for (std::size_t i = 0; i < split.edge; ++i) {
        const std::uint32_t j = room.edge[i];
        best[split.below + i] = std::uint64_t{scores[j]} << 32 | indices[j];
    }
    std::uint64_t* boundary = best + split.below;
    const auto needed = static_cast<std::ptrdiff_t>(k - below);
    std::nth_element(boundary, boundary + needed - 1, boundary + split.edge);
    room.chosen = below + static_cast<std::size_t>(needed);
}

// The pair keys of the chosen candidates into room.best.
void preselect_pairs(CellPixels& cell, std::span<const std::uint64_t> candidates, std::span<const float> inks,
                     std::span<const std::uint64_t> bits, std::uint64_t k, const PaletteTable& palette,
                     const GlyphAtlas& atlas, float x, PreselectRoom& room) {
    room.chosen = 0;
    if (k == 0) return;
    if (inks.size() != candidates.size()) text::fail();  // one ink a candidate
    CellColourLists once;
    const CellColourLists& lists = colour_lists_for(cell, palette, once);
    const std::vector<std::uint64_t>& membership = cell_split(cell).membership;
    const Oklab q = cell_target(cell);
    const std::uint64_t area = std::uint64_t{atlas.width} * atlas.height;
    const auto a = static_cast<float>(area);

    float t = 0.0f;
    if (const auto pair = colour_pair(lists, palette)) {
        const Oklab d = minus(pair->p2, pair->p1);
        t = std::clamp(dot(minus(q, pair->p1), d) / dot(d, d), 0.0f, 1.0f);
    }
    const float ta = t * a;
    const float ua = (1.0f - t) * a;
    const std::size_t words = std::min<std::size_t>(atlas.words_per_glyph, membership.size());
    // Atlas indices fit the low half of a pair key: a font has far fewer glyphs.
    if (atlas.entries.size() > 0xFFFF'FFFFu) text::fail();

    const std::size_t n = candidates.size();
    room.scores.resize(n);
    KeyRange range;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    const bool fused = wide && words == 1 && atlas.words_per_glyph == 1 && bits.size() == n;
#else
    const bool fused = false;
#endif
    if (fused) {
#if defined(__x86_64__)
        range = score_words_avx2(bits.data(), membership[0], inks.data(), n, ta, ua, x,
                                 static_cast<std::uint32_t>(area), room.scores.data());
#endif
    } else {
        room.mismatches.resize(n);
        if (words > 0) {
            count_mismatches(candidates, atlas, bits, membership.data(), words, room.mismatches.data());
        } else {
            std::fill(room.mismatches.begin(), room.mismatches.end(), 0u);
        }
        range = score_keys(inks.data(), room.mismatches.data(), n, ta, ua, x, static_cast<std::uint32_t>(area),
                           room.scores.data());
    }
    // An ink of 0 or of the whole cell is a whole number, exact in a float.
    if (range.all_drawable) {
        smallest_pairs(room.scores, candidates, range, k, room);
        return;
    }
    room.drawable.resize(n);
    std::size_t scored = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t ink = atlas.entries[candidates[j]].ink;
        room.scores[scored] = room.scores[j];
        room.drawable[scored] = candidates[j];
        scored += ink != 0 && ink != area ? 1 : 0;
    }
    KeyRange kept;
    for (std::size_t i = 0; i < scored; ++i) {
        kept.lo = std::min(kept.lo, room.scores[i]);
        kept.hi = std::max(kept.hi, room.scores[i]);
    }
    smallest_pairs(std::span(room.scores).first(scored), std::span(room.drawable).first(scored), kept, k, room);
}

}  // namespace

std::vector<std::uint64_t> preselect(CellPixels& cell, std::span<const std::uint64_t> candidates, std::uint64_t k,
                                     const PaletteTable& palette, const GlyphAtlas& atlas, float x) {
    return preselect(cell, candidates, candidate_inks(atlas, candidates), k, palette, atlas, x);
}

std::vector<float> candidate_inks(const GlyphAtlas& atlas, std::span<const std::uint64_t> candidates) {
    std::vector<float> inks(candidates.size());
    for (std::size_t j = 0; j < candidates.size(); ++j) inks[j] = static_cast<float>(atlas.entries[candidates[j]].ink);
    return inks;
}

std::vector<std::uint64_t> preselect(CellPixels& cell, std::span<const std::uint64_t> candidates,
                                     std::span<const float> inks, std::uint64_t k, const PaletteTable& palette,
                                     const GlyphAtlas& atlas, float x) {
    PreselectRoom room;
    preselect_pairs(cell, candidates, inks, {}, k, palette, atlas, x, room);
    const auto chosen = room.best.begin() + static_cast<std::ptrdiff_t>(room.chosen);
    std::sort(room.best.begin(), chosen);
    std::vector<std::uint64_t> kept;
    kept.reserve(room.chosen);
    for (auto pair = room.best.begin(); pair != chosen; ++pair) kept.push_back(*pair & 0xFFFF'FFFFu);
    return kept;
}

std::span<const std::uint64_t> preselect_set(CellPixels& cell, std::span<const std::uint64_t> candidates,
                                             std::span<const float> inks, std::uint64_t k,
                                             const PaletteTable& palette, const GlyphAtlas& atlas, float x,
                                             PreselectRoom& room, std::span<const std::uint64_t> bits) {
    preselect_pairs(cell, candidates, inks, bits, k, palette, atlas, x, room);
    room.kept.resize(room.chosen);
    for (std::size_t i = 0; i < room.chosen; ++i) room.kept[i] = room.best[i] & 0xFFFF'FFFFu;
    return room.kept;
}

}  // namespace quillmere::convert
