/*
 * Joins two descriptions of changed cells into one that covers both. Nothing gives way to the
 * other side and everything wins over it; two rectangles become their bounding box while that is
 * small, and other pairs end as a tile mask. Masks only gain bits, so a merge may cover too much
 * but does not lose a tile.
 */
#include "quillmere_core/damage.hpp"

#include <algorithm>

#include "quillmere_core/numbers.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t mask_side_cells = damage_tile_side * damage_tile_rows;

// Saturating, so a rectangle near the 32-bit limit keeps a large right edge instead of wrapping to
// a small one.
std::uint32_t right_of(const Damage::Rect& r) { return saturating_add(r.x, r.width); }
std::uint32_t bottom_of(const Damage::Rect& r) { return saturating_add(r.y, r.height); }

Damage merge_rects(const Damage::Rect& a, const Damage::Rect& b) {
    const std::uint32_t left = std::min(a.x, b.x);
    const std::uint32_t top = std::min(a.y, b.y);
    const std::uint32_t width = std::max(right_of(a), right_of(b)) - left;
    const std::uint32_t height = std::max(bottom_of(a), bottom_of(b)) - top;
    // Two 10 x 10 rectangles at x 0 and x 20 span 30 x 10 = 300 cells and stay a rectangle; with
    // the second at x 200 the box has 2100 cells and becomes tiles. The product is taken in 64
    // bits so it cannot wrap below the limit.
    if (std::uint64_t{width} * height <= damage_rect_cell_limit) {
        return Damage::Rect{left, top, width, height};
    }
    // Two far-apart strokes mark their own tiles, not the tiles between them.
    Damage::Tiles tiles;
    add_rect_to_tiles(tiles.mask, a);
    add_rect_to_tiles(tiles.mask, b);
    return tiles;
}

}  // namespace

Damage merge_damage(Damage a, Damage b) {
    if (a.is<Damage::None>()) return b;
    if (b.is<Damage::None>()) return a;
    if (a.is<Damage::Everything>() || b.is<Damage::Everything>()) return Damage::Everything{};
    const auto* a_rect = std::get_if<Damage::Rect>(&a.value);
    const auto* b_rect = std::get_if<Damage::Rect>(&b.value);
    if (a_rect && b_rect) return merge_rects(*a_rect, *b_rect);
    if (a_rect || b_rect) {
        Damage::Tiles tiles = std::get<Damage::Tiles>(a_rect ? b.value : a.value);
        add_rect_to_tiles(tiles.mask, a_rect ? *a_rect : *b_rect);
        return tiles;
    }
    Damage::Tiles tiles = std::get<Damage::Tiles>(a.value);
    const TileMask& other = std::get<Damage::Tiles>(b.value).mask;
    for (std::size_t r = 0; r < tiles.mask.size(); ++r) tiles.mask[r] |= other[r];
    return tiles;
}

void add_rect_to_tiles(TileMask& mask, const Damage::Rect& rect) {
    if (rect.width == 0 || rect.height == 0) return;
    const std::uint32_t right = std::min(right_of(rect), mask_side_cells);
    const std::uint32_t bottom = std::min(bottom_of(rect), mask_side_cells);
    const std::uint32_t c0 = rect.x / damage_tile_side;
    const std::uint32_t c1 = (right + damage_tile_side - 1) / damage_tile_side;
    const std::uint32_t r0 = rect.y / damage_tile_side;
    const std::uint32_t r1 = (bottom + damage_tile_side - 1) / damage_tile_side;
    // Catches rectangles that start past the mask, and keeps the shift below from being by 32
    // bits, which is undefined.
    if (c0 >= c1 || r0 >= r1) return;
    // Cells 40 to 99 give c0 = 1 and c1 = 4: three low bits, 0b111, moved up by one to 0b1110.
    const std::uint32_t columns = (~std::uint32_t{0} >> (32 - (c1 - c0))) << c0;
    for (std::uint32_t r = r0; r < r1; ++r) mask[r] |= columns;
}

}  // namespace quillmere::core
