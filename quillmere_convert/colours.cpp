#include "quillmere_convert/colours.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "quillmere_convert/rank.hpp"
#include "quillmere_core/numbers.hpp"

namespace quillmere::convert {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr float kLevelTolerance = 0.0001f;

float squared_distance(const Oklab& q, const Oklab& p) {
    const float dl = q.L - p.L;
    const float da = q.a - p.a;
    const float db = q.b - p.b;
    return (dl * dl + da * da) + db * db;
}

}  // namespace

PaletteTable build_palette_table(std::vector<Rgb> colours) {
    PaletteTable table;
    table.points.reserve(colours.size());
    std::uint64_t h = kFnvOffset;
    for (const Rgb& c : colours) {
        table.points.push_back(core::oklab_from_rgb(c));
        for (std::uint8_t byte : {c.red, c.green, c.blue}) h = (h ^ byte) * kFnvPrime;
    }
    table.fingerprint = (h ^ static_cast<std::uint64_t>(colours.size())) * kFnvPrime;

    for (std::size_t i = 0; i < table.points.size(); ++i) {
        if (!table.darkest ||
            total_order_key(table.points[i].L) < total_order_key(table.points[*table.darkest].L)) {
            table.darkest = static_cast<std::uint16_t>(i);
        }
    }

    std::vector<float> sorted;
    sorted.reserve(table.points.size());
    for (const Oklab& p : table.points) sorted.push_back(p.L);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    for (float v : sorted) {
        if (table.levels.empty() || !(table.levels.back() == v)) table.levels.push_back(v);
    }
    table.colours = std::move(colours);
    return table;
}

std::vector<std::uint16_t> nearest_colours(std::span<const Oklab> points, Oklab query, std::size_t k,
                                           std::optional<std::uint16_t> excluded) {
    struct Near {
        std::uint32_t key;
        std::uint16_t index;
    };
    // The ranking asks for a few colours per cell: their list stays on the
    // stack.
    std::array<Near, 17> small;
    std::vector<Near> large(k >= small.size() ? std::min(k, points.size()) + 1 : 0);
    Near* list = large.empty() ? small.data() : large.data();
    std::size_t size = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (excluded && *excluded == i) continue;
        const std::uint32_t key = total_order_key(squared_distance(query, points[i]));
        const bool full = size >= k;
        if (full && (k == 0 || key >= list[size - 1].key)) continue;
        Near* at = std::upper_bound(list, list + size, key, [](std::uint32_t d, const Near& n) { return d < n.key; });
        std::copy_backward(at, list + size, list + size + 1);
        *at = Near{key, static_cast<std::uint16_t>(i)};
        if (!full) ++size;
    }
    std::vector<std::uint16_t> indices(size);
    for (std::size_t j = 0; j < size; ++j) indices[j] = list[j].index;
    return indices;
}

std::vector<std::uint16_t> nearby_colours(const PaletteTable& table, std::uint16_t colour, std::size_t n) {
    if (colour >= table.points.size() || n == 0) return {};
    std::vector<std::uint16_t> result{colour};
    const auto others = nearest_colours(table.points, table.points[colour], n - 1, colour);
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

LevelMatch find_level(std::span<const float> levels, float value) {
    const std::size_t n = levels.size();
    const auto first = levels.begin();
    const auto A = static_cast<std::size_t>(std::upper_bound(first, levels.end(), value) - first);
    const auto B = static_cast<std::size_t>(std::lower_bound(first, levels.end(), value) - first);
    const auto C = static_cast<std::size_t>(
        std::lower_bound(first, levels.end(), value - kLevelTolerance) - first);
    if (C < n && levels[C] <= value + kLevelTolerance) return AtLevel{C};
    if (A > 0) {
        if (B < n) return BetweenLevels{A - 1, B};
        return OneSide{A - 1};
    }
    if (B < n) return OneSide{B};
    return NoLevels{};
}

float dither_offset_value(std::span<const float> levels, float v, std::uint8_t dither,
                          std::uint32_t column, std::uint32_t row) {
    if (dither == 0) return 0.0f;
    const LevelMatch m = find_level(levels, v);
    std::optional<float> gap;
    if (const auto* between = std::get_if<BetweenLevels>(&m)) {
        gap = levels[between->above] - levels[between->below];
    } else if (std::holds_alternative<AtLevel>(m) || std::holds_alternative<OneSide>(m)) {
        const std::size_t i =
            std::holds_alternative<AtLevel>(m) ? std::get<AtLevel>(m).index : std::get<OneSide>(m).index;
        if (i == 0) {
            if (levels.size() >= 2) gap = levels[1] - levels[0];
        } else {
            gap = levels[i] - levels[i - 1];
            if (i + 1 < levels.size()) gap = std::min(*gap, levels[i + 1] - levels[i]);
        }
    }
    if (!gap || !(*gap > 0.0f)) return 0.0f;
    const float t = static_cast<float>(core::ordered_dither[row % 4][column % 4]);
    const float strength = static_cast<float>(std::min<std::uint8_t>(dither, 100)) / 100.0f;
    float offset = ((t + 0.5f) * 0.0625f - 0.5f) * (strength * *gap);
    if (const auto* between = std::get_if<BetweenLevels>(&m)) {
        offset = std::max(offset, levels[between->below] - v);
        offset = std::min(offset, levels[between->above] - v);
    }
    return offset;
}

CellPixels dither_offset(CellPixels cell, std::span<const float> levels, std::uint8_t dither,
                         std::uint32_t column, std::uint32_t row) {
    cell.dither_offset = dither_offset_value(levels, cell.mean.L, dither, column, row);
    cell.split.reset();
    cell.nearby.reset();
    return cell;
}

}  // namespace quillmere::convert
