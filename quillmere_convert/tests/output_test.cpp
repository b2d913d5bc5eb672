/*
 * Checks the last steps of a conversion, from chosen shades to a layer for the drawing. Shades
 * name colours by their index in a colour table; the mapping turns the used ones into palette ids,
 * appending what the palette lacks, and the grids are written with those ids. The layer tests then
 * lay such grids over a drawing's frames, working out cels, durations and the sizes the layer was
 * built against. The last test runs a real engine to its end, since a layer exists only after
 * that.
 */
#include "quillmere_convert/output.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/layer.hpp"
#include "quillmere_convert/tests/fixture.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;
using core::Rgb;

// The list's length is not checked against columns times rows; the pool test relies on this to
// pass one shade too many.
FrameShades shades(std::uint32_t columns, std::uint32_t rows, std::vector<Shade> list) {
    return {std::move(list), {}, columns, rows};
}

TEST(MapResultColoursTest, UsedColoursMapToThePaletteOrAreAppendedOnce) {
    const std::vector<Rgb> palette{{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
    // 0 is in the palette (twice), 1 and 3 are one new colour, 2 is unused, 4 new.
    const std::vector<Rgb> table{{1, 2, 3}, {7, 7, 7}, {8, 8, 8}, {7, 7, 7}, {0, 0, 1}};
    const std::vector<FrameShades> selections{
        shades(2, 2, {background_shade(0), glyph_shade(5, 1, 0), Shade{}, glyph_shade(5, 3, 4)}),
        shades(1, 1, {glyph_shade(5, 2, 9)}),  // a background outside the table uses nothing
    };
    const auto mapped = map_result_colours(selections, table, palette);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->new_colours, (std::vector<Rgb>{{7, 7, 7}, {0, 0, 1}}));
    // Entry 0 matches palette ids 1 and 3 and takes the lower. The palette holds four colours, so
    // the first new one gets id 4, shared by the equal entries 1 and 3, and entry 4 gets 5. Entry
    // 2 appears only in the shade whose background 9 lies outside the table, so it stays unmapped.
    EXPECT_EQ(mapped->mapping, (ColourMapping{1, 4, std::nullopt, 4, 5}));

    const auto output = output_grid(selections, table, palette);
    ASSERT_TRUE(output.has_value());
    ASSERT_EQ(output->grids.size(), 2u);
    const auto cells = output->grids[0].cells();
    EXPECT_EQ(cells[0], (core::Cell{std::nullopt, 1}));
    EXPECT_EQ(cells[1], (core::Cell{core::CellGlyph{5, 4}, 1}));
    EXPECT_FALSE(cells[2].is_filled());
    EXPECT_EQ(cells[3], (core::Cell{core::CellGlyph{5, 4}, 5}));
    EXPECT_FALSE(output->grids[1].cells()[0].is_filled()) << "a colour outside the table: an empty cell";
    EXPECT_EQ(*write_output(selections, table, palette), mapped->new_colours);
}

// Over a pool each piece of cells marks the colours it uses and counts its
// filled cells apart: the cells, their count and the colours added are those
// of one thread, with a colour used by one cell of the last piece alone.
TEST(MapResultColoursTest, APoolGivesTheCellsOfOneThread) {
    const std::vector<Rgb> palette{{9, 9, 9}, {1, 2, 3}};
    std::vector<Rgb> table;
    // No entry equals another or a palette colour, so each used index adds exactly one new colour
    // and the count below shows which indices were used.
    for (std::uint8_t i = 0; i < 12; ++i) table.push_back({i, static_cast<std::uint8_t>(3 * i), 1});
    std::vector<FrameShades> selections;
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
        std::vector<Shade> list;
        for (std::uint32_t i = 0; i < 130 * 70; ++i) {
            // Unsigned arithmetic wraps, so the product is well defined and the shades are the
            // same on every run.
            const std::uint32_t n = (i * 2654435761u + frame) >> 7;
            const auto colour = static_cast<std::uint16_t>(n % 9);
            if (n % 5 == 0) list.push_back(Shade{});
            else if (n % 5 == 1) list.push_back(background_shade(colour));
            else list.push_back(glyph_shade(5, colour, static_cast<std::uint16_t>((n >> 4) % 9)));
        }
        // Replace the last real cell before the extra shade is appended: afterwards back() would
        // be the shade past the grid, and colours 10 and 11 would go unused.
        if (frame == 1) list.back() = glyph_shade(5, 10, 11);  // only here
        if (frame == 1) list.push_back(background_shade(9));    // past the cells: not used
        selections.push_back(shades(130, 70, std::move(list)));
    }
    const auto one = output_grid(selections, table, palette);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->new_colours.size(), 11u) << "nine colours, and the last cell's two";
    for (const core::Grid& grid : one->grids) {
        const auto cells = grid.cells();
        // Counted afresh from the cells, because comparing the pool with one thread would miss a
        // wrong count that both share.
        EXPECT_EQ(grid.filled(), static_cast<std::uint64_t>(std::count_if(
                                     cells.begin(), cells.end(), [](const core::Cell& c) { return c.is_filled(); })));
    }
    for (const unsigned threads : {2u, 5u}) {
        core::WorkerPool pool(threads);
        const auto many = output_grid(selections, table, palette, &pool);
        ASSERT_TRUE(many.has_value());
        EXPECT_EQ(many->new_colours, one->new_colours) << threads << " threads";
        ASSERT_EQ(many->grids.size(), 2u);
        for (std::size_t g = 0; g < 2; ++g) {
            const auto a = one->grids[g].cells();
            const auto b = many->grids[g].cells();
            // With both ends given, equal also fails when the lengths differ.
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "frame " << g << ", " << threads;
            EXPECT_EQ(many->grids[g].filled(), one->grids[g].filled()) << "frame " << g << ", " << threads;
        }
    }
}

