// Reduced renders: each output pixel summarises a block of full-size
// pixels by its first ink, else its first background.
#include <gtest/gtest.h>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_render/reduced.hpp"
#include "quillmere_render/tests/render_fixtures.hpp"

namespace quillmere::render {
namespace {

using namespace fixtures;

// Holds only for drawings whose ink is red or green and whose backgrounds are neither. The shared
// test cells break this twice, with a white glyph and a green background, so the tests replace
// those two cells before they compare.
bool is_ink_colour(char c) { return c == 'R' || c == 'G'; }

// The summary worked out from the full-size art, where the test drawing's
// ink is red or green and its backgrounds blue or white: the first ink
// letter of the block in reading order, else its first painted letter.
std::vector<std::string> reduced_art(const std::vector<std::string>& full, std::size_t factor, std::size_t x0,
                                     std::size_t x1, std::size_t y0, std::size_t y1) {
    std::vector<std::string> out;
    // Block numbers count from the corner of the whole picture, not of the rectangle drawn. A
    // block on the rectangle's edge therefore also takes in pixels of the cells beside it, and the
    // expected art includes them.
    for (std::size_t by = y0; by < y1; ++by) {
        std::string row;
        for (std::size_t bx = x0; bx < x1; ++bx) {
            char ink = 0;
            char painted = 0;
            // The break below leaves only the current row of the block, so the test of ink here is
            // what ends the search. The two minimums cut the last block short where the art ends.
            for (std::size_t y = by * factor; y < std::min((by + 1) * factor, full.size()) && !ink; ++y) {
                for (std::size_t x = bx * factor; x < std::min((bx + 1) * factor, full[y].size()); ++x) {
                    const char c = full[y][x];
                    if (is_ink_colour(c)) {
                        ink = c;
                        break;
                    }
                    // The first background is kept but the search goes on, since ink found later
                    // in the block still wins over it.
                    if (!painted && c != '.') painted = c;
                }
            }
            // A block with neither ink nor background stays transparent, written as a dot.
            row.push_back(ink ? ink : painted ? painted : '.');
        }
        out.push_back(row);
    }
    return out;
}

core::Document ink_only_inked_colours(bool square) {
    // Backgrounds blue or white and ink red or green only, so that the full
    // picture tells ink from background.
    core::Document d = test_document(square);
    // Takes the place of a white glyph, which would read as background. The background past the
    // palette stays, so the block search also meets a cell whose background draws nothing.
    core::fixtures::put(d, 0, 0, 3, 0, Cell(CellGlyph{2, green}, past_palette));
    // Takes the place of a green background, which would read as ink. The font has no glyph 99, so
    // its red must not show and the cell is plain white.
    core::fixtures::put(d, 0, 0, 1, 1, Cell(CellGlyph{99, red}, white));
    return d;
}

TEST(RenderReduced, SummarisesBlocksByFirstInkElseFirstBackground) {
    for (const bool square : {false, true}) {
        const core::Document d = ink_only_inked_colours(square);
        const RenderResult<Picture> full = render_frame(d, 0, {0, 0, 4, 2}, {1, square});
        ASSERT_TRUE(full);
        const std::vector<std::string> full_art = art_of(*full);
        // The font's cells are 2 x 3, so a square box is 3 wide and a native one 2. The height is
        // 3 in both, which is why the rows below use a bare 3.
        const std::uint32_t box = square ? 3 : 2;
        // Blocks range from smaller than a cell to taller than the whole picture, which has 6
        // rows: at factor 7 one row of blocks covers them all.
        for (const std::uint32_t factor : {2u, 3u, 4u, 7u}) {
            for (const core::ComposeRect rect : {core::ComposeRect{0, 0, 4, 2}, core::ComposeRect{1, 1, 2, 1},
                                                 core::ComposeRect{3, 0, 1, 2}}) {
                const RenderResult<ReducedImage> reduced = render_reduced(d, 0, rect, square, factor);
                ASSERT_TRUE(reduced);
                // The start is rounded down and the end up, so that every block touched by the
                // rectangle is in the result. For the rectangle 1,1 2x1 in native cells at factor
                // 4, x0 = 2 / 4 = 0 and x1 = (6 + 3) / 4 = 2, while y0 = 3 / 4 = 0 and y1 = (6 +
                // 3) / 4 = 2.
                const std::size_t x0 = box * rect.x / factor;
                const std::size_t y0 = 3 * rect.y / factor;
                const std::size_t x1 = (box * (rect.x + rect.width) + factor - 1) / factor;
                const std::size_t y1 = (3 * (rect.y + rect.height) + factor - 1) / factor;
                EXPECT_EQ(reduced->x, x0);
                EXPECT_EQ(reduced->y, y0);
                EXPECT_EQ(art_of(reduced->picture), reduced_art(full_art, factor, x0, x1, y0, y1))
                    << (square ? "square" : "native") << " factor " << factor << " rect " << rect.x << ","
                    << rect.y << " " << rect.width << "x" << rect.height;
            }
        }
    }
}

// Factors that divide the cell box put every block inside one cell; square
// boxes add margins. Glyph 2 has ink in one block only.
TEST(RenderReduced, BlocksInsideCellsSummariseTheFullRender) {
    core::FontHandle font = *core::new_font(4, 6);
    core::Bitmap a(24, 0);
    // Every fifth pixel of rows 4 wide runs down the diagonal: pixels 0, 5, 10 and 15 are columns
    // 0 to 3 of rows 0 to 3, and pixel 20 is column 0 of the last row. Some blocks of the cell get
    // ink and others must fall back to the background.
    for (std::size_t i = 0; i < a.size(); i += 5) a[i] = 1;
    core::Bitmap b(24, 0);
    // Row 5, column 3 is the very last pixel of the cell, so a search that ends a block too early
    // misses it.
    b[4 * 5 + 3] = 1;
    ASSERT_TRUE(core::insert_font_glyph(font, 1, U'A', a));
    ASSERT_TRUE(core::insert_font_glyph(font, 2, U'B', b));
    for (const bool square : {false, true}) {
        core::Document d = core::fixtures::layered_document(4, 2, font, {{}});
        d.palette = test_palette();
        d.cell_shape = square ? core::cell_shape_square : core::cell_shape_native;
        const std::vector<Cell> cells = test_cells();
        for (std::int32_t i = 0; i < 8; ++i) core::fixtures::put(d, 0, 0, i % 4, i / 4, cells[std::size_t(i)]);
        // The same two replacements as in ink_only_inked_colours, needed for the same reason:
        // reduced_art tells ink from background by colour alone.
        core::fixtures::put(d, 0, 0, 3, 0, Cell(CellGlyph{2, green}, past_palette));
        core::fixtures::put(d, 0, 0, 1, 1, Cell(CellGlyph{99, red}, white));
        const RenderResult<Picture> full = render_frame(d, 0, {0, 0, 4, 2}, {1, square});
        ASSERT_TRUE(full);
        // A 4 x 6 glyph sits in a 6 x 6 square box with one empty column on each side. Those
        // margins show the cell's background and never ink.
        const std::uint32_t bw = square ? 6 : 4;
        // All three factors divide the height of 6 and the square width of 6. Native cells are 4
        // wide, so there only factor 2 keeps to one cell; at factor 3 the second block covers
        // columns 3 to 5, which belong to two cells.
        for (const std::uint32_t factor : {2u, 3u, 6u}) {
            for (const core::ComposeRect rect : {core::ComposeRect{0, 0, 4, 2}, core::ComposeRect{1, 1, 2, 1}}) {
                const RenderResult<ReducedImage> reduced = render_reduced(d, 0, rect, square, factor);
                ASSERT_TRUE(reduced);
                // Rounded outwards to whole blocks. In native cells at factor 6 the rectangle 1,1
                // 2x1 gives x0 = 4 / 6 = 0 and x1 = (12 + 5) / 6 = 2, but y0 = 1 and y1 = (12 + 5)
                // / 6 = 2, so one row of two blocks.
                const std::size_t x0 = bw * rect.x / factor;
                const std::size_t y0 = 6 * rect.y / factor;
                const std::size_t x1 = (bw * (rect.x + rect.width) + factor - 1) / factor;
                const std::size_t y1 = (6 * (rect.y + rect.height) + factor - 1) / factor;
                EXPECT_EQ(art_of(reduced->picture), reduced_art(art_of(*full), factor, x0, x1, y0, y1))
                    << (square ? "square" : "native") << " factor " << factor << " rect " << rect.x << ","
                    << rect.y;
            }
        }
    }
}

// Factors that divide no side of the cell box, on a drawing of many tiles
// at each: blocks over parts of two cells, or over several whole ones.
TEST(RenderReduced, BlocksAcrossCellsOverManyTilesSummariseTheFullRender) {
    // Ink is red or green and backgrounds blue or white, as reduced_art requires. A new kind must
    // keep to this. Three of the ten kinds are empty, so that some blocks find their first paint
    // late or not at all.
    const std::vector<Cell> kinds = {
        Cell(CellGlyph{1, red}, blue),   Cell(CellGlyph{2, green}, std::nullopt), Cell(),
        Cell(std::nullopt, white),       Cell(CellGlyph{99, red}, white),         Cell(CellGlyph{2, red}, past_palette),
        Cell(CellGlyph{1, past_palette}, blue), Cell(), Cell(), Cell(CellGlyph{1, green}, white),
    };
    core::WorkerPool pool(4);
    for (const bool square : {false, true}) {
        core::Document d = core::fixtures::layered_document(100, 40, test_font(), {{}});
        d.palette = test_palette();
        d.cell_shape = square ? core::cell_shape_square : core::cell_shape_native;
        std::uint32_t h = 11;
        for (std::int32_t y = 0; y < 40; ++y) {
            for (std::int32_t x = 0; x < 100; ++x) {
                // A fixed start and unsigned arithmetic, which wraps, give the same drawing on
                // every run. The kind is picked from the top eight bits because the low bits of
                // such a generator repeat after a short cycle.
                h = h * 1664525u + 1013904223u;
                core::fixtures::put(d, 0, 0, x, y, kinds[(h >> 24) % kinds.size()]);
            }
        }
        const RenderResult<Picture> full = render_frame(d, 0, {0, 0, 100, 40}, {1, square});
        ASSERT_TRUE(full);
        const std::vector<std::string> full_art = art_of(*full);
        const std::uint32_t box = square ? 3 : 2;
        // At factor 13 a full block touches at least seven native columns of cells and five rows,
        // while at factor 3 it touches two or three columns.
        for (const std::uint32_t factor : {3u, 5u, 7u, 13u}) {
            // The second rectangle starts and ends inside blocks. In native cells at factor 5 its
            // left edge is pixel 14, so x0 = 2 and that block covers pixels 10 to 14, of which 10
            // to 13 belong to cells left of the rectangle.
            for (const core::ComposeRect rect : {core::ComposeRect{0, 0, 100, 40}, core::ComposeRect{7, 3, 89, 33}}) {
                const std::size_t x0 = box * rect.x / factor;
                const std::size_t y0 = 3 * rect.y / factor;
                const std::size_t x1 = (box * (rect.x + rect.width) + factor - 1) / factor;
                const std::size_t y1 = (3 * (rect.y + rect.height) + factor - 1) / factor;
                // Worked out once, outside the loop over pools, so the run without a pool and the
                // run on one are held to the same art.
                const std::vector<std::string> expected = reduced_art(full_art, factor, x0, x1, y0, y1);
                for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
                    const RenderResult<ReducedImage> reduced = render_reduced(d, 0, rect, square, factor, {}, threads);
                    ASSERT_TRUE(reduced);
                    EXPECT_EQ(reduced->x, x0);
                    EXPECT_EQ(reduced->y, y0);
                    EXPECT_EQ(art_of(reduced->picture), expected)
                        << (square ? "square" : "native") << " factor " << factor << " rect " << rect.x << ","
                        << rect.y << (threads ? " on a pool" : "");
                }
            }
        }
    }
}

TEST(RenderReduced, FactorOneIsTheFullRenderWithItsOrigin) {
    const core::Document d = test_document(true);
    const RenderResult<ReducedImage> reduced = render_reduced(d, 0, {1, 1, 3, 1}, true, 1);
    ASSERT_TRUE(reduced);
    // The origin is counted in output pixels of the whole frame, not in cells: column 1 and row 1
    // of 3 x 3 boxes begin at pixel 3 both ways.
    EXPECT_EQ(reduced->x, 3u);
    EXPECT_EQ(reduced->y, 3u);
    // Blocks of one pixel never reach outside the rectangle, so size and bytes must equal the
    // plain render of the same cells.
    EXPECT_EQ(reduced->picture, *render_frame(d, 0, {1, 1, 3, 1}, {1, true}));
}

TEST(RenderReduced, LastBlockCoversOnlyThePixelsLeft) {
    // Ten cells of 8 pixels reduced by 3: output column 26 covers pixels 78
    // and 79 only.
    core::FontHandle font = *core::new_font(8, 1);
    // The last of the ten cells begins at pixel 72, so its column 5 is pixel 77 and its column 6
    // is pixel 78. These two neighbours lie on either side of the border between the last two
    // blocks.
    core::Bitmap at77(8, 0);
    at77[5] = 1;
    core::Bitmap at78(8, 0);
    at78[6] = 1;
    ASSERT_TRUE(core::insert_font_glyph(font, 1, U'a', at77));
    ASSERT_TRUE(core::insert_font_glyph(font, 2, U'b', at78));
    // Pixel 77 is the last of output column 25, which covers 75 to 77, and pixel 78 is the first
    // of column 26. Ink that landed one column off in either direction would fail one of the two.
    for (const auto& [glyph, column] : {std::pair{1u, 25u}, std::pair{2u, 26u}}) {
        core::Document d = core::fixtures::layered_document(10, 1, font, {{}});
        d.palette = test_palette();
        core::fixtures::put(d, 0, 0, 9, 0, Cell(CellGlyph{glyph, red}, std::nullopt));
        const RenderResult<ReducedImage> reduced = render_reduced(d, 0, {0, 0, 10, 1}, false, 3);
        ASSERT_TRUE(reduced);
        // 80 pixels make 26 whole blocks and a rest of 2, and (80 + 2) / 3 = 27. The height of one
        // pixel is likewise a single cut block.
        ASSERT_EQ(reduced->picture.width, 27u);
        ASSERT_EQ(reduced->picture.height, 1u);
        std::string expected(27, '.');
        expected[column] = 'R';
        EXPECT_EQ(art_of(reduced->picture), std::vector<std::string>{expected}) << "glyph " << glyph;
    }
}

TEST(RenderReduced, ReportsEachRefusal) {
    const core::Document d = test_document(false);
    struct Case {
        const char* what;
        std::uint64_t frame;
        core::ComposeRect rect;
        std::uint32_t factor;
        RenderError error;
    };
    // Each case breaks one rule only, so the table says nothing about which refusal comes first.
    // The drawing has one frame and 4 x 2 cells: frame 1 is already past the end, and two rows
    // from row 1 reach one row too far.
    const Case cases[] = {
        {"factor 0", 0, {0, 0, 4, 2}, 0, RenderError::BadScale},
        {"frame past the end", 1, {0, 0, 4, 2}, 2, RenderError::NoSuchFrame},
        {"no columns", 0, {0, 0, 0, 2}, 2, RenderError::OutsideCanvas},
        {"past the bottom", 0, {0, 1, 4, 2}, 2, RenderError::OutsideCanvas},
        {"factor 1 past the edge", 0, {2, 0, 4, 2}, 1, RenderError::OutsideCanvas},
    };
    for (const Case& c : cases) {
        const RenderResult<ReducedImage> reduced = render_reduced(d, c.frame, c.rect, false, c.factor);
        // Stops here if a result came back, because error() has a meaning only for a refusal.
        ASSERT_FALSE(reduced) << c.what;
        EXPECT_EQ(reduced.error(), c.error) << c.what;
    }
}

TEST(RenderReduced, BlendsPlanesByOpacity) {
    core::Document d = core::fixtures::layered_document(2, 1, test_font(), {{}, {}});
    d.palette = test_palette();
    core::fixtures::put(d, 0, 0, 0, 0, core::fixtures::background_of(blue));
    core::fixtures::put(d, 0, 0, 1, 0, core::fixtures::background_of(blue));
    core::fixtures::put(d, 1, 0, 0, 0, core::fixtures::background_of(red));
    // Only the upper layer is translucent, and it covers only the first cell, so one output pixel
    // shows the blend and another the lower layer alone.
    d.layers[1].settings.opacity.static_value = 50;
    const RenderResult<ReducedImage> reduced = render_reduced(d, 0, {0, 0, 2, 1}, false, 2);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->picture.width, 2u);
    // Half of 255 is 127.5: red ends as 128 and blue as 127, the same bytes as the full-size blend
    // gives.
    EXPECT_EQ(pixel_at(reduced->picture, 0, 0), (std::array<std::uint8_t, 4>{128, 0, 127, 255}));
    // Output row 1 covers pixel row 2 alone, as the cells are 3 pixels high, and column 1 is the
    // second cell, where the upper plane is empty.
    EXPECT_EQ(pixel_at(reduced->picture, 1, 1), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

// Glyphs drawn in 2 x 2 blocks make every full-size pixel of a block alike,
// so halving picks one of them: through translucent planes over one
// another, glyphs the font or palette lacks, square margins of whole
// blocks, many tiles with a ragged edge, and on a pool, where pictures this
// large have their tiles composed while the buffer is made ready.
TEST(RenderReduced, HalvesBlockDrawnGlyphsThroughEveryPlane) {
    core::FontHandle font = *core::new_font(4, 8);
    // More glyphs than a small cache of their blocks has room for, each of
    // its own pattern of the cell's eight blocks, so that glyphs meeting in
    // one cell's planes also meet in the cache.
    constexpr core::GlyphId glyphs = 70;
    for (core::GlyphId id = 1; id <= glyphs; ++id) {
        core::Bitmap bits(32, 0);
        // Multiplying by an odd number keeps the lowest eight bits different for all 70 ids, so no
        // two glyphs share a pattern. Glyph 1 gives 48, which sets bits 4 and 5 and inks the third
        // pair of blocks.
        const std::uint32_t pattern = (id * 37 + 11) & 0xff;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // Blocks are numbered two to a row: pixel 13 is row 3, column 1, so its block is (3 /
            // 2) * 2 + 1 / 2 = 2 in whole numbers.
            const std::size_t block = (i / 4 / 2) * 2 + (i % 4) / 2;
            bits[i] = static_cast<std::uint8_t>((pattern >> block) & 1);
        }
        ASSERT_TRUE(core::insert_font_glyph(font, id, static_cast<char32_t>(U'A' + id), std::move(bits)));
    }
    const std::uint32_t w = 513;
    const std::uint32_t h = 265;
    core::Document d = core::fixtures::layered_document(w, h, font, {{}, {}, {}, {}});
    d.palette = test_palette();
    // Opaque and translucent layers alternate, so the picture has translucent planes both under
    // and over an opaque one.
    const std::int32_t opacities[] = {100, 60, 100, 35};
    std::uint32_t seed = 99;
    for (std::size_t l = 0; l < 4; ++l) {
        d.layers[l].settings.opacity.static_value = opacities[l];
        for (std::uint32_t i = 0; i < w * h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits decide what a cell holds. Rolls 0 to 8 give a glyph and multiples
            // of 3 a background, so 0, 3 and 6 give both, 9, 12 and 15 a bare background, and the
            // other four an empty cell. The palette ends at colour 3, so colour 4 misses it as
            // well.
            const std::uint32_t roll = seed >> 28;
            // The last glyph is not in the font; colour 5 is past the palette.
            const std::optional<CellGlyph> glyph =
                roll < 9 ? std::optional(CellGlyph{1 + (seed >> 8) % (glyphs + 1), (seed >> 12) % 6}) : std::nullopt;
            const std::optional<core::ColorId> back =
                roll % 3 == 0 ? std::optional<core::ColorId>((seed >> 16) % 6) : std::nullopt;
            core::fixtures::put(d, l, 0, static_cast<std::int32_t>(i % w), static_cast<std::int32_t>(i / w),
                                Cell(glyph, back));
        }
    }
    core::WorkerPool pool(3);
    for (const bool square : {false, true}) {
        d.cell_shape = square ? core::cell_shape_square : core::cell_shape_native;
        // A 4 x 8 glyph in a square box of 8 has margins of 2 columns, exactly one block, so no
        // block mixes margin and glyph. A font for which this fails would break the comparison
        // below.
        const std::uint32_t bw = square ? 8 : 4;
        // Cell boxes have even sides, so blocks meet the rectangle's edges exactly. That is why a
        // full render of the rectangle alone can serve as the reference, with no pixels of
        // neighbouring cells.
        for (const core::ComposeRect rect : {core::ComposeRect{0, 0, w, h}, core::ComposeRect{33, 5, 31, 32}}) {
            const RenderResult<Picture> full = render_frame(d, 0, rect, {1, square});
            ASSERT_TRUE(full);
            EXPECT_TRUE(render_frame(d, 0, rect, {1, square}, {}, &pool) == full) << "the full render on the pool";
            for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
                const RenderResult<ReducedImage> reduced = render_reduced(d, 0, rect, square, 2, {}, threads);
                ASSERT_TRUE(reduced);
                ASSERT_EQ(reduced->picture.width, rect.width * bw / 2);
                ASSERT_EQ(reduced->picture.height, rect.height * 4);
                // Differences are counted and reported once per picture instead of once per pixel.
                std::size_t differ = 0;
                for (std::uint32_t y = 0; y < reduced->picture.height; ++y) {
                    for (std::uint32_t x = 0; x < reduced->picture.width; ++x) {
                        // The top left pixel stands for its whole block, because all four are
                        // alike: output pixel 5,3 is held against 10,6 of the full render.
                        differ += pixel_at(reduced->picture, x, y) != pixel_at(*full, 2 * x, 2 * y) ? 1 : 0;
                    }
                }
                EXPECT_EQ(differ, 0u) << (square ? "square" : "native") << (threads ? " on the pool" : "")
                                      << " rect at " << rect.x << "," << rect.y;
            }
        }
    }
}

