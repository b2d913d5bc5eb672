#include "quillmere_convert/rank.hpp"

#include <gtest/gtest.h>

namespace quillmere::convert {
namespace {

StageKey key_for(ConvertMethod method, bool fine = true) {
    ConvertSettings s;
    s.method = method;
    return stage_key(engine_settings(s, fine, ConvertTarget::one_frame(0)));
}

// Worked by hand: k = 2 x 64 + 1150 = 1278 for an 8 x 8 cell.
TEST(RankCellCostTest, WorkedValues) {
    struct Case {
        const char* name;
        StageKey key;
        std::uint64_t a, b, c;
        std::uint32_t d;
        std::uint64_t e, cost;
    };
    const Case cases[] = {
        {"density ignores a, b, c", key_for(ConvertMethod::Density), 500, 9, 12345, 64, 16, 168},
        {"density small", key_for(ConvertMethod::Density), 0, 0, 0, 1, 2, 122},  // 70 + 34 + 12,000
        // 9600 + 800 + 32 x 1278 + 25000 + 32000 + 86 x 100 = 116,896; 2 x 1278 = 2556.
        {"shape past its limit", key_for(ConvertMethod::Shape), 100, 2, 0, 64, 16, 1169 + 26},
        // The quick search keeps 8: 9600 + 800 + 10,224 + 25000 + 8000 + 8600 = 62,224.
        {"shape quick", key_for(ConvertMethod::Shape, false), 100, 0, 0, 64, 16, 623},
        {"shape within its limit", key_for(ConvertMethod::Shape), 20, 0, 0, 64, 16, 610},
        // 18,000 + 25,000 + 8,000 + 272 + 500 = 51,772.
        {"edges", key_for(ConvertMethod::Edges), 100, 4, 5000, 64, 16, 518},
        // 12,780 + 9,600 + 800 + 25,000 = 48,180; 1278.
        {"blocks", key_for(ConvertMethod::Blocks), 10, 1, 0, 64, 16, 482 + 13},
    };
    for (const Case& c : cases) EXPECT_EQ(rank_cell_cost(c.key, c.a, c.b, c.c, c.d, c.e), c.cost) << c.name;
}

}  // namespace
}  // namespace quillmere::convert
