/*
 * Turns a source frame into a grid of linear-light colours and coverage weights, in paid steps
 * that can stop and resume. run_sample_task builds a Sampling through start_sampling, where
 * axis_weights lists the source pixels under each column and row with their overlaps. Each call
 * then pays for a run of samples, has take_run fill them in, over a pool if there is one, and
 * moves position on. Overlaps are integers whose products add up to the source's area for a
 * covered sample, so full opacity is 255 times that area. Once the last sample is paid for, the
 * finished SampleGrid replaces the Sampling in the frame's state.
 */
#include "quillmere_convert/sample.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

// Both source sides are 32-bit, so the area alone can come near 2^64, and the opacity sums reach
// 255 times the area.
__extension__ typedef unsigned __int128 u128;

struct Taken {
    core::LinearRgb colour;
    float weight = 0;
};

constexpr std::size_t kGrain = 2048;

using core::saturating_add;
using core::saturating_mul;

// Gathers all that pricing and filling look up later, so that later steps need neither the frame
// nor the placement again. Both axes get one span for each sample position even when the frame
// cannot be read, which keeps indexing by column and row valid.
Sampling start_sampling(Engine& engine, const SourceFrame& frame) {
    Sampling s;
    s.pixels = frame.pixels;
    s.byte_length = frame.pixels ? frame.pixels->size() : 0;
    s.source_width = frame.width;
    s.source_height = frame.height;
    s.source_area = static_cast<std::uint64_t>(frame.width) * frame.height;
    s.sw = sample_columns(engine);
    s.sh = sample_rows(engine);
    const Placement& p = engine.placement;
    // A frame without pixels, or shorter than its size says, reads as empty.
    const bool usable = s.source_area > 0 && s.byte_length / 4 >= s.source_area;
    if (usable) {
        s.x = axis_weights(p.x, p.width, frame.width, s.sw);
        s.y = axis_weights(p.y, p.height, frame.height, s.sh);
        s.row_stride = static_cast<std::uint64_t>(frame.width) * 4;
    } else {
        // An extent of 0 puts every position outside the placement: all spans are empty, every
        // sample comes out transparent and the pixel bytes, which may be null, are not read.
        s.x = axis_weights(p.x, 0, frame.width, s.sw);
        s.y = axis_weights(p.y, 0, frame.height, s.sh);
        s.row_stride = 0;
    }
    const std::uint64_t total = s.sw * s.sh;
    GridLists& spare = engine.spare;
    // Lists made ahead are taken only when both already hold exactly one entry per sample;
    // run_sample_task then has nothing to resize. Otherwise the lists start empty with room
    // reserved, and grow there as samples are filled.
    if (spare.colours.size() == total && spare.sample_weights.size() == total) {
        s.result.colours = std::move(spare.colours);
        s.result.weights = std::move(spare.sample_weights);
        s.pages = spare.pages;
    } else {
        reserve_large(s.result.colours, total, engine.pool.get());
        reserve_large(s.result.weights.edit(), total, engine.pool.get());
    }
    s.result.cols = engine.columns;
    s.result.rows = engine.rows;
    s.result.cell_width = engine.atlas.width;
    s.result.cell_height = engine.atlas.height;
    // A sample's pairs are its column's weight count times its row's, so the sum over the whole
    // grid is the product of the two totals.
    s.pixel_pairs = saturating_mul(s.x.weights.size(), s.y.weights.size());
    s.covered_before.assign(s.sw + 1, 0);
    s.weights_before.assign(s.sw + 1, 0);
    s.single_source.assign(s.sw, none_single);
    // Running totals, so that columns x0 .. x1 - 1 hold total[x1] - total[x0]. Columns with 0, 1
    // and 2 weights give covered_before 0, 0, 1, 2 and weights_before 0, 0, 1, 3.
    for (std::uint64_t c = 0; c < s.sw; ++c) {
        const std::uint64_t length = s.x.spans[c].end - s.x.spans[c].first;
        s.covered_before[c + 1] = s.covered_before[c] + (length != 0 ? 1 : 0);
        s.weights_before[c + 1] = s.weights_before[c] + length;
        if (length == 1) s.single_source[c] = s.x.weights[s.x.spans[c].first].source;
    }
    return s;
}

