// The selection outline: segments of masked regions, the moving dashes and
// what the canvas paints for rectangles and masks.
#include <gtest/gtest.h>

#include <cmath>

#include "quillmere_app/canvas/canvas_overlay/outline.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

core::Region masked(std::uint32_t width, std::uint32_t height, std::initializer_list<std::pair<int, int>> cells,
                    std::int32_t x = 0, std::int32_t y = 0) {
    core::RegionBits bits((width * height + 63) / 64, 0);
    for (auto [cx, cy] : cells) {
        const std::size_t i = static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx);
        bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    return *core::region_from_bits(x, y, width, height, std::move(bits));
}

// line, start, end, start corner, end corner, horizontal, outside before
OutlineSegment h(std::int32_t line, std::uint32_t s, std::uint32_t e, std::uint8_t sc, std::uint8_t ec,
                 std::uint8_t before) {
    return {line, s, e, sc, ec, 1, before};
}
OutlineSegment v(std::int32_t line, std::uint32_t s, std::uint32_t e, std::uint8_t before) {
    return {line, s, e, 0, 0, 0, before};
}

TEST(OutlineSegments, RegionsOfEveryShape) {
    struct Case {
        const char* name;
        core::Region region;
        std::vector<OutlineSegment> horizontal;
        std::vector<OutlineSegment> vertical;
    };
    const std::vector<Case> cases{
        // The top and bottom reach past both ends so that the bands meet.
        {"one cell", *core::rect_region(0, 0, 1, 1), {h(0, 0, 1, 1, 1, 1), h(1, 0, 1, 1, 1, 0)},
         {v(0, 0, 1, 1), v(1, 0, 1, 0)}},
        // A lasso ring: the hole's edges face inward and reach no corners.
        {"a ring with a hole", masked(3, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}),
         {h(0, 0, 3, 1, 1, 1), h(1, 1, 2, 0, 0, 0), h(2, 1, 2, 0, 0, 1), h(3, 0, 3, 1, 1, 0)},
         {v(0, 0, 3, 1), v(1, 1, 2, 0), v(2, 1, 2, 1), v(3, 0, 3, 0)}},
        // Cells touching at a corner meet there without reaching across.
        {"two cells at a corner", masked(2, 2, {{0, 0}, {1, 1}}),
         {h(0, 0, 1, 1, 1, 1), h(1, 0, 1, 1, 0, 0), h(1, 1, 2, 0, 1, 1), h(2, 1, 2, 1, 1, 0)},
         {v(0, 0, 1, 1), v(1, 0, 1, 0), v(1, 1, 2, 1), v(2, 1, 2, 0)}},
    };
    for (const Case& c : cases) {
        const BuiltOutline built = outline_segments(c.region);
        EXPECT_EQ(built.horizontal, c.horizontal) << c.name;
        EXPECT_EQ(built.vertical, c.vertical) << c.name;
    }
}

TEST(OutlineDashes, PhaseFollowsTheClockUnlessAnimationsAreOff) {
    DashClock off{0.3, 0.0f};
    EXPECT_EQ(outline_dash_phase(off), 0.0f);
    EXPECT_FALSE(off.repaint_asked);
    DashClock on{0.3, outline_animation_time};
    EXPECT_FLOAT_EQ(outline_dash_phase(on), 4.8f);  // 16 points a second, modulo 8
    EXPECT_TRUE(on.repaint_asked);
    DashClock later{1.0, outline_animation_time};
    EXPECT_FLOAT_EQ(outline_dash_phase(later), 0.0f);
}

TEST(OutlineDashes, FourOnFourOffAlongTheBand) {
    DashMesh across;
    push_band_dashes(across, {{0, 0}, {16, 1}}, 4.8f);
    ASSERT_EQ(across.size(), 2u);
    EXPECT_FLOAT_EQ(across[0].rect.min.x, 3.2f);
    EXPECT_FLOAT_EQ(across[0].rect.max.x, 7.2f);
    EXPECT_FLOAT_EQ(across[1].rect.min.x, 11.2f);
    EXPECT_FLOAT_EQ(across[1].rect.max.x, 15.2f);
    EXPECT_EQ(across[0].rect.min.y, 0.0f);
    EXPECT_EQ(across[0].rect.max.y, 1.0f);  // the band's whole thickness
    // A tall band runs down; a dash cut by the band's end is shortened.
    DashMesh down;
    push_band_dashes(down, {{5, 10}, {6, 30}}, 0.0f);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[0].rect, (Rect{{5, 10}, {6, 12}}));
    EXPECT_EQ(down[2].rect, (Rect{{5, 24}, {6, 28}}));
    DashMesh empty;
    push_band_dashes(empty, {{5, 5}, {5, 9}}, 0.0f);
    EXPECT_TRUE(empty.empty());
}

// A 20 x 10 drawing shown at (100, 100), 10 points a cell, the select tool current.
struct OutlineFixture {
    core::Session session = core::new_session(*core::new_document(20, 10, io::default_builtin_font()));
    Rect doc{{100, 100}, {300, 200}};
    std::optional<OutlineCache> cache;
    ui::RecordingPainter painter;
    float ppp = 1.0f;

    OutlineFixture() { painter.clip_rect = {{0, 0}, {400, 300}}; }
    void paint() {
        DashClock clock{0.0, outline_animation_time};
        paint_selection_outline(painter, doc, session, cache, ppp, clock);
    }
    std::vector<ui::RectCall> bands() const {
        std::vector<ui::RectCall> out;
        for (const auto& c : painter.calls)
            if (const auto* r = std::get_if<ui::RectCall>(&c); r && r->fill == outline_band_colour) out.push_back(*r);
        return out;
    }
};

