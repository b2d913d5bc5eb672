#include <benchmark/benchmark.h>

#include "quillmere_core/region.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t side = 1024;  // the largest canvas

// A disc of the given radius around (cx, cy) inside a 1024 x 1024 box: a
// lasso-like shape whose mask fills most of its box.
Region disc(std::int64_t cx, std::int64_t cy, std::int64_t radius) {
    RegionBits bits(std::uint64_t{side} * side / 64, 0);
    for (std::int64_t y = 0; y < side; ++y) {
        for (std::int64_t x = 0; x < side; ++x) {
            const std::int64_t dx = x - cx;
            const std::int64_t dy = y - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                const std::uint64_t i =
                    static_cast<std::uint64_t>(y) * side + static_cast<std::uint64_t>(x);
                bits[i / 64] |= std::uint64_t{1} << (i % 64);
            }
        }
    }
    return *region_from_bits(0, 0, side, side, std::move(bits));
}

// A scattered magic-wand-like pick: every cell whose hash falls under a third.
Region speckle(std::int32_t x, std::int32_t y) {
    RegionBits bits(std::uint64_t{side} * side / 64, 0);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint64_t& word : bits) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state & (state >> 1);
    }
    return *region_from_bits(x, y, side, side, std::move(bits));
}

struct Masks {
    Region a = disc(400, 500, 450);
    Region b = disc(640, 520, 420);
    Region s = speckle(3, 5);  // shifted by a few cells: no word alignment
};

const Masks& masks() {
    static const Masks m;
    return m;
}

void BM_UnionDiscs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(region_union(masks().a, masks().b));
}
BENCHMARK(BM_UnionDiscs)->Unit(benchmark::kMicrosecond);

void BM_IntersectionDiscs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(region_intersection(masks().a, masks().b));
}
BENCHMARK(BM_IntersectionDiscs)->Unit(benchmark::kMicrosecond);

void BM_WithoutDiscs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(region_without(masks().a, masks().b));
}
BENCHMARK(BM_WithoutDiscs)->Unit(benchmark::kMicrosecond);

void BM_UnionUnaligned(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(region_union(masks().a, masks().s));
}
BENCHMARK(BM_UnionUnaligned)->Unit(benchmark::kMicrosecond);

void BM_WithoutUnaligned(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(region_without(masks().s, masks().b));
}
BENCHMARK(BM_WithoutUnaligned)->Unit(benchmark::kMicrosecond);

// Baseline: rectangles whose result is a rectangle build no bits.
void BM_UnionRectangles(benchmark::State& state) {
    const Region a = *rect_region(0, 0, 600, side);
    const Region b = *rect_region(600, 0, 424, side);
    for (auto _ : state) benchmark::DoNotOptimize(region_union(a, b));
}
BENCHMARK(BM_UnionRectangles);

}  // namespace
}  // namespace quillmere::core
