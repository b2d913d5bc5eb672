/*
 * Checks integer helpers at the edges of their types: division that rounds up, and sums and
 * products that stop at a limit instead of wrapping.
 */
#include "quillmere_core/numbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quillmere::core {
namespace {

TEST(Numbers, CeilDivRoundsUpWithoutWrapping) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t a, b, q;
    };
    // Adding b - 1 before dividing would wrap for top / 2. As top is odd, the right answer is top
    // / 2 + 1.
    for (const Case c : {Case{0, 3, 0}, Case{1, 3, 1}, Case{3, 3, 1}, Case{4, 3, 2}, Case{top, 1, top},
                         Case{top, 2, top / 2 + 1}, Case{top - 1, top, 1}})
        EXPECT_EQ(ceil_div(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(ceil_div(std::uint32_t{7}, std::uint64_t{2}), 4u);  // mixed widths
}

TEST(Numbers, SignedCeilDivRoundsTowardPlusInfinity) {
    struct Case {
        std::int64_t a, b, q;
    };
    // C++ division truncates toward zero, which is already the ceiling for -7 / 2 = -3. Only equal
    // signs with a remainder need one more, as -7 / -2 = 4.
    for (const Case c : {Case{7, 2, 4}, Case{-7, 2, -3}, Case{7, -2, -3}, Case{-7, -2, 4}, Case{6, 3, 2},
                         Case{-6, 3, -2}, Case{0, -5, 0}})
        EXPECT_EQ(ceil_div(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(Numbers, SaturatingProductsAndSumsStopAtTheLimits) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // 2^32 times 2^32 is 2^64, just one more than top.
    EXPECT_EQ(saturating_mul(std::uint64_t{1} << 32, std::uint64_t{1} << 32), top);
    EXPECT_EQ(saturating_mul(std::uint64_t{0}, top), 0u);
    EXPECT_EQ(saturating_mul(6, std::uint64_t{7}), 42u);
    EXPECT_EQ(saturating_add(std::uint32_t{4'000'000'000}, std::uint32_t{500'000'000}),
              std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(saturating_add(std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()),
              std::numeric_limits<std::int64_t>::min());
    // The true product is -4,900,000,000, so the limit reached is the lower one.
    EXPECT_EQ(saturating_mul(std::int32_t{-70'000}, std::int32_t{70'000}), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace quillmere::core
