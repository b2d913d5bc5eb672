#pragma once
// Adjustments: the samples in OKLab with brightness, contrast, gamma and
// sharpening applied to the lightness; and the edge map, a Sobel gradient of
// the adjusted lightness.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_convert/sample.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_convert/work_budget.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;
struct AheadPieces;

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
    core::UnfilledList<core::Oklab> samples;  // (0, 0, 0) where the weight is 0
    SampleWeights weights;             // the samples' own
    bool all_covered = false;          // no weight is 0 (false when not known)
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
    core::UnfilledList<float> edges;  // the result's edge values when worked out ahead with it
};

struct EdgeMap {
    core::UnfilledList<float> values;  // 0..1, one per sample
};

// An edge map under way. Its values may be worked out ahead of those paid
// for, with a pool, and even before the task begins (beside the adjustment).
struct EdgeMapping {
    core::UnfilledList<float> values;  // from the first sample on
    std::uint64_t paid = 0;            // the samples paid for
    bool begun = false;                // the task's start paid for
    std::uint64_t sw = 0;
    std::uint64_t sh = 0;
};

// The first pass of a frame's adjustment, worked out over the pool while
// the colour stage keeps the caller's thread to itself; its task reads the
// frame's samples until it ends.
struct AdjustAhead {
    std::uint64_t frame = 0;
    AdjustBytes bytes;
    std::shared_ptr<AdjustedGrid> grid;
    // The grid's edge values too, for Edges without sharpening (whose
    // adjusted grid is the first pass's); empty otherwise.
    std::shared_ptr<core::UnfilledList<float>> edges;
    // Its pieces, which whoever takes the pass helps to finish.
    std::shared_ptr<AheadPieces> pieces;
    std::unique_ptr<core::WorkerTask> task;
};

// The engine's place for that pass, its first member: an engine assigned
// over waits here for the pass before its frames (and the samples the pass
// reads) are replaced. A copy starts without a pass; a move takes it along,
// since the samples it reads move with their lists. The engine's own end
// waits for it before any member goes.
class AheadSlot {
public:
    AheadSlot() = default;
    AheadSlot(const AheadSlot&) {}
    AheadSlot(AheadSlot&& other) noexcept : pass_(std::exchange(other.pass_, std::nullopt)) {}
    AheadSlot& operator=(const AheadSlot& other);
    AheadSlot& operator=(AheadSlot&& other) noexcept;
    ~AheadSlot() { wait_and_drop(); }

    bool has_pass() const { return pass_.has_value(); }
    const AdjustAhead* pass() const { return pass_ ? &*pass_ : nullptr; }
    void start(AdjustAhead pass);
    // Finishes the pass, over the pool when one is given, and hands it
    // over; none when there is none.
    std::optional<AdjustAhead> take(core::WorkerPool* pool = nullptr);
    void wait_and_drop() noexcept;

private:
    std::optional<AdjustAhead> pass_;
};

// Whether a thread has begun the pass's pieces (its lists are made).
bool pass_ahead_begun(const AdjustAhead& pass);

// The pieces of the first pass under way ahead, for threads of another
// meeting of the pool to help with while they would only wait; none when
// there is no pass.
std::shared_ptr<AheadPieces> pieces_ahead_to_help(const AheadSlot& slot);
// Runs one piece of the first pass if its lists are made and a piece is
// left; false when none was run.
bool help_pass_ahead(AheadPieces& pieces);

// Starts the first pass of the frame the plan adjusts next, when a pool can
// take it and that frame's samples are there.
void start_adjust_ahead(Engine& engine);
// Waits for the pass under way ahead and lets it go: before any work that
// could drop the samples it reads or that would not use it.
void drop_adjust_ahead(Engine& engine);

bool run_adjust_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);
bool run_edge_task(Engine& engine, std::uint64_t frame, WorkBudget& budget);

}  // namespace quillmere::convert