TEST(SelectionOutline, RectangleIsOutlinedOutsideWithDashes) {
    OutlineFixture f;
    f.session.selection = core::rect_region(2, 1, 3, 2);
    f.paint();
    ASSERT_EQ(f.painter.calls.size(), 1u);
    const auto& outline = std::get<ui::RectCall>(f.painter.calls[0]);
    EXPECT_EQ(outline.rect, (Rect{{119.5f, 109.5f}, {150.5f, 130.5f}}));
    EXPECT_EQ(outline.stroke, (ui::Stroke{1.0f, outline_band_colour}));
    ASSERT_EQ(f.painter.meshes.size(), 1u);
    const ui::QuadsCall& mesh = f.painter.meshes[0];
    EXPECT_EQ(mesh.colour, outline_dash_colour);
    ASSERT_FALSE(mesh.quads.empty());
    // The top band runs from 119 to 151; at phase 0 the first dash is 120..124.
    EXPECT_EQ(mesh.quads[0].rect, (Rect{{120, 109}, {124, 110}}));
    EXPECT_TRUE(f.bands().empty());
}

TEST(SelectionOutline, MaskedRegionsPaintTheirBandsSnappedToPixels) {
    OutlineFixture f;
    f.session.selection = masked(3, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 2, 1);
    f.paint();
    auto bands = f.bands();
    ASSERT_EQ(bands.size(), 8u);
    // Line 0, outside above: 109..110, reaching a point past both corners.
    EXPECT_EQ(bands[0].rect, (Rect{{119, 109}, {151, 110}}));
    // The hole's top edge lies below line 1: 120..121, from 130 to 140.
    EXPECT_EQ(bands[1].rect, (Rect{{130, 120}, {140, 121}}));
    ASSERT_TRUE(f.cache);
    EXPECT_EQ(f.cache->revision, f.session.revision);
    ASSERT_EQ(f.painter.meshes.size(), 1u);

    // At 1.5 pixels a point the line lands on a whole physical pixel.
    OutlineFixture g;
    g.session.selection = f.session.selection;
    g.doc = {{100.2f, 100.2f}, {300.2f, 200.2f}};
    g.ppp = 1.5f;
    g.paint();
    const float line = g.bands()[0].rect.max.y;
    EXPECT_FLOAT_EQ(line * 1.5f, std::round(line * 1.5f));
    EXPECT_FLOAT_EQ(line, 110.0f);
}

TEST(SelectionOutline, TooManySegmentsInViewShowTheBoundingRectangle) {
    OutlineFixture f;
    // A 200 x 200 checkerboard on a 200 x 200 drawing.
    f.session = core::new_session(*core::new_document(200, 200, io::default_builtin_font()));
    f.doc = {{0, 0}, {400, 400}};
    core::RegionBits bits((200 * 200 + 63) / 64, 0);
    for (std::size_t i = 0; i < 200 * 200; ++i)
        if ((i % 200 + i / 200) % 2 == 0) bits[i / 64] |= std::uint64_t{1} << (i % 64);
    f.session.selection = core::region_from_bits(0, 0, 200, 200, std::move(bits));
    f.paint();
    EXPECT_TRUE(f.bands().empty());
    ASSERT_EQ(f.painter.calls.size(), 1u);
    EXPECT_EQ(std::get<ui::RectCall>(f.painter.calls[0]).rect, (Rect{{-0.5f, -0.5f}, {400.5f, 400.5f}}));
    // Zoomed in until few show, the true outline comes back.
    f.painter = ui::RecordingPainter{};
    f.painter.clip_rect = {{0, 0}, {20, 20}};
    f.paint();
    EXPECT_FALSE(f.bands().empty());
}

TEST(SelectionOutline, FloatingPasteIsOutlinedAtItsPlace) {
    OutlineFixture f;
    core::FloatingPaste paste;
    paste.content = core::Clip{std::vector<core::Cell>(4), f.session.document.font, *core::rect_region(0, 0, 2, 2), 2, 2};
    paste.x = 5;
    paste.y = 3;
    f.session.floating = paste;
    f.session.selection = core::rect_region(0, 0, 1, 1);
    f.paint();
    EXPECT_EQ(std::get<ui::RectCall>(f.painter.calls[0]).rect, (Rect{{149.5f, 129.5f}, {170.5f, 150.5f}}));
}

TEST(OutlineRuns, LineStartsAndTheRunsInASpan) {
    const std::vector<OutlineRun> runs = {{2, 0, 3}, {2, 5, 8}, {2, 10, 12}, {4, 1, 2}};
    const auto starts = outline_line_starts(runs, 1, 5);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 0, 3, 3, 4}));
    const auto hit = outline_run_at(runs, starts, 1, 3, 11);  // line 2, positions [3, 11)
    ASSERT_EQ(hit.size(), 2u);
    EXPECT_EQ(hit[0].start, 5u);
    EXPECT_EQ(hit[1].start, 10u);
    EXPECT_TRUE(outline_run_at(runs, starts, 0, 0, 100).empty());
    EXPECT_TRUE(outline_line_starts({}, 0, 2) == (std::vector<std::size_t>{0, 0, 0}));
}

}  // namespace
}  // namespace quillmere::app
