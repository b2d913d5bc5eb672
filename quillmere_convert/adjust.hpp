#pragma once
// Adjustments: the samples in OKLab with brightness, contrast, gamma and
// sharpening applied to the lightness; and the edge map, a Sobel gradient of
// the adjusted lightness.
#include <cstdint>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_convert/work_budget.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;

using core::oklab_from_linear;

struct AdjustParams {
    std::int8_t brightness = 0;
    std::int8_t contrast = 0;
    std::uint8_t gamma = 10;
    std::uint8_t sharpen = 0;
    float offset = 0;    // brightness / 200
    float factor = 1;    // 1 + contrast / 100
    float exponent = 1;  // 10 / gamma
    float amount = 0;    // sharpen / 100 x 1.5
    std::uint64_t light_charge = 0;
};

// Clamps the bytes again, so any values are safe.
AdjustParams adjust_params(const AdjustBytes& bytes);

// Sharpen (when asked and on), brightness, contrast, gamma, each active step
// clamped to 0..1.
float adjust_lightness(float L, float mean, const AdjustParams& params, bool with_sharpening);

struct AdjustedGrid {
    std::vector<core::Oklab> samples;  // (0, 0, 0) where the weight is 0
    std::vector<float> weights;
};

// An adjustment under way: the first pass fills result; the second
// (sharpening) rewrites L in place with two row buffers.
struct Adjusting {
    AdjustParams params;
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
    AdjustedGrid result;
    std::uint64_t second_pass = 0;
    std::vector<float> previous_row;
    std::vector<float> current_row;
    std::uint64_t position = 0;    // the first pass's next sample to pay for
    std::uint64_t worked_out = 0;  // its samples in result, ahead of those paid for with a pool
};

struct EdgeMap {
    std::vector<float> values;  // 0..1, one per sample
};

struct EdgeMapping {
    std::vector<float> values;
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
    WorkAhead<float> ahead;  // with a pool, values ahead of those paid for
};

bool run_adjust_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);
bool run_edge_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