std::uint64_t sample_pairs(const Sampling& s, std::uint64_t i) {
    const AxisWeights::Span& xs = s.x.spans[i % s.sw];
    const AxisWeights::Span& ys = s.y.spans[i / s.sw];
    return saturating_mul(xs.end - xs.first, ys.end - ys.first);
}

// A sample over nothing costs a flat 10, one over 2 pairs 150 + 19 x 2 = 188. The constants in
// run_price must match these, as pay_pieces is given both prices for the same samples.
std::uint64_t sample_cost(std::uint64_t pairs) {
    return pairs == 0 ? 10 : saturating_add(std::uint64_t{150}, saturating_mul(19, pairs));
}

// The exact charges and pixel pairs of samples a .. b - 1, row by row.
struct RunPrice {
    WorkSum cost = 0;
    WorkSum pairs = 0;
};

// Takes each row's share in one step from the running totals. With ly = 2 and columns of 0, 1 and
// 2 weights there are 6 pairs, and the cost is 10 + 2 x 150 + 19 x 6 = 424, the same as
// sample_cost's 10 + 188 + 226.
RunPrice run_price(const Sampling& s, std::uint64_t a, std::uint64_t b) {
    RunPrice price;
    while (a < b) {
        const std::uint64_t y = a / s.sw;
        const std::uint64_t x0 = a % s.sw;
        // Cut at the row's end, since ly holds for one row only: with 10 columns, samples 7 .. 24
        // go as 7 .. 9, 10 .. 19 and 20 .. 24.
        const std::uint64_t x1 = std::min(s.sw, x0 + (b - a));
        const std::uint64_t n = x1 - x0;
        const std::uint64_t ly = s.y.spans[y].end - s.y.spans[y].first;
        if (ly == 0) {
            price.cost += WorkSum{10} * n;
        } else {
            const std::uint64_t covered = s.covered_before[x1] - s.covered_before[x0];
            const WorkSum pairs = WorkSum{ly} * (s.weights_before[x1] - s.weights_before[x0]);
            price.cost += WorkSum{10} * (n - covered) + WorkSum{150} * covered + 19 * pairs;
            price.pairs += pairs;
        }
        a += n;
    }
    return price;
}

// The opacity of a sample over one pixel, by the pixel's alpha: such a
// sample overlaps its pixel by the source's length on each axis, so its
// weight is the source's area for every one of them, and the division
// below is made once for each alpha rather than once a sample.
struct OnePixelOpacity {
    std::uint64_t weight = 0;
    std::array<float, 256> by_alpha{};
};

float opacity_of(u128 opacity, double full) {
    return static_cast<float>(std::min(1.0, static_cast<double>(opacity) / full));
}

// Uses opacity_of with the same full as take_sample, so an entry is the very float the pixel loop
// would give; alpha 128 gives 128 / 255, about 0.502. With an area of 0 the entries mean nothing,
// but then no span holds a weight and take_run does not look at them.
OnePixelOpacity one_pixel_opacity(const Sampling& s) {
    OnePixelOpacity o;
    o.weight = s.source_area;
    const double full = static_cast<double>(static_cast<u128>(255) * s.source_area);
    for (unsigned a = 0; a < 256; ++a) o.by_alpha[a] = opacity_of(static_cast<u128>(a) * o.weight, full);
    return o;
}

