/*
 * Turns a list of colours into a table of OKLab points and distinct lightness levels, then answers
 * two kinds of question about it. Nearest-point searches compare squared distances through integer
 * order keys. Small searches with no exclusion go through the batched vector walk, the others
 * through a scalar loop, and both keep a short sorted list in which ties fall to the lower index.
 * Lightness searches place a value among the levels, and the dither turns the gap found there into
 * an offset for a cell. Levels must be ascending, as the table builder leaves them.
 */
#include "quillmere_convert/colours.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "quillmere_convert/lanes.hpp"
#include "quillmere_convert/rank.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

// The offset basis and prime of 64-bit FNV-1a, used for the table's fingerprint.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr float kLevelTolerance = 0.0001f;

// The grouping of the sum matches distance_keys. Floating-point addition is not associative, so
// regrouping one of them alone could rank the points of the scalar tail differently from those
// measured in lanes.
float squared_distance(const Oklab& q, const Oklab& p) {
    const float dl = q.L - p.L;
    const float da = q.a - p.a;
    const float db = q.b - p.b;
    return (dl * dl + da * da) + db * db;
}

}  // namespace

// Indices are narrowed to 16 bits here without a check, so the caller keeps the list within
// max_palette_colours. The list is moved into the table last, because the fingerprint still reads
// its colours and size.
PaletteTable build_palette_table(std::vector<Rgb> colours) {
    PaletteTable table;
    table.points.reserve(colours.size());
    std::uint64_t h = kFnvOffset;
    for (const Rgb& c : colours) {
        table.points.push_back(core::oklab_from_rgb(c));
        for (std::uint8_t byte : {c.red, c.green, c.blue}) h = (h ^ byte) * kFnvPrime;
    }
    // The fingerprint depends on the order of the colours as well as their values, and the count
    // goes in as a final step.
    table.fingerprint = (h ^ static_cast<std::uint64_t>(colours.size())) * kFnvPrime;

    for (std::size_t i = 0; i < table.points.size(); ++i) {
        // The strict comparison leaves the lowest index on a tie; an empty list leaves darkest
        // unset.
        if (!table.darkest ||
            total_order_key(table.points[i].L) < total_order_key(table.points[*table.darkest].L)) {
            table.darkest = static_cast<std::uint16_t>(i);
        }
    }

    std::vector<float> sorted;
    sorted.reserve(table.points.size());
    for (const Oklab& p : table.points) sorted.push_back(p.L);
    // Comparing by key gives even NaN a fixed place, where a plain < would break the ordering the
    // sort requires.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    for (float v : sorted) {
        // Equal neighbours collapse, so lightnesses 0.5, 0.2, 0.5 give the levels 0.2, 0.5. Since
        // -0 equals +0, those two share one level.
        if (table.levels.empty() || !(table.levels.back() == v)) table.levels.push_back(v);
    }
    table.colours = std::move(colours);
    return table;
}

namespace {

struct Near {
    std::uint32_t key;
    std::uint16_t index;
};

// Keeps list[0 .. size) the k nearest offered so far, nearest first; a point
// as near as one already listed goes after it. The list has room for k + 1.
void offer_near(Near* list, std::size_t& size, std::size_t k, std::uint32_t key, std::uint16_t index) {
    const bool full = size >= k;
    // k == 0 has to be tested first, as the list is then empty and has no last entry. A key equal
    // to the last is refused because the point offered later has the higher index.
    if (full && (k == 0 || key >= list[size - 1].key)) return;
    Near* at = std::upper_bound(list, list + size, key, [](std::uint32_t d, const Near& n) { return d < n.key; });
    // On a full list the old last entry moves into the spare slot and is forgotten, as size stays
    // put. With k = 2 and keys 3, 7, offering 5 leaves 3, 5 in the list and 7 in the spare slot.
    std::copy_backward(at, list + size, list + size + 1);
    *at = Near{key, index};
    if (!full) ++size;
}

constexpr std::size_t kManyQueries = 4;

}  // namespace

