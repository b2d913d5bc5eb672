#include "quillmere_convert/adjust.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/lanes.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {

// The pass ahead in pieces that any thread may claim: the first pass, then
// the edge values, which read its neighbours. The task runs them over the
// pool behind the colour stage's work; whoever takes the pass before it has
// ended brings the caller's thread and the whole pool to what is left.
struct AheadPieces {
    struct Phase {
        std::uint64_t count = 0;
        std::atomic<std::uint64_t> next{0};
        std::atomic<std::uint64_t> done{0};
    };
    std::array<Phase, 2> phases;
    std::atomic<bool> ready{false};  // the lists are made: pieces may run
    std::atomic<bool> failed{false};
    std::atomic<bool> dropped{false};  // nobody takes the pass: its pieces left go unrun
    std::atomic<bool> uncovered{false};  // a weight of 0 seen
    std::function<void(std::size_t, std::uint64_t)> piece;
};

namespace {

float clamp_unit(float v) { return std::min(1.0f, std::max(0.0f, v)); }

const StageKey& key_of(const Engine& engine) {
    if (!engine.key) engine_failure("a task comes from a plan");
    return *engine.key;
}

constexpr std::uint64_t kPriceBlock = 4096;
constexpr std::size_t kGrain = 2048;
constexpr std::uint64_t kEdgePiece = 16384;
constexpr std::size_t kCoverGrain = 65536;

// Pays for the samples of a pass from `first` on, each costing `covered`
// when its weight is not 0 and 10 otherwise; gives the end of those paid.
// With every weight known to be above 0 a run is priced by its length
// alone, without reading the weights again.
std::uint64_t pay_samples(WorkBudget& budget, const SampleWeights& weights, std::uint64_t first,
                          std::uint64_t covered, bool all_covered) {
    auto cost = [&](std::uint64_t i) { return all_covered || weights[i] != 0.0f ? covered : std::uint64_t{10}; };
    auto sum = [&](std::uint64_t a, std::uint64_t b) {
        std::uint64_t n = b - a;
        if (!all_covered) {
            n = 0;
            for (std::uint64_t i = a; i < b; ++i) n += weights[i] != 0.0f ? 1 : 0;
        }
        return WorkSum{covered} * n + WorkSum{10} * (b - a - n);
    };
    return pay_pieces(budget, first, weights.size(), kPriceBlock, sum, cost);
}

// Whether no weight is 0, read over the pool.
bool covered_everywhere(const SampleWeights& weights, core::WorkerPool* pool) {
    std::atomic<bool> uncovered{false};
    const float* w = weights.data();
    core::parallel_for(pool, weights.size(), kCoverGrain, [&](std::size_t from, std::size_t to) {
        std::uint64_t zeros = 0;
        for (std::size_t i = from; i < to; ++i) zeros += w[i] == 0.0f ? 1 : 0;
        if (zeros != 0) uncovered.store(true, std::memory_order_relaxed);
    });
    return !uncovered.load(std::memory_order_relaxed);
}

// The first pass's values of samples from .. to - 1, into out's samples,
// which hold them.
void first_pass_values(std::span<const core::LinearRgb> colours, std::span<const float> weights,
                       const AdjustParams& p, std::uint64_t from, std::uint64_t to, AdjustedGrid& out) {
    const std::span<core::Oklab> labs = std::span(out.samples).subspan(from, to - from);
    core::oklab_from_linear_many(colours.subspan(from, to - from), labs);
    // Neutral bytes leave the lightness as it is: no call per sample then.
    const bool lighten = p.sharpen == 0 && (p.brightness != 0 || p.contrast != 0 || p.gamma != 10);
    for (std::uint64_t i = from; i < to; ++i) {
        core::Oklab& lab = labs[i - from];
        if (!(weights[i] > 0.0f)) {
            lab = {0.0f, 0.0f, 0.0f};
        } else if (lighten) {
            lab.L = adjust_lightness(lab.L, 0.0f, p, false);
        }
    }
}

// The first pass worked out ahead for this frame and these bytes, once its
// task has ended; none when there is none or it was made for other ones.
std::optional<AdjustAhead> take_adjust_ahead(Engine& engine, std::uint64_t frame, const AdjustBytes& bytes,
                                             std::uint64_t total) {
    const AdjustAhead* under_way = engine.adjust_ahead.pass();
    if (!under_way) return std::nullopt;
    // Only a pass that will be used is worth the whole pool.
    const bool fits = under_way->frame == frame && under_way->bytes == bytes;
    std::optional<AdjustAhead> taken = engine.adjust_ahead.take(fits ? engine.pool.get() : nullptr);
    if (!taken) return std::nullopt;
    const AdjustAhead& ahead = *taken;
    if (!fits || ahead.grid->samples.size() != total) return std::nullopt;
    return taken;
}

// The first pass: OKLab of every covered sample, its lightness adjusted
// here unless sharpening needs the unadjusted neighbours first.
bool first_pass(Adjusting& a, const SampleGrid& grid, core::WorkerPool* pool, WorkBudget& budget) {
    const AdjustParams& p = a.params;
    const std::uint64_t total = a.sw * a.sh;
    const std::uint64_t first = a.position;
    // A weight is either above 0 or exactly 0.
    const std::uint64_t end = pay_samples(budget, grid.weights, first, p.sharpen == 0 ? 230 + p.light_charge : 230,
                                          a.result.all_covered);
    // Straight into the result, and with a pool well ahead of what is paid
    // for, so that the threads meet once for many steps.
    fill_ahead(a.worked_out, end, total, pieces_ahead(pool, total, samples_ahead_per_thread),
               [&](std::uint64_t from, std::uint64_t to) {
        if (a.result.samples.size() < to) a.result.samples.resize(to);
        a.worked_out = to;
        const std::span<const float> weights(grid.weights.data(), grid.weights.size());
        core::parallel_for(pool, to - from, kGrain, [&](std::size_t lo, std::size_t hi) {
            first_pass_values(grid.colours, weights, p, from + lo, from + hi, a.result);
        });
    });
    a.position = end;
    return end == total;
}

// The second pass sharpens in place: each sample from the unchanged
// lightness of its 3 x 3 neighbourhood. The row above the next sample comes
// from the previous row buffer, its own row from the current one, the rows
// below from the samples, which this pass has not reached yet; the buffers
// are left as they would be after sharpening one sample at a time.
bool second_pass(Adjusting& a, core::WorkerPool* pool, WorkBudget& budget) {
    const AdjustParams& p = a.params;
    const std::uint64_t sw = a.sw;
    const std::uint64_t sh = a.sh;
    const std::uint64_t total = sw * sh;
    core::UnfilledList<core::Oklab>& samples = a.result.samples;
    const SampleWeights& weights = a.result.weights;
    const std::uint64_t first = a.second_pass;
    const std::uint64_t end = pay_samples(budget, weights, first, 90 + p.light_charge, a.result.all_covered);
    if (end > first) {
        const std::uint64_t y_first = first / sw;
        const std::uint64_t y_last = (end - 1) / sw;
        const std::uint64_t top = y_first == 0 ? 0 : y_first - 1;
        const std::uint64_t bottom = std::min(y_last + 1, sh - 1);
        // The unchanged lightness of rows top .. bottom.
        std::vector<float> rows((bottom - top + 1) * sw);
        for (std::uint64_t y = top; y <= bottom; ++y) {
            float* row = &rows[(y - top) * sw];
            const bool started = first % sw != 0;  // the first row's buffers are filled already
            if (y < y_first || (y == y_first && started)) {
                const std::vector<float>& buffer =
                    y == y_first ? a.current_row : (started ? a.previous_row : a.current_row);
                if (buffer.size() != sw) text::fail();  // the rows the pass has read are buffered
                std::copy(buffer.begin(), buffer.end(), row);
            } else {
                for (std::uint64_t c = 0; c < sw; ++c) row[c] = samples[y * sw + c].L;
            }
        }
        auto lightness = [&](std::uint64_t r, std::uint64_t c) { return rows[(r - top) * sw + c]; };
        std::vector<float> sharpened(end - first);
        core::parallel_for(pool, end - first, kGrain, [&](std::size_t from, std::size_t to) {
            for (std::uint64_t i = first + from; i < first + to; ++i) {
                if (weights[i] == 0.0f) continue;
                const std::uint64_t x = i % sw;
                const std::uint64_t y = i / sw;
                const std::uint64_t rs[3] = {y == 0 ? 0 : y - 1, y, std::min(y + 1, sh - 1)};
                const std::uint64_t cs[3] = {x == 0 ? 0 : x - 1, x, std::min(x + 1, sw - 1)};
                float weighted = 0.0f;
                float weight_sum = 0.0f;
                for (std::uint64_t r : rs) {
                    for (std::uint64_t c : cs) {
                        const float wn = weights[r * sw + c];
                        weighted += wn * lightness(r, c);
                        weight_sum += wn;
                    }
                }
                sharpened[i - first] = adjust_lightness(lightness(y, x), weighted / weight_sum, p, true);
            }
        });
        for (std::uint64_t i = first; i < end; ++i) {
            if (weights[i] != 0.0f) samples[i].L = sharpened[i - first];
        }
        const float* last = &rows[(y_last - top) * sw];
        a.current_row.assign(last, last + sw);
        if (y_last == 0) {
            a.previous_row = a.current_row;
        } else {
            const float* above = &rows[(y_last - 1 - top) * sw];
            a.previous_row.assign(above, above + sw);
        }
        a.second_pass = end;
    }
    return end == total;
}

// One row of the adjusted lightness and weights for the columns first - 1
// .. end, the two ends held at the grid's sides, so that a sample's left and
// right neighbours sit beside it.
struct EdgeRow {
    std::uint64_t row = ~std::uint64_t{0};
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::vector<float> L;
    std::vector<float> w;
};

void fill_edge_row(EdgeRow& r, const AdjustedGrid& grid, std::uint64_t sw, std::uint64_t row, std::uint64_t first,
                   std::uint64_t end) {
    r.row = row;
    r.first = first;
    r.end = end;
    const std::uint64_t n = end - first + 2;
    if (r.L.size() < n) {
        r.L.resize(n);
        r.w.resize(n);
    }
    const core::Oklab* samples = grid.samples.data() + row * sw;
    const float* weights = grid.weights.data() + row * sw;
    for (std::uint64_t k = 1; k + 1 < n; ++k) {
        r.L[k] = samples[first + k - 1].L;
        r.w[k] = weights[first + k - 1];
    }
    const std::uint64_t left = first == 0 ? 0 : first - 1;
    const std::uint64_t right = std::min(end, sw - 1);
    r.L[0] = samples[left].L;
    r.w[0] = weights[left];
    r.L[n - 1] = samples[right].L;
    r.w[n - 1] = weights[right];
}

// The Sobel value of one sample from its three rows at k (k - 1 and k + 1
// its neighbours); a neighbour without weight counts as the sample itself.
[[gnu::always_inline]] inline float edge_at(const float* uL, const float* uw, const float* mL, const float* mw,
                                            const float* dL, const float* dw, std::uint64_t k) {
    const float c = mL[k];
    auto at = [c](const float* L, const float* w, std::uint64_t j) { return w[j] != 0.0f ? L[j] : c; };
    const float tl = at(uL, uw, k - 1), t = at(uL, uw, k), tr = at(uL, uw, k + 1);
    const float l = at(mL, mw, k - 1), r = at(mL, mw, k + 1);
    const float bl = at(dL, dw, k - 1), b = at(dL, dw, k), br = at(dL, dw, k + 1);
    const float gx = (tr + 2.0f * r + br) - (tl + 2.0f * l + bl);
    const float gy = (bl + 2.0f * b + br) - (tl + 2.0f * t + tr);
    const float v = std::min(1.0f, std::sqrt(gx * gx + gy * gy) * 0.125f * 4.0f);
    return mw[k] != 0.0f ? v : 0.0f;
}

// The edge values of n samples of a row from the rows above, at and below
// it, eight at a time with the steps of edge_at lane by lane.
QUILLMERE_LANE_CLONES void edge_run(const EdgeRow& up, const EdgeRow& mid, const EdgeRow& down, std::uint64_t n,
                                    float* out) {
    using namespace lanes;
    const float *uL = up.L.data(), *uw = up.w.data();
    const float *mL = mid.L.data(), *mw = mid.w.data();
    const float *dL = down.L.data(), *dw = down.w.data();
    const Floats zero = splat(0.0f);
    const Floats two = splat(2.0f);
    std::uint64_t x = 0;
    for (; x + width <= n; x += width) {
        const std::uint64_t k = x + 1;
        const Floats c = load(mL + k);
        // Inlined even unoptimised: a wide vector returned from a call
        // outside the AVX2 clone would pass by another convention.
        auto at = [&](const float* L, const float* w, std::uint64_t j) __attribute__((always_inline)) {
            return pick(load(w + j) != zero, load(L + j), c);
        };
        const Floats tl = at(uL, uw, k - 1), t = at(uL, uw, k), tr = at(uL, uw, k + 1);
        const Floats l = at(mL, mw, k - 1), r = at(mL, mw, k + 1);
        const Floats bl = at(dL, dw, k - 1), b = at(dL, dw, k), br = at(dL, dw, k + 1);
        const Floats gx = (tr + two * r + br) - (tl + two * l + bl);
        const Floats gy = (bl + two * b + br) - (tl + two * t + tr);
        const Floats s = gx * gx + gy * gy;
        Floats v;
        for (std::size_t i = 0; i < width; ++i) v[i] = __builtin_sqrtf(s[i]);
        for (std::size_t i = 0; i < width; ++i) v[i] = std::min(1.0f, v[i] * 0.125f * 4.0f);
        store(out + x, pick(load(mw + k) != zero, v, zero));
    }
    for (; x < n; ++x) out[x] = edge_at(uL, uw, mL, mw, dL, dw, x + 1);
}

// The edge values of samples from .. to - 1 into out, row by row; rows
// keeps the three rows last read, which the next row mostly reads again.
void edge_values(const AdjustedGrid& grid, std::uint64_t sw, std::uint64_t sh, std::uint64_t from, std::uint64_t to,
                 float* out, std::array<EdgeRow, 3>& rows) {
    // A row not held already goes into a slot that neither row in `keep` is in.
    auto row_of = [&](std::uint64_t y, std::uint64_t first, std::uint64_t end, const EdgeRow* keep0,
                      const EdgeRow* keep1) -> const EdgeRow& {
        for (EdgeRow& r : rows) {
            if (r.row == y && r.first == first && r.end == end) return r;
        }
        for (EdgeRow& r : rows) {
            if (&r != keep0 && &r != keep1) {
                fill_edge_row(r, grid, sw, y, first, end);
                return r;
            }
        }
        text::fail();  // three slots hold the two rows kept and one more
    };
    for (std::uint64_t i = from; i < to;) {
        const std::uint64_t y = i / sw;
        const std::uint64_t first = i % sw;
        const std::uint64_t end = std::min(sw, first + (to - i));
        const EdgeRow& u = row_of(y == 0 ? 0 : y - 1, first, end, nullptr, nullptr);
        const EdgeRow& m = row_of(y, first, end, &u, nullptr);
        const EdgeRow& d = row_of(std::min(y + 1, sh - 1), first, end, &u, &m);
        edge_run(u, m, d, end - first, out + (i - from));
        i += end - first;
    }
}
// The edge values of samples from .. to - 1 into out, over the pool in
// pieces of whole rows but for the ends, so that a piece reads each of its
// rows and the two beside them once.
void map_edges(core::WorkerPool* pool, const AdjustedGrid& grid, std::uint64_t sw, std::uint64_t sh,
               std::uint64_t from, std::uint64_t to, float* out) {
    if (to <= from || sw == 0) return;
    const std::uint64_t piece = std::max<std::uint64_t>(1, kEdgePiece / sw) * sw;
    const std::uint64_t base = from / sw * sw;
    const std::uint64_t pieces = (to - base + piece - 1) / piece;
    core::parallel_for(pool, pieces, 1, [&](std::size_t lo, std::size_t hi) {
        std::array<EdgeRow, 3> rows;
        const std::uint64_t a = std::max(from, base + lo * piece);
        const std::uint64_t b = std::min(to, base + hi * piece);
        edge_values(grid, sw, sh, a, b, out + (a - from), rows);
    });
}

// Claims up to `most` of the phase's pieces one at a time and runs them, fewer
// when none is left.
void claim_pieces(AheadPieces& w, std::size_t phase, std::uint64_t most) {
    AheadPieces::Phase& p = w.phases[phase];
    for (std::uint64_t claimed = 0; claimed < most; ++claimed) {
        const std::uint64_t i = p.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= p.count) return;
        // Counted even when it throws, so that nobody waits on it for ever.
        struct Count {
            AheadPieces::Phase& p;
            ~Count() {
                if (p.done.fetch_add(1, std::memory_order_acq_rel) + 1 == p.count) p.done.notify_all();
            }
        } count{p};
        if (w.failed.load(std::memory_order_relaxed) || w.dropped.load(std::memory_order_relaxed)) continue;
        try {
            w.piece(phase, i);
        } catch (...) {
            w.failed.store(true, std::memory_order_relaxed);
            throw;
        }
    }
}