// The alpha-weighted mean in linear light of the pixels under one sample.
Taken take_sample(const Sampling& s, const AxisWeights::Span& xs, const AxisWeights::Span& ys,
                  const std::array<float, 256>& lin) {
    const std::uint8_t* bytes = s.pixels ? s.pixels->data() : nullptr;
    const double full = static_cast<double>(static_cast<u128>(255) * s.source_area);
    double sum_r = 0;
    double sum_g = 0;
    double sum_b = 0;
    double weight_sum = 0;
    // Kept as an exact integer beside the double sums, so that it is zero exactly when no pixel
    // with any alpha was met.
    u128 opacity = 0;
    for (std::uint64_t yi = ys.first; yi < ys.end; ++yi) {
        const AxisWeights::Weight& wy = s.y.weights[yi];
        for (std::uint64_t xi = xs.first; xi < xs.end; ++xi) {
            const AxisWeights::Weight& wx = s.x.weights[xi];
            const std::uint8_t* px = bytes + wy.source * s.row_stride + static_cast<std::uint64_t>(wx.source) * 4;
            const std::uint8_t alpha = px[3];
            if (alpha == 0) continue;
            // Each overlap is at most the source's length on its axis, so the product is at most
            // width x height and fits 64 bits.
            const std::uint64_t w = wx.weight * wy.weight;
            const u128 aw_exact = static_cast<u128>(alpha) * w;
            const double aw = static_cast<double>(aw_exact);
            sum_r += aw * static_cast<double>(lin[px[0]]);
            sum_g += aw * static_cast<double>(lin[px[1]]);
            sum_b += aw * static_cast<double>(lin[px[2]]);
            weight_sum += aw;
            opacity += aw_exact;
        }
    }
    // Empty spans end here too; going on would divide 0 by 0.
    if (opacity == 0) return {{0.0f, 0.0f, 0.0f}, 0.0f};
    // Colour is divided by the alpha-weighted sum but opacity by the full area: a sample half over
    // opaque red and half over clear pixels is pure red at 0.5, not a darkened red.
    return {{static_cast<float>(sum_r / weight_sum), static_cast<float>(sum_g / weight_sum),
             static_cast<float>(sum_b / weight_sum)},
            opacity_of(opacity, full)};
}

// Samples first .. end - 1 into the result, row by row: where a row and a
// column each come from one source pixel, straight from that pixel.
void take_run(Sampling& s, const OnePixelOpacity& one, std::uint64_t first, std::uint64_t end) {
    const auto& lin = core::srgb_to_linear_table().linear;
    const std::uint8_t* bytes = s.pixels ? s.pixels->data() : nullptr;
    core::LinearRgb* colours = s.result.colours.data();
    float* weights = s.result.weights.edit().data();
    if (s.pages) {
        s.pages->colours.ready(colours + first, colours + end);
        s.pages->sample_weights.ready(weights + first, weights + end);
    }
    std::uint64_t i = first;
    while (i < end) {
        const std::uint64_t y = i / s.sw;
        const std::uint64_t x0 = i % s.sw;
        const std::uint64_t x1 = std::min(s.sw, x0 + (end - i));
        const AxisWeights::Span& ys = s.y.spans[y];
        // Rows over several source rows need the full filter. Rows over none come this way as
        // well, and take_sample gives them zeros.
        if (ys.end - ys.first != 1) {
            for (std::uint64_t x = x0; x < x1; ++x, ++i) {
                const Taken taken = take_sample(s, s.x.spans[x], ys, lin);
                colours[i] = taken.colour;
                weights[i] = taken.weight;
            }
            continue;
        }
        // The row's overlap is not needed: the mean of a single pixel cancels it, and by_alpha
        // already has it in the area.
        const std::uint8_t* row = bytes + s.y.weights[ys.first].source * s.row_stride;
        const std::uint32_t* single = s.single_source.data();
        for (std::uint64_t x = x0; x < x1; ++x, ++i) {
            const std::uint32_t q = single[x];
            if (q == none_single) {
                const Taken taken = take_sample(s, s.x.spans[x], ys, lin);
                colours[i] = taken.colour;
                weights[i] = taken.weight;
                continue;
            }
            // One pixel: its weighted mean is its own linear value to the bit
            // (aw x lin / aw in doubles is within 2^-52 of lin, which rounds
            // back to the float lin), and its opacity is the one of its alpha.
            const std::uint8_t* px = row + std::uint64_t{q} * 4;
            const std::uint8_t alpha = px[3];
            if (alpha == 0) {
                colours[i] = {0.0f, 0.0f, 0.0f};
                weights[i] = 0.0f;
                continue;
            }
            colours[i] = {lin[px[0]], lin[px[1]], lin[px[2]]};
            weights[i] = one.by_alpha[alpha];
        }
    }
}

}  // namespace

core::UnfilledList<float>& SampleWeights::edit() {
    if (!values_) values_ = core::Shared(core::UnfilledList<float>{});
    return values_.make_private();
}

