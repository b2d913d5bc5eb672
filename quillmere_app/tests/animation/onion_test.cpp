#include "quillmere_app/animation/onion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::app {
namespace {

using core::fixtures::back_cell;

// One layer; each string is one frame's row of cells, '.' empty, a digit a
// background of that palette colour. The test font's cells are 2 x 2 pixels.
core::Document strip(const std::vector<std::string>& frames) {
    const auto width = static_cast<std::uint32_t>(frames.front().size());
    std::string letters;
    for (std::size_t f = 0; f < frames.size(); ++f) letters += static_cast<char>('A' + f);
    core::Document d = core::fixtures::doc_from_blocks({letters}, width, 1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        core::Grid grid = core::new_grid(width, 1);
        for (std::uint32_t x = 0; x < width; ++x)
            if (frames[f][x] != '.')
                core::set_grid_cell(grid, static_cast<std::int32_t>(x), 0,
                                    back_cell(static_cast<core::ColorId>(frames[f][x] - '0')));
        d.cels[d.cel_slots[f * d.slot_stride]] = std::move(grid);
    }
    return d;
}

OnionRender whole(const core::Document& d) { return OnionRender{{0, 0, d.width, d.height}, false, 1, {}}; }

// What the onion skin shows over each cell: "." nothing, "b" or "a" the tint
// of a frame before or after followed by its alpha; "?" anything else.
std::vector<std::string> cells_of(const render::ReducedImage& image) {
    std::vector<std::string> out;
    const render::Picture& p = image.picture;
    for (std::uint32_t x = 0; x < p.width; x += 2) {
        const std::uint8_t* px = &p.pixels[4 * x];
        const std::array<std::uint8_t, 3> rgb{px[0], px[1], px[2]};
        if (px[3] == 0 && rgb == std::array<std::uint8_t, 3>{0, 0, 0})
            out.push_back(".");
        else if (rgb == onion_tint_before)
            out.push_back("b" + std::to_string(px[3]));
        else if (rgb == onion_tint_after)
            out.push_back("a" + std::to_string(px[3]));
        else
            out.push_back("?");
    }
    return out;
}

TEST(OnionSkin, NearerFramesWinAndTheFrameAfterWinsATie) {
    // Cell 0: two before. 1: one before and one after. 2: one before, two
    // after. 3: the same as the current frame. 4: the current frame only.
    // 5: two after.
    const core::Document d = strip({"1.....", ".11...", "...55.", ".1.5..", "..1..1"});
    using Cells = std::vector<std::string>;
    const struct {
        const char* name;
        std::uint64_t frame;
        std::uint8_t before;
        std::uint8_t after;
        Cells cells;
    } cases[] = {
        {"all neighbours", 2, 5, 5, {"b90", "a128", "b128", ".", ".", "a90"}},
        {"one on each side", 2, 1, 1, {".", "a128", "b128", ".", ".", "."}},
        {"none", 2, 0, 0, {".", ".", ".", ".", ".", "."}},
        {"no frame before the first", 0, 3, 0, {".", ".", ".", ".", ".", "."}},
        {"only frame 0 before frame 1", 1, 3, 0, {"b128", ".", ".", ".", ".", "."}},
        {"past the last frame", 4, 0, 5, {".", ".", ".", ".", ".", "."}},
    };
    core::WorkerPool pool(4);
    OnionRender threaded = whole(d);
    threaded.pool = &pool;
    for (const auto& c : cases) {
        const auto image = build_onion_skin(d, c.frame, whole(d), c.before, c.after);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->picture.width, 12u) << c.name;
        EXPECT_EQ(image->picture.height, 2u) << c.name;
        EXPECT_EQ(cells_of(*image), c.cells) << c.name;
        // The frames rendered side by side on a pool give the same pixels.
        const auto on_pool = build_onion_skin(d, c.frame, threaded, c.before, c.after);
        ASSERT_TRUE(on_pool) << c.name;
        EXPECT_EQ(*on_pool, *image) << c.name;
    }
}

TEST(OnionSkin, CountsAboveFiveReadAsFive) {
    const core::Document d = strip({"..", "..", "..", "..", "..", ".1", "1."});
    const auto image = build_onion_skin(d, 0, whole(d), 0, 9);
    ASSERT_TRUE(image);
    EXPECT_EQ(cells_of(*image), (std::vector<std::string>{".", "a15"}));
}

TEST(OnionSkin, ARectangleIsPlacedLikeTheFrameRenderAndAFailedRenderGivesNothing) {
    const core::Document d = strip({"1.....", ".11...", "...55.", ".1.5..", "..1..1"});
    const OnionRender middle{{1, 0, 2, 1}, false, 1, {}};
    const auto image = build_onion_skin(d, 2, middle, 1, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x, 2u);
    EXPECT_EQ(image->y, 0u);
    EXPECT_EQ(cells_of(*image), (std::vector<std::string>{"a128", "b128"}));

    core::WorkerPool pool(3);
    for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
        OnionRender missing = whole(d);
        missing.pool = threads;
        EXPECT_FALSE(build_onion_skin(d, 5, missing, 1, 1)) << "no such frame";
        const OnionRender outside{{5, 0, 2, 1}, false, 1, {}, threads};
        EXPECT_FALSE(build_onion_skin(d, 2, outside, 1, 1));
    }

    // The frame textures' builder gives the same picture, with a pool and a cache too.
    const OnionRequest request{2, {1, 0, 2, 1}, false, 1, 1, 1, std::nullopt};
    const auto built = onion_skin_builder()(d, request, nullptr);
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, *image);
    OnionRequest threaded = request;
    threaded.pool = &pool;
    core::LiveCache cache;
    const auto built_on_pool = onion_skin_builder()(d, threaded, &cache);
    ASSERT_TRUE(built_on_pool);
    EXPECT_EQ(*built_on_pool, *image);
}

}  // namespace
}  // namespace quillmere::app