// Runs what is left of the phase over the pool and returns once every piece
// has ended, whoever ran it. From a posted task the pool's threads come to
// it when they have nothing newer; from the caller they all turn to it.
void finish_phase(AheadPieces& w, std::size_t phase, core::WorkerPool* pool) {
    AheadPieces::Phase& p = w.phases[phase];
    // A piece of the pool's job for each piece left, rather than one for
    // each thread that claims until none is left: between pieces a thread
    // turns to a newer job that a caller waits on, where the colours' steps
    // otherwise waited for the whole pass.
    const std::uint64_t next = p.next.load(std::memory_order_relaxed);
    if (next < p.count) {
        core::parallel_for(pool, static_cast<std::size_t>(p.count - next), 1,
                           [&](std::size_t from, std::size_t to) { claim_pieces(w, phase, to - from); });
    }
    for (std::uint64_t d = p.done.load(std::memory_order_acquire); d < p.count;
         d = p.done.load(std::memory_order_acquire)) {
        p.done.wait(d, std::memory_order_acquire);
    }
}

}  // namespace

AdjustParams adjust_params(const AdjustBytes& bytes) {
    const AdjustBytes c = clamp_adjust(bytes.brightness, bytes.contrast, bytes.gamma, bytes.sharpen);
    AdjustParams p;
    p.brightness = c.brightness;
    p.contrast = c.contrast;
    p.gamma = c.gamma;
    p.sharpen = c.sharpen;
    p.offset = static_cast<float>(c.brightness) / 200.0f;
    p.factor = 1.0f + static_cast<float>(c.contrast) / 100.0f;
    p.exponent = 10.0f / static_cast<float>(c.gamma);
    p.amount = static_cast<float>(c.sharpen) / 100.0f * 1.5f;
    p.light_charge = (c.brightness != 0 || c.contrast != 0 ? 10 : 0) + (c.gamma != 10 ? 320 : 0);
    return p;
}

