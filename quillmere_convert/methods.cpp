/*
 * Ranks the glyph and colour pairs that could stand for one cell, by the method that
 * rank_cell_by_method reads from the stage key. Shape and Blocks leave the scoring to
 * rank_candidates, Shape after narrowing the candidates if a limit asks for it. Density and Edges
 * score here: they offer entries to a ranked list and turn it into the cell's ranking at the end.
 * Those two draw on the palette's darkest colour and give an empty ranking without one. Edges
 * reads a prepared edge map and leaves the cell as it is, while the others first set the cell's
 * dither offset.
 */
#include "quillmere_convert/methods.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "quillmere_core/numbers.hpp"
#include "quillmere_convert/lanes.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/pick.hpp"
#include "quillmere_convert/preselect.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

float texture_weight(const StageKey& key) { return static_cast<float>(std::min<std::uint8_t>(key.texture, 100)) / 100.0f; }

// In place: a cell moved in and out again would be moved three times.
void with_dither(CellPixels& cell, const PaletteTable& palette, const StageKey& key, CellPlace place) {
    set_dither_offset(cell, palette.levels, key.dither, place.column, place.row);
}

// A cell filled with one colour: it has no atlas index, and foreground and background are the
// same.
ScoredEntry uniform(std::uint16_t colour, float score) {
    return {std::nullopt, RankedCandidate{0, 0, score, colour, colour}};
}

// The entry carries the atlas index, the candidate the font's glyph id. The two are different
// numbers and must not be swapped.
ScoredEntry glyph_entry(const GlyphAtlas& atlas, std::uint64_t index, float score, std::uint16_t fg,
                        std::uint16_t bg) {
    return {index, RankedCandidate{1, atlas.entries[index].glyph, score, fg, bg}};
}

// The first of the colours near the cell that is not the darkest colour's RGB.
std::optional<std::uint16_t> ink_colour(const std::vector<std::uint16_t>& near, const PaletteTable& palette,
                                        std::uint16_t darkest) {
    for (std::uint16_t c : near) {
        if (c >= palette.colours.size()) text::fail();
        // Compared by colour value and not by index, since a palette can hold the same RGB twice
        // and ink in a copy of the background would not show.
        if (!(palette.colours[c] == palette.colours[darkest])) return c;
    }
    return std::nullopt;
}

// The positions of the ramp to score: the target first, then alternately
// one below and one above, at most 8.
std::vector<std::uint64_t> ramp_positions(std::uint64_t target, std::uint64_t last) {
    // Target 2 with last 5 gives 2, 1, 3, 0, 4, 5: once one side runs out, the other goes on
    // alone.
    std::vector<std::uint64_t> positions{target};
    for (std::uint64_t d = 1; positions.size() < max_ranked_entries; ++d) {
        const bool below = target >= d;
        const bool above = target + d <= last;
        if (!below && !above) break;
        if (below) positions.push_back(target - d);
        // The size is tested again because the position below may just have taken the last place.
        if (above && positions.size() < max_ranked_entries) positions.push_back(target + d);
    }
    return positions;
}

// What rank_edges needs from the edge values: strongest is held against the threshold, squares
// goes into every score, and weighted divided by sum is the mean colour at the edges.
struct CellEdgeSums {
    float strongest = 0.0f;
    float squares = 0.0f;
    float sum = 0.0f;
    Oklab weighted{0.0f, 0.0f, 0.0f};  // the pixels weighed by their edge values
};

// Every sum of a cell's edge values in one walk, each in pixel order as on
// its own, so that their chains of additions overlap; kept apart from the
// ranking so that the sums stay in registers. Those of the edge colour go
// unused in a weak cell.
[[gnu::noinline]] CellEdgeSums cell_edge_sums(const float* e, const Oklab* pixels, std::uint64_t area) {
    float strongest = 0.0f;
    float squares = 0.0f;
    float sum = 0.0f;
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    for (std::uint64_t j = 0; j < area; ++j) {
        const float v = e[j];
        // Starting from 0, strongest stays 0 in a cell without edges, as do the sums.
        if (v > strongest) strongest = v;
        squares += v * v;
        sum += v;
        L += v * pixels[j].L;
        a += v * pixels[j].a;
        b += v * pixels[j].b;
    }
    return {strongest, squares, sum, {L, a, b}};
}

