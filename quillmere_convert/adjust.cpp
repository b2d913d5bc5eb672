#include "quillmere_convert/adjust.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::convert {
namespace {

float clamp_unit(float v) { return std::min(1.0f, std::max(0.0f, v)); }

const StageKey& key_of(const Engine& engine) {
    if (!engine.key) engine_failure("a task comes from a plan");
    return *engine.key;
}

constexpr std::uint64_t kPriceBlock = 4096;
constexpr std::size_t kGrain = 2048;
constexpr std::uint64_t kAheadPerThread = 16384;

// Pays for the samples of a pass from `first` on, each costing `covered`
// when its weight is not 0 and 10 otherwise; gives the end of those paid.
std::uint64_t pay_samples(WorkBudget& budget, const SampleWeights& weights, std::uint64_t first,
                          std::uint64_t covered) {
    auto cost = [&](std::uint64_t i) { return weights[i] != 0.0f ? covered : std::uint64_t{10}; };
    auto sum = [&](std::uint64_t a, std::uint64_t b) {
        std::uint64_t n = 0;
        for (std::uint64_t i = a; i < b; ++i) n += weights[i] != 0.0f ? 1 : 0;
        return WorkSum{covered} * n + WorkSum{10} * (b - a - n);
    };
    return pay_pieces(budget, first, weights.size(), kPriceBlock, sum, cost);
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
std::optional<AdjustedGrid> take_adjust_ahead(Engine& engine, std::uint64_t frame, const AdjustBytes& bytes,
                                              std::uint64_t total) {
    std::optional<AdjustAhead> taken = engine.adjust_ahead.take();
    if (!taken) return std::nullopt;
    AdjustAhead& ahead = *taken;
    if (ahead.frame != frame || !(ahead.bytes == bytes) || ahead.grid->samples.size() != total) return std::nullopt;
    return std::move(*ahead.grid);
}

// The first pass: OKLab of every covered sample, its lightness adjusted
// here unless sharpening needs the unadjusted neighbours first.
bool first_pass(Adjusting& a, const SampleGrid& grid, core::WorkerPool* pool, WorkBudget& budget) {
    const AdjustParams& p = a.params;
    const std::uint64_t total = a.sw * a.sh;
    const std::uint64_t first = a.position;
    // A weight is either above 0 or exactly 0.
    const std::uint64_t end = pay_samples(budget, grid.weights, first, p.sharpen == 0 ? 230 + p.light_charge : 230);
    // Straight into the result, and with a pool well ahead of what is paid
    // for, so that the threads meet a few times a stage.
    fill_ahead(a.worked_out, end, total, pieces_ahead(pool, total, kAheadPerThread),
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
    const std::uint64_t end = pay_samples(budget, weights, first, 90 + p.light_charge);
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

float edge_value(const AdjustedGrid& grid, std::uint64_t i, std::uint64_t sw, std::uint64_t sh) {
    const std::uint64_t x = i % sw;
    const std::uint64_t y = i / sw;
    const float c = grid.samples[i].L;
    const std::uint64_t up = y == 0 ? 0 : y - 1;
    const std::uint64_t down = std::min(y + 1, sh - 1);
    const std::uint64_t left = x == 0 ? 0 : x - 1;
    const std::uint64_t right = std::min(x + 1, sw - 1);
    auto at = [&](std::uint64_t col, std::uint64_t row) {
        const std::uint64_t j = row * sw + col;
        return grid.weights[j] != 0.0f ? grid.samples[j].L : c;
    };
    const float tl = at(left, up), t = at(x, up), tr = at(right, up);
    const float l = at(left, y), r = at(right, y);
    const float bl = at(left, down), b = at(x, down), br = at(right, down);
    const float gx = (tr + 2.0f * r + br) - (tl + 2.0f * l + bl);
    const float gy = (bl + 2.0f * b + br) - (tl + 2.0f * t + tr);
    return std::min(1.0f, std::sqrt(gx * gx + gy * gy) * 0.125f * 4.0f);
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
        auto work = [pool, colours, weights, params, out, total] {
            if (out->samples.size() != total) {
                reserve_large(out->samples, total, pool);
                out->samples.resize(total);
            }
            core::parallel_for(pool, total, kGrain, [&](std::size_t lo, std::size_t hi) {
                first_pass_values(colours, weights, params, lo, hi, *out);
            });
        };
        engine.adjust_ahead.start(AdjustAhead{task.frame, bytes, out, std::make_unique<core::WorkerTask>(pool, work)});
        return;
    }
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

std::optional<AdjustAhead> AheadSlot::take() {
    std::optional<AdjustAhead> pass = std::exchange(pass_, std::nullopt);
    if (pass) pass->task->wait();
    return pass;
}

// A pass no thread has begun is dropped unrun; one under way is waited for.
void AheadSlot::wait_and_drop() noexcept { pass_.reset(); }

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
        if (std::optional<AdjustedGrid> ready = take_adjust_ahead(engine, frame, bytes, a.sw * a.sh)) {
            a.result = std::move(*ready);
            a.worked_out = a.sw * a.sh;
        } else if (spare.adjusted.size() == a.sw * a.sh) {
            a.result.samples = std::move(spare.adjusted);
        } else {
            reserve_large(a.result.samples, a.sw * a.sh, engine.pool.get());
        }
        a.result.weights = grid.weights;
        state.adjusted_for = bytes;
        state.adjusted = std::move(a);
    }
    Adjusting& a = std::get<Adjusting>(state.adjusted);
    if (grid.weights.size() != a.sw * a.sh) text::fail();  // samples of another grid
    if (!first_pass(a, grid, engine.pool.get(), budget)) return false;
    if (a.params.sharpen != 0 && !second_pass(a, engine.pool.get(), budget)) return false;
    AdjustedGrid done = std::move(a.result);
    state.adjusted = std::move(done);
    return true;
}

bool run_edge_task(Engine& engine, std::uint64_t frame, WorkBudget& budget) {
    key_of(engine);
    FrameState& state = engine.frames[frame];
    if (!std::holds_alternative<EdgeMapping>(state.edges)) {
        if (!budget.charge(100)) return false;
        EdgeMapping m;
        m.sw = sample_columns(engine);
        m.sh = sample_rows(engine);
        reserve_large(m.values, m.sw * m.sh, engine.pool.get());
        state.edges = std::move(m);
    }
    if (!std::holds_alternative<AdjustedGrid>(state.adjusted)) {
        engine_failure("a frame is adjusted before its edges are mapped");
    }
    const AdjustedGrid& grid = std::get<AdjustedGrid>(state.adjusted);
    EdgeMapping& m = std::get<EdgeMapping>(state.edges);
    const std::uint64_t total = m.sw * m.sh;
    if (grid.weights.size() != total) text::fail();  // adjusted samples of another grid
    const std::uint64_t first = m.values.size();
    const std::uint64_t end = pay_samples(budget, grid.weights, first, 95);
    core::WorkerPool* pool = engine.pool.get();
    auto map = [&](std::uint64_t from, std::uint64_t to, std::span<float> out) {
        core::parallel_for(pool, to - from, kGrain, [&](std::size_t lo, std::size_t hi) {
            for (std::uint64_t i = from + lo; i < from + hi; ++i) {
                out[i - from] = grid.weights[i] != 0.0f ? edge_value(grid, i, m.sw, m.sh) : 0.0f;
            }
        });
    };
    take_ahead(m.ahead, first, end, total, pieces_ahead(pool, total, kAheadPerThread), map,
               [&](std::span<const float> paid) { m.values.insert(m.values.end(), paid.begin(), paid.end()); });
    if (end < total) return false;
    EdgeMap done{std::move(m.values)};
    state.edges = std::move(done);
    return true;
}

}  // namespace quillmere::convert