// The palette serves as its own colour table, so each index maps to itself.
TEST(MapResultColoursTest, TheDrawingsOwnColoursAddNothing) {
    const std::vector<Rgb> palette{{9, 9, 9}, {1, 2, 3}};
    const auto mapped = map_result_colours(std::vector<FrameShades>{shades(2, 1, {background_shade(1), glyph_shade(3, 0, 1)})},
                                           palette, palette);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_TRUE(mapped->new_colours.empty());
    EXPECT_EQ(mapped->mapping, (ColourMapping{0, 1}));
}

// A cell stores every colour id but the largest: the palette may reach
// 4,294,967,295 colours and no further.
TEST(MapResultColoursTest, ThePaletteStaysWithinItsLimit) {
    // The id is the palette's size plus the new colour's position, counted from zero: 64 colours
    // and position 0 give 64.
    EXPECT_EQ(appended_colour_id(64, 0), 64u);
    EXPECT_EQ(appended_colour_id(core::max_cell_color - 1, 1), core::max_cell_color);
    const auto full = appended_colour_id(core::max_cell_color, 1);
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error(), core::DocumentError::unknown_color(0xFFFF'FFFFu));
    EXPECT_FALSE(appended_colour_id(core::max_cell_color + std::uint64_t{1}, 0).has_value());
    // The error holds the largest 32-bit id, not the sum cut to 32 bits, which here would be 3.
    EXPECT_EQ(appended_colour_id(std::uint64_t{1} << 40, 3).error(), core::DocumentError::unknown_color(0xFFFF'FFFFu));
}

core::Document drawing(std::vector<std::uint32_t> frames) {
    core::Document d;
    d.palette = {{0, 0, 0}};
    d.frames = std::move(frames);
    d.width = 2;
    d.height = 1;
    return d;
}

// Each grid has one filled cell of its two, so a filled count of 1 tells a converted cel from an
// empty one.
ConvertedOutput output_of(std::size_t grids) {
    ConvertedOutput out;
    out.new_colours = {{5, 5, 5}};
    for (std::size_t i = 0; i < grids; ++i) {
        core::Grid g = core::new_grid(2, 1);
        core::set_grid_cell(g, 0, 0, core::Cell{std::nullopt, static_cast<core::ColorId>(i)});
        out.grids.push_back(g);
    }
    return out;
}

// The layer has as many cels as the longer of the two frame lists. One grid repeats over every
// frame, while several grids leave the drawing's further frames empty. Only source frames past the
// drawing's end bring new durations: three into two adds just the third, 60. With no durations
// given, the added frame takes the drawing's 120.
TEST(AssembleLayerTest, FramesOfTheSourceAndOfTheDrawing) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> drawing_frames;
        std::size_t grids;
        std::vector<std::uint32_t> durations;
        std::size_t cels, converted;
        std::vector<std::uint32_t> new_durations;
    };
    const Case cases[] = {
        {"one picture on five frames", {10, 10, 10, 10, 10}, 1, {70}, 5, 5, {}},
        {"three frames into two", {10, 20}, 3, {40, 50, 60}, 3, 3, {60}},
        {"three frames into five", {1, 2, 3, 4, 5}, 3, {40, 50, 60}, 5, 3, {}},
        {"durations missing", {120}, 2, {}, 2, 2, {120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::Document d = drawing(c.drawing_frames);
        const core::ConvertedLayer layer = assemble_layer(d, "picture", output_of(c.grids), c.durations);
        EXPECT_EQ(layer.name, "picture");
        EXPECT_EQ(layer.new_colours, (std::vector<Rgb>{{5, 5, 5}}));
        ASSERT_EQ(layer.cels.size(), c.cels);
        for (std::size_t f = 0; f < c.cels; ++f) {
            EXPECT_EQ(layer.cels[f].filled(), f < c.converted ? 1u : 0u) << f;
            EXPECT_EQ(layer.cels[f].width(), 2u);
        }
        if (c.grids == 1) {
            // The repeated picture shares its cell storage between cels instead of being copied
            // for each frame.
            EXPECT_TRUE(layer.cels.back().shares_cells_with(layer.cels.front()));
        }
        EXPECT_EQ(layer.new_durations, c.new_durations);
        EXPECT_EQ(layer.palette_base, 1u);
        EXPECT_EQ(layer.frame_base, c.drawing_frames.size());
    }
}

TEST(PreviewLayerTest, OneCelForTheFrameShown) {
    const core::Document d = drawing({10, 20, 30});
    const core::ConvertedLayer layer = preview_layer(d, "p", output_of(2));
    ASSERT_EQ(layer.cels.size(), 1u);
    EXPECT_EQ(layer.cels[0].filled(), 1u);
    EXPECT_TRUE(layer.new_durations.empty());
    // One, although the drawing has three frames: a preview counts only the frame shown.
    EXPECT_EQ(layer.frame_base, 1u);
    // Without any grid the preview still has a cel, empty and of the drawing's size.
    const core::ConvertedLayer empty = preview_layer(d, "p", ConvertedOutput{});
    EXPECT_EQ(empty.cels.at(0).width(), 2u);
    EXPECT_EQ(empty.cels[0].filled(), 0u);
}

// The result is nested: the outer value is missing before the start and while frames remain
// unselected, and the inner one is checked separately.
TEST(ResultLayerTest, OnlyOnceEveryFrameIsSelected) {
    EngineSource src = make_source(shapes_font(), {busy_frame(16, 8, 1), busy_frame(16, 8, 2)}, 2, 1, {0, 0, 16, 8});
    Engine e = make_engine(std::move(src));
    core::Document d = drawing({100});
    d.palette = {{0, 0, 0}, {255, 255, 255}};
    EXPECT_FALSE(result_layer(e, d, "x", {}).has_value());
    ConvertSettings s;
    s.colour_count = 3;
    start_apply(s, {}, e);
    step_engine(e, 1);
    EXPECT_FALSE(result_layer(e, d, "x", {}).has_value()) << "unfinished";
    step_until_finished(e);
    const auto layer = result_layer(e, d, "x", std::vector<std::uint32_t>{30, 40});
    ASSERT_TRUE(layer.has_value());
    ASSERT_TRUE(layer->has_value());
    EXPECT_EQ((*layer)->cels.size(), 2u);
    // The drawing's single frame takes the first picture, so only the second one's 40 is new.
    EXPECT_EQ((*layer)->new_durations, (std::vector<std::uint32_t>{40}));
    EXPECT_LE((*layer)->new_colours.size(), 3u);
    // New colours follow the drawing's own, so every id in a cell must be below the sum of both
    // counts. Absent glyphs and backgrounds count as 0, which passes.
    const std::uint64_t ids = d.palette.size() + (*layer)->new_colours.size();
    for (const core::Grid& g : (*layer)->cels) {
        for (const core::Cell& c : g.cells()) {
            EXPECT_LT(c.glyph() ? c.glyph()->color : 0, ids);
            EXPECT_LT(c.background().value_or(0), ids);
        }
    }
}

}  // namespace
}  // namespace quillmere::convert