// Glyphs whose edge sums are worked out side by side: two groups of eight,
// so that the two groups' sums overlap in time.
constexpr std::size_t kEdgeBatch = 2 * lanes::width;

// The edge values under the ink of each of the first n glyphs of the batch,
// one a lane, each summed in pixel order as walking its bits would: a pixel
// without ink adds +0, which leaves a sum that started at +0 as it is.
QUILLMERE_LANE_CLONES void edge_sums(const GlyphAtlas& atlas, const std::array<std::uint64_t, kEdgeBatch>& batch,
                                     std::size_t n, const std::vector<float>& e,
                                     std::array<float, kEdgeBatch>& out) {
    using namespace lanes;
    const std::size_t area = e.size();
    const std::size_t words = atlas.words_per_glyph;
    // Ink past the cell's pixels is a broken atlas.
    for (std::size_t l = 0; l < n; ++l) {
        const auto bits = glyph_bits(atlas, batch[l]);
        for (std::size_t w = 0; w < words; ++w) {
            const std::size_t first = 64 * w;
            // Marks the bits of this word that lie past the cell. With 200 pixels, word 3 starts
            // at 192, so its bits from 8 up must be clear. Full words are a case of their own
            // because shifting a 64-bit value by 64 is undefined.
            const std::uint64_t outside = first >= area ? ~std::uint64_t{0}
                                          : area - first >= 64 ? 0
                                                               : ~std::uint64_t{0} << (area - first);
            if ((bits[w] & outside) != 0) text::fail();
        }
    }
    Floats sum0 = splat(0.0f);
    Floats sum1 = splat(0.0f);
    for (std::size_t w = 0; w < words && 64 * w < area; ++w) {
        alignas(32) std::uint32_t low[kEdgeBatch], high[kEdgeBatch];
        for (std::size_t l = 0; l < kEdgeBatch; ++l) {
            // Lanes from n on get empty words, so their sums stay 0 and the indices left in the
            // batch from an earlier round are not looked up.
            const std::uint64_t word = l < n ? glyph_bits(atlas, batch[l])[w] : 0;
            low[l] = static_cast<std::uint32_t>(word);
            high[l] = static_cast<std::uint32_t>(word >> 32);
        }
        for (std::size_t half = 0; half < 2; ++half) {
            const std::uint32_t* lanes_bits = half == 0 ? low : high;
            Words v0, v1;
            std::memcpy(&v0, lanes_bits, sizeof v0);
            std::memcpy(&v1, lanes_bits + width, sizeof v1);
            const std::size_t first = 64 * w + 32 * half;
            // Testing first against the area keeps the unsigned difference from wrapping. With 200
            // pixels the low half of word 3 gives 8 steps, and the high half, starting at 224,
            // gives none.
            const std::size_t end = first >= area ? 0 : std::min<std::size_t>(32, area - first);
            for (std::size_t j = 0; j < end; ++j) {
                const Ints value = splat_int(std::bit_cast<std::int32_t>(e[first + j]));
                const auto up = static_cast<unsigned>(31 - j);
                // Turns bit j of every lane into a mask: the left shift moves it to the sign bit,
                // and the signed right shift by 31 spreads it over the lane. The AND then keeps
                // the edge value where there is ink and gives +0 elsewhere. For j = 5 the left
                // shift is 26.
                sum0 += reinterpret_cast<Floats>(value & (reinterpret_cast<Ints>(v0 << up) >> 31));
                sum1 += reinterpret_cast<Floats>(value & (reinterpret_cast<Ints>(v1 << up) >> 31));
            }
        }
    }
    store(out.data(), sum0);
    store(out.data() + width, sum1);
}

}  // namespace

