// The canvas's preview cells: which gesture shows, where its cells lie with
// the layer's shift, and how each is composed with the layers around it.
#include <gtest/gtest.h>

#include "quillmere_app/canvas/canvas_overlay/preview.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/shapes.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app {
namespace {

using core::Cell;
using core::CellGlyph;
using core::PreviewCell;
using core::PreviewGlyph;
using ui::Rect;

// 10 x 5 cells shown 8 points each from (0, 0); layer 0 at the bottom, layer 1 above it.
struct Layers {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    Rect doc{{0, 0}, {80, 40}};
    GlyphCache cache;

    Layers() {
        EXPECT_TRUE(core::add_layer(session));
        session.brush = core::Brush{false, 0, 2, core::ColorId{4}};
    }
    void put(std::uint64_t layer, std::int32_t x, std::int32_t y, Cell cell) {
        core::Grid& cel = session.document.cels[session.document.cel_slots[layer]];
        core::set_grid_cell(cel, x, y, cell);
    }
    core::Rgb colour(core::ColorId id) const { return session.document.palette[id]; }
    PreviewPaint prepare(std::optional<core::CellPos> hover = std::nullopt) {
        return prepare_preview_cells(session, doc, doc, hover, core::cell_shape_native, cache, GlyphPass{});
    }
};

TEST(PreviewCells, ComposedWithTheLayersAroundTheCurrentOne) {
    Layers f;
    f.put(0, 2, 2, Cell(std::nullopt, 5));                 // a background below
    const PreviewCell look{PreviewGlyph{7, {1, 2, 3}}, std::nullopt};
    const auto samplers = visible_layer_samplers(f.session);
    ASSERT_EQ(samplers.size(), 2u);
    EXPECT_EQ(samplers[0].layer, 1u);  // from the top down

    // The lower background shows under the preview; with nothing below, no background.
    EXPECT_EQ(preview_cell_look(f.session, samplers, 2, 2, look), (PreviewCell{look.glyph, f.colour(5)}));
    EXPECT_EQ(preview_cell_look(f.session, samplers, 3, 3, look), look);

    // Previewing on the lower layer: a glyph above covers the preview's glyph,
    // a background above hides the cell entirely.
    f.session.current_layer = 0;
    f.put(1, 2, 2, Cell(CellGlyph{9, 1}, std::nullopt));
    f.put(1, 4, 1, Cell(std::nullopt, 6));
    EXPECT_EQ(preview_cell_look(f.session, samplers, 2, 2, look),
              (PreviewCell{PreviewGlyph{9, f.colour(1)}, std::nullopt}));
    EXPECT_EQ(preview_cell_look(f.session, samplers, 4, 1, look), (PreviewCell{std::nullopt, f.colour(6)}));

    // A hidden layer is left out of the walk.
    f.session.document.layers[1].visible = false;
    const auto shown = visible_layer_samplers(f.session);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].layer, 0u);
}

TEST(PreviewCells, ShapeFollowsTheLayersShiftAndHidesOnATurnedLayer) {
    Layers f;
    f.session.tool = core::Tool::Rectangle;
    core::tool_press(f.session, 0, 1, 1);
    core::tool_drag(f.session, 3, 2);
    const std::size_t shape = core::shape_preview_cells(f.session).size();
    ASSERT_GT(shape, 0u);

    const PreviewPaint plain = f.prepare();
    ASSERT_EQ(plain.tiles.size(), shape);
    EXPECT_EQ(plain.tiles[0].cell, (Rect{{8, 8}, {16, 16}}));
    EXPECT_EQ(plain.tiles[0].look.background, f.colour(4));

    auto& settings = f.session.document.layers[1].settings;
    settings.position.static_value = {2, 1};
    const PreviewPaint moved = f.prepare();
    ASSERT_EQ(moved.tiles.size(), shape);
    EXPECT_EQ(moved.tiles[0].cell, (Rect{{24, 16}, {32, 24}}));

    settings.scale.static_value = 200;
    EXPECT_TRUE(f.prepare().tiles.empty());
    settings.scale.static_value = 100;
    settings.rotation.static_value = 360;  // a whole turn is straight
    EXPECT_EQ(f.prepare().tiles.size(), shape);
    settings.rotation.static_value = 90;
    EXPECT_TRUE(f.prepare().tiles.empty());
}

TEST(PreviewCells, BrushTipOnlyWhereTheLayerTakesCells) {
    Layers f;
    EXPECT_TRUE(f.prepare().tiles.empty());  // no hover cell
    const PreviewPaint tip = f.prepare(core::CellPos{4, 2});
    ASSERT_EQ(tip.tiles.size(), 1u);
    EXPECT_EQ(tip.tiles[0].cell, (Rect{{32, 16}, {40, 24}}));
    EXPECT_TRUE(f.prepare(core::CellPos{40, 2}).tiles.empty());  // off the drawing

    f.session.document.layers[1].locked = true;
    EXPECT_TRUE(f.prepare(core::CellPos{4, 2}).tiles.empty());
    f.session.document.layers[1].locked = false;
    f.session.tool = core::Tool::Fill;
    EXPECT_TRUE(f.prepare(core::CellPos{4, 2}).tiles.empty());
}

TEST(PreviewCells, VisibleRectangleOfCelCells) {
    Layers f;
    struct Case {
        const char* name;
        Rect clip;
        std::optional<std::array<std::int64_t, 4>> rect;
    };
    for (const Case& c : {Case{"whole", {{-5, -5}, {200, 200}}, std::array<std::int64_t, 4>{0, 0, 10, 5}},
                          Case{"part, rounded outward", {{12, 4}, {29, 20}}, std::array<std::int64_t, 4>{1, 0, 3, 3}},
                          Case{"beside", {{100, 0}, {120, 40}}, std::nullopt}}) {
        const auto r = visible_cell_rect(f.session, f.doc, c.clip);
        ASSERT_EQ(r.has_value(), c.rect.has_value()) << c.name;
        if (!r) continue;
        EXPECT_EQ((std::array<std::int64_t, 4>{r->x, r->y, r->width, r->height}), *c.rect) << c.name;
    }
}

}  // namespace
}  // namespace quillmere::app