float adjust_lightness(float L, float mean, const AdjustParams& params, bool with_sharpening) {
    if (with_sharpening && params.sharpen != 0) L = clamp_unit(L + (L - mean) * params.amount);
    if (params.brightness != 0) L = clamp_unit(L + params.offset);
    if (params.contrast != 0) L = clamp_unit((L - 0.5f) * params.factor + 0.5f);
    if (params.gamma != 10) {
        const double raised = core::power(static_cast<double>(std::max(L, 0.0f)), static_cast<double>(params.exponent));
        L = clamp_unit(static_cast<float>(raised));
    }
    return L;
}

void start_adjust_ahead(Engine& engine) {
    core::WorkerPool* pool = engine.pool.get();
    if (!pool || pool->size() < 2 || engine.adjust_ahead.has_pass() || !engine.key) return;
    const AdjustBytes bytes = engine.key->adjust;
    for (const EngineTask& task : plan_tasks(engine)) {
        if (task.kind != TaskKind::Adjust) continue;
        const FrameState& state = engine.frames[task.frame];
        const auto* grid = std::get_if<SampleGrid>(&state.sampling);
        const bool under_way = std::holds_alternative<Adjusting>(state.adjusted) && state.adjusted_for == bytes;
        if (!grid || under_way) return;
        const std::uint64_t total = sample_columns(engine) * sample_rows(engine);
        if (grid->colours.size() != total || grid->weights.size() != total) return;
        auto out = std::make_shared<AdjustedGrid>();
        GridLists& spare = engine.spare;
        if (spare.adjusted.size() == total) out->samples = std::move(spare.adjusted);
        out->weights = grid->weights;
        const std::span<const core::LinearRgb> colours(grid->colours);
        const std::span<const float> weights(grid->weights.data(), grid->weights.size());
        const AdjustParams params = adjust_params(bytes);
        const bool with_edges = engine.key->method == static_cast<std::uint8_t>(ConvertMethod::Edges) &&
                                params.sharpen == 0;
        auto edges = with_edges ? std::make_shared<core::UnfilledList<float>>() : nullptr;
        const std::uint64_t sw = sample_columns(engine);
        const std::uint64_t sh = sample_rows(engine);
        auto pieces = std::make_shared<AheadPieces>();
        const std::uint64_t edge_piece = std::max<std::uint64_t>(1, kEdgePiece / std::max<std::uint64_t>(sw, 1)) * sw;
        pieces->phases[0].count = (total + kGrain - 1) / kGrain;
        pieces->phases[1].count = edges && edge_piece != 0 ? (total + edge_piece - 1) / edge_piece : 0;
        pieces->piece = [w = pieces.get(), colours, weights, params, out = out.get(), edges = edges.get(), sw, sh,
                         total, edge_piece](std::size_t phase, std::uint64_t i) {
            if (phase == 0) {
                const std::uint64_t lo = i * kGrain;
                const std::uint64_t hi = std::min<std::uint64_t>(total, lo + kGrain);
                first_pass_values(colours, weights, params, lo, hi, *out);
                std::uint64_t zeros = 0;
                for (std::uint64_t k = lo; k < hi; ++k) zeros += weights[k] == 0.0f ? 1 : 0;
                if (zeros != 0) w->uncovered.store(true, std::memory_order_relaxed);
            } else {
                const std::uint64_t a = i * edge_piece;
                const std::uint64_t b = std::min(total, a + edge_piece);
                std::array<EdgeRow, 3> rows;
                edge_values(*out, sw, sh, a, b, edges->data() + a, rows);
            }
        };
        auto work = [pool, out, edges, pieces, total] {
            if (out->samples.size() != total) {
                reserve_large(out->samples, total, pool);
                out->samples.resize(total);
            }
            if (edges) {
                reserve_large(*edges, total, pool);
                edges->resize(total);
            }
            pieces->ready.store(true, std::memory_order_release);
            finish_phase(*pieces, 0, pool);
            out->all_covered = !pieces->uncovered.load(std::memory_order_relaxed);
            if (edges) finish_phase(*pieces, 1, pool);
        };
        engine.adjust_ahead.start(AdjustAhead{task.frame, bytes, out, edges, pieces,
                                              std::make_unique<core::WorkerTask>(pool, work)});
        return;
    }
}

