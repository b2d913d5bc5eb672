#include "quillmere_convert/work_budget.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "quillmere_core/numbers.hpp"

namespace quillmere::convert {
namespace {

// Paying in blocks ends where paying each piece under the charge rule ends,
// with the same budget left: pieces that cost nothing, a piece larger than
// the whole budget (which runs only as a step's first), a block that fits
// to the last unit, and budgets with and without anything spent.
TEST(PayPiecesTest, EndsWherePayingPieceByPieceEnds) {
    std::mt19937_64 random(47);
    constexpr std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint64_t> costs(1 + random() % 300);
        for (std::uint64_t& c : costs) {
            const std::uint64_t kind = random() % 10;
            c = kind == 0 ? 0 : kind == 1 ? 5000 + random() % 100000 : 1 + random() % 200;
        }
        if (round % 7 == 0) costs[random() % costs.size()] = huge - random() % 3;
        const std::uint64_t first = random() % costs.size();
        WorkBudget start{random() % 20000, round % 3 == 0 ? 0 : 1 + random() % 50};
        if (round % 11 == 0) {
            // Exactly what a run of pieces costs.
            start.remaining = 0;
            for (std::uint64_t i = first; i < costs.size() && i < first + 40; ++i) {
                start.remaining = core::saturating_add(start.remaining, costs[i]);
            }
        }
        auto sum = [&](std::uint64_t a, std::uint64_t b) {
            WorkSum total = 0;
            for (std::uint64_t i = a; i < b; ++i) total += costs[i];
            return total;
        };
        auto cost = [&](std::uint64_t i) { return costs[i]; };

        WorkBudget one = start;
        std::uint64_t end = first;
        while (end < costs.size() && one.charge(costs[end])) ++end;
        for (const std::uint64_t block : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{64}, std::uint64_t{1000}}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", block " << block);
            WorkBudget many = start;
            EXPECT_EQ(pay_pieces(many, first, costs.size(), block, sum, cost), end);
            EXPECT_EQ(many.remaining, one.remaining);
            EXPECT_EQ(many.spent, one.spent);
        }
    }
}

}  // namespace
}  // namespace quillmere::convert
