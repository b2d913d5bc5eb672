// Thumbnails: the size rule and nearest-pixel sampling of the full render.
#include <gtest/gtest.h>

#include "quillmere_render/tests/render_fixtures.hpp"
#include "quillmere_render/thumbnail.hpp"

namespace quillmere::render {
namespace {

using namespace fixtures;

TEST(ThumbnailSize, KeepsSmallPicturesAndFitsLargeOnesKeepingProportions) {
    struct Case {
        std::uint64_t width, height;
        std::uint32_t max_width, max_height;
        ThumbnailSize size;
    };
    const Case cases[] = {
        {100, 50, 320, 200, {100, 50}},    {320, 200, 320, 200, {320, 200}}, {640, 100, 320, 200, {320, 50}},
        {100, 640, 320, 200, {31, 200}},   {640, 400, 320, 200, {320, 200}}, {10000, 1, 320, 200, {320, 1}},
        {1, 10000, 320, 200, {1, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thumbnail_size(c.width, c.height, c.max_width, c.max_height), c.size)
            << c.width << " x " << c.height;
    }
}

// Pixel (i, j) of the thumbnail is full pixel (i x W / w, j x H / h).
std::vector<std::string> sampled(const std::vector<std::string>& full, std::size_t width, std::size_t height) {
    std::vector<std::string> out;
    for (std::size_t j = 0; j < height; ++j) {
        std::string row;
        for (std::size_t i = 0; i < width; ++i) row.push_back(full[j * full.size() / height][i * full[0].size() / width]);
        out.push_back(row);
    }
    return out;
}

core::Document translucent(core::Document d) {
    d.layers[0].settings.opacity.static_value = 60;
    return d;
}

TEST(RenderThumbnail, SamplesTheFullRenderWithOrWithoutTranslucentLayers) {
    for (const bool square : {false, true}) {
        for (const bool opaque : {true, false}) {
            const core::Document d = opaque ? test_document(square) : translucent(test_document(square));
            const RenderResult<Picture> full = render_frame(d, 0, {0, 0, 4, 2}, {1, square});
            ASSERT_TRUE(full);
            const std::vector<std::string> full_art = art_of(*full);
            const struct {
                std::uint32_t max_width, max_height;
            } boxes[] = {{100, 100}, {full->width, full->height}, {5, 100}, {100, 4}, {3, 2}};
            for (const auto& box : boxes) {
                const RenderResult<Picture> thumb = render_thumbnail(d, 0, box.max_width, box.max_height);
                ASSERT_TRUE(thumb);
                EXPECT_EQ(ThumbnailSize(thumb->width, thumb->height),
                          thumbnail_size(full->width, full->height, box.max_width, box.max_height));
                EXPECT_EQ(art_of(*thumb), sampled(full_art, thumb->width, thumb->height))
                    << (square ? "square" : "native") << (opaque ? "" : ", translucent") << ", box "
                    << box.max_width << " x " << box.max_height;
            }
        }
    }
}

TEST(RenderThumbnail, TranslucentLayersKeepTheirAlpha) {
    const core::Document d = translucent(test_document(false));
    const RenderResult<Picture> thumb = render_thumbnail(d, 0, 100, 100);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(*thumb, *render_frame(d, 0, {0, 0, 4, 2}, {1, false}));
    EXPECT_EQ(pixel_at(*thumb, 0, 0)[3], 153) << "(255 x 60 + 50) / 100";
}

TEST(RenderThumbnail, ReportsEachRefusal) {
    const core::Document d = test_document(false);
    EXPECT_EQ(render_thumbnail(d, 1, 10, 10).error(), RenderError::NoSuchFrame);
    EXPECT_EQ(render_thumbnail(d, 0, 0, 10).error(), RenderError::Empty);
    EXPECT_EQ(render_thumbnail(d, 0, 10, 0).error(), RenderError::Empty);
}

}  // namespace
}  // namespace quillmere::render
