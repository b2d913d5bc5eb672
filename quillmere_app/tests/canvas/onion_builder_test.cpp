// The frame textures' onion-skin builder over the render library's onion skin.
#include <gtest/gtest.h>

#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/onion.hpp"

namespace quillmere::app {
namespace {

// The builder has to match a direct render call twice: bare, then with a worker pool and a cache.
// Neither may change the resulting image.
TEST(OnionSkinBuilder, GivesTheOnionSkinWithAPoolAndACacheToo) {
    // One layer of five frames, 6 x 1 cells; a digit is a background colour.
    const std::vector<std::string> frames{"1.....", ".11...", "...55.", ".1.5..", "..1..1"};
    core::Document d = core::fixtures::doc_from_blocks({"ABCDE"}, 6, 1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        core::Grid grid = core::new_grid(6, 1);
        for (std::uint32_t x = 0; x < 6; ++x)
            if (frames[f][x] != '.')
                core::set_grid_cell(grid, static_cast<std::int32_t>(x), 0,
                                    core::fixtures::back_cell(static_cast<core::ColorId>(frames[f][x] - '0')));
        // The slot table is read at frame times stride, with nothing added because the only layer
        // is layer 0. The grid goes to the cel found there, not to cel number f.
        d.cels[d.cel_slots[f * d.slot_stride]] = std::move(grid);
    }
    const render::OnionRender middle{{1, 0, 2, 1}, false, 1, {}};
    const auto image = render::build_onion_skin(d, 2, middle, 1, 1);
    ASSERT_TRUE(image);

    core::WorkerPool pool(3);
    // Same frame 2 and same skin settings as the direct call above, so any difference in the
    // images comes from the builder.
    const OnionRequest request{2, {1, 0, 2, 1}, false, 1, 1, 1, std::nullopt};
    const auto built = onion_skin_builder()(d, request, nullptr);
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, *image);
    OnionRequest threaded = request;
    threaded.pool = &pool;
    // Starts empty, so the earlier build cannot answer for this one.
    core::LiveCache cache;
    const auto built_on_pool = onion_skin_builder()(d, threaded, &cache);
    ASSERT_TRUE(built_on_pool);
    EXPECT_EQ(*built_on_pool, *image);
}

}  // namespace
}  // namespace quillmere::app