MethodRanking rank_shape(CellPixels& cell, const CandidateSet& set, const StageKey& key, const PaletteTable& palette,
                         const GlyphAtlas& atlas, CellPlace place, PreselectRoom* room) {
    // Set before anything else, so that the preselection and the ranking both work on the cell
    // with its offset.
    with_dither(cell, palette, key, place);
    const std::uint64_t n = set.candidates.size();
    const std::optional<std::uint64_t> k = key.candidate_limit;
    // A limit that would drop nothing is treated as none, and the preselection is skipped.
    if (!k || *k >= n) {
        return {rank_candidates(cell, atlas, set.candidates, set.favourites, palette, key.texture), false};
    }
    // A limit of 0 leaves the favourites as the only glyphs handed to the ranking.
    if (*k == 0) return {rank_candidates(cell, atlas, {}, set.favourites, palette, key.texture), false};
    PreselectRoom own;
    PreselectRoom& r = room ? *room : own;
    // The set's inks are used only if there is one for each candidate; otherwise they are worked
    // out here for this cell. inks and own are declared at function level so that they last until
    // the ranking below is done.
    const bool own_inks = set.inks.size() != n;
    const std::vector<float> inks = own_inks ? candidate_inks(atlas, set.candidates) : std::vector<float>{};
    const std::span<const std::uint64_t> best =
        preselect_set(cell, set.candidates, own_inks ? std::span(inks) : std::span(set.inks), *k, palette, atlas,
                      texture_weight(key), r, set.bits);
    return {rank_candidates(cell, atlas, best, set.favourites, palette, key.texture), false};
}

// Reads the candidates, in the order of the set, as a ramp from dark to light. Step 0 is the
// darkest colour alone, step s is candidate s - 1, and a last step may fill the cell. The cell's
// lightness picks a step, and the steps around it are scored by how far their ink is from that
// step's ink.
MethodRanking rank_density(CellPixels& cell, const CandidateSet& set, const StageKey& key,
                           const PaletteTable& palette, const GlyphAtlas& atlas, CellPlace place) {
    with_dither(cell, palette, key, place);
    if (!palette.darkest) return {};
    const std::uint16_t dk = *palette.darkest;
    const Oklab q = cell_target(cell);
    const std::vector<std::uint16_t> near = nearest_colours(palette.points, q, 4, std::nullopt);
    // Empty if all the near colours have the darkest colour's RGB.
    const std::optional<std::uint16_t> ec = ink_colour(near, palette, dk);

    const std::uint64_t area = std::uint64_t{atlas.width} * atlas.height;
    const auto a = static_cast<float>(area);
    const std::uint64_t n = set.candidates.size();
    std::uint64_t max_ink = 0;
    for (std::uint64_t i : set.candidates) max_ink = std::max<std::uint64_t>(max_ink, atlas.entries[i].ink);
    // Past the last glyph one more step: the cell filled with the ink colour.
    const std::uint64_t steps = max_ink < area ? n + 1 : n;

    const float dark = palette.points[dk].L;
    float c = 0.0f;
    // Where the cell lies between the darkest colour and lightness 1. A darkest colour of
    // lightness 1 leaves no span to divide by, and c stays 0.
    if (1.0f - dark > 0.0f) c = std::clamp((q.L - dark) / (1.0f - dark), 0.0f, 1.0f);
    // Rounds to the nearest step: lightness 0.6 over a darkest 0.2 gives c = 0.5, and with 10
    // steps 5.5 is floored to step 5, candidate 4. The cast and the min keep p from passing steps.
    const std::uint64_t p =
        std::min(core::saturating_cast<std::uint64_t>(std::floor(c * static_cast<float>(steps) + 0.5f)), steps);
    // The ink wanted, in pixels: none at step 0, the chosen glyph's for steps 1 to n, the whole
    // cell beyond them.
    std::uint64_t target = 0;
    if (p >= 1 && p <= n) target = atlas.entries[set.candidates[p - 1]].ink;
    if (p >= 1 && p > n) target = area;
    const auto t = static_cast<float>(target);

    std::vector<ScoredEntry> list = new_ranked_list();
    // Without an ink colour that differs from the background no glyph would show, so step 0 is the
    // only one scored.
    const std::vector<std::uint64_t> positions = ec ? ramp_positions(p, steps) : std::vector<std::uint64_t>{0};
    for (std::uint64_t s : positions) {
        if (s == 0) {
            insert_ranked(list, uniform(dk, t / a));
        } else if (s <= n) {
            const std::uint64_t i = set.candidates[s - 1];
            const float ink = static_cast<float>(atlas.entries[i].ink);
            // The score is the gap in ink as a share of the cell: 40 pixels against a target of 32
            // in a cell of 128 give 0.0625. The two fills follow the same rule with ink 0 and ink
            // a.
            insert_ranked(list, glyph_entry(atlas, i, std::fabs(ink - t) / a, *ec, dk));
        } else {
            insert_ranked(list, uniform(*ec, std::fabs(a - t) / a));
        }
    }
    return {into_cell_ranking(list, near.front()), false};
}

