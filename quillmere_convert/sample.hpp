#pragma once
// Sampling: a source frame read into one sample per glyph pixel of every
// cell, the picture stretched over its placement by an exact box filter, the
// colour averaged in linear light weighted by area and opacity.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/shared.hpp"
#include "quillmere_convert/work_budget.hpp"

namespace quillmere::convert {

struct Engine;
struct GridPages;
struct WorkBudget;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The source pixels (columns or rows) that each sample position covers.
struct AxisWeights {
    struct Weight {
        std::uint64_t weight = 0;  // overlap on the common scale
        std::uint32_t source = 0;
    };
    struct Span {
        std::uint64_t first = 0;
        std::uint64_t end = 0;
    };
    std::vector<Weight> weights;
    std::vector<Span> spans;  // one per sample position
};

// Weights for count positions, of which offset .. offset + extent - 1 show a
// source of source_length pixels.
AxisWeights axis_weights(std::int32_t offset, std::uint32_t extent, std::uint32_t source_length,
                         std::uint64_t count);

// A grid's coverage weights, shared by the samples and the adjusted
// samples made from them rather than copied; copied only when one of them
// is changed while shared.
class SampleWeights {
public:
    SampleWeights() = default;
    SampleWeights(core::UnfilledList<float> values) : values_(std::move(values)) {}
    SampleWeights(const std::vector<float>& values)
        : SampleWeights(core::UnfilledList<float>(values.begin(), values.end())) {}
    SampleWeights(std::initializer_list<float> values) : SampleWeights(core::UnfilledList<float>(values)) {}

    std::size_t size() const { return values_ ? values_->size() : 0; }
    bool empty() const { return size() == 0; }
    const float* data() const { return values_ ? values_->data() : nullptr; }
    const float* begin() const { return data(); }
    const float* end() const { return data() + size(); }
    const float& operator[](std::size_t i) const { return (*values_)[i]; }

    // The values to change, no longer shared.
    core::UnfilledList<float>& edit();
    void assign(std::size_t n, float value) { edit().assign(n, value); }
    void push_back(float value) { edit().push_back(value); }
    // New values are left unwritten, for their writer to fill.
    void resize(std::size_t n) { edit().resize(n); }

private:
    core::Shared<core::UnfilledList<float>> values_;
};

struct SampleGrid {
    core::UnfilledList<core::LinearRgb> colours;  // sample order, row-major
    SampleWeights weights;                 // coverage 0..1
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
    std::uint32_t cell_width = 0;
    std::uint32_t cell_height = 0;
};

inline constexpr std::uint32_t none_single = 0xFFFF'FFFFu;

// A frame's sampling under way.
struct Sampling {
    AxisWeights x;
    AxisWeights y;
    SampleGrid result;
    SharedBytes pixels;
    std::uint64_t byte_length = 0;
    std::uint32_t source_width = 0;
    std::uint32_t source_height = 0;
    std::uint64_t source_area = 0;
    std::uint64_t row_stride = 0;  // 0 when the frame cannot be read
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
    std::uint64_t pixel_pairs = 0;
    std::uint64_t pairs_done = 0;
    // Per sample column c, over the columns before c: how many cover source
    // pixels and how many x weights they hold (sw + 1 entries each), so that
    // a run of samples is priced without walking it.
    std::vector<std::uint64_t> covered_before;
    std::vector<std::uint64_t> weights_before;
    // Per sample column, the one source column it shows when it covers a
    // single one (the most common case by far), else none_single.
    std::vector<std::uint32_t> single_source;
    std::uint64_t position = 0;    // the next sample to pay for
    std::uint64_t worked_out = 0;  // the samples in result, ahead of those paid for with a pool
    // The result's pages still to bring in, when its lists were made ahead.
    std::shared_ptr<GridPages> pages;
};

bool run_sample_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
