// Cells to pixels: boxes, scales, the pixel limit, opacity blending and
// rendering rectangles of a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/render.hpp"
#include "quillmere_render/tests/render_fixtures.hpp"

namespace quillmere::render {
namespace {

using namespace fixtures;
using Rgba = std::array<std::uint8_t, 4>;

// One font cell size and shape with the box expected for it. The box lists its width and height,
// then the columns to the left of the glyph and the rows above it.
struct BoxCase {
    std::uint32_t cell_width;
    std::uint32_t cell_height;
    bool square;
    CellBox box;
};

TEST(CellBox, SquareBoxesCentreTheGlyphWithTheOddPixelRightOrBelow) {
    // A square box takes the longer side of the cell and halves what is left over, rounding down.
    // A 5 x 8 cell has 3 spare columns, so 1 goes left and 2 right; a 2 x 3 cell has 1 spare, so 0
    // go left and 1 right. A cell that is already square gets no margin.
    const BoxCase cases[] = {
        {5, 8, false, {5, 8, 0, 0}}, {5, 8, true, {8, 8, 1, 0}}, {8, 5, true, {8, 8, 0, 1}},
        {2, 3, true, {3, 3, 0, 0}},  {1, 4, true, {4, 4, 1, 0}}, {8, 8, true, {8, 8, 0, 0}},
    };
    for (const BoxCase& c : cases) {
        const core::FontHandle font = *core::new_font(c.cell_width, c.cell_height);
        EXPECT_EQ(cell_box(*font, c.square), c.box) << c.cell_width << " x " << c.cell_height;
    }
}

TEST(RenderCells, DrawsTheTestGridAtScalesOneToThree) {
    const core::FontHandle font = test_font();
    for (const bool square : {false, true}) {
        for (const std::uint32_t scale : {1u, 2u, 3u}) {
            // The grid, font and palette are passed on their own, so this checks the painting of
            // cells without any drawing, layers or frame.
            const RenderResult<Picture> picture = render_cells(test_grid(), *font, test_palette(), {scale, square});
            ASSERT_TRUE(picture) << "scale " << scale;
            // The art is written out for scale 1 only. Larger scales must repeat each of its
            // pixels as a square block, so native cells at scale 3 make 24 x 18 pixels.
            EXPECT_EQ(art_of(*picture), enlarged(square ? square_art : native_art, scale))
                << (square ? "square" : "native") << " cells at scale " << scale;
        }
    }
}

TEST(RenderCells, FiveByEightGlyphInASquareBoxLeavesOneColumnLeftAndTwoRight) {
    core::FontHandle font = *core::new_font(5, 8);
    // All 40 pixels of the glyph are ink, so each transparent pixel in the result belongs to a
    // margin.
    ASSERT_TRUE(core::insert_font_glyph(font, 1, U'#', core::Bitmap(40, 1)));
    const core::Grid grid = core::grid_from_cells(1, 1, {Cell(CellGlyph{1, red}, std::nullopt)});
    const RenderResult<Picture> picture = render_cells(grid, *font, test_palette(), {1, true});
    ASSERT_TRUE(picture);
    // The cell has no background, which leaves the margins transparent. All 8 rows are alike
    // because a glyph 8 high fills the box from top to bottom.
    EXPECT_EQ(art_of(*picture), std::vector<std::string>(8, ".RRRRR.."));
}

TEST(RenderCells, ScaleSixtyFourOfOneCell) {
    core::FontHandle font = *core::new_font(8, 8);
    ASSERT_TRUE(core::insert_font_glyph(font, 1, U'#', core::Bitmap(64, 1)));
    const core::Grid grid = core::grid_from_cells(1, 1, {Cell(CellGlyph{1, green}, std::nullopt)});
    // 64 is the largest scale accepted; the next test has 65 refused.
    const RenderResult<Picture> picture = render_cells(grid, *font, test_palette(), {64, false});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 512u);
    EXPECT_EQ(picture->height, 512u);
    // The last pixel of the picture comes from the last pixel of the glyph, so the enlargement has
    // to reach the far corner.
    EXPECT_EQ(pixel_at(*picture, 511, 511), (Rgba{0, 255, 0, 255}));
}

TEST(RenderCells, RefusesBadScalesEmptyAndTooLargePictures) {
    struct Case {
        const char* what;
        core::Grid grid;
        std::uint32_t cell_width;
        std::uint32_t cell_height;
        RenderOptions options;
        RenderError error;
    };
    // The order of checks matters in the third case, where the scale is bad and the grid empty as
    // well: the scale is reported. The limit is 67,108,864 pixels, and 8,192 x 8,193 is 8,192 more
    // than that. The same grid in square boxes is 64 x 64 pixels a cell, far over. 1,024 x 1,024
    // cells of 8 x 8 pixels fit exactly at scale 1 but make four times the limit at scale 2.
    const Case cases[] = {
        {"scale 0", test_grid(), 2, 3, {0, false}, RenderError::BadScale},
        {"scale 65", test_grid(), 2, 3, {65, false}, RenderError::BadScale},
        {"bad scale comes before empty", core::Grid(), 2, 3, {65, false}, RenderError::BadScale},
        {"no cells", core::Grid(), 2, 3, {1, false}, RenderError::Empty},
        // 128 x 2,731 cells of 64 x 3 pixels are 8,192 x 8,193 pixels.
        {"one row past 64 Mi pixels", core::new_grid(128, 2731), 64, 3, {1, false}, RenderError::TooLarge},
        {"square boxes past the limit", core::new_grid(128, 2731), 64, 3, {1, true}, RenderError::TooLarge},
        {"a scale past the limit", core::new_grid(1024, 1024), 8, 8, {2, false}, RenderError::TooLarge},
    };
    for (const Case& c : cases) {
        // The font gets no glyphs, since the size of its cells is enough to decide each refusal.
        const core::FontHandle font = *core::new_font(c.cell_width, c.cell_height);
        const RenderResult<Picture> picture = render_cells(c.grid, *font, test_palette(), c.options);
        ASSERT_FALSE(picture) << c.what;
        EXPECT_EQ(picture.error(), c.error) << c.what;
    }
}

TEST(RenderCells, ExactlySixtyFourMiPixelsRender) {
    core::FontHandle font = *core::new_font(8, 8);
    ASSERT_TRUE(core::insert_font_glyph(font, 1, U'#', core::Bitmap(64, 1)));
    // 1,024 cells of 8 pixels are 8,192 pixels a side, which is the limit to the pixel. Together
    // with the refusal of one more row this fixes the limit as inclusive. The picture takes 256
    // MiB, so the test needs that much memory free.
    std::vector<Cell> cells(1024 * 1024);
    // Only the last cell is painted, so the check of the last pixel proves that drawing reaches
    // the end of the buffer and the check of the first that empty cells stay transparent.
    cells.back() = Cell(CellGlyph{1, blue}, std::nullopt);
    const RenderResult<Picture> picture =
        render_cells(core::grid_from_cells(1024, 1024, std::move(cells)), *font, test_palette(), {1, false});
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::uint64_t{picture->width} * picture->height, max_render_pixels);
    EXPECT_EQ(pixel_at(*picture, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(*picture, 8191, 8191), (Rgba{0, 0, 255, 255}));
}

// Wraps four bytes as a 1 x 1 picture, so that the cases below can state a blend as plain pixel
// values.
Picture one_pixel(Rgba p) { return Picture{1, 1, {p[0], p[1], p[2], p[3]}}; }

TEST(Blending, LaysPlanesOverWithStraightAlpha) {
    struct Case {
        const char* what;
        Rgba below;
        Rgba above;
        std::uint8_t opacity;
        Rgba result;
    };
    // Alpha is scaled by opacity and rounded before anything is mixed. Alpha 1 at 49 gives (49 +
    // 50) / 100 = 0 and leaves the pixel below alone, while at 50 it gives 100 / 100 = 1 and
    // counts. Onto a transparent pixel the colour is kept as it is and only alpha shrinks: 255 at
    // 40 is 102. Colours are therefore not multiplied by alpha.
    const Case cases[] = {
        {"red at 50 over blue", {0, 0, 255, 255}, {255, 0, 0, 255}, 50, {128, 0, 127, 255}},
        {"transparent changes nothing", {1, 2, 3, 200}, {255, 255, 255, 0}, 100, {1, 2, 3, 200}},
        {"alpha x opacity of 49 changes nothing", {1, 2, 3, 200}, {255, 255, 255, 1}, 49, {1, 2, 3, 200}},
        {"alpha x opacity of 50 counts", {0, 0, 0, 0}, {255, 255, 255, 1}, 50, {255, 255, 255, 1}},
        {"opaque over anything replaces it", {9, 9, 9, 255}, {10, 20, 30, 255}, 100, {10, 20, 30, 255}},
        {"onto transparent keeps the colour", {0, 0, 0, 0}, {200, 100, 50, 255}, 40, {200, 100, 50, 102}},
        {"opacity above 100 counts as 100", {0, 0, 255, 255}, {255, 0, 0, 255}, 200, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Picture below = one_pixel(c.below);
        // The blend is written into the lower picture, so it is built afresh for each case.
        blend_over(below, one_pixel(c.above), c.opacity);
        EXPECT_EQ(pixel_at(below, 0, 0), c.result) << c.what;
    }
}

TEST(Blending, BottomPlaneOpacityScalesAlphaWithRounding) {
    // Three pixels of the same dark colour with alpha 255, 0 and 3. Alpha is the fourth byte of
    // each, hence the checks at 3, 7 and 11.
    Picture picture{3, 1, {1, 1, 1, 255, 1, 1, 1, 0, 1, 1, 1, 3}};
    apply_opacity(picture, 50);
    // (255 x 50 + 50) / 100 = 128, so the half is rounded up and not cut to 127.
    EXPECT_EQ(picture.pixels[3], 128);
    EXPECT_EQ(picture.pixels[7], 0);
    EXPECT_EQ(picture.pixels[11], 2) << "(3 x 50 + 50) / 100";
    EXPECT_EQ(picture.pixels[0], 1) << "colours stay";
}

// Blue backgrounds below, red backgrounds in a layer at the given opacity.
core::Document two_layers(std::uint8_t upper_opacity) {
    // The upper layer covers only the first of two cells. A picture of this drawing is 4 x 3
    // pixels, with the blend in columns 0 and 1 and the lower blue alone in columns 2 and 3.
    core::Document d = core::fixtures::layered_document(2, 1, test_font(), {{}, {}});
    d.palette = test_palette();
    core::fixtures::put(d, 0, 0, 0, 0, core::fixtures::background_of(blue));
    core::fixtures::put(d, 0, 0, 1, 0, core::fixtures::background_of(blue));
    core::fixtures::put(d, 1, 0, 0, 0, core::fixtures::background_of(red));
    d.layers[1].settings.opacity.static_value = upper_opacity;
    return d;
}

TEST(RenderFrame, BlendsTranslucentLayers) {
    const RenderResult<Picture> picture = render_frame(two_layers(50), 0, {0, 0, 2, 1}, {1, false});
    ASSERT_TRUE(picture);
    // The same numbers as red at 50 over blue in the blending cases, here reached through a
    // layer's own opacity setting.
    EXPECT_EQ(pixel_at(*picture, 0, 0), (Rgba{128, 0, 127, 255}));
    EXPECT_EQ(pixel_at(*picture, 3, 2), (Rgba{0, 0, 255, 255})) << "where the upper plane is transparent";
}

TEST(RenderFrame, DrawsExactlyTheRectangle) {
    for (const bool square : {false, true}) {
        const core::Document d = test_document(square);
        const std::vector<std::string>& art = square ? square_art : native_art;
        const std::uint32_t box = square ? 3 : 2;
        for (const std::uint32_t scale : {1u, 2u, 3u}) {
            const RenderResult<Picture> whole = render_frame(d, 0, {0, 0, 4, 2}, {scale, square});
            ASSERT_TRUE(whole);
            EXPECT_EQ(art_of(*whole), enlarged(art, scale)) << "scale " << scale;
            // A buffer of the same size left over from other pixels.
            Picture recycled{whole->width, whole->height, std::vector<std::uint8_t>(whole->pixels.size(), 0x5A)};
            // Held against the render just checked against the art, so both the pixels and the
            // size must be right.
            EXPECT_EQ(render_frame(d, 0, {0, 0, 4, 2}, {scale, square}, {}, nullptr, &recycled), whole)
                << "recycled, scale " << scale;

            // Columns 1 and 2 of the second row.
            const RenderResult<Picture> part = render_frame(d, 0, {1, 1, 2, 1}, {scale, square});
            ASSERT_TRUE(part);
            std::vector<std::string> cut;
            // Rows 3 to 5 of the art are the second row of cells, and two cells' width is cut
            // after skipping one. In native cells this turns WWGGBB.. into GGBB, and in square
            // ones it takes 6 letters from the fourth on.
            for (std::size_t y = 3; y < 6; ++y) cut.push_back(art[y].substr(box, 2 * box));
            EXPECT_EQ(art_of(*part), enlarged(cut, scale)) << "scale " << scale;
        }
    }
}

TEST(RenderFrame, ReportsEachRefusal) {
    const core::Document d = test_document(false);
    struct Case {
        const char* what;
        std::uint64_t frame;
        core::ComposeRect rect;
        std::uint32_t scale;
        RenderError error;
    };
    // The second case breaks two rules at once and fixes the order: a missing frame is reported
    // before a bad scale. The rectangle from column 1 is 4 wide and so ends one column past the 4
    // the canvas has, and a rectangle without rows counts as outside, not as an empty picture.
    const Case cases[] = {
        {"frame past the end", 1, {0, 0, 4, 2}, 1, RenderError::NoSuchFrame},
        {"frame checked before the scale", 1, {0, 0, 4, 2}, 0, RenderError::NoSuchFrame},
        {"rectangle past the right edge", 0, {1, 0, 4, 2}, 1, RenderError::OutsideCanvas},
        {"rectangle without rows", 0, {0, 0, 4, 0}, 1, RenderError::OutsideCanvas},
        {"scale 65", 0, {0, 0, 4, 2}, 65, RenderError::BadScale},
    };
    for (const Case& c : cases) {
        const RenderResult<Picture> picture = render_frame(d, c.frame, c.rect, {c.scale, false});
        ASSERT_FALSE(picture) << c.what;
        EXPECT_EQ(picture.error(), c.error) << c.what;
    }
}

TEST(RenderPlanes, UsesTheDrawingsCellShapeAndRefusesMissingOrNoPlanes) {
    const core::Document d = test_document(true);
    // One opaque plane holding the test grid, so the result must equal the art with nothing
    // blended.
    std::vector<core::Plane> planes{core::Plane{test_grid(), 100}};
    const RenderResult<Picture> picture = render_planes(d, planes, 2);
    ASSERT_TRUE(picture);
    // No cell shape is passed to the call. The square art can only come from the drawing itself,
    // which was made with square cells.
    EXPECT_EQ(art_of(*picture), enlarged(square_art, 2));

    // Absent planes and an empty list are different answers: the first means there is no such
    // frame, the second a frame with nothing to draw.
    EXPECT_EQ(render_planes(d, std::nullopt, 1).error(), RenderError::NoSuchFrame);
    EXPECT_EQ(render_planes(d, std::vector<core::Plane>{}, 1).error(), RenderError::Empty);
}

// Random 9 x 5 planes at the opacities given; about `inked` in 16 cells hold
// a glyph (some outside the font or palette), a third a background.
std::vector<core::Plane> random_planes(std::span<const std::uint8_t> opacities, std::uint32_t inked,
                                       std::uint32_t seed) {
    std::vector<core::Plane> planes;
    // Carried from plane to plane and not restarted, so the planes differ from one another, while
    // the same seed gives the same set again.
    std::uint32_t h = seed;
    for (const std::uint8_t opacity : opacities) {
        std::vector<Cell> cells(std::size_t{9} * 5);
        for (Cell& cell : cells) {
            h = h * 1664525u + 1013904223u;
            // The top four bits decide what the cell holds, and other bits pick which glyph and
            // colours. Glyph numbers are 0 to 2, of which the test font lacks 0, and colours 0 to
            // 4, of which the palette lacks 4.
            const std::uint32_t roll = h >> 28;
            const std::optional<core::CellGlyph> glyph =
                roll < inked ? std::optional(core::CellGlyph{(h >> 8) % 3, (h >> 12) % 5}) : std::nullopt;
            const std::optional<core::ColorId> back =
                roll % 3 == 0 ? std::optional<core::ColorId>((h >> 16) % 5) : std::nullopt;
            cell = Cell(glyph, back);
        }
        planes.push_back(core::Plane{core::grid_from_cells(9, 5, std::move(cells)), opacity});
    }
    return planes;
}

// Planes painted straight into one picture against each plane rendered on
// its own and blended: the same bytes at every opacity, below and above,
// with sparse glyphs and with glyphs in nearly every cell of a dozen planes,
// and into a recycled buffer that holds other pixels.
TEST(RenderComposed, PaintsThePixelsOfTheBlendedPlaneRenders) {
    const core::FontHandle font = test_font();
    // Includes the edges of the range: 0, which hides a plane, 1, which is barely visible, and
    // 255, which counts as 100. The bottom plane is translucent here but opaque in the dense set,
    // so both kinds of lowest plane are covered.
    const std::uint8_t sparse[] = {63, 100, 37, 1, 73, 0, 255, 99, 50};
    const std::uint8_t dense[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 100, 75, 55};
    // With 9 a little over half the cells hold a glyph, with 15 all but one in sixteen.
    const std::vector<core::Plane> plane_sets[] = {random_planes(sparse, 9, 7), random_planes(dense, 15, 11)};
    core::WorkerPool pool(3);
    for (const std::vector<core::Plane>& planes : plane_sets) {
        for (const RenderOptions options : {RenderOptions{1, false}, RenderOptions{3, true}}) {
            // Every number of planes from the bottom up is tried, so a failure names the count at
            // which the two ways part, and the plane added last is the one to look at.
            for (std::size_t count = 1; count <= planes.size(); ++count) {
                const std::span<const core::Plane> some(planes.data(), count);
                // The reference: each plane is rendered by the callback as a picture of its own,
                // and the pictures are then blended. It is slower but uses only steps that have
                // tests of their own above.
                const RenderResult<Picture> apart = blend_planes(some, [&](const core::Grid& grid) {
                    return render_cells(grid, *font, test_palette(), options);
                });
                ASSERT_TRUE(apart);
                EXPECT_EQ(render_composed(some, *font, test_palette(), options), apart) << count << " planes";
                EXPECT_EQ(render_composed(some, *font, test_palette(), options, &pool), apart) << count << " planes";
                // Filled with other bytes, so that pixels no plane paints must be cleared and not
                // left over.
                Picture recycled{apart->width, apart->height, std::vector<std::uint8_t>(apart->pixels.size(), 0xA5)};
                EXPECT_EQ(render_composed(some, *font, test_palette(), options, &pool, &recycled), apart)
                    << count << " planes, recycled";
            }
        }
    }
}

// Tiles of uneven cost, some composed before the pixels are ready: each is
// painted once, with its own planes, into the ready pixels, on one thread or
// on pools of any size, and a tile that does not compose stops the painting.
TEST(ComposeAndPaintTiles, PaintsEveryTileOnceWithItsOwnPlanesOnceThePixelsAreReady) {
    constexpr std::size_t tiles = 200;
    // Nothing is ever written here. The tiles only compare its address, to see that they were
    // handed the pixels that were announced.
    std::uint8_t pixels[4] = {};
    for (unsigned threads : {0u, 1u, 2u, 5u}) {
        for (const bool late : {false, true}) {
            // One thread alone makes the pixels ready before it begins.
            if (late && threads < 2) continue;
            for (const std::optional<std::size_t> failing : {std::optional<std::size_t>{}, std::optional<std::size_t>{37}}) {
                // No pool at all when the count is 0. It is declared before the task that runs on
                // it, so it is destroyed after it; the order of these locals matters.
                std::unique_ptr<core::WorkerPool> pool = threads ? std::make_unique<core::WorkerPool>(threads) : nullptr;
                std::atomic<std::size_t> composed{0};
                // Ready only once a few tiles are composed, when late.
                const core::WorkerTask making(pool.get(), [&] {
                    while (late && composed.load() < 12) std::this_thread::sleep_for(std::chrono::microseconds(50));
                });
                const ComingPixels coming(pixels, &making);
                // Atomics can be neither copied nor moved, so the vector is given its full size at
                // once and never grows.
                std::vector<std::atomic<int>> painted(tiles);
                std::atomic<int> wrong{0};
                const TileCompose compose = [&](std::size_t t) -> std::optional<std::vector<core::Plane>> {
                    // An empty optional equals no tile number, so without a failing tile this is
                    // false for all of them.
                    if (t == failing) return std::nullopt;
                    // Every seventh tile costs far more than the others.
                    if (t % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
                    // Counted only once a tile has composed, so the failing tile never helps to
                    // release the waiting task.
                    ++composed;
                    // The glyph number serves as the tile's name: tile 37 carries glyph 38. The
                    // painter reads it back to see whose planes it was given.
                    const core::CellGlyph mark{static_cast<core::GlyphId>(t + 1), 0};
                    return std::vector<core::Plane>{{core::grid_from_cells(1, 1, {Cell(mark, std::nullopt)}), 100}};
                };
                const auto painter = [&]() -> TilePaint {
                    return [&](std::size_t t, std::uint8_t* data, std::span<const core::Plane> planes) {
                        // The size is checked first, so that no plane is read from an empty list.
                        const bool own = planes.size() == 1 && planes[0].grid.cells()[0].glyph()->id == t + 1;
                        // Mistakes are added up in an atomic, since tiles may be painted on
                        // several threads at once, and are checked after the call has returned. A
                        // tile is wrong if it has another tile's planes, another address, or comes
                        // before the pixels are ready.
                        if (!own || data != pixels || !making.done()) ++wrong;
                        ++painted[t];
                    };
                };
                const bool whole = compose_and_paint_tiles(pool.get(), tiles, coming, compose, painter);
                const std::string where = std::to_string(threads) + (late ? " late" : " at once") +
                                          (failing ? " failing" : "");
                // Tests whether a failing tile was chosen, not which one: the call must report
                // success exactly when every tile composed.
                EXPECT_EQ(whole, !failing) << where;
                EXPECT_EQ(wrong.load(), 0) << where;
                for (std::size_t t = 0; t < tiles; ++t) {
                    // Without a failure each tile is painted exactly once. With one, how many
                    // others were painted before the stop depends on timing, so they may have 0 or
                    // 1, but the failing tile must have 0.
                    if (!failing) EXPECT_EQ(painted[t].load(), 1) << where << " tile " << t;
                    else EXPECT_LE(painted[t].load(), t == *failing ? 0 : 1) << where << " tile " << t;
                }
            }
        }
    }
}

// Renders large enough to make their pictures ready on a worker thread during their work, each
// started from inside a piece of the pool they use while every thread is
// busy with such pieces (as the onion skin renders its frames side by side):
// they end, with the pixels of one thread.
TEST(RenderFrame, LargeRendersInsideThePoolsOwnPiecesEndAsOnOneThread) {
    const std::uint32_t side = 60;
    core::Document d = core::fixtures::layered_document(side, side, test_font(), {{}, {}});
    d.palette = test_palette();
    d.layers[1].settings.opacity.static_value = 60;
    // A rotated and translucent upper layer makes composing a frame more than copying cells, so
    // the renders have real work in both composing and painting.
    d.layers[1].settings.rotation.static_value = 30;
    for (std::uint32_t i = 0; i < side * side; ++i) {
        const auto x = static_cast<std::int32_t>(i % side);
        const auto y = static_cast<std::int32_t>(i / side);
        core::fixtures::put(d, 0, 0, x, y, Cell(CellGlyph{1 + i % 2, i % 3}, i % 5 == 0 ? std::optional(white) : std::nullopt));
        if (i % 3 == 0) core::fixtures::put(d, 1, 0, x, y, Cell(CellGlyph{2, green}, blue));
    }
    const RenderOptions options{8, false};
    const core::ComposeRect all{0, 0, side, side};
    const RenderResult<Picture> alone = render_frame(d, 0, all, options);
    ASSERT_TRUE(alone);
    // 60 cells of 2 x 3 pixels at scale 8 are 960 x 1,440 pixels, or 5,529,600 bytes. If the
    // threshold rose above that, the test would fail here and not quietly stop covering large
    // renders.
    ASSERT_GE(alone->pixels.size(), picture_worth_spreading);
    for (unsigned threads : {2u, 3u}) {
        core::WorkerPool pool(threads);
        // Twice as many renders as threads, so that further pieces are still waiting while every
        // thread is inside one.
        std::vector<RenderResult<Picture>> renders(2 * threads);
        pool.run(renders.size(), 1, [&](std::size_t begin, std::size_t end) {
            // The render is given the very pool it runs on. If it waited for a thread to come free
            // instead of doing the work itself, none ever would and the test would hang. Each
            // piece writes only its own slots of the vector, which needs no lock.
            for (std::size_t k = begin; k < end; ++k) renders[k] = render_frame(d, 0, all, options, {}, &pool);
        });
        // Compared inside EXPECT_TRUE, so that a failure names the number of threads without
        // printing two pictures of several megabytes.
        for (const RenderResult<Picture>& r : renders) EXPECT_TRUE(r == alone) << threads << " threads";
    }
}

}  // namespace
}  // namespace quillmere::render
