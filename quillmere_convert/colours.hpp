#pragma once
// Colour tables of the conversion (the drawing palette, or colours chosen from
// the picture) with their OKLab points and lightness levels, the searches over
// them, and the ordered dither between lightness levels.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "quillmere_core/colour.hpp"

namespace quillmere::convert {

using core::LinearRgb;
using core::Oklab;
using core::Rgb;

// A key whose unsigned order is the IEEE-754 total order of the floats:
// -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
constexpr std::uint32_t total_order_key(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Shared read-only; colour indices are 16-bit, so at most 65,536 colours.
struct PaletteTable {
    std::vector<Rgb> colours;
    std::vector<Oklab> points;
    std::vector<float> levels;  // distinct L values, ascending
    std::uint64_t fingerprint = 0;
    std::optional<std::uint16_t> darkest;
};
using SharedPalette = std::shared_ptr<const PaletteTable>;

inline constexpr std::size_t max_palette_colours = 65'536;

PaletteTable build_palette_table(std::vector<Rgb> colours);

// The k points nearest the query, nearest first; ties keep the lower index.
std::vector<std::uint16_t> nearest_colours(std::span<const Oklab> points, Oklab query, std::size_t k,
                                           std::optional<std::uint16_t> excluded);
// A query of nearest_colours_many: the k nearest points (k at most
// max_nearest_many) go to `into`, nearest first, ties keeping the lower
// index; `found` says how many.
inline constexpr std::size_t max_nearest_many = 16;
struct NearestQuery {
    Oklab point;
    std::uint16_t* into = nullptr;
    std::size_t k = 0;
    std::size_t found = 0;
};
// nearest_colours of up to four queries, none excluded, in one walk over the
// points and with nothing allocated.
void nearest_colours_many(std::span<const Oklab> points, std::span<NearestQuery> queries);
// The colour itself, then its n - 1 nearest others; empty for an unknown
// colour or n = 0.
std::vector<std::uint16_t> nearby_colours(const PaletteTable& table, std::uint16_t colour,
                                          std::size_t n);

struct AtLevel {
    std::size_t index = 0;
    friend bool operator==(const AtLevel&, const AtLevel&) = default;
};
struct BetweenLevels {
    std::size_t below = 0;
    std::size_t above = 0;
    friend bool operator==(const BetweenLevels&, const BetweenLevels&) = default;
};
struct OneSide {
    std::size_t index = 0;
    friend bool operator==(const OneSide&, const OneSide&) = default;
};
struct NoLevels {
    friend bool operator==(const NoLevels&, const NoLevels&) = default;
};
using LevelMatch = std::variant<AtLevel, BetweenLevels, OneSide, NoLevels>;

// Where a lightness falls among ascending levels, with a tolerance of 0.0001.
LevelMatch find_level(std::span<const float> levels, float value);

struct CellPixels;  // quillmere_convert/rank.hpp

// Sets the cell's dither offset from the Bayer matrix at its column and row,
// and empties the parts that depend on it.
void set_dither_offset(CellPixels& cell, std::span<const float> levels, std::uint8_t dither, std::uint32_t column,
                       std::uint32_t row);
// The offset alone, for a cell whose mean lightness is v.
float dither_offset_value(std::span<const float> levels, float v, std::uint8_t dither,
                          std::uint32_t column, std::uint32_t row);

}  // namespace quillmere::convert