bool pass_ahead_begun(const AdjustAhead& pass) {
    return pass.pieces && pass.pieces->ready.load(std::memory_order_acquire);
}

std::shared_ptr<AheadPieces> pieces_ahead_to_help(const AheadSlot& slot) {
    const AdjustAhead* pass = slot.pass();
    return pass ? pass->pieces : nullptr;
}

bool help_pass_ahead(AheadPieces& pieces) {
    AheadPieces::Phase& first = pieces.phases[0];
    if (!pieces.ready.load(std::memory_order_acquire) || first.next.load(std::memory_order_relaxed) >= first.count) {
        return false;
    }
    claim_pieces(pieces, 0, 1);
    return true;
}

void drop_adjust_ahead(Engine& engine) { engine.adjust_ahead.wait_and_drop(); }

AheadSlot& AheadSlot::operator=(const AheadSlot& other) {
    if (this != &other) wait_and_drop();
    return *this;
}

AheadSlot& AheadSlot::operator=(AheadSlot&& other) noexcept {
    if (this != &other) {
        wait_and_drop();
        pass_ = std::exchange(other.pass_, std::nullopt);
    }
    return *this;
}

void AheadSlot::start(AdjustAhead pass) {
    wait_and_drop();
    pass_ = std::move(pass);
}

