#pragma once
// A small drawing in a 2 x 3 font and pictures written as text, one letter
// per pixel, for the render tests.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "quillmere_core/tests/layer_fixtures.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::render::fixtures {

using core::Cell;
using core::CellGlyph;

// R, G, B, W in this order; any other index lies past the end.
inline core::Palette test_palette() { return {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}; }

inline constexpr core::ColorId red = 0;
inline constexpr core::ColorId green = 1;
inline constexpr core::ColorId blue = 2;
inline constexpr core::ColorId white = 3;
inline constexpr core::ColorId past_palette = 9;

// Glyph 1 ("A") and 2 ("B"), 2 x 3 pixels.
inline core::FontHandle test_font() {
    core::FontHandle font = *core::new_font(2, 3);
    EXPECT_TRUE(core::insert_font_glyph(font, 1, U'A', {1, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(core::insert_font_glyph(font, 2, U'B', {0, 1, 0, 0, 1, 0}));
    return font;
}

// 4 x 2 cells: glyphs on and without backgrounds, an empty cell, a bare
// background, a glyph the font lacks, colours past the palette.
inline std::vector<Cell> test_cells() {
    return {
        Cell(CellGlyph{1, red}, blue),  Cell(CellGlyph{2, green}, std::nullopt),
        Cell(),                         Cell(CellGlyph{2, white}, past_palette),
        Cell(std::nullopt, white),      Cell(CellGlyph{99, red}, green),
        Cell(CellGlyph{1, past_palette}, blue), Cell(),
    };
}

inline core::Grid test_grid() { return core::grid_from_cells(4, 2, test_cells()); }

// The test cells as the one layer of a one-frame drawing.
inline core::Document test_document(bool square) {
    core::Document d = core::fixtures::layered_document(4, 2, test_font(), {{}});
    d.palette = test_palette();
    d.cell_shape = square ? core::cell_shape_square : core::cell_shape_native;
    const std::vector<Cell> cells = test_cells();
    for (std::int32_t i = 0; i < 8; ++i) core::fixtures::put(d, 0, 0, i % 4, i / 4, cells[std::size_t(i)]);
    return d;
}

// The test grid at scale 1: native boxes 2 x 3, square boxes 3 x 3 with
// the extra column on the right.
inline const std::vector<std::string> native_art = {
    "RB.G...W",
    "BR......",
    "RRG...W.",
    "WWGGBB..",
    "WWGGBB..",
    "WWGGBB..",
};
inline const std::vector<std::string> square_art = {
    "RBB.G.....W.",
    "BRB.........",
    "RRBG.....W..",
    "WWWGGGBBB...",
    "WWWGGGBBB...",
    "WWWGGGBBB...",
};

// Each letter of the picture: R, G, B, W for the opaque palette colours,
// "." for transparent black, "?" for anything else.
inline std::vector<std::string> art_of(const Picture& picture) {
    EXPECT_EQ(picture.pixels.size(), std::size_t{picture.width} * picture.height * 4);
    std::vector<std::string> rows(picture.height, std::string(picture.width, '?'));
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.pixels[(std::size_t{y} * picture.width + x) * 4];
            const auto is = [p](int r, int g, int b, int a) { return p[0] == r && p[1] == g && p[2] == b && p[3] == a; };
            char& c = rows[y][x];
            if (is(0, 0, 0, 0)) c = '.';
            else if (is(255, 0, 0, 255)) c = 'R';
            else if (is(0, 255, 0, 255)) c = 'G';
            else if (is(0, 0, 255, 255)) c = 'B';
            else if (is(255, 255, 255, 255)) c = 'W';
        }
    }
    return rows;
}

// Every letter repeated scale times across and every row scale times down.
inline std::vector<std::string> enlarged(const std::vector<std::string>& art, std::uint32_t scale) {
    std::vector<std::string> out;
    for (const std::string& row : art) {
        std::string wide;
        for (char c : row) wide.append(scale, c);
        for (std::uint32_t k = 0; k < scale; ++k) out.push_back(wide);
    }
    return out;
}

inline std::array<std::uint8_t, 4> pixel_at(const Picture& picture, std::uint32_t x, std::uint32_t y) {
    std::array<std::uint8_t, 4> p{};
    std::memcpy(p.data(), &picture.pixels[(std::size_t{y} * picture.width + x) * 4], 4);
    return p;
}

}  // namespace quillmere::render::fixtures