// Pictures larger than the caches are written around them, each block of
// cells painted aside and copied out: their pixels are those of the same
// cells rendered as small pictures, whatever the rows' alignment, with
// blocks cut short at the right and bottom edges, full size and reduced.
TEST(RenderReduced, PicturesLargerThanTheCachesHoldThePixelsOfTheirParts) {
    core::FontHandle font = *core::new_font(16, 32);
    for (core::GlyphId id = 1; id <= 5; ++id) {
        core::Bitmap bits(16 * 32);
        // Runs of three pixels do not fit rows of 16, so the pattern shifts from row to row and
        // copied rows or columns that slip are noticed. For glyph 1, pixel 24 gives (8 + 1) % 3 =
        // 0 and is ink, while pixel 20 gives (6 + 1) % 3 = 1 and is not.
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = ((i / 3 + i / 16 * id) % (id + 2)) == 0 ? 1 : 0;
        ASSERT_TRUE(core::insert_font_glyph(font, id, static_cast<char32_t>(U'A' + id), std::move(bits)));
    }
    const std::uint32_t w = 261;
    const std::uint32_t h = 259;
    core::Document d = core::fixtures::layered_document(w, h, font, {{}, {}});
    d.palette = test_palette();
    d.layers[1].settings.opacity.static_value = 45;
    std::uint32_t seed = 7;
    for (std::size_t l = 0; l < 2; ++l) {
        for (std::uint32_t i = 0; i < w * h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Leaves about 5 cells in 16 of each layer empty. The seed has already moved on, so
            // skipping a cell does not repeat its number.
            if ((seed >> 28) < 5) continue;
            core::fixtures::put(d, l, 0, static_cast<std::int32_t>(i % w), static_cast<std::int32_t>(i / w),
                                Cell(CellGlyph{1 + (seed >> 8) % 6, (seed >> 12) % 5},
                                     (seed >> 16) % 3 == 0 ? std::optional<core::ColorId>((seed >> 20) % 4)
                                                           : std::nullopt));
        }
    }
    core::WorkerPool pool(3);
    const core::ComposeRect whole{0, 0, w, h};
    // Reduced by 2 and, for its top rows, at full size.
    const core::ComposeRect top{0, 0, w, 75};
    const RenderResult<ReducedImage> reduced = render_reduced(d, 0, whole, false, 2, {}, &pool);
    const RenderResult<Picture> full = render_frame(d, 0, top, {1, false}, {}, &pool);
    ASSERT_TRUE(reduced && full);
    // These two checks keep the test meaningful: if the limit were raised above the 34,610,688
    // bytes of the reduced picture or the 40,089,600 of the full-size one, the test would fail
    // here instead of passing without large pictures.
    ASSERT_GE(reduced->picture.pixels.size(), picture_worth_streaming);
    ASSERT_GE(full->pixels.size(), picture_worth_streaming);
    // The first part starts in the corner and the second lies inside. The third ends at column
    // 261, the right edge, and the fourth at both the right edge and row 259, the bottom.
    const core::ComposeRect parts[] = {{0, 0, 40, 33}, {37, 11, 45, 40}, {229, 3, 32, 70}, {101, 220, 160, 39}};
    for (const core::ComposeRect part : parts) {
        const RenderResult<ReducedImage> small = render_reduced(d, 0, part, false, 2);
        ASSERT_TRUE(small);
        std::size_t differ = 0;
        for (std::uint32_t y = 0; y < small->picture.height; ++y) {
            for (std::uint32_t x = 0; x < small->picture.width; ++x) {
                // The small picture's origin is given in pixels of the whole reduced frame, and
                // the large one starts at 0,0, so adding it finds the same pixel. The part at cell
                // 37,11 starts at 37 * 16 / 2 = 296 and 11 * 32 / 2 = 176.
                differ += pixel_at(small->picture, x, y) != pixel_at(reduced->picture, small->x + x, small->y + y);
            }
        }
        EXPECT_EQ(differ, 0u) << "reduced, cells from " << part.x << "," << part.y;
        // The full-size picture holds only the top 75 rows of cells. The part that reaches row 259
        // is compared reduced only; the other three end at row 73 or above.
        if (part.y + part.height > top.height) continue;
        const RenderResult<Picture> piece = render_frame(d, 0, part, {1, false});
        ASSERT_TRUE(piece);
        differ = 0;
        for (std::uint32_t y = 0; y < piece->height; ++y) {
            for (std::uint32_t x = 0; x < piece->width; ++x) {
                differ += pixel_at(*piece, x, y) != pixel_at(*full, part.x * 16 + x, part.y * 32 + y);
            }
        }
        EXPECT_EQ(differ, 0u) << "full size, cells from " << part.x << "," << part.y;
    }
}

}  // namespace
}  // namespace quillmere::render