std::optional<AdjustAhead> AheadSlot::take(core::WorkerPool* pool) {
    std::optional<AdjustAhead> pass = std::exchange(pass_, std::nullopt);
    if (!pass) return pass;
    // A task not yet under way runs here on wait, over the whole pool.
    AheadPieces* pieces = pass->pieces.get();
    if (pool && pieces && pieces->ready.load(std::memory_order_acquire)) {
        finish_phase(*pieces, 0, pool);
        if (pass->edges) finish_phase(*pieces, 1, pool);
    }
    pass->task->wait();
    return pass;
}

// A pass no thread has begun is dropped unrun; one under way is waited for,
// but only for the pieces begun: a stop on the largest grids otherwise
// waited for the whole pass, tens of milliseconds.
void AheadSlot::wait_and_drop() noexcept {
    if (pass_ && pass_->pieces) pass_->pieces->dropped.store(true, std::memory_order_relaxed);
    pass_.reset();
}

bool run_adjust_task(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    const AdjustBytes bytes = key_of(engine).adjust;
    FrameState& state = engine.frames[frame];
    const bool resume = std::holds_alternative<Adjusting>(state.adjusted) && state.adjusted_for == bytes;
    if (!resume && !budget.charge(100)) return false;
    if (!std::holds_alternative<SampleGrid>(state.sampling)) {
        engine_failure("a frame is sampled before it is adjusted");
    }
    const SampleGrid& grid = std::get<SampleGrid>(state.sampling);
    if (!resume) {
        state.adjusted = std::monostate{};
        state.edges = std::monostate{};
        Adjusting a;
        a.params = adjust_params(bytes);
        a.sw = sample_columns(engine);
        a.sh = sample_rows(engine);
        GridLists& spare = engine.spare;
        std::optional<AdjustAhead> ready = take_adjust_ahead(engine, frame, bytes, a.sw * a.sh);
        if (ready) {
            a.result = std::move(*ready->grid);
            a.worked_out = a.sw * a.sh;
            if (ready->edges && a.params.sharpen == 0) a.edges = std::move(*ready->edges);
        } else if (spare.adjusted.size() == a.sw * a.sh) {
            a.result.samples = std::move(spare.adjusted);
        } else {
            reserve_large(a.result.samples, a.sw * a.sh, engine.pool.get());
        }
        a.result.weights = grid.weights;
        // The pass ahead found it out over the pool already.
        if (!ready) a.result.all_covered = covered_everywhere(a.result.weights, engine.pool.get());
        state.adjusted_for = bytes;
        state.adjusted = std::move(a);
    }
    Adjusting& a = std::get<Adjusting>(state.adjusted);
    if (grid.weights.size() != a.sw * a.sh) text::fail();  // samples of another grid
    if (!first_pass(a, grid, engine.pool.get(), budget)) return false;
    if (a.params.sharpen != 0 && !second_pass(a, engine.pool.get(), budget)) return false;
    AdjustedGrid done = std::move(a.result);
    core::UnfilledList<float> edges = std::move(a.edges);
    const std::uint64_t sw = a.sw;
    const std::uint64_t sh = a.sh;
    state.adjusted = std::move(done);
    if (edges.size() == sw * sh) {
        EdgeMapping ahead;
        ahead.values = std::move(edges);
        ahead.sw = sw;
        ahead.sh = sh;
        state.edges = std::move(ahead);
    }
    return true;
}

