// The preview's drawing: the look of one frame with the converted cells
// added on top as a layer.
#include <gtest/gtest.h>

#include "quillmere_convert/layer.hpp"

namespace quillmere::convert {
namespace {

using core::Cell;
using core::CellGlyph;

// 2 x 1 cells, two frames of 40 and 70 ms, one layer with a glyph that moves
// from column 0 to column 1 between them.
core::Document moving_drawing() {
    core::FontHandle font = *core::new_font(2, 2);
    EXPECT_TRUE(core::insert_font_glyph(font, 4, U'a', core::Bitmap{1, 0, 0, 1}));
    core::Document d = *core::new_document(2, 1, font);
    d.palette = {{0, 0, 0}, {255, 255, 255}};
    d.frames = {40, 70};
    // Both frames show the same cel, so the glyph's move comes from the position keys alone:
    // offset 0 at frame 0 and one column to the right at frame 1.
    d.cel_slots = {0, 0};
    core::set_grid_cell(d.cels[0], 0, 0, Cell{CellGlyph{4, 1}, std::nullopt});
    d.layers[0].settings.position.keys = {{0, {0, 0}}, {1, {1, 0}}};
    // Checked here so that an error in a later test comes from the preview and not from a drawing
    // that was broken to begin with.
    EXPECT_TRUE(core::validate_document(d));
    return d;
}

// The single new colour follows the drawing's two, so it gets index 2 in the preview and 3 is the
// first index outside the palette.
ConvertedOutput one_grid(core::Grid grid) {
    ConvertedOutput out;
    out.new_colours = {{9, 9, 9}};
    out.grids.push_back(std::move(grid));
    return out;
}

TEST(PreviewGridTest, TheFramesLookWithTheConvertedLayerOnTop) {
    const core::Document d = moving_drawing();
    core::Grid converted = core::new_grid(2, 1);
    core::set_grid_cell(converted, 1, 0, Cell{std::nullopt, 2});  // the added colour
    const auto preview = preview_grid(d, "photo", one_grid(converted), 1);
    ASSERT_TRUE(preview.has_value());
    ASSERT_TRUE(core::validate_document(*preview));
    // Frame 1 was asked for, and the preview holds it alone with its own 70 ms. From here on it is
    // frame 0 of the preview.
    EXPECT_EQ(preview->frames, (std::vector<std::uint32_t>{70}));
    ASSERT_EQ(preview->layers.size(), 2u);
    EXPECT_EQ(preview->layers[1].name, "photo");
    EXPECT_EQ(preview->palette.size(), 3u);
    EXPECT_EQ(preview->palette[2], (core::Rgb{9, 9, 9}));
    // The value is that of the key at frame 1. With the keys kept, the one-frame preview would be
    // read at frame 0 and show the glyph in its starting column.
    EXPECT_EQ(preview->layers[0].settings.position.static_value, (core::MotionPair{1, 0}))
        << "the drawing's motion is fixed at the frame";
    EXPECT_TRUE(preview->layers[0].settings.position.keys.empty());
    EXPECT_EQ(core::grid_cell(*core::cel_at(*preview, 1, 0), 1, 0), (Cell{std::nullopt, 2}));
    EXPECT_EQ(d.layers.size(), 1u) << "the drawing is not changed";

    // Without a grid the layer is empty.
    const auto empty = preview_grid(d, "photo", ConvertedOutput{}, 0);
    ASSERT_TRUE(empty.has_value());
    // The added layer still exists and has a cel, only with no filled cells, so callers can rely
    // on layer 1 being there.
    EXPECT_EQ(core::cel_at(*empty, 1, 0)->filled(), 0u);
    EXPECT_EQ(empty->frames, (std::vector<std::uint32_t>{40}));
}

TEST(PreviewGridTest, PassesOnWhyTheLayerDoesNotFit) {
    const core::Document d = moving_drawing();
    core::Grid wrong_glyph = core::new_grid(2, 1);
    // The drawing's font was given glyph 4 only, so glyph 8 is unknown. The error carries the
    // number that was not found.
    core::set_grid_cell(wrong_glyph, 0, 0, Cell{CellGlyph{8, 0}, std::nullopt});
    EXPECT_EQ(preview_grid(d, "p", one_grid(wrong_glyph), 0).error(), core::DocumentError::unknown_glyph(8));
    core::Grid wrong_colour = core::new_grid(2, 1);
    // Index 3 is one past the merged palette of two old colours and one new, which shows that the
    // check counts the added colour.
    core::set_grid_cell(wrong_colour, 0, 0, Cell{std::nullopt, 3});
    EXPECT_EQ(preview_grid(d, "p", one_grid(wrong_colour), 0).error(), core::DocumentError::unknown_color(3));
    // A grid of three columns does not match the two of the drawing, which is reported as outdated
    // output rather than cropped to fit.
    EXPECT_EQ(preview_grid(d, "p", one_grid(core::new_grid(3, 1)), 0).error(),
              core::DocumentError(core::DocumentErrorKind::Outdated));
}

}  // namespace
}  // namespace quillmere::convert