// Scores each glyph by how well its ink covers the cell's edge values. The flag returned beside
// the ranking is true for a weak cell, one whose strongest edge value is below the threshold; such
// a cell gets the darkest colour alone.
MethodRanking rank_edges(const CellPixels& cell, const CandidateSet& set, const StageKey& key,
                         const PaletteTable& palette, const GlyphAtlas& atlas, const EdgeMap* edges, CellPlace place) {
    if (!edges) engine_failure("the edge map is made before Edges ranks");
    const std::uint32_t width = atlas.width;
    const std::uint32_t height = atlas.height;
    const std::uint64_t area = std::uint64_t{width} * height;
    // cell_edge_sums reads area pixels through a bare pointer, so the length has to be checked
    // before the call.
    if (cell.pixels.size() < area) text::fail();  // a cell has the atlas's pixels
    // The cell's edge values, in room kept from cell to cell.
    thread_local std::vector<float> e;
    e.clear();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t first =
            ((std::uint64_t{place.row} * height + y) * place.columns + place.column) * std::uint64_t{width};
        if (first + width > edges->values.size()) text::fail();
        e.insert(e.end(), edges->values.begin() + static_cast<std::ptrdiff_t>(first),
                 edges->values.begin() + static_cast<std::ptrdiff_t>(first + width));
    }
    const CellEdgeSums walked = cell_edge_sums(e.data(), cell.pixels.data(), area);
    const float strongest = walked.strongest;
    const float s2 = walked.squares;
    const float e_sum = walked.sum;
    const Oklab weighted = walked.weighted;
    // At a threshold of 0 no cell is weak, not even one without edges. Its e_sum is then 0, which
    // is why the edge colour falls back to the cell's mean.
    const float threshold = static_cast<float>(std::min<std::uint8_t>(key.edge_threshold, 100)) / 100.0f;
    const bool weak = strongest < threshold;
    if (!palette.darkest) return {{}, weak};
    const std::uint16_t dk = *palette.darkest;
    const auto a = static_cast<float>(area);

    std::vector<ScoredEntry> list = new_ranked_list();
    // The mean squared difference to a bitmap without ink. It goes in before the early returns, so
    // every ranking from here on has this entry.
    insert_ranked(list, uniform(dk, s2 / a));
    if (weak) return {into_cell_ranking(list, dk), true};

    // The colour of the cell where its edges are.
    const Oklab edge_colour =
        e_sum > 0.0f ? Oklab{weighted.L / e_sum, weighted.a / e_sum, weighted.b / e_sum} : cell.mean;
    const std::vector<std::uint16_t> near = nearest_colours(palette.points, edge_colour, 4, std::nullopt);
    const std::optional<std::uint16_t> ec = ink_colour(near, palette, dk);
    // No near colour stands out from the background, so the dark fill is the only entry, although
    // the cell is not weak.
    if (!ec) return {into_cell_ranking(list, dk), false};

    // The drawable candidates a batch at a time, in their order.
    std::array<std::uint64_t, kEdgeBatch> batch{};
    std::array<float, kEdgeBatch> sums{};
    std::size_t in_batch = 0;
    // Scores the glyphs gathered so far and empties the batch. It works on the variables around it
    // by reference, so in_batch has to be right when it is called.
    auto flush = [&] {
        edge_sums(atlas, batch, in_batch, e, sums);
        for (std::size_t l = 0; l < in_batch; ++l) {
            const std::uint64_t i = batch[l];
            // A bitmap bit is 0 or 1, so the sum of (e - bit)^2 is s2 - 2 * sums + ink. Edge
            // values 1, 0.5, 0, 0 under ink on the first two pixels give 1.25 - 3 + 2 = 0.25, and
            // over 4 pixels a score of 0.0625. The max removes a slightly negative result of
            // rounding.
            const auto ink = static_cast<float>(atlas.entries[i].ink);
            // The mean squared difference between the edge values and the bitmap.
            const float score = std::max(0.0f, (s2 - 2.0f * sums[l] + ink) / a);
            insert_ranked(list, glyph_entry(atlas, i, score, *ec, dk));
        }
        in_batch = 0;
    };
    for (std::uint64_t i : set.candidates) {
        const std::uint64_t ink = atlas.entries[i].ink;
        // A blank glyph would look like the dark fill already in the list, and a full one would be
        // a plain fill of the ink colour.
        if (ink == 0 || ink == area) continue;
        batch[in_batch++] = i;
        // Emptying the batch as soon as it is full keeps the next write inside the array.
        if (in_batch == batch.size()) flush();
    }
    // The rest, fewer than a full batch, is still waiting after the loop.
    if (in_batch > 0) flush();
    return {into_cell_ranking(list, dk), false};
}

