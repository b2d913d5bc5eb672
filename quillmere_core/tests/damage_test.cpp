/*
 * Checks how two damage values become one and how a rectangle is turned into a mask of touched
 * tiles. A tile is 32 by 32 cells, and the mask has 32 words of 32 bits, which covers a canvas of
 * 1024 by 1024. Both tests run tables of cases built with the tiles helper, and describe turns a
 * wrong result into readable text. The merge cases end in a rectangle while the joint box is small
 * and in tiles once it is too large, so they rest on the tile rules checked in the second test.
 */
#include "quillmere_core/damage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::core {
namespace {

using Rect = Damage::Rect;

// A mask with the given (column, row) tiles set.
Damage::Tiles tiles(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> set) {
    Damage::Tiles t;
    for (auto [c, r] : set) t.mask[r] |= std::uint32_t{1} << c;
    return t;
}

// Rows without a set bit are left out, so tile (5, 5) alone reads "Tiles [5]=32". The final get
// relies on the other three kinds having returned already.
std::string describe(const Damage& d) {
    if (d.is<Damage::None>()) return "None";
    if (d.is<Damage::Everything>()) return "Everything";
    if (const auto* r = std::get_if<Rect>(&d.value)) {
        return "Rect(" + std::to_string(r->x) + ", " + std::to_string(r->y) + ", " +
               std::to_string(r->width) + ", " + std::to_string(r->height) + ")";
    }
    std::string out = "Tiles";
    const auto& mask = std::get<Damage::Tiles>(d.value).mask;
    for (std::size_t r = 0; r < mask.size(); ++r) {
        if (mask[r] != 0) out += " [" + std::to_string(r) + "]=" + std::to_string(mask[r]);
    }
    return out;
}

TEST(MergeDamage, RulesInOrder) {
    constexpr std::uint32_t max = 4'294'967'295u;
    struct Case {
        const char* name;
        Damage a, b, expected;
    };
    // The limit is 1024 cells in the joint box: 32 * 32 stays a rectangle, 25 * 41 = 1025 turns
    // into tiles. Rectangles far apart mark just their own tiles, not those between. Right edges
    // stop at the largest number, so max - 1 plus 10 ends at max, and the box from max - 3 is 3
    // wide.
    const Case cases[] = {
        {"none gives the other", Damage::None{}, Rect{3, 4, 5, 6}, Rect{3, 4, 5, 6}},
        {"none on the right", tiles({{1, 1}}), Damage::None{}, tiles({{1, 1}})},
        {"none and none", Damage::None{}, Damage::None{}, Damage::None{}},
        {"everything wins", Rect{0, 0, 1, 1}, Damage::Everything{}, Damage::Everything{}},
        {"everything over tiles", Damage::Everything{}, tiles({{0, 0}}), Damage::Everything{}},
        {"box of 1024 cells stays a rectangle", Rect{0, 0, 32, 32}, Rect{0, 32, 32, 0},
         Rect{0, 0, 32, 32}},
        {"box of 1025 cells becomes tiles", Rect{0, 0, 25, 41}, Rect{0, 0, 1, 41},
         tiles({{0, 0}, {0, 1}})},
        {"far apart: their own tiles only", Rect{0, 0, 1, 1}, Rect{40, 40, 1, 1},
         tiles({{0, 0}, {1, 1}})},
        {"an empty rectangle pulls the box", Rect{0, 0, 0, 0}, Rect{10, 10, 2, 2},
         Rect{0, 0, 12, 12}},
        {"an empty rectangle sets no tile", Rect{100, 100, 0, 5}, Rect{0, 0, 40, 40},
         tiles({{0, 0}, {1, 0}, {0, 1}, {1, 1}})},
        {"edges saturate", Rect{max - 1, 0, 10, 1}, Rect{max - 3, 0, 1, 1}, Rect{max - 3, 0, 3, 1}},
        {"rectangle into tiles", Rect{64, 0, 1, 33}, tiles({{5, 5}}),
         tiles({{5, 5}, {2, 0}, {2, 1}})},
        {"tiles into rectangle", tiles({{5, 5}}), Rect{64, 0, 1, 1}, tiles({{5, 5}, {2, 0}})},
        {"tiles or tiles", tiles({{1, 2}, {3, 4}}), tiles({{3, 4}, {31, 31}}),
         tiles({{1, 2}, {3, 4}, {31, 31}})},
    };
    for (const Case& c : cases) {
        const Damage merged = merge_damage(c.a, c.b);
        EXPECT_EQ(merged, c.expected) << c.name << ": got " << describe(merged);
    }
}

TEST(AddRectToTiles, SetsTheTouchedTilesWithinTheLargestCanvas) {
    struct Case {
        const char* name;
        Rect rect;
        Damage::Tiles expected;
    };
    // Dividing by 32 gives the tile: cell (33, 65) lies in column 1, row 2. A width of 33 from 32
    // reaches cell 64 and so column 2, and 1000 to 2000 is cut at the canvas, leaving column 31.
    const Case cases[] = {
        {"one cell", {33, 65, 1, 1}, tiles({{1, 2}})},
        {"exactly one tile", {32, 32, 32, 32}, tiles({{1, 1}})},
        {"one cell over the tile edge", {32, 32, 33, 1}, tiles({{1, 1}, {2, 1}})},
        {"zero width", {0, 0, 0, 10}, tiles({})},
        {"zero height", {0, 0, 10, 0}, tiles({})},
        {"starts at 1024", {1024, 0, 5, 5}, tiles({})},
        {"starts below 1024", {0, 2000, 5, 5}, tiles({})},
        {"1000 to 2000", {1000, 0, 1000, 1}, tiles({{31, 0}})},
        {"saturating width", {4'294'967'000u, 0, 4'294'967'000u, 1}, tiles({})},
        {"saturating from the canvas",
         {990, 990, 4'294'967'295u, 4'294'967'295u},
         tiles({{30, 30}, {31, 30}, {30, 31}, {31, 31}})},
    };
    for (const Case& c : cases) {
        Damage::Tiles got;
        add_rect_to_tiles(got.mask, c.rect);
        EXPECT_EQ(Damage(got), Damage(c.expected)) << c.name << ": got " << describe(got);
    }
    // The full canvas is the edge case for building a row mask, since all 32 bits are needed and
    // shifting a 32-bit word by 32 is undefined.
    Damage::Tiles whole;
    add_rect_to_tiles(whole.mask, {0, 0, 1024, 1024});
    for (std::uint32_t word : whole.mask) EXPECT_EQ(word, 0xFFFF'FFFFu);
}

}  // namespace
}  // namespace quillmere::core
