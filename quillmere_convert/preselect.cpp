#include "quillmere_convert/preselect.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "quillmere_convert/pick.hpp"

namespace quillmere::convert {
namespace {

struct Scored {
    float score = 0;
    std::uint64_t index = 0;
};

bool before(const Scored& a, const Scored& b) {
    const std::uint32_t ka = total_order_key(a.score);
    const std::uint32_t kb = total_order_key(b.score);
    if (ka != kb) return ka < kb;
    return a.index < b.index;
}

Oklab minus(const Oklab& u, const Oklab& v) { return {u.L - v.L, u.a - v.a, u.b - v.b}; }
float dot(const Oklab& u, const Oklab& v) { return (u.L * v.L + u.a * v.a) + u.b * v.b; }

struct ColourPair {
    Oklab p1;
    Oklab p2;
};

std::optional<ColourPair> usable_pair(const PaletteTable& palette, std::uint16_t i, std::uint16_t j) {
    const Oklab p1 = palette.points[i];
    const Oklab p2 = palette.points[j];
    const Oklab d = minus(p2, p1);
    if (!(dot(d, d) > 0.0f)) return std::nullopt;
    return ColourPair{p1, p2};
}

// The colours the cell's ink lies between: the nearest colours of the two
// split groups, else the two nearest colours of the cell.
std::optional<ColourPair> colour_pair(const CellColourLists& lists, const PaletteTable& palette) {
    if (lists.around_first && lists.around_second && !lists.around_first->empty() &&
        !lists.around_second->empty()) {
        if (auto pair = usable_pair(palette, lists.around_first->front(), lists.around_second->front())) return pair;
    }
    if (lists.around_mean.size() >= 2) return usable_pair(palette, lists.around_mean[0], lists.around_mean[1]);
    return std::nullopt;
}

// Keeps the k best of the buffer, in any order, and gives the k-th best.
Scored cut_to_best(std::vector<Scored>& buffer, std::uint64_t k) {
    const auto kth = buffer.begin() + static_cast<std::ptrdiff_t>(k - 1);
    std::nth_element(buffer.begin(), kth, buffer.end(), before);
    buffer.resize(k);
    return buffer.back();
}

}  // namespace

std::vector<std::uint64_t> preselect(CellPixels& cell, std::span<const std::uint64_t> candidates, std::uint64_t k,
                                     const PaletteTable& palette, const GlyphAtlas& atlas, float x) {
    if (k == 0) return {};
    const CellColourLists lists = colour_lists_for(cell, palette);
    const std::vector<std::uint64_t>& membership = cell_split(cell).membership;
    const Oklab q = cell_target(cell);
    const std::uint64_t area = std::uint64_t{atlas.width} * atlas.height;
    const auto a = static_cast<float>(area);

    float t = 0.0f;
    if (const auto pair = colour_pair(lists, palette)) {
        const Oklab d = minus(pair->p2, pair->p1);
        t = std::clamp(dot(minus(q, pair->p1), d) / dot(d, d), 0.0f, 1.0f);
    }
    const float ta = t * a;
    const float ua = (1.0f - t) * a;
    const std::size_t words = std::min<std::size_t>(atlas.words_per_glyph, membership.size());

    std::vector<Scored> buffer;
    buffer.reserve(2 * k);
    std::optional<Scored> threshold;
    for (std::uint64_t i : candidates) {
        const std::uint64_t ink = atlas.entries[i].ink;
        if (ink == 0 || ink == area) continue;
        const auto bits = glyph_bits(atlas, i);
        std::uint64_t hd = 0;
        for (std::size_t w = 0; w < words; ++w) hd += static_cast<std::uint64_t>(std::popcount(bits[w] ^ membership[w]));
        // A glyph matches the split or its inverse equally well.
        const std::uint64_t m = std::min(hd, area - hd);
        const auto fink = static_cast<float>(ink);
        const float balance = std::min(std::fabs(fink - ta), std::fabs(fink - ua));
        const Scored s{balance * x + static_cast<float>(m) * (1.0f - x), i};
        if (threshold && !before(s, *threshold)) continue;
        buffer.push_back(s);
        if (buffer.size() == 2 * k) threshold = cut_to_best(buffer, k);
    }
    std::sort(buffer.begin(), buffer.end(), before);
    std::vector<std::uint64_t> kept;
    kept.reserve(std::min<std::uint64_t>(k, buffer.size()));
    for (std::size_t j = 0; j < buffer.size() && j < k; ++j) kept.push_back(buffer[j].index);
    return kept;
}

}  // namespace quillmere::convert