// Both axes are put on a scale of E x N units, where a position is N units long and a source pixel
// E, so overlaps are whole numbers and those of a covered position add up to N. With E = 2 and N =
// 3, position 0 gets 2 of pixel 0 and 1 of pixel 1, and position 1 gets 1 of pixel 1 and 2 of
// pixel 2.
AxisWeights axis_weights(std::int32_t offset, std::uint32_t extent, std::uint32_t source_length,
                         std::uint64_t count) {
    AxisWeights axis;
    axis.spans.reserve(count);
    const std::uint64_t E = extent;
    const std::uint64_t N = source_length;
    // The sign is extended before the value turns unsigned: offset -5 makes position 0 give t = 5,
    // cropping the first five, while offset 3 makes it give 2^64 - 3, which fails t < E.
    const auto start = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
    for (std::uint64_t p = 0; p < count; ++p) {
        const std::uint64_t t = p - start;  // wraps: positions before the offset are outside
        const std::uint64_t first = axis.weights.size();
        if (N > 0 && t < E) {
            const std::uint64_t lo = t * N;
            const std::uint64_t hi = lo + N;
            // E is above 0 here because t < E. The loop starts at the pixel holding lo and stops
            // before hi, so each overlap is above 0 and g stays below N.
            for (std::uint64_t g = lo / E; g * E < hi; ++g) {
                const std::uint64_t overlap = std::min((g + 1) * E, hi) - std::max(g * E, lo);
                axis.weights.push_back({overlap, static_cast<std::uint32_t>(g)});
            }
        }
        axis.spans.push_back({first, axis.weights.size()});
    }
    return axis;
}

// Returns false while samples remain unpaid and is then called again with the state kept in the
// frame; true means the grid is ready.
bool run_sample_task(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    FrameState& state = engine.frames[frame];
    if (!std::holds_alternative<Sampling>(state.sampling)) {
        const std::uint64_t sw = sample_columns(engine);
        const std::uint64_t sh = sample_rows(engine);
        // Charged before anything is changed, so a refusal leaves all frames as they were.
        if (!budget.charge(saturating_add(10 + saturating_mul(10, sw), saturating_mul(10, sh)))) return false;
        // Sample-level data is held for one frame at a time; starting this one drops that of the
        // others.
        for (std::size_t other = 0; other < engine.frames.size(); ++other) {
            if (other == frame) continue;
            FrameState& o = engine.frames[other];
            o.sampling = std::monostate{};
            o.adjusted = std::monostate{};
            o.edges = std::monostate{};
        }
        state.sampling = start_sampling(engine, state.source);
        if (!std::holds_alternative<Sampling>(state.sampling)) engine_failure("the sampling was just started");
    }
    Sampling& s = std::get<Sampling>(state.sampling);
    const std::uint64_t total = s.sw * s.sh;
    const std::uint64_t first = s.position;
    const std::uint64_t end = pay_pieces(
        budget, first, total, s.sw, [&](std::uint64_t a, std::uint64_t b) { return run_price(s, a, b).cost; },
        [&](std::uint64_t i) { return sample_cost(sample_pairs(s, i)); });
    const WorkSum pairs = run_price(s, first, end).pairs;
    // Compared by subtraction, so that the running total stops at the maximum instead of wrapping.
    s.pairs_done = pairs > std::numeric_limits<std::uint64_t>::max() - s.pairs_done
                       ? std::numeric_limits<std::uint64_t>::max()
                       : s.pairs_done + static_cast<std::uint64_t>(pairs);
    // Straight into the result, and with a pool well ahead of what is paid
    // for, so that the threads meet once for many steps.
    const std::uint64_t more = pieces_ahead(engine.pool.get(), total, samples_ahead_per_thread);
    fill_ahead(s.worked_out, end, total, more, [&](std::uint64_t from, std::uint64_t to) {
        // The lists grow before the threads start, as growing may move them while take_run writes
        // through plain pointers.
        if (s.result.colours.size() < to) {
            s.result.colours.resize(to);
            s.result.weights.resize(to);
        }
        // Unshared here, before the threads write them.
        s.result.weights.edit();
        s.worked_out = to;
        const OnePixelOpacity one = one_pixel_opacity(s);
        core::parallel_for(engine.pool.get(), to - from, kGrain, [&](std::size_t a, std::size_t b) {
            take_run(s, one, from + a, from + b);
        });
    });
    // Only paid samples count as progress; worked_out may already be further on, and later calls
    // then pay without computing.
    s.position = end;
    if (end < total) return false;
    s.pages.reset();
    // s lives inside state.sampling, so the result is moved out first: the assignment below
    // destroys s, and s must not be used after it.
    SampleGrid done = std::move(s.result);
    state.sampling = std::move(done);
    return true;
}

}  // namespace quillmere::convert