// Favourites without the block flag are left out here, while the candidates go to the ranking just
// as the set holds them. The filtered list keeps the order of the favourites.
MethodRanking rank_blocks(CellPixels& cell, const CandidateSet& set, const StageKey& key, const PaletteTable& palette,
                          const GlyphAtlas& atlas, CellPlace place) {
    with_dither(cell, palette, key, place);
    std::vector<std::uint64_t> favourites;
    for (std::uint64_t i : set.favourites) {
        if (atlas.block[i] != 0) favourites.push_back(i);
    }
    return {rank_candidates(cell, atlas, set.candidates, favourites, palette, key.texture), false};
}

MethodRanking rank_cell_by_method(CellPixels& cell, const CandidateSet& set, const StageKey& key,
                                  const PaletteTable& palette, const GlyphAtlas& atlas, const EdgeMap* edges,
                                  std::uint32_t column, std::uint32_t row, std::uint32_t columns, PreselectRoom* room) {
    const CellPlace place{column, row, columns};
    // A method number that matches no case is ranked as Shape. Only Edges uses the edge map and
    // only Shape the room, so either may be null for the other methods.
    switch (static_cast<ConvertMethod>(key.method)) {
        case ConvertMethod::Density:
            return rank_density(cell, set, key, palette, atlas, place);
        case ConvertMethod::Edges:
            return rank_edges(cell, set, key, palette, atlas, edges, place);
        case ConvertMethod::Blocks:
            return rank_blocks(cell, set, key, palette, atlas, place);
        case ConvertMethod::Shape:
        default:
            return rank_shape(cell, set, key, palette, atlas, place, room);
    }
}

}  // namespace quillmere::convert