std::vector<std::uint16_t> nearest_colours(std::span<const Oklab> points, Oklab query, std::size_t k,
                                           std::optional<std::uint16_t> excluded) {
    if (!excluded && k <= max_nearest_many) {
        std::array<std::uint16_t, max_nearest_many> found;
        NearestQuery q{query, found.data(), k, 0};
        nearest_colours_many(points, std::span(&q, 1));
        return std::vector<std::uint16_t>(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(q.found));
    }
    // Capping at the number of points keeps a huge k from allocating a huge list; the extra entry
    // is offer_near's spare slot.
    std::vector<Near> list(std::min(k, points.size()) + 1);
    std::size_t size = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (excluded && *excluded == i) continue;
        offer_near(list.data(), size, k, total_order_key(squared_distance(query, points[i])),
                   static_cast<std::uint16_t>(i));
    }
    std::vector<std::uint16_t> indices(size);
    for (std::size_t j = 0; j < size; ++j) indices[j] = list[j].index;
    return indices;
}

namespace {

// Eight points of three floats each as three planes, one a component.
struct PointPlanes {
    lanes::Floats L, a, b;
};

[[gnu::always_inline]] inline PointPlanes point_planes(const unsigned char* raw) {
    using lanes::Floats;
    Floats A, B, C;
    std::memcpy(&A, raw, sizeof A);
    std::memcpy(&B, raw + 32, sizeof B);
    std::memcpy(&C, raw + 64, sizeof C);
    // The 24 floats run L, a, b, L, a, b and so on. For L, the inner shuffle takes the six values
    // at places 0, 3, 6 of A and 1, 4, 7 of B, and the outer one adds places 2 and 5 of C. The
    // trailing zeros of the inner index lists are fillers that the outer shuffle never selects.
    return {__builtin_shufflevector(__builtin_shufflevector(A, B, 0, 3, 6, 9, 12, 15, 0, 0), C, 0, 1, 2, 3, 4, 5, 10,
                                    13),
            __builtin_shufflevector(__builtin_shufflevector(A, B, 1, 4, 7, 10, 13, 0, 0, 0), C, 0, 1, 2, 3, 4, 8, 11,
                                    14),
            __builtin_shufflevector(__builtin_shufflevector(A, B, 2, 5, 8, 11, 14, 0, 0, 0), C, 0, 1, 2, 3, 4, 9, 12,
                                    15)};
}

// The squared distances' order keys (order_key's signed form) of eight
// points to the query: the scalar steps lane by lane, so the same bits.
[[gnu::always_inline]] inline lanes::Ints distance_keys(const PointPlanes& p, const Oklab& q) {
    using namespace lanes;
    const Floats dl = splat(q.L) - p.L;
    const Floats da = splat(q.a) - p.a;
    const Floats db = splat(q.b) - p.b;
    return order_key((dl * dl + da * da) + db * db);
}

// Must not fall below max_nearest_many: once points remain past the head, every list already holds
// its k entries, and the vector loop relies on that when it reads a list's last key.
constexpr std::size_t kHead = 2 * lanes::width;

}  // namespace

