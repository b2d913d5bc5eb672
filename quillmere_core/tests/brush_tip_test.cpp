/*
 * Checks which cells a brush tip covers, as offsets from the pointed cell, and how stamping lays
 * that mask along a path. Expected masks are built row by row with box and compared as whole
 * vectors, so the order of the offsets is tested along with the cells themselves.
 */
#include "quillmere_core/brush_tip.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quillmere::core {
namespace {

using Offsets = std::vector<CellPos>;

Offsets box(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom, bool corners = true) {
    Offsets out;
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            const bool corner = (x == left || x == right) && (y == top || y == bottom);
            if (corners || !corner) out.push_back({x, y});
        }
    }
    return out;
}

constexpr CellAspect square{8, 8};
constexpr CellAspect tall{8, 16};

TEST(BrushTip, SizesOneAndZeroAreThePoint) {
    for (const std::uint8_t shape : {0, 1, 2, 3}) {
        EXPECT_EQ(brush_tip_mask(shape, 0, square), (Offsets{{0, 0}}));
        EXPECT_EQ(brush_tip_mask(shape, 1, tall), (Offsets{{0, 0}}));
    }
    // Sizes above 20 act as 20.
    EXPECT_EQ(brush_tip_mask(1, 25, square), brush_tip_mask(1, 20, square));
    EXPECT_EQ(brush_tip_mask(1, 20, square).size(), 400U);
}

TEST(BrushTip, MasksByShapeSizeAndAspect) {
    struct Case {
        std::uint8_t shape;
        std::uint8_t size;
        CellAspect aspect;
        Offsets mask;
    };
    // Six cells wide and three high; the end columns keep only the middle row, so 18 cells less 4
    // leave 14.
    Offsets round6 = box(-2, 3, -1, 1);
    std::erase_if(round6, [](CellPos p) { return p.y != 0 && (p.x == -2 || p.x == 3); });
    // For shapes 0 and 1 the size counts cells along the shorter pixel side: 4 on 8 x 16 cells is
    // 4 wide and 2 high, 32 pixels each way. Even sizes reach one cell further right or down.
    const Case cases[] = {
        {0, 2, square, box(0, 1, 0, 1)},
        {0, 3, square, box(-1, 1, -1, 1)},
        {0, 4, square, box(-1, 2, -1, 2, false)},
        {0, 5, square, box(-2, 2, -2, 2, false)},
        {1, 4, tall, box(-1, 2, 0, 1)},
        {0, 6, tall, round6},
        {1, 4, CellAspect{16, 8}, box(0, 1, -1, 2)},
        {2, 3, tall, box(-1, 1, 0, 0)},
        {2, 3, square, box(-1, 1, 0, 0)},
        {3, 4, tall, box(0, 0, -1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.shape} << " size " << int{c.size});
        EXPECT_EQ(brush_tip_mask(c.shape, c.size, c.aspect), c.mask);
    }
    EXPECT_EQ(brush_tip_mask(0, 5, square).size(), 21U);
    EXPECT_EQ(round6.size(), 14U);
}

TEST(BrushTip, StampingTakesEachCellOnceInFirstOrder) {
    const Offsets points{{0, 0}, {1, 0}, {0, 0}};
    // At size 1 the points come back as they are, the repeated (0, 0) included; the size 2 tip
    // below drops repeats.
    EXPECT_EQ(stamp_points(points, 1, 1, square), points);
    EXPECT_EQ(stamp_points(points, 1, 2, square), (Offsets{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}));
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const Offsets wrapped = stamp_points(Offsets{{most, 0}}, 2, 2, square);
    EXPECT_EQ(wrapped, (Offsets{{most, 0}, {std::numeric_limits<std::int32_t>::min(), 0}}));
}

}  // namespace
}  // namespace quillmere::core
