#pragma once
// Which part of a view's picture may have changed since it was last drawn:
// nothing, a rectangle of cells, a mask of 32 x 32-cell tiles, or all of it.
// Fixed in size, so merging never allocates.
#include <array>
#include <cstdint>
#include <variant>

namespace quillmere::core {

// Tiles are 32 x 32 cells; the mask covers the largest canvas, 1024 x 1024.
inline constexpr std::uint32_t damage_tile_side = 32;
inline constexpr std::uint32_t damage_tile_rows = 32;
// Bounding boxes of up to this many cells stay rectangles when merged.
inline constexpr std::uint64_t damage_rect_cell_limit = 1024;

// Bit c of word r: the tile of columns 32c..32c+31 and rows 32r..32r+31.
using TileMask = std::array<std::uint32_t, damage_tile_rows>;

struct Damage {
    struct None {
        friend constexpr bool operator==(const None&, const None&) = default;
    };
    // Cells x..x+width-1 by y..y+height-1; an empty rectangle still has a place.
    struct Rect {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        friend constexpr bool operator==(const Rect&, const Rect&) = default;
    };
    struct Tiles {
        TileMask mask{};
        friend constexpr bool operator==(const Tiles&, const Tiles&) = default;
    };
    struct Everything {
        friend constexpr bool operator==(const Everything&, const Everything&) = default;
    };

    std::variant<None, Rect, Tiles, Everything> value;

    constexpr Damage() = default;
    constexpr Damage(None v) : value(v) {}        // NOLINT: implicit by design
    constexpr Damage(Rect v) : value(v) {}        // NOLINT
    constexpr Damage(Tiles v) : value(v) {}       // NOLINT
    constexpr Damage(Everything v) : value(v) {}  // NOLINT

    template <class Kind>
    constexpr bool is() const {
        return std::holds_alternative<Kind>(value);
    }
    friend constexpr bool operator==(const Damage&, const Damage&) = default;
};

// Damage covering both.
Damage merge_damage(Damage a, Damage b);

// Sets the bit of every tile that the rectangle touches; cells at or beyond
// 1024 have no tile.
void add_rect_to_tiles(TileMask& mask, const Damage::Rect& rect);

}  // namespace quillmere::core