// The first sixteen points are placed by rank: a point's place is how many
// come before it, by distance and then index, which is where offering them
// one by one would leave it. The rest eight at a time: a point whose
// distance is not below a full list's last one is passed over exactly as
// offer_near would pass it over, and the others are offered in point order.
QUILLMERE_LANE_CLONES void nearest_colours_many(std::span<const Oklab> points, std::span<NearestQuery> queries) {
    using namespace lanes;
    static_assert(sizeof(Oklab) == 3 * sizeof(float));
    // Both limits are checked before anything is written, since the lists are fixed arrays with
    // room for four queries of sixteen entries and a spare.
    if (queries.size() > kManyQueries) text::fail();
    std::array<std::array<Near, max_nearest_many + 1>, kManyQueries> lists;
    std::array<std::size_t, kManyQueries> sizes{};
    for (const NearestQuery& q : queries) {
        if (q.k > max_nearest_many) text::fail();
    }
    const std::size_t nq = queries.size();
    const std::size_t n = points.size();
    const std::size_t head = std::min(n, kHead);
    {
        alignas(32) float first[3 * kHead];
        if (head > 0) std::memcpy(first, points.data(), head * sizeof(Oklab));
        // Pads a short head so that the vector loads read set values. The padding never enters a
        // result, because the ranking loops below stop at head.
        std::fill(first + 3 * head, first + 3 * kHead, 0.0f);
        const auto* raw = reinterpret_cast<const unsigned char*>(first);
        const PointPlanes p0 = point_planes(raw);
        const PointPlanes p1 = point_planes(raw + 12 * width);
        const Ints at0 = Ints{0, 1, 2, 3, 4, 5, 6, 7};
        const Ints at1 = at0 + splat_int(static_cast<std::int32_t>(width));
        for (std::size_t q = 0; q < nq; ++q) {
            const Ints k0 = distance_keys(p0, queries[q].point);
            const Ints k1 = distance_keys(p1, queries[q].point);
            alignas(32) std::int32_t keys[kHead];
            store_int(keys, k0);
            store_int(keys + width, k1);
            Ints r0 = splat_int(0), r1 = splat_int(0);
            for (std::size_t j = 0; j < head; ++j) {
                const Ints kj = splat_int(keys[j]);
                const Ints jj = splat_int(static_cast<std::int32_t>(j));
                // A true comparison is -1 in its lane, so subtracting it counts one more point
                // ahead. Keys 5, 3, 5 get the ranks 1, 0, 2, the index deciding between the two
                // fives.
                r0 -= (kj < k0) | ((kj == k0) & (jj < at0));
                r1 -= (kj < k1) | ((kj == k1) & (jj < at1));
            }
            alignas(32) std::int32_t ranks[kHead];
            store_int(ranks, r0);
            store_int(ranks + width, r1);
            const std::size_t k = queries[q].k;
            for (std::size_t i = 0; i < head; ++i) {
                const auto r = static_cast<std::size_t>(ranks[i]);
                // Ranks are all different, so each slot below min(k, head) is filled exactly once.
                // Flipping the top bit turns the signed lane key back into the unsigned one that
                // offer_near compares.
                if (r < k) lists[q][r] = Near{static_cast<std::uint32_t>(keys[i]) ^ 0x8000'0000u, static_cast<std::uint16_t>(i)};
            }
            sizes[q] = std::min(k, head);
        }
    }
    std::size_t i = head;
    const auto* raw = reinterpret_cast<const unsigned char*>(points.data());
    // Only whole groups of eight are loaded here, as point_planes reads 96 bytes and would run
    // past the end of the points on a shorter group.
    for (; i + width <= n; i += width) {
        const PointPlanes p = point_planes(raw + 12 * i);
        alignas(32) std::int32_t keys[kManyQueries][width];
        Ints any_passing = splat_int(0);
        for (std::size_t q = 0; q < nq; ++q) {
            const Ints key = distance_keys(p, queries[q].point);
            store_int(keys[q], key);
            // Lists are full past the head. The signed form of the last key: order_key's order.
            const std::int32_t last = queries[q].k == 0 ? std::numeric_limits<std::int32_t>::min()
                                                        : static_cast<std::int32_t>(lists[q][sizes[q] - 1].key ^ 0x8000'0000u);
            // A query with k = 0 gets the smallest integer as its limit, so no key can pass for
            // it.
            any_passing |= key < splat_int(last);
        }
        alignas(32) std::int32_t passing[width];
        store_int(passing, any_passing);
        std::int32_t some = 0;
        for (std::size_t l = 0; l < width; ++l) some |= passing[l];
        if (some == 0) continue;
        for (std::size_t q = 0; q < nq; ++q) {
            for (std::size_t l = 0; l < width; ++l) {
                // One passing lane sends the whole group to all the queries. offer_near tests each
                // key again, which is needed anyway because a list's last key can drop within the
                // group.
                offer_near(lists[q].data(), sizes[q], queries[q].k, static_cast<std::uint32_t>(keys[q][l]) ^ 0x8000'0000u,
                           static_cast<std::uint16_t>(i + l));
            }
        }
    }
    for (; i < n; ++i) {
        for (std::size_t q = 0; q < nq; ++q) {
            offer_near(lists[q].data(), sizes[q], queries[q].k, total_order_key(squared_distance(queries[q].point, points[i])),
                       static_cast<std::uint16_t>(i));
        }
    }
    // Each `into` must have room for min(k, n) indices, the number reported in found.
    for (std::size_t q = 0; q < nq; ++q) {
        for (std::size_t j = 0; j < sizes[q]; ++j) queries[q].into[j] = lists[q][j].index;
        queries[q].found = sizes[q];
    }
}

// The colour is excluded from the search and put first by hand; otherwise a duplicate with a lower
// index could come ahead of it. The test for n == 0 also keeps n - 1 from wrapping round.
std::vector<std::uint16_t> nearby_colours(const PaletteTable& table, std::uint16_t colour, std::size_t n) {
    if (colour >= table.points.size() || n == 0) return {};
    std::vector<std::uint16_t> result{colour};
    const auto others = nearest_colours(table.points, table.points[colour], n - 1, colour);
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

LevelMatch find_level(std::span<const float> levels, float value) {
    const std::size_t n = levels.size();
    const auto first = levels.begin();
    // A counts the levels at or below the value, B is the first level not below it, and C the
    // first within tolerance or above. For levels 0.2, 0.5, 0.8, a value of 0.6 makes all three 2,
    // giving BetweenLevels{1, 2}; 0.9 gives OneSide{2} and 0.1 gives OneSide{0}.
    const auto A = static_cast<std::size_t>(std::upper_bound(first, levels.end(), value) - first);
    const auto B = static_cast<std::size_t>(std::lower_bound(first, levels.end(), value) - first);
    const auto C = static_cast<std::size_t>(
        std::lower_bound(first, levels.end(), value - kLevelTolerance) - first);
    // Tested before the other cases, so a value just beside a level counts as on it. If several
    // levels are within tolerance, the lowest is taken.
    if (C < n && levels[C] <= value + kLevelTolerance) return AtLevel{C};
    if (A > 0) {
        if (B < n) return BetweenLevels{A - 1, B};
        return OneSide{A - 1};
    }
    if (B < n) return OneSide{B};
    return NoLevels{};
}

float dither_offset_value(std::span<const float> levels, float v, std::uint8_t dither,
                          std::uint32_t column, std::uint32_t row) {
    if (dither == 0) return 0.0f;
    const LevelMatch m = find_level(levels, v);
    std::optional<float> gap;
    if (const auto* between = std::get_if<BetweenLevels>(&m)) {
        gap = levels[between->above] - levels[between->below];
    } else if (std::holds_alternative<AtLevel>(m) || std::holds_alternative<OneSide>(m)) {
        const std::size_t i =
            std::holds_alternative<AtLevel>(m) ? std::get<AtLevel>(m).index : std::get<OneSide>(m).index;
        if (i == 0) {
            if (levels.size() >= 2) gap = levels[1] - levels[0];
        } else {
            // On a level or beyond the last one, the smaller of the neighbouring gaps sets the
            // dither's reach.
            gap = levels[i] - levels[i - 1];
            if (i + 1 < levels.size()) gap = std::min(*gap, levels[i + 1] - levels[i]);
        }
    }
    // A single level has no gap, so nothing is dithered. Written as a negation, the test also
    // turns away a NaN gap.
    if (!gap || !(*gap > 0.0f)) return 0.0f;
    const float t = static_cast<float>(core::ordered_dither[row % 4][column % 4]);
    const float strength = static_cast<float>(std::min<std::uint8_t>(dither, 100)) / 100.0f;
    // Centres the matrix entry around zero: 0 gives -0.46875 and 15 gives 0.46875 of the gap at
    // full strength. With a gap of 0.3 and dither 50, those become about -0.07 and 0.07.
    float offset = ((t + 0.5f) * 0.0625f - 0.5f) * (strength * *gap);
    if (const auto* between = std::get_if<BetweenLevels>(&m)) {
        // Keeps v plus the offset between its two levels. For v = 0.21 between 0.2 and 0.5, an
        // offset of -0.14 is cut to -0.01.
        offset = std::max(offset, levels[between->below] - v);
        offset = std::min(offset, levels[between->above] - v);
    }
    return offset;
}

void set_dither_offset(CellPixels& cell, std::span<const float> levels, std::uint8_t dither, std::uint32_t column,
                       std::uint32_t row) {
    cell.dither_offset = dither_offset_value(levels, cell.mean.L, dither, column, row);
    // Reset on every call, even if the new offset equals the old one.
    cell.split.reset();
    cell.nearby.reset();
}

}  // namespace quillmere::convert
