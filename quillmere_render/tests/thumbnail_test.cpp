// Thumbnails: the size rule and the full render reduced by area.
#include <gtest/gtest.h>

#include "quillmere_render/tests/render_fixtures.hpp"
#include "quillmere_render/thumbnail.hpp"

namespace quillmere::render {
namespace {

using namespace fixtures;

// The cases cover a picture inside the box, one equal to it, and pictures bound by either side.
// For 100 x 640 in 320 x 200 the height binds, and the width 200 * 100 / 640 = 31.25 is cut down
// to 31. The 10000 x 1 and 1 x 10000 strips would come out as 0 on the short side and are held at
// 1.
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

// Works on its own copy, so the argument the caller passed keeps its opacity. The document must
// have at least one layer.
core::Document translucent(core::Document d) {
    d.layers[0].settings.opacity.static_value = 60;
    return d;
}

// At full size each thumbnail pixel covers exactly one source pixel, so dividing the weighted
// colour by its own alpha gives the colour back, and the pictures can be compared for exact
// equality.
TEST(RenderThumbnail, AFrameThatFitsIsTheFullRender) {
    for (const bool square : {false, true}) {
        for (const bool opaque : {true, false}) {
            const core::Document d = opaque ? test_document(square) : translucent(test_document(square));
            const RenderResult<Picture> full = render_frame(d, 0, {0, 0, 4, 2}, {1, square});
            ASSERT_TRUE(full);
            // The second box equals the full size, with no room to spare on either side.
            for (const auto& box : {std::pair{100u, 100u}, std::pair{full->width, full->height}}) {
                const RenderResult<Picture> thumb = render_thumbnail(d, 0, box.first, box.second);
                ASSERT_TRUE(thumb);
                EXPECT_EQ(*thumb, *full) << (square ? "square" : "native") << (opaque ? "" : ", translucent");
            }
        }
    }
}

// A drawing of one glyph in every cell, in a 2 x 2 font.
core::Document one_glyph_drawing(std::int32_t columns, std::int32_t rows, std::vector<std::uint8_t> bitmap,
                                 Cell cell) {
    core::FontHandle font = *core::new_font(2, 2);
    // The glyph goes in as number 1, which the cells of the test below name in CellGlyph{1, red}.
    // The bitmap has one entry for each of the 2 x 2 pixels.
    EXPECT_TRUE(core::insert_font_glyph(font, 1, U'\u2592', std::move(bitmap)));
    core::Document d = core::fixtures::layered_document(columns, rows, font, {{}});
    d.palette = test_palette();
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < columns; ++x) core::fixtures::put(d, 0, 0, x, y, cell);
    return d;
}

TEST(RenderThumbnail, EachPixelIsTheMeanOfTheAreaItCovers) {
    using Pixel = std::array<std::uint8_t, 4>;
    // A shade glyph, half its pixels inked: red on blue halved is their mix,
    // not one of the two.
    const core::Document shade = one_glyph_drawing(8, 4, {1, 0, 0, 1}, Cell(CellGlyph{1, red}, blue));
    // The full render is 16 x 8, so each thumbnail pixel covers one 2 x 2 cell, two pixels red and
    // two blue: 255 * 2 / 4 = 127.5, rounded up to 128.
    RenderResult<Picture> thumb = render_thumbnail(shade, 0, 8, 4);
    ASSERT_TRUE(thumb);
    ASSERT_EQ(ThumbnailSize(thumb->width, thumb->height), (ThumbnailSize{8, 4}));
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel_at(*thumb, x, y), (Pixel{128, 0, 128, 255}));

    // Without a background the uninked half is transparent: the colour stays
    // the ink's, the alpha is halved.
    const core::Document bare = one_glyph_drawing(8, 4, {1, 0, 0, 1}, Cell(CellGlyph{1, red}, std::nullopt));
    // The 4 x 4 box yields 4 x 2 to keep the proportions of 16 x 8. Each pixel covers 16 source
    // pixels, 8 of them inked, so its alpha is (8 * 255 + 8) / 16 = 128.
    thumb = render_thumbnail(bare, 0, 4, 4);
    ASSERT_TRUE(thumb);
    ASSERT_EQ(ThumbnailSize(thumb->width, thumb->height), (ThumbnailSize{4, 2}));
    EXPECT_EQ(pixel_at(*thumb, 3, 1), (Pixel{255, 0, 0, 128}));

    // Areas of unequal size: three columns into one pixel, two of them red.
    const core::Document stripes = one_glyph_drawing(3, 1, {1, 1, 1, 1}, Cell(CellGlyph{1, red}, blue));
    core::Document mixed = stripes;
    core::fixtures::put(mixed, 0, 0, 2, 0, Cell(std::nullopt, blue));
    // All 6 x 2 source pixels fall into one: 8 are red and 4 blue, giving 255 * 8 / 12 = 170 and
    // 255 * 4 / 12 = 85.
    thumb = render_thumbnail(mixed, 0, 1, 1);
    ASSERT_TRUE(thumb);
    ASSERT_EQ(ThumbnailSize(thumb->width, thumb->height), (ThumbnailSize{1, 1}));
    EXPECT_EQ(pixel_at(*thumb, 0, 0), (Pixel{170, 0, 85, 255}));
}

TEST(RenderThumbnail, TranslucentLayersKeepTheirAlpha) {
    const core::Document d = translucent(test_document(false));
    const RenderResult<Picture> thumb = render_thumbnail(d, 0, 100, 100);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(*thumb, *render_frame(d, 0, {0, 0, 4, 2}, {1, false}));
    // Pins the alpha itself, since the comparison above would also hold if both renders lost it in
    // the same way.
    EXPECT_EQ(pixel_at(*thumb, 0, 0)[3], 153) << "(255 x 60 + 50) / 100";
}

TEST(RenderThumbnail, ReportsEachRefusal) {
    const core::Document d = test_document(false);
    // Frames count from 0 and this document has one, so 1 is the first number past the end.
    EXPECT_EQ(render_thumbnail(d, 1, 10, 10).error(), RenderError::NoSuchFrame);
    EXPECT_EQ(render_thumbnail(d, 0, 0, 10).error(), RenderError::Empty);
    EXPECT_EQ(render_thumbnail(d, 0, 10, 0).error(), RenderError::Empty);
}

}  // namespace
}  // namespace quillmere::render