bool run_edge_task(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    key_of(engine);
    FrameState& state = engine.frames[frame];
    core::WorkerPool* pool = engine.pool.get();
    const auto* begun = std::get_if<EdgeMapping>(&state.edges);
    if (!begun || !begun->begun) {
        if (!budget.charge(100)) return false;
        if (!begun) {
            EdgeMapping m;
            m.sw = sample_columns(engine);
            m.sh = sample_rows(engine);
            reserve_large(m.values, m.sw * m.sh, pool);
            state.edges = std::move(m);
        }
        std::get<EdgeMapping>(state.edges).begun = true;
    }
    if (!std::holds_alternative<AdjustedGrid>(state.adjusted)) {
        engine_failure("a frame is adjusted before its edges are mapped");
    }
    const AdjustedGrid& grid = std::get<AdjustedGrid>(state.adjusted);
    EdgeMapping& m = std::get<EdgeMapping>(state.edges);
    const std::uint64_t total = m.sw * m.sh;
    // Adjusted samples of another grid, or values of one.
    if (grid.weights.size() != total || m.values.size() > total) text::fail();
    const std::uint64_t end = pay_samples(budget, grid.weights, m.paid, 95, grid.all_covered);
    fill_ahead(m.values.size(), end, total, pieces_ahead(pool, total, samples_ahead_per_thread),
               [&](std::uint64_t from, std::uint64_t to) {
        m.values.resize(to);
        map_edges(pool, grid, m.sw, m.sh, from, to, m.values.data() + from);
    });
    m.paid = end;
    if (end < total) return false;
    EdgeMap done{std::move(m.values)};
    state.edges = std::move(done);
    return true;
}

}  // namespace quillmere::convert
