#include "quillmere_core/session/gradient.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "session_fixtures.hpp"

namespace quillmere::core {
namespace {

// A cw x ch font where character c's glyph has `ink` lit pixels; glyph ids
// from 1 in the order given.
FontHandle ink_font(std::uint32_t cw, std::uint32_t ch,
                    std::initializer_list<std::pair<char32_t, std::uint32_t>> glyphs) {
    FontHandle font = *new_font(cw, ch);
    GlyphId id = 1;
    for (auto [c, ink] : glyphs) {
        Bitmap bitmap(std::size_t{cw} * ch, 0);
        for (std::uint32_t i = 0; i < ink; ++i) bitmap[i] = 1;
        EXPECT_TRUE(insert_font_glyph(font, id++, c, std::move(bitmap)));
    }
    return font;
}

// ' ' 1, '.' 2, '#' 3, from light to dark.
Session three_step_session(std::uint32_t w, std::uint32_t h, std::uint32_t cw = 2, std::uint32_t ch = 2) {
    Session s = new_session(*new_document(w, h, ink_font(cw, ch, {{U'#', 3}, {U' ', 0}, {U'.', 1}})));
    s.gradient_ramp = " .#";
    return s;
}

GradientRegions whole(const Session& s) {
    GradientRegions r;
    r.by_copy[0] = rect_region(0, 0, s.document.width, s.document.height);
    r.bounds = *r.by_copy[0];
    return r;
}

// The ramp step of every cell as digits, rows separated by '/'; '-' where no
// cell was given. Glyph ids 2, 3, 1 are steps 0, 1, 2.
std::string steps(const Session& s, const std::vector<GradientCell>& cells) {
    std::string out;
    for (std::uint32_t y = 0; y < s.document.height; ++y) {
        if (y != 0) out += '/';
        for (std::uint32_t x = 0; x < s.document.width; ++x) {
            char c = '-';
            for (const GradientCell& g : cells) {
                if (g.x == static_cast<std::int32_t>(x) && g.y == static_cast<std::int32_t>(y)) {
                    c = g.glyph == 2 ? '0' : g.glyph == 3 ? '1' : g.glyph == 1 ? '2' : '?';
                }
            }
            out += c;
        }
    }
    return out;
}

TEST(Gradient, LinearStepsWithTheDitherMatrix) {
    // Start (0, 0), end (4, 0): the fraction is x / 4, so step x / 2 before
    // dither; with full dither the matrix offsets (b + 0.5) / 16 - 0.5 of
    // rows 0 8 2 10 / 12 4 14 6 / 3 11 1 9 / 15 7 13 5 move it.
    struct Case {
        const char* name;
        std::uint8_t dither;
        const char* expected;
    };
    for (const Case& c : {Case{"bands without dither", 0, "0112/0112/0112/0112"},
                          Case{"full dither", 100, "0112/0011/0112/0011"},
                          Case{"past 100 counts as 100", 250, "0112/0011/0112/0011"}}) {
        Session s = three_step_session(4, 4);
        s.dither = c.dither;
        const auto cells = gradient_cells(s, whole(s), {0, 0}, {4, 0}, whole_canvas_area(s));
        EXPECT_EQ(steps(s, cells), c.expected) << c.name;
        ASSERT_EQ(cells.size(), 16u) << c.name;
        EXPECT_EQ(cells[1], (GradientCell{1, 0, 0, 3})) << "row-major order, " << c.name;
    }
}

TEST(Gradient, RampOrderIsByInkNotByText) {
    Session typed = three_step_session(4, 1);
    Session shuffled = three_step_session(4, 1);
    shuffled.gradient_ramp = "#. ";
    typed.dither = shuffled.dither = 0;
    EXPECT_EQ(gradient_cells(typed, whole(typed), {0, 0}, {3, 0}, whole_canvas_area(typed)),
              gradient_cells(shuffled, whole(shuffled), {0, 0}, {3, 0}, whole_canvas_area(shuffled)));
}

TEST(Gradient, NothingWithoutTwoRampCharactersOrRegions) {
    Session s = three_step_session(4, 1);
    s.gradient_ramp = "#xyz";
    EXPECT_TRUE(gradient_cells(s, whole(s), {0, 0}, {3, 0}, whole_canvas_area(s)).empty())
        << "one usable character";
    s.gradient_ramp = " #";
    GradientRegions none;
    none.bounds = *rect_region(0, 0, 4, 1);
    EXPECT_TRUE(gradient_cells(s, none, {0, 0}, {3, 0}, whole_canvas_area(s)).empty());
}

TEST(Gradient, StartEqualToEndGivesTheLightestStep) {
    Session s = three_step_session(4, 4);
    EXPECT_EQ(steps(s, gradient_cells(s, whole(s), {2, 2}, {2, 2}, whole_canvas_area(s))),
              "0000/0000/0000/0000");
}

TEST(Gradient, RadialByPixelDistanceAndCellShape) {
    // 2 x 4 pixel cells, start (0, 0), end (2, 0): the end lies 4 pixels away.
    Session s = three_step_session(4, 3, 2, 4);
    s.gradient_shape = gradient_radial;
    s.dither = 0;
    // Native cells: (1, 0) is 2 pixels away, step 1; (0, 1) is 4, the last.
    EXPECT_EQ(steps(s, gradient_cells(s, whole(s), {0, 0}, {2, 0}, whole_canvas_area(s))), "0122/2222/2222");
    // Square cells of 4 x 4 pixels: (0, 1) is as far as (1, 0).
    s.document.cell_shape = cell_shape_square;
    EXPECT_EQ(steps(s, gradient_cells(s, whole(s), {0, 0}, {2, 0}, whole_canvas_area(s))), "0122/1122/2222");
}

TEST(Gradient, AreaAndBoundsLimitTheCells) {
    Session s = three_step_session(6, 3);
    s.dither = 0;
    GradientRegions r = whole(s);
    EXPECT_EQ(steps(s, gradient_cells(s, r, {0, 0}, {4, 0}, {1, 1, 10, 1})), "------/-11222/------");
    r.by_copy[0] = rect_region(4, 0, 2, 3);
    r.bounds = *r.by_copy[0];
    EXPECT_EQ(steps(s, gradient_cells(s, r, {0, 0}, {4, 0}, whole_canvas_area(s))), "----22/----22/----22");
}

TEST(Gradient, MirroredCopyTakesTheMirroredStepAndFlippedGlyph) {
    // Ids: ' ' 1, '/' 2, '#' 3, '\' 4.
    Session s =
        new_session(*new_document(20, 1, ink_font(2, 2, {{U' ', 0}, {U'/', 2}, {U'#', 4}, {U'\\', 2}})));
    s.gradient_ramp = " /#";
    s.dither = 0;
    s.document.mirror_x = 20;
    GradientRegions r;
    r.by_copy[0] = rect_region(4, 0, 1, 1);
    r.by_copy[1] = rect_region(15, 0, 1, 1);
    r.bounds = *rect_region(4, 0, 12, 1);
    // Column 4 is half way from the start (3) to the end (5); column 15
    // mirrors to column 4.
    const auto cells = gradient_cells(s, r, {3, 0}, {5, 0}, whole_canvas_area(s));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (GradientCell{4, 0, 0, 2}));
    EXPECT_EQ(cells[1], (GradientCell{15, 0, 1, 4}));

    // A cell on the far side that only the unmirrored region holds keeps
    // its own place in the gradient.
    r.by_copy[1].reset();
    r.by_copy[0] = rect_region(15, 0, 1, 1);
    r.bounds = *r.by_copy[0];
    EXPECT_EQ(gradient_cells(s, r, {3, 0}, {5, 0}, whole_canvas_area(s)),
              (std::vector<GradientCell>{{15, 0, 0, 3}}));
}

}  // namespace
}  // namespace quillmere::core
